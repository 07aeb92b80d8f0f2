#include "base/KVLocalization.h"

#include <QLocale>

int CachedLanguage = kLangUnknown;

int IsEnglishValue(int value) { return value == 1 ? kLangEnglish : kLangGerman; }

int ReadLanguageSetting() {
    return QLocale::system().language() == QLocale::German ? kLangGerman : kLangEnglish;
}

bool IsLangEnglish() {
    if (CachedLanguage == kLangUnknown)
        CachedLanguage = ReadLanguageSetting();
    return CachedLanguage == kLangEnglish;
}

QString LangText(const QString &german, const QString &english) {
    return IsLangEnglish() ? english : german;
}
