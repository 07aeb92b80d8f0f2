#include "DeviceTestUtil.h"
#include "device/KVFiles.h"
#include "tests/common/FileSizeLimit.h"

#include <QDir>
#include <gtest/gtest.h>

using devtest::readAll;
using devtest::writeAll;

using limnoro::test::FileSizeLimit;

// A replacement written only in part is a failure: the old file stays, no
// temporary file is left, and the error is shown.
TEST(DevFileReplace, AWriteCutShortKeepsTheOldFile) {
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
