#include "tests/common/TestEnv.h"
#include "platform/KVFileVersion.h"

#include <QDir>
#include <QStandardPaths>
#include <gtest/gtest.h>

using limnoro::test::IsolatedHome;

TEST(TestIsolation, FoldersPointIntoAFreshTemporaryRootAndAreRestored) {
    const QByteArray before = qgetenv("HOME");
    {
        IsolatedHome home;
        EXPECT_EQ(qEnvironmentVariable("HOME"), home.home());
        EXPECT_TRUE(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                        .startsWith(home.root()));
        EXPECT_TRUE(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                        .startsWith(home.root()));
        EXPECT_TRUE(QDir(home.systemConfigDir()).exists());
    }
    EXPECT_EQ(qgetenv("HOME"), before);
}

TEST(Version, TextComesFromTheProjectVersion) {
    EXPECT_TRUE(kvplatform::SuiteVersionText().count('.') == 2);
}
