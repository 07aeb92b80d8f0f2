// The batch conversion selection: defaults, stored values, the period check,
// the format file list and OK without a format.

#include "base/KVLocalization.h"
#include "platform/KVRegistry.h"
#include "programs/hub/CnvSelectNDlg.h"
#include "tests/common/Mnemonics.h"
#include "tests/common/TestEnv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFontMetrics>
#include <QGroupBox>
#include <QMap>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>
#include <gtest/gtest.h>

using namespace ManagerNG;

namespace {

// Tests the dialog that picks target format, period and options for a batch conversion. FormShow
// loads the stored values from the registry and fills the controls, so tests store values first,
// call FormShow, operate the controls and read the registry back after OK or Cancel. Calling
// FormShow again takes up a new language, count or stored value. Messages go to a list through
// OnMessage, which lets a refused OK be checked without a message box.
class CnvSelect : public ::testing::Test {
protected:
    void SetUp() override {
        saved = CachedLanguage;
        CachedLanguage = kLangEnglish;
        // The trailing slash is part of the folder, because file names are appended to it
        // directly.
        setup = home.path("setup/");
        QDir().mkpath(setup);
        dlg.SetupFolder = setup;
        dlg.OnMessage = [this](const QString &t) { messages << t; };
    }
    void TearDown() override { CachedLanguage = saved; }
    void Store(const char *name, int32_t v) {
        kvplatform::TKVRegistry reg(kvplatform::HKEY_CURRENT_USER, kvplatform::KEY_ALL_ACCESS);
        // The second argument creates the key if it does not exist yet, as in a fresh registry.
        ASSERT_TRUE(reg.OpenKey(QString::fromLatin1(kManagerKey), true));
        reg.WriteInteger(QString::fromLatin1(name), v);
    }
    int32_t Stored(const char *name) {
        kvplatform::TKVRegistry reg(kvplatform::HKEY_CURRENT_USER, kvplatform::KEY_READ);
        // A missing key and a missing value both give -1, so "nothing was written" can be tested
        // with one comparison.
        if (!reg.OpenKeyReadOnly(QString::fromLatin1(kManagerKey)) || !reg.ValueExists(QString::fromLatin1(name)))
            return -1;
        return reg.ReadInteger(QString::fromLatin1(name));
    }
    void Format(const QString &file, const QString &name) {
        TKVCnvIniFile ini;
        // Writes a format with a name but no header lines and no columns, which is enough for the
        // file list.
        ini.SaveToFile(setup + file, name, 0, {}, {});
    }

    // Declared before dlg, so the isolated home exists when the dialog is constructed and lasts
    // until after it is destroyed.
    limnoro::test::IsolatedHome home;
    int saved = 0;
    QString setup;
    QStringList messages;
    TCnvSelectDlgForm dlg;
};

TEST_F(CnvSelect, FreshRegistryShowsTheDefaults) {
    dlg.NumOfRecords = 1;
    // Today, taken while the dialog was shown: midnight may fall between.
    const QDate dayBefore = QDate::currentDate();
    // Called directly, without showing a window; this alone sets the title and the controls.
    dlg.FormShow();
    const QDate dayAfter = QDate::currentDate();
    EXPECT_EQ(dlg.windowTitle(), "Measurement data conversion of 1 recording");
    EXPECT_TRUE(dlg.RadioTxt->isChecked());
    EXPECT_TRUE(dlg.RGroupAll->isChecked());
    EXPECT_FALSE(dlg.GroupFromTo->isEnabled());
    EXPECT_FALSE(dlg.CheckBoxOverwrite->isChecked() || dlg.CheckBoxSkip->isChecked() ||
                 dlg.CheckBoxViewAfterExec->isChecked());
    EXPECT_EQ(dlg.EditFromDate->date(), QDate(1995, 1, 1));
    EXPECT_TRUE(dlg.EditToDate->date() == dayBefore || dlg.EditToDate->date() == dayAfter)
        << dlg.EditToDate->date().toString(Qt::ISODate).toStdString();
    EXPECT_EQ(dlg.EditToTime->time(), QTime(0, 0));
    EXPECT_FALSE(dlg.RadioUsr->isEnabled()); // no format file
    // One recording is a recording, more are recordings, in both languages.
    dlg.NumOfRecords = 3;
    dlg.FormShow();
    EXPECT_EQ(dlg.windowTitle(), "Measurement data conversion of 3 recordings");
    CachedLanguage = kLangGerman;
    dlg.NumOfRecords = 1;
    // The title follows the language at the time of the call, so the same dialog object can be
    // tested in both.
    dlg.FormShow();
    EXPECT_EQ(dlg.windowTitle(), "Messdaten-Konvertierung von 1 Aufzeichnung");
    dlg.NumOfRecords = 2;
    dlg.FormShow();
    EXPECT_EQ(dlg.windowTitle(), "Messdaten-Konvertierung von 2 Aufzeichnungen");
}

TEST_F(CnvSelect, WindowIsAsWideAsItsTitle) {
    // A title bar of the window's width shows the whole title, the number
    // of recordings included, in both languages.
    for (int lang : {kLangGerman, kLangEnglish}) {
        CachedLanguage = lang;
        // Four digits make the title longer than the usual small counts do.
        dlg.NumOfRecords = 1234;
        dlg.FormShow();
        dlg.show();
        // Measured in bold, the wider form, as title bars are often drawn that way. The 120 pixels
        // on top keep the window from being just as wide as the text.
        QFont bold = dlg.font();
        bold.setBold(true);
        const int title = QFontMetrics(bold).horizontalAdvance(dlg.windowTitle());
        EXPECT_GE(dlg.width(), title + 120) << dlg.windowTitle().toStdString();
        // Fitting the title must not make the window narrower than its controls need.
        EXPECT_GE(dlg.width(), dlg.minimumSizeHint().width());
        dlg.hide();
    }
}

// Each Alt+letter of the window leads to one control, in both languages:
// with two sharing a letter, Alt+A only moved the focus between "AquaInfo"
// and "All data" and chose neither.
TEST_F(CnvSelect, EveryAcceleratorIsUniqueInBothLanguages) {
    for (int lang : {kLangGerman, kLangEnglish}) {
        CachedLanguage = lang;
        dlg.FormShow();
        // Maps each accelerator letter to the captions using it, so a failure names the controls
        // that clash.
        QMap<QChar, QStringList> users;
        // The search covers nested children, and QAbstractButton takes in push buttons, radio
        // buttons and check boxes. Group boxes are not buttons and need the second loop.
        for (const QAbstractButton *b : dlg.findChildren<QAbstractButton *>())
            if (const QChar m = limnoro::test::MnemonicOf(b->text()); !m.isNull())
                users[m] << b->text();
        for (const QGroupBox *g : dlg.findChildren<QGroupBox *>())
            if (const QChar m = limnoro::test::MnemonicOf(g->title()); !m.isNull())
                users[m] << g->title();
        for (auto it = users.cbegin(); it != users.cend(); ++it)
            EXPECT_EQ(it->size(), 1) << lang << ": " << it->join(" / ").toStdString();
    }
}

TEST_F(CnvSelect, PeriodCheck) {
    struct Case {
        QTime to;
        bool closes;
    };
    // Both ends lie on the same day, so the time decides. 10:00 to 10:00 is an empty period and is
    // refused; 10:00 to 10:01 is the shortest one these edits can show and is accepted.
    for (const Case c : {Case{QTime(10, 0), false}, Case{QTime(10, 1), true}}) {
        SCOPED_TRACE(c.to.toString().toStdString());
        messages.clear();
        dlg.FormShow();
        dlg.show();
        // The from and to edits are disabled while all data is chosen, so the period has to be
        // selected first.
        dlg.RGroupPeriod->click();
        EXPECT_TRUE(dlg.GroupFromTo->isEnabled());
        dlg.EditFromDate->setDate(QDate(2024, 3, 12));
        dlg.EditToDate->setDate(QDate(2024, 3, 12));
        dlg.EditFromTime->setTime(QTime(10, 0));
        dlg.EditToTime->setTime(c.to);
        dlg.BtnOK->click();
        EXPECT_EQ(dlg.isVisible(), !c.closes);
        EXPECT_EQ(messages.size(), c.closes ? 0 : 1);
        if (c.closes) {
            EXPECT_EQ(Stored("CnvAllFlagN"), 0);
            // The ends are stored in seconds, so one minute gives 60. Comparing the difference
            // avoids depending on the time zone.
            EXPECT_EQ(Stored("CnvToDateN") - Stored("CnvFromDateN"), 60);
        } else {
            EXPECT_EQ(messages[0], "The specified time period is invalid!");
        }
        // The refused case leaves the window open, so it is hidden before the next one starts.
        dlg.hide();
    }
}

TEST_F(CnvSelect, FormatFilesAndStoredIndex) {
    Format("A.LFW", "Erstes");
    // The lower-case extension has to be found as well, or the count of 3 below fails.
    Format("B.lfw", "Zweites");
    Format("C.LFW", "Drittes");
    struct Case {
        int32_t stored;
        int shown;
    };
    // Three files allow the indices 0 to 2. The stored 1 is taken as it is, while 5 and -1 fall
    // back to 0, as after files were removed.
    for (const Case c : {Case{1, 1}, Case{5, 0}, Case{-1, 0}}) {
        SCOPED_TRACE(c.stored);
        Store("CnvFormatUsrIdxN", c.stored);
        Store("CnvToUsrN", 1);
        Store("CnvToTxtN", 0);
        dlg.FormShow();
        ASSERT_EQ(dlg.FileBox->count(), 3);
        EXPECT_TRUE(dlg.RadioUsr->isChecked());
        EXPECT_TRUE(dlg.FileBox->isEnabled());
        EXPECT_EQ(dlg.FileBox->currentIndex(), c.shown);
        EXPECT_TRUE(dlg.FileBox->currentText().contains(" - "));
    }
    dlg.show();
    dlg.FileBox->setCurrentIndex(2);
    dlg.BtnOK->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    // The expected path comes from the dialog's own list, so the test does not rely on the order
    // in which the files are found.
    EXPECT_EQ(dlg.LfwSelected, setup + dlg.IniFileList[2].FileName);
    EXPECT_EQ(Stored("CnvFormatUsrIdxN"), 2);
    EXPECT_TRUE(dlg.bCnvUsr && !dlg.bCnvTxt);
}

TEST_F(CnvSelect, OkWithoutAFormatIsRefusedWithAMessage) {
    // The user-defined format was stored, but its files are gone.
    Store("CnvToUsrN", 1);
    Store("CnvToTxtN", 0);
    dlg.FormShow();
    dlg.show();
    // With no format file the stored choice cannot be shown, and the dialog does not switch to
    // text instead, so no target is selected.
    EXPECT_FALSE(dlg.RadioUsr->isChecked() || dlg.RadioTxt->isChecked());
    dlg.BtnOK->click();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(messages, QStringList({"Please choose a target format."}));
    // The refusal leaves the window usable: choosing another target and pressing OK again closes
    // it and stores the choice.
    dlg.RadioHpc->click();
    dlg.BtnOK->click();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(Stored("CnvToHpcN"), 1);
}

TEST_F(CnvSelect, CancelKeepsTheStoredValues) {
    Store("CnvSkipFlagN", 1);
    dlg.FormShow();
    dlg.show();
    EXPECT_TRUE(dlg.CheckBoxSkip->isChecked());
    dlg.CheckBoxSkip->setChecked(false);
    dlg.CheckBoxOverwrite->setChecked(true);
    dlg.BtnCancel->click();
    EXPECT_EQ(Stored("CnvSkipFlagN"), 1);
    // This value was never stored, and -1 shows that Cancel did not even create it.
    EXPECT_EQ(Stored("CnvOverwriteFlagN"), -1);
    // Loading again drops the changes left in the check boxes and brings back the stored state.
    dlg.FormShow();
    EXPECT_TRUE(dlg.CheckBoxSkip->isChecked());
    EXPECT_FALSE(dlg.CheckBoxOverwrite->isChecked());
}

} // namespace
