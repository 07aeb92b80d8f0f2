/*
 * Checks that the test home redirects the user's folders and puts HOME back afterwards, and that
 * built programs carry the same version as the suite text.
 */
#include "platform/KVFileVersion.h"
#include "tests/common/TestEnv.h"

#include <QDir>
#include <QStandardPaths>
#include <gtest/gtest.h>

using limnoro::test::IsolatedHome;

TEST(TestIsolation, FoldersPointIntoAFreshTemporaryRootAndAreRestored) {
    const QByteArray before = qgetenv("HOME");
    {
        // The inner block ends this object's life, so the comparison after it sees what its
        // destructor restored.
        IsolatedHome home;
        EXPECT_EQ(qEnvironmentVariable("HOME"), home.home());
        EXPECT_TRUE(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).startsWith(home.root()));
        EXPECT_TRUE(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).startsWith(home.root()));
        EXPECT_TRUE(QDir(home.systemConfigDir()).exists());
    }
    EXPECT_EQ(qgetenv("HOME"), before);
}

// Two dots mean three parts, as in 1.2.3, the form the next test builds from Major, Minor and
// Release.
TEST(Version, TextComesFromTheProjectVersion) { EXPECT_TRUE(kvplatform::SuiteVersionText().count('.') == 2); }

TEST(Version, EveryProgramOfTheSuiteCarriesTheVersionStamp) {
    const QStringList programs =
        QDir(limnoro::test::binDir())
            .entryList({"LimnoroNG.*", "probe_sim", "mdl_sim"}, QDir::Files | QDir::Executable);
    // Without programs the loop would check nothing and still pass, so the test reports itself as
    // skipped.
    if (programs.isEmpty())
        GTEST_SKIP() << "no program built yet";
    for (const QString &p : programs) {
        kvplatform::TFileVersion v;
        EXPECT_TRUE(kvplatform::ReadFileVersion(limnoro::test::binDir() + "/" + p, v)) << p.toStdString();
        EXPECT_EQ(QString("%1.%2.%3").arg(v.Major).arg(v.Minor).arg(v.Release), kvplatform::SuiteVersionText());
    }
}
