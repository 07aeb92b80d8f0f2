// The merge of a read into the measurement point's main files under a full
// disk and a kill at chosen writes: the main files stay as they were or are
// complete, and the next read merges what the broken one left and leaves
// nothing behind.

#include "base/KVFileTools.h"
#include "device/KVFileDecl.h"
#include "device/KVPointFiles.h"
#include "device/KVTarget.h"
#include "tests/device/SyncProbe.h"
#include "tests/device/WriteFault.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <csignal>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <sys/wait.h>
#include <unistd.h>

using faulttest::TFault;
using faulttest::WriteFault;

namespace {

constexpr int kRec = 8;
constexpr uint32_t kT0 = 900000000;

void device(TKVTarget &t, int32_t access, uint32_t sensorWord) {
    t.MAIN.iTypeID = 3;
    t.MAIN.iSerialID = 200;
    t.READ.iRecSize = kRec - 4;
    t.READ.iRecSizeWithT = kRec;
    t.READ.iRecCount = 7;
    t.READ.iAccCount = access;
    // Something that makes one device file differ from the next.
    t.READ.INFO.sName = QStringLiteral("Read %1").arg(sensorWord);
}

QByteArray records(uint32_t first, int count) {
    QByteArray b;
    for (int i = 0; i < count; ++i) {
        const uint32_t t = first + uint32_t(i) * 60;
        for (int k = 0; k < 4; ++k)
            b.append(char((t >> (8 * k)) & 0xFF));
        b.append(char(i & 0xFF)).append(char(i >> 8)).append(char(7)).append(char(0));
    }
    return b;
}

void write(const QString &path, const QByteArray &data) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

QByteArray read(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QStringList filesBelow(const QString &folder) {
    QStringList out;
    const QDir dir(folder);
    for (const QFileInfo &fi :
         dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
        if (fi.isDir())
            for (const QString &f : filesBelow(fi.filePath()))
                out << fi.fileName() + "/" + f;
        else
            out << fi.fileName();
    }
    return out;
}

// A project with a recording read before (main device and data file), and
// the next read: its actual files in "NEW/" once StartRead has run.
struct Project {
    QTemporaryDir dir;
    QString root = dir.path() + "/";
    TKVTarget target;
    TKVPointFiles files;
    QByteArray oldDev, newDev, oldData, newData;

    Project() {
        TKVTarget before;
        device(before, 40, 1);
        files.InitMainFiles(before, root, nullptr);
        before.WRITE = before.READ;
        before.SaveToFile(files.MainDEV.Path(), before.READ.iRecSize, false, false);
        oldDev = read(files.MainDEV.Path());
        oldData = records(kT0, 300);
        write(files.MainDTA.Path(), oldData);
        device(target, 41, 2);
        files.InitMainFiles(target, root, nullptr);
        newData = records(kT0 + 300 * 60, 200);
        // The device file the read will write, made aside.
        QTemporaryDir aside;
        TKVPointFiles other;
        other.InitMainFiles(target, aside.path() + "/", nullptr);
        other.InitActualFiles(target, aside.path() + "/", nullptr);
        newDev = read(other.ActualDEV.Path());
    }
    // The read in this process: its actual files and its lock.
    void StartRead() {
        files.InitActualFiles(target, root, nullptr);
        write(files.ActualDTA.Path(), newData);
    }
};

// A read after the project's one (access counter 42) with its actual files
// in the project, its data file holding aCount records from aFirst.
struct NextRead {
    TKVTarget target;
    TKVPointFiles files;
    QByteArray data;

    NextRead(const QString &aRoot, uint32_t aFirst, int aCount) {
        device(target, 42, 3);
        files.InitMainFiles(target, aRoot, nullptr);
        files.InitActualFiles(target, aRoot, nullptr);
        data = records(aFirst, aCount);
        write(files.ActualDTA.Path(), data);
    }
};

} // namespace

// A disk that fills up at the device file, the cleaning or the merge: the
// main files are the ones before the read, the read stays in "NEW/" for the
// next merge, and no temporary file is left.
TEST(ReadMergeFaults, AFullDiskLeavesTheMainFilesAsTheyWere) {
    Project probe;
    const int64_t devBytes = probe.newDev.size(), newBytes = probe.newData.size(), oldBytes = probe.oldData.size();
    for (const int64_t at :
         {int64_t(0), devBytes / 2, devBytes + 10, devBytes + newBytes / 2, devBytes + newBytes + oldBytes / 2}) {
        SCOPED_TRACE(at);
        Project p;
        p.StartRead();
        TKVMergeResult r;
        {
            WriteFault full(p.root, at, TFault::DiskFull);
            r = p.files.InsertFilesAfterRead(p.target, true, false, nullptr);
        }
        const QByteArray dev = read(p.files.MainDEV.Path());
        const QByteArray data = read(p.files.MainDTA.Path());
        EXPECT_TRUE(dev == p.oldDev || dev == p.newDev) << "device file of " << dev.size() << " bytes";
        EXPECT_TRUE(data == p.oldData || data == p.oldData + p.newData) << "data file of " << data.size() << " bytes";
        if (data == p.oldData) {
            EXPECT_FALSE(r.Ok);
            EXPECT_FALSE(r.Error.isEmpty());
            EXPECT_EQ(read(p.files.ActualDTA.Path()), p.newData) << "the read stays for the next merge";
        }
        for (const QString &f : filesBelow(p.root))
            EXPECT_FALSE(f.contains(".~")) << f.toStdString();
    }
}

// A read killed at any write of its merge leaves complete files; the next
// read (a new access counter) merges what the killed one left behind and
// leaves only the main files.
TEST(ReadMergeFaults, AKillAtAnyWriteIsMendedByTheNextRead) {
    // Every byte the merge writes into the project, counted once.
    int64_t total = 0;
    {
        Project p;
        p.StartRead();
        WriteFault count(p.root, INT64_MAX, TFault::DiskFull);
        ASSERT_TRUE(p.files.InsertFilesAfterRead(p.target, true, false, nullptr).Ok);
        total = count.Bytes();
    }
    ASSERT_GT(total, 0);
    constexpr int kPoints = 24;
    for (int k = 0; k <= kPoints; ++k) {
        const int64_t at = total * k / kPoints;
        SCOPED_TRACE(at);
        Project p;
        const int status = faulttest::InChild([&] {
            p.StartRead(); // the read, and its lock, are the child's
            WriteFault kill(p.root, at, TFault::Kill);
            p.files.InsertFilesAfterRead(p.target, true, false, nullptr);
            return 0;
        });
        ASSERT_TRUE(k == kPoints ? WIFEXITED(status) : WIFSIGNALED(status)) << status;
        const QByteArray dev = read(p.files.MainDEV.Path());
        const QByteArray data = read(p.files.MainDTA.Path());
        EXPECT_TRUE(dev == p.oldDev || dev == p.newDev) << "device file of " << dev.size() << " bytes";
        EXPECT_TRUE(data == p.oldData || data == p.oldData + p.newData) << "data file of " << data.size() << " bytes";
        if (HasFailure())
            break;

        // The next read: a new access counter, new records.
        NextRead next(p.root, kT0 + 500 * 60, 50);
        const TKVMergeResult r = next.files.InsertFilesAfterRead(next.target, true, false, nullptr);
        EXPECT_TRUE(r.Ok) << r.Error.toStdString();
        EXPECT_EQ(read(next.files.MainDTA.Path()), p.oldData + p.newData + next.data);
        EXPECT_EQ(filesBelow(p.root), QStringList({"L/L00C8/07/DL00C807.KDL", "L/L00C8/AL00C807.DEV"}));
    }
}

// An actual data file of a read that still runs is no leftover: another
// program's merge leaves it alone.
TEST(ReadMergeFaults, TheActualFileOfARunningReadIsNotTaken) {
    Project p;
    p.StartRead();
    NextRead running(p.root, kT0 + 600 * 60, 10);
    ASSERT_TRUE(p.files.InsertFilesAfterRead(p.target, true, false, nullptr).Ok);
    EXPECT_EQ(read(running.files.ActualDTA.Path()), running.data);
    EXPECT_EQ(read(p.files.MainDTA.Path()), p.oldData + p.newData);
    ASSERT_TRUE(running.files.InsertFilesAfterRead(running.target, true, false, nullptr).Ok);
    EXPECT_EQ(read(p.files.MainDTA.Path()), p.oldData + p.newData + running.data);
    EXPECT_FALSE(QFileInfo::exists(running.files.ActualDTA.Path()));
}

namespace {

constexpr int kReadRecords = 200, kReadItems = 15;
constexpr int kPacketRecords = 10;

// The log items of the read: one every ten records of its data, after the
// project's records.
QByteArray items(int count) {
    QByteArray b;
    for (int i = 0; i < count; ++i) {
        TKVFileLOGItem item;
        item.SetTime(kT0 + uint32_t(300 + i * 10) * 60);
        item.SetWhat(2);
        item.SetText(QStringLiteral("item %1").arg(i));
        b.append(reinterpret_cast<const char *>(item.raw.data()), TKVFileLOGItem::kSize);
    }
    return b;
}

uint32_t timeAt(const QByteArray &recs, int size, int i) {
    const auto *p = reinterpret_cast<const uint8_t *>(recs.constData()) + qsizetype(i) * size;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// A read as the probe read writes it: its actual files set up, then what
// the probe sends from aFrom on, in time order: records appended in packets,
// a log item on its own before the records of its second. It stops at the
// first append that fails, as the read does; false then. aAppending is
// called once the actual files are set up, before the first append.
bool readInto(TKVPointFiles &f, TKVTarget &t, const QString &root, uint32_t aFrom,
              const std::function<void()> &aAppending = {}) {
    const QByteArray data = records(kT0 + 300 * 60, kReadRecords), log = items(kReadItems);
    if (!f.InitActualFiles(t, root, nullptr))
        return false;
    if (aAppending)
        aAppending();
    QByteArray packet;
    const auto flush = [&] {
        const bool ok = packet.isEmpty() || f.ActualDTA.AddBufferByPointer(int32_t(packet.size()), packet.constData());
        packet.clear();
        return ok;
    };
    int nextItem = 0;
    for (int i = 0; i < kReadRecords; ++i) {
        const uint32_t t = timeAt(data, kRec, i);
        for (; nextItem < kReadItems && timeAt(log, TKVFileLOGItem::kSize, nextItem) <= t; ++nextItem) {
            if (timeAt(log, TKVFileLOGItem::kSize, nextItem) < aFrom)
                continue;
            TKVFileLOGItem item;
            std::memcpy(item.raw.data(), log.constData() + nextItem * TKVFileLOGItem::kSize, TKVFileLOGItem::kSize);
            if (!flush() || !f.ActualLOG.AddItem(item))
                return false;
        }
        if (t >= aFrom)
            packet += data.mid(i * kRec, kRec);
        if (packet.size() == kPacketRecords * kRec && !flush())
            return false;
    }
    return flush() && f.ActualDTA.FinishWrites() && f.ActualLOG.FinishWrites();
}

// The main files of the project after its read went through unbroken.
struct Reference {
    QByteArray data, log;
    Reference() {
        Project p;
        EXPECT_TRUE(readInto(p.files, p.target, p.root, 0));
        EXPECT_TRUE(p.files.InsertFilesAfterRead(p.target, true, false, nullptr).Ok);
        data = read(p.files.MainDTA.Path());
        log = read(p.files.MainLOG.Path());
    }
};

// Where a read's appends break: the actual file and its byte.
const struct {
    const char *what, *file;
    int64_t at;
} kAppendFaults[] = {
    {"inside record 51", "NEW/DL", 50 * kRec + 5},
    {"at a record boundary", "NEW/DL", 50 * kRec},
    {"inside the first record", "NEW/DL", 3},
    {"inside item 4", "NEW/LL", 3 * TKVFileLOGItem::kSize + 5},
    {"at an item boundary", "NEW/LL", 3 * TKVFileLOGItem::kSize},
};

const QStringList kMainFiles = {"L/L00C8/07/DL00C807.KDL", "L/L00C8/07/LL00C807.LOG", "L/L00C8/AL00C807.DEV"};

} // namespace

// A read killed while it appends, inside a record or an item and at their
// boundaries: the next read (the same access counter, so the same actual
// files) neither appends behind the torn record nor loses one. Whether it
// reads from the main file's end after the recording was opened again, or
// from where the main file ended before the broken read, the main data
// file gets every record once and in order, the main log file every item.
TEST(ReadMergeFaults, AReadKilledWhileAppendingLosesNothingOnTheNextRead) {
    const Reference ref;
    ASSERT_EQ(ref.log, items(kReadItems));
    for (const auto &k : kAppendFaults) {
        for (const bool fromOldEnd : {false, true}) {
            SCOPED_TRACE(std::string(k.what) +
                         (fromOldEnd ? ", read again from the old end" : ", read on from the main file's end"));
            Project p;
            const int status = faulttest::InChild([&] {
                std::optional<WriteFault> kill;
                readInto(p.files, p.target, p.root, 0, [&] { kill.emplace(p.root + k.file, k.at, TFault::Kill); });
                return 0;
            });
            ASSERT_TRUE(WIFSIGNALED(status)) << status;
            ASSERT_EQ(read(p.files.MainDTA.Path()), p.oldData);
            const QString cut = k.file == QLatin1String("NEW/DL") ? "NEW/DL00C807.029" : "NEW/LL00C807.TMP";
            ASSERT_EQ(QFileInfo(p.root + cut).size(), k.at) << "the kill came where it was meant to";

            // The next connection opens the recording and reads.
            TKVTarget again;
            device(again, 41, 2);
            TKVPointFiles next;
            next.InitMainFiles(again, p.root, nullptr);
            const uint32_t from = fromOldEnd ? kT0 + 299 * 60 + 1 : next.MainDTA.Last() + 1;
            ASSERT_TRUE(readInto(next, again, p.root, from));
            const TKVMergeResult r = next.InsertFilesAfterRead(again, true, false, nullptr);
            EXPECT_TRUE(r.Ok) << r.Error.toStdString();
            EXPECT_EQ(read(next.MainDTA.Path()).toHex(), ref.data.toHex());
            EXPECT_EQ(read(next.MainLOG.Path()).toHex(), ref.log.toHex());
            EXPECT_EQ(filesBelow(p.root), kMainFiles);
        }
    }
}

// A disk that fills up while a read appends, inside a record or an item
// and at their boundaries: the read stops, its merge under the full disk
// changes no main file, and once there is room again the next read (the
// same access counter) leaves every record and item in the main files once.
TEST(ReadMergeFaults, ADiskFullWhileAppendingLosesNothingOnTheNextRead) {
    const Reference ref;
    for (const auto &k : kAppendFaults) {
        SCOPED_TRACE(k.what);
        Project p;
        {
            std::optional<WriteFault> full;
            EXPECT_FALSE(
                readInto(p.files, p.target, p.root, 0, [&] { full.emplace(p.root + k.file, k.at, TFault::DiskFull); }));
            full.reset();
            // Nothing more fits on the disk for the merge.
            WriteFault rest(p.root, 0, TFault::DiskFull);
            EXPECT_FALSE(p.files.InsertFilesAfterRead(p.target, true, false, nullptr).Ok);
        }
        EXPECT_EQ(read(p.files.MainDTA.Path()), p.oldData);
        EXPECT_EQ(read(p.files.MainDEV.Path()), p.oldDev);

        TKVTarget again;
        device(again, 41, 2);
        TKVPointFiles next;
        next.InitMainFiles(again, p.root, nullptr);
        ASSERT_TRUE(readInto(next, again, p.root, next.MainDTA.Last() + 1));
        const TKVMergeResult r = next.InsertFilesAfterRead(again, true, false, nullptr);
        EXPECT_TRUE(r.Ok) << r.Error.toStdString();
        EXPECT_EQ(read(next.MainDTA.Path()).toHex(), ref.data.toHex());
        EXPECT_EQ(read(next.MainLOG.Path()).toHex(), ref.log.toHex());
        EXPECT_EQ(filesBelow(p.root), kMainFiles);
    }
}

namespace {

// What the merge of the project's read writes into the project: bytes and
// syncs, counted in an unbroken merge.
struct MergeWrites {
    int64_t bytes = 0;
    int syncs = 0;
    MergeWrites() {
        Project p;
        EXPECT_TRUE(readInto(p.files, p.target, p.root, 0));
        synctest::SyncProbe probe;
        WriteFault count(p.root, INT64_MAX, TFault::DiskFull);
        auto seen = std::make_shared<int>(0);
        probe.OnSync([seen, root = p.root](const QString &path, int64_t) {
            if ((path + "/").startsWith(root))
                ++*seen;
        });
        EXPECT_TRUE(p.files.InsertFilesAfterRead(p.target, true, false, nullptr).Ok);
        bytes = count.Bytes();
        syncs = *seen;
    }
};

constexpr int kWritePoints = 24;

// The project's recording opened again after a broken merge, with nothing
// new to read: its main files are whole and nothing else is left.
void ExpectWholeWhenOpenedAgain(const Project &p, const Reference &ref) {
    const QByteArray data = read(p.files.MainDTA.Path());
    EXPECT_TRUE(data == p.oldData || data == p.oldData + p.newData || data == ref.data)
        << "data file of " << data.size() << " bytes";
    TKVTarget again;
    device(again, 41, 2);
    TKVPointFiles next;
    next.InitMainFiles(again, p.root, nullptr);
    EXPECT_EQ(read(next.MainDTA.Path()).toHex(), ref.data.toHex());
    EXPECT_EQ(read(next.MainLOG.Path()).toHex(), ref.log.toHex());
    EXPECT_EQ(read(next.MainDEV.Path()), p.newDev);
    EXPECT_EQ(next.MainDTA.NumOfRec(), ref.data.size() / kRec);
    EXPECT_EQ(filesBelow(p.root), kMainFiles);
}

} // namespace

// A read killed at any write or any step that puts a file in place during
// its merge, late ones too (the actual log's cleaning, the log marks, the
// main log file, before the actual data file goes): when the recording is
// opened again, with no new data to read, its main files are complete and
// nothing the broken read made is left.
TEST(ReadMergeFaults, AKilledMergeIsCompletedWhenTheRecordingIsOpenedAgain) {
    const Reference ref;
    const MergeWrites total;
    ASSERT_GT(total.bytes, 0);
    ASSERT_GT(total.syncs, 6);
    struct Point {
        int64_t atByte;
        int atSync;
    };
    std::vector<Point> points;
    for (int k = 0; k < kWritePoints; ++k)
        points.push_back({total.bytes * k / kWritePoints, 0});
    for (int n = 1; n <= total.syncs; ++n)
        points.push_back({-1, n});
    for (const Point &pt : points) {
        SCOPED_TRACE(pt.atSync ? "at sync " + std::to_string(pt.atSync) : "at byte " + std::to_string(pt.atByte));
        Project p;
        const int status = faulttest::InChild([&] {
            if (!readInto(p.files, p.target, p.root, 0))
                return 1;
            std::unique_ptr<WriteFault> kill;
            std::unique_ptr<synctest::SyncProbe> probe;
            if (pt.atSync) {
                probe = std::make_unique<synctest::SyncProbe>();
                auto seen = std::make_shared<int>(0);
                probe->OnSync([seen, n = pt.atSync, root = p.root](const QString &path, int64_t) {
                    if ((path + "/").startsWith(root) && ++*seen == n)
                        ::kill(::getpid(), SIGKILL);
                });
            } else {
                kill = std::make_unique<WriteFault>(p.root, pt.atByte, TFault::Kill);
            }
            p.files.InsertFilesAfterRead(p.target, true, false, nullptr);
            return 0;
        });
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        ExpectWholeWhenOpenedAgain(p, ref);
        if (HasFailure())
            break;
    }
}

// A disk that fills up at any write of the merge, the log's too: the merge
// says so, and once there is room the recording opened again is whole.
TEST(ReadMergeFaults, AFullDiskInTheMergeIsMendedWhenTheRecordingIsOpenedAgain) {
    const Reference ref;
    const MergeWrites total;
    ASSERT_GT(total.bytes, 0);
    for (int k = 0; k < kWritePoints; ++k) {
        const int64_t at = total.bytes * k / kWritePoints;
        SCOPED_TRACE(at);
        Project p;
        ASSERT_TRUE(readInto(p.files, p.target, p.root, 0));
        TKVMergeResult r;
        {
            WriteFault full(p.root, at, TFault::DiskFull);
            r = p.files.InsertFilesAfterRead(p.target, true, false, nullptr);
        }
        EXPECT_FALSE(r.Ok);
        EXPECT_FALSE(r.Error.isEmpty());
        ExpectWholeWhenOpenedAgain(p, ref);
        if (HasFailure())
            break;
    }
}
