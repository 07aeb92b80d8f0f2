#pragma once
// Files of the connected logger's measurement point below the project
// folder: the device file in M/M<serial>/, the data, log and graph-list
// files of the running recording in M/M<serial>/<counter>/, and the
// "actual" data and log files (.TMP beside the main files) a read fills
// before they are merged into the main files.

#include "device/KVFiles.h"
#include "device/KVPointFiles.h"

#include <QString>
#include <cstdint>

class TKVTarget_MDLV2;
class TKVTrace;

namespace MultiV2 {

class TMainFiles {
public:
    static constexpr int32_t kLogItemSize = 32;

    TKVFileDTA MainDTA, ActualDTA;
    TKVFileLOG MainLOG, ActualLOG;
    QString sRootPathDEV, sRootPathDTA, sNameAndExtGRP, sRootPathGRP, sPathDEV;
    int32_t RecSizeWithT = 0;

    // Names and folders from the logger's type, serial and recording
    // counter below aPrjPath (ending in "/"); the folders are created.
    void InitMainFiles(const TKVTarget_MDLV2 &aTarget, const QString &aPrjPath, TKVTrace *aTrace);
    // Merges the actual files into the main files by time: records and log
    // items already there are not added twice. An actual file is deleted once
    // merged or when it holds nothing; one that could not be merged stays
    // for the next read.
    TKVMergeResult InsertFilesAfterRead(TKVTrace *aTrace);
    // Forgets the files (a new connection names them again).
    void MarkNotInitialised();

    bool MainDataExists() const;
    bool MainDataReady() const { return MainDTA.IsInitDone() && MainDTA.NumOfRec() > 0; }
};

} // namespace MultiV2
