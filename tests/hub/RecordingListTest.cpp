// The recording list read from a project folder: header names and record
// size by family, counts and times of the data file, the folders skipped and
// the device files refused.

#include "programs/hub/RecordingList.h"
#include "base/KVDecl_MDLV2.h"
#include "base/KVFileTools.h"

#include "tests/common/TestEnv.h"
#include "tests/hub/HubTestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

using namespace ManagerNG;

namespace {

using hubtest::put32;
using hubtest::writeFile;

// Writes small project folders to disk, scans them and checks the list of recordings that results.
// The header helpers and records() make the bytes, writeFile puts them in place, and
// CreateListOfAllFiles scans a whole project, while ReadRecordingList takes a single folder. Other
// tests need no folder: they sort hand-made items through a view of plain pointers and take file
// names apart. A list owns its items, so it must outlive the views and pointers taken from it.
QByteArray probeHeader(int aRecSize, const QByteArray &aField, const QByteArray &aPoint, const QByteArray &aRec) {
    return hubtest::devHeader(false, aRecSize, aField, aPoint, aRec);
}

// Differs from probeHeader in the flag alone; the tests use it for the files below M.
QByteArray loggerHeader(int aRecSize, const QByteArray &aField, const QByteArray &aPoint, const QByteArray &aRec) {
    return hubtest::devHeader(true, aRecSize, aField, aPoint, aRec);
}

// Records of aRecSize bytes with the given times; aTail extra bytes after them.
QByteArray records(int aRecSize, std::initializer_list<uint32_t> aTimes, int aTail = 0) {
    QByteArray b;
    for (uint32_t t : aTimes) {
        // The filler is not zero, so a time read at a wrong offset shows up as a wrong number.
        QByteArray r(aRecSize, '\x55');
        // The time fills the first four bytes of a record, so aRecSize must be at least 4.
        put32(r, 0, t);
        b += r;
    }
    b += QByteArray(aTail, '\x77');
    return b;
}

// The item stays with the list. No match gives null, so a caller has to check before use.
const TRecordingItem *find(const TRecordingList &aList, const QString &aName) {
    for (const auto &it : aList)
        if (it->FileName.compare(aName, Qt::CaseInsensitive) == 0)
            return it.get();
    return nullptr;
}

} // namespace

// The data file lies in a subfolder named after the recording number, with D for A at the start of
// its name: two digits and .KDL for L, B and P, three digits and .MDL for M.
TEST(RecordingList, ReadsNamesCountsAndTimesOfEachFamily) {
    QTemporaryDir dir;
    const QString p = dir.path() + QStringLiteral("/");
    writeFile(p + "L/L1234/AL123401.DEV", probeHeader(10, "Feld Nord", "pegel 1", "april"));
    // The last time carries the top bit, which must not show in the result: 3000, not a huge or
    // negative number.
    writeFile(p + "L/L1234/01/DL123401.KDL", records(10, {1000, 2000, 0x80000000u | 3000}));
    // \xfc is ü in Latin-1. The literal is split after it because the following d would be read as
    // one more hex digit.
    writeFile(p + "M/M00A/AM00A003.DEV", loggerHeader(10,
                                                      "Feld S\xfc"
                                                      "d",
                                                      "P2", "Mai"));
    // One record with a time and 990 zero bytes make 1000 bytes, or 100 records of 10. The zero
    // records count too, so the last time is 0.
    writeFile(p + "M/M00A/003/DM00A003.MDL", records(10, {5000}) + QByteArray(990, '\0'));
    // Partial trailing record: the last whole one gives the time.
    writeFile(p + "B/B0010/AB001002.DEV", probeHeader(10, "F", "P", "R"));
    writeFile(p + "B/B0010/02/DB001002.KDL", records(10, {7, 8}, 5));
    // Record size 4: no counts although the data file exists.
    writeFile(p + "P/P0001/AP000101.DEV", probeHeader(4, "F", "P", "R"));
    writeFile(p + "P/P0001/01/DP000101.KDL", records(4, {9, 10}));

    TRecordingList list;
    QStringList warnings;
    CreateListOfAllFiles(dir.path(), list, &warnings);
    EXPECT_TRUE(warnings.isEmpty());
    // An assertion that ends the test, since the lines below index the list.
    ASSERT_EQ(list.size(), 4u);
    // Folders L, P, B, I, U, M in this order.
    EXPECT_EQ(list[0]->FileName, "AL123401.DEV");
    EXPECT_EQ(list[1]->FileName, "AP000101.DEV");
    EXPECT_EQ(list[2]->FileName, "AB001002.DEV");
    EXPECT_EQ(list[3]->FileName, "AM00A003.DEV");

    const TRecordingItem &l = *list[0];
    // Names come out in capitals, whatever the case in the header.
    EXPECT_EQ(l.FieldName, "FELD NORD");
    EXPECT_EQ(l.PointName, "PEGEL 1");
    EXPECT_EQ(l.RecName, "APRIL");
    EXPECT_EQ(l.RecSize, 10);
    EXPECT_EQ(l.DevFileSize, 512);
    EXPECT_EQ(l.NumOfRecords, 3);
    EXPECT_EQ(l.FirstTime, 1000);
    EXPECT_EQ(l.LastTime, 3000); // flag bit cleared

    EXPECT_EQ(list[1]->NumOfRecords, 0);
    EXPECT_EQ(list[1]->FirstTime, 0);

    EXPECT_EQ(list[2]->NumOfRecords, 2);
    EXPECT_EQ(list[2]->LastTime, 8);

    const TRecordingItem &m = *list[3];
    EXPECT_EQ(m.FieldName, QString::fromUtf8("FELD SÜD"));
    EXPECT_EQ(m.NumOfRecords, 100);
    EXPECT_EQ(m.FirstTime, 5000);
    EXPECT_EQ(m.LastTime, 0);
}

// The size gives the position: 25 / 10 = 2 whole records, so the last begins at (2 - 1) * 10 = 10.
// The 3-byte row does not even hold a whole time; its bytes 01 01 01 are read and the missing top
// byte counts as 0.
TEST(RecordingList, LastWholeRecordTimeIgnoresATrailingPart) {
    QTemporaryDir dir;
    const QString f = dir.filePath("D.KDL");
    struct Case {
        QByteArray Bytes;
        uint32_t Want;
    } cases[] = {
        {records(10, {11, 22}, 5), 22}, // 25 bytes: last whole record at 10
        {records(10, {11}, 5), 11},     // 15 bytes: one record, read at 0
        {records(10, {11, 22, 33}), 33},
        {QByteArray(3, '\1'), 0x010101u},
    };
    for (const Case &c : cases) {
        writeFile(f, c.Bytes);
        EXPECT_EQ(ReadLastWholeRecTime(f, 10), c.Want) << c.Bytes.size();
    }
    // A missing file gives 0 as well, so 0 alone does not prove that a record was read.
    EXPECT_EQ(ReadLastWholeRecTime(dir.filePath("missing"), 10), 0u);
}

TEST(RecordingList, SkipsNewFoldersLinksForeignNamesAndEmptyFiles) {
    QTemporaryDir dir, outside;
    const QString p = dir.path() + QStringLiteral("/");
    writeFile(p + "L/L0001/AL000101.DEV", probeHeader(10, "F", "P", "R1"));
    writeFile(p + "L/L0001/NEW/AL000102.DEV", probeHeader(10, "F", "P", "R2"));
    // Only NEW in capitals is skipped. A folder called new is scanned like others, which is why
    // AL000103 is expected.
    writeFile(p + "L/L0001/new/AL000103.DEV", probeHeader(10, "F", "P", "R3"));
    writeFile(p + "L/L0001/AL000104.DEV", QByteArray());                // empty: not listed
    writeFile(p + "L/L0001/notes.DEV", probeHeader(10, "F", "P", "X")); // not the suite's name
    // Seven digits where the name takes six.
    writeFile(p + "L/L0001/AL0001055.DEV", probeHeader(10, "F", "P", "X"));
    writeFile(p + "L/L0001/AL000106.DEV", QByteArray(100, 'x')); // short: empty names, listed
    writeFile(outside.path() + "/AL000107.DEV", probeHeader(10, "F", "P", "LINKED"));
    // One link to a folder and one to a file. If either were followed, the outside recording would
    // be listed as AL000107 or AL000108.
    ASSERT_EQ(::symlink(qPrintable(outside.path()), qPrintable(p + "L/L0001/linked")), 0);
    ASSERT_EQ(::symlink(qPrintable(outside.path() + "/AL000107.DEV"), qPrintable(p + "L/L0001/AL000108.DEV")), 0);
    // A folder deeper than the scan goes.
    QString deep = p + "L";
    // Makes kMaxScanDepth + 1 folders below L, so the file stays out of reach even if the constant
    // changes.
    for (int i = 0; i <= kMaxScanDepth; ++i)
        deep += "/d";
    writeFile(deep + "/AL000109.DEV", probeHeader(10, "F", "P", "DEEP"));

    TRecordingList list;
    CreateListOfAllFiles(dir.path(), list);
    QStringList names;
    for (const auto &it : list)
        names << it->FileName;
    // Sorted, so the order in which the scan meets the folders does not matter.
    names.sort();
    EXPECT_EQ(names, (QStringList{"AL000101.DEV", "AL000103.DEV", "AL000106.DEV"}));
    const TRecordingItem *shortOne = find(list, "AL000106.DEV");
    ASSERT_NE(shortOne, nullptr);
    EXPECT_TRUE(shortOne->RecName.isEmpty());
    EXPECT_EQ(shortOne->RecSize, 0);
}

namespace {

// Scans the folder as a user who may not read the files it lacks rights
// for: root reads every file, so a root test scans in a child process that
// has dropped to "nobody". Returns the warnings and the names listed.
std::pair<QStringList, QStringList> scanAsPlainUser(const QString &aRoot) {
    auto scan = [&] {
        TRecordingList list;
        QStringList warnings, names;
        CreateListOfAllFiles(aRoot, list, &warnings);
        for (const auto &it : list)
            names << it->FileName;
        return std::make_pair(warnings, names);
    };
    // File permissions already bind a plain user, so the child is needed for root alone.
    if (::geteuid() != 0)
        return scan();
    int fds[2];
    if (::pipe(fds) != 0)
        return {};
    // After fork() the child works on its own copy of memory, so its result has to come back
    // through the pipe.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        // The group goes first: once setuid() has given up root, setgid() would be refused.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        const auto [w, n] = scan();
        // One line of warnings and one of names, each joined by tabs. A line break inside a
        // warning would give more than two parts, and the parent would then return empty lists.
        const QByteArray out = (w.join('\t') + '\n' + n.join('\t')).toUtf8();
        const ssize_t written = ::write(fds[1], out.constData(), size_t(out.size()));
        ::_exit(written == out.size() ? 0 : 3);
    }
    ::close(fds[1]);
    QByteArray got;
    char buf[4096];
    // read() reports the end only when every write end is closed, so the parent closes its own
    // before this loop. Reading before waitpid() also keeps a child with much output from blocking
    // on a full pipe.
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
        got.append(buf, int(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Exit code 2 means that the rights were not dropped, 3 that the output was not written whole.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const QStringList parts = QString::fromUtf8(got).split('\n');
    if (parts.size() != 2)
        return {};
    // Without SkipEmptyParts an empty line would become a list with one empty string, and a scan
    // without warnings would seem to have one.
    return {parts[0].split('\t', Qt::SkipEmptyParts), parts[1].split('\t', Qt::SkipEmptyParts)};
}

} // namespace

// The unreadable file has a neighbour in its own folder and another file below M. Both must be
// listed, so the scan goes on inside the folder and beyond it.
TEST(RecordingList, UnreadableDeviceFileIsSkippedWithOneWarningAndTheScanGoesOn) {
    // Below /tmp so that the plain user reaches it.
    QTemporaryDir dir(QStringLiteral("/tmp/hub-scan-XXXXXX"));
    ASSERT_TRUE(dir.isValid());
    const QString p = dir.path() + QStringLiteral("/");
    writeFile(p + "L/L0001/AL000101.DEV", probeHeader(10, "F", "P", "A"));
    writeFile(p + "L/L0001/AL000102.DEV", probeHeader(10, "F", "P", "B"));
    writeFile(p + "M/M001/AM001001.DEV", loggerHeader(10, "F", "P", "C"));
    const auto readable = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    const auto open =
        readable | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther | QFileDevice::WriteOwner;
    // QTemporaryDir gives access to its owner alone. The child is another user and needs the right
    // to enter each folder on the way; the empty string stands for the root itself.
    for (const char *d : {"", "L", "L/L0001", "M", "M/M001"})
        QFile::setPermissions(p + d, open);
    for (const char *f : {"L/L0001/AL000102.DEV", "M/M001/AM001001.DEV"})
        QFile::setPermissions(p + f, readable);
    // Not even the owner may read it, so the test also holds when a plain user runs it without a
    // child.
    QFile::setPermissions(p + "L/L0001/AL000101.DEV", QFileDevice::Permissions());

    const auto [warnings, names] = scanAsPlainUser(dir.path());
    ASSERT_EQ(warnings.size(), 1) << warnings.join(' ').toStdString();
    EXPECT_TRUE(warnings[0].contains("AL000101.DEV"));
    EXPECT_EQ(names, (QStringList{"AL000102.DEV", "AM001001.DEV"}));
}

// Checks only relations that must hold for both recordings, not their exact figures. Both calls
// fill one list and 2 items are expected, so ReadRecordingList adds to a list and does not clear
// it.
TEST(RecordingList, FixtureRecordingsOfProbeAndLogger) {
    TRecordingList list;
    ReadRecordingList(limnoro::test::fixturePath("conversion/recording/L"), list);
    ReadRecordingList(limnoro::test::fixturePath("mdl/project/M"), list);
    ASSERT_EQ(list.size(), 2u);
    for (const auto &it : list) {
        EXPECT_GT(it->RecSize, 4) << it->FileName.toStdString();
        EXPECT_GT(it->NumOfRecords, 0) << it->FileName.toStdString();
        EXPECT_GT(it->FirstTime, 0);
        EXPECT_GE(it->LastTime, it->FirstTime);
    }
}

namespace {

// The view points into the list, so sorting it leaves the list's own order alone.
TRecordingView viewOf(TRecordingList &aList) {
    TRecordingView v;
    for (auto &it : aList)
        v.push_back(it.get());
    return v;
}

std::unique_ptr<TRecordingItem> item(const char *aFile, const char *aField, int aRecords, int aFirst) {
    auto it = std::make_unique<TRecordingItem>();
    it->FileName = QString::fromLatin1(aFile);
    it->FieldName = QString::fromLatin1(aField);
    it->NumOfRecords = aRecords;
    it->FirstTime = aFirst;
    return it;
}

} // namespace

// Column 1 sorts by device text, 2 by the recording number in the name (1, 2, 3), 3 by field name,
// 6 by record count (1, 5, 7) and 7 by first time (10, 20, 30).
TEST(RecordingList, SortByColumnTurnsRoundOnTheSecondClick) {
    TRecordingList list;
    list.push_back(item("AL00FF03.DEV", "B", 5, 30));
    list.push_back(item("AM00A001.DEV", "AB", 7, 10));
    list.push_back(item("AL000A02.DEV", "A", 1, 20));
    struct Case {
        int Column;
        std::vector<QString> Ascending;
    } cases[] = {
        {1, {"AL000A02.DEV", "AL00FF03.DEV", "AM00A001.DEV"}}, // "KVL #10" < "KVL #255" < "MDL #10"
        {2, {"AM00A001.DEV", "AL000A02.DEV", "AL00FF03.DEV"}},
        {3, {"AL000A02.DEV", "AM00A001.DEV", "AL00FF03.DEV"}}, // prefix first
        {6, {"AL000A02.DEV", "AL00FF03.DEV", "AM00A001.DEV"}},
        {7, {"AM00A001.DEV", "AL000A02.DEV", "AL00FF03.DEV"}},
    };
    for (const Case &c : cases) {
        // The flags carry the direction from one call to the next. Fresh ones make the first sort
        // ascending; using them again below makes the second call the second click.
        TSortFlags flags;
        TRecordingView v = viewOf(list);
        SortRecordingView(v, c.Column, flags);
        std::vector<QString> got;
        for (auto *i : v)
            got.push_back(i->FileName);
        EXPECT_EQ(got, c.Ascending) << "column " << c.Column;
        SortRecordingView(v, c.Column, flags);
        got.clear();
        for (auto *i : v)
            got.push_back(i->FileName);
        // The items differ in each of these columns, so descending is the exact reverse.
        std::vector<QString> desc(c.Ascending.rbegin(), c.Ascending.rend());
        EXPECT_EQ(got, desc) << "column " << c.Column << " second click";
    }
    TSortFlags flags;
    TRecordingView v = viewOf(list);
    // Column 9 brings no new order: the item added first stays in front.
    SortRecordingView(v, 9, flags);
    EXPECT_EQ(v[0]->FileName, "AL00FF03.DEV");
}
// Names are read by position, with the digits in hex. After AL come four for the serial and two
// for the recording, after AM three and three, so 00FF and 0FF both give 255. An unknown letter
// loses the prefix, and digits that are not hex count as 0.
TEST(RecordingList, DeviceFileNameHelpers) {
    EXPECT_EQ(DeviceTextOfFileName("AL00FF01.DEV"), "KVL #255");
    EXPECT_EQ(DeviceTextOfFileName("AM0FF003.DEV"), "MDL #255");
    EXPECT_EQ(DeviceTextOfFileName("AX00FF01.DEV"), "255");
    EXPECT_EQ(DeviceTextOfFileName("ALZZZZ01.DEV"), "KVL #0");
    EXPECT_EQ(RecNumberOfFileName("AL1234FF.DEV"), 255);
    EXPECT_EQ(RecNumberOfFileName("AM123005.DEV"), 5);
    struct Case {
        const char *Name;
        int Type, Serial, Counter;
    } cases[] = {
        {"AU00100A.DEV", 56, 16, 10}, {"AM12300F.DEV", 58, 0x123, 15}, {"/x/y/ab001002.dev", 9, 16, 2},
        {"AL12340.DEV", 0, 0, 0},     {"AL1234011.DEV", 0, 0, 0},      {"AQ123401.DEV", 0, 0x1234, 1},
    };
    // A digit too few or too many gives zeros throughout. The unknown letter Q gives type 0 only,
    // while serial and counter are still read. A path in front and small letters are accepted.
    for (const Case &c : cases) {
        // Starting at 99 shows that a 0 was written by the call and not left over.
        uint8_t t = 99;
        uint16_t s = 99, r = 99;
        DevFileNameToIds(QString::fromLatin1(c.Name), t, s, r);
        EXPECT_EQ(t, c.Type) << c.Name;
        EXPECT_EQ(s, c.Serial) << c.Name;
        EXPECT_EQ(r, c.Counter) << c.Name;
    }
}
