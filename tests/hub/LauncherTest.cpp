// The argument lists the hub hands to the programs it starts, checked end to
// end with stub programs in a temporary program folder that write down the
// arguments they got.

#include "programs/hub/Launcher.h"

#include "base/KVDecl_MDLV2.h"
#include "base/KVEnv.h"
#include "base/KVTrace.h"

#include "tests/hub/HubTestFiles.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

using namespace ManagerNG;

namespace {

// A program folder with stub programs; each stub appends its arguments, one
// per line and a closing "--", to <name>.args.
class StubFolder {
public:
    // The closing slash lets a file name be appended directly, here and wherever a test builds an
    // expected path from it.
    QString Path() const { return dir_.path() + QStringLiteral("/"); }
    // The script forms its output name from $0, the path it was started under, and $$, its process
    // id, so runs at the same time never share a file. The touch gives a call without arguments an
    // empty file, so that it is counted too.
    QString Add(const QString &aName) {
        const QString p = Path() + aName;
        // Each call writes its own file and renames it when complete.
        hubtest::writeStub(p, "out=\"$0.call.$$\"\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$out.part\"; done\n"
                              "touch \"$out.part\"\nmv \"$out.part\" \"$out\"\n");
        return p;
    }
    // The argument lists the stub got (in no fixed order), waiting for
    // aCount of them.
    std::vector<QStringList> Calls(const QString &aName, int aCount) const {
        // The stubs write from processes of their own, so the folder is polled. The 20 seconds are
        // only an upper limit; the loop returns as soon as enough calls are found.
        QDeadlineTimer deadline(20000);
        std::vector<QStringList> calls;
        while (!deadline.hasExpired()) {
            // Each round reads the folder afresh; without clearing, a call found in an earlier
            // round would count twice.
            calls.clear();
            const QStringList done = QDir(Path()).entryList({aName + QStringLiteral(".call.*")}, QDir::Files);
            for (const QString &d : done) {
                // The pattern also matches a file still being written, which may lack some of its
                // arguments.
                if (d.endsWith(QStringLiteral(".part")))
                    continue;
                QFile f(Path() + d);
                // A file that cannot be opened is left for the next round.
                if (!f.open(QIODevice::ReadOnly))
                    continue;
                QStringList cur;
                // The newline after the last argument leaves an empty piece, which is dropped.
                // Arguments checked through this must therefore be non-empty and hold no line
                // break.
                for (const QByteArray &line : f.readAll().split('\n'))
                    if (!line.isEmpty())
                        cur << QString::fromUtf8(line);
                calls.push_back(cur);
            }
            // Surplus calls found by now are returned as well, so that the caller's size check
            // fails on them.
            if (int(calls.size()) >= aCount)
                return calls;
            QTest::qWait(50);
        }
        // After a timeout the list is shorter than asked for, so callers check its size before
        // they index it.
        return calls;
    }

private:
    QTemporaryDir dir_;
};

// The project values hold blanks, quotes and a semicolon on purpose: each must reach the program
// as one unchanged argument, which would fail if a shell or a split at blanks came between.
TLaunchContext context() {
    TLaunchContext c;
    c.Parameters = {"ADMIN=TRUE", "TRACE=5"};
    c.bIsAdmin = true;
    c.TraceLevel = 5;
    c.ProjectPath = "/data/Projekt A/";
    c.ProjectName = "Projekt \"A\"";
    c.ProjectInfo = "Info; rm -rf x";
    return c;
}

// The project arguments expected for context(). The root has lost the closing slash that
// ProjectPath has there.
const QStringList kTail{"PRJROOT=/data/Projekt A", "PRJNAME=Projekt \"A\"", "PRJINFO=Info; rm -rf x"};

} // namespace

TEST(Launcher, ArgumentListsOfEveryProgram) {
    const TLaunchContext ctx = context();
    // The values appear in the order ID, TYPE, DEVINDEX, APINDEX; the port comes last and is
    // missing from the data bus lists.
    TSelectedDevice pellam{40000, 9, 7, 2, "COM1"};
    // IDs are passed in decimal: 0x1234 becomes ID=4660, and 0xABC below becomes ID=2748.
    TSelectedDevice plexa{0x1234, 57, 3, 1, "COM3"};
    TSelectedDevice logger{0xABC, 58, 4, 5, "IP=\"192.168.1.20\" PORT=5000"};
    struct Case {
        const char *What;
        QStringList Got, Want;
    } cases[] = {
        {"tool", ToolArguments(ctx), QStringList{"ADMIN=TRUE", "TRACE=5"} + kTail},
        {"data bus Pellam", DeviceArguments(ctx, pellam, false),
         QStringList{"ID=40000", "TYPE=" + TypeIDToModelCode(9), "DEVINDEX=7", "APINDEX=2", "ADMIN=TRUE", "TRACE=5"} +
             kTail},
        {"data bus type 57", DeviceArguments(ctx, plexa, false),
         QStringList{"ID=4660", "TYPE=" + TypeIDToModelCode(57), "DEVINDEX=3", "APINDEX=1", "ADMIN=TRUE", "TRACE=5"} +
             kTail},
        {"logger over TCP", DeviceArguments(ctx, logger, true),
         QStringList{"ID=2748", "TYPE=" + TypeIDToModelCode(58), "DEVINDEX=4", "APINDEX=5", "IP=192.168.1.20",
                     "PORT=5000", "ADMIN=TRUE", "TRACE=5"} +
             kTail},
        {"logger on a local port", DeviceArguments(ctx, {1, 58, 1, 1, "COM4"}, true),
         QStringList{"ID=1", "TYPE=" + TypeIDToModelCode(58), "DEVINDEX=1", "APINDEX=1", "COM4", "ADMIN=TRUE",
                     "TRACE=5"} +
             kTail},
        {"viewer", ViewerArguments(ctx, "AL123401.DEV", true),
         QStringList{"ADMIN=TRUE", "TRACE=5"} + kTail + QStringList{"DEV=AL123401.DEV"}},
        {"viewer by double-click", ViewerArguments(ctx, "AL123401.DEV", false),
         kTail + QStringList{"DEV=AL123401.DEV"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.Got, c.Want) << c.What;

    // With only a path set there are no ADMIN or TRACE arguments, and a path without a closing
    // slash stays as it is.
    TLaunchContext plain;
    plain.ProjectPath = "/data/x";
    EXPECT_TRUE(AdminTraceArgs(plain).isEmpty());
    EXPECT_EQ(ProjectTail(plain)[0], "PRJROOT=/data/x");
}

TEST(Launcher, ProgramsByTypeAndViewerByFileName) {
    // Each program gets a different short text, so a result shows which field was chosen.
    TExePaths p;
    p.sExeForPellam = "pel";
    p.sExeForProbes = "probe";
    p.sExeForMDL_V2 = "v2";
    p.sExeForMDL_V3 = "v3";
    // Types without a program of their own go to the probe program, even 57, right beside 58 and
    // 59, which have theirs.
    for (int t : {1, 3, 6, 8, 56, 57, 200})
        EXPECT_EQ(ProgramOfType(p, t), "probe") << t;
    EXPECT_EQ(ProgramOfType(p, 9), "pel");
    EXPECT_EQ(ProgramOfType(p, 58), "v2");
    EXPECT_EQ(ProgramOfType(p, 59), "v3");
    EXPECT_TRUE(IsMdlRecording("AM123005.DEV"));
    EXPECT_FALSE(IsMdlRecording("AL123401.DEV"));
    EXPECT_FALSE(IsMdlRecording("AM12305.DEV")); // cannot be parsed: probe viewer
}

TEST(Launcher, PathsResolvedInTheProgramFolderAndAvailability) {
    StubFolder bin;
    TKVEnv env;
    env.sPathProgram = bin.Path();
    env.sPathExeConnect = "LimnoroNG.Connect";
    env.sPathExeProbes = "LimnoroNG.Probe";
    env.sPathExePellam = "LimnoroNG.Pellam";
    env.sPathExeCalib = "LimnoroNG.Calib";
    // An absolute path is kept unchanged although nothing exists there; only the availability
    // check reports it missing.
    env.sPathExeDatabase = "/opt/elsewhere/LimnoroNG.DevManager";
    env.sPathExeTextEditor = "xdg-open";
    bin.Add("LimnoroNG.Probe");
    bin.Add("LimnoroNG.Calib");
    TExePaths p = RefreshExecutablePaths(env);
    EXPECT_EQ(p.sExeForCalib, bin.Path() + "LimnoroNG.Calib");
    EXPECT_EQ(p.sExeForDatabase, "/opt/elsewhere/LimnoroNG.DevManager");
    EXPECT_EQ(p.sExeForTextEditor, "xdg-open");
    TExeAvailability a = CheckExeAvailability(p);
    EXPECT_FALSE(a.ExeConnect); // connection tool missing
    EXPECT_FALSE(a.ExeBUS);
    EXPECT_TRUE(a.ExeCalib);
    EXPECT_FALSE(a.ExeDatabase);
    // The paths in p already point into the program folder, so a program added later is found by
    // checking again, without resolving again. ExeBUS follows the connection tool here, although
    // the Pellam program is still missing.
    bin.Add("LimnoroNG.Connect");
    a = CheckExeAvailability(p);
    EXPECT_TRUE(a.ExeConnect);
    EXPECT_TRUE(a.ExeBUS);

    // Not beside the hub: the search path finds it; found nowhere, the
    // name beside the hub stays and the launcher is unavailable.
    StubFolder elsewhere;
    elsewhere.Add("LimnoroNG.Android");
    // PATH belongs to the whole test process. It is put back right after the refresh, as the later
    // check works on resolved paths.
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", elsewhere.Path().toUtf8() + ":" + path);
    env.sPathExeHandheld = "LimnoroNG.Android";
    env.sPathExeMDLV2 = "LimnoroNG.MultiV2";
    bin.Add("LimnoroNG.Probe"); // beside the hub wins over the search path
    elsewhere.Add("LimnoroNG.Probe");
    p = RefreshExecutablePaths(env);
    qputenv("PATH", path);
    EXPECT_EQ(p.sExeForHandheld, elsewhere.Path() + "LimnoroNG.Android");
    EXPECT_EQ(p.sExeForProbes, bin.Path() + "LimnoroNG.Probe");
    EXPECT_EQ(p.sExeForMDL_V2, bin.Path() + "LimnoroNG.MultiV2");
    a = CheckExeAvailability(p);
    EXPECT_TRUE(a.ExeHandheld);
    EXPECT_FALSE(a.ExeMDL_V2);
}

TEST(Launcher, StartedProgramsGetExactlyTheirArguments) {
    StubFolder bin;
    const QString calib = bin.Add("LimnoroNG.Calib");
    const QString viewer = bin.Add("LimnoroNG.Viewer.KDL");
    TProgramStarter s;
    QStringList shown;
    s.OnMessage = [&](const QString &t) { shown << t; };
    const TLaunchContext ctx = context();
    ASSERT_TRUE(s.Start(calib, ToolArguments(ctx), true));
    const auto calls = bin.Calls("LimnoroNG.Calib", 1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], QStringList({"ADMIN=TRUE", "TRACE=5"}) + kTail);

    // Three quick starts of one stub may finish in any order, so the names are sorted before they
    // are compared.
    for (const char *f : {"AL123401.DEV", "AL123402.DEV", "AB001001.DEV"})
        ASSERT_TRUE(s.Start(viewer, ViewerArguments(ctx, f, true), false));
    const auto views = bin.Calls("LimnoroNG.Viewer.KDL", 3);
    ASSERT_EQ(views.size(), 3u);
    QStringList devs;
    for (const QStringList &v : views) {
        // One recording per viewer: a list with two DEV arguments, or none, means that the starts
        // got mixed up.
        EXPECT_EQ(v.filter("DEV=").size(), 1);
        devs << v.filter("DEV=");
    }
    devs.sort();
    EXPECT_EQ(devs, (QStringList{"DEV=AB001001.DEV", "DEV=AL123401.DEV", "DEV=AL123402.DEV"}));
    EXPECT_TRUE(shown.isEmpty());
}

TEST(Launcher, FailedStartIsLoggedAndShown) {
    QTemporaryDir tmp;
    TKVLog log;
    log.Directory = tmp.path();
    log.FileName = "hub.log";
    TProgramStarter s;
    s.LOG = &log;
    QStringList shown;
    s.OnMessage = [&](const QString &t) { shown << t; };
    // The folder exists but the file does not, so the start fails with ENOENT, which is the 2
    // expected in the log line.
    const QString missing = tmp.path() + "/LimnoroNG.Calib";
    EXPECT_FALSE(s.Start(missing, {"A=1"}, true));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains(missing));
    // The message says why, in the system's words.
    EXPECT_TRUE(shown[0].contains(QString::fromLocal8Bit(std::strerror(ENOENT)))) << shown[0].toStdString();
    QFile f(tmp.path() + "/hub.log");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromLatin1(f.readAll()).contains("Error starting " + missing + " [ErrorCode=2]"));

    // A viewer that fails only shows the message.
    QFile::remove(tmp.path() + "/hub.log");
    // The log was deleted just before, so a file found afterwards could only come from this start.
    // The last argument, false here and true above, decides whether a failure is logged.
    EXPECT_FALSE(s.Start(missing, {}, false));
    EXPECT_EQ(shown.size(), 2);
    EXPECT_FALSE(QFile::exists(tmp.path() + "/hub.log"));

    // A program file that may not be run.
    const QString locked = tmp.path() + "/LimnoroNG.Probe";
    hubtest::writeFile(locked, "#!/bin/sh\n");
    // Without an execute permission the file is found but cannot be run, which gives EACCES
    // instead of ENOENT.
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_FALSE(s.Start(locked, {}, true));
    ASSERT_EQ(shown.size(), 3);
    EXPECT_TRUE(shown[2].contains(QString::fromLocal8Bit(std::strerror(EACCES)))) << shown[2].toStdString();
}
