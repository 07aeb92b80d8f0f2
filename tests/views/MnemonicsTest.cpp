// Over every window the render programs build, in either language: no two
// controls of one window answer to the same Alt+letter, and no label or
// button cuts its text.

#include "tests/tools/RenderCheck.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <gtest/gtest.h>

TEST(Mnemonics, TheCheckFindsSharedKeysAndStrayAmpersandsOfVisibleControlsOnly) {
    EXPECT_EQ(rendercheck::MnemonicOf("&Delete"), QChar('D'));
    EXPECT_EQ(rendercheck::MnemonicOf("De&lete"), QChar('L'));
    EXPECT_EQ(rendercheck::MnemonicOf("Save && &quit"), QChar('Q'));
    EXPECT_TRUE(rendercheck::MnemonicOf("Fish && chips").isNull());

    QWidget w;
    auto *lay = new QVBoxLayout(&w);
    auto *tabs = new QTabWidget;
    auto *page1 = new QWidget, *page2 = new QWidget;
    auto *p1 = new QVBoxLayout(page1);
    auto *p2 = new QVBoxLayout(page2);
    p1->addWidget(new QPushButton("&Delete"));
    p2->addWidget(new QPushButton("&Remove")); // on the hidden page: no clash with "&Read"
    tabs->addTab(page1, "&Data loggers / probes");
    tabs->addTab(page2, "&Connections");
    lay->addWidget(tabs);
    lay->addWidget(new QCheckBox("&Read"));
    auto *edit = new QLineEdit;
    auto *label = new QLabel("&Name");
    label->setBuddy(edit);
    lay->addWidget(label);
    lay->addWidget(edit);
    lay->addWidget(new QLabel("&Port")); // leads nowhere: shows "&Port"
    lay->addWidget(new QPushButton("&Nothing"));
    w.show();
    const QStringList f = rendercheck::MnemonicFindings(&w);
    ASSERT_EQ(f.size(), 3) << f.join('\n').toStdString();
    EXPECT_TRUE(f.join('\n').contains("Alt+D is taken by \"Data loggers / probes\", \"Delete\"") ||
                f.join('\n').contains("Alt+D is taken by \"Delete\", \"Data loggers / probes\""));
    EXPECT_TRUE(f.join('\n').contains("Alt+N"));
    EXPECT_TRUE(f.join('\n').contains("label \"&Port\""));
    EXPECT_FALSE(f.join('\n').contains("Alt+R"));
}

TEST(Mnemonics, TheCheckFindsCutTexts) {
    QWidget w;
    auto *lay = new QVBoxLayout(&w);
    auto *cut = new QLabel("COM/USB-Schnittstelle:");
    cut->setFixedWidth(60);
    auto *fits = new QLabel("Port:");
    auto *button = new QPushButton("Sonde / Datenlogger zuweisen");
    button->setFixedWidth(50);
    lay->addWidget(cut);
    lay->addWidget(fits);
    lay->addWidget(button);
    w.show();
    const QStringList f = rendercheck::CutTexts(&w);
    ASSERT_EQ(f.size(), 2) << f.join('\n').toStdString();
    EXPECT_TRUE(f[0].contains("COM/USB-Schnittstelle:"));
    EXPECT_TRUE(f[1].contains("Sonde / Datenlogger zuweisen"));
}

// Each render program builds its windows in German and in English (with
// the pages and states it shows) and checks every one of them.
TEST(Mnemonics, EveryWindowOfTheRenderProgramsInBothLanguages) {
    const QString dir = QCoreApplication::applicationDirPath();
    QTemporaryDir out;
    for (const char *program : {"render_base", "render_devicedb", "render_views", "render_views_more"}) {
        const QString path = dir + "/" + program;
        ASSERT_TRUE(QFileInfo::exists(path)) << path.toStdString();
        QProcess p;
        p.setProgram(path);
        p.setArguments({"--check-mnemonics", out.path()});
        p.start();
        constexpr int kRunMs = 240000; // generous: the machine may be loaded
        ASSERT_TRUE(p.waitForFinished(kRunMs)) << program;
        const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        EXPECT_EQ(p.exitCode(), 0) << program << "\n" << err.toStdString();
        EXPECT_TRUE(out.contains("checked ")) << program << out.toStdString();
        EXPECT_FALSE(out.contains("checked 0 windows")) << program;
    }
}
