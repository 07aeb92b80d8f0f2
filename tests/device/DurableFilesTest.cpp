// What a read appended reaches the disk as a group: about once a second
// while the read goes on, and all of it before the read reports its end.
// What a rewrite put in place is on the disk before the call returns.
#include "base/KVFileTools.h"
#include "device/KVFiles.h"
#include "tests/common/TestEnv.h"
#include "tests/device/ProbeSimFixture.h"
#include "tests/device/SyncProbe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/mman.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using End = limnoro::sim::SimProbeLink::End;

// Builds one 8-byte record: the time in bytes 0 to 3 and the value in bytes 4 and 5, both low byte
// first, with bytes 6 and 7 left zero. Rec(1000, 7) gives E8 03 00 00 07 00 00 00.
QByteArray Rec(uint32_t time, uint16_t value) {
    QByteArray r(8, '\0');
    for (int i = 0; i < 4; ++i)
        r[i] = char((time >> (8 * i)) & 0xFF);
    r[4] = char(value & 0xFF);
    r[5] = char(value >> 8);
    return r;
}

// Qt returns an empty string here when the path does not exist, so this suits folders and files
// already made. Before a file is created, use CanonicalNew, which resolves just the folder.
QString Canonical(const QString &path) { return QFileInfo(path).canonicalFilePath(); }

// The name /proc gives a file that may not exist yet.
QString CanonicalNew(const QString &folder, const QString &name) { return Canonical(folder) + QLatin1Char('/') + name; }

int Count(const QStringList &events, const QString &event) {
    return int(std::count(events.begin(), events.end(), event));
}

// Runs each way of appending twice on the same path and compares the syncs the probe saw with the
// file's final size. The cases differ only in the append call and the record size, so another way
// of appending needs just another row.
TEST(DurableFiles, AppendsAreSyncedAsAGroupAndAllOfThemWhenFinished) {
    limnoro::test::IsolatedHome home;
    const QString folder = home.path("rec/");
    QDir().mkpath(folder);
    const struct {
        const char *what;
        const char *name;
        int recSize;
        std::function<bool(TKVFileLOG &, uint32_t)> append;
    } cases[] = {
        {"record", "DL00C801.005", 8, [](TKVFileLOG &f, uint32_t t) { return f.AddRecord(Rec(t, 1)); }},
        {"reply block", "DL00C802.005", 8,
         [](TKVFileLOG &f, uint32_t t) {
             // Both records carry the same time and go in as one 16-byte block, so each call adds
             // two records.
             const QByteArray two = Rec(t, 1) + Rec(t, 2);
             return f.AddBufferByPointer(int32_t(two.size()), two.constData());
         }},
        {"log item", "LL00C801.TMP", 32,
         [](TKVFileLOG &f, uint32_t t) {
             TKVFileLOGItem item;
             item.SetTime(t);
             return f.AddItem(item);
         }},
        {"plain append", "DL00C803.005", 8,
         [](TKVFileLOG &f, uint32_t t) {
             const QByteArray r = Rec(t, 1);
             return f.AddBuffer(r.constData(), int32_t(r.size()));
         }},
    };
    constexpr int kAppends = 10;
    for (const auto &c : cases) {
        const QString path = folder + c.name;
        const QString canonical = CanonicalNew(folder, c.name);
        // The second round continues after the first in time: round 0 appends times 1000 to 1009,
        // round 1 appends 1100 to 1109.
        for (int round = 0; round < 2; ++round) { // a new file, then an existing one
            SCOPED_TRACE(std::string(c.what) + (round ? ", existing file" : ", new file"));
            synctest::SyncProbe probe;
            TKVFileLOG f;
            f.SetPath(path);
            f.Init(c.recSize);
            for (int k = 0; k < kAppends; ++k)
                ASSERT_TRUE(c.append(f, uint32_t(1000 + 100 * round + k)));
            ASSERT_TRUE(f.FinishWrites()) << f.LastError().toStdString();
            const QStringList events = probe.Events();
            const QString text = events.join(" | ");
            // One sync by the helper while appending at most, one at the end.
            EXPECT_GE(Count(events, "fdatasync " + canonical), 1) << text.toStdString();
            EXPECT_LE(Count(events, "fdatasync " + canonical), 2) << text.toStdString();
            // Equal sizes mean the last sync came after the last write. A sync count alone would
            // not show that.
            EXPECT_EQ(probe.SyncedSize(canonical), QFileInfo(path).size()) << text.toStdString();
            // Creating a file adds a name to its folder, and that name survives a power cut only
            // once the folder is synced too. An existing file has its name there already, so round
            // 1 does not ask for it.
            if (round == 0) {
                EXPECT_TRUE(events.contains("fsync " + Canonical(folder))) << text.toStdString();
            }
            // Nothing is left to sync.
            const int before = int(events.size());
            EXPECT_TRUE(f.FinishWrites());
            EXPECT_EQ(int(probe.Events().size()), before);
        }
    }
}

TEST(DurableFiles, WhileAReadGoesOnItsBytesAreSyncedAboutOnceASecond) {
    limnoro::test::IsolatedHome home;
    const QString path = home.path("DL00C801.005");
    const QString canonical = CanonicalNew(home.path(""), "DL00C801.005");
    synctest::SyncProbe probe(true);
    // Syncs can be reported from a helper thread while this one appends, so syncs is touched only
    // under this lock as long as appending goes on.
    std::mutex m;
    std::vector<std::pair<Clock::time_point, int64_t>> syncs;
    probe.OnSync([&](const QString &p, int64_t size) {
        if (p != canonical)
            return;
        const std::lock_guard<std::mutex> g(m);
        syncs.emplace_back(Clock::now(), size);
    });
    TKVFileDTA f;
    f.SetPath(path);
    f.Init(8);
    const auto t0 = Clock::now();
    uint32_t t = 1000;
    while (Clock::now() - t0 < std::chrono::milliseconds(2600)) {
        ASSERT_TRUE(f.AddRecord(Rec(t++, 7)));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The copy is taken before FinishWrites, so the closing sync does not count towards the limits
    // below.
    decltype(syncs) during;
    {
        const std::lock_guard<std::mutex> g(m);
        during = syncs;
    }
    // At the start, after one and after two seconds.
    EXPECT_GE(during.size(), 2u);
    EXPECT_LE(during.size(), 4u);
    for (size_t i = 1; i < during.size(); ++i) {
        // 950 ms is slightly under a second, which leaves room for jitter between a sync and the
        // moment its callback reads the clock.
        EXPECT_GE(during[i].first - during[i - 1].first, std::chrono::milliseconds(950)) << i;
        // Each sync must cover more bytes than the one before, as records arrive every few
        // milliseconds.
        EXPECT_GT(during[i].second, during[i - 1].second) << i;
    }
    ASSERT_TRUE(f.FinishWrites());
    // t starts at 1000 and rises by one per record, so t - 1000 is the number of records: t = 1400
    // would mean 400 records and 3200 bytes.
    EXPECT_EQ(probe.SyncedSize(canonical), int64_t(t - 1000) * 8);
}

// What a reading process shares with the test: what it has appended when,
// and what its (stubbed) syncs covered.
struct TKilledRead {
    std::atomic<int64_t> durable{0};       // bytes of the data file covered by a sync
    std::atomic<bool> folderSynced{false}; // the new file's name is on the disk
    // Number of filled entries in sample. The child stores an entry first and raises this
    // afterwards, so entries 0 to samples - 1 are complete even if it is killed while writing the
    // next one.
    std::atomic<int> samples{0};
    struct {
        int64_t ns; // steady clock
        int64_t bytes;
    } sample[4096];
};

// A forked child appends records and notes its progress in shared memory until the parent kills
// it. The parent then checks two things: the file holds every noted write, and the syncs covered
// everything older than lossWindow.
TEST(DurableFiles, AReadKilledAtAnyPointLosesAtMostItsLastSecond) {
    // Bytes written in the last interval may be lost to a power cut; a
    // killed process loses none of its writes.
    const auto lossWindow = std::chrono::milliseconds(TKVCustomFile::kAppendSyncIntervalMs + 500);
    for (const int killAfterMs : {250, 1400, 2700}) {
        SCOPED_TRACE(killAfterMs);
        limnoro::test::IsolatedHome home;
        const QString path = home.path("DL00C801.005");
        const QString canonical = CanonicalNew(home.path(""), "DL00C801.005");
        const QString canonicalFolder = Canonical(home.path(""));
        // The mapping must be shared and made before the fork. Ordinary memory would be copied for
        // the child, and its notes would be lost with it.
        void *mem = ::mmap(nullptr, sizeof(TKilledRead), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(mem, MAP_FAILED);
        auto *shared = new (mem) TKilledRead;
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child leaves only through _exit, which skips the destructors and exit handlers it
        // inherited from the test process. Either exit also makes WIFSIGNALED false in the parent,
        // so a failed append does not pass unnoticed.
        if (child == 0) {
            synctest::SyncProbe probe(true);
            probe.OnSync([&](const QString &p, int64_t size) {
                if (p == canonical)
                    shared->durable = std::max<int64_t>(shared->durable, size);
                else if (p == canonicalFolder)
                    shared->folderSynced = true;
            });
            TKVFileDTA f;
            f.SetPath(path);
            f.Init(8);
            int64_t bytes = 0;
            // The table bounds the loop. At 2 ms or more per record, 4096 entries last over 8
            // seconds, well beyond the longest wait of 2700 ms.
            for (uint32_t t = 1000; shared->samples < 4096; ++t) {
                if (!f.AddRecord(Rec(t, 3)))
                    ::_exit(2);
                bytes += 8;
                const int i = shared->samples;
                // The time is read after AddRecord has returned, so the bytes noted were already
                // appended at that moment.
                shared->sample[i] = {Clock::now().time_since_epoch().count(), bytes};
                shared->samples = i + 1;
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            ::_exit(0);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(killAfterMs));
        // Read before the signal is sent, so any delay in the kill makes the limit below earlier
        // and asks for less, not more.
        const auto killedAt = Clock::now();
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));
        const int n = shared->samples;
        ASSERT_GT(n, 0);
        // The process's writes are all in the file, whole records only.
        const int64_t size = QFileInfo(path).size();
        // The file may be ahead of the notes: a child killed between AddRecord and its note
        // leaves, say, 808 bytes in the file with 800 noted.
        EXPECT_GE(size, shared->sample[n - 1].bytes);
        EXPECT_EQ(size % 8, 0);
        // A power cut now keeps all that was appended before the last second.
        int64_t mustKeep = 0;
        // Samples are in time order, so the loop stops at the first one inside the window. With a
        // window of 1500 ms, a kill after 2700 ms demands roughly what the first 1200 ms appended,
        // while a kill after 250 ms leaves mustKeep at 0.
        const int64_t limit = (killedAt - lossWindow).time_since_epoch().count();
        for (int i = 0; i < n && shared->sample[i].ns <= limit; ++i)
            mustKeep = shared->sample[i].bytes;
        // Synced data counts for nothing until the folder is synced, since the new file's name
        // could still be lost.
        const int64_t kept = shared->folderSynced ? shared->durable.load() : 0;
        EXPECT_GE(kept, mustKeep) << "appended " << shared->sample[n - 1].bytes;
        // Placement new built the object inside the mapping, so it is destroyed by hand before the
        // memory is unmapped.
        shared->~TKilledRead();
        ::munmap(mem, sizeof(TKilledRead));
    }
}

} // namespace

// A read's end is reported only once everything it stored is on the disk:
// after a complete read as after a probe that vanished in the middle of it,
// and a read stopped from outside has synced when Stop returns.
namespace limnoro::test {

namespace {

// Copies the simulated probe's type, version and record size into the target before a ReadRig is
// built on it. iRecSizeWithT is four bytes above iRecSize, so 4 gives 8.
void Known(TKVTarget &t, const sim::SimProbe &p) {
    t.MAIN.iTypeID = p.cfg.typeId;
    t.MAIN.iVersion = p.cfg.version;
    t.READ.iRecSize = p.cfg.RecSize();
    t.READ.iRecSizeWithT = static_cast<uint16_t>(p.cfg.RecSize() + 4);
}

} // namespace

class ReadEnd : public ProbeSimTest {};

// The checks run inside the callbacks, at the moment the end is reported. Checking after Run
// returns would let a sync that came too late pass.
TEST_F(ReadEnd, IsReportedOnlyWhenAllThatWasStoredIsOnTheDisk) {
    const struct {
        const char *what;
        bool vanish;
        End end;
    } cases[] = {{"complete read", false, End::OK}, {"probe vanishes", true, End::Error}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        port.Locked([&](sim::SimProbe &p) {
            // The port is shared by both cases, so faults are cleared before one is added.
            p.ClearFaults();
            if (c.vanish)
                p.AddFault({sim::SimFault::Vanish, 132, 3, 1});
            return 0;
        });
        Known(target, port.Snapshot());
        const QString name = c.vanish ? QStringLiteral("vanish") : QStringLiteral("full");
        ReadRig rig(home, target, name);
        synctest::SyncProbe probe;
        const QString folder = Canonical(home.path(""));
        // Stays false if neither callback fires, in which case none of the checks in the lambda
        // would have run.
        bool checked = false;
        auto check = [&](TKVAction *, int, int) {
            checked = true;
            ASSERT_TRUE(QFileInfo::exists(rig.dta.Path()));
            for (const TKVFileDTA *f : {static_cast<TKVFileDTA *>(&rig.dta), static_cast<TKVFileDTA *>(&rig.log)}) {
                if (!QFileInfo::exists(f->Path()))
                    continue; // no log item came
                EXPECT_EQ(probe.SyncedSize(Canonical(f->Path())), QFileInfo(f->Path()).size())
                    << f->Path().toStdString();
            }
            EXPECT_TRUE(probe.Events().contains("fsync " + folder));
        };
        // Both outcomes get the same check; which of them occurred is told by the value Run
        // returns.
        rig.read.OnActionOK = check;
        rig.read.OnActionError = check;
        EXPECT_EQ(link.Run(rig.read, 90000), c.end);
        EXPECT_TRUE(checked);
        if (c.vanish) {
            // Shows that the probe vanished after some data was stored. With an empty file the
            // size comparison would prove little.
            EXPECT_GT(QFileInfo(rig.dta.Path()).size(), 0);
        }
    }
}

// Fills the rig's two files directly, without running a read over the link, and never calls
// FinishWrites itself. Whatever the probe sees synced up to the last record is therefore due to
// the file code and Stop.
TEST(ReadStop, SyncsWhatTheReadStoredBeforeItReturns) {
    IsolatedHome home;
    TKVTarget target;
    ReadRig rig(home, target, "stopped");
    synctest::SyncProbe probe(true);
    rig.dta.Init(8);
    for (uint32_t t = 1000; t < 1010; ++t)
        ASSERT_TRUE(rig.dta.AddRecord(Rec(t, 5)));
    TKVFileLOGItem item;
    item.SetTime(1005);
    rig.log.Init(32);
    ASSERT_TRUE(rig.log.AddItem(item));
    rig.read.Stop();
    for (const TKVCustomFile *f : {static_cast<TKVCustomFile *>(&rig.dta), static_cast<TKVCustomFile *>(&rig.log)})
        EXPECT_EQ(probe.SyncedSize(Canonical(f->Path())), QFileInfo(f->Path()).size()) << f->Path().toStdString();
}

} // namespace limnoro::test

namespace {

// Both ways of rewriting must leave the same trail: the temporary file's data synced, the rename
// onto the target, then the folder synced. The cases run in turn on one target, so MergeDataFile
// starts from what AddFile left.
TEST(DurableFiles, ARewriteIsSyncedThenRenamedThenItsFolderSynced) {
    limnoro::test::IsolatedHome home;
    const QString folder = home.path("rec/");
    QDir().mkpath(folder);
    const QString target = folder + "DL00C801.KDL", source = home.path("DL00C801.005");
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Rec(1000, 1) + Rec(1002, 2));
    }
    {
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Time 1001 lies between the target's 1000 and 1002, so keeping the records in time order
        // takes more than an append.
        f.write(Rec(1001, 3));
    }
    const QString canonicalFolder = Canonical(folder);
    const struct {
        const char *what;
        std::function<bool()> rewrite;
    } cases[] = {
        {"AddFile",
         [&] {
             TKVFileDTA f;
             f.SetPath(target);
             return f.AddFile(source, 8);
         }},
        {"MergeDataFile", [&] { return MergeDataFile(target, source, 8); }},
    };
    for (const auto &c : cases) {
        synctest::SyncProbe probe;
        ASSERT_TRUE(c.rewrite()) << c.what;
        const QStringList events = probe.Events();
        const QString text = events.join(" | ");
        int renameAt = -1;
        QString temp;
        // Finds the rename onto the target and cuts out its source name. In "rename /a/x -> /a/y"
        // the prefix takes 7 characters and the arrow starts at 11, so 4 characters are taken:
        // /a/x. If several match, the last one counts.
        for (int i = 0; i < events.size(); ++i)
            if (events[i].startsWith("rename ") && events[i].endsWith(" -> " + Canonical(target))) {
                renameAt = i;
                temp = events[i].mid(7, events[i].indexOf(" -> ") - 7);
            }
        ASSERT_GE(renameAt, 0) << c.what << ": " << text.toStdString();
        EXPECT_TRUE(IsReplaceTempName(QFileInfo(temp).fileName(), TKVReplaceKind::Record)) << temp.toStdString();
        // Only events before the rename are searched. Renaming first could leave the target's name
        // on data that a power cut then loses.
        EXPECT_TRUE(events.mid(0, renameAt).contains("fdatasync " + temp)) << c.what << ": " << text.toStdString();
        // The rename is itself a change to the folder, so only a folder sync after it makes the
        // new content last under the target's name.
        EXPECT_TRUE(events.mid(renameAt + 1).contains("fsync " + canonicalFolder))
            << c.what << ": " << text.toStdString();
    }
}

} // namespace
