#pragma once
// File components of a probe recording: the common block input and output
// with error reporting (TKVCustomFile), the headerless data file of fixed
// records (TKVFileDTA), the log file of 32- or 48-byte items (TKVFileLOG) and
// the header of the DEV device file (TKVFileDEV). Each operation opens the
// file, does its work and closes it again; no handle stays open.
//
// What a read appends reaches the disk as a group, not reply by reply: an
// append returns once its bytes are written, a helper thread syncs them at
// most once a second (so no request of the read waits for the disk, and a
// power cut loses at most the last second of a read in progress), and
// FinishWrites syncs the rest when the read ends, before it reports its end.

#include "device/KVFileDecl.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>

class TKVBytes;
class TKVTrace;
class TKVAppendSync;

// Run-time input/output error codes the error texts are keyed by.
constexpr int kIOErrFileNotFound = 2;
constexpr int kIOErrPathNotFound = 3;
constexpr int kIOErrAccessDenied = 5;
constexpr int kIOErrRead = 100;
constexpr int kIOErrWrite = 101;
constexpr int kIOErrNotOpen = 103;
constexpr int kIOErrDiskFull = 112;

// Position value of WriteBuffer_V6 that means "at the end of the file".
constexpr int32_t kAppendPosition = 0x7FFFFFFF;

class TKVCustomFile {
public:
    TKVCustomFile();
    // Syncs what was appended and not synced yet.
    virtual ~TKVCustomFile();
    TKVCustomFile(const TKVCustomFile &) = delete;
    TKVCustomFile &operator=(const TKVCustomFile &) = delete;

    // A new path first syncs what was appended under the old one.
    void SetPath(const QString &aPath);
    void SetNameAndExt(const QString &aName) { fNameAndExt = aName; }
    QString GetPath() const { return fPath; }
    QString GetNameAndExt() const { return fNameAndExt; }
    QString Path() const { return fPath; }
    QString NameAndExt() const { return fNameAndExt; }
    int32_t Size() const { return fSize; }
    bool IsInitDone() const { return fIsInitDone; }
    void SetInvalid();

    // Deletes the file when it exists; errors are ignored.
    void Erase();

    // Zero-fills ASize bytes of ABuffer, then reads up to ASize bytes from
    // byte AOffset. 0: all read, -1: fewer (ABytes tells how many), -2: an
    // input/output error (reported).
    int32_t GetBuffer(int32_t AOffset, int32_t ASize, void *ABuffer, int32_t &ABytes);
    // The same into a byte buffer, which is cleared first; at most its size.
    int32_t ReadBuffer(int32_t aOffset, int32_t aSize, TKVBytes &aBuffer, int32_t &aNumRead);
    // Writes aSize bytes at aIndex of an existing file (at its end for
    // kAppendPosition), or creates the file. Errors are reported; false then.
    // An append to a file of records whose end is not on a record boundary
    // (a write cut short by a kill or a full disk) first cuts the torn
    // record off, so that no record lands shifted behind it.
    bool WriteBuffer_V6(int32_t aIndex, int32_t aSize, const void *aBuffer);
    bool AddBufferByPointer(int32_t aSize, const void *aBuffer);
    // Appends aSize bytes, creating the file, behind the last whole record
    // as above; errors are not reported but returned (false, LastError()).
    bool AddBuffer(const void *aData, int32_t aSize);

    // Makes everything written through this object durable: waits for the
    // helper's sync, then syncs what it has not covered (the file, and its
    // folder when an append created the file). True when nothing is left
    // to sync; false and LastError() when a sync failed, here or earlier on
    // the helper (a failed helper sync also fails the next append). Not
    // reported otherwise: the caller decides.
    bool FinishWrites();
    // Longest a written byte waits for the helper's sync while appending
    // goes on (plus the time of the sync itself).
    static constexpr int kAppendSyncIntervalMs = 1000;

    // Reports an input/output error: a trace line when Trace is set, a message
    // box when ShowErrMessage is set, the handler when set; LastError() keeps
    // the text.
    void IOErrorMessage(int aError);

    // Text of the last error or warning ("" after none).
    QString LastError() const { return fLastError; }
    // Trace writer for error lines; not owned, may be unset.
    TKVTrace *Trace = nullptr;
    bool ShowErrMessage = false;
    // Receives every reported error (code, full text); for owners that show
    // errors their own way.
    std::function<void(int, const QString &)> OnIOError;

    // Shows the "File I/O error" box (title, text). Process-wide; a program
    // without a display, or a test, replaces it. The default is the suite's
    // message box.
    using TErrorBox = std::function<void(const QString &, const QString &)>;
    static void SetErrorBox(TErrorBox aBox);
    static void ShowErrorBox(int aError, const QString &aPath);

protected:
    // Maps the state after a failed open or transfer to an error code.
    int ErrorCodeFor(bool aForWrite) const;
    // Keeps a warning for LastError() and traces it.
    void SetWarning(const QString &aText);
    // After a successful write: the helper syncs it. 0, or the error code
    // of an earlier sync of the helper that failed.
    int NoteWritten(bool aCreated);
    // Size of the records an append keeps whole; 0: bytes, no records.
    virtual int32_t AppendUnit() const { return 0; }

    QString fNameAndExt;
    QString fPath;
    int32_t fSize = 0;
    bool fIsInitDone = false;
    QString fLastError;

private:
    // Moves the append position of fd (at the file's end) back to the last
    // whole record, cutting what lies behind it; false and errno on failure.
    bool CutTornRecord(int aFd);

    std::unique_ptr<TKVAppendSync> fSync; // while written bytes may wait for their sync
};

// FinishWrites of every file given (null ones are passed over); false when
// one failed, aError then names the first failure.
bool FinishAppends(std::initializer_list<TKVCustomFile *> aFiles, QString &aError);

class TKVFileDTA : public TKVCustomFile {
public:
    // Counts whole records and reads the first and last times (bit 31
    // cleared). A trailing partial record is not counted; TrailingBytes() then
    // tells its size and LastError() says so.
    virtual void Init(int32_t aRecSizeWithT);
    // Byte offset of the first record whose time (signed, so a marker record
    // counts as earlier than any time) is not below aTime; Size() or more when
    // there is none.
    int32_t SeekTimeOffset(int32_t aTime);
    // GetBuffer of aNum bytes from byte aIndex; the number of bytes read.
    int32_t GetValueBuffer(int32_t aIndex, int32_t aNum, void *aBuffer);
    // Reads record aIndex (0 = first) into aRecord (RecSizeWithT bytes).
    bool GetRecord(int32_t aIndex, QByteArray &aRecord);
    // Appends one record of RecSizeWithT bytes.
    bool AddRecord(const QByteArray &aRecord);
    // Puts the records of the data file aPath into this file from the first
    // record not older than aPath's first record on. The result is written to
    // a temporary file in this file's folder that then replaces it.
    bool AddFile(const QString &aPath, int32_t aRecSizeWithT);

    uint32_t First() const { return fFirst; }
    uint32_t Last() const { return fLast; }
    int32_t RecSizeWithT() const { return fRecSizeWithT; }
    int32_t NumOfRec() const { return fNumOfRec; }
    int32_t TrailingBytes() const { return fTrailingBytes; }

protected:
    void NoteAppended(int32_t aBytes, uint32_t aFirstTime, uint32_t aLastTime);
    int32_t AppendUnit() const override { return fRecSizeWithT > 4 ? fRecSizeWithT : 0; }

    uint32_t fFirst = 0;
    int32_t fRecSizeWithT = 0;
    int32_t fNumOfRec = 0;
    uint32_t fLast = 0xFFFFFFFFu;
    int32_t fTrailingBytes = 0;
};

class TKVFileLOG : public TKVFileDTA {
public:
    // 32: items, 48: extended items.
    void Init(int32_t aRecSizeWithT) override;
    bool IsEx() const { return bIsEx; }

    bool GetItem(int32_t aIndex, TKVFileLOGItem &aItem);
    bool GetItemEx(int32_t aIndex, TKVFileLOGItemEx &aItem);
    // The first item whose time equals aTime in all 32 bits; otherwise false
    // and the not-found item (What 255, Time aTime).
    bool SeekItem(uint32_t aTime, TKVFileLOGItem &aItem);
    bool SeekItemEx(uint32_t aTime, TKVFileLOGItemEx &aItem);
    bool AddItem(const TKVFileLOGItem &aItem);
    bool AddItemEx(const TKVFileLOGItemEx &aItem);

private:
    bool bIsEx = false;
};

// DEV file header (16 bytes):
//   0 3 magic "KDL"          3 3 version, three ASCII digits ("500")
//   6 2 u16 sensor blocks    8 1 options: bit 0 database info, bit 1 user info
//   9 1 0                   10 2 u16 record size with its 4-byte time
//  12 2 u16 offset of the first sensor block   14 2 0
class TKVFileDEV : public TKVCustomFile {
public:
    static constexpr int kHeaderSize = 16;
    static constexpr int kMainOffset = 16;
    static constexpr int kMainSize = 32;
    static constexpr int kInfoOffset = 48;
    static constexpr int kInfoSize = 96;
    static constexpr int kFixedSize = 144; // header, main and info blocks
    static constexpr int kOptBlockSize = 256;
    static constexpr int kSensorBlockSize = 64;
    static constexpr int kMinVersion = 500;

    // At least 144 bytes, the magic, and a version number of at least 500.
    bool IsValid();
    // Reads the header; false (and not initialised) on an error or a sensor
    // offset inside the fixed blocks.
    bool Init();
    // Creates the file anew with its 16-byte header.
    bool MakeNewFile(int32_t ANumOfSen, int32_t ARecSize, bool AWithInfoDbs, bool AWithInfoUsr);
    // Sets the header fields as MakeNewFile does and returns the 16 header
    // bytes without touching the file.
    QByteArray MakeHeader(int32_t ANumOfSen, int32_t ARecSize, bool AWithInfoDbs, bool AWithInfoUsr);
    // Replaces the file by aContent through a temporary file in its folder;
    // on failure the old file stays and the error is shown as MakeNewFile
    // shows it.
    bool ReplaceWith(const QByteArray &aContent);
    // Reads the 64-byte sensor block AChn (result as GetBuffer).
    int32_t GetSensorBuffer(int32_t AChn, uint8_t *aBuffer);

    int32_t NumOfSen() const { return fNumOfSen; }
    int32_t RecSize() const { return fRecSize; }
    int32_t RecSizeWithT() const { return fRecSizeWithT; }
    int32_t SensorOffset() const { return fSensorOffset; }
    int32_t InfoOffset1() const { return fInfoOffset1; }
    int32_t InfoOffset2() const { return fInfoOffset2; }
    int32_t Version() const { return fVersion; }
    uint32_t Options() const { return fOptions; }

private:
    int32_t fNumOfSen = 0;
    int32_t fRecSize = 0;
    int32_t fRecSizeWithT = 0;
    int32_t fSensorOffset = 0;
    int32_t fInfoOffset1 = 0;
    int32_t fInfoOffset2 = 0;
    int32_t fVersion = 0;
    uint32_t fOptions = 0;
};
