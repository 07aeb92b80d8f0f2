/*
 * Exercises files of fixed-size records, each data record led by a 32-bit time, and the log files
 * built on the same base. The tests write raw bytes, let Init count the whole records and pick up
 * the first and last time, then append, seek or read blocks and compare the result with the bytes
 * on disk. The record size given to Init governs what follows: it sets the boundaries for appends
 * and tells plain log items of 32 bytes from extended ones of 48. Failures come back as return
 * values and LastError, and can also reach a trace, a handler and an error box.
 */
#include "DeviceTestUtil.h"
#include "base/KVBytes.h"
#include "base/KVDecl_MDLV2.h"
#include "base/KVTrace.h"
#include "device/KVFileDecl.h"
#include "device/KVFiles.h"

#include <QDir>
#include <functional>
#include <gtest/gtest.h>

using devtest::readAll;
using devtest::writeAll;

namespace {

// Six-byte record: time in bytes 0 to 3, value in bytes 4 and 5. It goes with the record size 6
// that the tests pass to Init.
QByteArray rec(uint32_t time, uint16_t v) {
    QByteArray r(6, '\0');
    CardinalToBuffer(reinterpret_cast<uint8_t *>(r.data()), 0, time);
    WordToBuffer(reinterpret_cast<uint8_t *>(r.data()), 4, v);
    return r;
}

} // namespace

TEST(DataFile, InitCountsWholeRecordsAndTimes) {
    limnoro::test::IsolatedHome home;
    const QString path = home.path("D.KDL");
    struct Case {
        const char *what;
        QByteArray bytes;
        int32_t num;
        uint32_t first, last;
        bool init;
        int32_t trailing;
    };
    // Without a whole record First is 0, Last is 0xFFFFFFFF and the file does not count as
    // initialised. The top bit of a stored time is a marker and is masked out, so 100 | 0x80000000
    // reads as 100. In the partial case 17 bytes make two records and 5 trailing bytes.
    const Case cases[] = {
        {"empty", QByteArray(), 0, 0, 0xFFFFFFFFu, false, 0},
        {"one record", rec(100, 1), 1, 100, 100, true, 0},
        {"markers are masked", rec(100 | 0x80000000u, 1) + rec(200 | 0x80000000u, 2), 2, 100, 200, true, 0},
        {"partial record", rec(100, 1) + rec(200, 2) + rec(300, 3).left(5), 2, 100, 200, true, 5},
        {"shorter than a record", rec(100, 1).left(3), 0, 0, 0xFFFFFFFFu, false, 3},
    };
    for (const auto &c : cases) {
        writeAll(path, c.bytes);
        TKVFileDTA f;
        f.SetPath(path);
        f.Init(6);
        EXPECT_EQ(f.NumOfRec(), c.num) << c.what;
        EXPECT_EQ(f.First(), c.first) << c.what;
        EXPECT_EQ(f.Last(), c.last) << c.what;
        EXPECT_EQ(f.IsInitDone(), c.init) << c.what;
        EXPECT_EQ(f.TrailingBytes(), c.trailing) << c.what;
        // A torn tail sets LastError; an empty file does not.
        EXPECT_EQ(f.LastError().isEmpty(), c.trailing == 0) << c.what;
    }
    TKVFileDTA missing;
    missing.SetPath(home.path("none.KDL"));
    missing.Init(6);
    EXPECT_FALSE(missing.IsInitDone());
    EXPECT_EQ(missing.NumOfRec(), 0);
}

TEST(DataFile, SeekByTime) {
    limnoro::test::IsolatedHome home;
    const QString path = home.path("D.KDL");
    writeAll(path, rec(100, 1) + rec(150 | 0x80000000u, 0) + rec(200, 2) + rec(300, 3));
    TKVFileDTA f;
    f.SetPath(path);
    f.Init(6);
    // The offset is that of the first record not earlier than the time, or the file size if there
    // is none. The records start at 0, 6, 12 and 18, so time 101 gives 12: the marker at 6 is
    // passed over although its masked time is 150.
    struct Case {
        int32_t time, offset;
    };
    // A marker record counts as earlier than any time.
    for (const Case &c : {Case{0, 0}, Case{100, 0}, Case{101, 12}, Case{150, 12}, Case{200, 12}, Case{250, 18},
                          Case{300, 18}, Case{301, 24}})
        EXPECT_EQ(f.SeekTimeOffset(c.time), c.offset) << c.time;

    QByteArray r;
    ASSERT_TRUE(f.GetRecord(2, r));
    EXPECT_EQ(r, rec(200, 2));
    EXPECT_FALSE(f.GetRecord(4, r));
    EXPECT_FALSE(f.GetRecord(-1, r));

    // A large file: the seek crosses the read blocks.
    QByteArray big;
    // Times rise by 10 from 1000, so the record for time t starts at 6 * (t - 1000) / 10.
    for (uint32_t i = 0; i < 10000; ++i)
        big += rec(1000 + 10 * i, uint16_t(i));
    writeAll(path, big);
    f.Init(6);
    EXPECT_EQ(f.NumOfRec(), 10000);
    EXPECT_EQ(f.Last(), 1000u + 10 * 9999);
    EXPECT_EQ(f.SeekTimeOffset(1000 + 10 * 5000), 6 * 5000);
    // This time falls between records 4999 and 5000, and the later one is taken.
    EXPECT_EQ(f.SeekTimeOffset(1000 + 10 * 5000 - 5), 6 * 5000);
    EXPECT_EQ(f.SeekTimeOffset(2000000), 60000);
}

TEST(DataFile, BlockReadsAndAppends) {
    limnoro::test::IsolatedHome home;
    const QString path = home.path("D.KDL");
    TKVFileDTA f;
    f.SetPath(path);
    f.Init(6);
    // Init ran on a path with no file, and the first append makes it. Count and last time follow
    // the appends in memory; the second Init below checks the times against the disk.
    EXPECT_TRUE(f.AddRecord(rec(100, 7)));
    EXPECT_TRUE(f.AddRecord(rec(200, 8)));
    EXPECT_FALSE(f.AddRecord(QByteArray(5, 'x')));
    EXPECT_EQ(f.NumOfRec(), 2);
    EXPECT_EQ(f.Last(), 200u);
    f.Init(6);
    EXPECT_EQ(f.First(), 100u);
    EXPECT_EQ(f.Last(), 200u);

    uint8_t buf[8];
    int32_t got = -1;
    EXPECT_EQ(f.GetBuffer(6, 6, buf, got), 0);
    EXPECT_EQ(got, 6);
    EXPECT_EQ(BufferToCardinal(buf, 0), 200u);
    // Only bytes 10 and 11 of the 12 exist, so got is 2. A short read returns -1, a file that
    // cannot be opened -2.
    EXPECT_EQ(f.GetBuffer(10, 8, buf, got), -1);
    EXPECT_EQ(got, 2);
    EXPECT_EQ(buf[2], 0); // zero-filled beyond what was read
    EXPECT_EQ(f.GetBuffer(100, 4, buf, got), -1);
    EXPECT_EQ(got, 0);
    // Unlike GetBuffer, which returns 0 on success, this returns the number of bytes read.
    EXPECT_EQ(f.GetValueBuffer(0, 4, buf), 4);

    TKVBytes bytes(4);
    int32_t n = 0;
    EXPECT_EQ(f.ReadBuffer(0, 100, bytes, n), 0); // limited to the buffer
    EXPECT_EQ(n, 4);
    EXPECT_EQ(bytes.GetUInt32(0), 100u);

    TKVFileDTA missing;
    missing.SetPath(home.path("none.KDL"));
    QString reported;
    missing.OnIOError = [&reported](int code, const QString &text) { reported = QString::number(code) + " " + text; };
    EXPECT_EQ(missing.GetBuffer(0, 4, buf, got), -2);
    // The handler gets code 2 for a missing file; a missing folder gives 3, as the FileErrors test
    // shows.
    EXPECT_TRUE(reported.startsWith(QStringLiteral("2 "))) << reported.toStdString();
    EXPECT_TRUE(reported.endsWith(home.path("none.KDL")));
}

// A file whose last record was cut short (a write broken by a kill or a
// full disk) gets the next records on the last record boundary, never
// shifted behind the torn bytes, whichever way they are appended; a file
// that ends on a boundary keeps every byte.
TEST(DataFile, AnAppendNeverLandsBehindATornRecord) {
    limnoro::test::IsolatedHome home;
    // The check for "cut off" below reads the message text, so the language has to be fixed first.
    devtest::Language en(kLangEnglish);
    const QString path = home.path("D.KDL");
    const QByteArray whole = rec(100, 1) + rec(200, 2);
    TKVFileLOGItem item;
    item.SetTime(300);
    item.SetText(QStringLiteral("log"));
    const QByteArray itemBytes(reinterpret_cast<const char *>(item.raw.data()), TKVFileLOGItem::kSize);
    struct Case {
        const char *what;
        int32_t recSize;
        QByteArray before;
        std::function<bool(TKVFileLOG &)> append;
        QByteArray after;
        bool warned;
    };
    const Case cases[] = {
        {"records in a packet", 6, whole + rec(300, 3).left(5),
         [](TKVFileLOG &f) {
             const QByteArray b = rec(300, 3) + rec(400, 4);
             return f.AddBufferByPointer(int32_t(b.size()), b.constData());
         },
         whole + rec(300, 3) + rec(400, 4), true},
        {"one record", 6, whole + rec(300, 3).left(1), [](TKVFileLOG &f) { return f.AddRecord(rec(300, 3)); },
         whole + rec(300, 3), true},
        {"through the stream append", 6, whole + rec(300, 3).left(4),
         [](TKVFileLOG &f) {
             const QByteArray b = rec(300, 3);
             return f.AddBuffer(b.constData(), int32_t(b.size()));
         },
         whole + rec(300, 3), true},
        {"a torn first record", 6, rec(100, 1).left(2), [](TKVFileLOG &f) { return f.AddRecord(rec(100, 1)); },
         rec(100, 1), true},
        {"a log item", 32, itemBytes + itemBytes.left(17), [&](TKVFileLOG &f) { return f.AddItem(item); },
         itemBytes + itemBytes, true},
        {"on a boundary nothing is cut", 6, whole, [](TKVFileLOG &f) { return f.AddRecord(rec(300, 3)); },
         whole + rec(300, 3), false},
    };
    for (const auto &c : cases) {
        writeAll(path, c.before);
        TKVFileLOG f;
        f.SetPath(path);
        // The append calls take no record size, so the boundary they cut back to depends on this
        // Init: with 12 + 5 bytes and size 6 it is 12.
        f.Init(c.recSize);
        ASSERT_TRUE(c.append(f)) << c.what << ": " << f.LastError().toStdString();
        EXPECT_EQ(readAll(path).toHex(), c.after.toHex()) << c.what;
        // A cut tail leaves a warning in LastError although the append succeeds, so a text in
        // LastError alone is no sign of failure.
        EXPECT_EQ(f.LastError().contains(QStringLiteral("cut off")), c.warned)
            << c.what << ": " << f.LastError().toStdString();
        f.Init(c.recSize);
        EXPECT_EQ(f.NumOfRec(), c.after.size() / c.recSize) << c.what;
        EXPECT_EQ(f.TrailingBytes(), 0) << c.what;
    }
}

TEST(DataFile, AddFilePutsRecordsFromTheirFirstTimeOn) {
    limnoro::test::IsolatedHome home;
    const QString target = home.path("D.KDL");
    const QString source = home.path("S.KDL");
    writeAll(target, rec(100, 1) + rec(200, 2) + rec(300, 3) + rec(400, 4));
    writeAll(source, rec(200, 20) + rec(300, 30));
    TKVFileDTA f;
    f.SetPath(target);
    // The source starts at time 200, which is offset 6 of the target. Its 12 bytes overwrite the
    // records for 200 and 300, and the one for 400 stays because the target is not truncated
    // behind them.
    ASSERT_TRUE(f.AddFile(source, 6));
    EXPECT_EQ(readAll(target), rec(100, 1) + rec(200, 20) + rec(300, 30) + rec(400, 4));

    writeAll(source, rec(500, 5));
    // A source later than the whole target goes to its end as the fifth record. NumOfRec and Last
    // are current afterwards without a call to Init.
    ASSERT_TRUE(f.AddFile(source, 6));
    EXPECT_EQ(f.NumOfRec(), 5);
    EXPECT_EQ(f.Last(), 500u);

    const QString fresh = home.path("new.KDL");
    TKVFileDTA g;
    g.SetPath(fresh);
    ASSERT_TRUE(g.AddFile(source, 6));
    EXPECT_EQ(readAll(fresh), rec(500, 5));

    // A missing source leaves the target untouched.
    const QByteArray before = readAll(target);
    EXPECT_FALSE(f.AddFile(home.path("none.KDL"), 6));
    EXPECT_EQ(readAll(target), before);
}

TEST(LogFile, AppendReadAndSeekItems) {
    limnoro::test::IsolatedHome home;
    const QString path = home.path("L.LOG");
    TKVFileLOG log;
    log.SetPath(path);
    log.Init(32);
    for (uint32_t t : {100u, 200u, 200u, 300u}) {
        TKVFileLOGItem it;
        it.SetTime(t);
        it.SetWhat(kLogWhatEvent);
        it.SetAction(uint16_t(t / 10));
        it.SetActionParam(t);
        ASSERT_TRUE(log.AddItem(it));
    }
    log.Init(32);
    EXPECT_FALSE(log.IsEx());
    EXPECT_EQ(log.NumOfRec(), 4);
    EXPECT_EQ(log.First(), 100u);
    EXPECT_EQ(log.Last(), 300u);

    TKVFileLOGItem it;
    ASSERT_TRUE(log.GetItem(3, it));
    EXPECT_EQ(it.Time(), 300u);
    EXPECT_FALSE(log.GetItem(4, it));
    ASSERT_TRUE(log.SeekItem(100, it)); // the first item of the file
    EXPECT_EQ(it.Action(), 10);
    ASSERT_TRUE(log.SeekItem(200, it));
    EXPECT_EQ(it.ActionParam(), 200u);
    // A failed seek still fills the item: it is marked kLogWhatNotFound and carries the time that
    // was sought.
    EXPECT_FALSE(log.SeekItem(250, it));
    EXPECT_EQ(it.What(), kLogWhatNotFound);
    EXPECT_EQ(it.Time(), 250u);
    // Extended operations need a file of extended items.
    TKVFileLOGItemEx ex;
    EXPECT_FALSE(log.GetItemEx(0, ex));
    EXPECT_FALSE(log.AddItemEx(ex));
}

TEST(LogFile, ExtendedItems) {
    limnoro::test::IsolatedHome home;
    const QString path = home.path("L.LOGX");
    TKVFileLOG log;
    log.SetPath(path);
    log.Init(48);
    EXPECT_TRUE(log.IsEx());
    for (uint32_t t : {10u, 20u}) {
        TKVFileLOGItemEx it;
        it.SetTime(t);
        it.SetActionID(uint16_t(t));
        // The text takes 28 bytes from offset 20, which is up to the end of the 48-byte item.
        it.SetTextAt(20, 28, QStringLiteral("item %1").arg(t));
        ASSERT_TRUE(log.AddItemEx(it));
    }
    log.Init(48);
    EXPECT_EQ(log.NumOfRec(), 2);
    TKVFileLOGItemEx it;
    ASSERT_TRUE(log.SeekItemEx(20, it));
    EXPECT_EQ(it.TextAt(20, 28), QStringLiteral("item 20"));
    TKVFileLOGItem small;
    // Plain operations are refused on a file of extended items. The refused AddItem writes
    // nothing, so the size stays 2 * 48 = 96.
    EXPECT_FALSE(log.SeekItem(20, small));
    EXPECT_EQ(small.What(), kLogWhatNotFound);
    EXPECT_FALSE(log.AddItem(small));
    EXPECT_EQ(readAll(path).size(), 96);
}

TEST(LogFile, HandMadeFixtureReadsToItsItems) {
    TKVFileLOG log;
    log.SetPath(devtest::fixture("LL00C801.LOG"));
    log.Init(32);
    ASSERT_EQ(log.NumOfRec(), 6);
    TKVFileLOGItem it;
    ASSERT_TRUE(log.GetItem(0, it));
    EXPECT_EQ(it.Time(), 378691200u);
    // Two letters packed into one word, the first in the low byte.
    EXPECT_EQ(it.User(), 'A' + 256 * 'B');
    EXPECT_EQ(it.What(), kLogWhatAction);
    EXPECT_EQ(it.Action(), 16);
    ASSERT_TRUE(log.GetItem(1, it));
    EXPECT_EQ(it.Action(), 67);
    EXPECT_EQ(it.ActionTime(), 14708);
    EXPECT_EQ(it.ActionParam(), 1234u);
    ASSERT_TRUE(log.GetItem(2, it));
    EXPECT_EQ(it.Text(), QStringLiteral("Hello"));
    ASSERT_TRUE(log.GetItem(3, it));
    EXPECT_EQ(it.Chn(), 0);
    EXPECT_EQ(it.UnitID(), 36);
    EXPECT_EQ(it.Value(), 5);
    ASSERT_TRUE(log.GetItem(4, it));
    EXPECT_EQ(it.ActionArr(), 226);
    EXPECT_EQ(it.Arr()[15], 15);

    TKVFileDTA data;
    data.SetPath(devtest::fixture("DL00C801.KDL"));
    data.Init(10);
    EXPECT_EQ(data.NumOfRec(), 4);
    EXPECT_EQ(data.First(), 378691200u);
    EXPECT_EQ(data.Last(), 378691320u);
    // With records of 10 bytes, offset 20 is index 2: the first unmarked record not earlier than a
    // time 60 after the file's first.
    EXPECT_EQ(data.SeekTimeOffset(378691260), 20);
}

TEST(FileErrors, ReportedToTheTraceTheHandlerAndTheBox) {
    limnoro::test::IsolatedHome home;
    devtest::Language en(kLangEnglish);
    TKVTrace trace;
    trace.Directory = home.path("trace");
    trace.FileName = QStringLiteral("t.log");
    trace.TraceLevel = 1;
    QDir().mkpath(trace.Directory);
    QStringList boxes;
    // The box handler is static, so it serves all file objects, and this one refers to a local
    // list. It is set back to nullptr at the end; left in place, an error in a later test would
    // write to a list that is gone.
    TKVCustomFile::SetErrorBox([&boxes](const QString &title, const QString &text) { boxes << title + "|" + text; });

    TKVFileDTA f;
    f.SetPath(home.path("missing/D.KDL"));
    f.Trace = &trace;
    uint8_t buf[4];
    int32_t got = 0;
    EXPECT_EQ(f.GetBuffer(0, 4, buf, got), -2);
    EXPECT_TRUE(boxes.isEmpty()); // no box unless asked for
    f.ShowErrMessage = true;
    EXPECT_EQ(f.GetBuffer(0, 4, buf, got), -2);
    ASSERT_EQ(boxes.size(), 1);
    // The handler above joins title and text with a bar. The text itself is the message, the code
    // in brackets, and the path on a line of its own.
    EXPECT_EQ(boxes[0], QStringLiteral("File I/O error|") + IOErrorToText(3) + " [3]\n" + home.path("missing/D.KDL"));
    const QByteArray traced = devtest::readAll(trace.GetFullPath());
    EXPECT_TRUE(traced.contains(" [3]: " + home.path("missing/D.KDL").toUtf8())) << traced.toStdString();

    // A partial record at the end is traced as a warning.
    writeAll(home.path("P.KDL"), rec(1, 1) + "xy");
    f.SetPath(home.path("P.KDL"));
    // The file has 6 + 2 bytes, so "xy" is the incomplete record. f still carries the trace set
    // above.
    f.Init(6);
    EXPECT_TRUE(devtest::readAll(trace.GetFullPath()).contains("Incomplete record"));

    // A device file that cannot be made is always shown.
    boxes.clear();
    TKVFileDEV dev;
    dev.SetPath(home.path("missing/AL00C801.DEV"));
    EXPECT_FALSE(dev.MakeNewFile(1, 2, false, false));
    EXPECT_EQ(boxes.size(), 1);
    TKVCustomFile::SetErrorBox(nullptr);
}
