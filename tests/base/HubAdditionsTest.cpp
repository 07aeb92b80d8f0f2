// The small routines of the shared units that the hub and the logger
// conversion add: file-name helpers, text helpers, the language writer and
// the association test.

#include "base/KVDecl_MDLV2.h"
#include "base/KVFileTools.h"
#include "base/KVLocalization.h"
#include "base/KVSysVar.h"
#include "platform/KVRegistry.h"
#include "tests/common/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using limnoro::test::IsolatedHome;

// Feeds the helpers tables of inputs with fixed answers, then tries those that touch settings,
// files and other programs inside an IsolatedHome. Device file names carry their data in fixed
// places, two letters for the family and then hexadecimal digits for serial number and counter,
// and the parsers, the device text and the deletion of a recording depend on that layout. The
// cached language and the PATH and XDG_DATA_DIRS variables belong to the whole process, so tests
// that change them save the old values and put them back.
TEST(HubAdditions, DeviceTextOfFileName) {
    // The number is hexadecimal, four digits after most letter pairs but three after AM: 1234
    // gives 4660 and 0FF gives 255. Unknown letters leave the bare number, unreadable digits give
    // 0.
    const std::vector<std::pair<const char *, const char *>> cases = {
        {"AL00FF01.DEV", "KVL #255"},   {"AM0FF003.DEV", "MDL #255"},
        {"AB000A01.DEV", "PELLAM #10"}, {"AI123401.DEV", "KVI #4660"},
        {"AP000101.DEV", "KVP #1"},     {"AU00FF01.DEV", "PLEXA #255"},
        {"AX00FF01.DEV", "255"},        {"aL00ff01.dev", "KVL #255"},
        {"ALZZZZ01.DEV", "KVL #0"},     {"A", "0"},
    };
    for (const auto &[name, text] : cases)
        EXPECT_EQ(DeviceTextOfFileName(name).toStdString(), text) << name;
}

TEST(HubAdditions, DevFileNameToIdsAndRecNumber) {
    struct Case {
        const char *name;
        int type, serial, counter;
    };
    // AM names split their six digits three and three, the others four and two, so AM123005 is
    // serial 0x123, counter 5, and AL1234FF is serial 0x1234, counter 0xFF. Without its folder the
    // name must have exactly 12 characters, else all three results are 0. An unknown family clears
    // only the type, a bad serial only the serial.
    const std::vector<Case> cases = {
        {"AL1234FF.DEV", 1, 0x1234, 0xFF}, {"AM123005.DEV", 58, 0x123, 5}, {"/data/M/M123/am123005.dev", 58, 0x123, 5},
        {"AU00FF01.DEV", 56, 0xFF, 1},     {"AB000A02.DEV", 9, 0xA, 2},    {"AI000A02.DEV", 6, 0xA, 2},
        {"AP000A02.DEV", 8, 0xA, 2},       {"AX000A02.DEV", 0, 0xA, 2},    {"AL1234F.DEV", 0, 0, 0}, // 11 characters
        {"AL1234FF.DEVX", 0, 0, 0},                                                                  // 13 characters
        {"ALGG34FF.DEV", 1, 0, 0xFF},
    };
    for (const Case &c : cases) {
        // Start values of 99 prove that the zeros for rejected names are written by the call.
        uint8_t type = 99;
        uint16_t serial = 99, counter = 99;
        DevFileNameToIds(c.name, type, serial, counter);
        EXPECT_EQ(std::tuple(int(type), int(serial), int(counter)), std::tuple(c.type, c.serial, c.counter)) << c.name;
    }
    EXPECT_EQ(RecNumberOfFileName("AL1234FF.DEV"), 255);
    EXPECT_EQ(RecNumberOfFileName("AM123ABC.DEV"), 0xABC);
    EXPECT_EQ(RecNumberOfFileName("AL1234XY.DEV"), 0);
    EXPECT_EQ(ToMDLFileName("AM123005.DEV"), "DM123005.MDL");
    EXPECT_THROW(ToMDLFileName("../x"), EKVFileName);
}

// Mode 2 pads in front, mode 1 behind, and 0 and 3 leave the text alone. The length is a minimum,
// so 1234 stays whole at length 3. Binary text has no leading zeros, which leaves nothing for 0.
TEST(HubAdditions, PadStringAndBinaryText) {
    struct Case {
        const char *text;
        int len, mode;
        char pad;
        const char *expected;
    };
    const std::vector<Case> cases = {
        {"7", 3, 2, '0', "007"},     {"7", 3, 1, '0', "700"}, {"7", 3, 0, '0', "7"},   {"7", 3, 3, '0', "7"},
        {"1234", 3, 2, '0', "1234"}, {"", 2, 1, '_', "__"},   {"ab", 2, 2, '.', "ab"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PadString(c.text, c.len, c.mode, QLatin1Char(c.pad)).toStdString(), c.expected)
            << c.text << " " << c.len << " " << c.mode;
    EXPECT_EQ(IntToBinStr(5), "101");
    EXPECT_EQ(IntToBinStr(0), "");
}

TEST(HubAdditions, WriteLanguageSettingTakesEffectAtOnce) {
    IsolatedHome home;
    const int saved = CachedLanguage;
    // Starting from German makes sure that the English text below comes from the write.
    CachedLanguage = kLangGerman;
    EXPECT_TRUE(WriteLanguageSetting(1));
    EXPECT_EQ(LangText("Datei", "File"), "File");
    kvplatform::TKVRegistry reg(kvplatform::HKEY_CURRENT_USER, kvplatform::KEY_READ);
    ASSERT_TRUE(reg.OpenKeyReadOnly(kLanguageKey));
    EXPECT_EQ(reg.ReadInteger(kLanguageValue), 1);
    EXPECT_EQ(IOErrorToText(32), "File locked by another program");
    // any other value is German
    EXPECT_TRUE(WriteLanguageSetting(7));
    // Read through the key opened before this second write: 7 has been stored as 0.
    EXPECT_EQ(reg.ReadInteger(kLanguageValue), 0);
    EXPECT_EQ(LangText("Datei", "File"), "Datei");
    // With the cached value gone, the answer can't rest on what the write left there; the stored
    // setting is 0, German.
    CachedLanguage = kLangUnknown;
    EXPECT_FALSE(IsLangEnglish());
    CachedLanguage = saved;
}

TEST(HubAdditions, DeleteRecordingFilesAndFolderTests) {
    IsolatedHome home;
    // The counter in the name picks the record folder: AM123005 belongs to M/M123/005. Recording
    // 006 is its neighbour and must survive.
    const QString dev = home.path("M/M123/AM123005.DEV");
    const QString rec = home.path("M/M123/005/");
    const QString other = home.path("M/M123/006/DM123006.MDL");
    const QString outside = home.path("keep/precious.txt");
    for (const QString &f : {dev, rec + "DM123005.MDL", rec + "sub/x.txt", other, outside}) {
        QDir().mkpath(QFileInfo(f).path());
        QFile file(f);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // a link inside the record folder goes, its target stays
    ASSERT_EQ(::symlink(QFile::encodeName(home.path("keep")).constData(), QFile::encodeName(rec + "link").constData()),
              0);
    EXPECT_TRUE(FolderHasDevFiles(home.path("M/M123")));
    EXPECT_TRUE(FolderHasDevFiles(home.path("M/M123/")));
    // The record folder holds an MDL file and a subfolder, but no device file.
    EXPECT_FALSE(FolderHasDevFiles(rec));
    EXPECT_FALSE(FolderHasDevFiles(home.path("missing")));
    EXPECT_TRUE(UtilDirectoryExists(rec));
    EXPECT_FALSE(UtilDirectoryExists(dev));
    EXPECT_FALSE(UtilDirectoryExists(""));

    EXPECT_TRUE(DeleteRecordingFiles(dev));
    EXPECT_FALSE(QFileInfo::exists(dev));
    EXPECT_FALSE(QFileInfo::exists(rec));
    EXPECT_TRUE(QFileInfo::exists(other));
    EXPECT_TRUE(QFileInfo::exists(outside));
    EXPECT_FALSE(FolderHasDevFiles(home.path("M/M123")));
    // a missing device file does nothing
    EXPECT_TRUE(DeleteRecordingFiles(dev));
    EXPECT_TRUE(QFileInfo::exists(other));
    // lower-case names from elsewhere count as device files
    QFile lower(home.path("M/M123/am123006.dev"));
    ASSERT_TRUE(lower.open(QIODevice::WriteOnly));
    lower.close();
    EXPECT_TRUE(FolderHasDevFiles(home.path("M/M123")));
}

TEST(HubAdditions, IsExtensionAssociatedAsksTheMimeDatabase) {
    // A stand-in for xdg-mime on the PATH answers for two types and records
    // what it was asked.
    IsolatedHome home;
    const QString bin = home.path("bin/");
    QDir().mkpath(bin);
    QFile script(bin + "xdg-mime");
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The MIME type arrives as the third argument. The script names an application for the
    // spreadsheet type, prints a blank line for text/plain and nothing for other types, so both
    // forms of an empty answer can occur.
    script.write("#!/bin/sh\n"
                 "echo \"$@\" >> \"" +
                 home.path("asked").toUtf8() +
                 "\"\n"
                 "case \"$3\" in\n"
                 "  application/vnd.openxmlformats-officedocument.spreadsheetml.sheet) echo calc.desktop ;;\n"
                 "  text/plain) echo ;;\n"
                 "esac\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    // Put in front of the old PATH, so that the script is found before an installed xdg-mime.
    qputenv("PATH", bin.toUtf8() + ":" + path);
    // the extension's type comes from the system's MIME database
    const QByteArray dataDirs = qgetenv("XDG_DATA_DIRS");
    qputenv("XDG_DATA_DIRS", "/usr/local/share:/usr/share");
    if (!QFileInfo::exists("/usr/share/mime/packages/freedesktop.org.xml")) {
        // The skip leaves the test at once, so the environment has to be restored here first.
        qputenv("PATH", path);
        qputenv("XDG_DATA_DIRS", dataDirs);
        GTEST_SKIP() << "no shared MIME database";
    }
    EXPECT_TRUE(IsExtensionAssociated("xlsx"));
    EXPECT_TRUE(IsExtensionAssociated(".xlsx"));
    EXPECT_FALSE(IsExtensionAssociated("txt"));
    EXPECT_FALSE(IsExtensionAssociated(""));
    EXPECT_FALSE(IsExtensionAssociated("no-such-extension-at-all"));
    // The same asked in the background: the answer comes through the event
    // loop, for the first extension some application opens.
    const struct {
        QStringList Extensions;
        bool Named;
    } background[] = {{{"txt", "xlsx"}, true}, {{"txt", "no-such-extension-at-all"}, false}, {{}, false}};
    for (const auto &c : background) {
        SCOPED_TRACE(c.Extensions.join(',').toStdString());
        QObject context;
        int answers = 0;
        // Starts as the opposite of the expected answer, so a callback that never ran can't pass.
        bool named = !c.Named;
        AskExtensionsAssociated(c.Extensions, &context, [&](bool aNamed) {
            ++answers;
            named = aNamed;
        });
        EXPECT_EQ(answers, 0) << "answered before the event loop ran";
        QElapsedTimer waited;
        waited.start();
        // The callback writes to locals of this round, so the loop waits for it; after 30 seconds
        // without an answer the count check below fails.
        while (answers == 0 && waited.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        EXPECT_EQ(answers, 1);
        EXPECT_EQ(named, c.Named);
    }
    qputenv("PATH", path);
    qputenv("XDG_DATA_DIRS", dataDirs);
    QFile asked(home.path("asked"));
    ASSERT_TRUE(asked.open(QIODevice::ReadOnly));
    // Each question appends a line, so only the start is compared: the first one asked was xlsx.
    EXPECT_TRUE(asked.readAll().startsWith(
        "query default application/vnd.openxmlformats-officedocument.spreadsheetml.sheet\n"));
    // nothing was created for the question
    EXPECT_EQ(QDir(home.path("home")).entryList(QDir::Files), QStringList());
}

} // namespace
