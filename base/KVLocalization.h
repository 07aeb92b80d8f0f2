#pragma once
// Bilingual texts. Every user-visible text exists in German and English;
// the current language is decided once per run (and again after
// TranslateAllForms) and LangText picks the text of a pair.
//
// Forms are designed with German texts; TranslateForm walks a form's Qt
// objects and replaces each design text by its partner of the form-text
// table, in either direction, so a form switched to English and back gets its
// German texts again. Units that build forms add their German/English pairs
// to the table with AddTextPair (or a static TKVTextPairs) before the form is
// translated; for each direction the first pair with a given key wins.
//
// Form-text audit (a developer aid): when LIMNORO_L10N_AUDIT is exactly "1"
// at start, every 2500 ms the texts of all open forms are scanned and each
// new line "form class TAB name:class TAB property TAB text" is appended
// (UTF-8, CR LF) to "limnoro_l10n_audit_<program>.tsv" in the user's
// temporary folder, opened without following a symbolic link.

#include "platform/KVRegistry.h"

#include <QLocale>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <initializer_list>
#include <utility>

class QWidget;
class QAction;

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
// Stores the language setting of the current user (1 English, anything else
// German) and makes the texts picked from now on follow it. False, with the
// language unchanged, when the setting cannot be written.
bool WriteLanguageSetting(int aLanguage);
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

// ---- form-text table and form translation -------------------------------

// Upper-cases the letters a to z only; umlauts, "ß" and all other characters
// stay as they are (the table's key rule).
QString TextKey(const QString &text);

// Adds one pair to both directions of the table (first pair per key wins).
void AddTextPair(const QString &german, const QString &english);

// Adds a unit's form texts at program start:
//   static const TKVTextPairs kPairs{{"Abbrechen", "Cancel"}, ...};
struct TKVTextPairs {
    TKVTextPairs(std::initializer_list<std::pair<const char *, const char *>> pairs);
};

// The text in the current language; the text itself when the table has no
// entry. In German a text that is itself a German design text stays as it is,
// even when it equals the English text of another pair.
QString TranslateText(const QString &text);

// Splits a "description|pattern|description|pattern" filter at "|" and
// translates the descriptions only.
QString TranslateFilterText(const QString &filter);

// Translates a form and every object it owns; nullptr does nothing.
void TranslateForm(QObject *form);
// Resets CachedLanguage, puts Qt's own texts into the language decided
// anew (InstallQtTranslator) and translates every top-level window.
void TranslateAllForms();

// Qt's own texts (standard buttons, file dialogs, context menus of edit
// fields) in the current language: Qt's German translation is installed in
// German and removed in English. False when German is asked for and Qt's
// translation files are not installed (the texts then stay English).
bool InstallQtTranslator();
// The per-object step of the walk (recursive): window title, tool and status
// tips, texts of buttons and labels, group box and menu titles, actions,
// tab and tool box captions, items of combo and list boxes that sit on a
// parent, header labels of tables and trees, file-dialog labels and the
// descriptions of its name filters, and the string properties "Caption",
// "Hint", "Title", "OkButtonLabel", "FileNameLabel", "CustomText" and the
// "|"-separated "Filter" of the suite's own components.
void TranslateComponent(QObject *component);
void TranslateStrProp(QObject *object, const char *propertyName);
void TranslateFilterProp(QObject *component);
void TranslateMenuItem(QAction *item);

// ---- form-text audit ------------------------------------------------------

class TL10nAuditor : public QObject {
    Q_OBJECT
public:
    // The audit file in `folder` (the user's temporary folder by default).
    explicit TL10nAuditor(const QString &folder = QString());

    QString FileName() const { return FFile; }
    // Scans all top-level windows and appends the new lines.
    void TimerTick();

private:
    void ScanComponent(QObject *component);
    void ScanProperties(QObject *object, int depth);
    void AddEntry(QObject *object, const QString &propertyName, const QString &text);

    QSet<QString> FSeen;
    QSet<QObject *> FVisited;
    QStringList FBuffer;
    QString FFile;
    QTimer FTimer;
    QString FForm;
};

// The only audit object, or nullptr when the audit is off.
extern TL10nAuditor *L10nAuditor;

inline constexpr const char *kL10nAuditEnv = "LIMNORO_L10N_AUDIT";
inline constexpr int kL10nAuditIntervalMs = 2500;
inline constexpr int kL10nAuditMaxGridRows = 201;
inline constexpr int kL10nAuditMaxDepth = 2;
