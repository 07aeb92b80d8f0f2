/*
 * Checks how the language of the run is chosen, cached and applied to the program's own texts and
 * to Qt's. CachedLanguage is global, so tests that change it hold a guard whose destructor puts it
 * back even after a failed assertion. LangText keeps using the cached value, so a changed setting
 * shows there only once the cache is set to kLangUnknown. Tests that store settings create an
 * IsolatedHome first and write the user's value through the registry class or the machine's value
 * as a hive file.
 */
#include "base/KVLocalization.h"

#include <gtest/gtest.h>

namespace {
// Restores the language of the run after a test changed it.
struct LanguageGuard {
    // The value is taken when the guard is created, so the guard has to stand before the first
    // assignment to CachedLanguage.
    int saved = CachedLanguage;
    ~LanguageGuard() { CachedLanguage = saved; }
};
} // namespace

TEST(Localization, LangTextPicksTheTextOfTheCurrentLanguage) {
    LanguageGuard guard;
    CachedLanguage = kLangEnglish;
    EXPECT_TRUE(IsLangEnglish());
    EXPECT_EQ(LangText("Abbruch", "Cancel"), "Cancel");
    CachedLanguage = kLangGerman;
    EXPECT_FALSE(IsLangEnglish());
    EXPECT_EQ(LangText("Abbruch", "Cancel"), "Abbruch");
}

TEST(Localization, OnlyTheValueOneMeansEnglish) {
    struct Case {
        int value, lang;
    };
    for (const auto &c : {Case{1, 1}, Case{0, 0}, Case{2, 0}, Case{-1, 0}})
        EXPECT_EQ(IsEnglishValue(c.value), c.lang) << c.value;
}

#include "tests/common/TestEnv.h"
#include <QDir>
#include <QFile>

namespace {
// A new registry object works on the current user's settings. The second argument lets OpenKey
// create the key, which a fresh home does not have yet.
void setUserLanguage(int value) {
    kvplatform::TKVRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kLanguageKey, true));
    reg.WriteInteger(kLanguageValue, value);
}

// Replaces the whole machine hive with one key in the text form of a registry export. The caller
// passes complete value lines including their line ends, so a second call leaves nothing of the
// first.
void writeMachineHive(const QByteArray &values) {
    QFile f(kvplatform::HiveFilePath(kvplatform::HKEY_LOCAL_MACHINE));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("Windows Registry Editor Version 5.00\r\n\r\n"
            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\KELVARA\\LIMNORO_NG\\SETUP]\r\n" +
            values);
}
} // namespace

TEST(Localization, TheUsersSettingDecidesThenTheMachinesThenTheLocale) {
    struct Case {
        int value, lang;
    };
    for (const auto &c : {Case{1, 1}, Case{0, 0}, Case{2, 0}, Case{-1, 0}}) {
        // A new home for each case keeps the value of the previous case from deciding this one.
        limnoro::test::IsolatedHome home;
        writeMachineHive("\"Language\"=dword:00000001\r\n"); // the user's value wins anyway
        setUserLanguage(c.value);
        EXPECT_EQ(ReadLanguageSetting(), c.lang) << c.value;
    }
    {
        // A string under the current user counts as not found: the machine decides.
        limnoro::test::IsolatedHome home;
        // The stored string is "1", yet the machine's value is followed both ways, to English and
        // to German. Trying both rules out that the string or the locale gave the answer.
        kvplatform::TKVRegistry reg;
        ASSERT_TRUE(reg.OpenKey(kLanguageKey, true));
        reg.WriteString(kLanguageValue, "1");
        writeMachineHive("\"Language\"=dword:00000001\r\n");
        EXPECT_EQ(ReadLanguageSetting(), kLangEnglish);
        writeMachineHive("\"Language\"=dword:00000000\r\n");
        EXPECT_EQ(ReadLanguageSetting(), kLangGerman);
    }
    {
        limnoro::test::IsolatedHome home;
        // With neither setting stored the system locale decides. The expectation is computed from
        // the same locale, so the test holds on a machine of any language.
        EXPECT_EQ(ReadLanguageSetting(), LanguageFromLocale(QLocale::system()));
        int lang = -1;
        EXPECT_FALSE(ReadLanguageFromKey(kvplatform::HKEY_CURRENT_USER, 0, lang));
    }
    // The region plays no part for German. French gets English, so English is also the choice for
    // a language the program does not offer.
    EXPECT_EQ(LanguageFromLocale(QLocale("de_DE")), kLangGerman);
    EXPECT_EQ(LanguageFromLocale(QLocale("de_CH")), kLangGerman);
    EXPECT_EQ(LanguageFromLocale(QLocale("de_AT")), kLangGerman);
    EXPECT_EQ(LanguageFromLocale(QLocale("en_US")), kLangEnglish);
    EXPECT_EQ(LanguageFromLocale(QLocale("fr_FR")), kLangEnglish);
}

// The first LangText after a reset reads the setting and keeps it. The stored 0 therefore has no
// effect on the second call and counts only after the next reset.
TEST(Localization, TheLanguageIsReadOncePerRun) {
    LanguageGuard guard;
    limnoro::test::IsolatedHome home;
    setUserLanguage(1);
    CachedLanguage = kLangUnknown;
    EXPECT_EQ(LangText("Ja", "Yes"), "Yes");
    setUserLanguage(0);
    EXPECT_EQ(LangText("Ja", "Yes"), "Yes"); // kept until the cache is reset
    CachedLanguage = kLangUnknown;
    EXPECT_EQ(LangText("Ja", "Yes"), "Ja");
}

#include "base/KVProgramStart.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>

namespace {
// Text of the file dialog's "file name" label, without its mnemonic.
QString FileNameLabel() {
    // A new dialog is built on each call, because its labels take their texts when they are
    // created. The native dialog has no such label among its children, so Qt's own is forced. An
    // absent label gives empty text, which fails the comparison instead of crashing.
    QFileDialog d(nullptr, "x");
    d.setOption(QFileDialog::DontUseNativeDialog);
    auto *label = d.findChild<QLabel *>("fileNameLabel");
    return label ? label->text().remove('&') : QString();
}
QString CancelText() {
    QDialogButtonBox box(QDialogButtonBox::Cancel);
    return box.button(QDialogButtonBox::Cancel)->text().remove('&');
}
// Leaves the run with its language and without Qt's German texts.
struct QtLanguageGuard {
    int saved = CachedLanguage;
    QString name = QCoreApplication::applicationName();
    ~QtLanguageGuard() {
        // The order matters: InstallQtTranslator goes by the current language, so English is set
        // first to drop the German texts, and only then does the saved language return.
        CachedLanguage = kLangEnglish;
        InstallQtTranslator();
        CachedLanguage = saved;
        QCoreApplication::setApplicationName(name);
    }
};
} // namespace

// Qt's own texts stayed English in a German session.
TEST(Localization, QtsOwnTextsFollowTheLanguageAtStartAndAfterASwitch) {
    QtLanguageGuard guard;
    limnoro::test::IsolatedHome home;
    // The setting is stored and the cache cleared before the start routine runs, so that it has to
    // find German by itself.
    setUserLanguage(0);
    CachedLanguage = kLangUnknown;
    KVProgramStart(*qApp, "LimnoroNG.Test");
    EXPECT_EQ(FileNameLabel(), "Dateiname:");
    EXPECT_EQ(CancelText(), "Abbrechen");

    // The hub's settings write the other language and translate all forms.
    setUserLanguage(1);
    // The cache is not reset here; TranslateAllForms has to pick up the new setting on its own.
    TranslateAllForms();
    EXPECT_EQ(FileNameLabel(), "File name:");
    EXPECT_EQ(CancelText(), "Cancel");

    setUserLanguage(0);
    TranslateAllForms();
    EXPECT_EQ(FileNameLabel(), "Dateiname:");
    EXPECT_TRUE(InstallQtTranslator()); // a second call keeps the one translator
    EXPECT_EQ(CancelText(), "Abbrechen");
}
