#include "base/KVSysVar.h"
#include "base/KVVersion.h"
#include "platform/KVFileVersion.h"
#include "tests/common/TestEnv.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using limnoro::test::IsolatedHome;

TEST(SysVar, SpecialFoldersComeWithoutTrailingSeparator) {
    IsolatedHome home;
    EXPECT_EQ(GetSpecialFolderPath(CSIDL_PERSONAL), home.home() + "/Documents");
    EXPECT_EQ(GetSpecialFolderPath(CSIDL_LOCAL_APPDATA), home.dataHome());
    // The machine-wide data folder is writable here (as /usr/local/share is
    // for root), yet the common folder stays the user's own.
    ASSERT_TRUE(QFileInfo(home.machineDataDir()).isWritable());
    EXPECT_EQ(GetSpecialFolderPath(CSIDL_COMMON_DOCUMENTS), home.dataHome());
    EXPECT_EQ(GetSpecialFolderPath(12345), "");

    // No writable machine-wide data folder: the user's own data folder.
    qputenv("XDG_DATA_DIRS", home.path("missing/share").toLocal8Bit());
    EXPECT_EQ(GetSpecialFolderPath(CSIDL_COMMON_DOCUMENTS), home.dataHome());
}

TEST(Version, FileVersionTextComesFromTheStampOfTheFile) {
    IsolatedHome home;
    const kvplatform::TFileVersion suite = kvplatform::SuiteVersion();
    const QString own = QCoreApplication::applicationFilePath();
    EXPECT_EQ(GetFileVersionStr(own, false), kvplatform::SuiteVersionText());
    EXPECT_EQ(GetFileVersionStr(own, true),
              QString("%1 (Build %2)").arg(kvplatform::SuiteVersionText()).arg(suite.Build));

    // Built at run time, so this test program does not carry the stamps itself.
    const QByteArray lead = QByteArray("\x7F") + "KVVERSION" + "INFO=";
    const QByteArray nul(1, '\0');
    struct Case {
        QByteArray content;
        const char *withBuild;
        const char *without;
    };
    const Case cases[] = {
        {"\x01junk" + lead + "2.4.1.317" + nul + "more", "2.4.1 (Build 317)", "2.4.1"},
        {lead + nul + lead + "3.0.0.1" + nul, "3.0.0 (Build 1)", "3.0.0"},
        {"plain text without any stamp", "0", "0"},
        {lead + "1.2.3" + nul, "0", "0"},       // three parts only
        {lead + "1.2.3.99999" + nul, "0", "0"}, // a part beyond 16 bits
        {lead + "1.2.3.4", "0", "0"},           // cut off
        {"", "0", "0"},
    };
    int n = 0;
    for (const auto &c : cases) {
        const QString path = home.path(QString("tmp/file%1.bin").arg(n++));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.content);
        f.close();
        EXPECT_EQ(GetFileVersionStr(path, true), c.withBuild) << n;
        EXPECT_EQ(GetFileVersionStr(path, false), c.without) << n;
    }
    EXPECT_EQ(GetFileVersionStr(home.path("tmp/missing"), true), "0");
}

TEST(Version, OperatingSystemVersionIsReadAtStart) {
    EXPECT_FALSE(OSVersionInfo().SystemName.isEmpty());
    EXPECT_GT(OSVersionInfo().Major, 0);
}
