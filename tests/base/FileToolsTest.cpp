/*
 * Exercises the naming rules and record-file tools of the recording suite against real files in a
 * temporary home. Small builders (Rec, Marker, Item, Span, DevHeader) produce exact byte images,
 * WriteFile puts them on disk, the tool under test runs, and ReadFile or a folder listing is
 * compared with the expected image. Record times hang on the base kT, with the top bit telling a
 * marker from a measurement. Later tests fork child processes, so locks, kills and size limits act
 * on separate processes; a child reports through its exit status, because a gtest failure recorded
 * there would not reach the parent.
 */
#include "base/KVFileTools.h"
#include "base/KVLocalization.h"
#include "base/KVProgramStart.h"
#include "tests/common/TestEnv.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using limnoro::test::IsolatedHome;

namespace {

// ---- names ------------------------------------------------------------------

TEST(FileNames, BaseNamesOfProbesAndLoggers) {
    // The flag mdl picks the layout. Probes use four hex digits of serial and two of counter, so
    // 200 and 1 give 00C8 and 01. Loggers use three and three, giving 0C8 and 001.
    struct Case {
        int kind, type;
        uint16_t serial;
        int counter;
        bool mdl;
        const char *name;
    };
    // Numbers too large for their field lose their high digits: counter 256 is 0x100 and prints as
    // 00 for a probe, and serial 0x1ABC with counter 0x1234 prints as ABC and 234 for a logger. An
    // unknown type or kind becomes '#' in its own position. The top bit of kind is ignored, so
    // 0x80 | 7 yields the same first letter L as kind 7. Kind 9 carries no counter.
    const Case cases[] = {
        {2, 1, 200, 1, false, "DL00C801"},        {2, 58, 200, 1, true, "DM0C8001"},
        {9, 58, 200, 1, true, "LM0C8"},           {0, 1, 200, 1, false, "AL00C801"},
        {2, 1, 200, 256, false, "DL00C800"},      {2, 58, 0x1ABC, 0x1234, true, "DMABC234"},
        {13, 9, 0xFFFF, 0xFF, false, "GBFFFFFF"}, {2, 99, 1, 2, false, "D#000102"},
        {21, 6, 1, 2, false, "#I000102"},         {0x80 | 7, 8, 0x12, 3, false, "LP001203"},
        {20, 56, 10, 10, false, "TU000A0A"},      {16, 57, 10, 10, false, "RU000A0A"},
    };
    // The expected name is also the failure message, so a broken row can be told from its
    // neighbours.
    for (const auto &c : cases)
        EXPECT_EQ(MakeFileBaseName(c.kind, c.type, c.serial, c.counter, c.mdl), c.name) << c.name;
}

TEST(FileNames, ExtensionsByKindForProbesAndLoggers) {
    // One row holds the expected name of the same kind for both families, since the extension
    // depends on kind, on main and on the family together.
    struct Case {
        int kind;
        bool main;
        const char *probe, *logger;
    };
    // "###" stands where a family has no extension for that kind. With main false the working name
    // is expected: a probe's data file then takes the access counter as extension, 5 giving .005,
    // while the logger's takes .TMP whatever the counter is.
    const Case cases[] = {
        {0, true, "AL00C801.DEV", "AM0C8001.DEV"},         {1, true, "AL00C801.DEVX", "AM0C8001.DEVX"},
        {2, true, "DL00C801.KDL", "DM0C8001.MDL"},         {2, false, "DL00C801.005", "DM0C8001.TMP"},
        {3, true, "DL00C801.###", "DM0C8001.MDLX"},        {3, false, "DL00C801.###", "DM0C8001.MDLX.TMP"},
        {4, true, "DL00C801.###", "DM0C8001.MDLX.MIN"},    {5, true, "DL00C801.###", "DM0C8001.MDLX.MAX"},
        {6, true, "DL00C801.###", "DM0C8001.MDLX.ONLINE"}, {7, true, "LL00C801.LOG", "LM0C8001.LOG"},
        {7, false, "LL00C801.TMP", "LM0C8001.TMP"},        {8, true, "LL00C801.LOGX", "LM0C8001.LOGX"},
        {8, false, "LL00C801.TMPX", "LM0C8001.LOGX.TMP"},  {9, true, "LL00C801.###", "LM0C8.LOGX"},
        {9, false, "LL00C801.###", "LM0C8.LOGX.TMP"},      {10, true, "CL00C801.###", "CM0C8001_GRP.JSON"},
        {11, true, "CL00C801.###", "CM0C8001_DTA.JSON"},   {12, true, "CL00C801.###", "CM0C8001_LOG.JSON"},
        {13, true, "GL00C801.XML", "GM0C8001.JSON"},       {14, true, "OL00C801.XML", "OM0C8001.XML"},
        {19, true, "PL00C801.XML", "PM0C8001.XML"},        {20, true, "TL00C801.TMP", "TM0C8001.TMP"},
        {21, true, "#L00C801.###", "#M0C8001.###"},
    };
    for (const auto &c : cases) {
        // Both calls share serial 200, counter 1 and access counter 5. Just the type and the
        // logger flag differ, so a difference between the two names comes from the family.
        EXPECT_EQ(MakeDevFileName(c.kind, 1, 200, 1, 5, c.main, false), c.probe) << c.kind;
        EXPECT_EQ(MakeDevFileName(c.kind, 58, 200, 1, 5, c.main, true), c.logger) << c.kind;
    }
    // The access counter keeps its low 12 bits.
    EXPECT_EQ(MakeDevFileName(2, 1, 200, 1, 0x1ABC, false, false), "DL00C801.ABC");
}

TEST(FileNames, ParseTakesCountersFromWorkingNames) {
    // The three numbers are expected in the order in which ParseDevFileName hands them back:
    // serial, recording counter, access counter.
    struct Case {
        const char *name;
        uint16_t serial, rec, access;
    };
    // Fields are read as hex one by one, and an unreadable field gives 0 without spoiling the
    // others: in DL0X0C01.005 the serial part 0X0C fails, yet the counter 01 and the access number
    // 005 are still taken. A folder in front, with either kind of slash, is cut off first. A name
    // with a wrong length gives three zeros.
    const Case cases[] = {
        {"c:\\data\\dl00c801.005", 200, 1, 5},
        {"/home/x/DL00C801.005", 200, 1, 5},
        {"DM0C8001.ABC", 200, 1, 0xABC},
        {"AL00C801.DEVX", 0, 0, 0},  // 13 characters
        {"DL00C801.KDL", 200, 1, 0}, // "KDL" is no number
        {"DLZZC8X1.005", 0, 0, 5},
        {"DL0X0C01.005", 0, 1, 5}, // no "0x" prefix either
        {"", 0, 0, 0},
    };
    for (const auto &c : cases) {
        // Starting from 9, a value no row expects, proves that the parser writes its outputs even
        // when it finds nothing to read.
        uint16_t s = 9, r = 9, a = 9;
        ParseDevFileName(c.name, s, r, a);
        EXPECT_EQ(s, c.serial) << c.name;
        EXPECT_EQ(r, c.rec) << c.name;
        EXPECT_EQ(a, c.access) << c.name;
    }
}

TEST(FileNames, FoldersAndPathsOfARecording) {
    // The second character is the type letter, and it also decides where the name is cut. After L
    // the device part is L plus four digits and the recording part has two digits; after M it is M
    // plus three digits, and the recording part has three.
    EXPECT_EQ(TypeLetterOfFileName("DL00C801.KDL"), QChar('L'));
    EXPECT_EQ(DevPartOfFileName("DL00C801.KDL"), "L00C8");
    EXPECT_EQ(RecPartOfFileName("DL00C801.KDL"), "01");
    EXPECT_EQ(DevPartOfFileName("DM0C8001.MDL"), "M0C8");
    EXPECT_EQ(RecPartOfFileName("DM0C8001.MDL"), "001");
    // The folder tree is built from those parts: type letter, then device part, then recording
    // part. A device file stops one level higher than a recording, because it describes the device
    // folder.
    EXPECT_EQ(DevFolderOfFileName("AL00C801.DEV"), "L/L00C8");
    EXPECT_EQ(RecFolderOfFileName("DL00C801.KDL"), "L/L00C8/01");
    EXPECT_EQ(RecFolderOfFileName("DM0C8001.MDL"), "M/M0C8/001");
    // The root may come with or without its closing slash; both spellings must give one path
    // without a doubled or lost separator.
    EXPECT_EQ(RecPathOfFileName("/data/", "DL00C801.KDL"), "/data/L/L00C8/01/DL00C801.KDL");
    EXPECT_EQ(RecPathOfFileName("/data", "DL00C801.KDL"), "/data/L/L00C8/01/DL00C801.KDL");
    EXPECT_EQ(DevPathOfFileName("/data/", "AL00C801.DEV"), "/data/L/L00C8/AL00C801.DEV");
    // A name typed in lower case lands in the folders the suite creates.
    EXPECT_EQ(RecPathOfFileName("/data/", "dl00c801.kdl"), "/data/L/L00C8/01/dl00c801.kdl");

    // Switching between the files of one recording changes the first letter and the extension,
    // while type, serial and counter stay. That is how a related file is found from a device file
    // name.
    EXPECT_EQ(ToKDLFileName("AL00C801.DEV"), "DL00C801.KDL");
    EXPECT_EQ(ToFDLFileName("AL00C801.DEV"), "DL00C801.FDL");
    EXPECT_EQ(ToLOGFileName("AL00C801.DEV"), "LL00C801.LOG");

    EXPECT_EQ(CnvFileNameAqi(1, 200, 1, false), "AI_DL00C801.TXT");
    EXPECT_EQ(CnvFileNameHpc(1, 200, 1, false), "DL00C801.HYD");
    EXPECT_EQ(CnvFileNameTxt(58, 200, 1, true, "CSV"), "DM0C8001.CSV");
    EXPECT_EQ(CnvFileNameXls(1, 200, 1, false), "DL00C801.xlsx");
    EXPECT_EQ(CnvFileNameUsr(1, 200, 1, "_usr.dat"), "DL00C801_usr.dat");

    // IncludeBackslash changes its argument as well as returning it, so both are checked. It
    // appends a forward slash, and a second call must not add another.
    QString p = "/a/b";
    EXPECT_EQ(IncludeBackslash(p), "/a/b/");
    EXPECT_EQ(p, "/a/b/");
    EXPECT_EQ(IncludeBackslash(p), "/a/b/");
    // An empty path has to stay empty: a slash added to it would turn a relative location into the
    // file system root.
    QString empty;
    EXPECT_EQ(IncludeBackslash(empty), "");
}

TEST(FileNames, MalformedNamesFromOutsideAreRefusedBeforeAnyPathIsBuilt) {
    // These names break the pattern in different ways: too short, a path part inside the digits or
    // the extension, a first or second letter that is not known, a digit outside hex, a blank, an
    // empty extension, or more extensions than the two that LOGX.TMP needs.
    const char *bad[] = {
        "",
        "DL00",
        "../../etc/passwd",
        "DL00C8/1.KDL",
        "DL../01.KDL",
        "DL00C801.KDL/..",
        "XL00C801.KDL",
        "DX00C801.KDL",
        "DL00G801.KDL",
        "DL00C801 .KDL",
        "DL00C801..KDL",
        "DL00C801.K/L",
        "DL00C801.A.B.C",
        "DLC8.KDL",
    };
    for (const char *name : bad) {
        EXPECT_FALSE(IsDevFileName(name)) << name;
        // The path builders must throw here and not return a best guess, since a name holding ".."
        // or a slash would otherwise lead out of the data folder.
        EXPECT_THROW(RecPathOfFileName("/data/", name), EKVFileName) << name;
        EXPECT_THROW(DevFolderOfFileName(name), EKVFileName) << name;
        EXPECT_THROW(ToKDLFileName(name), EKVFileName) << name;
    }
    // The pattern still has to admit lower case, a numeric or missing extension, the suffixed JSON
    // names, a logger name without counter, and the '#' placeholders which the name builders
    // themselves produce.
    const char *good[] = {"DL00C801.KDL",      "dl00c801.005", "AM0C8001.DEV", "LM0C8.LOGX.TMP",
                          "CM0C8001_GRP.JSON", "DL00C801.###", "D#00C801.KDL", "DL00C801"};
    for (const char *name : good)
        EXPECT_TRUE(IsDevFileName(name)) << name;
    // The message wording depends on the selected language, which is shared state. It is set to
    // English for the text comparison and put back for the tests that follow.
    const int savedLanguage = CachedLanguage;
    CachedLanguage = kLangEnglish;
    try {
        RecFolderOfFileName("../x");
        FAIL();
    } catch (const EKVFileName &e) {
        EXPECT_TRUE(e.Message.contains("Invalid file name")) << e.Message.toStdString();
        EXPECT_TRUE(e.Message.contains("../x"));
    }
    CachedLanguage = savedLanguage;
}

// ---- record files -------------------------------------------------------------

constexpr uint32_t kT = 0x10000000; // 2003, after 1998-11 and before now
// The top bit of the time field marks a record as a marker. A comparison of times has to mask it
// out, or a marker would seem later than all measurements.
constexpr uint32_t kFlag = 0x80000000u;

// Builds one record: the time in four bytes, lowest first, then the value repeated in two-byte
// steps to the end. Rec(0x10000001, 0x0203) gives 01 00 00 10 03 02 03 02. With an odd size the
// last byte stays zero.
QByteArray Rec(uint32_t time, uint16_t value, int size = 8) {
    QByteArray r(size, '\0');
    for (int i = 0; i < 4; ++i)
        r[i] = char(time >> (8 * i));
    for (int i = 4; i + 1 < size; i += 2) {
        r[i] = char(value);
        r[i + 1] = char(value >> 8);
    }
    return r;
}
// The value bytes are zero, which matches the markers that MergeLogMarks is expected to insert.
QByteArray Marker(uint32_t time, int size = 8) { return Rec(time | kFlag, 0, size); }

// A 32-byte log item: time, action code and a distinguishing byte.
QByteArray Item(uint32_t time, uint8_t action, uint8_t extra = 0) {
    // The bytes left at zero are equal in all items, so two items differ just by time, action or
    // extra. The tests on identical items depend on this.
    QByteArray r(32, '\0');
    for (int i = 0; i < 4; ++i)
        r[i] = char(time >> (8 * i));
    r[4] = char(action);
    r[10] = char(extra);
    return r;
}

// Joins records in the given order without sorting or checking, so a test can lay out disorder,
// repeats and partial records on purpose.
QByteArray Cat(std::initializer_list<QByteArray> parts) {
    QByteArray all;
    for (const auto &p : parts)
        all += p;
    return all;
}

// Creates missing parent folders and replaces old content. The ASSERT macros need a function
// returning void, and on failure they leave this helper but not the calling test, which goes on
// with the failure recorded.
void WriteFile(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// The text "<missing>" keeps an absent file apart from an empty one; with an empty result for
// both, a wrongly deleted file could pass as an empty one.
QByteArray ReadFile(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return "<missing>";
    return f.readAll();
}

TEST(FileOps, SmallFileHelpers) {
    IsolatedHome home;
    const QString a = home.path("a.bin"), b = home.path("b.bin"), c = home.path("c.bin");
    // 18 bytes: 01 00 00 10 | 01 00 01 00 | 02 00 00 90 | 02 00 02 00 | 05 06
    WriteFile(a, Cat({Rec(kT + 1, 1), Rec((kT + 2) | kFlag, 2), QByteArray("\x05\x06", 2)}));
    EXPECT_EQ(FileByteSize(a), 18);
    EXPECT_EQ(FileByteSize(home.path("missing")), 0);
    EXPECT_EQ(ReadFirstRecTime(a), kT + 1);
    // The position is counted back from the end of the file and not rounded to a record boundary.
    // At 10 the bytes are 00 90 02 00, which read lowest first give 0x00029000. With size 10 the
    // position is 8, where the second record really starts.
    EXPECT_EQ(ReadLastRecTime(a, 8), 0x00029000u); // the 4 bytes at 18 - 8
    EXPECT_EQ(ReadLastRecTime(a, 10), (kT + 2) | kFlag);
    EXPECT_EQ(ReadLastRecTime(a, 18), kT + 1); // one record or less: at 0
    EXPECT_EQ(ReadFirstRecTime(home.path("missing")), 0u);
    // For a file shorter than four bytes the missing high bytes count as zero, so 01 02 reads as
    // 0x0201.
    WriteFile(b, QByteArray("\x01\x02", 2));
    EXPECT_EQ(ReadFirstRecTime(b), 0x0201u);

    EXPECT_TRUE(CopyFileByBlocks(a, c));
    EXPECT_EQ(ReadFile(c), ReadFile(a));
    EXPECT_TRUE(FilesEqual(a, c));
    EXPECT_FALSE(FilesEqual(a, b));
    // A missing source and a missing target folder are reported by the return value, unlike
    // MoveFileReplace below, which throws.
    EXPECT_FALSE(CopyFileByBlocks(home.path("missing"), c));
    EXPECT_FALSE(CopyFileByBlocks(a, home.path("no/such/folder/x")));

    // A large copy crosses many blocks.
    QByteArray big(5000, 'x');
    // The differing last byte shows that the final, partly filled block is copied too.
    big[4999] = 'y';
    WriteFile(b, big);
    EXPECT_TRUE(CopyFileByBlocks(b, c));
    EXPECT_EQ(ReadFile(c), big);

    EXPECT_TRUE(MoveFileReplace(b, a));
    EXPECT_EQ(ReadFile(a), big);
    EXPECT_FALSE(QFile::exists(b));
    // The source is gone after the first move. The second one must fail before it touches the
    // target, which the comparison after it confirms.
    EXPECT_THROW(MoveFileReplace(b, a), EOSError);
    EXPECT_EQ(ReadFile(a), big);

    DeleteFileIfExists(a);
    EXPECT_FALSE(QFile::exists(a));
    EXPECT_NO_THROW(DeleteFileIfExists(a));
}

TEST(CleanDataFile, KeepsPlausibleRecordsInRisingTimeOrder) {
    IsolatedHome home;
    const QString f = home.path("L/L00C8/01/DL00C801.005");
    // The count in dropped is checked apart from the bytes, because callers get it as the return
    // value.
    struct Case {
        const char *what;
        QByteArray in, out;
        int dropped;
    };
    // A record stays if its time is plausible and later than the last one kept. In the first row
    // kT + 60 passes, but the repeat of kT and the older kT - 1 do not. A marker ranks just before
    // a measurement of its second, so the second Marker(kT), coming after Rec(kT, 1), is dropped.
    // A partial record at the end counts as one dropped.
    const Case cases[] = {
        {"duplicate and older time", Cat({Rec(kT, 1), Rec(kT, 1), Rec(kT - 1, 2), Rec(kT + 60, 3)}),
         Cat({Rec(kT, 1), Rec(kT + 60, 3)}), 2},
        {"before 1998-11 and in the future", Cat({Rec(120960000, 1), Rec(kT, 2), Rec(0x7FFFFFF0, 3), Rec(kT + 1, 4)}),
         Cat({Rec(kT, 2), Rec(kT + 1, 4)}), 2},
        {"flag bit ignored for the time", Cat({Rec(kT | kFlag, 7), Rec(kT + 5, 1)}),
         Cat({Rec(kT | kFlag, 7), Rec(kT + 5, 1)}), 0},
        {"marker before a measurement of its second", Cat({Marker(kT), Rec(kT, 1), Marker(kT), Rec(kT + 1, 2)}),
         Cat({Marker(kT), Rec(kT, 1), Rec(kT + 1, 2)}), 1},
        {"trailing partial record", Cat({Rec(kT, 1), QByteArray("\x01\x02\x03", 3)}), Rec(kT, 1), 1},
    };
    for (const auto &c : cases) {
        WriteFile(f, c.in);
        EXPECT_EQ(CleanDataFile(f, 8), c.dropped) << c.what;
        EXPECT_EQ(ReadFile(f).toHex(), c.out.toHex()) << c.what;
    }
}

TEST(CleanDataFile, MissingEmptyAndAllInvalidFiles) {
    IsolatedHome home;
    const QString f = home.path("DL00C801.005");
    EXPECT_EQ(CleanDataFile(f, 8), 0);
    EXPECT_FALSE(QFile::exists(f));
    WriteFile(f, QByteArray("\x01\x02", 2)); // no whole record: nothing happens
    EXPECT_EQ(CleanDataFile(f, 8), 0);
    EXPECT_EQ(ReadFile(f), QByteArray("\x01\x02", 2));
    // Both times lie before the earliest accepted one. When no record survives, the file is
    // removed and no empty one is left, unlike the two-byte file above, which is not touched.
    WriteFile(f, Cat({Rec(1000, 1), Rec(2000, 2)}));
    EXPECT_EQ(CleanDataFile(f, 8), 2);
    EXPECT_FALSE(QFile::exists(f));
    // ... and no temporary file stays in its place.
    EXPECT_EQ(QDir(home.root()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList());
}

TEST(CleanDataFile, LogItemsOfOneSecondAreDistinctUnlessIdentical) {
    IsolatedHome home;
    const QString f = home.path("LL00C801.TMP");
    // For log items the whole content decides, not the time alone. The third item equals the first
    // although another stands between them, so it goes; the fourth differs in its extra byte and
    // stays. Item(kT - 5, 17) is older than what was kept and is the second one dropped.
    WriteFile(f, Cat({Item(kT, 16), Item(kT, 48), Item(kT, 16), Item(kT, 48, 1), Item(kT - 5, 17), Item(kT + 1, 18)}));
    EXPECT_EQ(CleanDataFile(f, 32), 2);
    EXPECT_EQ(ReadFile(f).toHex(), Cat({Item(kT, 16), Item(kT, 48), Item(kT, 48, 1), Item(kT + 1, 18)}).toHex());
}

TEST(MergeDataFile, AppendsReplacesAndInterleavesByTime) {
    IsolatedHome home;
    const QString dst = home.path("DL00C801.KDL"), src = home.path("DL00C801.005");
    struct Case {
        const char *what;
        QByteArray target, source, out;
    };
    // The rows rely on one order: rising time, marker before measurement within a second, and the
    // source's record winning where both files hold the same second and sort. In the overlap row
    // kT + 2 therefore carries value 5 from the source and not 2 from the target.
    const Case cases[] = {
        {"source after the target is appended", Cat({Rec(kT, 1), Rec(kT + 1, 2)}), Cat({Rec(kT + 2, 3)}),
         Cat({Rec(kT, 1), Rec(kT + 1, 2), Rec(kT + 2, 3)})},
        {"equal times: the source replaces the target", Cat({Rec(kT, 1), Rec(kT + 1, 2)}),
         Cat({Rec(kT, 7), Rec(kT + 1, 8)}), Cat({Rec(kT, 7), Rec(kT + 1, 8)})},
        {"overlap is merged by time without duplicates", Cat({Rec(kT, 1), Rec(kT + 2, 2), Rec(kT + 4, 3)}),
         Cat({Rec(kT + 1, 4), Rec(kT + 2, 5), Rec(kT + 3, 6)}),
         Cat({Rec(kT, 1), Rec(kT + 1, 4), Rec(kT + 2, 5), Rec(kT + 3, 6), Rec(kT + 4, 3)})},
        {"a source starting with a marker is merged over an overlap, not appended", Cat({Rec(kT, 1), Rec(kT + 10, 2)}),
         Cat({Marker(kT + 5), Rec(kT + 5, 3), Rec(kT + 10, 4)}),
         Cat({Rec(kT, 1), Marker(kT + 5), Rec(kT + 5, 3), Rec(kT + 10, 4)})},
        {"a marker and a measurement of one second both stay", Cat({Marker(kT), Rec(kT, 1), Rec(kT + 3, 2)}),
         Cat({Rec(kT, 1), Rec(kT + 3, 2), Rec(kT + 4, 3)}),
         Cat({Marker(kT), Rec(kT, 1), Rec(kT + 3, 2), Rec(kT + 4, 3)})},
        {"an empty target takes the source", QByteArray(), Cat({Rec(kT, 1)}), Cat({Rec(kT, 1)})},
    };
    for (const auto &c : cases) {
        // Both files are written afresh for each row, as the merge changes the target.
        WriteFile(dst, c.target);
        WriteFile(src, c.source);
        EXPECT_TRUE(MergeDataFile(dst, src, 8)) << c.what;
        EXPECT_EQ(ReadFile(dst).toHex(), c.out.toHex()) << c.what;
        EXPECT_EQ(ReadFile(src).toHex(), c.source.toHex()) << c.what; // the source is only read
        EXPECT_FALSE(QFile::exists(home.path("DATA.TMP"))) << c.what;
    }
}

// Records of a span of times: values from aValue on.
QByteArray Span(uint32_t aFirst, int aCount, uint16_t aValue) {
    QByteArray b;
    for (int i = 0; i < aCount; ++i)
        b += Rec(aFirst + uint32_t(i), uint16_t(aValue + i));
    return b;
}

// A source that starts after the target but is not in order itself (two
// writers into one actual file, a read taken up again behind what it had)
// is merged, never appended as it is: the target stays strictly in time
// order and gets every record of the source it lacks, for data and log
// files alike and also when there is no target yet.
TEST(MergeDataFile, ASourceOutOfOrderIsMergedNotAppended) {
    IsolatedHome home;
    // The record size is part of the row, since the table mixes 8-byte data records with 32-byte
    // log items.
    struct Case {
        const char *what;
        int32_t size;
        bool target; // false: no target file yet
        QByteArray before, source, out;
    };
    // In the row with spans over the target's records, the target covers seconds 0 to 9 with
    // values 0 to 9. The source brings seconds 5 to 21 in three shuffled pieces with values from
    // 105. Seconds 0 to 4 stay from the target, and the other 17 come from the source.
    const Case cases[] = {
        {"data: a later record before an earlier one", 8, true, Cat({Rec(kT, 1), Rec(kT + 1, 2)}),
         Cat({Rec(kT + 5, 3), Rec(kT + 3, 4), Rec(kT + 6, 5)}),
         Cat({Rec(kT, 1), Rec(kT + 1, 2), Rec(kT + 3, 4), Rec(kT + 5, 3), Rec(kT + 6, 5)})},
        {"data: a later span before an earlier one", 8, true, Span(kT, 10, 0),
         Cat({Span(kT + 15, 5, 15), Span(kT + 10, 5, 10)}), Span(kT, 20, 0)},
        {"data: spans out of order over the target's records", 8, true, Span(kT, 10, 0),
         Cat({Span(kT + 15, 5, 115), Span(kT + 5, 10, 105), Span(kT + 20, 2, 120)}),
         Cat({Span(kT, 5, 0), Span(kT + 5, 17, 105)})},
        {"data: a record repeated further on", 8, true, Cat({Rec(kT, 1)}),
         Cat({Rec(kT + 2, 2), Rec(kT + 3, 3), Rec(kT + 2, 2), Rec(kT + 4, 4)}),
         Cat({Rec(kT, 1), Rec(kT + 2, 2), Rec(kT + 3, 3), Rec(kT + 4, 4)})},
        {"data: no target, a source out of order", 8, false, QByteArray(),
         Cat({Rec(kT + 2, 1), Rec(kT + 1, 2), Rec(kT + 3, 3)}), Cat({Rec(kT + 1, 2), Rec(kT + 2, 1), Rec(kT + 3, 3)})},
        {"data: a marker out of order goes before its second's measurement", 8, true, Cat({Rec(kT, 1)}),
         Cat({Rec(kT + 4, 2), Rec(kT + 5, 3), Marker(kT + 4), Rec(kT + 2, 4)}),
         Cat({Rec(kT, 1), Rec(kT + 2, 4), Marker(kT + 4), Rec(kT + 4, 2), Rec(kT + 5, 3)})},
        {"log: an item of an earlier second further on", 32, true, Cat({Item(kT, 16)}),
         Cat({Item(kT + 4, 18), Item(kT + 2, 48), Item(kT + 5, 64)}),
         Cat({Item(kT, 16), Item(kT + 2, 48), Item(kT + 4, 18), Item(kT + 5, 64)})},
        {"log: an item repeated within its second", 32, true, Cat({Item(kT, 16)}),
         Cat({Item(kT + 4, 18), Item(kT + 4, 18), Item(kT + 4, 48)}),
         Cat({Item(kT, 16), Item(kT + 4, 18), Item(kT + 4, 48)})},
    };
    for (const auto &c : cases) {
        const QString dst = home.path(c.size == 32 ? "LL00C801.LOG" : "DL00C801.KDL");
        const QString src = home.path(c.size == 32 ? "LL00C801.TMP" : "DL00C801.005");
        // The target of the previous row must go first, or a row without a target would merge into
        // old data.
        QFile::remove(dst);
        if (c.target)
            WriteFile(dst, c.before);
        WriteFile(src, c.source);
        EXPECT_TRUE(MergeDataFile(dst, src, c.size)) << c.what;
        EXPECT_EQ(ReadFile(dst).toHex(), c.out.toHex()) << c.what;
        // Temporary names begin with a dot, so the listing has to include hidden files to find a
        // leftover.
        for (const QString &f : QDir(home.root()).entryList(QDir::Files | QDir::Hidden))
            EXPECT_FALSE(f.contains(".~")) << c.what << ": " << f.toStdString(); // no temporary file stays
    }
}

TEST(MergeDataFile, MissingEmptyAndEqualFiles) {
    IsolatedHome home;
    const QString dst = home.path("sub/DL00C801.KDL"), src = home.path("DL00C801.005");
    EXPECT_FALSE(MergeDataFile(dst, src, 8)); // no source
    WriteFile(src, Cat({Rec(kT, 1), Rec(kT + 1, 2)}));
    // A merge creates a missing target file but not a missing target folder, so the folder is made
    // here first.
    QDir().mkpath(home.path("sub"));
    EXPECT_TRUE(MergeDataFile(dst, src, 8)); // no target: a copy
    EXPECT_EQ(ReadFile(dst), ReadFile(src));
    EXPECT_TRUE(MergeDataFile(dst, src, 8)); // equal files: nothing to do
    EXPECT_EQ(ReadFile(dst), ReadFile(src));
    // A source without records returns false, the same answer as a missing source, and the target
    // keeps its content.
    WriteFile(src, QByteArray());
    EXPECT_FALSE(MergeDataFile(dst, src, 8)); // a source without records
    EXPECT_EQ(ReadFile(dst), Cat({Rec(kT, 1), Rec(kT + 1, 2)}));
}

TEST(MergeDataFile, LogItemsOfOneSecondFromBothFilesAreKept) {
    IsolatedHome home;
    const QString dst = home.path("LL00C801.LOG"), src = home.path("LL00C801.TMP");
    WriteFile(dst, Cat({Item(kT, 16), Item(kT + 1, 48)}));
    // The item of kT + 1 with action 48 is in both files and is stored once; action 64 of the same
    // second is a different item and is added after it.
    WriteFile(src, Cat({Item(kT + 1, 48), Item(kT + 1, 64), Item(kT + 2, 18)}));
    EXPECT_TRUE(MergeDataFile(dst, src, 32));
    EXPECT_EQ(ReadFile(dst).toHex(), Cat({Item(kT, 16), Item(kT + 1, 48), Item(kT + 1, 64), Item(kT + 2, 18)}).toHex());
}

TEST(MergeLogMarks, MarkersGoBeforeTheMeasurementsOfTheirSecond) {
    IsolatedHome home;
    const QString data = home.path("DL00C801.KDL"), log = home.path("LL00C801.LOG");
    WriteFile(data, Cat({Rec(kT, 1), Rec(kT + 10, 2), Rec(kT + 20, 3)}));
    // The log covers the edge positions: an item before the first measurement, two in one second,
    // one between measurements and one after the last. The two at kT + 10 give a single marker, so
    // five items yield four markers.
    WriteFile(log, Cat({Item(kT - 5, 16), Item(kT + 10, 48), Item(kT + 10, 64), Item(kT + 15, 17), Item(kT + 30, 18)}));
    const QByteArray expected = Cat({Marker(kT - 5), Rec(kT, 1), Marker(kT + 10), Rec(kT + 10, 2), Marker(kT + 15),
                                     Rec(kT + 20, 3), Marker(kT + 30)});
    EXPECT_TRUE(MergeLogMarks(data, log, 8));
    EXPECT_EQ(ReadFile(data).toHex(), expected.toHex());
    // Marking the same log again adds nothing.
    EXPECT_TRUE(MergeLogMarks(data, log, 8));
    EXPECT_EQ(ReadFile(data).toHex(), expected.toHex());
    EXPECT_FALSE(QFile::exists(home.path("NEU.KDL")));
    // The marked data file cleans without losing a measurement or a marker.
    EXPECT_EQ(CleanDataFile(data, 8), 0);
    EXPECT_EQ(ReadFile(data).toHex(), expected.toHex());
}

TEST(MergeLogMarks, NeedsBothFilesWithRecords) {
    IsolatedHome home;
    const QString data = home.path("DL00C801.KDL"), log = home.path("LL00C801.LOG");
    EXPECT_FALSE(MergeLogMarks(data, log, 8));
    WriteFile(data, Rec(kT, 1));
    EXPECT_FALSE(MergeLogMarks(data, log, 8));
    // At 31 bytes the log is one byte short of an item and counts as having no records.
    WriteFile(log, QByteArray(31, '\1'));
    EXPECT_FALSE(MergeLogMarks(data, log, 8));
    EXPECT_EQ(ReadFile(data), Rec(kT, 1));
}

// Lowers the largest file size this process may write, so that writing the
// temporary file fails part-way as on a full disk.
class FileSizeLimit {
public:
    // The signal is ignored before the limit drops, because SIGXFSZ ends the process by default;
    // when it is ignored, the write returns an error instead. Just the soft limit is lowered, so
    // an ordinary user can raise it again.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lim = saved_;
        lim.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lim);
    }
    // Undoes the steps in reverse: the limit goes back first, so no write can meet the low limit
    // with the default signal action in force.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit saved_{};
    void (*oldHandler_)(int) = nullptr;
};

TEST(RecordFileRewrite, AWriteFailureLeavesTheOriginalByteIdenticalAndRaises) {
    IsolatedHome home;
    const QString data = home.path("DL00C801.KDL"), src = home.path("DL00C801.005"), log = home.path("LL00C801.LOG");
    // The data is 201 records, or 1608 bytes, and both merge inputs together are larger still.
    // With a limit of 100 bytes a rewrite breaks off inside its temporary file.
    QByteArray many;
    for (uint32_t i = 0; i < 200; ++i)
        many += Rec(kT + 2 * i, uint16_t(i));
    many += Rec(kT, 9); // something for the cleaning to drop
    QByteArray other;
    for (uint32_t i = 0; i < 200; ++i)
        other += Rec(kT + 2 * i + 1, uint16_t(i));
    QByteArray items;
    for (uint32_t i = 0; i < 50; ++i)
        items += Item(kT + 7 * i, 48);

    struct Step {
        const char *what;
        std::function<void()> run;
    };
    const Step steps[] = {
        {"clean", [&] { CleanDataFile(data, 8); }},
        {"merge", [&] { MergeDataFile(data, src, 8); }},
        {"log marks", [&] { MergeLogMarks(data, log, 8); }},
    };
    for (const auto &step : steps) {
        WriteFile(data, many);
        WriteFile(src, other);
        WriteFile(log, items);
        // Zero means that nothing was thrown, so a step that silently ignores the failed write
        // fails the comparison with kIODiskFull.
        int code = 0;
        {
            // The limit covers the whole process, and its scope ends before the files are read and
            // listed again. The inputs are written before it starts, since they would hit the
            // limit as well.
            FileSizeLimit limit(100);
            try {
                step.run();
            } catch (const EInOutError &e) {
                code = e.ErrorCode;
            }
        }
        EXPECT_EQ(code, kIODiskFull) << step.what;
        EXPECT_EQ(ReadFile(data), many) << step.what;
        EXPECT_EQ(ReadFile(src), other) << step.what;
        EXPECT_EQ(QDir(home.root()).entryList(QDir::Files | QDir::Hidden | QDir::System),
                  QStringList({"DL00C801.005", "DL00C801.KDL", "LL00C801.LOG"}))
            << step.what;
    }
}

TEST(RecordFileRewrite, ATemporaryNameNeverOverwritesAnInput) {
    IsolatedHome home;
    // The source carries a plain temporary-looking name on purpose. A merge using a fixed DATA.TMP
    // in this folder would overwrite its own input.
    const QString dst = home.path("DL00C801.KDL"), src = home.path("DATA.TMP");
    WriteFile(dst, Cat({Rec(kT, 1), Rec(kT + 2, 2)}));
    WriteFile(src, Cat({Rec(kT + 1, 3)}));
    EXPECT_TRUE(MergeDataFile(dst, src, 8));
    EXPECT_EQ(ReadFile(dst).toHex(), Cat({Rec(kT, 1), Rec(kT + 1, 3), Rec(kT + 2, 2)}).toHex());
    EXPECT_EQ(ReadFile(src), Rec(kT + 1, 3));
}

// ---- device-file texts ----------------------------------------------------------

QByteArray DevHeader(const char *field, const char *point, const char *rec, bool mdl) {
    // The three texts sit at 64, 96 and 128 in a probe file and 16 bytes further in a logger file,
    // so the logger's third text starts at 144. Each replacement is as long as the text it covers,
    // which keeps the header at 200 bytes; the zeros around it end the text.
    QByteArray h(200, '\0');
    const int o = mdl ? 16 : 0;
    auto put = [&](int at, const char *s) { h.replace(at, int(strlen(s)), s); };
    put(64 + o, field);
    put(96 + o, point);
    put(128 + o, rec);
    return h;
}

TEST(CollectDevInfoTexts, WalksTheTreeButNotNEWNorLinks) {
    IsolatedHome home;
    const QString root = home.path("data");
    WriteFile(root + "/L/L00C8/AL00C801.DEV", DevHeader("feld a", "punkt 1", "aufz", false));
    // These files show what the walk takes and skips: the folder NEW is left out but new2 is read,
    // .DEVX and lower-case .dev do not count, and a 159-byte file is ignored. The umlauts are
    // single Latin-1 bytes on disk and must come back as proper characters.
    WriteFile(root + "/L/NEW/AL00C802.DEV", DevHeader("hidden", "x", "x", false));
    WriteFile(root + "/L/new2/AL00C803.DEV", DevHeader("feld b", "p", "r", false));
    WriteFile(root + "/M/M0C8/AM0C8001.DEV", DevHeader("gr\xfcn", "m\xfchle", "r\xfc", true));
    WriteFile(root + "/L/AL00C804.DEVX", DevHeader("devx", "x", "x", false));
    WriteFile(root + "/L/AL00C805.dev", DevHeader("lower", "x", "x", false));
    WriteFile(root + "/L/AL00C806.DEV", QByteArray(159, 'a')); // too short
    QFile::link(root, root + "/L/loop");                       // must not be followed

    auto collect = [&](int selector) {
        QStringList list;
        CollectDevInfoTexts(root, selector, list);
        // The order in which a folder walk meets files is not fixed, so the list is sorted before
        // the comparison.
        list.sort();
        return list;
    };
    // Selector 0 fetches the first text, 2 the second and 4 the third; selector 1 belongs to none
    // of them and gives an empty list.
    EXPECT_EQ(collect(0), QStringList({"FELD A", "FELD B", QString::fromUtf8("GRÜN")}));
    // Only A-Z are upper-cased outside the logger's measurement-field name.
    EXPECT_EQ(collect(2), QStringList({QString::fromUtf8("MüHLE"), "P", "PUNKT 1"}));
    EXPECT_EQ(collect(4), QStringList({"AUFZ", "R", QString::fromUtf8("Rü")}));
    EXPECT_TRUE(collect(1).isEmpty());
}

TEST(FileNames, PathsAreFoundRegardlessOfLetterCase) {
    IsolatedHome home;
    WriteFile(home.path("data/L/L00C8/01/DL00C801.KDL"), "x");
    EXPECT_EQ(ResolvePathNoCase(home.path("data/l/l00c8/01/dl00c801.kdl")), home.path("data/L/L00C8/01/DL00C801.KDL"));
    EXPECT_EQ(ResolvePathNoCase(home.path("data/L/L00C8/01/DL00C801.KDL")), home.path("data/L/L00C8/01/DL00C801.KDL"));
    // If a part of the path cannot be found, the path comes back exactly as given; the folder L
    // that does exist is not corrected either.
    EXPECT_EQ(ResolvePathNoCase(home.path("data/l/nothing")), home.path("data/l/nothing"));
}

} // namespace

namespace {

// Random recordings: every merge of two clean data files gives every second
// of both exactly once, in rising order, the source's record where both have
// one, and a marker before the measurement of its second.
TEST(MergeDataFile, AnyTwoCleanFilesMergeIntoTheirOrderedUnion) {
    IsolatedHome home;
    const QString dst = home.path("DL00C801.KDL"), src = home.path("DL00C801.005");
    // The fixed seed makes each run produce the same files, so a failure reported with its round
    // number can be repeated.
    std::srand(4711);
    for (int round = 0; round < 100; ++round) {
        // key -> record; key = 2 * time + (measurement ? 1 : 0)
        std::map<uint64_t, QByteArray> target, source, expected;
        // Up to 11 entries fall into a window of 30 seconds, so the two files often share seconds.
        // The tags 100 and 200 keep their values apart, and about one entry in four is a marker.
        auto fill = [&](std::map<uint64_t, QByteArray> &m, uint16_t tag) {
            const int n = std::rand() % 12;
            for (int i = 0; i < n; ++i) {
                const uint32_t t = kT + uint32_t(std::rand() % 30);
                if (std::rand() % 4 == 0)
                    m[uint64_t(t) * 2] = Marker(t);
                else
                    m[uint64_t(t) * 2 + 1] = Rec(t, uint16_t(tag + i));
            }
        };
        fill(target, 100);
        fill(source, 200);
        // MergeDataFile returns false for a source without records, which the assertion below
        // would take for a failure.
        if (source.empty())
            continue;
        auto bytes = [](const std::map<uint64_t, QByteArray> &m) {
            QByteArray b;
            for (const auto &[k, r] : m)
                b += r;
            return b;
        };
        // The expected result is the target overlaid with the source. The key makes the map do the
        // ordering: time t gives 2t for a marker and 2t + 1 for a measurement, so both kinds can
        // share a second and the marker comes first.
        expected = target;
        for (const auto &[k, r] : source)
            expected[k] = r;
        WriteFile(dst, bytes(target));
        WriteFile(src, bytes(source));
        ASSERT_TRUE(MergeDataFile(dst, src, 8)) << round;
        ASSERT_EQ(ReadFile(dst).toHex(), bytes(expected).toHex()) << round;
    }
}

// Garbled device folders and record files never crash the tools: they end
// with a result or a file error.
TEST(RecordFileRewrite, GarbledFilesEndWithAResultOrAFileError) {
    IsolatedHome home;
    const QString a = home.path("DL00C801.KDL"), b = home.path("DL00C801.005"), l = home.path("LL00C801.LOG");
    std::srand(815);
    // Lengths run from 0 to 199 bytes, which covers empty files and partial records at the end.
    auto garbage = [] {
        QByteArray g(std::rand() % 200, '\0');
        for (char &c : g)
            c = char(std::rand());
        return g;
    };
    for (int round = 0; round < 40; ++round) {
        WriteFile(a, garbage());
        WriteFile(b, garbage());
        WriteFile(l, garbage());
        // Sizes from 4 to 33 include odd ones and the smallest that still holds the time field.
        // The calls run on each other's results, so a merge can also meet a file which the
        // cleaning before it has removed.
        const int size = 4 + std::rand() % 30;
        EXPECT_NO_THROW({
            CleanDataFile(b, size);
            MergeDataFile(a, b, size);
            MergeLogMarks(a, l, size);
            CleanDataFile(l, 32);
            MergeDataFile(l, a, 32);
        }) << round;
    }
}

} // namespace

namespace {

TEST(CollectDevInfoTexts, TheWalkIsBoundedInDepth) {
    IsolatedHome home;
    QString folder = home.path("deep");
    // Each level gets one file whose text is its own depth, so the list tells how far the walk
    // went. Two levels beyond the limit are created; depths 0 to kMaxCollectDepth are read, one
    // more than the constant.
    for (int depth = 0; depth <= kMaxCollectDepth + 2; ++depth) {
        WriteFile(folder + QStringLiteral("/AL00%1.DEV").arg(depth, 4, 10, QLatin1Char('0')),
                  DevHeader(QByteArray::number(depth).constData(), "p", "r", false));
        folder += "/d";
    }
    QStringList list;
    CollectDevInfoTexts(home.path("deep"), 0, list);
    EXPECT_EQ(list.size(), kMaxCollectDepth + 1);
    EXPECT_TRUE(list.contains(QString::number(kMaxCollectDepth)));
    EXPECT_FALSE(list.contains(QString::number(kMaxCollectDepth + 1)));
}

TEST(FileOps, ErrorsNameTheFileAndTellAMissingFolderFromAMissingFile) {
    IsolatedHome home;
    const int saved = CachedLanguage;
    CachedLanguage = kLangEnglish;
    WriteFile(home.path("src.005"), Rec(kT, 1));
    try {
        // The source exists, so the missing target folder is the sole reason for the error. A
        // missing source would be no exception at all but the return value false.
        MergeDataFile(home.path("no/such/folder/DL00C801.KDL"), home.path("src.005"), 8);
        ADD_FAILURE();
    } catch (const EInOutError &e) {
        EXPECT_EQ(e.ErrorCode, kIOPathNotFound);
        EXPECT_TRUE(e.Message.startsWith("Path not found")) << e.Message.toStdString();
        EXPECT_TRUE(e.Message.contains("no/such/folder/")) << e.Message.toStdString();
    }
    CachedLanguage = saved;
}

} // namespace

namespace {

// ---- rewrites side by side ----------------------------------------------------

// Runs `body` in a child process and gives its exit status: what the child
// checks it reports through its exit code (0 = all as expected).
int InChild(const std::function<int()> &body) {
    const pid_t pid = fork();
    if (pid == 0) {
        int code = 99;
        try {
            code = body();
        } catch (...) {
            code = 98;
        }
        // _exit ends the child at once. Returning would let a second copy of the test program run
        // on through the remaining tests.
        _exit(code);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

// Includes hidden entries, so temporary files show up, and sorts by name, so the lists can be
// compared directly.
QStringList FilesIn(const QString &folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// Several programs rewrite files of one recording folder at once: each
// merge of a fresh read into the shared data file keeps every record, and
// each cleaning of a program's own working file stays its own.
TEST(RecordFileRewrite, ProcessesRewritingOneFolderAtOnceLoseAndMixNothing) {
    IsolatedHome home;
    const QString folder = home.path("rec/");
    QDir().mkpath(folder);
    const QString shared = folder + "DL00C801.KDL";
    WriteFile(shared, Rec(kT, 0));
    constexpr int kProcesses = 4, kRounds = 25;
    std::vector<pid_t> children;
    for (int k = 0; k < kProcesses; ++k) {
        const pid_t pid = fork();
        if (pid == 0) {
            int code = 0;
            try {
                const QString own = folder + QStringLiteral("DL00C801.%1").arg(k + 1, 3, 10, QLatin1Char('0'));
                const QString src = home.path(QStringLiteral("src%1/DL00C801.005").arg(k));
                QDir().mkpath(QFileInfo(src).path());
                for (int r = 0; r < kRounds; ++r) {
                    // Gives every child its own seconds without gaps: with four processes, k = 3
                    // in round 2 writes kT + 1 + 2 * 4 + 3 = kT + 12. Together they fill kT + 1 to
                    // kT + 100, so a lost merge shows up as a missing second.
                    const uint32_t t = kT + 1 + uint32_t(r * kProcesses + k);
                    // The source lies in a folder of its own for each child, so just the target
                    // and the working files are rewritten in the shared folder.
                    WriteFile(src, Rec(t, uint16_t(t)));
                    if (!MergeDataFile(shared, src, 8))
                        code = 1;
                    // A working file with one record to drop (a repeat).
                    WriteFile(own, Cat({Rec(t, uint16_t(k)), Rec(t, 7), Rec(t + 1000, uint16_t(k))}));
                    if (CleanDataFile(own, 8) != 1)
                        code = 2;
                    // Temporary files mixed up between processes would show here, as the value k
                    // identifies the owner of the records.
                    if (ReadFile(own) != Cat({Rec(t, uint16_t(k)), Rec(t + 1000, uint16_t(k))}))
                        code = 3;
                }
            } catch (...) {
                // The codes tell the cause in the parent's message: 1 a refused merge, 2 a wrong
                // drop count, 3 wrong content, 4 an exception.
                code = 4;
            }
            _exit(code);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    }
    QByteArray expected = Rec(kT, 0);
    for (int i = 0; i < kProcesses * kRounds; ++i)
        expected += Rec(kT + 1 + uint32_t(i), uint16_t(kT + 1 + i));
    EXPECT_EQ(ReadFile(shared).toHex(), expected.toHex());
    // Exactly the shared file and the four working files may be left, which also proves that no
    // temporary file stayed behind.
    QStringList files = FilesIn(folder);
    EXPECT_EQ(files, QStringList({"DL00C801.001", "DL00C801.002", "DL00C801.003", "DL00C801.004", "DL00C801.KDL"}));
}

// A link planted under the old fixed temporary names (or any guessable
// one) is never written through: the file it points at stays as it was.
TEST(RecordFileRewrite, APlantedLinkIsNeverFollowed) {
    IsolatedHome home;
    const QString folder = home.path("rec/");
    const QString victim = home.path("victim.txt");
    WriteFile(victim, "precious");
    const QString data = folder + "DL00C801.KDL", src = folder + "DL00C801.005", log = folder + "LL00C801.LOG";
    // The links are in place before the first rewrite and all point at the same outside file, so a
    // write through one of them would change its text.
    for (const char *name : {"DATA.TMP", "NEU.KDL", "temp.dat", ".DL00C801.KDL.tmp"}) {
        QDir().mkpath(folder);
        ASSERT_TRUE(QFile::link(victim, folder + name));
    }
    WriteFile(data, Cat({Rec(kT, 1), Rec(kT, 1), Rec(kT + 4, 2)}));
    WriteFile(src, Cat({Rec(kT + 2, 3)}));
    WriteFile(log, Item(kT + 3, 16));
    // The three rewrites run in turn on one file: cleaning drops the repeated kT, the merge puts
    // kT + 2 between, and the log item becomes the marker at kT + 3.
    EXPECT_EQ(CleanDataFile(data, 8), 1);
    EXPECT_TRUE(MergeDataFile(data, src, 8));
    EXPECT_TRUE(MergeLogMarks(data, log, 8));
    EXPECT_EQ(ReadFile(data).toHex(), Cat({Rec(kT, 1), Rec(kT + 2, 3), Marker(kT + 3), Rec(kT + 4, 2)}).toHex());
    EXPECT_EQ(ReadFile(victim), "precious");
    for (const char *name : {"DATA.TMP", "NEU.KDL", "temp.dat", ".DL00C801.KDL.tmp"})
        EXPECT_TRUE(QFileInfo(folder + name).isSymLink()) << name;
}

TEST(RecordFileRewrite, TemporaryNamesAreUniqueExclusiveAndNoRecordName) {
    IsolatedHome home;
    const QString target = home.path("DL00C801.KDL");
    QStringList names;
    for (int i = 0; i < 20; ++i) {
        QString path;
        // CreateReplaceTemp returns an open descriptor that the caller has to close, and the path
        // through its last argument. The files are not deleted in this loop, so each new name has
        // to avoid those before it.
        const int fd = CreateReplaceTemp(target, TKVReplaceKind::Record, path);
        ASSERT_GE(fd, 0);
        ::close(fd);
        // The temporary file lies in the target's own folder, because a rename replaces a file in
        // one step just within one file system.
        EXPECT_EQ(QFileInfo(path).absolutePath(), home.root());
        const QString name = QFileInfo(path).fileName();
        EXPECT_FALSE(names.contains(name));
        // The name also records the kind, so a search for leftovers of one kind does not match
        // those of the other.
        EXPECT_TRUE(IsReplaceTempName(name, TKVReplaceKind::Record)) << name.toStdString();
        EXPECT_FALSE(IsReplaceTempName(name, TKVReplaceKind::Target)) << name.toStdString();
        // Nothing that looks for recording files takes it for one.
        EXPECT_FALSE(IsDevFileName(name)) << name.toStdString();
        EXPECT_FALSE(name.endsWith(".KDL") || name.endsWith(".LOG") || name.endsWith(".DEV"));
        names << name;
    }
    // The near misses each lack one thing: the ending, the target's name, enough characters in the
    // unique part, or a permitted character there. Such files must not be mistaken for leftovers,
    // as leftovers get deleted.
    const char *notTemps[] = {"DL00C801.KDL",   ".DL00C801.KDL",          "DATA.TMP",
                              ".ABCDEFGH.~rec", ".DL00C801.KDL.ABC.~rec", ".DL00C801.KDL.ABCD-FGH.~rec"};
    for (const char *name : notTemps)
        EXPECT_FALSE(IsReplaceTempName(name, TKVReplaceKind::Record)) << name;
}

// A rewrite killed halfway leaves its temporary file; the next rewrite in
// the folder removes it, and nothing took it for data in the meantime.
TEST(RecordFileRewrite, WhatAKilledRewriteLeftIsRemovedByTheNext) {
    IsolatedHome home;
    const QString folder = home.path("rec/");
    QDir().mkpath(folder);
    const QString data = folder + "DL00C801.KDL";
    WriteFile(data, Cat({Rec(kT, 1), Rec(kT + 1, 2)}));
    const int status = InChild([&] {
        // The child takes the lock as a real rewrite would, so its death tests both the leftover
        // file and the release of the lock.
        const TKVFolderLock lock(folder);
        QString path;
        const int fd = CreateReplaceTemp(data, TKVReplaceKind::Record, path);
        const QByteArray half = Rec(kT, 1);
        // Return values 1 and 2 would mean a normal end; the check for WIFSIGNALED in the parent
        // rejects both.
        if (::write(fd, half.constData(), size_t(half.size())) != half.size())
            return 1;
        ::kill(::getpid(), SIGKILL); // as a power cut or a kill would end it
        return 2;
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    ASSERT_EQ(FilesIn(folder).size(), 2); // the data file and the leftover
    QStringList dev;
    CollectDevInfoTexts(folder, 0, dev);
    EXPECT_TRUE(dev.isEmpty());
    // The dead process's lock went with it: no wait here.
    QElapsedTimer t;
    t.start();
    // The result 0 means there was nothing to drop, yet the leftover is gone afterwards: clearing
    // up does not depend on the data needing a change.
    EXPECT_EQ(CleanDataFile(data, 8), 0);
    EXPECT_LT(t.elapsed(), kFolderLockWaitMs / 2);
    EXPECT_EQ(FilesIn(folder), QStringList({"DL00C801.KDL"}));
    EXPECT_EQ(ReadFile(data), Cat({Rec(kT, 1), Rec(kT + 1, 2)}));
}

// A second rewriter waits for the first; one that waits too long ends with
// an error that names the folder. Locks of one process nest.
TEST(RecordFileRewrite, ASecondRewriterWaitsABoundedTimeAndNamesTheFolder) {
    IsolatedHome home;
    const QString folder = home.path("rec/");
    QDir().mkpath(folder);
    const QString data = folder + "DL00C801.KDL";
    WriteFile(data, Cat({Rec(kT, 1), Rec(kT, 1)}));
    // Two pipes order the processes: ready tells the parent that the child holds the lock, release
    // tells the child to end. Fixed sleeps would make the test depend on the speed of the machine.
    int ready[2], release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        const TKVFolderLock lock(folder);
        char c = 1;
        if (::write(ready[1], &c, 1) != 1)
            _exit(1);
        if (::read(release[0], &c, 1) != 1)
            _exit(2);
        // The child leaves without running the lock's destructor; the end of the process frees the
        // lock.
        _exit(0);
    }
    char c = 0;
    // Waits until the lock is held. Without this the parent could be faster and get the lock
    // itself.
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    const int saved = CachedLanguage;
    CachedLanguage = kLangEnglish;
    QElapsedTimer t;
    t.start();
    try {
        // The second argument is the longest wait in milliseconds. The attempt has to last at
        // least that long and then throw; giving up at once would fail the check on the elapsed
        // time.
        const TKVFolderLock lock(folder, 250);
        ADD_FAILURE() << "the lock of another process was taken";
    } catch (const EKVFolderBusy &e) {
        EXPECT_GE(t.elapsed(), 250);
        EXPECT_EQ(e.ErrorCode, kIOFileLocked);
        EXPECT_EQ(e.Path, folder);
        EXPECT_TRUE(e.Message.contains(folder)) << e.Message.toStdString();
        EXPECT_TRUE(e.Message.contains("another program")) << e.Message.toStdString();
    }
    CachedLanguage = saved;
    // Released: the cleaning waits while the other process still holds the
    // lock and then does its work.
    ASSERT_EQ(::write(release[1], &c, 1), 1);
    EXPECT_EQ(CleanDataFile(data, 8), 1);
    EXPECT_EQ(ReadFile(data), Rec(kT, 1));
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    {
        const TKVFolderLock outer(folder, 0);
        // With a wait of 0 a lock that did not nest would throw at once. The merge inside needs
        // this too, because it runs while the folder is already locked by its caller; merging a
        // file with itself finds equal files and returns true.
        const TKVFolderLock inner(folder, 0); // the same process: no wait
        EXPECT_TRUE(MergeDataFile(data, data, 8));
    }
    for (int fd : {ready[0], ready[1], release[0], release[1]})
        ::close(fd);
}

// A program whose files may not grow past `ulimit -f` starts as every
// program of the suite does; a rewrite past the limit then fails with an
// error instead of killing the program, and leaves the folder as it was.
TEST(RecordFileRewrite, AFileSizeLimitEndsTheRewriteWithAnErrorNotTheProgram) {
    IsolatedHome home;
    const QString folder = home.path("rec/");
    QDir().mkpath(folder);
    const QString data = folder + "DL00C801.KDL", src = folder + "DL00C801.005";
    QByteArray many, other;
    // Each input has 500 records, or 4000 bytes, and fits under the limit of 4096. The merged file
    // needs 8000, so the limit is met while the result is being written.
    for (uint32_t i = 0; i < 500; ++i)
        many += Rec(kT + 2 * i, uint16_t(i));
    for (uint32_t i = 0; i < 500; ++i)
        other += Rec(kT + 2 * i + 1, uint16_t(i));
    WriteFile(data, many);
    WriteFile(src, other);
    const int status = InChild([&] {
        int argc = 1;
        char name[] = "limit";
        char *argv[] = {name, nullptr};
        (void)argc;
        (void)argv;
        // Needs the QApplication of the test program to exist already, since the cast result is
        // dereferenced. It runs before the limit is set, so that the start-up handling is in force
        // when the write fails.
        KVProgramStart(*qobject_cast<QApplication *>(QCoreApplication::instance()), "limit");
        rlimit lim{};
        getrlimit(RLIMIT_FSIZE, &lim);
        // The limit is not put back, as it ends together with the child and does not touch the
        // parent.
        lim.rlim_cur = 4096;
        setrlimit(RLIMIT_FSIZE, &lim);
        try {
            MergeDataFile(data, src, 8);
        } catch (const EInOutError &e) {
            // The error has to carry both the code for a full disk and the system's own text for
            // EFBIG, so a user can tell a size limit from a disk that is really full. Exit code 1
            // means a wrong error, 2 that none was thrown.
            return e.ErrorCode == kIODiskFull && e.Message.contains(QString::fromLocal8Bit(std::strerror(EFBIG))) ? 0
                                                                                                                  : 1;
        }
        return 2;
    });
    // WTERMSIG has a meaning just for a child ended by a signal, so it is asked for after
    // WIFSIGNALED.
    EXPECT_TRUE(WIFEXITED(status)) << "killed by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadFile(data), many);
    EXPECT_EQ(FilesIn(folder), QStringList({"DL00C801.005", "DL00C801.KDL"}));
}

} // namespace
