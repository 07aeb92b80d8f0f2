// The suite installed with `cmake --install` into an empty prefix: the
// programs in bin/, the desktop's files in share/ (valid .desktop files that
// name the installed programs, icons of every size, the recordings' MIME
// types), and the installed programs at work from there: the hub starts and
// launches the installed viewers, and a viewer opens a recording given by
// its path as a file manager hands it over.

#include "programs/hub/MainUnit.h"

#include "base/KVEnv.h"
#include "base/KVStyles.h"
#include "tests/common/CopyTree.h"
#include "tests/common/TestEnv.h"

#include <QAction>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/types.h>

using namespace ManagerNG;

namespace {

const QStringList kPrograms{"LimnoroNG.ManagerNG", "LimnoroNG.DevManager", "LimnoroNG.Probe",      "LimnoroNG.Pellam",
                            "LimnoroNG.MultiV2",   "LimnoroNG.Viewer.KDL", "LimnoroNG.Viewer.MDL", "LimnoroNG.Connect",
                            "LimnoroNG.Calib",     "LimnoroNG.Android"};
const QStringList kDesktopFiles{"de.kelvara.LimnoroNG.ManagerNG.desktop", "de.kelvara.LimnoroNG.Viewer.KDL.desktop",
                                "de.kelvara.LimnoroNG.Viewer.MDL.desktop"};

QString readText(const QString &aPath) {
    QFile f(aPath);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// One installation for all tests of this process.
class Installed : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        prefixDir = new QTemporaryDir;
        prefix = prefixDir->path() + "/prefix with blank";
        QProcess install;
        install.setProcessChannelMode(QProcess::MergedChannels);
        install.start(QStringLiteral(LIMNORO_CMAKE_COMMAND),
                      {"--install", QStringLiteral(LIMNORO_BUILD_DIR), "--prefix", prefix});
        const bool done = install.waitForFinished(240000);
        installLog = QString::fromLocal8Bit(install.readAll());
        installed = done && install.exitStatus() == QProcess::NormalExit && install.exitCode() == 0;
    }
    static void TearDownTestSuite() {
        delete prefixDir;
        prefixDir = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(installed) << installLog.toStdString(); }

    // Runs an installed program on the offscreen platform until aDone holds
    // (or the time is up), then ends it. True when aDone held.
    static bool runUntil(const QString &aProgram, const QStringList &aArgs, const std::function<bool()> &aDone,
                         QString *aOutput = nullptr) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(prefix + "/bin/" + aProgram, aArgs);
        if (!p.waitForStarted(10000))
            return false;
        const bool ok = QTest::qWaitFor(aDone, 30000);
        p.kill();
        p.waitForFinished(10000);
        if (aOutput)
            *aOutput = QString::fromLocal8Bit(p.readAll());
        return ok;
    }
    // A working copy of a recording file made by a viewer in the temporary
    // folder: the viewer has opened that recording.
    static bool viewerOpened(const QString &aViewer, const QString &aDataFile) {
        TKVEnv env;
        env.FindAndSetTempPath();
        for (const QString &temp : {env.sPathTemp, QDir::tempPath()}) {
            QDirIterator it(temp, {aViewer + "-*"}, QDir::Dirs);
            while (it.hasNext()) {
                QDirIterator copy(it.next(), QDir::Files, QDirIterator::Subdirectories);
                while (copy.hasNext())
                    if (copy.next().section(QLatin1Char('/'), -1).compare(aDataFile, Qt::CaseInsensitive) == 0)
                        return true;
            }
        }
        return false;
    }

    // The process ids of the installed aProgram whose command line holds
    // aArgument.
    static QList<pid_t> running(const QString &aProgram, const QString &aArgument) {
        QList<pid_t> pids;
        const QString exe = QFileInfo(prefix + "/bin/" + aProgram).canonicalFilePath();
        for (const QString &d : QDir("/proc").entryList(QDir::Dirs)) {
            bool number = false;
            const pid_t pid = pid_t(d.toInt(&number));
            if (!number || QFileInfo("/proc/" + d + "/exe").symLinkTarget() != exe)
                continue;
            QFile cmdline("/proc/" + d + "/cmdline");
            if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(aArgument.toUtf8()))
                pids << pid;
        }
        return pids;
    }

    static inline QTemporaryDir *prefixDir = nullptr;
    static inline QString prefix, installLog;
    static inline bool installed = false;
};

} // namespace

TEST_F(Installed, ProgramsDesktopFilesIconsAndFileTypes) {
    for (const QString &p : kPrograms)
        EXPECT_TRUE(QFileInfo(prefix + "/bin/" + p).isExecutable()) << p.toStdString();
    EXPECT_FALSE(QFileInfo::exists(prefix + "/bin/probe_sim")) << "the simulators stay in the build";

    const QString validate = QStandardPaths::findExecutable("desktop-file-validate");
    for (const QString &d : kDesktopFiles) {
        SCOPED_TRACE(d.toStdString());
        const QString path = prefix + "/share/applications/" + d;
        const QString text = readText(path);
        ASSERT_FALSE(text.isEmpty());
        // The installed program, by its full path (the prefix holds a blank).
        const QString program = d.mid(QStringLiteral("de.kelvara.").size()).chopped(QStringLiteral(".desktop").size());
        EXPECT_TRUE(text.contains("Exec=\"" + prefix + "/bin/" + program + "\"")) << text.toStdString();
        EXPECT_TRUE(text.contains("Icon=de.kelvara." + program));
        if (!validate.isEmpty()) {
            QProcess v;
            v.setProcessChannelMode(QProcess::MergedChannels);
            v.start(validate, {path});
            ASSERT_TRUE(v.waitForFinished(20000));
            EXPECT_EQ(v.exitCode(), 0) << v.readAll().toStdString();
        }
    }
    if (validate.isEmpty())
        std::printf("desktop-file-validate not installed: .desktop files not validated\n");

    // Every program's icon in every size, square and not empty.
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        for (const QString &p : kPrograms) {
            const QImage icon(prefix +
                              QStringLiteral("/share/icons/hicolor/%1x%1/apps/de.kelvara.%2.png").arg(size).arg(p));
            ASSERT_FALSE(icon.isNull()) << p.toStdString() << " " << size;
            EXPECT_EQ(icon.size(), QSize(size, size));
            EXPECT_GT(qAlpha(icon.pixel(size / 2, size / 2)), 0);
        }

    // The recordings' files by their names, as the desktop reads the types.
    ASSERT_TRUE(QFileInfo::exists(prefix + "/share/mime/packages/limnoro.xml"));
    qputenv("XDG_DATA_DIRS", (prefix + "/share").toUtf8());
    const QMimeDatabase db;
    const std::pair<const char *, const char *> types[] = {
        {"AL123401.DEV", "application/x-limnoro-probe-recording"},
        {"ab000101.dev", "application/x-limnoro-probe-recording"},
        {"DL123401.KDL", "application/x-limnoro-probe-data"},
        {"LL123401.LOG", "application/x-limnoro-log"},
        {"AM123005.DEV", "application/x-limnoro-logger-recording"},
        {"DM123005.MDL", "application/x-limnoro-logger-data"},
        {"LM123005.LOG", "application/x-limnoro-log"},
        {"lm123005.log", "application/x-limnoro-logger-log"},
    };
    for (const auto &[file, type] : types)
        EXPECT_EQ(db.mimeTypeForFile(QString::fromLatin1(file), QMimeDatabase::MatchExtension).name(),
                  QString::fromLatin1(type))
            << file;
    EXPECT_FALSE(
        db.mimeTypeForFile("setup.dev", QMimeDatabase::MatchExtension).name().startsWith("application/x-limnoro"));
    for (const QString &d : kDesktopFiles.mid(1)) {
        const QString text = readText(prefix + "/share/applications/" + d);
        EXPECT_TRUE(text.contains(d.contains("KDL") ? "application/x-limnoro-probe-recording;"
                                                    : "application/x-limnoro-logger-recording;"));
    }
}

// After the install alone a GIO desktop finds the viewers for a recording
// (the applications and MIME caches are renewed), docks can match windows
// to launchers, and the suite's shared data and the package's documents
// are in place.
TEST_F(Installed, TheDesktopFindsTheViewersAndTheSharedDataIsThere) {
    const QString share = prefix + "/share/";
    const QString cache = readText(share + "applications/mimeinfo.cache");
    EXPECT_TRUE(cache.contains("application/x-limnoro-logger-recording=de.kelvara.LimnoroNG.Viewer.MDL.desktop;"))
        << cache.toStdString();
    EXPECT_TRUE(cache.contains("application/x-limnoro-probe-recording=de.kelvara.LimnoroNG.Viewer.KDL.desktop;"));
    EXPECT_TRUE(QFileInfo(share + "mime/mime.cache").isFile());
    const QString gio = QStandardPaths::findExecutable("gio");
    if (!gio.isEmpty()) {
        const QString project = prefixDir->path() + "/GioProjekt";
        ASSERT_TRUE(limnoro::test::CopyTree(limnoro::test::fixturePath("mdl/project"), project));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_DATA_DIRS", share + ":/usr/share");
        env.insert("XDG_DATA_HOME", prefixDir->path() + "/empty-data-home");
        env.insert("LC_ALL", "C");
        auto run = [&](const QStringList &aArgs) {
            QProcess p;
            p.setProcessEnvironment(env);
            p.setProcessChannelMode(QProcess::MergedChannels);
            p.start(gio, aArgs);
            EXPECT_TRUE(p.waitForFinished(20000));
            return QString::fromLocal8Bit(p.readAll());
        };
        const QString info = run({"info", "-a", "standard::content-type", project + "/M/M123/AM123005.DEV"});
        EXPECT_TRUE(info.contains("application/x-limnoro-logger-recording")) << info.toStdString();
        // The event logs of both families are the suite's, a text file is
        // text whatever the case of its name, and a lower-case .log is
        // never ours.
        const QString logs = prefixDir->path() + "/logs/";
        ASSERT_TRUE(QDir().mkpath(logs));
        ASSERT_TRUE(QFile::copy(limnoro::test::fixturePath("device/LL00C801.LOG"), logs + "LL00C801.LOG"));
        for (const char *text : {"x.log", "X.LOG", "lm123005.log"}) {
            QFile f(logs + text);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("2026-12-28 05:00:01 service started\n");
        }
        const std::pair<QString, const char *> logTypes[] = {
            {logs + "LL00C801.LOG", "application/x-limnoro-log"},
            {project + "/M/M123/005/LM123005.LOG", "application/x-limnoro-log"},
            {logs + "x.log", "text/x-log"},
            {logs + "X.LOG", "text/x-log"},
            {logs + "lm123005.log", "text/x-log"},
        };
        for (const auto &[file, type] : logTypes) {
            const QString got = run({"info", "-a", "standard::content-type", file});
            EXPECT_TRUE(got.contains(QStringLiteral("standard::content-type: ") + QString::fromLatin1(type) + "\n"))
                << file.toStdString() << ": " << got.toStdString();
        }
        const QString logViewer = run({"mime", "application/x-limnoro-log"});
        EXPECT_TRUE(logViewer.contains("Default application for") && logViewer.contains("de.kelvara.LimnoroNG.Viewer."))
            << logViewer.toStdString();
        for (const auto &[type, viewer] : {std::pair{"application/x-limnoro-logger-recording", "Viewer.MDL"},
                                           std::pair{"application/x-limnoro-probe-data", "Viewer.KDL"}}) {
            const QString mime = run({"mime", QString::fromLatin1(type)});
            EXPECT_TRUE(mime.contains("Default application for") &&
                        mime.contains("de.kelvara.LimnoroNG." + QString::fromLatin1(viewer) + ".desktop"))
                << mime.toStdString();
        }
    }
    for (const QString &d : kDesktopFiles) {
        const QString program = d.mid(QStringLiteral("de.kelvara.").size()).chopped(QStringLiteral(".desktop").size());
        EXPECT_TRUE(readText(share + "applications/" + d).contains("\nStartupWMClass=" + program + "\n"))
            << d.toStdString();
    }
    // The styles the settings offer, each a valid style.
    const QStringList styles = QDir(share + "limnoro/styles").entryList({"*.qss"}, QDir::Files);
    EXPECT_EQ(styles.size(), 3);
    for (const QString &f : styles) {
        TStyleInfo style;
        EXPECT_EQ(CheckStyleFile(share + "limnoro/styles/" + f, &style), TStyleFileCheck::Valid) << f.toStdString();
        EXPECT_TRUE(style.Name.startsWith("Kelvara ")) << f.toStdString();
    }
    // The package's copyright, and its changelog compressed.
    EXPECT_TRUE(readText(share + "doc/limnoro-ng/copyright").startsWith("Format: https://www.debian.org/doc/"));
    QFile changelog(share + "doc/limnoro-ng/changelog.gz");
    ASSERT_TRUE(changelog.open(QIODevice::ReadOnly));
    EXPECT_EQ(changelog.read(2), QByteArray("\x1f\x8b"));
}

TEST_F(Installed, ViewersOpenARecordingGivenByItsPath) {
    const QString project = prefixDir->path() + "/Projekt";
    ASSERT_TRUE(limnoro::test::CopyTree(limnoro::test::fixturePath("conversion/recording"), project));
    ASSERT_TRUE(limnoro::test::CopyTree(limnoro::test::fixturePath("mdl/project"), project));
    QString output;
    EXPECT_TRUE(runUntil(
        "LimnoroNG.Viewer.KDL", {project + "/L/L1234/AL123401.DEV"},
        [] { return viewerOpened("LimnoroNG.Viewer.KDL", "DL123401.KDL"); }, &output))
        << output.toStdString();
    // The data file in the recording's folder opens its recording too.
    EXPECT_TRUE(runUntil(
        "LimnoroNG.Viewer.MDL", {"file://" + project + "/M/M123/005/DM123005.MDL"},
        [] { return viewerOpened("LimnoroNG.Viewer.MDL", "DM123005.MDL"); }, &output))
        << output.toStdString();
    // The desktop knows both families' event logs as one type and may start
    // either viewer: the probe viewer hands a logger's log to the logger
    // viewer beside it.
    const QString log = project + "/M/M123/005/LM123005.LOG";
    QList<pid_t> handedOver;
    EXPECT_TRUE(runUntil(
        "LimnoroNG.Viewer.KDL", {log},
        [&] {
            handedOver = running("LimnoroNG.Viewer.MDL", log);
            return !handedOver.isEmpty();
        },
        &output))
        << output.toStdString();
    for (pid_t pid : handedOver)
        ::kill(pid, SIGTERM);
}

TEST_F(Installed, TheInstalledHubStartsAndLaunchesTheInstalledPrograms) {
    // The installed hub starts on the default project without a dialog and
    // says so in its log.
    TKVEnv env;
    env.FindAndSetDataPath();
    env.FindAndSetTempPath();
    env.ActiveProject = env.DefaultProject;
    env.WriteActiveProjectToRegistry();
    const QString log = env.sPathTemp + "LimnoroNG.Manager.log";
    QFile::remove(log);
    QString output;
    EXPECT_TRUE(runUntil(
        "LimnoroNG.ManagerNG", {}, [&] { return readText(log).contains("Limnoro NG Manager started at"); }, &output))
        << output.toStdString();

    // The hub as the installed one sees itself: its program folder is the
    // prefix's bin/; every launcher finds its program there and a recording
    // opens in the installed viewer.
    ASSERT_TRUE(limnoro::test::CopyTree(limnoro::test::fixturePath("conversion/recording"), env.sPathData.chopped(1)));
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", "/usr/bin:/bin");
    TMainForm hub;
    hub.ENV.sPathProgram = prefix + "/bin/";
    hub.ENV.GetExePathsFromRegistry();
    hub.ENV.FindAndSetDataPath();
    hub.ENV.FindAndSetTempPath();
    hub.ENV.ActiveProject = hub.ENV.DefaultProject;
    hub.RefreshExecutablePathsAndAvailability();
    qputenv("PATH", path);
    for (QAction *a : {hub.ExeConnect, hub.ExeBUS, hub.ExeHandheld, hub.ExeMDL_V2, hub.ExeCalib, hub.ExeDatabase})
        EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
    EXPECT_FALSE(hub.ExeMDL_V3->isEnabled()) << "the later logger generation is not part of the suite";
    EXPECT_EQ(hub.Exe.sExeForViewerKDL, prefix + "/bin/LimnoroNG.Viewer.KDL");
    EXPECT_EQ(hub.Exe.sExeForProbes, prefix + "/bin/LimnoroNG.Probe");
    QStringList messages;
    hub.OnMessage = [&](const QString &t) { messages << t; };
    hub.CreateListOfAllFiles();
    hub.BuildTreeWidget();
    hub.SelectFirstRoot();
    ASSERT_EQ(hub.GRID->rowCount(), 1);
    hub.OpenFromAdvGrid(1);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    const int64_t viewer = hub.Starter.LastPid;
    EXPECT_GT(viewer, 0);
    EXPECT_TRUE(QTest::qWaitFor([] { return viewerOpened("LimnoroNG.Viewer.KDL", "DL123401.KDL"); }, 30000));
    // The hub keeps no handle of what it starts; the test ends its viewer.
    if (viewer > 0)
        ::kill(pid_t(viewer), SIGTERM);
}
