#include "device/KVPointFiles.h"

#include "base/KVDecl_MDLV2.h"
#include "base/KVFileTools.h"
#include "base/KVTrace.h"
#include "device/KVFileDecl.h"
#include "device/KVTarget.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// File kinds of the suite's file names.
constexpr int32_t kKindDEV = 0;
constexpr int32_t kKindDTA = 2;
constexpr int32_t kKindLOG = 7;
constexpr int32_t kKindGRP = 13;
constexpr int32_t kKindOPT = 14;
constexpr int kTraceFiles = 5;

QString Name(const TKVTarget &t, int32_t kind, bool main) {
    return MakeDevFileName(kind, t.MAIN.iTypeID, t.MAIN.iSerialID, t.READ.iRecCount, t.READ.iAccCount, main, false);
}

void Trace(TKVTrace *trace, int level, const QString &text) {
    if (trace)
        trace->TraceIt(level, svINFO, text);
}

bool FileHoldsRecords(const QString &path, int32_t recSize) { return recSize > 0 && QFileInfo(path).size() >= recSize; }

// What the validation of an actual file dropped goes to the trace, so that
// no record is dropped unseen; the number.
int32_t TraceDropped(TKVTrace *trace, const QString &path, int32_t dropped) {
    if (dropped > 0)
        Trace(trace, kTraceFiles, QStringLiteral("Validation dropped %1 records of %2").arg(dropped).arg(path));
    return dropped;
}

// How long a read waits for the lock of its actual data file that a merge
// of a leftover of the same name holds.
constexpr int kReadLockWaitMs = 15000;

// An administrator's copy of an actual file in the record folder: a help
// for looking into a read, never needed for the merge.
void AdminCopy(const QString &from, const QString &to, TKVTrace *trace) {
    if (!QFileInfo::exists(from))
        return;
    try {
        CopyFileReplace(from, to);
    } catch (const EKVFileError &e) {
        Trace(trace, kTraceFiles, QStringLiteral("Admin copy failed: ") + e.Message);
    }
}

} // namespace

void TKVPointFiles::InitMainFiles(const TKVTarget &t, const QString &aPrjPath, TKVTrace *aTrace) {
    Trace(aTrace, 6, QStringLiteral("Entering InitMainFiles"));
    RecSizeWithT = t.READ.iRecSizeWithT;
    // "NEW/" belongs to the project, where the actual files go.
    NewPath = aPrjPath + QStringLiteral("NEW/");
    ForceDir(NewPath);
    const QString dev = Name(t, kKindDEV, false);
    RootPathDEV = aPrjPath + DevFolderOfFileName(dev);
    IncludeBackslash(RootPathDEV);
    MainDEV.SetNameAndExt(dev);
    MainDEV.SetPath(RootPathDEV + dev);
    Trace(aTrace, kTraceFiles, QStringLiteral("MainDEV.Path=") + MainDEV.Path());
    ForceDir(RootPathDEV);
    const QString dta = Name(t, kKindDTA, true);
    RootPathDTA = aPrjPath + RecFolderOfFileName(dta);
    IncludeBackslash(RootPathDTA);
    MainDTA.SetNameAndExt(dta);
    MainDTA.SetPath(RootPathDTA + dta);
    Trace(aTrace, kTraceFiles, QStringLiteral("MainDTA.Path=") + MainDTA.Path());
    ForceDir(RootPathDTA);
    MainDTA.Init(RecSizeWithT);
    const QString log = Name(t, kKindLOG, true);
    MainLOG.SetNameAndExt(log);
    MainLOG.SetPath(RootPathDTA + log);
    Trace(aTrace, kTraceFiles, QStringLiteral("MainLOG.Path=") + MainLOG.Path());
    MainLOG.Init(kLogItemSize);
    NameAndExtGRP = Name(t, kKindGRP, true);
    RootPathGRP = RootPathDTA + NameAndExtGRP;
    Trace(aTrace, kTraceFiles, QStringLiteral("RootPathGRP=") + RootPathGRP);
    NameAndExtOPT = Name(t, kKindOPT, true);
    RootPathOPT = RootPathDTA + NameAndExtOPT;
    Trace(aTrace, kTraceFiles, QStringLiteral("RootPathOPT=") + RootPathOPT);
    // What a killed read of this recording left goes into the main files
    // now, whether or not this connection reads anything. A killed read's
    // files are suspect, so they are always cleaned.
    try {
        if (MergeOrphanedActualFiles(t, true, aTrace) > 0) {
            MainDTA.Init(RecSizeWithT);
            MainLOG.Init(kLogItemSize);
        }
    } catch (const EKVFileError &e) {
        Trace(aTrace, kTraceFiles, QStringLiteral("Leftovers of an earlier read not merged: ") + e.Message);
    } catch (const std::exception &e) {
        Trace(aTrace, kTraceFiles,
              QStringLiteral("Leftovers of an earlier read not merged: ") + QString::fromLocal8Bit(e.what()));
    }
}

bool TKVPointFiles::InitActualFiles(TKVTarget &t, const QString &aPrjPath, TKVTrace *aTrace) {
    Trace(aTrace, 6, QStringLiteral("Entering InitActualFiles"));
    RecSizeWithT = t.READ.iRecSizeWithT;
    NewPath = aPrjPath + QStringLiteral("NEW/");
    ForceDir(NewPath);
    const QString dev = Name(t, kKindDEV, false);
    ActualDEV.SetNameAndExt(dev);
    ActualDEV.SetPath(NewPath + dev);
    const QString dta = Name(t, kKindDTA, false);
    ActualDTA.SetNameAndExt(dta);
    ActualDTA.SetPath(NewPath + dta);
    const QString log = Name(t, kKindLOG, false);
    ActualLOG.SetNameAndExt(log);
    ActualLOG.SetPath(NewPath + log);
    ReadLock.Release(true);
    if (!ReadLock.Acquire(ActualDTA.Path() + QLatin1String(kReadLockSuffix), kReadLockWaitMs))
        Trace(aTrace, kTraceFiles, QStringLiteral("No read lock for ") + ActualDTA.Path());
    // This read never writes behind what a killed one left under its names
    // (the device counts its accesses, not its broken reads): that is
    // merged first, with the leftovers of other reads.
    if (!MainDTA.Path().isEmpty()) {
        try {
            MergeOrphanedActualFiles(t, true, aTrace);
        } catch (const EKVFileError &e) {
            Trace(aTrace, kTraceFiles, QStringLiteral("Leftovers of an earlier read not merged: ") + e.Message);
        } catch (const std::exception &e) {
            Trace(aTrace, kTraceFiles,
                  QStringLiteral("Leftovers of an earlier read not merged: ") + QString::fromLocal8Bit(e.what()));
        }
        MainDTA.Init(RecSizeWithT);
        MainLOG.Init(kLogItemSize);
    }
    t.WRITE = t.READ;
    Trace(aTrace, kTraceFiles, QStringLiteral("ActualDEV.Path=") + ActualDEV.Path());
    t.SaveToFile(ActualDEV.Path(), t.READ.iRecSize, false, false);
    Trace(aTrace, kTraceFiles, QStringLiteral("KDL saved to file [RecSize=%1]").arg(t.READ.iRecSize));
    ActualDTA.Init(RecSizeWithT);
    Trace(aTrace, kTraceFiles, QStringLiteral("ActualDTA.Path=") + ActualDTA.Path());
    Trace(aTrace, kTraceFiles, QStringLiteral("ActualLOG.Path=") + ActualLOG.Path());
    ActualLOG.Init(kLogItemSize);
    return t.GetLastError().isEmpty();
}

TKVMergeResult TKVPointFiles::InsertFilesAfterRead(const TKVTarget &t, bool aValidate, bool aAdmin, TKVTrace *aTrace) {
    Trace(aTrace, 6, QStringLiteral("Entering InsertFilesAfterRead"));
    TKVMergeResult r;
    RecSizeWithT = t.READ.iRecSizeWithT;
    try {
        if (QFileInfo::exists(ActualDEV.Path())) {
            CopyFileReplace(ActualDEV.Path(), MainDEV.Path());
            QFile::remove(ActualDEV.Path());
        }
        const bool dta = QFileInfo::exists(ActualDTA.Path());
        const bool log = QFileInfo::exists(ActualLOG.Path());
        if (dta || log) {
            ActualDTA.Init(RecSizeWithT);
            if (dta) {
                r.HadData = true;
                if (aValidate) {
                    Trace(aTrace, kTraceFiles, QStringLiteral("Validate ActualDTA"));
                    r.Dropped += TraceDropped(aTrace, ActualDTA.Path(), CleanDataFile(ActualDTA.Path(), RecSizeWithT));
                }
                ActualDTA.Init(RecSizeWithT);
                r.Records = ActualDTA.NumOfRec();
                r.First = ActualDTA.First();
                r.Last = ActualDTA.Last();
                if (aAdmin)
                    AdminCopy(ActualDTA.Path(), RootPathDTA + ActualDTA.NameAndExt(), aTrace);
                if (!FileHoldsRecords(ActualDTA.Path(), RecSizeWithT)) {
                    // Nothing to merge: the read found no new record.
                    QFile::remove(ActualDTA.Path());
                } else if (MergeDataFile(MainDTA.Path(), ActualDTA.Path(), RecSizeWithT)) {
                    QFile::remove(ActualDTA.Path());
                } else {
                    r.Ok = false;
                }
            }
            if (log) {
                if (aValidate) {
                    Trace(aTrace, kTraceFiles, QStringLiteral("Validate ActualLOG"));
                    r.Dropped += TraceDropped(aTrace, ActualLOG.Path(), CleanDataFile(ActualLOG.Path(), kLogItemSize));
                }
                if (aAdmin)
                    AdminCopy(ActualLOG.Path(), RootPathDTA + ActualLOG.NameAndExt(), aTrace);
                if (!FileHoldsRecords(ActualLOG.Path(), kLogItemSize)) {
                    QFile::remove(ActualLOG.Path());
                } else {
                    if (QFileInfo::exists(MainDTA.Path()))
                        MergeLogMarks(MainDTA.Path(), ActualLOG.Path(), RecSizeWithT);
                    if (MergeDataFile(MainLOG.Path(), ActualLOG.Path(), kLogItemSize))
                        QFile::remove(ActualLOG.Path());
                    else
                        r.Ok = false;
                }
            }
        }
        // This read is merged (or what is left of it stays for the next
        // one): its lock goes, then what earlier reads left is merged.
        ReadLock.Release(true);
        if (!MainDTA.Path().isEmpty())
            r.OrphansMerged = MergeLeftovers(t, aValidate, aTrace, true);
    } catch (const EKVFileError &e) {
        r.Ok = false;
        r.Error = e.Message;
    } catch (const std::exception &e) {
        r.Ok = false;
        r.Error = QString::fromLocal8Bit(e.what());
    }
    ReadLock.Release(true);
    MainDTA.Init(RecSizeWithT);
    MainLOG.Init(kLogItemSize);
    return r;
}

int32_t TKVPointFiles::MergeOrphanedActualFiles(const TKVTarget &t, bool aValidate, TKVTrace *aTrace) {
    return MergeLeftovers(t, aValidate, aTrace, false);
}

int32_t TKVPointFiles::MergeLeftovers(const TKVTarget &t, bool aValidate, TKVTrace *aTrace, bool aSkipOwn) {
    const int32_t recSize = t.READ.iRecSizeWithT;
    if (NewPath.isEmpty() || MainDTA.Path().isEmpty() || recSize < 5)
        return 0;
    // Actual data files of this recording: its base name and a three-digit
    // access counter.
    const QString base = Name(t, kKindDTA, true).left(8);
    const QDir dir(NewPath);
    const QString suffix = QLatin1String(kReadLockSuffix);
    const QString ownLock = ReadLock.IsHeld() ? ReadLock.Path() : QString();
    int32_t merged = 0;
    const auto clean = [&](const QString &path, int32_t size) {
        if (aValidate)
            TraceDropped(aTrace, path, CleanDataFile(path, size));
    };
    // True while another read of this recording runs: the actual log and
    // device files (one name for every read) are then its own.
    const auto otherReadRuns = [&] {
        for (const QString &name :
             dir.entryList({base + QStringLiteral(".*") + suffix}, QDir::Files | QDir::Hidden | QDir::System))
            if (NewPath + name != ownLock && kvplatform::TKVOwnerLock::IsOwned(NewPath + name))
                return true;
        return false;
    };
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
        const QString path = NewPath + name;
        if (name.endsWith(suffix)) {
            // A lock whose read ended without removing it (and without data).
            const QString data = path.chopped(suffix.size());
            if (!QFileInfo::exists(data) && !kvplatform::TKVOwnerLock::IsOwned(path)) {
                kvplatform::TKVOwnerLock claim;
                if (claim.Acquire(path, 0) && !QFileInfo::exists(data))
                    claim.Release(true);
            }
            continue;
        }
        if (name.size() != 12 || name.left(8).compare(base, Qt::CaseInsensitive) != 0 || name[8] != QLatin1Char('.') ||
            !IsDevFileName(name))
            continue;
        bool hex = true;
        for (const QChar c : name.mid(9))
            hex = hex && QStringLiteral("0123456789ABCDEFabcdef").contains(c);
        if (!hex || (aSkipOwn && path == ActualDTA.Path()))
            continue;
        const QString lockPath = path + suffix;
        kvplatform::TKVOwnerLock claim;
        if (lockPath == ownLock) {
            // This read's own name: what lies there is a killed read's.
        } else if (kvplatform::TKVOwnerLock::IsOwned(lockPath) || !claim.Acquire(lockPath, 0)) {
            continue; // a read that still runs
        }
        Trace(aTrace, kTraceFiles, QStringLiteral("Merging the actual file of an earlier read: ") + path);
        clean(path, recSize);
        if (!FileHoldsRecords(path, recSize) || MergeDataFile(MainDTA.Path(), path, recSize)) {
            QFile::remove(path);
            if (claim.IsHeld())
                claim.Release(true);
            ++merged;
        }
    }
    // The actual log and device files of a killed read. The claim on the
    // log keeps two programs from merging it at once, and a read that
    // starts meanwhile waits for it before it writes the log again.
    const QString log = NewPath + Name(t, kKindLOG, false);
    const QString dev = NewPath + Name(t, kKindDEV, false);
    const bool skipOwn = aSkipOwn && ActualLOG.Path() == log;
    if (!skipOwn && (QFileInfo::exists(log) || QFileInfo::exists(dev)) && !otherReadRuns()) {
        kvplatform::TKVOwnerLock claim;
        if (claim.Acquire(log + suffix, kReadLockWaitMs) && !otherReadRuns()) {
            if (QFileInfo::exists(log)) {
                Trace(aTrace, kTraceFiles, QStringLiteral("Merging the actual log file of an earlier read: ") + log);
                clean(log, kLogItemSize);
                bool done = !FileHoldsRecords(log, kLogItemSize);
                if (!done) {
                    // Items later than the last measurement merged get their
                    // markers when they are read again: a marker there would
                    // let the next read start behind the measurements of its
                    // second that the broken read did not get.
                    if (QFileInfo::exists(MainDTA.Path()))
                        MergeLogMarks(MainDTA.Path(), log, recSize, LastMeasurementTime(MainDTA.Path(), recSize));
                    done = MergeDataFile(MainLOG.Path(), log, kLogItemSize);
                }
                if (done) {
                    QFile::remove(log);
                    ++merged;
                }
            }
            if (QFileInfo::exists(dev) && !MainDEV.Path().isEmpty()) {
                CopyFileReplace(dev, MainDEV.Path());
                QFile::remove(dev);
            }
        }
        claim.Release(true);
    }
    // The temporaries of rewrites a kill ended go with the folders' locks.
    for (const QString &folder : {NewPath, RootPathDTA})
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            const TKVFolderLock lock(folder);
    if (merged > 0)
        MainDTA.Init(recSize);
    return merged;
}
