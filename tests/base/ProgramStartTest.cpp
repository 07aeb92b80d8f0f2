// A viewer started with the path of a recording's file (as a file manager
// starts it): the project folder and the device file name are found from the
// path, other arguments pass on; a file that is not one of a recording of the
// viewer's family, or lies outside a project's layout, gives a message that
// names it, in both languages. A file of the other family is handed over
// to that family's viewer.

#include "base/KVLocalization.h"
#include "base/KVProgramStart.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QMainWindow>
#include <QMenuBar>
#include <QPixmap>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QUrl>
#include <gtest/gtest.h>

#include <memory>

namespace {

void touch(const QString &aPath) {
    QDir().mkpath(QFileInfo(aPath).path());
    QFile f(aPath);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("KDL");
}

class RecordingPath : public ::testing::Test {
protected:
    void SetUp() override {
        saved = CachedLanguage;
        CachedLanguage = kLangEnglish;
        prj = dir.path() + "/Projekt A";
        for (const char *f :
             {"/L/L1234/AL123401.DEV", "/L/L1234/01/DL123401.KDL", "/L/L1234/01/LL123401.LOG", "/M/M123/am123005.dev",
              "/M/M123/005/DM123005.MDL", "/B/B0101/01/DB010101.KDL", "/loose/AL000101.DEV", "/notes.txt"})
            touch(prj + f);
    }
    void TearDown() override { CachedLanguage = saved; }
    QTemporaryDir dir;
    QString prj;
    int saved = kLangUnknown;
};

} // namespace

TEST_F(RecordingPath, TheProjectAndTheDeviceFileAreFoundFromAnyFileOfTheRecording) {
    struct Case {
        const char *What;
        QString Arg;
        TKVRecordingFamily Family;
        QString Dev;
    };
    const Case cases[] = {
        {"device file", prj + "/L/L1234/AL123401.DEV", TKVRecordingFamily::Probe, "AL123401.DEV"},
        {"data file", prj + "/L/L1234/01/DL123401.KDL", TKVRecordingFamily::Probe, "AL123401.DEV"},
        {"event log", prj + "/L/L1234/01/LL123401.LOG", TKVRecordingFamily::Probe, "AL123401.DEV"},
        {"as a file URL", QUrl::fromLocalFile(prj + "/L/L1234/AL123401.DEV").toString(), TKVRecordingFamily::Probe,
         "AL123401.DEV"},
        {"logger, lower-case name", prj + "/M/M123/am123005.dev", TKVRecordingFamily::Logger, "am123005.dev"},
        {"logger data file", prj + "/M/M123/005/DM123005.MDL", TKVRecordingFamily::Logger, "am123005.dev"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        const TKVRecordingPath r = KVRecordingPathArguments({"ADMIN=TRUE", c.Arg}, c.Family);
        EXPECT_TRUE(r.IsPath);
        EXPECT_TRUE(r.Error.isEmpty()) << r.Error.toStdString();
        EXPECT_EQ(r.Arguments, (QStringList{"PRJROOT=" + prj, "DEV=" + c.Dev, "ADMIN=TRUE"}));
    }
    // NAME=VALUE arguments alone are left as they are.
    const QStringList hub{"PRJROOT=" + prj, "DEV=AL123401.DEV", "PRJNAME=x"};
    const TKVRecordingPath plain = KVRecordingPathArguments(hub, TKVRecordingFamily::Probe);
    EXPECT_FALSE(plain.IsPath);
    EXPECT_TRUE(plain.Error.isEmpty());
    EXPECT_EQ(plain.Arguments, hub);
}

TEST_F(RecordingPath, FilesThatCannotBeOpenedAreNamedInTheMessage) {
    struct Case {
        const char *What;
        QString Path;
        TKVRecordingFamily Family;
        const char *English; // a part of the English message
    };
    const Case cases[] = {
        {"missing", prj + "/L/L1234/AL123499.DEV", TKVRecordingFamily::Probe, "was not found"},
        {"not a recording's file", prj + "/notes.txt", TKVRecordingFamily::Probe, "is not a file of a recording"},
        {"logger file to the probe viewer", prj + "/M/M123/am123005.dev", TKVRecordingFamily::Probe, "MDL viewer"},
        {"probe file to the logger viewer", prj + "/L/L1234/AL123401.DEV", TKVRecordingFamily::Logger, "KDL viewer"},
        {"outside a project's layout", prj + "/loose/AL000101.DEV", TKVRecordingFamily::Probe,
         "does not lie in a project folder"},
        {"data file without its device file", prj + "/B/B0101/01/DB010101.KDL", TKVRecordingFamily::Probe,
         "is missing"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        CachedLanguage = kLangEnglish;
        const TKVRecordingPath en = KVRecordingPathArguments({c.Path}, c.Family);
        EXPECT_TRUE(en.IsPath);
        EXPECT_TRUE(en.Error.contains(QLatin1String(c.English))) << en.Error.toStdString();
        EXPECT_TRUE(en.Error.contains(QDir::toNativeSeparators(QFileInfo(c.Path).fileName())))
            << en.Error.toStdString();
        CachedLanguage = kLangGerman;
        const TKVRecordingPath de = KVRecordingPathArguments({c.Path}, c.Family);
        EXPECT_FALSE(de.Error.isEmpty());
        EXPECT_NE(de.Error, en.Error) << "the German message";
        EXPECT_FALSE(de.Error.contains(QLatin1String(c.English))) << de.Error.toStdString();
    }
}

// The desktop types every recording's event log alike (its name's family
// letter is not where the desktop looks), so either viewer may be started
// with one: it hands the other family's file, with its other arguments, to
// the viewer beside itself.
TEST_F(RecordingPath, AnEventLogOfTheOtherFamilyGoesToItsOwnViewer) {
    touch(prj + "/M/M123/005/LM123005.LOG");
    const QString bin = dir.path() + "/bin";
    ASSERT_TRUE(QDir().mkpath(bin));
    const QString seen = dir.path() + "/started.txt";
    for (const char *viewer : {"LimnoroNG.Viewer.KDL", "LimnoroNG.Viewer.MDL"}) {
        QFile script(bin + "/" + viewer);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\necho %1 \"$@\" > \"%2.tmp\" && mv \"%2.tmp\" \"%2\"\n")
                         .arg(QString::fromLatin1(viewer), seen)
                         .toUtf8());
        script.close();
        ASSERT_TRUE(script.setPermissions(script.permissions() | QFileDevice::ExeOwner));
    }
    struct Case {
        QString File;
        TKVRecordingFamily Family;
        QString Other;
    };
    const Case cases[] = {
        {prj + "/M/M123/005/LM123005.LOG", TKVRecordingFamily::Probe, "LimnoroNG.Viewer.MDL"},
        {prj + "/L/L1234/01/LL123401.LOG", TKVRecordingFamily::Logger, "LimnoroNG.Viewer.KDL"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Other.toStdString());
        const TKVRecordingPath r = KVRecordingPathArguments({"ADMIN=TRUE", c.File}, c.Family);
        EXPECT_FALSE(r.Error.isEmpty()) << "the message stays for when no viewer can be started";
        EXPECT_EQ(r.OtherViewer, c.Other) << r.Error.toStdString();
        QFile::remove(seen);
        ASSERT_TRUE(KVHandOverToOtherViewer(r, bin));
        ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(seen); }, 20000));
        QFile f(seen);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(f.readAll()).trimmed(), c.Other + " ADMIN=TRUE " + c.File);
    }
    // A file of the viewer's own family, or of none, is nobody else's.
    for (const QString &own : {prj + "/L/L1234/01/LL123401.LOG", prj + "/notes.txt"}) {
        const TKVRecordingPath r = KVRecordingPathArguments({own}, TKVRecordingFamily::Probe);
        EXPECT_TRUE(r.OtherViewer.isEmpty());
        EXPECT_FALSE(KVHandOverToOtherViewer(r, bin));
    }
}

TEST(ProgramStart, DesktopNamesAndTheSharedFolders) {
    EXPECT_EQ(KVDesktopId("LimnoroNG.Viewer.KDL"), "de.kelvara.LimnoroNG.Viewer.KDL");
    // The tests run from build/tests: build/share is the share folder.
    const QString share = KVShareFolder();
    if (share.isEmpty())
        GTEST_SKIP() << "no share folder beside the tests";
    EXPECT_TRUE(share.endsWith("/share/"));
    EXPECT_TRUE(QFileInfo(share).isDir());
    // The window icon comes from the icon theme's files the build drew.
    if (!QFileInfo(share + "icons/hicolor").isDir())
        GTEST_SKIP() << "no icons drawn yet";
    const QIcon icon = KVProgramIcon("LimnoroNG.ManagerNG");
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.availableSizes().size(), 8);
    EXPECT_EQ(icon.pixmap(48).size(), QSize(48, 48));
    EXPECT_NE(KVProgramIcon("LimnoroNG.Probe").pixmap(48).toImage(), icon.pixmap(48).toImage());
}

namespace {

bool ImagePluginsLoaded() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/imageformats/");
}

} // namespace

// A menu bar and tool bars ask the style for their overflow button's icon as
// they are built; read then, the first picture makes Qt load every image
// format plug-in. Made when first used, each icon looks as the style's own.
TEST(ProgramStart, StandardIconsAreMadeWhenFirstUsedAndLookAsTheStylesOwn) {
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    ASSERT_TRUE(app);
    const QString styleName = QApplication::style()->name();
    const QByteArray styleClass = QApplication::style()->metaObject()->className();
    // Run alone (as CTest runs each test), nothing has read a picture yet.
    const bool pluginsBefore = ImagePluginsLoaded();
    KVDeferStandardIcons(*app);
    // Widgets that ask for the desktop style by its class's name still find it.
    EXPECT_TRUE(QApplication::style()->inherits(styleClass.constData())) << styleClass.constData();
    {
        QMainWindow w;
        w.menuBar()->addMenu(QStringLiteral("File"));
        w.addToolBar(QStringLiteral("one"))->addAction(QStringLiteral("a"));
        w.addToolBar(QStringLiteral("two"))->addAction(QStringLiteral("b"));
        if (!pluginsBefore) {
            EXPECT_FALSE(ImagePluginsLoaded());
        }
    }
    std::unique_ptr<QStyle> own(QStyleFactory::create(styleName));
    ASSERT_TRUE(own);
    const QStyleOption plain;
    for (QStyle::StandardPixmap sp :
         {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton,
          QStyle::SP_MessageBoxWarning, QStyle::SP_DialogOkButton, QStyle::SP_ArrowBack}) {
        for (const QStyleOption *opt : {static_cast<const QStyleOption *>(nullptr), &plain}) {
            const QIcon deferred = QApplication::style()->standardIcon(sp, opt);
            const QIcon expected = own->standardIcon(sp, opt);
            EXPECT_EQ(deferred.isNull(), expected.isNull()) << sp;
            for (int size : {16, 32})
                EXPECT_EQ(deferred.pixmap(size).toImage(), expected.pixmap(size).toImage()) << sp << " " << size;
        }
    }
    QApplication::setStyle(QStyleFactory::create(styleName));
}
