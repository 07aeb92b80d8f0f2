// The handheld-transfer program end to end: a folder plays the handheld
// (mounted as a portable device, or as a Windows CE handheld's file system),
// the fixture recordings are transferred and imported into an empty project,
// and the failures a user meets end with their message and no partial work.

#include "programs/handheld/DeviceCE.h"
#include "programs/handheld/DeviceMTP.h"
#include "programs/handheld/MainUnit.h"
#include "programs/handheld/Rapi.h"

#include "base/KVLocalization.h"
#include "conversion/KVInsNewFiles.h"
#include "platform/KVFileLock.h"
#include "platform/KVRegistry.h"
#include "tests/common/ImportRecordings.h"
#include "tests/common/TestEnv.h"
#include "tests/device/WriteFault.h"
#include "tests/platform/FakeMtp.h"

#include <QAction>
#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <map>

#include <sys/stat.h>
#include <unistd.h>

using namespace Android;

namespace {

const QString kDataFolder = "Internal storage/Android/data/de.kelvara.limnoro/files/limn/data/";
// The closing message of a read whose import took the fixture recordings:
// the cleaning names what it took away (the probe's log holds one item
// twice, the logger's data a record dated before 1998-11 and one in 2040).
const QString kImported =
    "Measurement data read and imported successfully\r\n\r\nCleaned away on import:\r\n"
    "LL123401.LOG: 1 of 2 log entries cleaned away: 1 not after the one before (repeated or out of order)\r\n"
    "DM123005.MDL: 2 of 27 records cleaned away: 1 dated before 1998-11-01, 1 dated in the future";

QByteArray readAll(const QString &aPath) {
    QFile f(aPath);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeFile(const QString &aPath, const QByteArray &aBytes) {
    QDir().mkpath(QFileInfo(aPath).path());
    QFile f(aPath);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(aBytes);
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

// The fixture recordings' files (a probe and a logger recording), flat.
void copyFixtures(const QString &aFolder) {
    QDir().mkpath(aFolder);
    for (const char *fixture : {"conversion/recording", "mdl/project"}) {
        QDirIterator it(limnoro::test::fixturePath(fixture), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString f = it.next();
            ASSERT_TRUE(QFile::copy(f, aFolder + QFileInfo(f).fileName()));
        }
    }
}

// A handheld whose listing and reading the test decides: names as given,
// and a read that fails after half the bytes (the handheld vanished).
class TFakeHandheld : public THandheldDevice {
public:
    TFakeHandheld(const QString &aFolder, QStringList aNames)
        : THandheldDevice({}), folder(aFolder), names(std::move(aNames)) {}
    QString DisplayName() const override { return "Fake"; }
    QString ConnectionType() const override { return "Test"; }
    bool LocateDataFolder() override { return true; }
    QString DataFolderName() const override { return folder; }
    void ListFiles(QStringList &AFiles) override { AFiles = names; }
    void ReadFile(const QString &AFileName, QIODevice &AStream) override {
        ++reads;
        const QByteArray bytes = readAll(folder + QFileInfo(AFileName).fileName());
        if (reads == vanishAt) {
            AStream.write(bytes.left(bytes.size() / 2));
            throw EHandheldError("USB device disconnected");
        }
        AStream.write(bytes);
    }
    void DeleteFile(const QString &AFileName) override { deleted << AFileName; }
    void Close() override {}
    qint64 ReportedSize(const QString &AFileName) const override { return sizes.value(AFileName, -1); }
    QHash<QString, qint64> sizes;
    QString folder;
    QStringList names, deleted;
    int reads = 0;
    int vanishAt = -1;
};

class Handheld : public ::testing::Test {
protected:
    void SetUp() override {
        saved = CachedLanguage;
        CachedLanguage = kLangEnglish;
        base = dir.path() + "/";
        device = base + "devices/Nautiz X6/";
        project = base + "project/";
        QDir().mkpath(project);
        copyFixtures(device + kDataFolder);
        w = std::make_unique<TMainForm>();
        w->Env.sPathTemp = base + "temp/";
        w->DeviceManager.Mtp = nullptr;
        w->DeviceManager.OnListDeviceFolders = [this] { return devices; };
        w->OnMessage = [this](const QString &t, TMsgDlgType) { messages << t; };
        devices = {QDir::cleanPath(device)};
        Rapi::UnloadRapi();
        qunsetenv(kCeSimVar);
        w->FormShow({"PRJROOT=" + project, "PRJNAME=Demo"});
    }
    void TearDown() override {
        w.reset();
        CachedLanguage = saved;
        Rapi::UnloadRapi();
    }
    // The fixtures imported straight into a project of their own.
    std::map<QString, QByteArray> reference() {
        const QString raw = base + "raw/", ref = base + "reference/";
        copyFixtures(raw);
        QDir().mkpath(ref);
        EXPECT_TRUE(limnoro::test::ImportRecordings(raw, ref));
        return tree(ref);
    }
    QStringList importFolder() const {
        return QDir(w->sImportPath).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    QTemporaryDir dir;
    int saved = 0;
    QString base, device, project;
    QStringList devices, messages;
    std::unique_ptr<TMainForm> w;
};

// The recordings on the handheld, read and imported into an empty project,
// give what a direct import of the same files gives (so the same records);
// a second read adds nothing. The import folder ends holding only the log,
// the handheld keeps its files, and the log holds the run's lines.
TEST_F(Handheld, TransferImportsTheRecordingsAndASecondTransferAddsNothing) {
    const auto expected = reference();
    ASSERT_EQ(expected.size(), 6u);
    w->ConnectExecute();
    ASSERT_TRUE(w->bIsConnected);
    EXPECT_EQ(w->LabelNumOfFiles->text(), "6 readable files found!");
    EXPECT_TRUE(w->ExecRead->isEnabled());
    EXPECT_EQ(w->OptEnv.sAndroidName, "Nautiz X6");
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        messages.clear();
        w->ExecReadExecute();
        EXPECT_EQ(messages, (QStringList{"Measurement data read successfully", kImported}));
        EXPECT_EQ(tree(project), expected);
        EXPECT_EQ(importFolder(), QStringList{"android_autoconnect.log"});
    }
    EXPECT_EQ(QDir(device + kDataFolder).entryList(QDir::Files).size(), 6);
    const QString log = QString::fromUtf8(readAll(w->sImportPath + "android_autoconnect.log"));
    for (const char *line :
         {"| Startup\r\n", "| MTP: matched known handheld \"Nautiz\" Description=\"Nautiz X6\"",
          "| ConnectExecute: data folder \"Android/data/de.kelvara.limnoro/files/limn/data\" file count=6",
          "| ConnectExecute: connected successfully\r\n"})
        EXPECT_TRUE(log.contains(QString::fromUtf8(line))) << line;
    w->DisconnectExecute();
    EXPECT_FALSE(w->bIsConnected);
    EXPECT_TRUE(w->Connect->isEnabled());
    EXPECT_FALSE(w->ExecRead->isEnabled());
}

// Delete-after-read removes the files on the handheld only once the import
// ended OK; a cancelled import (the dialog closed) leaves every file on the
// handheld and its copies on the PC.
TEST_F(Handheld, DeleteAfterReadOnlyAfterASuccessfulImport) {
    w->OptEnv.bDeleteFromDevice = true;
    w->ConnectExecute();
    ASSERT_TRUE(w->bIsConnected);
    w->OptEnv.bDeleteFromDevice = true;
    // The dialog is closed once the import runs.
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, [this, &poll] {
        if (w->InsertDlg->isVisible() && w->InsertDlg->InsNewFiles.Enabled) {
            poll.stop();
            w->InsertDlg->reject();
        }
    });
    poll.start();
    w->ExecReadExecute();
    EXPECT_EQ(messages, (QStringList{"Measurement data read successfully",
                                     "Import of measurement data failed or was cancelled!"}));
    EXPECT_EQ(QDir(device + kDataFolder).entryList(QDir::Files).size(), 6);
    EXPECT_EQ(QDir(w->sReadPath).entryList(QDir::Files).size(), 6);
    EXPECT_FALSE(w->InsertDlg->InsNewFiles.Enabled);

    messages.clear();
    w->ExecReadExecute();
    EXPECT_EQ(messages, (QStringList{"Measurement data read successfully", kImported}));
    EXPECT_TRUE(QDir(device + kDataFolder).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(tree(project).size(), 6u);
}

// A read whose import took nothing is no success, whatever the cause: the
// message says that nothing was imported and why, the handheld keeps every
// file even with delete-after-read on, and no recording enters the project.
TEST_F(Handheld, AnImportThatTookNothingSaysSoAndDeletesNothing) {
    const QString dev = limnoro::test::fixturePath("conversion/recording") + "/L/L1234/AL123401.DEV";
    struct Case {
        const char *what;
        std::map<QString, QByteArray> files; // what the handheld holds
        QString message;                     // start of the closing message
    };
    const std::vector<Case> cases = {
        {"a device file that cannot be read",
         {{"AL999901.DEV", QByteArray(200, '\x01')}},
         "Import failed: no measurement data were imported. Refused (see import_error.log):\r\nAL999901.DEV ("},
        {"records all invalid",
         {{"AL123401.DEV", readAll(dev)}, {"DL123401.KDL", QByteArray(1 << 16, '\0')}},
         "Import failed: no measurement data were imported. Refused (see import_error.log):\r\n"
         "DL123401.KDL (no valid record, "},
        {"no records at all",
         {{"AL123401.DEV", readAll(dev)}, {"DL123401.KDL", {}}},
         "Import failed: no measurement data were imported. Refused (see import_error.log):\r\n"
         "AL123401.DEV (no valid measurement data)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString held = device + kDataFolder;
        QDir(held).removeRecursively();
        for (const auto &[name, bytes] : c.files)
            writeFile(held + name, bytes);
        const auto before = tree(held);
        w->ConnectExecute();
        ASSERT_TRUE(w->bIsConnected);
        w->OptEnv.bDeleteFromDevice = true;
        messages.clear();
        w->ExecReadExecute();
        ASSERT_EQ(messages.size(), 2) << messages.join("|").toStdString();
        EXPECT_EQ(messages[0], "Measurement data read successfully");
        EXPECT_TRUE(messages[1].startsWith(c.message)) << messages[1].toStdString();
        EXPECT_FALSE(messages[1].contains("successfully")) << messages[1].toStdString();
        EXPECT_EQ(tree(held), before);
        for (const auto &[name, bytes] : tree(project))
            EXPECT_EQ(name, "import_error.log");
        // The copies stay on the PC for a later import.
        EXPECT_EQ(tree(w->sReadPath), before);
        w->DisconnectExecute();
    }
}

// A handheld that vanishes during the third file: the error names the
// cause, nothing is imported or deleted, and no partial copy keeps its name.
TEST_F(Handheld, HandheldVanishingMidCopyEndsWithAnErrorAndNoImport) {
    const QString src = base + "fake/";
    copyFixtures(src);
    auto names = QDir(src).entryList(QDir::Files, QDir::Name);
    auto *fake = new TFakeHandheld(src, names);
    fake->vanishAt = 3;
    w->OnDetectHandheld = [fake] { return fake; };
    w->OptEnv.bDeleteFromDevice = true;
    w->ConnectExecute();
    w->OptEnv.bDeleteFromDevice = true;
    messages.clear();
    w->ExecReadExecute();
    EXPECT_EQ(messages, QStringList{"Error reading measurement data\r\nUSB device disconnected"});
    EXPECT_TRUE(QString::fromUtf8(readAll(w->sImportPath + "android_autoconnect.log"))
                    .contains("| ExecReadExecute: read failed: EHandheldError: USB device disconnected\r\n"));
    EXPECT_TRUE(tree(project).empty());
    EXPECT_TRUE(fake->deleted.isEmpty());
    // Nothing was deleted on the handheld, so the partial copies go with their folder.
    EXPECT_EQ(importFolder(), QStringList{"android_autoconnect.log"});
    EXPECT_TRUE(w->sReadPath.isEmpty());
}

// A copy that does not reach the size the handheld reported is an error:
// it never takes the file's name, and nothing is imported.
TEST_F(Handheld, ACopyShorterThanReportedIsAnError) {
    const QString src = base + "fake/";
    copyFixtures(src);
    const QStringList names = QDir(src).entryList(QDir::Files, QDir::Name);
    auto *fake = new TFakeHandheld(src, names);
    fake->sizes.insert(names[1], QFileInfo(src + names[1]).size() + 10);
    w->OnDetectHandheld = [fake] { return fake; };
    w->ConnectExecute();
    messages.clear();
    w->ExecReadExecute();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("Error reading measurement data\r\n" + names[1] + ": "))
        << messages[0].toStdString();
    EXPECT_EQ(importFolder(), QStringList{"android_autoconnect.log"});
    EXPECT_TRUE(tree(project).empty());
}

// A full disk on this PC while a file is copied is a write error with the
// system's text, not a short read; nothing is imported and no copy stays.
TEST_F(Handheld, AFullDiskDuringTheCopyIsAWriteError) {
    const QString src = base + "fake/";
    copyFixtures(src);
    const QStringList names = QDir(src).entryList(QDir::Files, QDir::Name);
    auto *fake = new TFakeHandheld(src, names);
    for (const QString &n : names)
        fake->sizes.insert(n, QFileInfo(src + n).size());
    w->OnDetectHandheld = [fake] { return fake; };
    w->ConnectExecute();
    messages.clear();
    {
        // The first copy into the read folder finds the disk full.
        const faulttest::WriteFault full("/read-", 0, faulttest::TFault::DiskFull);
        w->ExecReadExecute();
    }
    ASSERT_EQ(messages.size(), 1) << messages.join("|").toStdString();
    EXPECT_TRUE(messages[0].startsWith("Error reading measurement data\r\nWrite error: ")) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains(names[0] + ": No space left on device")) << messages[0].toStdString();
    EXPECT_FALSE(messages[0].contains("bytes read")) << messages[0].toStdString();
    EXPECT_EQ(importFolder(), QStringList{"android_autoconnect.log"});
    EXPECT_TRUE(tree(project).empty());
    EXPECT_TRUE(fake->deleted.isEmpty());
}

// Names from the handheld become paths only when they are plain names; the
// others stay on the handheld and are named, the rest is imported.
TEST_F(Handheld, HostileNamesAreLeftOnTheHandheld) {
    const QString src = base + "fake/";
    copyFixtures(src);
    QStringList names = QDir(src).entryList(QDir::Files, QDir::Name);
    const QStringList hostile{"../AL999901.DEV",    "/tmp/AL999902.DEV", "sub\\AL999903.DEV", "..", "",
                              QString("A\x01.DEV"), "C:AL1.DEV"};
    names << hostile;
    auto *fake = new TFakeHandheld(src, names);
    w->OnDetectHandheld = [fake] { return fake; };
    w->ConnectExecute();
    w->ExecReadExecute();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages[0].startsWith(
        "Measurement data read successfully\r\n\r\nLeft on the handheld:\r\n../AL999901.DEV (invalid name)"));
    EXPECT_EQ(messages[1], kImported);
    EXPECT_EQ(fake->reads, 6);
    EXPECT_FALSE(QFileInfo::exists(w->sImportPath + "AL999901.DEV"));
    EXPECT_FALSE(QFileInfo::exists("/tmp/AL999902.DEV"));
    EXPECT_EQ(tree(project).size(), 6u);
    for (const QString &n : hostile)
        EXPECT_FALSE(IsSafeHandheldName(n)) << n.toStdString();
    EXPECT_TRUE(IsSafeHandheldName("AL123401.DEV"));
    EXPECT_TRUE(IsSafeHandheldName("..a"));
}

// Two files whose names differ only in letter case: the first is copied,
// the second is named and stays on the handheld, even with delete-after-read.
TEST_F(Handheld, ASecondFileOfOneNameIsNeverCopiedOverTheFirst) {
    const QString data = device + kDataFolder;
    writeFile(data + "al123401.dev", "other bytes");
    w->ConnectExecute();
    EXPECT_EQ(w->LabelNumOfFiles->text(), "6 readable files found!");
    w->OptEnv.bDeleteFromDevice = true;
    w->ExecReadExecute();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0],
              "Measurement data read successfully\r\n\r\nLeft on the handheld:\r\nal123401.dev (name used twice)");
    EXPECT_EQ(QDir(data).entryList(QDir::Files), QStringList{"al123401.dev"});
    EXPECT_EQ(readAll(data + "al123401.dev"), "other bytes");
}

// After an OK import only the files the import took leave the PC; a file
// it did not take stays in the read folder and is named in the log.
TEST_F(Handheld, ClearImportFolderKeepsWhatTheImportDidNotTake) {
    writeFile(device + kDataFolder + "notes.txt", "field notes");
    w->ConnectExecute();
    w->ExecReadExecute();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[1], kImported);
    EXPECT_EQ(QDir(w->sReadPath).entryList(QDir::Files), QStringList{"notes.txt"});
    const QString log = QString::fromUtf8(readAll(w->sImportPath + "android_autoconnect.log"));
    EXPECT_TRUE(log.contains("ClearImportFolder: kept in \"" + w->sReadPath + "\": notes.txt"));
}

// The cases that end without a read: no device, no data folder, an empty
// data folder, only data files, no project.
TEST_F(Handheld, ConnectAndReadRefusalsCarryTheirMessages) {
    devices.clear();
    w->ConnectExecute();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(
        messages[0],
        "No handheld found!\r\n\r\nConnect the Android handheld by USB, unlock it and choose \"File transfer\" in "
        "its USB notification; then press \"Connect\" again.\r\n\r\nIf your desktop shows the handheld only as a "
        "folder, set that folder under \"Settings\".\r\n\r\nWindows CE handhelds (e.g. Nautiz X8) are reached on "
        "Linux through a mounted folder; none is set up (setting \"CeFolder\").");
    EXPECT_FALSE(w->bIsConnected);

    // A phone without the field app's folder.
    messages.clear();
    devices = {base + "devices/Pixel"};
    QDir().mkpath(base + "devices/Pixel/Internal storage/DCIM");
    w->ConnectExecute();
    EXPECT_TRUE(w->bIsConnected);
    EXPECT_EQ(w->LabelNumOfFiles->text(), "Measurement data folder not found on the handheld!");
    EXPECT_FALSE(w->ExecRead->isEnabled());
    w->ExecReadExecute();
    EXPECT_EQ(messages, QStringList{"No measurement data folder found on the handheld!"});
    w->DisconnectExecute();

    // The folder holds only data and log files (and a subfolder, not listed).
    messages.clear();
    const QString data = device + kDataFolder;
    for (const QString &f : QDir(data).entryList({"*.DEV"}, QDir::Files))
        QFile::remove(data + f);
    QDir().mkpath(data + "sub");
    devices = {QDir::cleanPath(device)};
    w->ConnectExecute();
    EXPECT_EQ(w->LabelNumOfFiles->text(), "4 readable files found!");
    w->ExecReadExecute();
    EXPECT_EQ(messages,
              (QStringList{"Measurement data read successfully", "No measurement data available for import!"}));

    messages.clear();
    w->sPrjPath = base + "nowhere/";
    w->ExecReadExecute();
    EXPECT_EQ(messages, QStringList{"Project target folder invalid or not found:\r\n" + base + "nowhere/"});

    // One file left: the count reads in the singular.
    w->DisconnectExecute();
    const QStringList left = QDir(data).entryList(QDir::Files, QDir::Name);
    ASSERT_GE(left.size(), 2);
    for (qsizetype i = 1; i < left.size(); ++i)
        QFile::remove(data + left[i]);
    w->ConnectExecute();
    EXPECT_EQ(w->LabelNumOfFiles->text(), "1 readable file found!");
    EXPECT_TRUE(w->ExecRead->isEnabled());
}

// The search for the handheld among several devices.
TEST_F(Handheld, DeviceChoice) {
    struct Case {
        QStringList folders;
        QString configured;
        QString known, single;
    } cases[] = {
        {{"Pixel 7", "Rugged Handheld"}, "Pixel 7", "Rugged Handheld", ""},
        {{"Pixel 7", "Galaxy"}, "  pixel 7 ", "Pixel 7", ""},
        {{"Pixel 7", "Galaxy"}, "", "", ""},
        {{"Galaxy"}, "Other", "", "Galaxy"},
        {{"mtp:host=ActiveSyncWPD_X8", "Galaxy"}, "", "", "Galaxy"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.folders.join(",").toStdString());
        kvplatform::TDeviceManager m;
        QStringList paths;
        for (const QString &f : c.folders)
            paths << base + "choice/" + f;
        m.OnListDeviceFolders = [paths] { return paths; };
        kvplatform::TDevice *k = TMtpHandheld::FindKnownDevice(m, c.configured, {});
        EXPECT_EQ(k ? k->Description() : QString(), c.known);
        kvplatform::TDevice *s = TMtpHandheld::FindSingleDevice(m, {});
        EXPECT_EQ(s ? s->Description() : QString(), c.single);
    }
}

// A configured data path wins; one that does not exist falls back to the
// automatic search; a package folder found twice takes the first with
// files/limn/data below it.
TEST_F(Handheld, DataFolderOverrideAndFallback) {
    QDir().mkpath(device + "Card/Android/data/de.kelvara.limnoro/files");
    QDir().mkpath(device + "Card/limn/field");
    writeFile(device + "Card/limn/field/X.TXT", "x");
    kvplatform::TDeviceManager m;
    m.OnListDeviceFolders = [this] { return devices; };
    QStringList log;
    for (const auto &[overridePath, expected] : std::vector<std::pair<QString, QString>>{
             {"Card\\limn\\field", "Card\\limn\\field"},
             {"Card\\nothing", "Android/data/de.kelvara.limnoro/files/limn/data"}}) {
        TMtpHandheld h(m.Device(0), overridePath, [&log](const QString &t) { log << t; });
        ASSERT_TRUE(h.LocateDataFolder());
        EXPECT_EQ(h.DataFolderName(), expected);
        QStringList files;
        h.ListFiles(files);
        EXPECT_EQ(files.size(), overridePath.endsWith("field") ? 1 : 6);
        QStringList info;
        h.GetInfo(info);
        EXPECT_EQ(info.mid(0, 3),
                  (QStringList{"Device: Nautiz X6", "Connection: Android (MTP)", "Data folder: " + expected}));
    }
    EXPECT_TRUE(log.contains("MTP: registry AndroidPath not found, fallback to automatic search"));
}

// ---- Android handhelds over MTP ---------------------------------------------

// A phone over MTP with the field app's data on its card: the fixture files,
// the app's folder without data on the internal storage (found first), and
// a subfolder beside the files.
struct MtpPhone {
    explicit MtpPhone(const QString &aFiles) {
        mtp = std::make_shared<limnoro::test::FakeMtpLibrary>();
        phone = mtp->AddDevice("Google Inc", "Nexus/Pixel (MTP)", 5);
        phone->Info = {"", "Google", "Pixel 7", "29301FDH", "UQ1A", 80};
        const uint32_t internal = phone->AddStorage("Internal shared storage");
        const uint32_t card = phone->AddStorage("SD card");
        phone->Folder(internal, "Android/data/de.kelvara.limnoro/files");
        data = phone->Folder(card, "Android/data/de.kelvara.limnoro/files/limn/data");
        for (const QString &f : QDir(aFiles).entryList(QDir::Files, QDir::Name))
            phone->Add(card, data, f.toUtf8(), false, readAll(aFiles + f));
        phone->Folder(card, "Android/data/de.kelvara.limnoro/files/limn/data/old");
    }
    std::shared_ptr<limnoro::test::FakeMtpLibrary> mtp;
    std::shared_ptr<limnoro::test::FakeMtpDevice> phone;
    uint32_t data = 0;
};

// The handheld found over MTP (no folder, no desktop mount): its data folder
// located below the package, its files counted, read and imported; with
// delete-after-read a failed read leaves every file on the phone and no copy
// on the PC, and only a good import empties the phone's data folder.
TEST_F(Handheld, AnAndroidHandheldOverMtpIsReadImportedAndEmptiedOnlyAfterAGoodImport) {
    const auto expected = reference();
    MtpPhone p(device + kDataFolder);
    w->DeviceManager.Mtp = p.mtp;
    devices.clear();
    w->ConnectExecute();
    ASSERT_TRUE(w->bIsConnected) << messages.join("|").toStdString();
    EXPECT_EQ(w->LabelNumOfFiles->text(), "6 readable files found!");
    EXPECT_EQ(w->OptEnv.sAndroidName, "Pixel 7");
    QStringList info;
    w->Handheld->GetInfo(info);
    for (const char *line :
         {"Device: Pixel 7", "Connection: Android (MTP)",
          "Data folder: Android/data/de.kelvara.limnoro/files/limn/data", "Manufacturer: Google",
          "Device model: Pixel 7", "Device protocol: MTP", "Device power level: 80%", "Device serial number: 29301FDH"})
        EXPECT_TRUE(info.contains(line)) << line;

    w->OptEnv.bDeleteFromDevice = true;
    p.phone->FailReading = "DL123401.KDL";
    w->ExecReadExecute();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], "Error reading measurement data\r\nMTP: the file cannot be read: PTP I/O error");
    EXPECT_EQ(p.phone->Names(p.data).size(), 7);
    EXPECT_EQ(importFolder(), QStringList{"android_autoconnect.log"});

    messages.clear();
    p.phone->FailReading.clear();
    w->ExecReadExecute();
    EXPECT_EQ(messages, (QStringList{"Measurement data read successfully", kImported}));
    EXPECT_EQ(tree(project), expected);
    EXPECT_EQ(p.phone->Names(p.data), QStringList{"old"});
    const QString log = QString::fromUtf8(readAll(w->sImportPath + "android_autoconnect.log"));
    for (const char *line :
         {"| MTP: Device[0] Description=\"Pixel 7\" FriendlyName=\"Pixel 7\" Manufacturer=\"Google\" ActiveSync=False",
          "| MTP: fallback to single device Description=\"Pixel 7\"", "| MTP: package \"de.kelvara.limnoro\" hits=2",
          "| MTP: FindChildByName not found \"limn\"", "| ConnectExecute: connected to \"Pixel 7\" via Android (MTP)",
          "| ExecReadExecute: copies of the failed read removed: "})
        EXPECT_TRUE(log.contains(QString::fromUtf8(line))) << line;
    w->DisconnectExecute();
    EXPECT_EQ(p.phone->OpenSessions, 0) << "the phone is given back on disconnect";
}

// A phone that another program holds (a file manager showing it) is named,
// with what to do; so is a handheld folder set in vain, in both languages.
TEST_F(Handheld, NoHandheldFoundSaysWhatToDo) {
    MtpPhone p(device + kDataFolder);
    p.phone->Busy = true;
    w->DeviceManager.Mtp = p.mtp;
    devices.clear();
    w->OptEnv.sHandheldFolder = base + "mnt/phone";
    w->ConnectExecute();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(
        "No handheld found!\r\n\r\nConnect the Android handheld by USB, unlock it and choose \"File transfer\" in its "
        "USB notification; then press \"Connect\" again.\r\n\r\nFound, but held by another program (for example a "
        "file manager showing the device): Google Inc Nexus/Pixel (MTP) (usb:001,005). Close that program and try "
        "again.\r\n\r\nNone was found in the handheld folder set either: " +
        base + "mnt/phone"))
        << messages[0].toStdString();
    EXPECT_TRUE(QString::fromUtf8(readAll(w->sImportPath + "android_autoconnect.log"))
                    .contains("| MTP: device held by another program: \"Google Inc Nexus/Pixel (MTP) (usb:001,005)\""));
    CachedLanguage = kLangGerman;
    messages.clear();
    w->OptEnv.sHandheldFolder.clear();
    w->ConnectExecute();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QString::fromUtf8(
        "Kein Handgerät gefunden !\r\n\r\nSchließen Sie das Android-Handgerät über USB an, entsperren Sie es und "
        "wählen Sie in seiner USB-Meldung \"Dateiübertragung\"; drücken Sie dann erneut \"Kontakt herstellen\".\r\n\r\n"
        "Gefunden, aber von einem anderen Programm belegt (zum Beispiel einem Dateimanager, der das Gerät anzeigt): "
        "Google Inc Nexus/Pixel (MTP) (usb:001,005). Beenden Sie dieses Programm und versuchen Sie es erneut.\r\n\r\n"
        "Zeigt Ihr Desktop das Handgerät nur als Ordner, geben Sie diesen Ordner unter \"Einstellungen\" an.")))
        << messages[0].toStdString();
}

// Without MTP and without a desktop mount, the folder set in the settings
// is searched like a device.
TEST_F(Handheld, TheHandheldFolderSettingFindsAMountedHandheld) {
    w->DeviceManager.OnListDeviceFolders = nullptr;
    w->OptEnv.sHandheldFolder = QDir::cleanPath(device);
    w->ConnectExecute();
    ASSERT_TRUE(w->bIsConnected) << messages.join("|").toStdString();
    EXPECT_EQ(w->Handheld->DisplayName(), "Nautiz X6");
    EXPECT_EQ(w->LabelNumOfFiles->text(), "6 readable files found!");
}

// What the handheld's folder offers is copied only when it is a regular
// file of the folder: a link to a file outside (a system file), a FIFO and
// a name that is not UTF-8 are named and left, the rest is imported.
TEST_F(Handheld, LinksFifosAndUndecodableNamesAreLeftOnTheHandheld) {
    const auto expected = reference();
    const QString data = device + kDataFolder;
    writeFile(base + "outside/passwd", "root:x:0:0:root:/root:/bin/bash\n");
    ASSERT_EQ(::symlink((base + "outside/passwd").toLocal8Bit().constData(),
                        (data + "AL777701.DEV").toLocal8Bit().constData()),
              0);
    ASSERT_EQ(::mkfifo((data + "AL777702.DEV").toLocal8Bit().constData(), 0600), 0);
    // A Latin-1 name; removed by the test itself, as Qt cannot name it.
    const QByteArray latin1 = data.toUtf8() + "AL\xE4"
                                              "03.DEV";
    writeFile(data + "latin", "x");
    ASSERT_EQ(::rename((data + "latin").toLocal8Bit().constData(), latin1.constData()), 0);
    struct Unlink {
        QByteArray path;
        ~Unlink() { ::unlink(path.constData()); }
    } unlinkLatin1{latin1};
    w->ConnectExecute();
    EXPECT_EQ(w->LabelNumOfFiles->text(), "6 readable files found!");
    w->ExecReadExecute();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0],
              "Measurement data read successfully\r\n\r\nLeft on the handheld:\r\nAL777701.DEV (symbolic link)\r\n"
              "AL777702.DEV (not a regular file)\r\nAL\\xe403.DEV (name not in UTF-8)");
    EXPECT_EQ(messages[1], kImported);
    EXPECT_EQ(tree(project), expected);
    const QString log = QString::fromUtf8(readAll(w->sImportPath + "android_autoconnect.log"));
    for (const char *line : {"| MTP: skipped \"AL777701.DEV\": symbolic link, not followed\r\n",
                             "| MTP: skipped \"AL777702.DEV\": not a regular file\r\n",
                             "| MTP: skipped \"AL\\xe403.DEV\": name is not UTF-8\r\n"})
        EXPECT_TRUE(log.contains(QString::fromUtf8(line))) << line;
    EXPECT_TRUE(QFileInfo(data + "AL777701.DEV").isSymLink());
}

TEST(HandheldCE, LinksAndFifosOnTheCeFolderAreNotRead) {
    limnoro::test::IsolatedHome home;
    QTemporaryDir d;
    const QString root = d.path();
    writeFile(root + "/limn/data/AL123401.DEV", "KDL");
    writeFile(root + "/outside.txt", "secret");
    ASSERT_EQ(::symlink((root + "/outside.txt").toLocal8Bit().constData(),
                        (root + "/limn/data/AL777701.DEV").toLocal8Bit().constData()),
              0);
    ASSERT_EQ(::mkfifo((root + "/limn/data/AL777702.DEV").toLocal8Bit().constData(), 0600), 0);
    Rapi::UnloadRapi();
    qputenv(kCeSimVar, root.toUtf8());
    QStringList log;
    std::unique_ptr<TCeHandheld> h(
        TCeHandheld::TryConnect(kCeConnectTimeoutMs, "", [&log](const QString &t) { log << t; }));
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(h->LocateDataFolder());
    QStringList files;
    h->ListFiles(files);
    EXPECT_EQ(files, QStringList{"AL123401.DEV"});
    EXPECT_EQ(h->fLeftOut, (QStringList{"AL777701.DEV (symbolic link)", "AL777702.DEV (not a regular file)"}));
    EXPECT_TRUE(log.contains("CE: skipped \"AL777701.DEV\": symbolic link, not followed"));
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    EXPECT_THROW(h->ReadFile("AL777701.DEV", buf), EHandheldError);
    EXPECT_THROW(h->ReadFile("AL777702.DEV", buf), EHandheldError);
    EXPECT_TRUE(bytes.isEmpty());
    h.reset();
    qunsetenv(kCeSimVar);
    Rapi::UnloadRapi();
}

// The next start removes what a killed read left; a complete read kept for
// a later import, and a read another run is doing now, stay.
TEST_F(Handheld, TheNextStartRemovesTheLeftoverOfAKilledRead) {
    const QString import = w->sImportPath;
    writeFile(import + "read-killed/.reading", "");
    writeFile(import + "read-killed/AL123401.DEV", "half");
    writeFile(import + "read-kept/AL123401.DEV", "whole");
    writeFile(import + "read-running/.reading", "");
    kvplatform::TKVFileLock running(import + "read-running/.reading");
    ASSERT_TRUE(running.Lock(kvplatform::TKVFileLock::TMode::Exclusive, 0));
    writeFile(import + "notes/.reading", "");
    w->FormShow({"PRJROOT=" + project});
    EXPECT_EQ(importFolder(), (QStringList{"android_autoconnect.log", "notes", "read-kept", "read-running"}));
    EXPECT_TRUE(
        QString::fromUtf8(readAll(import + "android_autoconnect.log"))
            .contains("| Startup: leftover of an interrupted read removed: \"" + import + "read-killed/\"\r\n"));
}

// ---- options --------------------------------------------------------------

TEST_F(Handheld, OptionsRecordAndDialog) {
    using namespace kvplatform;
    const QString key = kAndroidKey;
    {
        TKVRegistry reg(HKEY_CURRENT_USER, KEY_ALL_ACCESS);
        reg.DeleteKey(key);
    }
    TOptionsEnv o;
    o.LoadFromRegistry(HKEY_CURRENT_USER, key, kAndroidSetupKey);
    EXPECT_TRUE(TKVRegistry(HKEY_CURRENT_USER, KEY_READ).KeyExists(key));
    EXPECT_TRUE(o.sAndroidPath.isEmpty());
    EXPECT_FALSE(o.bDeleteFromDevice);
    {
        TKVRegistry reg(HKEY_CURRENT_USER, KEY_ALL_ACCESS);
        ASSERT_TRUE(reg.OpenKey(key, true));
        reg.WriteInteger("DeleteFromDevice", 1);
        reg.WriteString("AndroidPath", "Card\\limn\\data");
    }
    o.LoadFromRegistry(HKEY_CURRENT_USER, key, kAndroidSetupKey);
    EXPECT_TRUE(o.bDeleteFromDevice);
    EXPECT_TRUE(o.sAndroidName.isEmpty());
    TOptionsEnvDlgForm dlg;
    dlg.SetData(o);
    EXPECT_TRUE(dlg.CheckBoxDelete->isChecked());
    dlg.CheckBoxDelete->setChecked(false);
    EXPECT_TRUE(dlg.EditFolder->text().isEmpty());
    dlg.EditFolder->setText(" /media/phone ");
    dlg.GetData(o);
    o.SaveToRegistry(HKEY_CURRENT_USER, key, kAndroidSetupKey);
    TOptionsEnv back;
    back.LoadFromRegistry(HKEY_CURRENT_USER, key, kAndroidSetupKey);
    EXPECT_FALSE(back.bDeleteFromDevice);
    EXPECT_EQ(back.sAndroidPath, "Card\\limn\\data");
    EXPECT_EQ(back.sHandheldFolder, "/media/phone");
}

TEST_F(Handheld, CommandLine) {
    w->GetCommandLineParams({"PRJROOT=/data/Proj", "ADMIN=TRUE", "X=1", "admin=true", "ADMIN=no", "PRJINFO=a b"});
    EXPECT_EQ(w->sPrjPath, "/data/Proj/");
    EXPECT_FALSE(w->bIsAdmin);
    EXPECT_EQ(w->sPrjInfo, "a b");
    EXPECT_EQ(w->Parameters, "PRJROOT=/data/Proj ADMIN=TRUE X=1 admin=true ADMIN=no PRJINFO=a b ");
    w->GetCommandLineParams({"ADMIN=no", "admin=true"});
    EXPECT_TRUE(w->bIsAdmin);
}

// ---- Windows CE -------------------------------------------------------------

QByteArray devWithHeights(int32_t aGround, int aGroundUnit, int32_t aTop, int aTopUnit, int aSize = 512) {
    QByteArray b(aSize, '\0');
    b.replace(0, 3, "KDL");
    for (int i = 0; i < 4; ++i) {
        b[48 + i] = char((uint32_t(aGround) >> (8 * i)) & 0xFF);
        b[52 + i] = char((uint32_t(aTop) >> (8 * i)) & 0xFF);
    }
    b[56] = char(aGroundUnit);
    b[57] = char(aTopUnit);
    return b;
}

int32_t at(const QByteArray &b, int aOffset) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= uint32_t(uint8_t(b[aOffset + i])) << (8 * i);
    return int32_t(v);
}

TEST(HandheldCE, ReferenceHeightsBecomeMillimetres) {
    struct Case {
        int32_t value;
        int unit;
        int32_t expected;
    } cases[] = {{12345, 32, 1234}, {12355, 32, 1236}, {1234, 34, 12340}, {75, 40, 1905},
                 {500, 33, 500},    {500, 0, 500},     {500, 44, 500},    {2, 36, 2000}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value * 100 + c.unit);
        QByteArray b = devWithHeights(c.value, c.unit, c.value, 33);
        EXPECT_EQ(FixDevReferenceUnits(b), c.expected != c.value);
        EXPECT_EQ(at(b, 48), c.expected);
        EXPECT_EQ(at(b, 52), c.value);
        EXPECT_EQ(int(uint8_t(b[56])), c.unit);
    }
    QByteArray short57 = devWithHeights(12345, 32, 0, 0, 57 + 1).left(57);
    const QByteArray before = short57;
    EXPECT_FALSE(FixDevReferenceUnits(short57));
    EXPECT_EQ(short57, before);
    QByteArray notKdl = devWithHeights(12345, 32, 0, 0);
    notKdl[0] = 'M';
    EXPECT_FALSE(FixDevReferenceUnits(notKdl));
    EXPECT_EQ(at(notKdl, 48), 12345);
}

TEST(HandheldCE, MainOptions) {
    struct Case {
        QByteArray xml;
        bool useCard;
        QString card;
    } cases[] = {
        {"<opt><usecard> 1 </usecard><Card>SD Card</Card></opt>", true, "SD Card"},
        {"<UseCard>1</UseCard><Card>  </Card>", true, "Speicherkarte"},
        {"<UseCard>x</UseCard><Card>SD</Card>", false, "SD"},
        {"\xEF\xBB\xBF<UseCard>1</UseCard><Card>Karte\xC3\xA4</Card>", true, QString::fromUtf8("Karte\xC3\xA4")},
        {"<UseCard>1</UseCard><Card>Karte\xE4</Card>", true, QString::fromUtf8("Karte\xC3\xA4")},
        {"", false, "Speicherkarte"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.xml.toStdString());
        const TCeMainOptions o = ParseMainOptions(c.xml);
        EXPECT_EQ(o.UseCard, c.useCard);
        EXPECT_EQ(o.CardName, c.card);
    }
}

// A CE handheld's file system as a folder: the card named by mainopt.xml,
// listing without folders, a device file converted on reading, deleting;
// without the folder the CE link is missing.
TEST(HandheldCE, FolderBackedHandheld) {
    limnoro::test::IsolatedHome home;
    QTemporaryDir d;
    const QString root = d.path();
    writeFile(root + "/limn/config/mainopt.xml", "<UseCard>1</UseCard><Card>SD Card</Card>");
    writeFile(root + "/SD Card/limn/data/AL123401.dev", devWithHeights(12345, 32, 100, 34));
    writeFile(root + "/SD Card/limn/data/DL123401.KDL", "data");
    QDir().mkpath(root + "/SD Card/limn/data/old");

    Rapi::UnloadRapi();
    qunsetenv(kCeSimVar);
    EXPECT_EQ(TCeHandheld::WmdcState(), wsMissing);
    QStringList log;
    EXPECT_EQ(TCeHandheld::TryConnect(kCeConnectTimeoutMs, "", [&log](const QString &t) { log << t; }), nullptr);
    EXPECT_EQ(log.size(), 1);

    Rapi::UnloadRapi();
    qputenv(kCeSimVar, root.toUtf8());
    EXPECT_EQ(TCeHandheld::WmdcState(), wsReady);
    {
        // An options file above the bound is not read: the root's data folder.
        writeFile(root + "/limn/config/mainopt.xml",
                  "<UseCard>1</UseCard><Card>SD Card</Card>" + QByteArray(int(kMaxMainOptBytes), ' '));
        std::unique_ptr<TCeHandheld> big(TCeHandheld::TryConnect(kCeConnectTimeoutMs, "X8", {}));
        ASSERT_NE(big, nullptr);
        EXPECT_EQ(big->DisplayName(), "X8");
        EXPECT_FALSE(big->LocateDataFolder());
        EXPECT_FALSE(big->fUseCard);
        writeFile(root + "/limn/config/mainopt.xml", "<UseCard>1</UseCard><Card>SD Card</Card>");
    }
    std::unique_ptr<TCeHandheld> h(
        TCeHandheld::TryConnect(kCeConnectTimeoutMs, "", [&log](const QString &t) { log << t; }));
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->DisplayName(), "Windows CE");
    ASSERT_TRUE(h->LocateDataFolder());
    EXPECT_EQ(h->DataFolderName(), "\\SD Card\\limn\\data\\");
    QStringList files;
    h->ListFiles(files);
    EXPECT_EQ(files, (QStringList{"AL123401.dev", "DL123401.KDL"}));
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    h->ReadFile("AL123401.dev", buf);
    EXPECT_EQ(at(bytes, 48), 1234);
    EXPECT_EQ(at(bytes, 52), 1000);
    EXPECT_TRUE(log.contains("CE: AL123401.dev ROK/GOK nach mm umgerechnet"));
    EXPECT_THROW(h->ReadFile("../../limn/config/mainopt.xml", buf), EHandheldError);
    h->DeleteFile("DL123401.KDL");
    h->ListFiles(files);
    EXPECT_EQ(files, QStringList{"AL123401.dev"});
    QStringList info;
    h->GetInfo(info);
    EXPECT_EQ(info.last(), "Storage card: True (SD Card)");
    h.reset();
    qunsetenv(kCeSimVar);
    Rapi::UnloadRapi();
}

} // namespace
