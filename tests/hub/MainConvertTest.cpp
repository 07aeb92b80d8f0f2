// The main window's batch conversion: the checked recordings go through the
// selection to the batch of the chosen format, and its result becomes the
// final message.

#include "programs/hub/MainUnit.h"

#include "base/KVLocalization.h"
#include "conversion/KVOptCnvTxtKDL.h"
#include "platform/KVRegistry.h"
#include "tests/common/TestEnv.h"

#include <QAction>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>
#include <gtest/gtest.h>

using namespace ManagerNG;

namespace {

TEST(HubConvert, EndTextsOfABatch) {
    // The language is global to the process and decides the texts, so it is set here and restored
    // at the end for the tests that follow.
    const int saved = CachedLanguage;
    CachedLanguage = kLangEnglish;
    struct Case {
        int result;
        QStringList skipped, warnings;
        QString text;
        // Last and with a default, so that rows without refused recordings can leave it out.
        QStringList refused = {};
    };
    // The result decides the form of the text. An accepted batch lists skipped recordings first,
    // then warnings, each under its own heading with singular or plural by count. A failed batch
    // puts skipped and refused recordings into one "Not converted" list.
    const std::vector<Case> cases = {
        {QDialog::Accepted, {}, {}, "Conversion completed successfully!"},
        {QDialog::Rejected, {}, {}, "Conversion canceled!"},
        {kCnvBatchError, {}, {}, "Error during conversion"},
        {QDialog::Accepted,
         {"F / P / R (AM123005.DEV)"},
         {},
         "Conversion ended; 1 recording skipped:\n\nF / P / R (AM123005.DEV)"},
        {QDialog::Accepted,
         {"F / P / R (AM123005.DEV)", "F / P / S (AL000101.DEV)"},
         {},
         "Conversion ended; 2 recordings skipped:\n\nF / P / R (AM123005.DEV)\nF / P / S (AL000101.DEV)"},
        {QDialog::Accepted,
         {},
         {"F / P / R (AL123401.DEV)\nIncomplete record"},
         "Conversion ended; warning for 1 recording:\n\nF / P / R (AL123401.DEV)\nIncomplete record"},
        {QDialog::Accepted,
         {"F / P / S (AL000101.DEV)"},
         {"F / P / R (AL123401.DEV)\nA", "F / P / T (AM123005.DEV)\nB"},
         "Conversion ended; 1 recording skipped:\n\nF / P / S (AL000101.DEV)\n\n"
         "Conversion ended; warnings for 2 recordings:\n\nF / P / R (AL123401.DEV)\nA\n\nF / P / T (AM123005.DEV)\nB"},
        // A recording of a refused type was reported when it was passed
        // over; the others converted, the batch succeeded.
        {QDialog::Accepted, {}, {}, "Conversion completed successfully!", {"F / P / R (AM123005.DEV)"}},
        // Nothing written: the failure names what was not converted.
        {kCnvBatchError,
         {},
         {},
         "Error during conversion\n\nNot converted:\n\nF / P / R (AM123005.DEV)\nF / P / S (AM123006.DEV)",
         {"F / P / R (AM123005.DEV)", "F / P / S (AM123006.DEV)"}},
        {kCnvBatchError,
         {"F / P / S (AL000101.DEV)"},
         {},
         "Error during conversion\n\nNot converted:\n\nF / P / S (AL000101.DEV)"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TMainForm::BatchEndText(c.result, c.skipped, c.warnings, c.refused), c.text);
    // The German texts have their own singular forms; arguments left out count as empty lists.
    CachedLanguage = kLangGerman;
    EXPECT_EQ(TMainForm::BatchEndText(QDialog::Accepted, {"R"}),
              "Konvertierung beendet; 1 Aufzeichnung übersprungen:\n\nR");
    EXPECT_EQ(TMainForm::BatchEndText(QDialog::Accepted, {}, {"R\nW"}),
              "Konvertierung beendet; Warnung bei 1 Aufzeichnung:\n\nR\nW");
    CachedLanguage = saved;
}

// The end box shows a failed batch as an error, not as a warning.
TEST(HubConvert, TheEndBoxOfABatchShowsAFailureAsAnError) {
    struct Case {
        int result;
        bool clean;
        TMsgDlgType type;
    };
    // The clean flag matters only for an accepted batch, where it separates information from a
    // warning. A cancelled batch always gives information and a failed one always an error.
    const Case cases[] = {
        {QDialog::Accepted, true, mtInformation}, {QDialog::Accepted, false, mtWarning},
        {QDialog::Rejected, true, mtInformation}, {QDialog::Rejected, false, mtInformation},
        {kCnvBatchError, true, mtError},          {kCnvBatchError, false, mtError},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CnvBatchEndBoxType(c.result, c.clean), c.type) << c.result << " " << c.clean;
}

// Runs the real main window on a copy of the recording fixture. The window's message and dialog
// hooks are replaced, so nothing waits for a user: show() plays the user's part, and the lists
// messages, shown and edited keep what happened for the tests to compare.
class HubConvertRun : public ::testing::Test {
protected:
    void SetUp() override {
        saved = CachedLanguage;
        CachedLanguage = kLangGerman;
        root = home.path("data/");
        out = home.path("out/");
        QDir().mkpath(out);
        // The recording is copied because a test cuts its data file; the fixture itself must stay
        // whole for the others.
        const QString src = limnoro::test::fixturePath("conversion/recording");
        QDirIterator it(src, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString f = it.next();
            const QString dst = root + QDir(src).relativeFilePath(f);
            // QFile::copy creates no folders, so each target folder is made first. The relative
            // path is kept, as recordings lie in subfolders such as L/L1234/01.
            QDir().mkpath(QFileInfo(dst).path());
            QFile::copy(f, dst);
        }
        // Default options with only the target folder changed, stored under the key of the text
        // conversion before any batch runs, so the output lands in out.
        TKVOptCnvTxtKDL t;
        KVOptCnvTxtKDL::SetDefaults(t);
        t.Path = out;
        KVOptCnvTxtKDL::SaveToRegistry(kvplatform::HKEY_CURRENT_USER, kOptCnvTxtKDLKey, t);
        w.ENV.ActiveProject.sName = "test";
        w.ENV.ActiveProject.sPath = root;
        w.ENV.sPathSetup = home.path("setup/");
        w.OnMessage = [this](const QString &t) { messages << t; };
        w.OnShowForm = [this](QDialog *d) { return show(d); };
        // The order matters: the scan fills the list of files, the tree is built from it, and
        // selecting the first root puts the recordings into the grid.
        w.CreateListOfAllFiles();
        w.BuildTreeWidget();
        w.SelectFirstRoot();
    }
    void TearDown() override { CachedLanguage = saved; }
    // Answers each dialog the window wants to show, and notes its name first, so that the tests
    // can check which ones came and in what order.
    int show(QDialog *d) {
        shown << d->objectName();
        // The selection dialog: text format chosen, then accepted. FormShow is called by hand
        // because the dialog is never really shown.
        if (d == w.CnvSelectDlgForm) {
            w.CnvSelectDlgForm->FormShow();
            w.CnvSelectDlgForm->RadioTxt->setChecked(true);
            w.CnvSelectDlgForm->done(QDialog::Accepted);
            return w.CnvSelectDlgForm->result();
        }
        // Any dialog that is neither the selection nor a batch is answered as cancelled.
        auto *b = dynamic_cast<TCnvBatchNDlgForm *>(d);
        if (!b)
            return QDialog::Rejected;
        // Notes the file instead of opening an editor, and reports success.
        b->OnOpenInEditor = [this](const QString &f) {
            edited << f;
            return true;
        };
        b->FormShow();
        // Steps the batch without an event loop by calling the handler of whichever timer is
        // active. If the batch still counts as running with neither timer active, the loop ends
        // instead of spinning forever.
        while (b->Running()) {
            if (b->TimerNext->isActive())
                b->TimerNextTimer();
            else if (b->TimAction->isActive())
                b->TimActionTimer();
            else
                break;
        }
        return b->result();
    }

    // Declared before the window, so the isolated home is in place when the window is constructed
    // and goes away only after it.
    limnoro::test::IsolatedHome home;
    int saved = 0;
    QString root, out;
    TMainForm w;
    QStringList messages, shown, edited;
};

TEST_F(HubConvertRun, CheckedRecordingsAreConvertedAndTheResultReported) {
    EXPECT_TRUE(w.ConvertN->isVisible());
    ASSERT_EQ(w.GRID->rowCount(), 1);
    // With nothing checked there is only the message; no dialog may open.
    w.ConvertNExecute(); // nothing checked
    EXPECT_EQ(messages, QStringList({"Keine Daten zur Konvertierung ausgewählt !"}));
    EXPECT_TRUE(shown.isEmpty());
    // Emptied so that the comparison below sees only the message of the batch.
    messages.clear();
    // Rows count from 1 here, so this is the only recording in the grid.
    w.SetRowChecked(1, true);
    w.CountCheckedRows();
    w.ConvertNExecute();
    EXPECT_EQ(shown, QStringList({"CnvSelectDlgForm", "CnvToTxtNDlgForm"}));
    EXPECT_EQ(messages, QStringList({"Konvertierung erfolgreich beendet !"}));
    EXPECT_TRUE(QFileInfo::exists(out + "DL123401.TXT"));
    EXPECT_TRUE(edited.isEmpty()); // view after execution is off by default
}

TEST_F(HubConvertRun, ACutDataFileEndsWithItsWarningNotAsSuccess) {
    // A copy cut inside its last record converts its whole records; the
    // end message names the recording and what was left out.
    const QString data = root + "L/L1234/01/DL123401.KDL";
    QFile f(data);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // Three bytes less leave the last record incomplete and the ones before it untouched.
    ASSERT_TRUE(f.resize(f.size() - 3));
    // Closed before the conversion opens the same file.
    f.close();
    w.SetRowChecked(1, true);
    w.CountCheckedRows();
    w.ConvertNExecute();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("Konvertierung beendet; Warnung bei 1 Aufzeichnung:\n\n"))
        << messages[0].toStdString();
    // The message names the recording by its DEV file, although the cut was made in the KDL file.
    EXPECT_TRUE(messages[0].contains("(AL123401.DEV)\nUnvollständiger Datensatz am Ende der Messdatendatei"))
        << messages[0].toStdString();
    EXPECT_TRUE(QFileInfo::exists(out + "DL123401.TXT"));
}

TEST_F(HubConvertRun, TheEightOptionActionsOpenTheirDialogsWithTheirKeys) {
    const std::vector<std::pair<QAction *, QString>> actions = {
        {w.OptionsCnvTxtKDL, "SOFTWARE\\KELVARA\\LIMNORO_NG\\SETUP\\CNV\\TXT\\KDL"},
        {w.OptionsCnvAqIKDL, "SOFTWARE\\KELVARA\\LIMNORO_NG\\SETUP\\CNV\\AQI\\KDL"},
        {w.OptionsCnvUsrKDL, "SOFTWARE\\KELVARA\\LIMNORO_NG\\SETUP\\CNV\\USR\\KDL"},
        {w.OptionsCnvXlsKDL, "SOFTWARE\\KELVARA\\LIMNORO_NG\\SETUP\\CNV\\XLS\\KDL"},
        {w.OptionsCnvHpcKDL, "SOFTWARE\\KELVARA\\LIMNORO_NG\\SETUP\\CNV\\HPC\\KDL"},
        {w.OptionsCnvTxtMDL, "SOFTWARE\\KELVARA\\LIMNORO_NG\\SETUP\\CNV\\TXT\\MDL"},
        {w.OptionsCnvHpcMDL, "SOFTWARE\\KELVARA\\LIMNORO_NG\\SETUP\\CNV\\HPC\\MDL"},
        {w.OptionsCnvXlsMDL, "SOFTWARE\\KELVARA\\LIMNORO_NG\\SETUP\\CNV\\XLS\\MDL"},
    };
    QStringList keys;
    // Replaces the fixture's hook: each options dialog only gives its key and is cancelled, so no
    // settings are changed.
    w.OnShowForm = [&keys](QDialog *d) {
        if (auto *o = dynamic_cast<TOptionsCnvKdlDlgBase *>(d))
            keys << o->fKey;
        return int(QDialog::Rejected);
    };
    for (auto &[a, key] : actions) {
        ASSERT_NE(a, nullptr);
        a->trigger();
        // Guards last(), which must not be called on an empty list. An action that opens no dialog
        // leaves the previous key in last place, which differs from the one expected.
        ASSERT_FALSE(keys.isEmpty());
        EXPECT_EQ(keys.last(), key);
    }
    // One key per action in total, so no action opened a second options dialog.
    EXPECT_EQ(keys.size(), 8);
}

} // namespace
