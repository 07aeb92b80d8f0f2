#include "base/KVLocalization.h"

#include <QLocale>

int CachedLanguage = kLangUnknown;

int IsEnglishValue(int value) { return value == 1 ? kLangEnglish : kLangGerman; }

bool ReadLanguageFromKey(kvplatform::TKVRootKey root, uint32_t wow64Flag, int &language) {
    try {
        kvplatform::TKVRegistry reg(root, kvplatform::KEY_READ | wow64Flag);
        if (!reg.OpenKeyReadOnly(QString::fromLatin1(kLanguageKey)) ||
            !reg.ValueExists(QString::fromLatin1(kLanguageValue)))
            return false;
        language = IsEnglishValue(reg.ReadInteger(QString::fromLatin1(kLanguageValue)));
        return true;
    } catch (const kvplatform::ERegistryException &) {
        return false;
    }
}

int ReadLanguageSetting() {
    using namespace kvplatform;
    int language = kLangGerman;
    if (ReadLanguageFromKey(HKEY_CURRENT_USER, 0, language) ||
        ReadLanguageFromKey(HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY, language) ||
        ReadLanguageFromKey(HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY, language))
        return language;
    return LanguageFromLocale(QLocale::system());
}

int LanguageFromLocale(const QLocale &locale) {
    return locale.language() == QLocale::German ? kLangGerman : kLangEnglish;
}

bool IsLangEnglish() {
    if (CachedLanguage == kLangUnknown)
        CachedLanguage = ReadLanguageSetting();
    return CachedLanguage == kLangEnglish;
}

QString LangText(const QString &german, const QString &english) {
    return IsLangEnglish() ? english : german;
}
