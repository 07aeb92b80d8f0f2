#include "DeviceTestUtil.h"
#include "device/KVFiles.h"

#include <QDir>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using devtest::readAll;
using devtest::writeAll;

namespace {

// Lowers the largest file size this process may write, so that writing the
// new file fails part-way as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lim = saved_;
        lim.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lim);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit saved_{};
    void (*oldHandler_)(int) = nullptr;
};

} // namespace

// A replacement written only in part is a failure: the old file stays, no
// temporary file is left, and the error is shown.
TEST(DevFileReplace, AWriteCutShortKeepsTheOldFile)
{
    limnoro::test::IsolatedHome home;
    QStringList boxes;
    TKVCustomFile::SetErrorBox([&boxes](const QString &, const QString &text) { boxes << text; });
    const QString dir = home.path("dev");
    QDir().mkpath(dir);
    const QString path = dir + "/AL00C801.DEV";
    const QByteArray old("KDL500 the device file before");
    ASSERT_TRUE(writeAll(path, old));
    TKVFileDEV dev;
    dev.SetPath(path);
    {
        FileSizeLimit limit(100);
        EXPECT_FALSE(dev.ReplaceWith(QByteArray(1000, 'x')));
    }
    EXPECT_EQ(readAll(path), old);
    EXPECT_EQ(QDir(dir).entryList(QDir::Files), QStringList{QStringLiteral("AL00C801.DEV")});
    EXPECT_EQ(boxes.size(), 1);
    EXPECT_TRUE(dev.ReplaceWith(QByteArray(1000, 'x')));
    EXPECT_EQ(readAll(path), QByteArray(1000, 'x'));
    TKVCustomFile::SetErrorBox(nullptr);
}
