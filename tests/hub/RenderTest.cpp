// Every window of the hub, built by its render program in German and in
// English with the states it shows, has no cut text and no shared or stray
// mnemonic.

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(HubRender, EveryWindowInBothLanguagesHasNoCutTextAndNoMnemonicClash) {
    const QString path = QCoreApplication::applicationDirPath() + "/render_hub";
    ASSERT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    QTemporaryDir out;
    QProcess p;
    p.setProgram(path);
    p.setArguments({"--check-mnemonics", out.path()});
    p.start();
    constexpr int kRunMs = 240000; // generous: the machine may be loaded
    ASSERT_TRUE(p.waitForFinished(kRunMs));
    const QString stdOut = QString::fromLocal8Bit(p.readAllStandardOutput());
    const QString stdErr = QString::fromLocal8Bit(p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), 0) << stdErr.toStdString();
    // 24 windows and the 7 menus and submenus of the main window, in each language
    EXPECT_TRUE(stdOut.contains("checked 38 windows")) << stdOut.toStdString();
}
