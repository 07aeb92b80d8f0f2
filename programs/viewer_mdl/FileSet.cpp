#include "programs/viewer_mdl/FileSet.h"

#include "base/KVFileTools.h"
#include "base/KVLocalization.h"
#include "platform/KVDurableFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace Viewer::MDL {

namespace {

const TKVRecordingNamesPolicy kNames{.DevLetter = QLatin1Char('M'),
                                     .DataExt = QStringLiteral(".MDL"),
                                     .GraphExt = QStringLiteral(".JSON"),
                                     .WithOptions = false};

} // namespace

bool IsMdlDevFileName(const QString &aName) { return IsViewerDevFileName(aName, kNames.DevLetter); }

TCommandLine ParseCommandLine(const QStringList &aArgs) {
    TCommandLine c;
    static_cast<TKVViewerCommandLine &>(c) =
        ParseViewerCommandLine(aArgs, {.UnquoteValues = false, .UpperTexts = true});
    c.IsDevValid = IsMdlDevFileName(c.sNameDEV);
    return c;
}

QString TextLogName(uint16_t aSerial) {
    return QStringLiteral("MDL%1.LOG").arg(aSerial & 0xFFFu, 3, 16, QLatin1Char('0')).toUpper();
}

bool MakeRecordingPaths(const QString &aRoot, const QString &aNameDEV, TRecordingPaths &p) {
    TKVRecordingFiles f;
    if (!MakeRecordingFiles(aRoot, aNameDEV, kNames, f))
        return false;
    TRecordingPaths r;
    r.Root = f.Root;
    r.DEV = f.DEV;
    r.MDL = f.Data;
    r.FDL = f.FDL;
    r.LOG = f.LOG;
    r.GRP = f.GRP;
    r.GRPMng = f.GRPMng;
    r.NameDEV = f.NameDEV;
    r.NameMDL = f.NameData;
    r.NameFDL = f.NameFDL;
    r.NameLOG = f.NameLOG;
    r.NameGRP = f.NameGRP;
    r.NameGRPMng = f.NameGRPMng;
    p = r;
    return true;
}

QString CutFileText(const QString &aPath, qint64 aSize, int aRecSize) {
    return LangText(QStringLiteral("Die Datei %1 (%2 Bytes) ist kein Vielfaches der Datensatzgröße (%3 Bytes): "
                                   "die letzten %4 Bytes werden weder angezeigt noch konvertiert."),
                    QStringLiteral("The file %1 (%2 bytes) is not a multiple of the record size (%3 bytes): "
                                   "its last %4 bytes are neither shown nor converted."))
        .arg(aPath)
        .arg(aSize)
        .arg(aRecSize)
        .arg(aSize % aRecSize);
}

TWorkingCopy::TWorkingCopy() = default;
TWorkingCopy::~TWorkingCopy() = default;

bool TWorkingCopy::Create(const QString &aTempFolder) {
    const QString base = aTempFolder.isEmpty() ? QDir::tempPath() : aTempFolder;
    // The folder holds its owner's lock while the viewer runs; those of
    // viewers that were killed go when the next one starts.
    fDir = std::make_unique<kvplatform::TKVWorkFolder>();
    if (!fDir->Create(base, QStringLiteral("LimnoroNG.Viewer.MDL-"))) {
        fError = fDir->ErrorString();
        fDir.reset();
        return false;
    }
    return true;
}

QString TWorkingCopy::Folder() const { return fDir ? fDir->Path() : QString(); }

bool TWorkingCopy::CopyOne(const QString &aFrom, const QString &aTo, int aRecSize) {
    QDir().mkpath(QFileInfo(aTo).path());
    QFile::remove(aTo);
    const QFileInfo from(aFrom);
    if (!from.isFile())
        return true; // nothing to copy: no copy
    // The copy keeps whole records only, and the converters read the copy:
    // the bytes a cut file loses would vanish without a word unless they
    // are named here.
    if (aRecSize > 4 && from.size() % aRecSize != 0) {
        if (!fDamage.isEmpty())
            fDamage += QStringLiteral("\n\n");
        fDamage += CutFileText(aFrom, from.size(), aRecSize);
    }
    // One pass: the cleaned records go straight into the copy; the device
    // file (aRecSize 0) is copied as it is.
    const bool ok = aRecSize > 4 ? CopyCleanedDataFile(aFrom, aTo, aRecSize) >= 0 : CopyFileByBlocks(aFrom, aTo);
    if (!ok) {
        QFile::remove(aTo);
        fError = aFrom;
        return false;
    }
    return true;
}

bool TWorkingCopy::CopyRecords(const TRecordingPaths &aProject, int aRecSizeWithT) {
    if (!fDir)
        return false;
    if (fPaths.Root.isEmpty() && !MakeRecordingPaths(fDir->Path(), aProject.NameDEV, fPaths)) {
        fError = aProject.NameDEV;
        return false;
    }
    fDamage.clear();
    return CopyOne(aProject.DEV, fPaths.DEV, 0) && CopyOne(aProject.MDL, fPaths.MDL, aRecSizeWithT) &&
           CopyOne(aProject.LOG, fPaths.LOG, kLogItemSize);
}

} // namespace Viewer::MDL
