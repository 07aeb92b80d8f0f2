#pragma once
// The import of device files written outside the project tree (a handheld's
// files, an exported folder or archive) into the project: every readable
// device file lying directly in the source folder is copied into its device
// folder, and its data and log files are merged into the recording's files
// there, so a recording already in the project grows by the new records.
//
// A device file enters the project only after its recording brought
// records: one whose data all failed or were refused leaves the project as
// it was. Record files are bounded in size as an archive's entries are, and
// their copies must leave the disk a reserve.
//
// A step machine driven by its owner's timer (steps 0, 1, 10-13, 20-24, 30,
// 31; each step names the next and arms the timer with kInsStepMs). It talks
// to no device. Names in the source folder are checked against the suite's
// pattern before any path is built from them, and compared regardless of
// letter case.
//
// Source files of one recording share the 8-character base name:
//   device file  ?xSSSSRR.DEV         (probe)   ?MSSSRRR.DEV (logger)
//   data files   D<7>.KDL / D<7>.MDL, or D<7>.hhh (three hex digits, one per read access)
//   log files    L<7>.LOG or L<7>.TMP (32-byte items)
// Anything else with that base name (converted ".TXT", ".HYD", ".xlsx",
// ".FDL", extended logs ".LOGX"/".TMPX") is never merged.
//
// Every record file is staged under a unique, exclusively created name in
// the target's record folder and merged while the folder's advisory lock
// (TKVFolderLock) is held, so two imports or a device program's merge into
// one recording at the same time lose no record.

#include "base/KVFileTools.h"
#include "device/KVAction.h"
#include "device/KVTarget.h"
#include "mdl/KVTarget_MDLV2.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

// Pause between two steps of the import.
inline constexpr int kInsStepMs = 10;
// The file of import failures and passed-over files, in the project folder.
inline constexpr const char *kImportErrorLog = "import_error.log";

// A recording that entered the project in one run: the records and log
// items it brought, and what the cleaning took away from them and why.
struct TKVImportedRecording {
    QString Name;       // the 8-character base name of its device file
    int32_t Merged = 0; // record files that brought records
    int64_t DataTaken = 0;
    int64_t LogTaken = 0;
    TKVCleanCounts DataCleaned;
    TKVCleanCounts LogCleaned;
};

class TKVInsNewFiles : public TKVAction {
public:
    TKVInsNewFiles();

    int ExeHandler(uint8_t AWhat) override;
    // Runs the current step at once; false once the run has ended.
    bool Step();
    // Start, then every step until the end; true when it ended with OK.
    bool RunToEnd();

    // Appends one time-stamped line to "import_error.log" of the project
    // folder (of the source folder when the project folder is missing);
    // a failure to write it is swallowed.
    void LogImportError(const QString &AMessage);
    int32_t PercentOfFile() const { return 0; }
    int32_t PercentOfAll() const { return 0; }
    void AppendLOG(const QString &) {}

    // True for a name the import takes as a device file: the suite's
    // 8-character base name and ".DEV" (letter case ignored).
    static bool IsImportDevName(const QString &AName);
    // 1 for a data file, 2 for a log file of the recording aBase (8
    // characters, kind letter included), 0 for anything else.
    static int RecordFileKind(const QString &AName, const QString &ABase);

    TKVTarget *fTarget = nullptr;          // Target: probe image, not owned
    TKVTarget_MDLV2 *fTargetMDL = nullptr; // TargetMDL: logger image, not owned
    QString fRootSrc;
    QString fRootDst;
    QString fPathDstDEV;
    QString fPathDstDTA;
    QString fPathSrcDEV;
    QString fPathActive;
    QString fNameDTA;
    QString fNameLOG;
    bool fErase = false;
    bool fCopy = false;
    bool fLOGToDTA = false;
    bool fWithLOG = false;
    QString fLOGPath;
    bool fValidate = false;
    QString fLastError;

    // What a run passed over: device files that could not be read or hold
    // records of 4 bytes or less, record files whose transfer failed, and
    // record files none of whose records was valid (all dropped by the
    // cleaning). Each is named through OnActionMessage and in
    // "import_error.log"; fRefused holds "name (reason)" of each.
    int32_t fPassedOver = 0;
    int32_t fFailedFiles = 0;
    int32_t fEmptyFiles = 0;
    QStringList fPassedOverNames;
    QStringList fRefused;
    // Record files that brought at least one valid record into the project.
    int32_t fMergedFiles = 0;
    // The recordings that entered the project, in the order of the run.
    QList<TKVImportedRecording> fRecordings;
    // What a copied record file must leave free on its disk (-1: the share
    // ImportFreeReserve gives for that disk).
    int64_t fFreeReserveBytes = -1;

    // For each recording of the run whose records or log items the cleaning
    // took away: one line naming it, the number and the reasons.
    QStringList CleaningReport() const;

private:
    void RunStep();
    void Next(int AStep) { SetTimerTo(kInsStepMs, AStep); }
    void StepDevice();
    void StartRecordSearch(int AKind, int AFound, int ANothing);
    void StepRecordFile(int AKind);
    void NextRecordFile(int AFound, int ANothing);
    void StepMarks();
    // Copies, cleans and merges one source record file into aTarget; true
    // when its records are verifiably in the target (or it had none).
    bool TransferRecordFile(const QString &ASource, const QString &ATarget, int32_t ARecSize, int AKind);
    void MakeFolder(const QString &AFolder);
    void CommitDevice();
    enum class TPassed { DeviceFile, FailedFile, NoValidRecord };
    void ReportPassedOver(const QString &AName, const QString &AReason, TPassed AKind);
    void Fail(const QString &AClass, const QString &AMessage);
    void Activity(const QString &AText);
    bool IsLogger() const;
    int32_t DataRecSize() const;

    QStringList fSRec;
    int fSIndex = 0;
    QStringList fDRec;
    int fDIndex = 0;
    QString fNameDEV;                // the current device file's name, upper case
    TKVImportedRecording fRecording; // the current device file's
    QStringList fMadeFolders;        // made for it, outermost first
    bool fDevicePending = false;     // taken, not yet decided
};

// ---- archives --------------------------------------------------------------

// Largest data file an archive import extracts (data of years of one-second
// records fit many times).
inline constexpr int64_t kMaxImportEntryBytes = int64_t(4) << 30;
// Largest device file (a few kilobytes at most: header, sensors, programs).
inline constexpr int64_t kMaxImportDevBytes = int64_t(1) << 20;
// Largest log file (eight million events of 32 bytes).
inline constexpr int64_t kMaxImportLogBytes = int64_t(256) << 20;
// What the unpacked entries must leave free on the temporary folder's disk,
// at least (a share of the disk's size when that is more, but never more
// than the cap: a large disk that is nine tenths full still has room for
// a recording of a few megabytes).
inline constexpr int64_t kImportFreeReserveBytes = int64_t(512) << 20;
inline constexpr int kImportFreeReservePercent = 5;
inline constexpr int64_t kImportFreeReserveCapBytes = int64_t(2) << 30;
// Skipped entries named one by one; the rest are counted.
inline constexpr int kMaxSkippedNamesListed = 50;

struct TKVImportUnpackResult {
    int32_t Extracted = 0;
    QStringList Skipped; // entry names (at most kMaxSkippedNamesListed) with the reason
    int32_t SkippedCount = 0;
};

// The free space an unpacking must leave on a disk of aTotalBytes.
int64_t ImportFreeReserve(int64_t ATotalBytes);

// Extracts the entries of an archive that the import takes (aOnEntry is
// called with the entry name for every piece extracted): at its top
// level, named after the suite's pattern with the extension of a device,
// data or log file. Every other entry is skipped and listed. An entry that
// claims more than a file of its kind can hold (kMaxImportDevBytes,
// kMaxImportLogBytes, aMaxEntryBytes for data), or yields more bytes than it
// claims, is refused and listed. Entries of one name (letter case ignored)
// are taken once when their contents are the same, and all refused when
// they differ. The claimed total must fit the free space of aFolder less
// the reserve (aFreeReserveBytes; -1: ImportFreeReserve of that disk).
// aFolder must be new and empty. Raises kvplatform::TKVZipError when the
// archive cannot be read or the space does not suffice.
TKVImportUnpackResult UnpackImportArchive(const QString &AArchive, const QString &AFolder,
                                          int64_t AMaxEntryBytes = kMaxImportEntryBytes,
                                          const std::function<void(const QString &)> &AOnEntry = {},
                                          int64_t AFreeReserveBytes = -1);
