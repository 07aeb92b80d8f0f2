/*
 * Turns a device file name into the paths of its recording, and writes or copies files through
 * QSaveFile so that the target changes at the commit and not before. The shared recording-file
 * type has a general data slot, which PathsOf maps to the KDL members. The project paths and the
 * working copy use the same naming rules in kNames. CopyDevice has to succeed before the other two
 * copy methods, because it makes the folder and fills the target paths.
 */
#include "programs/viewer_kdl/FileSet.h"

#include "base/KVFileTools.h"
#include "platform/KVDurableFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace Viewer::KDL {

TCommandLine ParseCommandLine(const QStringList &aArgs) {
    return ParseViewerCommandLine(aArgs, {.UnquoteValues = true, .UpperTexts = false});
}

namespace {

const TKVRecordingNamesPolicy kNames{
    .DevLetter = QChar(), .DataExt = QStringLiteral(".KDL"), .GraphExt = QStringLiteral(".XML"), .WithOptions = true};

TRecordingPaths PathsOf(const TKVRecordingFiles &f) {
    TRecordingPaths r;
    r.Root = f.Root;
    r.DEV = f.DEV;
    r.KDL = f.Data;
    r.FDL = f.FDL;
    r.LOG = f.LOG;
    r.GRP = f.GRP;
    r.GRPMng = f.GRPMng;
    r.OPT = f.OPT;
    r.OPTMng = f.OPTMng;
    r.NameDEV = f.NameDEV;
    r.NameKDL = f.NameData;
    r.NameFDL = f.NameFDL;
    r.NameLOG = f.NameLOG;
    r.NameGRP = f.NameGRP;
    r.NameGRPMng = f.NameGRPMng;
    r.NameOPT = f.NameOPT;
    r.NameOPTMng = f.NameOPTMng;
    return r;
}

} // namespace

bool MakeRecordingPaths(const QString &aRoot, const QString &aNameDEV, TRecordingPaths &p) {
    // Filled into a local first, so that p keeps its old value when the name is refused.
    TKVRecordingFiles f;
    if (!MakeRecordingFiles(aRoot, aNameDEV, kNames, f))
        return false;
    p = PathsOf(f);
    return true;
}

bool WriteFileAtomic(const QString &aPath, const QByteArray &aBytes) {
    QSaveFile f(aPath);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    if (f.write(aBytes) != aBytes.size()) {
        f.cancelWriting();
        return false;
    }
    return kvplatform::CommitAndSyncFolder(f);
}

bool CopyFileAtomic(const QString &aFrom, const QString &aTo) {
    QFile in(aFrom);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QSaveFile out(aTo);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    char block[65536];
    for (;;) {
        const qint64 n = in.read(block, sizeof block);
        // A read of 0 bytes means the end of the file, a negative one an error, and a short write
        // counts as a failure too. A file of 70000 bytes takes three reads: 65536, 4464 and 0.
        if (n < 0 || (n > 0 && out.write(block, n) != n)) {
            out.cancelWriting();
            return false;
        }
        if (n == 0)
            break;
    }
    return kvplatform::CommitAndSyncFolder(out);
}

TWorkingCopy::TWorkingCopy()
    : TKVViewerWorkingCopy({.FolderPrefix = QStringLiteral("LimnoroNG.Viewer.KDL-"), .Names = kNames}) {}

bool TWorkingCopy::CopyDevice(const TRecordingPaths &aProject) {
    if (!MakeFiles(aProject.NameDEV))
        return false;
    fPaths = PathsOf(Files());
    if (!QFileInfo(aProject.DEV).isFile())
        return false;
    return CopyOne(aProject.DEV, fPaths.DEV, 0);
}

bool TWorkingCopy::CopyRecords(const TRecordingPaths &aProject, int aRecSizeWithT) {
    // The chain stops at the first copy that fails, so the later files are then not tried.
    return HasFolder() && CopyOne(aProject.KDL, fPaths.KDL, aRecSizeWithT) &&
           CopyOne(aProject.LOG, fPaths.LOG, kLogItemSize) && CopyOne(aProject.FDL, fPaths.FDL, 0);
}

bool TWorkingCopy::CopyFiltered(const TRecordingPaths &aProject) {
    return HasFolder() && CopyOne(aProject.FDL, fPaths.FDL, 0);
}

} // namespace Viewer::KDL
