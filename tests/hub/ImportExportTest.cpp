// Export of the checked recordings to a folder and to an archive, their
// import into an empty project through the import form, and what the two
// forms do while they work and when something is missing.

#include "programs/hub/ExportForm.h"
#include "programs/hub/ImportForm.h"
#include "programs/hub/MainUnit.h"

#include "base/KVLocalization.h"
#include "platform/KVZip.h"
#include "tests/common/ImportRecordings.h"
#include "tests/common/TestEnv.h"
#include "tests/hub/HubTestFiles.h"

#include <QAction>
#include <QDir>
#include <QDirIterator>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <map>

using namespace ManagerNG;

namespace {

constexpr int kImportWaitMs = 60000;

QByteArray readAll(const QString &aPath) {
    QFile f(aPath);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

std::map<QString, QByteArray> tree(const QString &aFolder) {
    std::map<QString, QByteArray> files;
    QDirIterator it(aFolder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        files[QDir(aFolder).relativeFilePath(f)] = readAll(f);
    }
    return files;
}

// A project holding the probe and the logger fixture recordings, a hub
// window over it, and an empty second project to import into.
class HubImportExport : public ::testing::Test {
protected:
    void SetUp() override {
        saved = CachedLanguage;
        CachedLanguage = kLangEnglish;
        const QString base = dir.path() + "/";
        source = base + "source/";
        target = base + "target/";
        QDir().mkpath(target);
        // The fixture recordings as the project holds them after an import
        // (cleaned, log marks in the probe's data).
        const QString raw = base + "raw/";
        for (const char *fixture : {"conversion/recording", "mdl/project"}) {
            QDirIterator it(limnoro::test::fixturePath(fixture), QDir::Files, QDirIterator::Subdirectories);
            QDir().mkpath(raw);
            while (it.hasNext()) {
                const QString f = it.next();
                ASSERT_TRUE(QFile::copy(f, raw + QFileInfo(f).fileName()));
            }
        }
        ASSERT_TRUE(limnoro::test::ImportRecordings(raw, source));
        ASSERT_EQ(tree(source).size(), 6u);
        for (TKVEnv *env : {&w.ENV, &env2}) {
            env->sPathTemp = base + "temp/";
            env->sPathImport = base + "import/";
            env->sPathExport = base + "export/";
        }
        w.ENV.ActiveProject.sName = "source";
        w.ENV.ActiveProject.sPath = source;
        env2.ActiveProject.sName = "target";
        env2.ActiveProject.sPath = target;
        w.OnMessage = [this](const QString &t) { messages << t; };
        w.CreateListOfAllFiles();
        w.BuildTreeWidget();
        w.SelectFirstRoot();
        w.SetAllChecked(true);
        w.CountCheckedRows();
        import.OnMessage = [this](const QString &t, TMsgDlgType) { messages << t;
    };
    import.ResetForShow();
} void TearDown() override {
    CachedLanguage = saved;
}

// Exports the checked recordings through the main window's action.
void Export(bool aZip) {
    w.OnShowForm = [&](QDialog *d) {
        auto *f = static_cast<TExportForm *>(d);
        f->OnMessage = [this](const QString &t, TMsgDlgType) { messages << t; };
        f->ResetForShow();
        (aZip ? f->RadioExportToZIP : f->RadioExportToDir)->setChecked(true);
        f->BtnExport->click();
        return f->result();
    };
    w.ExportDataExecute();
}
void RunImport(bool aZip, const QString &aSource) {
    (aZip ? import.RadioZIP : import.RadioFolder)->setChecked(true);
    if (aZip)
        import.SourceArchive = aSource;
    else
        import.SourceFolder = aSource;
    import.BtnImport->click();
    QTRY_VERIFY_WITH_TIMEOUT(!import.IsRunning(), kImportWaitMs);
}
QStringList tempLeftovers() const {
    return QDir(w.ENV.sPathTemp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

QTemporaryDir dir;
int saved = 0;
QString source, target;
TMainForm w;
TKVEnv env2;
TImportForm import{env2};
QStringList messages;
}; // namespace

// Both recordings, exported to a folder or an archive and imported into an
// empty project, give the same files byte for byte (so the same record
// counts). A second import changes nothing and reports success; no
// temporary folder stays.
TEST_F(HubImportExport, ExportedRecordingsImportWholeAndTwice) {
    for (const bool zip : {false, true}) {
        SCOPED_TRACE(zip ? "archive" : "folder");
        QDir(target).removeRecursively();
        QDir().mkpath(target);
        QDir(w.ENV.sPathExport).removeRecursively();
        messages.clear();
        Export(zip);
        ASSERT_EQ(messages, QStringList{"Export completed successfully."});
        const QString exported = zip ? w.ENV.sPathExport + "export.zip" : w.ENV.sPathExport;
        if (zip) {
            kvplatform::TKVZipReader r(exported);
            EXPECT_EQ(r.Entries().size(), 6);
        } else {
            EXPECT_EQ(QDir(exported).entryList(QDir::Files).size(), 6);
        }
        for (int run = 0; run < 2; ++run) {
            messages.clear();
            RunImport(zip, exported);
            EXPECT_EQ(messages, QStringList{"Import completed successfully."}) << run;
            const auto before = tree(source);
            const auto after = tree(target);
            ASSERT_EQ(after.size(), before.size());
            EXPECT_EQ(after, before);
            EXPECT_TRUE(tempLeftovers().isEmpty()) << tempLeftovers().join(",").toStdString();
        }
    }
}

// Records the import's cleaning takes away are told recording by
// recording, with their number and the reason, in the activity and in the
// closing message: a logger file of 27 records arrives with 25.
TEST_F(HubImportExport, RecordsCleanedAwayAreToldForEachRecording) {
    const QString raw = dir.path() + "/raw/";
    messages.clear();
    RunImport(false, raw);
    ASSERT_EQ(messages.size(), 1);
    const QString cleaned =
        "Cleaned away on import:\r\n"
        "LL123401.LOG: 1 of 2 log entries cleaned away: 1 not after the one before (repeated or out "
        "of order)\r\n"
        "DM123005.MDL: 2 of 27 records cleaned away: 1 dated before 1998-11-01, 1 dated in the future";
    EXPECT_EQ(messages[0], "Import completed successfully.\r\n\r\n" + cleaned);
    EXPECT_TRUE(import.MemoActivity->toPlainText().contains("DM123005.MDL: 2 of 27 records cleaned away"));
    // The hub's record column says what it counts: the records stored.
    EXPECT_TRUE(w.GRID->horizontalHeaderItem(6)->toolTip().startsWith("Records stored in the data file; the viewers"))
        << w.GRID->horizontalHeaderItem(6)->toolTip().toStdString();
    EXPECT_EQ(tree(target), tree(source));
    // In German.
    CachedLanguage = kLangGerman;
    QDir(target).removeRecursively();
    QDir().mkpath(target);
    messages.clear();
    RunImport(false, raw);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("Import erfolgreich beendet.\r\n\r\nBeim Import bereinigt:\r\n"))
        << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains("DM123005.MDL: 2 von 27 Datensätzen bereinigt: 1 vor dem 01.11.1998 datiert, "
                                     "1 in der Zukunft datiert"))
        << messages[0].toStdString();
}

// Import right after the form opened takes the configured import folder.
TEST_F(HubImportExport, ImportRightAfterOpeningTakesTheImportFolder) {
    Export(false);
    ASSERT_TRUE(QDir().rename(w.ENV.sPathExport, w.ENV.sPathImport));
    import.ResetForShow();
    EXPECT_EQ(import.SourceFolder, env2.sPathImport);
    messages.clear();
    import.BtnImport->click();
    QTRY_VERIFY_WITH_TIMEOUT(!import.IsRunning(), kImportWaitMs);
    EXPECT_EQ(messages, QStringList{"Import completed successfully."});
    EXPECT_EQ(tree(target), tree(source));
}

// While the import runs, Import and Close are disabled and the window does
// not close; afterwards both are back.
TEST_F(HubImportExport, RunningImportDisablesImportAndClose) {
    Export(false);
    import.show();
    import.RadioFolder->setChecked(true);
    import.SourceFolder = w.ENV.sPathExport;
    import.BtnImport->click();
    ASSERT_TRUE(import.IsRunning());
    EXPECT_FALSE(import.BtnImport->isEnabled());
    EXPECT_FALSE(import.BtnClose->isEnabled());
    import.reject();
    import.close();
    EXPECT_TRUE(import.isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!import.IsRunning(), kImportWaitMs);
    EXPECT_TRUE(import.BtnImport->isEnabled());
    EXPECT_TRUE(import.BtnClose->isEnabled());
    import.hide();
}

// Outcomes that are no plain success: each is told, and the unpacked files
// are gone afterwards.
TEST_F(HubImportExport, FailuresAreReportedAndLeaveNoTemporaryFolder) {
    QDir().mkpath(w.ENV.sPathImport);
    struct Case {
        const char *what;
        std::function<QString()> make; // the archive to import
        QString message;               // start of the message
    };
    const QString zipDir = dir.path() + "/zips/";
    QDir().mkpath(zipDir);
    const std::vector<Case> cases = {
        {"no archive", [&] { return zipDir + "none.zip"; },
         "File not found!\r\n" + QDir::toNativeSeparators(zipDir + "none.zip")},
        // Import pressed before an archive was chosen: the message says so
        // instead of naming an empty path.
        {"no archive chosen", [&] { return QString(); }, "File not found!\r\nNo ZIP file was chosen."},
        {"not an archive",
         [&] {
             hubtest::writeFile(zipDir + "bad.zip", "PK no archive");
             return zipDir + "bad.zip";
         },
         "Cannot open"},
        {"device files in a subfolder only",
         [&] {
             kvplatform::TKVZipWriter z(zipDir + "nested.zip");
             z.AddFile("L/L1234/AL123401.DEV", source + "L/L1234/AL123401.DEV");
             z.Close();
             return zipDir + "nested.zip";
         },
         "No DEV files contained"},
        // Nothing taken is no success: a device file that cannot be read,
        // data entries all refused, records all invalid.
        {"a device file that cannot be read",
         [&] {
             kvplatform::TKVZipWriter z(zipDir + "unreadable.zip");
             z.AddData("AL999901.DEV", QByteArray(200, '\x01'));
             z.Close();
             return zipDir + "unreadable.zip";
         },
         "Import failed: no measurement data were imported. Refused (see import_error.log):\r\nAL999901.DEV ("},
        {"the data entry refused",
         [&] {
             kvplatform::TKVZipWriter z(zipDir + "refused.zip");
             z.AddFile("AL123401.DEV", source + "L/L1234/AL123401.DEV");
             z.AddFile("sub/DL123401.KDL", source + "L/L1234/01/DL123401.KDL");
             z.Close();
             return zipDir + "refused.zip";
         },
         "Import failed: no measurement data were imported. Refused (see import_error.log):\r\n"
         "sub/DL123401.KDL (not at the top level)"},
        {"records all invalid",
         [&] {
             kvplatform::TKVZipWriter z(zipDir + "zeros.zip");
             z.AddFile("AL123401.DEV", source + "L/L1234/AL123401.DEV");
             for (const char *name : {"DL123401.KDL", "DL123401.001", "DL123401.002"})
                 z.AddData(name, QByteArray(1 << 20, '\0'));
             z.Close();
             return zipDir + "zeros.zip";
         },
         "Import failed: no measurement data were imported. Refused (see import_error.log):\r\n"
         "DL123401.001 (no valid record, "},
        {"one file of zeros beside a recording",
         [&] {
             kvplatform::TKVZipWriter z(zipDir + "mixed.zip");
             z.AddFile("AL123401.DEV", source + "L/L1234/AL123401.DEV");
             z.AddFile("DL123401.KDL", source + "L/L1234/01/DL123401.KDL");
             z.AddData("DL123401.001", QByteArray(1 << 16, '\0'));
             z.Close();
             return zipDir + "mixed.zip";
         },
         "Import completed; 1 file was passed over (see import_error.log):\r\nDL123401.001 (no valid record, "},
        {"a project folder blocked by a file",
         [&] {
             QDir(target).removeRecursively();
             hubtest::writeFile(target.chopped(1), "x");
             kvplatform::TKVZipWriter z(zipDir + "ok.zip");
             z.AddFile("AL123401.DEV", source + "L/L1234/AL123401.DEV");
             z.Close();
             return zipDir + "ok.zip";
         },
         "Import canceled due to an error.\r\n\r\nError importing the measurement data (step 1)."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        const QString archive = c.make();
        auto before = tree(target);
        before.erase("import_error.log");
        RunImport(true, archive);
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].startsWith(c.message)) << messages[0].toStdString();
        EXPECT_TRUE(tempLeftovers().isEmpty());
        // A failed import leaves the project as it was: no device file of
        // an empty recording, no folder.
        if (c.message.startsWith("Import failed")) {
            auto after = tree(target);
            after.erase("import_error.log");
            EXPECT_EQ(after, before);
            EXPECT_TRUE(QDir(target).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
        }
    }
}

// The export names a recording whose device file has gone instead of
// leaving it out silently; the packing progress takes entries of size 0.
TEST_F(HubImportExport, ExportReportsAGoneDeviceFile) {
    ASSERT_TRUE(QFile::remove(source + "M/M123/AM123005.DEV"));
    Export(false);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("Export completed. The device file")) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains("AM123005.DEV"));
    // The logger's data and log still went out, beside the probe's three files.
    EXPECT_EQ(QDir(w.ENV.sPathExport).entryList(QDir::Files).size(), 5);

    const struct {
        int64_t pos, size;
        int percent;
    } rows[] = {{0, 0, 100}, {5, 0, 100}, {0, -1, 100}, {50, 200, 25}, {200, 200, 100}, {300, 200, 100}};
    for (const auto &r : rows)
        EXPECT_EQ(EntryPercent(r.pos, r.size), r.percent) << r.pos << "/" << r.size;
}

// The hub reaches both forms from its menu "Measurement data"; an export
// without a checked recording says so.
TEST_F(HubImportExport, MenuReachesBothForms) {
    QMenu *data = nullptr;
    for (QAction *a : w.menuBar()->actions())
        if (a->menu() && a->menu()->actions().contains(w.ImportData))
            data = a->menu();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->actions().contains(w.ExportData));
    QDialog *shown = nullptr;
    w.OnShowForm = [&](QDialog *d) {
        shown = d;
        return int(mrCancel);
    };
    w.ImportData->trigger();
    EXPECT_EQ(shown, w.ImportForm);
    w.SetAllChecked(false);
    w.CountCheckedRows();
    shown = nullptr;
    w.ExportDataExecute();
    EXPECT_EQ(shown, nullptr);
    EXPECT_EQ(messages, QStringList{"No data selected for export!"});
}

} // namespace
