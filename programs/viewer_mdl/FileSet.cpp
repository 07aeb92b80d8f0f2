/*
 * Applies the shared viewer code for command lines, file names and working copies to this logger's
 * names and paths. One naming policy, kNames, serves both the project's paths and the working
 * copy, so both trees get the same shape. PathsOf turns the shared file set into the viewer's own
 * structure.
 */
#include "programs/viewer_mdl/FileSet.h"

#include "base/KVFileTools.h"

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
    // Assigns only the inherited part; IsDevValid is then worked out from the parsed name.
    static_cast<TKVViewerCommandLine &>(c) =
        ParseViewerCommandLine(aArgs, {.UnquoteValues = false, .UpperTexts = true});
    c.IsDevValid = IsMdlDevFileName(c.sNameDEV);
    return c;
}

QString TextLogName(uint16_t aSerial) {
    // Serial 0x1A2B gives "MDLA2B.LOG" and serial 5 gives "MDL005.LOG". The number is written in
    // lower-case hex, hence the final toUpper.
    return QStringLiteral("MDL%1.LOG").arg(aSerial & 0xFFFu, 3, 16, QLatin1Char('0')).toUpper();
}

namespace {

// TextLog stays empty, as its name depends on the serial and not on the device file name.
TRecordingPaths PathsOf(const TKVRecordingFiles &f) {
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
    return r;
}

} // namespace

bool MakeRecordingPaths(const QString &aRoot, const QString &aNameDEV, TRecordingPaths &p) {
    TKVRecordingFiles f;
    if (!MakeRecordingFiles(aRoot, aNameDEV, kNames, f))
        return false;
    p = PathsOf(f);
    return true;
}

TWorkingCopy::TWorkingCopy()
    : TKVViewerWorkingCopy(
          {.FolderPrefix = QStringLiteral("LimnoroNG.Viewer.MDL-"), .Names = kNames, .NoteCutFiles = true}) {}

bool TWorkingCopy::CopyRecords(const TRecordingPaths &aProject, int aRecSizeWithT) {
    if (!HasFolder())
        return false;
    // The paths are built on the first call and kept, so one object serves one recording and
    // repeated calls write to the same files.
    if (fPaths.Root.isEmpty()) {
        if (!MakeFiles(aProject.NameDEV))
            return false;
        fPaths = PathsOf(Files());
    }
    // Cleared first so that the damage text tells of this run alone. The copies stop at the first
    // failure.
    ClearDamage();
    return CopyOne(aProject.DEV, fPaths.DEV, 0) && CopyOne(aProject.MDL, fPaths.MDL, aRecSizeWithT) &&
           CopyOne(aProject.LOG, fPaths.LOG, kLogItemSize);
}

} // namespace Viewer::MDL
