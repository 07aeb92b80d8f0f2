// The interval filter killed or stopped by a full disk at chosen writes
// into the recording's folder: before its first byte, after it, in the
// middle and before the last byte of the filtered file; and killed as it
// puts that file in place (its data synced, before the rename; just after
// the rename); with an older filtered file there or none. A kill runs in a
// child process of its own.
//
// What must hold: the device and data files stay byte for byte; the
// filtered file is the older one (or none), and only a kill after the
// rename leaves the new one, whole; a full disk ends the run with an
// error; the next run ends with OK and leaves nothing in the folder but
// the recording and its filtered file. Each cut runs twice: on a file
// system with unnamed temporary files (O_TMPFILE) and on one without them
// (FAT file systems of USB sticks, network shares), where a writer's
// temporary file has a name in the folder.

#include "DeviceTestUtil.h"
#include "device/KVFilter.h"
#include "tests/common/CommitKill.h"
#include "tests/device/WriteFault.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <fcntl.h>
#include <functional>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

using faulttest::CommitKill;
using faulttest::TCommitStep;
using faulttest::TFault;
using faulttest::WriteFault;

namespace {

// While set, open64 refuses unnamed temporary files as a file system
// without them does, so Qt's writers fall back to named ones.
bool gNoUnnamedTemp = false;

} // namespace

extern "C" int open64(const char *path, int flags, ...) {
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list args;
        va_start(args, flags);
        mode = mode_t(va_arg(args, int));
        va_end(args);
    }
    if (gNoUnnamedTemp && (flags & O_TMPFILE) == O_TMPFILE) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return int(::syscall(SYS_openat, AT_FDCWD, path, flags, mode));
}

namespace {

constexpr uint32_t kT0 = 900000000u; // a whole hour in device time

// The recording: the fixture's device file and a data file of records 10 s
// apart, some of them markers, with values that change from record to
// record.
struct Recording {
    limnoro::test::IsolatedHome home;
    QString folder, dev, kdl, fdl;

    Recording() {
        folder = home.path("L/L1234/01/");
        QDir().mkpath(folder);
        dev = folder + "AL123401.DEV";
        kdl = folder + "DL123401.KDL";
        fdl = folder + "DL123401.FDL";
        devtest::writeAll(dev,
                          devtest::readAll(limnoro::test::fixturePath("conversion/recording/L/L1234/AL123401.DEV")));
        TKVTarget t;
        EXPECT_TRUE(t.ReadFromFile(dev));
        const int channels = (t.READ.iRecSizeWithT - 4) / 2;
        QByteArray data;
        for (uint32_t i = 0; i < 3000; ++i) {
            const uint32_t time = (kT0 + i * 10) | (i % 97 == 5 ? 0x80000000u : 0u);
            for (int b = 0; b < 4; ++b)
                data.append(char(time >> (8 * b)));
            for (int c = 0; c < channels; ++c) {
                const uint16_t v = uint16_t((i * 37 + uint32_t(c) * 1000) % 60000);
                data.append(char(v & 0xFF));
                data.append(char(v >> 8));
            }
        }
        devtest::writeAll(kdl, data);
    }
};

// One whole run, stepped as the dialog's timer does; true when it ended
// with OK.
bool Filter(const Recording &r) {
    TKVFilter f;
    f.fPathDEV = r.dev;
    f.fPathDTA = r.kdl;
    f.fPathFDL = r.fdl;
    f.fInterval = 60;
    f.fFilterType = ftAverage;
    f.fTOffset = 0;
    f.fFrom = kFilterAllFrom;
    f.fTo = kFilterAllTo;
    bool ok = false;
    f.OnActionOK = [&](TKVAction *, int, int) { ok = true; };
    f.OnActionError = [&](TKVAction *, int, int) { ok = false; };
    f.Start();
    for (int steps = 0; f.Action >= 0 && steps < 1000000; ++steps)
        f.ExeHandler(kEvTimer);
    return ok;
}

std::map<QString, QByteArray> Files(const QString &folder) {
    std::map<QString, QByteArray> files;
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System))
        files[name] = devtest::readAll(folder + name);
    return files;
}

// Makes the files of a folder look as old as the leftovers of an earlier
// run: a temporary file younger than a few seconds is left alone, as its
// writer may just have made it.
void Age(const QString &folder) {
    const struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System))
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(folder + name).constData(), old, AT_SYMLINK_NOFOLLOW), 0);
}

struct TCut {
    const char *name;
    std::function<int64_t(int64_t)> bytes; // of the bytes a whole run writes
    std::optional<TCommitStep> step;
};

TEST(FilterKillSweep, EveryCutKeepsTheRecordingAndTheOlderFilteredFile) {
    Recording r;
    int64_t all = 0;
    {
        WriteFault count(r.folder, INT64_MAX / 2, TFault::DiskFull);
        ASSERT_TRUE(Filter(r));
        all = count.Bytes();
    }
    const QByteArray fresh = devtest::readAll(r.fdl);
    ASSERT_GT(all, 2);
    ASSERT_EQ(fresh.size(), all) << "the run writes the filtered file and nothing else";
    const QByteArray dev = devtest::readAll(r.dev);
    const QByteArray kdl = devtest::readAll(r.kdl);
    const QByteArray older = "an older filter run";

    const std::vector<TCut> cuts = {
        {"before the first byte", [](int64_t) { return 0; }, {}},
        {"after the first byte", [](int64_t) { return 1; }, {}},
        {"in the middle", [](int64_t n) { return n / 2; }, {}},
        {"before the last byte", [](int64_t n) { return n - 1; }, {}},
        {"before the rename", {}, TCommitStep::BeforeRename},
        {"after the rename", {}, TCommitStep::AfterRename},
    };
    for (const bool noUnnamed : {false, true})
        for (const TFault fault : {TFault::Kill, TFault::DiskFull})
            for (const TCut &cut : cuts)
                for (const bool withOlder : {true, false}) {
                    if (fault == TFault::DiskFull && cut.step)
                        continue;
                    SCOPED_TRACE(std::string(fault == TFault::Kill ? "kill " : "full disk ") + cut.name +
                                 (withOlder ? ", older filtered file there" : ", no filtered file there") +
                                 (noUnnamed ? ", no unnamed temporary files" : ""));
                    gNoUnnamedTemp = noUnnamed;
                    QFile::remove(r.fdl);
                    if (withOlder) {
                        ASSERT_TRUE(devtest::writeAll(r.fdl, older));
                    }
                    auto cutRun = [&]() -> int {
                        std::optional<WriteFault> atWrite;
                        std::optional<CommitKill> atCommit;
                        if (cut.step)
                            atCommit.emplace(r.folder, *cut.step);
                        else
                            atWrite.emplace(r.folder, cut.bytes(all), fault);
                        return Filter(r) ? 0 : 1;
                    };
                    if (fault == TFault::Kill) {
                        const int status = faulttest::InChild(cutRun);
                        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
                            << "the child was not killed; exit " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
                    } else {
                        EXPECT_EQ(cutRun(), 1) << "the run ended with OK";
                    }
                    if (fault == TFault::Kill && cut.step == TCommitStep::AfterRename)
                        EXPECT_EQ(devtest::readAll(r.fdl), fresh);
                    else if (withOlder)
                        EXPECT_EQ(devtest::readAll(r.fdl), older);
                    else
                        EXPECT_FALSE(QFile::exists(r.fdl));
                    EXPECT_EQ(devtest::readAll(r.dev), dev);
                    EXPECT_EQ(devtest::readAll(r.kdl), kdl);

                    Age(r.folder);
                    EXPECT_TRUE(Filter(r));
                    const std::map<QString, QByteArray> after = Files(r.folder);
                    const std::map<QString, QByteArray> expected = {
                        {"AL123401.DEV", dev}, {"DL123401.KDL", kdl}, {"DL123401.FDL", fresh}};
                    gNoUnnamedTemp = false;
                    EXPECT_TRUE(after == expected)
                        << "the folder holds " << after.size() << " files: "
                        << QStringList(QDir(r.folder).entryList(QDir::Files | QDir::Hidden)).join(' ').toStdString();
                }
}

} // namespace
