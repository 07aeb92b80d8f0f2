#pragma once
// Files of the connected device's measurement point in the project folder:
// the main device, data and log files, the graph-list and options files,
// and the "actual" files a read fills in the project's "NEW/" folder before
// they are merged into the main files.

#include "device/KVFiles.h"
#include "platform/KVDurableFiles.h"

#include <QString>
#include <cstdint>

class TKVTarget;
class TKVTrace;

struct TKVMergeResult {
    bool Ok = true;       // every actual file that held something was merged
    QString Error;        // the input/output error that stopped a merge
    bool HadData = false; // the actual data file existed
    int32_t Records = 0;  // records of the actual data file
    uint32_t First = 0, Last = 0;
    int32_t OrphansMerged = 0; // actual data files of earlier reads merged too
    int32_t Dropped = 0;       // records and items the validation dropped (also traced)
};

class TKVPointFiles {
public:
    static constexpr int32_t kLogItemSize = 32;

    TKVFileDEV MainDEV, ActualDEV;
    TKVFileDTA MainDTA, ActualDTA;
    TKVFileLOG MainLOG, ActualLOG;
    QString RootPathDEV, RootPathDTA, RootPathGRP, NameAndExtGRP, RootPathOPT, NameAndExtOPT;
    QString NewPath; // the project's "NEW/"

    // Names and folders of the main files below the project folder
    // aPrjPath (ending in "/"); the folders are created, and what killed
    // reads of the recording left is merged (MergeOrphanedActualFiles,
    // cleaning it: a killed read's files are suspect).
    void InitMainFiles(const TKVTarget &aTarget, const QString &aPrjPath, TKVTrace *aTrace);
    // The actual files in the project's "NEW/"; the device file is written
    // there from the target. False when it cannot be written. The read
    // holds the lock "<actual data file>.~read" beside them until its merge,
    // so its actual data file is never taken for a leftover. What a killed
    // read left under these names is merged first (with the other leftovers),
    // so that the read never appends behind a torn record.
    bool InitActualFiles(TKVTarget &aTarget, const QString &aPrjPath, TKVTrace *aTrace);
    // Merges the actual files into the main files. An actual file is
    // deleted once merged, or when it holds no record (nothing to merge);
    // a file that could not be merged stays for the next merge. With
    // aValidate the actual files are cleaned first; with aAdmin they are
    // also copied into the record folder. The main device file is replaced
    // in one step (a kill or a full disk leaves the previous one). Then the
    // actual data files of this recording that earlier reads left behind
    // are merged as well (MergeOrphanedActualFiles).
    TKVMergeResult InsertFilesAfterRead(const TKVTarget &aTarget, bool aValidate, bool aAdmin, TKVTrace *aTrace);
    // Merges what killed reads of this recording left in "NEW/" into the
    // main files and deletes it: the actual data files that no running read
    // owns (this read's own name too: a killed read with the same access
    // counter), and, while no other read of the recording runs, the actual
    // log file (its marks into the main data file, its items into the main
    // log file) and the actual device file; removes read locks whose read
    // has ended and the temporaries of killed rewrites. InitMainFiles and
    // InitActualFiles run it, so a recording opened again is whole whether
    // or not new data come. Returns the number of files merged; raises
    // EInOutError as the merge does.
    int32_t MergeOrphanedActualFiles(const TKVTarget &aTarget, bool aValidate, TKVTrace *aTrace);

    int32_t RecSizeWithT = 0;
    bool MainDataReady() const { return MainDTA.IsInitDone() && MainDTA.NumOfRec() > 0; }

    // The suffix of a read's lock beside its actual data file.
    static constexpr const char *kReadLockSuffix = ".~read";

private:
    // As MergeOrphanedActualFiles; aSkipOwn passes over this read's own
    // actual files (after its merge: what failed there waits for the next).
    int32_t MergeLeftovers(const TKVTarget &aTarget, bool aValidate, TKVTrace *aTrace, bool aSkipOwn);

    kvplatform::TKVOwnerLock ReadLock;
};
