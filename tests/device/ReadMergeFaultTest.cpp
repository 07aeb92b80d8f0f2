// The merge of a read into the measurement point's main files under a full
// disk and a kill at chosen writes: the main files stay as they were or are
// complete, and the next read merges what the broken one left and leaves
// nothing behind.

#include "base/KVFileTools.h"
#include "device/KVPointFiles.h"
#include "device/KVTarget.h"
#include "tests/device/WriteFault.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <csignal>
#include <sys/wait.h>

using faulttest::TFault;
using faulttest::WriteFault;

namespace {

constexpr int kRec = 8;
constexpr uint32_t kT0 = 900000000;

void device(TKVTarget &t, int32_t access, uint32_t sensorWord)
{
    t.MAIN.iTypeID = 3;
    t.MAIN.iSerialID = 200;
    t.READ.iRecSize = kRec - 4;
    t.READ.iRecSizeWithT = kRec;
    t.READ.iRecCount = 7;
    t.READ.iAccCount = access;
    // Something that makes one device file differ from the next.
    t.READ.INFO.sName = QStringLiteral("Read %1").arg(sensorWord);
}

QByteArray records(uint32_t first, int count)
{
    QByteArray b;
    for (int i = 0; i < count; ++i) {
        const uint32_t t = first + uint32_t(i) * 60;
        for (int k = 0; k < 4; ++k)
            b.append(char((t >> (8 * k)) & 0xFF));
        b.append(char(i & 0xFF)).append(char(i >> 8)).append(char(7)).append(char(0));
    }
    return b;
}

void write(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

QByteArray read(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QStringList filesBelow(const QString &folder)
{
    QStringList out;
    const QDir dir(folder);
    for (const QFileInfo &fi : dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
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

    Project()
    {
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
    void StartRead()
    {
        files.InitActualFiles(target, root, nullptr);
        write(files.ActualDTA.Path(), newData);
    }
};

} // namespace

// A disk that fills up at the device file, the cleaning or the merge: the
// main files are the ones before the read, the read stays in "NEW/" for the
// next merge, and no temporary file is left.
TEST(ReadMergeFaults, AFullDiskLeavesTheMainFilesAsTheyWere)
{
    Project probe;
    const int64_t devBytes = probe.newDev.size(), newBytes = probe.newData.size(), oldBytes = probe.oldData.size();
    for (const int64_t at : {int64_t(0), devBytes / 2, devBytes + 10, devBytes + newBytes / 2,
                             devBytes + newBytes + oldBytes / 2}) {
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
TEST(ReadMergeFaults, AKillAtAnyWriteIsMendedByTheNextRead)
{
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
        TKVTarget next;
        device(next, 42, 3);
        TKVPointFiles files;
        files.InitMainFiles(next, p.root, nullptr);
        files.InitActualFiles(next, p.root, nullptr);
        const QByteArray third = records(kT0 + 500 * 60, 50);
        write(files.ActualDTA.Path(), third);
        const TKVMergeResult r = files.InsertFilesAfterRead(next, true, false, nullptr);
        EXPECT_TRUE(r.Ok) << r.Error.toStdString();
        EXPECT_EQ(read(files.MainDTA.Path()), p.oldData + p.newData + third);
        EXPECT_EQ(filesBelow(p.root), QStringList({"L/L00C8/07/DL00C807.KDL", "L/L00C8/AL00C807.DEV"}));
    }
}

// An actual data file of a read that still runs is no leftover: another
// program's merge leaves it alone.
TEST(ReadMergeFaults, TheActualFileOfARunningReadIsNotTaken)
{
    Project p;
    p.StartRead();
    TKVTarget other;
    device(other, 42, 3);
    TKVPointFiles second;
    second.InitMainFiles(other, p.root, nullptr);
    second.InitActualFiles(other, p.root, nullptr);
    const QByteArray running = records(kT0 + 600 * 60, 10);
    write(second.ActualDTA.Path(), running);
    ASSERT_TRUE(p.files.InsertFilesAfterRead(p.target, true, false, nullptr).Ok);
    EXPECT_EQ(read(second.ActualDTA.Path()), running);
    EXPECT_EQ(read(p.files.MainDTA.Path()), p.oldData + p.newData);
    ASSERT_TRUE(second.InsertFilesAfterRead(other, true, false, nullptr).Ok);
    EXPECT_EQ(read(p.files.MainDTA.Path()), p.oldData + p.newData + running);
    EXPECT_FALSE(QFileInfo::exists(second.ActualDTA.Path()));
}
