#pragma once
// Starting the suite's other programs from the hub: where each program is
// found, when its launcher is available, and the argument list each gets.
// Every program is started as program plus argument list, never as one
// command text, so a project name or a file name stays one argument.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

class TKVEnv;
class TKVLog;
class TKVTrace;

namespace ManagerNG {

struct TExePaths {
    QString sExeForConnect, sExeForProbes, sExeForPellam, sExeForCalib, sExeForMDL_V2, sExeForMDL_V3, sExeForHandheld,
        sExeForDatabase, sExeForSetup, sExeForViewerKDL, sExeForViewerMDL, sExeForTextEditor;
};

// A configured path without a folder part is taken from the program folder,
// or from the search path when the program folder has no such program; a
// path with a folder part is used unchanged; the text editor is always used
// unchanged (the search path finds a bare name).
TExePaths RefreshExecutablePaths(const TKVEnv &aEnv);

struct TExeAvailability {
    bool ExeConnect = false, ExeBUS = false, ExeCalib = false, ExeHandheld = false, ExeDatabase = false,
         ExeMDL_V2 = false, ExeMDL_V3 = false;
};
TExeAvailability CheckExeAvailability(const TExePaths &aPaths);

// The device chosen in the device database for a device program.
struct TSelectedDevice {
    uint16_t SerialID = 0;
    uint8_t TypeID = 0;
    int32_t Index = 0;
    int32_t APIndex = 0;
    QString AccessResultStr; // IP="<address>" PORT=<port>, or a local port's name
};

// What the hub passes on: its own arguments as they came, the user's
// administrator flag and trace level, and the active project.
struct TLaunchContext {
    QStringList Parameters;
    bool bIsAdmin = false;
    int32_t TraceLevel = 0;
    QString ProjectPath, ProjectName, ProjectInfo;
};

// PRJROOT=<folder without its trailing separator>, PRJNAME=, PRJINFO=.
QStringList ProjectTail(const TLaunchContext &aCtx);
// ADMIN=TRUE when set, TRACE=<n> when above 0.
QStringList AdminTraceArgs(const TLaunchContext &aCtx);
// The hub's own arguments and the project (connection tool, calibration
// tool, handheld transfer).
QStringList ToolArguments(const TLaunchContext &aCtx);
// ID=, TYPE=, DEVINDEX=, APINDEX=, then (logger) the access point as IP= and
// PORT= (or a local port's name), then ADMIN, TRACE and the project.
QStringList DeviceArguments(const TLaunchContext &aCtx, const TSelectedDevice &aDev, bool aWithAccess);
// Splits IP="a.b.c.d" PORT=n into two arguments; any other text is one.
QStringList AccessResultArguments(const QString &aAccessResultStr);
// The device program for a data-bus device by its type id.
QString ProgramOfType(const TExePaths &aPaths, int aTypeID);
// A viewer's arguments: (the hub's own arguments when aWithParameters), the
// project, DEV=<device file name>.
QStringList ViewerArguments(const TLaunchContext &aCtx, const QString &aFileName, bool aWithParameters);
// True for a logger recording (MDL viewer); names that cannot be parsed open
// the probe-data viewer.
bool IsMdlRecording(const QString &aFileName);

// The system's error number for a program that would not start: the file
// missing, not executable, or another failure.
int LaunchErrorCode(const QString &aProgram);

// Starts programs and reports a failure: launchers log and show the
// message, viewers and the editor only show it.
class TProgramStarter {
public:
    TKVLog *LOG = nullptr;
    TKVTrace *Trace = nullptr;
    std::function<void(const QString &)> OnMessage; // default: error box

    bool Start(const QString &aProgram, const QStringList &aArguments, bool aLogFailure);
    QString LastError;   // the message last shown, with the system's reason
    int64_t LastPid = 0; // process id of the program last started
};

} // namespace ManagerNG
