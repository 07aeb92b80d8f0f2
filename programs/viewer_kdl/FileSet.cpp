#include "programs/viewer_kdl/FileSet.h"

#include "base/KVFileTools.h"
#include "platform/KVDurableFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace Viewer::KDL {

namespace {

QString Unquote(const QString &v) {
    if (v.size() >= 2 && v.startsWith(QLatin1Char('"')) && v.endsWith(QLatin1Char('"')))
        return v.mid(1, v.size() - 2);
    return v;
}

bool TakeKey(const QString &arg, const char *key, QString &value) {
    const QString k = QString::fromLatin1(key);
    if (arg.size() < k.size() || arg.left(k.size()).toUpper() != k)
        return false;
    value = Unquote(arg.mid(k.size()));
    return true;
}

} // namespace

TCommandLine ParseCommandLine(const QStringList &aArgs) {
    TCommandLine c;
    for (const QString &a : aArgs) {
        c.Parameters += a + QLatin1Char(' ');
        QString v;
        if (TakeKey(a, "ADMIN=", v))
            c.IsAdmin = v.toUpper() == QStringLiteral("TRUE");
        else if (TakeKey(a, "DEV=", v))
            c.sNameDEV = v.toUpper();
        else if (TakeKey(a, "PRJROOT=", v))
            c.sPrjPath = IncludeBackslash(v);
        else if (TakeKey(a, "PRJNAME=", v))
            c.sPrjName = v;
        else if (TakeKey(a, "PRJINFO=", v))
            c.sPrjInfo = v;
    }
    return c;
}

bool MakeRecordingPaths(const QString &aRoot, const QString &aNameDEV, TRecordingPaths &p) {
    if (aNameDEV.contains(QLatin1Char('/')) || aNameDEV.contains(QLatin1Char('\\')) || !IsDevFileName(aNameDEV))
        return false;
    QString root = aRoot;
    IncludeBackslash(root);
    const QString id = aNameDEV.mid(1, 7).toUpper();
    TRecordingPaths r;
    r.Root = root;
    r.NameDEV = aNameDEV.toUpper();
    r.NameKDL = QStringLiteral("D") + id + QStringLiteral(".KDL");
    r.NameFDL = QStringLiteral("D") + id + QStringLiteral(".FDL");
    r.NameLOG = QStringLiteral("L") + id + QStringLiteral(".LOG");
    r.NameGRP = QStringLiteral("G") + id + QStringLiteral(".XML");
    r.NameGRPMng = QStringLiteral("G") + id + QStringLiteral("_MNG.XML");
    r.NameOPT = QStringLiteral("O") + id + QStringLiteral(".XML");
    r.NameOPTMng = QStringLiteral("O") + id + QStringLiteral("_MNG.XML");
    try {
        const QString devFolder = root + DevFolderOfFileName(r.NameDEV) + QLatin1Char('/');
        const QString recFolder = root + RecFolderOfFileName(r.NameDEV) + QLatin1Char('/');
        // Folders and names are looked up regardless of letter case, the
        // suite's own spelling winning where both exist.
        auto at = [](const QString &folder, const QString &name) { return ResolvePathNoCase(folder + name); };
        r.DEV = at(devFolder, r.NameDEV);
        r.KDL = at(recFolder, r.NameKDL);
        r.FDL = at(recFolder, r.NameFDL);
        r.LOG = at(recFolder, r.NameLOG);
        r.GRP = at(recFolder, r.NameGRP);
        r.GRPMng = at(recFolder, r.NameGRPMng);
        r.OPT = at(recFolder, r.NameOPT);
        r.OPTMng = at(recFolder, r.NameOPTMng);
    } catch (const EKVFileError &) {
        return false;
    }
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

bool TWorkingCopy::CopyFiltered(const TRecordingPaths &aProject) {
    return fDir && CopyOne(aProject.FDL, fPaths.FDL);
}

} // namespace Viewer::KDL
