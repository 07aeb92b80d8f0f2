/*
 * Derives the paths of one logger's files from its type, serial and recording counter, and brings
 * newly read data into the main files. InitMainFiles has to run first: it names the files, creates
 * the folders and stores the record size that InsertFilesAfterRead works with. A read fills the
 * actual files, the merge moves their content over, and the main files are then initialised again
 * to match what is on disk.
 */
#include "programs/multilogger/MainFiles.h"

#include "base/KVFileTools.h"
#include "base/KVTrace.h"
#include "device/KVFileDecl.h"
#include "mdl/KVTarget_MDLV2.h"

#include <QFile>
#include <QFileInfo>

namespace MultiV2 {

namespace {

// File kinds of the suite's file names.
constexpr int32_t kKindDEV = 0;
constexpr int32_t kKindDTA = 2;
constexpr int32_t kKindLOG = 7;
constexpr int32_t kKindGRP = 13;
constexpr int kTraceFiles = 6;

QString Name(const TKVTarget_MDLV2 &t, int32_t kind, bool main) {
    return MakeDevFileName(kind, t.MAIN.iTypeID, t.MAIN.iSerialID, t.READ.iRecCounter, 0, main, true);
}

void TraceLine(TKVTrace *trace, const QString &text) {
    if (trace)
        trace->TraceIt(kTraceFiles, svINFO, text);
}

// A file shorter than one record counts as empty: with a size of 32, a file of 31 bytes holds
// nothing and one of 32 bytes holds a record. A record size of 0, as it is before InitMainFiles,
// gives false as well.
bool HoldsRecords(const QString &path, int32_t recSize) { return recSize > 0 && QFileInfo(path).size() >= recSize; }

} // namespace

void TMainFiles::InitMainFiles(const TKVTarget_MDLV2 &t, const QString &aPrjPath, TKVTrace *aTrace) {
    TraceLine(aTrace, QStringLiteral("[InitMainFiles]------------"));
    RecSizeWithT = t.READ.iRecSizeWithT;
    const QString dev = Name(t, kKindDEV, true);
    sRootPathDEV = aPrjPath + DevFolderOfFileName(dev);
    IncludeBackslash(sRootPathDEV);
    sPathDEV = sRootPathDEV + dev;
    TraceLine(aTrace, QStringLiteral("MainDEV.Path=") + sPathDEV);
    ForceDir(sRootPathDEV);

    const QString dta = Name(t, kKindDTA, true);
    // The folder is derived from the file name. The actual data file, both log files and the graph
    // list below are placed in this same folder, so it is created only once.
    sRootPathDTA = aPrjPath + RecFolderOfFileName(dta);
    IncludeBackslash(sRootPathDTA);
    MainDTA.SetNameAndExt(dta);
    MainDTA.SetPath(sRootPathDTA + dta);
    TraceLine(aTrace, QStringLiteral("MainDTA.Path=") + MainDTA.Path());
    ForceDir(sRootPathDTA);
    MainDTA.Init(RecSizeWithT);
    const QString actDta = Name(t, kKindDTA, false);
    ActualDTA.SetNameAndExt(actDta);
    ActualDTA.SetPath(sRootPathDTA + actDta);
    TraceLine(aTrace, QStringLiteral("ActualDTA.Path=") + ActualDTA.Path());
    ActualDTA.Init(RecSizeWithT);

    const QString log = Name(t, kKindLOG, true);
    MainLOG.SetNameAndExt(log);
    MainLOG.SetPath(sRootPathDTA + log);
    TraceLine(aTrace, QStringLiteral("MainLOG.Path=") + MainLOG.Path());
    MainLOG.Init(kLogItemSize);
    const QString actLog = Name(t, kKindLOG, false);
    ActualLOG.SetNameAndExt(actLog);
    ActualLOG.SetPath(sRootPathDTA + actLog);
    TraceLine(aTrace, QStringLiteral("ActualLOG.Path=") + ActualLOG.Path());
    ActualLOG.Init(kLogItemSize);

    sNameAndExtGRP = Name(t, kKindGRP, true);
    sRootPathGRP = sRootPathDTA + sNameAndExtGRP;
    TraceLine(aTrace, QStringLiteral("RootPathGRP=") + sRootPathGRP);
}

TKVMergeResult TMainFiles::InsertFilesAfterRead(TKVTrace *aTrace) {
    TraceLine(aTrace, QStringLiteral("Entering InsertFilesAfterRead"));
    TKVMergeResult r;
    if (ActualDTA.Path().isEmpty())
        return r;
    // Handles the data file and the log file alike. It only ever sets Ok to false, so a log merge
    // that succeeds cannot hide a data merge that failed before it.
    const auto merge = [&r](TKVFileDTA &actual, const QString &main, int32_t size) {
        if (!QFileInfo::exists(actual.Path()))
            return;
        if (!HoldsRecords(actual.Path(), size)) {
            QFile::remove(actual.Path()); // the read found nothing new
        } else if (MergeDataFile(main, actual.Path(), size)) {
            QFile::remove(actual.Path());
        } else {
            r.Ok = false;
        }
    };
    try {
        const bool dta = QFileInfo::exists(ActualDTA.Path());
        const bool log = QFileInfo::exists(ActualLOG.Path());
        if (dta || log) {
            ActualDTA.Init(RecSizeWithT);
            if (dta) {
                r.HadData = true;
                // Count and time span are taken before the merge, because the actual file is
                // deleted once it has been merged.
                r.Records = ActualDTA.NumOfRec();
                r.First = ActualDTA.First();
                r.Last = ActualDTA.Last();
                merge(ActualDTA, MainDTA.Path(), RecSizeWithT);
            }
            if (log)
                merge(ActualLOG, MainLOG.Path(), kLogItemSize);
        }
    } catch (const EKVFileError &e) {
        r.Ok = false;
        r.Error = e.Message;
    } catch (const std::exception &e) {
        r.Ok = false;
        r.Error = QString::fromLocal8Bit(e.what());
    }
    // Reached after a failure too, since one of the two files may have been merged before the
    // other failed.
    MainDTA.Init(RecSizeWithT);
    MainLOG.Init(kLogItemSize);
    return r;
}

void TMainFiles::MarkNotInitialised() {
    MainDTA.SetInvalid();
    MainLOG.SetInvalid();
    ActualDTA.SetInvalid();
}

bool TMainFiles::MainDataExists() const { return !MainDTA.Path().isEmpty() && QFileInfo::exists(MainDTA.Path()); }

} // namespace MultiV2
