// Every window and dialog of the handheld-transfer program, built by its
// render program in German and in English, has no cut text and no shared or
// stray mnemonic.

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(HandheldRender, EveryWindowInBothLanguagesHasNoCutTextAndNoMnemonicClash) {
    const QString path = QCoreApplication::applicationDirPath() + "/render_handheld";
    ASSERT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    QTemporaryDir out;
    QProcess p;
    p.setProgram(path);
    p.setArguments({"--check-mnemonics", out.path()});
    p.start();
    constexpr int kRunMs = 240000; // generous: the machine may be loaded
    ASSERT_TRUE(p.waitForFinished(kRunMs));
    const QString stdOut = QString::fromLocal8Bit(p.readAllStandardOutput());
    EXPECT_EQ(p.exitCode(), 0) << QString::fromLocal8Bit(p.readAllStandardError()).toStdString();
    EXPECT_TRUE(stdOut.contains("checked 14 windows")) << stdOut.toStdString();
}
