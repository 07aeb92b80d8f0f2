#include "programs/viewer_kdl/FileSet.h"

#include "base/KVFileTools.h"
#include "platform/KVDurableFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace Viewer::KDL {

TCommandLine ParseCommandLine(const QStringList &aArgs) {
    return ParseViewerCommandLine(aArgs, {.UnquoteValues = true, .UpperTexts = false});
}

bool MakeRecordingPaths(const QString &aRoot, const QString &aNameDEV, TRecordingPaths &p) {
    TKVRecordingFiles f;
    if (!MakeRecordingFiles(aRoot, aNameDEV,
                            {.DevLetter = QChar(),
                             .DataExt = QStringLiteral(".KDL"),
                             .GraphExt = QStringLiteral(".XML"),
                             .WithOptions = true},
                            f))
        return false;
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
    p = r;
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
        if (n < 0 || (n > 0 && out.write(block, n) != n)) {
            out.cancelWriting();
            return false;
        }
        if (n == 0)
            break;
    }
    return kvplatform::CommitAndSyncFolder(out);
}

TWorkingCopy::TWorkingCopy() = default;
TWorkingCopy::~TWorkingCopy() = default;

bool TWorkingCopy::Create(const QString &aTempFolder) {
    const QString base = aTempFolder.isEmpty() ? QDir::tempPath() : aTempFolder;
    // The folder holds its owner's lock while the viewer runs; those of
    // viewers that were killed go when the next one starts.
    fDir = std::make_unique<kvplatform::TKVWorkFolder>();
    if (!fDir->Create(base, QStringLiteral("LimnoroNG.Viewer.KDL-"))) {
        fError = fDir->ErrorString();
        fDir.reset();
        return false;
    }
    return true;
}

QString TWorkingCopy::Folder() const { return fDir ? fDir->Path() : QString(); }

bool TWorkingCopy::CopyOne(const QString &aFrom, const QString &aTo) {
    QDir().mkpath(QFileInfo(aTo).path());
    QFile::remove(aTo);
    if (!QFileInfo(aFrom).isFile())
        return true; // nothing to copy: no copy
    if (!CopyFileAtomic(aFrom, aTo)) {
        fError = aFrom;
        return false;
    }
    return true;
}

bool TWorkingCopy::CopyDevice(const TRecordingPaths &aProject) {
    if (!fDir || !MakeRecordingPaths(fDir->Path(), aProject.NameDEV, fPaths))
        return false;
    if (!QFileInfo(aProject.DEV).isFile())
        return false;
    return CopyOne(aProject.DEV, fPaths.DEV);
}

bool TWorkingCopy::CopyRecords(const TRecordingPaths &aProject, int aRecSizeWithT) {
    if (!fDir)
        return false;
    // One pass each: only the valid records reach the copy, so a damaged
    // or sparse file takes no more room here than the records it holds.
    const auto cleaned = [this](const QString &aFrom, const QString &aTo, int aRecSize) {
        QDir().mkpath(QFileInfo(aTo).path());
        QFile::remove(aTo);
        if (!QFileInfo(aFrom).isFile())
            return true;
        if (aRecSize <= 4)
            return CopyOne(aFrom, aTo);
        if (CopyCleanedDataFile(aFrom, aTo, aRecSize) < 0) {
            fError = aFrom;
            return false;
        }
        return true;
    };
    return cleaned(aProject.KDL, fPaths.KDL, aRecSizeWithT) && cleaned(aProject.LOG, fPaths.LOG, kLogItemSize) &&
           CopyOne(aProject.FDL, fPaths.FDL);
}

bool TWorkingCopy::CopyFiltered(const TRecordingPaths &aProject) { return fDir && CopyOne(aProject.FDL, fPaths.FDL); }

} // namespace Viewer::KDL
