#pragma once
// Names and folders of a device's recordings, and the tools that clean and
// merge the headerless record files (fixed-size records whose first four
// bytes are the little-endian device time; bit 31 of that time is a flag,
// cleared for every comparison).
//
// Base name, 8 characters, upper case:
//   probe:  kind letter, device letter, serial (4 hex), recording counter
//           (low 8 bits, 2 hex)                           e.g. DL00C801
//   logger: kind letter, "M", serial (low 12 bits, 3 hex), recording counter
//           (low 12 bits, 3 hex; left out for kind 9)     e.g. DM0C8001
// Folders under a data root: device folder "<device letter>/<device part>",
// record folder "<device folder>/<record part>" (L/L00C8/01).
//
// Record files are never rewritten in place: under the advisory lock of
// their folder (TKVFolderLock) the new content goes to a uniquely named
// temporary file in the same folder (TKVReplaceFile) which then replaces
// the file. Any failure removes the temporary file, leaves the original byte
// for byte as it was, and raises EInOutError.
//
// Record size 32 is the log file's item size. Log items that share one
// second but differ are distinct events; only byte-identical duplicates are
// dropped. In data files a marker record (all bytes 0 but the time, which has
// bit 31 set) sorts before a measurement of the same second, so a log mark
// and a measurement at one second both stay.

#include "base/KVDecl_MDLV2.h"

#include <QChar>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

inline constexpr int32_t kLogItemSize = 32;              // bytes per log item
inline constexpr uint32_t kRecTimeFlag = 0x80000000u;    // bit 31 of a record time
inline constexpr uint32_t kEarliestRecTime = 120960000u; // 1998-11-01 00:00 as device time
// How long a rewrite waits for another program's rewrite in the same
// recording folder before it gives up with EKVFolderBusy.
inline constexpr int kFolderLockWaitMs = 15000;

// The OS error of a failed move or replace (errno in ErrorCode).
class EOSError : public EKVFileError {
public:
    EOSError(int aErrno, const QString &aPath);
    int ErrorCode;
};

// A file name from outside that does not follow the suite's name pattern;
// no folder or path is built from it.
class EKVFileName : public EKVFileError {
public:
    explicit EKVFileName(const QString &aName);
};

// Another program holds the lock of a recording folder for longer than a
// rewrite waits (code kIOFileLocked; Path is the folder).
class EKVFolderBusy : public EInOutError {
public:
    EKVFolderBusy(const QString &aFolder, int aWaitedMs);
};

// ---- names and paths ------------------------------------------------------

// Appends "/" to a non-empty path that does not end in one; changes the
// variable and returns it.
QString IncludeBackslash(QString &aPath);

QChar TypeIDToFileLetter(int32_t aTypeID);
QChar FileKindToLetter(int32_t aKind);

QString MakeFileBaseName(int32_t aKind, int32_t aTypeID, uint16_t aSerial, int32_t aCounter, bool aIsMDL);
QString MakeDevFileName(int32_t aKind, int32_t aTypeID, uint16_t aSerial, int32_t aRecCounter, int32_t aAccessCounter,
                        bool aMain, bool aIsMDL);

// True when the file part of a name (no folder) follows the suite's pattern:
// kind letter, device letter, six hexadecimal digits (or, for a logger's
// kind-9 name, "M" and three), then at most two extensions of letters and
// digits or a "_XXX.JSON" suffix; letter case is ignored.
bool IsDevFileName(const QString &aName);
// Throws EKVFileName unless IsDevFileName.
void CheckDevFileName(const QString &aName);

// Serial, recording and access counter of a 12-character working-file name
// (folders and letter case ignored); other lengths give zeros, characters
// that are not hexadecimal digits give 0 for their number.
void ParseDevFileName(const QString &aName, uint16_t &aSerial, uint16_t &aRecCounter, uint16_t &aAccessCounter);

// The second character of the name (NUL when it has none).
QChar TypeLetterOfFileName(const QString &aName);
// Characters 2-5 ("M") or 2-6, and 6-8 ("M") or 7-8, as given. These, the
// folder and the path functions refuse a malformed name with EKVFileName.
QString DevPartOfFileName(const QString &aName);
QString RecPartOfFileName(const QString &aName);
// Relative folders, upper case as the suite creates them: L/L00C8, L/L00C8/01.
QString DevFolderOfFileName(const QString &aName);
QString RecFolderOfFileName(const QString &aName);
// root + folder + "/" + name (a missing "/" after the root is added).
QString DevPathOfFileName(const QString &aRoot, const QString &aName);
QString RecPathOfFileName(const QString &aRoot, const QString &aName);

QString ToKDLFileName(const QString &aName); // "D" + characters 2-8 + ".KDL"
QString ToFDLFileName(const QString &aName); // the filtered data file, ".FDL"
QString ToLOGFileName(const QString &aName); // "L" + characters 2-8 + ".LOG"
QString ToMDLFileName(const QString &aName); // a logger's data file, "D" + characters 2-8 + ".MDL"

// Type id, serial and record counter of a 12-character device file name
// (folders and letter case ignored): type by the second character (B 9,
// I 6, L 1, M 58, P 8, U 56), serial from characters 3-5 ("M") or 3-6,
// counter from characters 6-8 ("M") or 7-8, hexadecimal. All three are 0
// first; other lengths, letters and parts that are not hexadecimal give 0.
void DevFileNameToIds(const QString &aName, uint8_t &aTypeID, uint16_t &aSerial, uint16_t &aRecCounter);
// The record counter part of a name (characters 6-8 for "M", else 7-8) as
// hexadecimal; 0 when it is not.
int32_t RecNumberOfFileName(const QString &aName);
// Deletes a recording: its record folder (the device file's folder and the
// name's record part) with everything in it, then the device file. Nothing
// happens for a missing device file or a name outside the pattern; links
// inside the folder are removed, never followed. True when both are gone.
bool DeleteRecordingFiles(const QString &aDevPath);
// True when the folder holds at least one file "*.DEV" (letter case ignored).
bool FolderHasDevFiles(const QString &aFolder);
// True when the folder exists.
bool UtilDirectoryExists(const QString &aFolder);

// Target names of the converters (base name of kind 2).
QString CnvFileNameAqi(int32_t aTypeID, uint16_t aSerial, int32_t aCounter, bool aIsMDL);
QString CnvFileNameHpc(int32_t aTypeID, uint16_t aSerial, int32_t aCounter, bool aIsMDL);
QString CnvFileNameTxt(int32_t aTypeID, uint16_t aSerial, int32_t aCounter, bool aIsMDL, const QString &aExtension);
QString CnvFileNameXls(int32_t aTypeID, uint16_t aSerial, int32_t aCounter, bool aIsMDL);
QString CnvFileNameUsr(int32_t aTypeID, uint16_t aSerial, int32_t aCounter, const QString &aSuffix);

// The existing entry that a path names, found regardless of letter case in
// each of its components (the exact spelling wins); the path unchanged when
// nothing matches.
QString ResolvePathNoCase(const QString &aPath);

// ---- rewrites --------------------------------------------------------------

// The advisory lock of a recording folder (flock on the folder itself, so
// it dies with its process and leaves no file behind). Every rewrite of a
// data or log file holds it, in every program of the suite: several
// programs may work on one recording. A second lock of the same folder in
// one process only counts up. Waits at most aWaitMs for another process,
// then raises EKVFolderBusy; a folder that cannot be opened raises
// EInOutError. The first lock of a folder removes the temporary files of
// record rewrites that were killed before they could clean up.
class TKVFolderLock {
public:
    explicit TKVFolderLock(const QString &aFolder, int aWaitMs = kFolderLockWaitMs);
    ~TKVFolderLock();
    TKVFolderLock(const TKVFolderLock &) = delete;
    TKVFolderLock &operator=(const TKVFolderLock &) = delete;
    // The folder as locked, ending with "/".
    QString Folder() const { return folder_; }

private:
    QString folder_;
    uint64_t dev_ = 0, ino_ = 0;
};

// The folder part of a path, ending with "/" ("./" for a bare name).
QString FolderOfPath(const QString &aPath);

// Kinds of replacement files: a record rewrite (under the folder lock; its
// leftovers are removed by the next lock of the folder) or any other file
// written whole and then put in place (converted targets).
enum class TKVReplaceKind { Record, Target };

// Creates a new file beside aTarget under a unique name, exclusively and
// without following a link (a planted link or an existing file is never
// written through): the target's name, "." and random letters, and a
// suffix no recording file has ("DL00C801.KDL.x7Gq2LmA.~rec"), so nothing
// that looks for recording files takes it for one. Returns the open descriptor; raises EInOutError.
int CreateReplaceTemp(const QString &aTarget, TKVReplaceKind aKind, QString &aTempPath);
// True for the names CreateReplaceTemp gives.
bool IsReplaceTempName(const QString &aFileName, TKVReplaceKind aKind);
// The temporary file carries its writer's lock until it is put in place or
// removed (also when the writer closes it between steps); one of kind
// Target whose writer has ended is removed by the next CreateReplaceTemp of
// a target in its folder.
// Puts a finished temporary file in place of aTarget: its data synced to
// disk, renamed onto the target, then the folder synced so the rename
// survives a power cut. Raises EInOutError (the temporary file is then
// still there; the caller removes it).
void ReplaceByTemp(const QString &aTempPath, const QString &aTarget);
// fsync of the folder of a path (after a rename or a new file in it).
void SyncFolderOf(const QString &aPath);

// The content that replaces a file, written to a temporary file from
// CreateReplaceTemp. Unless committed it is removed when it goes, so a
// failure anywhere leaves only the original behind.
class TKVReplaceFile {
public:
    explicit TKVReplaceFile(const QString &aTarget, TKVReplaceKind aKind = TKVReplaceKind::Record);
    ~TKVReplaceFile();
    TKVReplaceFile(const TKVReplaceFile &) = delete;
    TKVReplaceFile &operator=(const TKVReplaceFile &) = delete;

    QString Path() const { return path_; }
    // Buffered; a failing write raises EInOutError (EFBIG, ENOSPC ...).
    void Write(const void *aData, size_t aLen);
    int64_t Bytes() const { return written_; }
    // Everything written, synced and put in place of the target.
    void Commit();
    // Removes the temporary file now (a rewrite that has nothing to write).
    void Discard();

private:
    void Flush();

    QString target_, path_;
    int fd_ = -1;
    std::vector<uint8_t> buf_;
    int64_t written_ = 0;
    bool done_ = false;
};

// ---- file operations -------------------------------------------------------

// Moves the source onto the target name, replacing an existing target in one
// step; raises EOSError on failure. True otherwise.
bool MoveFileReplace(const QString &aSource, const QString &aTarget);
// Erases the file when it exists; a failure raises EInOutError.
void DeleteFileIfExists(const QString &aPath);
// Creates or overwrites the target with the source's bytes, in blocks of
// 1024; False when a file cannot be opened or a block fails. Never throws.
bool CopyFileByBlocks(const QString &aSource, const QString &aTarget);
// Copies the source onto the target in one step, the way record files are
// rewritten: under the lock of the target's folder through a temporary file
// beside it, synced and renamed, the folder synced. Raises EInOutError; the
// target is then as it was and no temporary file stays.
void CopyFileReplace(const QString &aSource, const QString &aTarget);
// Size in bytes; 0 when the file cannot be opened.
int64_t FileByteSize(const QString &aPath);
// First four bytes as an unsigned 32-bit value (flag included; missing bytes
// 0); 0 when the file cannot be opened.
uint32_t ReadFirstRecTime(const QString &aPath);
// The four bytes at size - record size (at 0 for a file of one record or
// less), read like ReadFirstRecTime.
uint32_t ReadLastRecTime(const QString &aPath, int32_t aRecSize);
// True when both files read to the end with equal blocks.
bool CompareFileBlocks(const QString &aPath1, const QString &aPath2);
// Same size and same bytes.
bool FilesEqual(const QString &aPath1, const QString &aPath2);

// Why records were dropped by the cleaning, counted by reason: a time not
// after 1998-11-01 (records of zeros too), a time not before now, a record
// not after the one kept before it (a repeat, or out of order), and a
// partial record at the end.
struct TKVCleanCounts {
    int32_t Early = 0;
    int32_t Future = 0;
    int32_t NotAfter = 0;
    int32_t Partial = 0;
    int32_t Total() const { return Early + Future + NotAfter + Partial; }
};

// Keeps the records whose time (bit 31 cleared) lies after 1998-11-01, before
// now and after the record kept last; returns the number of dropped records
// (a trailing partial record counts as one), added by reason to aWhy when
// given. A file left without records is erased, and no temporary file
// stays. A missing file or one without records: 0, nothing done.
int32_t CleanDataFile(const QString &aPath, int32_t aRecSize, TKVCleanCounts *aWhy = nullptr);
// Writes the records CleanDataFile would keep of aSource into aTarget (made
// or emptied; a private copy, so neither locked nor synced) in one pass; the
// source is only read. Without a record kept no target stays. The number
// dropped, or -1 (and no target) when a file cannot be read or written.
int32_t CopyCleanedDataFile(const QString &aSource, const QString &aTarget, int32_t aRecSize);
// Merges the source's records into the target by time. They are appended
// as they are only when each follows the one before it and the first
// follows the target's last record; otherwise both are merged by time, a
// source out of order sorted first, so that every source record the target
// lacks is in it and the target stays in order. A missing target becomes a
// copy of a source in order. False (the target untouched) when the source
// is missing or holds no record, or is out of order and too large to sort.
bool MergeDataFile(const QString &aTarget, const QString &aSource, int32_t aRecSize);
// Inserts the times of the log items as marker records into the data file,
// in time order; a marker goes before a measurement of the same second and
// a second already marked gets no second marker. Items later than aUpTo
// get no marker. False when a file is missing or holds no record.
bool MergeLogMarks(const QString &aDataFile, const QString &aLogFile, int32_t aRecSize, uint32_t aUpTo = 0xFFFFFFFFu);
// Time (bit 31 cleared) of the last record of the data file that is no
// marker; 0 when it has none or cannot be read.
uint32_t LastMeasurementTime(const QString &aDataFile, int32_t aRecSize);

// Texts of the device files in a folder tree: selector 0 the measurement
// field, 2 the measuring point, 4 the recording name, each upper-cased and
// appended to aList. Folders named "NEW" and symbolic links are not entered;
// the walk stops kMaxCollectDepth folders below aFolder.
inline constexpr int32_t kMaxCollectDepth = 16;
void CollectDevInfoTexts(const QString &aFolder, int32_t aSelector, QStringList &aList);
