/*
 * Resolves the configured program paths, builds the argument lists for the suite's programs, and
 * starts them. RefreshExecutablePaths produces the TExePaths that CheckExeAvailability and
 * ProgramOfType read, so it has to run again after the environment's paths change. The argument
 * builders work on a TLaunchContext without changing it and share ProjectTail for the project
 * part. TProgramStarter::Start takes the finished program and list and records the outcome in
 * LastPid or LastError.
 */
#include "programs/hub/Launcher.h"

#include "base/KVDecl_MDLV2.h"
#include "base/KVEnv.h"
#include "base/KVFileTools.h"
#include "base/KVLocalization.h"
#include "base/KVMessageBox.h"
#include "base/KVTrace.h"
#include "platform/KVShellLaunch.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <cerrno>

namespace ManagerNG {

namespace {

bool hasFolderPart(const QString &aPath) {
    return aPath.contains(QLatin1Char('/')) || aPath.contains(QLatin1Char('\\'));
}

// A bare program name is the program beside the hub; when there is none it
// is looked up in the search path (an installation that puts the programs
// elsewhere). Found nowhere, the name beside the hub stays, so that the
// messages name the place it was expected.
QString resolve(const QString &aProgramFolder, const QString &aPath) {
    // An empty path stays empty. Joined with the program folder it would name the folder itself,
    // and the later messages would point there.
    if (aPath.isEmpty() || hasFolderPart(aPath))
        return aPath;
    QString folder = aProgramFolder;
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    const QString beside = folder + aPath;
    if (QFileInfo(beside).isFile())
        return beside;
    // findExecutable returns an empty string when nothing matches, which selects the path beside
    // the hub below.
    const QString onPath = QStandardPaths::findExecutable(aPath);
    return onPath.isEmpty() ? beside : onPath;
}

bool exists(const QString &aPath) { return !aPath.isEmpty() && QFileInfo(aPath).isFile(); }

// The size test leaves a lone "/" intact, while "/data/p1//" becomes "/data/p1".
QString withoutTrailingSeparator(QString aPath) {
    while (aPath.size() > 1 && (aPath.endsWith(QLatin1Char('/')) || aPath.endsWith(QLatin1Char('\\'))))
        aPath.chop(1);
    return aPath;
}

} // namespace

TExePaths RefreshExecutablePaths(const TKVEnv &aEnv) {
    const QString &f = aEnv.sPathProgram;
    TExePaths p;
    p.sExeForConnect = resolve(f, aEnv.sPathExeConnect);
    p.sExeForProbes = resolve(f, aEnv.sPathExeProbes);
    p.sExeForPellam = resolve(f, aEnv.sPathExePellam);
    p.sExeForCalib = resolve(f, aEnv.sPathExeCalib);
    p.sExeForMDL_V2 = resolve(f, aEnv.sPathExeMDLV2);
    p.sExeForMDL_V3 = resolve(f, aEnv.sPathExeMDLV3);
    p.sExeForHandheld = resolve(f, aEnv.sPathExeHandheld);
    p.sExeForDatabase = resolve(f, aEnv.sPathExeDatabase);
    p.sExeForSetup = resolve(f, aEnv.sPathExeSetup);
    p.sExeForViewerKDL = resolve(f, aEnv.sPathExeKdlViewer);
    p.sExeForViewerMDL = resolve(f, aEnv.sPathExeMdlViewer);
    p.sExeForTextEditor = aEnv.sPathExeTextEditor;
    return p;
}

TExeAvailability CheckExeAvailability(const TExePaths &aPaths) {
    TExeAvailability a;
    // Both flags share one condition: the search program plus at least one of the two probe
    // programs. With Connect and Probes present but Pellam missing they are true; with Connect
    // alone they are false.
    a.ExeConnect = a.ExeBUS =
        exists(aPaths.sExeForConnect) && (exists(aPaths.sExeForPellam) || exists(aPaths.sExeForProbes));
    a.ExeCalib = exists(aPaths.sExeForCalib);
    a.ExeHandheld = exists(aPaths.sExeForHandheld);
    a.ExeDatabase = exists(aPaths.sExeForDatabase);
    a.ExeMDL_V2 = exists(aPaths.sExeForMDL_V2);
    a.ExeMDL_V3 = exists(aPaths.sExeForMDL_V3);
    return a;
}

QStringList ProjectTail(const TLaunchContext &aCtx) {
    // The three entries are written even for empty values, so a project without info text still
    // yields "PRJINFO=".
    return {QStringLiteral("PRJROOT=") + withoutTrailingSeparator(aCtx.ProjectPath),
            QStringLiteral("PRJNAME=") + aCtx.ProjectName, QStringLiteral("PRJINFO=") + aCtx.ProjectInfo};
}

QStringList AdminTraceArgs(const TLaunchContext &aCtx) {
    QStringList a;
    if (aCtx.bIsAdmin)
        a << QStringLiteral("ADMIN=TRUE");
    if (aCtx.TraceLevel > 0)
        a << QStringLiteral("TRACE=") + QString::number(aCtx.TraceLevel);
    return a;
}

QStringList ToolArguments(const TLaunchContext &aCtx) { return aCtx.Parameters + ProjectTail(aCtx); }

QStringList AccessResultArguments(const QString &aAccessResultStr) {
    // The quotes are matched but left out of the captures: IP="host" PORT=4001 becomes "IP=host"
    // and "PORT=4001". Surrounding blanks are accepted.
    static const QRegularExpression kTcp(QStringLiteral("^\\s*IP=\"([^\"]*)\"\\s+PORT=(\\S*)\\s*$"));
    const auto m = kTcp.match(aAccessResultStr);
    if (m.hasMatch())
        return {QStringLiteral("IP=") + m.captured(1), QStringLiteral("PORT=") + m.captured(2)};
    // Text in another form, such as a port name, goes through trimmed as one argument. Blank text
    // gives an empty list, so DeviceArguments appends nothing for it.
    const QString t = aAccessResultStr.trimmed();
    return t.isEmpty() ? QStringList() : QStringList{t};
}

QStringList DeviceArguments(const TLaunchContext &aCtx, const TSelectedDevice &aDev, bool aWithAccess) {
    QStringList a{QStringLiteral("ID=") + QString::number(unsigned(aDev.SerialID)),
                  QStringLiteral("TYPE=") + TypeIDToModelCode(aDev.TypeID),
                  QStringLiteral("DEVINDEX=") + QString::number(aDev.Index),
                  QStringLiteral("APINDEX=") + QString::number(aDev.APIndex)};
    if (aWithAccess)
        a << AccessResultArguments(aDev.AccessResultStr);
    return a + AdminTraceArgs(aCtx) + ProjectTail(aCtx);
}

QString ProgramOfType(const TExePaths &aPaths, int aTypeID) {
    // A type without its own case, 0 included, gets the probes program.
    switch (aTypeID) {
    case 9: return aPaths.sExeForPellam;
    case 58: return aPaths.sExeForMDL_V2;
    case 59: return aPaths.sExeForMDL_V3;
    default: return aPaths.sExeForProbes;
    }
}

QStringList ViewerArguments(const TLaunchContext &aCtx, const QString &aFileName, bool aWithParameters) {
    QStringList a = aWithParameters ? aCtx.Parameters : QStringList();
    return a + ProjectTail(aCtx) + QStringList{QStringLiteral("DEV=") + aFileName};
}

bool IsMdlRecording(const QString &aFileName) {
    // Zero matches neither 58 nor 59, so a name that leaves the type untouched gives false.
    uint8_t type = 0;
    uint16_t serial = 0, counter = 0;
    DevFileNameToIds(aFileName, type, serial, counter);
    return type == 58 || type == 59;
}

int LaunchErrorCode(const QString &aProgram) {
    if (aProgram.trimmed().isEmpty())
        return ENOENT;
    // The same test as in resolve decides whether the name is searched for or taken as a path.
    const QString found = hasFolderPart(aProgram) ? aProgram : QStandardPaths::findExecutable(aProgram);
    const QFileInfo fi(found);
    if (found.isEmpty() || !fi.exists())
        return ENOENT;
    // A folder of that name also ends here, since it exists but is no regular file.
    if (!fi.isFile() || !fi.isExecutable())
        return EACCES;
    // The file exists and is executable, so the remaining failures share this code.
    return ENOEXEC;
}

bool TProgramStarter::Start(const QString &aProgram, const QStringList &aArguments, bool aLogFailure) {
    const kvplatform::TKVLaunchResult r = kvplatform::ShellStartProgram(aProgram, aArguments);
    if (r.Ok) {
        LastPid = r.Pid;
        // aLogFailure controls this success trace as well as the error log, so a start without it
        // leaves neither.
        if (aLogFailure && Trace)
            Trace->TraceIt(3, svINFO, aProgram + QStringLiteral(" started"));
        return true;
    }
    if (aLogFailure && LOG)
        LOG->LogIt(svERROR,
                   QStringLiteral("Error starting %1 [ErrorCode=%2]").arg(aProgram).arg(LaunchErrorCode(aProgram)));
    // LastError is written on failure only; a later successful start leaves the old text in place.
    LastError = LangText(QStringLiteral("Programm "), QStringLiteral("Program ")) + aProgram +
                LangText(QStringLiteral(" kann nicht gestartet werden"), QStringLiteral(" cannot be started"));
    // The system's own reason: the file is missing, not executable, ...
    if (!r.Error.isEmpty())
        LastError +=
            QStringLiteral("\r\n\r\n") + LangText(QStringLiteral("Grund: "), QStringLiteral("Reason: ")) + r.Error;
    // A set OnMessage replaces the error box, so the start then does not wait for a user.
    if (OnMessage)
        OnMessage(LastError);
    else
        ShowMsgDlg(LastError, mtError, {mbOK});
    return false;
}

} // namespace ManagerNG
