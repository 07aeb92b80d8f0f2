#pragma once
// Bilingual texts. Every user-visible text exists in German and English;
// the current language is decided once per run (and again after
// TranslateAllForms) and LangText picks the text of a pair.

#include "platform/KVRegistry.h"

#include <QLocale>
#include <QString>

// -1 = not yet known, 0 = German, 1 = English. Setting it to 0 or 1 fixes
// the language of the run; -1 makes the next LangText ask the settings again.
extern int CachedLanguage;

inline constexpr int kLangGerman = 0;
inline constexpr int kLangEnglish = 1;
inline constexpr int kLangUnknown = -1;

// The English text when the current language is English, else the German one.
QString LangText(const QString &german, const QString &english);
// True when the current language is English; decides it when still unknown.
bool IsLangEnglish();
// Key and value of the language setting (1 = English, any other integer German).
inline constexpr const char *kLanguageKey = "SOFTWARE\\KELVARA\\LIMNORO_NG\\SETUP";
inline constexpr const char *kLanguageValue = "Language";

// 1 (English) or 0 (German), decided anew on every call: the current user's
// setting, else the machine-wide one, else the system locale (German for a
// German locale of any region, English otherwise).
int ReadLanguageSetting();
// True when the language value was found and read as an integer at that
// place; a missing key or value or a value of another type is "not found".
// The language a system locale stands for: German for German of any region.
int LanguageFromLocale(const QLocale &locale);
bool ReadLanguageFromKey(kvplatform::TKVRootKey root, uint32_t wow64Flag, int &language);
// 1 when the stored integer is 1, else 0.
int IsEnglishValue(int value);
