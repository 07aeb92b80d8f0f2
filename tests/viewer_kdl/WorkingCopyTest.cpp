// The viewer's working copy of a recording holds the recording's valid
// records, not the bytes of its files: a damaged or sparse data file costs
// the temporary folder no more room than its records.

#include "programs/viewer_kdl/FileSet.h"

#include "tests/common/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

using namespace Viewer::KDL;

namespace {

constexpr int kRec = 14;             // record size of the probe fixture
constexpr uint32_t kT0 = 920000000u; // a device time in 2024

QByteArray records(uint32_t first, int count) {
    QByteArray out;
    for (int i = 0; i < count; ++i) {
        char rec[kRec] = {};
        const uint32_t t = first + uint32_t(i) * 60;
        for (int k = 0; k < 4; ++k)
            rec[k] = char((t >> (8 * k)) & 0xFF);
        rec[5] = char(i + 1);
        out.append(rec, kRec);
    }
    return out;
}

} // namespace

TEST(ViewerWorkingCopy, ASparseDataFileCopiesOnlyItsRecords) {
    limnoro::test::IsolatedHome home;
    TRecordingPaths project;
    ASSERT_TRUE(MakeRecordingPaths(home.path("project/"), "AL123401.DEV", project));
    QDir().mkpath(QFileInfo(project.DEV).path());
    QDir().mkpath(QFileInfo(project.KDL).path());
    ASSERT_TRUE(QFile::copy(limnoro::test::fixturePath("conversion/recording/L/L1234/AL123401.DEV"), project.DEV));
    // Records, a hole of never written bytes far larger than the records,
    // and records again.
    const QByteArray head = records(kT0, 10), tail = records(kT0 + 3600, 10);
    constexpr qint64 kHole = qint64(kRec) * (64 << 20); // 896 MiB of nothing
    {
        QFile f(project.KDL);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(head);
        ASSERT_TRUE(f.resize(head.size() + kHole));
        ASSERT_TRUE(f.seek(head.size() + kHole));
        f.write(tail);
    }
    // Files of this test may not grow past a megabyte: a copy of the
    // holes would fail.
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit lim = saved;
    lim.rlim_cur = 1 << 20;
    setrlimit(RLIMIT_FSIZE, &lim);
    TWorkingCopy copy;
    const bool made = copy.Create(home.path("temp/")) && copy.CopyDevice(project) && copy.CopyRecords(project, kRec);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    ASSERT_TRUE(made) << copy.LastError().toStdString();
    QFile c(copy.Paths().KDL);
    ASSERT_TRUE(c.open(QIODevice::ReadOnly));
    EXPECT_EQ(c.readAll(), head + tail);
    EXPECT_EQ(QFileInfo(project.KDL).size(), head.size() + kHole + tail.size()); // the stored file as it was
}
