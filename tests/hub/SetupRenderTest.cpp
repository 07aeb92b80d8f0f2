// Every page of the setup form, the format editor's tabs and every kind of
// wizard page, built by their render program in German and in English, have
// no cut text and no shared or stray mnemonic.

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(HubSetupRender, EveryPageInBothLanguagesHasNoCutTextAndNoMnemonicClash) {
    const QString path = QCoreApplication::applicationDirPath() + "/render_hub_setup";
    ASSERT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    QTemporaryDir out;
    QProcess p;
    p.start(path, {"--check-mnemonics", out.path()});
    constexpr int kRunMs = 240000; // generous: the machine may be loaded
    ASSERT_TRUE(p.waitForFinished(kRunMs));
    const QString stdOut = QString::fromLocal8Bit(p.readAllStandardOutput());
    EXPECT_EQ(p.exitCode(), 0) << stdOut.toStdString() << p.readAllStandardError().toStdString();
    EXPECT_TRUE(stdOut.contains("checked 58 windows, 0 findings")) << stdOut.toStdString();
}
