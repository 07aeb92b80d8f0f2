/*
 * Reads and writes record, log and device files. Each call opens the file at fPath and closes it
 * again, so between calls an object keeps only the path, what Init found and, after a write, a
 * TKVAppendSync that brings the bytes to the disk in the background. Appends run through
 * openForWriting, CutTornRecord, writeAll, closeChecked and NoteWritten; the record and item
 * methods then update the counts with NoteAppended. Init must run before records are sought or
 * read by index. FinishWrites ends the background sync and reports its failure.
 */
#include "device/KVFiles.h"

#include "base/KVBytes.h"
#include "base/KVDecl_MDLV2.h"
#include "base/KVFileTools.h"
#include "base/KVLocalization.h"
#include "base/KVMessageBox.h"
#include "base/KVTrace.h"
#include "platform/KVDurableFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Records scanned per read when searching a file by time, and the largest
// block read at once.
constexpr int32_t kScanRecordsPerBlock = 4096;
// Upper bound of a block in SeekTimeOffset, which rounds it down to whole records but reads at
// least one.
constexpr int64_t kScanBlockBytes = 256 * 1024;
// Block size of the copy in AddFile.
constexpr int32_t kCopyBlockSize = 1024;

// A new file's name in its folder; a failure here leaves the data synced.
void syncFolderQuietly(const QString &aPath) {
    try {
        SyncFolderOf(aPath);
    } catch (const EKVFileError &) {}
}

// Syncs the data of the file at aPath (aFolder: the folder itself, so that a
// new name in it lasts); 0 or the errno of the failure. A file system that
// cannot sync (EINVAL) counts as synced, and so does a file that is gone
// (deleted meanwhile: nothing of it is to be kept). Plain system calls
// only: the helper thread runs it too.
int syncPath(const QByteArray &aPath, bool aFolder) {
    // A read-only descriptor is enough: the sync covers the file's data, whichever descriptor
    // wrote it.
    const int fd = ::open(aPath.constData(), O_RDONLY | O_CLOEXEC | (aFolder ? O_DIRECTORY : 0));
    if (fd < 0)
        return errno == ENOENT ? 0 : errno;
    // fdatasync also writes the metadata needed to read the data back, such as a grown file size,
    // but may leave out the file times.
    const int rc = aFolder ? ::fsync(fd) : ::fdatasync(fd);
    // Saved before the close, which could overwrite errno.
    const int err = rc == 0 ? 0 : errno;
    ::close(fd);
    // A folder on a read-only file system counts as synced as well.
    return err == EINVAL || (aFolder && err == EROFS) ? 0 : err;
}

// Opens aPath for writing with aFlags; creates it when it does not exist
// (aCreated then tells so). -1 and errno on failure.
int openForWriting(const QByteArray &aPath, int aFlags, bool &aCreated) {
    aCreated = false;
    // Another program may create or delete the file between the two opens. EEXIST from the second
    // means that it has appeared meanwhile, so the plain open is tried again, for at most three
    // rounds.
    for (int attempt = 0; attempt < 3; ++attempt) {
        int fd = ::open(aPath.constData(), aFlags | O_CLOEXEC);
        if (fd >= 0 || errno != ENOENT)
            return fd;
        // O_EXCL makes aCreated reliable: without it the open would also succeed on a file that
        // somebody else had just made.
        fd = ::open(aPath.constData(), aFlags | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            aCreated = true;
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

// Writes all aSize bytes at the file position; false and errno on failure
// (ENOSPC for a write that wrote nothing).
bool writeAll(int aFd, const void *aData, int32_t aSize) {
    const char *p = static_cast<const char *>(aData);
    int64_t left = aSize;
    while (left > 0) {
        const ssize_t n = ::write(aFd, p, size_t(left));
        // Interrupted before a byte was written: the same range is tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        // A write may take fewer bytes than asked for: 600 of 1000 move p on by 600 and leave 400
        // for the next round.
        p += n;
        left -= n;
    }
    return true;
}

// Closes aFd; false and errno when the close reports a failed write.
bool closeChecked(int aFd) { return ::close(aFd) == 0 || errno == EINTR; }

} // namespace

// Syncs the bytes written through one file object in the background: after
// the first write it waits until the interval since its last sync has
// passed, then syncs everything written so far (and the folder of a file a
// write created), on its own thread, so the writer never waits for the disk.
// Finish stops it and syncs what is left on the caller's thread.
class TKVAppendSync {
public:
    // Keeps its own encoded copies of both names, so the helper thread never reads the owner's
    // path.
    explicit TKVAppendSync(const QString &aPath)
        : fPath(QFile::encodeName(aPath)), fFolder(QFile::encodeName(FolderOfPath(aPath))) {}
    // Only stops the thread; bytes not yet synced are left to the system. Finish has to run first
    // where their sync matters.
    ~TKVAppendSync() { Stop(); }
    TKVAppendSync(const TKVAppendSync &) = delete;
    TKVAppendSync &operator=(const TKVAppendSync &) = delete;

    // A write went through (aCreated: it made the file). The errno of an
    // earlier failed sync, else 0.
    int Written(bool aCreated) {
        {
            const std::lock_guard<std::mutex> lock(fMutex);
            fDirty = true;
            fFolderDirty = fFolderDirty || aCreated;
            // The error stays set, so after one failed sync every later write reports it until the
            // owner drops this object.
            if (fError != 0)
                return fError;
        }
        // fThread is used only by the owner's calls and not by Run, so it needs no lock. This
        // requires that Written and Finish are not called from two threads at once.
        if (fThread.joinable()) {
            // A thread that is waiting out the interval goes on waiting; its next sync covers this
            // write too.
            fWake.notify_one();
            return 0;
        }
        try {
            fThread = std::thread([this] { Run(); });
        } catch (const std::system_error &) {
            // No thread to be had: this write is synced here and now.
            const std::lock_guard<std::mutex> lock(fMutex);
            // Cleared so that Finish does not sync the same bytes again. Without an error, the
            // next write tries once more to start a thread.
            fDirty = false;
            fError = syncPath(fPath, false);
            if (fError == 0 && fFolderDirty)
                fError = syncPath(fFolder, true);
            fFolderDirty = false;
            return fError;
        }
        return 0;
    }

    // Waits for a running sync and syncs what it did not cover; 0 or the
    // errno of the first failed sync.
    int Finish() {
        // After the join no other thread touches the members, so they are used without the lock
        // below.
        Stop();
        // After an earlier failure nothing more is synced: a success now would not prove that the
        // earlier bytes arrived.
        if (fError == 0 && fDirty)
            fError = syncPath(fPath, false);
        if (fError == 0 && fFolderDirty)
            fError = syncPath(fFolder, true);
        fDirty = fFolderDirty = false;
        return fError;
    }

private:
    using Clock = std::chrono::steady_clock;

    void Stop() {
        {
            const std::lock_guard<std::mutex> lock(fMutex);
            // Set under the lock: otherwise the notification could fall between Run's test of
            // fStop and its wait, and the join would hang.
            fStop = true;
        }
        fWake.notify_one();
        // Without a write, or when no thread could be started, there is nothing to join.
        if (fThread.joinable())
            fThread.join();
    }

    void Run() {
        std::unique_lock<std::mutex> lock(fMutex);
        for (;;) {
            // Sleeps without a time limit until there is something to sync or the end is
            // requested.
            fWake.wait(lock, [this] { return fStop || fDirty; });
            // At most one sync per interval: the next waits for the rest of it.
            if (fWake.wait_until(lock, fNextAt, [this] { return fStop; }))
                return;
            // The flags are taken and cleared before the sync starts: a write that arrives while
            // it runs sets them again and gets another sync. Clearing them afterwards would lose
            // that write.
            const bool folder = fFolderDirty;
            fDirty = fFolderDirty = false;
            // The interval counts from the start of this sync, so a slow one uses up part or all
            // of it.
            fNextAt = Clock::now() + std::chrono::milliseconds(TKVCustomFile::kAppendSyncIntervalMs);
            // The disk access runs without the lock, so Written can set its flags meanwhile
            // without waiting.
            lock.unlock();
            int err = syncPath(fPath, false);
            if (err == 0 && folder)
                err = syncPath(fFolder, true);
            lock.lock();
            // The first failure is kept; a later one does not replace it.
            if (err != 0 && fError == 0)
                fError = err;
        }
    }

    const QByteArray fPath, fFolder;
    std::mutex fMutex;
    std::condition_variable fWake;
    std::thread fThread;
    bool fDirty = false;       // written since the last sync began
    bool fFolderDirty = false; // the file was created since then
    bool fStop = false;
    int fError = 0;
    Clock::time_point fNextAt{};
};

TKVCustomFile::TKVCustomFile() = default;

// A failure of this last sync can no longer be asked for; a caller who needs it calls FinishWrites
// or FinishAppends before.
TKVCustomFile::~TKVCustomFile() { FinishWrites(); }

void TKVCustomFile::SetPath(const QString &aPath) {
    // The sync object is bound to the old path, so it has to end before the path changes. Setting
    // the same path again leaves it running. A failure here shows only in fLastError.
    if (fSync && aPath != fPath)
        FinishWrites();
    fPath = aPath;
}

int TKVCustomFile::NoteWritten(bool aCreated) {
    // The first write makes the sync object; later ones share it and its interval.
    if (!fSync)
        fSync = std::make_unique<TKVAppendSync>(fPath);
    const int err = fSync->Written(aCreated);
    if (err == 0)
        return 0;
    const int code = ErrnoToIOError(err, true);
    // An errno without a code of its own must still count as a failure, hence the general write
    // error.
    return code != 0 ? code : kIOErrWrite;
}

bool TKVCustomFile::FinishWrites() {
    if (!fSync)
        return true;
    const int err = fSync->Finish();
    // The error goes with the object, so the next write starts afresh.
    fSync.reset();
    if (err == 0)
        return true;
    const int code = ErrnoToIOError(err, true);
    // Only the text is set; trace, handler and error box are left out, and the caller learns of
    // the failure from the result.
    fLastError = IOErrorToText(code != 0 ? code : kIOErrWrite) + QStringLiteral(": ") + fPath;
    return false;
}

bool FinishAppends(std::initializer_list<TKVCustomFile *> aFiles, QString &aError) {
    bool ok = true;
    for (TKVCustomFile *f : aFiles) {
        // Null entries are skipped, and the loop goes on after a failure so that every file gets
        // its sync. aError keeps the text of the first failure and is untouched when all succeed.
        if (!f || f->FinishWrites())
            continue;
        if (ok)
            aError = f->LastError();
        ok = false;
    }
    return ok;
}

void TKVCustomFile::SetInvalid() {
    // Comes before the path is cleared, because the error text names the file.
    FinishWrites();
    fIsInitDone = false;
    fPath.clear();
    fNameAndExt.clear();
}

void TKVCustomFile::Erase() {
    fSync.reset(); // nothing of a deleted file needs to reach the disk
    if (!fPath.isEmpty() && QFileInfo::exists(fPath))
        QFile::remove(fPath);
}

int TKVCustomFile::ErrorCodeFor(bool aForWrite) const {
    // Taken before anything else, since the file checks below may change errno.
    const int err = errno;
    const QFileInfo fi(fPath);
    // A missing folder takes precedence over errno. A missing file is an error of its own only for
    // reading, because writing creates it.
    if (!fi.absoluteDir().exists())
        return kIOErrPathNotFound;
    if (!aForWrite && !fi.exists())
        return kIOErrFileNotFound;
    const int code = ErrnoToIOError(err, aForWrite);
    return code != 0 ? code : (aForWrite ? kIOErrWrite : kIOErrRead);
}

namespace {

// One box function shared by all file objects. As a static inside a function it is set up at its
// first use, whatever the order in which other globals are initialised.
TKVCustomFile::TErrorBox &errorBox() {
    static TKVCustomFile::TErrorBox box = [](const QString &title, const QString &text) {
        std::unique_ptr<TMessageForm> dlg(CreateMsgDialog(text, mtError, {mbOK}));
        dlg->setWindowTitle(title);
        dlg->exec();
    };
    return box;
}

} // namespace

void TKVCustomFile::SetErrorBox(TErrorBox aBox) { errorBox() = std::move(aBox); }

void TKVCustomFile::ShowErrorBox(int aError, const QString &aPath) {
    // An empty function passed to SetErrorBox turns the box off.
    if (errorBox())
        errorBox()(LangText(QStringLiteral("Datei-E/A-Fehler"), QStringLiteral("File I/O error")),
                   IOErrorToText(aError) + QStringLiteral(" [%1]").arg(aError) + QLatin1Char('\n') + aPath);
}

// Reports a failure in a fixed order: the text goes into fLastError first, so the handler can
// already find it there, then come trace and handler. The box is last, as its default form waits
// for the user.
void TKVCustomFile::IOErrorMessage(int aError) {
    const QString text = IOErrorToText(aError) + QStringLiteral(" [%1]: ").arg(aError) + fPath;
    fLastError = text;
    if (Trace)
        Trace->TraceIt(1, svERROR, text);
    if (OnIOError)
        OnIOError(aError, text);
    if (ShowErrMessage)
        ShowErrorBox(aError, fPath);
}

// Unlike IOErrorMessage, this calls neither the handler nor the error box.
void TKVCustomFile::SetWarning(const QString &aText) {
    fLastError = aText;
    if (Trace)
        Trace->TraceIt(1, svWARNING, aText);
}

// Returns 0 when ASize bytes were read, -1 when the file ended earlier and -2 after a failure,
// which is then already reported. A short read is not reported: ABytes tells how much came, and
// the rest of ABuffer is zero. In a 100-byte file, offset 90 and size 32 give -1 with ABytes 10.
int32_t TKVCustomFile::GetBuffer(int32_t AOffset, int32_t ASize, void *ABuffer, int32_t &ABytes) {
    ABytes = 0;
    if (ASize <= 0)
        return 0;
    std::fill_n(static_cast<uint8_t *>(ABuffer), ASize, uint8_t(0));
    QFile f(fPath);
    if (fPath.isEmpty() || !f.open(QIODevice::ReadOnly)) {
        IOErrorMessage(fPath.isEmpty() ? kIOErrNotOpen : ErrorCodeFor(false));
        return -2;
    }
    if (AOffset < 0 || (AOffset > 0 && !f.seek(AOffset))) {
        IOErrorMessage(kIOErrRead);
        return -2;
    }
    const qint64 n = f.read(static_cast<char *>(ABuffer), ASize);
    if (n < 0) {
        IOErrorMessage(kIOErrRead);
        return -2;
    }
    ABytes = int32_t(n);
    return n == ASize ? 0 : -1;
}

int32_t TKVCustomFile::ReadBuffer(int32_t aOffset, int32_t aSize, TKVBytes &aBuffer, int32_t &aNumRead) {
    aBuffer.Clear();
    aNumRead = 0;
    // A request larger than the buffer is cut to its size and can still return 0, so callers go by
    // aNumRead.
    const int32_t n = std::min(aSize, aBuffer.GetBufferSize());
    if (n <= 0)
        return 0;
    return GetBuffer(aOffset, n, aBuffer.GetBufferData(), aNumRead);
}

bool TKVCustomFile::WriteBuffer_V6(int32_t aIndex, int32_t aSize, const void *aBuffer) {
    if (fPath.isEmpty()) {
        IOErrorMessage(kIOErrNotOpen);
        return false;
    }
    bool created = false;
    // Opened without O_APPEND, which would send a write at a given position to the end of the
    // file.
    const int fd = openForWriting(QFile::encodeName(fPath), O_RDWR, created);
    if (fd < 0) {
        IOErrorMessage(ErrorCodeFor(true));
        return false;
    }
    const off_t pos = aIndex == kAppendPosition ? ::lseek(fd, 0, SEEK_END) : ::lseek(fd, off_t(aIndex), SEEK_SET);
    // For an append, CutTornRecord leaves the file position at the end of the last whole record,
    // where the write then starts.
    if (aIndex < 0 || pos < 0 || (aIndex == kAppendPosition && !CutTornRecord(fd))) {
        ::close(fd);
        IOErrorMessage(kIOErrWrite);
        return false;
    }
    // A size of zero or less writes nothing but counts as a success, and it still creates a
    // missing file.
    const bool written = aSize <= 0 || writeAll(fd, aBuffer, aSize);
    if (!written) {
        // Kept across the close, because ErrorCodeFor reads errno below.
        const int err = errno;
        ::close(fd);
        errno = err;
    }
    // The descriptor is closed exactly once: above after a failed write, otherwise by
    // closeChecked.
    if (!written || !closeChecked(fd)) {
        IOErrorMessage(ErrorCodeFor(true));
        return false;
    }
    // This may be the failure of an earlier background sync. The result is then false although the
    // bytes of this call are in the file.
    if (const int code = NoteWritten(created); code != 0) {
        IOErrorMessage(code);
        return false;
    }
    return true;
}

bool TKVCustomFile::CutTornRecord(int aFd) {
    const int32_t unit = AppendUnit();
    // Without a positive unit there is no record boundary to keep, and any end will do.
    if (unit <= 0)
        return true;
    const off_t end = ::lseek(aFd, 0, SEEK_END);
    if (end < 0)
        return false;
    // With 32-byte records an end at 100 gives 96: three whole records stay and 4 bytes are cut
    // off.
    const off_t whole = end - end % unit;
    if (whole == end)
        return true;
    // The torn record was never whole on disk: the read that wrote it reads
    // it again, and what follows must start on a record boundary.
    if (::ftruncate(aFd, whole) != 0 || ::lseek(aFd, whole, SEEK_SET) != whole)
        return false;
    // Follows the cut, because NoteAppended later adds the new bytes to fSize.
    fSize = int32_t(std::min<off_t>(whole, 0x7FFFFFFF));
    SetWarning(LangText(QStringLiteral("Unvollständiger Datensatz am Dateiende abgeschnitten (%1 Bytes): %2"),
                        QStringLiteral("Incomplete record at the end of the file cut off (%1 bytes): %2"))
                   .arg(qint64(end - whole))
                   .arg(fPath));
    return true;
}

bool TKVCustomFile::AddBufferByPointer(int32_t aSize, const void *aBuffer) {
    return WriteBuffer_V6(kAppendPosition, aSize, aBuffer);
}

// Appends like AddBufferByPointer, but a failure only sets fLastError, without the handler or the
// error box, so the caller has to look at the result.
bool TKVCustomFile::AddBuffer(const void *aData, int32_t aSize) {
    bool created = false;
    // O_APPEND puts each write at the end the file has at that moment, even when another program
    // has appended meanwhile.
    const int fd = fPath.isEmpty() ? -1 : openForWriting(QFile::encodeName(fPath), O_WRONLY | O_APPEND, created);
    if (fd < 0) {
        fLastError = IOErrorToText(ErrorCodeFor(true)) + QStringLiteral(": ") + fPath;
        return false;
    }
    if (!CutTornRecord(fd)) {
        const int err = errno;
        ::close(fd);
        errno = err;
        fLastError = IOErrorToText(ErrorCodeFor(true)) + QStringLiteral(": ") + fPath;
        return false;
    }
    const bool written = aSize <= 0 || writeAll(fd, aData, aSize);
    if (!written) {
        const int err = errno;
        ::close(fd);
        errno = err;
    }
    if (!written || !closeChecked(fd)) {
        fLastError = IOErrorToText(ErrorCodeFor(true)) + QStringLiteral(": ") + fPath;
        return false;
    }
    if (const int code = NoteWritten(created); code != 0) {
        fLastError = IOErrorToText(code) + QStringLiteral(": ") + fPath;
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------

void TKVFileDTA::Init(int32_t aRecSizeWithT) {
    // Reset before any test, so a file that is missing, empty or unreadable leaves no records and
    // fIsInitDone false.
    fIsInitDone = false;
    fFirst = 0;
    fLast = 0xFFFFFFFFu;
    fNumOfRec = 0;
    fTrailingBytes = 0;
    fRecSizeWithT = aRecSizeWithT;
    fLastError.clear();
    // A record begins with a 4-byte time, so a size of 4 or less leaves no room for values.
    if (fPath.isEmpty() || !QFileInfo::exists(fPath) || aRecSizeWithT <= 4)
        return;
    QFile f(fPath);
    if (!f.open(QIODevice::ReadOnly)) {
        IOErrorMessage(ErrorCodeFor(false));
        return;
    }
    const qint64 size = f.size();
    // Sizes and offsets are kept in 32 signed bits, so a larger file is refused as a whole.
    if (size > 0x7FFFFFFF) {
        IOErrorMessage(kIOErrRead);
        return;
    }
    fSize = int32_t(size);
    // 1000 bytes with 48-byte records give 20 records and 40 trailing bytes.
    fNumOfRec = fSize / aRecSizeWithT;
    fTrailingBytes = fSize % aRecSizeWithT;
    if (fNumOfRec >= 1) {
        uint8_t t[4];
        if (f.read(reinterpret_cast<char *>(t), 4) != 4) {
            fNumOfRec = 0;
            IOErrorMessage(kIOErrRead);
            return;
        }
        // Bit 31 is masked off here and in NoteAppended, so both ways lead to the same fFirst and
        // fLast.
        fFirst = BufferToCardinal(t, 0) & 0x7FFFFFFFu;
        fLast = fFirst;
        // With a single record the first time is also the last, and no second read is needed.
        if (fNumOfRec >= 2) {
            // The last whole record: a trailing partial record is ignored so
            // that no time is read from the middle of a record.
            if (!f.seek(qint64(fNumOfRec - 1) * aRecSizeWithT) || f.read(reinterpret_cast<char *>(t), 4) != 4) {
                fNumOfRec = 0;
                IOErrorMessage(kIOErrRead);
                return;
            }
            fLast = BufferToCardinal(t, 0) & 0x7FFFFFFFu;
        }
        fIsInitDone = true;
    }
    // Only a warning: the whole records before the partial one stay usable.
    if (fTrailingBytes != 0)
        SetWarning(LangText(QStringLiteral("Unvollständiger Datensatz am Dateiende ignoriert (%1 Bytes): %2"),
                            QStringLiteral("Incomplete record at the end of the file ignored (%1 bytes): %2"))
                       .arg(fTrailingBytes)
                       .arg(fPath));
}

// Scans from the start for the first record whose time, as a signed number, is not below aTime and
// returns its byte offset. When all records are earlier, or the file cannot be opened, the result
// stands for the end of the file. The scan goes up to the fSize of the last Init or append.
int32_t TKVFileDTA::SeekTimeOffset(int32_t aTime) {
    if (fRecSizeWithT <= 4)
        return fSize;
    QFile f(fPath);
    if (!f.open(QIODevice::ReadOnly)) {
        IOErrorMessage(ErrorCodeFor(false));
        return fSize;
    }
    const int64_t rec = fRecSizeWithT;
    std::vector<uint8_t> block;
    int64_t pos = 0;
    while (pos < fSize) {
        // A block holds whole records, so each block begins with a time. 48-byte records give 5461
        // per block, or 262128 bytes; a record larger than kScanBlockBytes is read singly.
        const int64_t want = std::min<int64_t>(std::max<int64_t>(1, kScanBlockBytes / rec) * rec, int64_t(fSize) - pos);
        block.resize(size_t(want));
        if (!f.seek(pos)) {
            IOErrorMessage(kIOErrRead);
            return int32_t(pos);
        }
        const qint64 got = f.read(reinterpret_cast<char *>(block.data()), want);
        if (got < 4)
            return int32_t(pos); // nothing more to compare: the position stands
        for (int64_t off = 0; off + 4 <= got; off += rec) {
            const int32_t t = BufferToInteger(block.data(), int(off));
            if (!(aTime > t))
                return int32_t(pos + off);
        }
        // Rounded up to whole records: 100 bytes of 32-byte records move pos to 128. The result
        // can thus lie beyond fSize, and AddFile limits it for that reason.
        pos += ((got + rec - 1) / rec) * rec;
    }
    return int32_t(pos);
}

// aIndex is a byte offset and aNum a byte count, not record numbers. The result is the number of
// bytes read, which is 0 after a failure too.
int32_t TKVFileDTA::GetValueBuffer(int32_t aIndex, int32_t aNum, void *aBuffer) {
    int32_t n = 0;
    GetBuffer(aIndex, aNum, aBuffer, n);
    return n;
}

bool TKVFileDTA::GetRecord(int32_t aIndex, QByteArray &aRecord) {
    aRecord.clear();
    if (fRecSizeWithT <= 4 || aIndex < 0 || aIndex >= fNumOfRec)
        return false;
    aRecord.resize(fRecSizeWithT);
    int32_t n = 0;
    // Multiplied in 64 bits; as aIndex is below fNumOfRec, the product stays below fSize and fits
    // 32 bits again.
    const int32_t r = GetBuffer(int32_t(int64_t(aIndex) * fRecSizeWithT), fRecSizeWithT, aRecord.data(), n);
    if (r != 0) {
        aRecord.clear();
        return false;
    }
    return true;
}

// Carries the counts on without reading the file again. It belongs after a successful append and
// needs an fSize that matched the file before it.
void TKVFileDTA::NoteAppended(int32_t aBytes, uint32_t aFirstTime, uint32_t aLastTime) {
    const bool wasEmpty = fNumOfRec == 0;
    fSize += aBytes;
    if (fRecSizeWithT > 4) {
        fNumOfRec = fSize / fRecSizeWithT;
        fTrailingBytes = fSize % fRecSizeWithT;
    }
    // Only the first record of an empty file sets the first time; later appends move just the last
    // one.
    if (wasEmpty)
        fFirst = aFirstTime & 0x7FFFFFFFu;
    fLast = aLastTime & 0x7FFFFFFFu;
    fIsInitDone = fNumOfRec > 0;
}

bool TKVFileDTA::AddRecord(const QByteArray &aRecord) {
    // The size must match exactly, or every record after this one would start off its boundary.
    if (fRecSizeWithT <= 4 || aRecord.size() != fRecSizeWithT)
        return false;
    if (!AddBufferByPointer(fRecSizeWithT, aRecord.constData()))
        return false;
    const uint32_t t = BufferToCardinal(reinterpret_cast<const uint8_t *>(aRecord.constData()), 0);
    NoteAppended(fRecSizeWithT, t, t);
    return true;
}

// Puts the file at aPath into this one by time. Records before the source's first time stay, then
// comes the whole source, then this file from pos plus the source's length on, so the source
// replaces as many bytes as it has. Example with 48-byte records: the source has 3 records and
// starts at the time of record 4 of 10, counted from 0. Then pos is 192, the source covers 144
// bytes, and records 7 to 9 follow from byte 336. Without a file here, the result is a copy of the
// source.
bool TKVFileDTA::AddFile(const QString &aPath, int32_t aRecSizeWithT) {
    FinishWrites(); // what this object appended is on the disk before it is rewritten
    QFile src(aPath);
    if (!src.open(QIODevice::ReadOnly)) {
        const QString keep = fPath;
        // Switched for the report only, since ErrorCodeFor and IOErrorMessage take the file from
        // fPath.
        fPath = aPath;
        IOErrorMessage(ErrorCodeFor(false));
        fPath = keep;
        return false;
    }
    try {
        // Other programs may rewrite this recording's files at the same time.
        const TKVFolderLock lock(FolderOfPath(fPath));
        // The lock lasts to the end of the try block, so the search, the copying and the
        // replacement all happen under it.
        int64_t pos = 0;
        QFile dst(fPath);
        const bool exists = QFileInfo::exists(fPath);
        if (exists) {
            // Read again under the lock, because the sizes of an earlier Init may no longer fit
            // the file.
            Init(aRecSizeWithT);
            // Stays zero for an empty source; nothing is replaced then, and this file keeps its
            // content.
            uint8_t t[4] = {0, 0, 0, 0};
            src.read(reinterpret_cast<char *>(t), 4);
            src.seek(0);
            pos = SeekTimeOffset(BufferToInteger(t, 0));
            pos = std::min<int64_t>(pos, fSize);
        }
        // The new content goes to a temporary file in the same folder that
        // replaces this file only when everything was written.
        TKVReplaceFile out(fPath);
        std::vector<char> buf(kCopyBlockSize);
        // With count -1 it copies to the end of the source, and reaching the end is a success.
        // With a positive count, an early end is a failure.
        auto copy = [&](QFile &from, int64_t count) -> bool {
            while (count != 0) {
                const int64_t want = count < 0 ? kCopyBlockSize : std::min<int64_t>(count, kCopyBlockSize);
                const qint64 n = from.read(buf.data(), want);
                if (n < 0)
                    return false;
                if (n == 0)
                    return count < 0;
                out.Write(buf.data(), size_t(n));
                if (count > 0)
                    count -= n;
            }
            return true;
        };
        bool ok = true;
        const int64_t srcSize = src.size();
        if (exists)
            ok = dst.open(QIODevice::ReadOnly) && copy(dst, pos);
        ok = ok && copy(src, -1);
        // Nothing is left to copy when the source reaches to or beyond the old end.
        if (ok && exists && pos + srcSize < dst.size())
            ok = dst.seek(pos + srcSize) && copy(dst, -1);
        dst.close();
        if (!ok) {
            IOErrorMessage(kIOErrRead);
            return false;
        }
        out.Commit();
    } catch (const EInOutError &e) {
        IOErrorMessage(e.ErrorCode);
        return false;
    } catch (const EKVFileError &) {
        IOErrorMessage(kIOErrWrite);
        return false;
    }
    // Size, first and last time may all have changed, so they are read from the new file.
    Init(aRecSizeWithT);
    return true;
}

// ---------------------------------------------------------------------------

void TKVFileLOG::Init(int32_t aRecSizeWithT) {
    // The record size alone decides the item format: 48 means extended items. The item methods of
    // the other format then return false.
    bIsEx = aRecSizeWithT == TKVFileLOGItemEx::kSize;
    TKVFileDTA::Init(aRecSizeWithT);
}

bool TKVFileLOG::GetItem(int32_t aIndex, TKVFileLOGItem &aItem) {
    aItem = TKVFileLOGItem{};
    if (bIsEx || fRecSizeWithT != TKVFileLOGItem::kSize || aIndex < 0)
        return false;
    int32_t n = 0;
    // Beyond the last item GetBuffer reads short and returns -1, so the result is false; a partial
    // item may then remain in aItem, filled up with zeros.
    return GetBuffer(aIndex * TKVFileLOGItem::kSize, TKVFileLOGItem::kSize, aItem.raw.data(), n) == 0;
}

bool TKVFileLOG::GetItemEx(int32_t aIndex, TKVFileLOGItemEx &aItem) {
    aItem = TKVFileLOGItemEx{};
    if (!bIsEx || aIndex < 0)
        return false;
    int32_t n = 0;
    return GetBuffer(aIndex * TKVFileLOGItemEx::kSize, TKVFileLOGItemEx::kSize, aItem.raw.data(), n) == 0;
}

namespace {

// Scans the items of a log file for the first whose first four bytes equal
// aTime; copies it into aOut (aItemSize bytes). False when none or on error.
template <typename Report>
bool scanForTime(const QString &aPath, int32_t aItemSize, int32_t aCount, uint32_t aTime, uint8_t *aOut,
                 Report report) {
    QFile f(aPath);
    if (!f.open(QIODevice::ReadOnly)) {
        report();
        return false;
    }
    std::vector<uint8_t> block;
    int32_t index = 0;
    while (index < aCount) {
        // The last block is shorter: 5000 items are read as 4096 and 904.
        const int32_t n = std::min(kScanRecordsPerBlock, aCount - index);
        block.resize(size_t(n) * size_t(aItemSize));
        const qint64 got = f.read(reinterpret_cast<char *>(block.data()), qint64(block.size()));
        if (got < 0) {
            report();
            return false;
        }
        const int32_t items = int32_t(got / aItemSize);
        for (int32_t i = 0; i < items; ++i) {
            // Compares all 32 bits of the stored time, without the mask that fFirst and fLast get.
            if (BufferToCardinal(block.data(), i * aItemSize) == aTime) {
                std::copy_n(block.data() + size_t(i) * size_t(aItemSize), aItemSize, aOut);
                return true;
            }
        }
        // Fewer whole items than requested means that the file ended before aCount, so there is
        // nothing left to scan.
        if (items < n)
            return false;
        index += n;
    }
    return false;
}

} // namespace

bool TKVFileLOG::SeekItem(uint32_t aTime, TKVFileLOGItem &aItem) {
    aItem = TKVFileLOGItem{};
    // The answer for "not found" is prepared first, with the time sought. It stays in aItem on
    // every path that returns false.
    aItem.SetWhat(kLogWhatNotFound);
    aItem.SetTime(aTime);
    if (bIsEx || !fIsInitDone)
        return false;
    TKVFileLOGItem found;
    if (!scanForTime(fPath, TKVFileLOGItem::kSize, fNumOfRec, aTime, found.raw.data(),
                     [this] { IOErrorMessage(ErrorCodeFor(false)); }))
        return false;
    aItem = found;
    return true;
}

// The counterpart of SeekItem for 48-byte items, with the same prepared answer when nothing is
// found.
bool TKVFileLOG::SeekItemEx(uint32_t aTime, TKVFileLOGItemEx &aItem) {
    aItem = TKVFileLOGItemEx{};
    aItem.SetWhat(kLogWhatNotFound);
    aItem.SetTime(aTime);
    if (!bIsEx || !fIsInitDone)
        return false;
    TKVFileLOGItemEx found;
    if (!scanForTime(fPath, TKVFileLOGItemEx::kSize, fNumOfRec, aTime, found.raw.data(),
                     [this] { IOErrorMessage(ErrorCodeFor(false)); }))
        return false;
    aItem = found;
    return true;
}

bool TKVFileLOG::AddItem(const TKVFileLOGItem &aItem) {
    if (bIsEx)
        return false;
    // Lets an object append before any Init: NoteAppended needs the record size to count the
    // items.
    if (fRecSizeWithT == 0)
        fRecSizeWithT = TKVFileLOGItem::kSize;
    if (!AddBufferByPointer(TKVFileLOGItem::kSize, aItem.raw.data()))
        return false;
    NoteAppended(TKVFileLOGItem::kSize, aItem.Time(), aItem.Time());
    return true;
}

bool TKVFileLOG::AddItemEx(const TKVFileLOGItemEx &aItem) {
    // There is no default size as in AddItem: bIsEx has to be set by an Init with 48-byte records
    // first.
    if (!bIsEx)
        return false;
    if (!AddBufferByPointer(TKVFileLOGItemEx::kSize, aItem.raw.data()))
        return false;
    NoteAppended(TKVFileLOGItemEx::kSize, aItem.ui32Time(), aItem.ui32Time());
    return true;
}

// ---------------------------------------------------------------------------

bool TKVFileDEV::IsValid() {
    uint8_t h[kHeaderSize];
    int32_t n = 0;
    const int32_t r = GetBuffer(0, kHeaderSize, h, n);
    // GetBuffer has already reported this failure. A short read goes on to the size test, which
    // gives the reason in its warning.
    if (r == -2)
        return false;
    if (QFileInfo(fPath).size() < kFixedSize) {
        SetWarning(LangText(QStringLiteral("Gerätedatei zu kurz: %1"), QStringLiteral("Device file too short: %1"))
                       .arg(fPath));
        return false;
    }
    if (h[0] != 'K' || h[1] != 'D' || h[2] != 'L') {
        SetWarning(
            LangText(QStringLiteral("Keine Gerätedatei: %1"), QStringLiteral("Not a device file: %1")).arg(fPath));
        return false;
    }
    // The version is stored as three ASCII digits, and 48 is the code of '0': "500" gives 500.
    const int version = 100 * (int(h[3]) - 48) + 10 * (int(h[4]) - 48) + (int(h[5]) - 48);
    if (version < kMinVersion) {
        SetWarning(LangText(QStringLiteral("Version %1 der Gerätedatei wird nicht unterstützt: %2"),
                            QStringLiteral("Device file version %1 is not supported: %2"))
                       .arg(version)
                       .arg(fPath));
        return false;
    }
    return true;
}

// Tests neither the three letters nor the version; that is left to IsValid, which a caller runs
// first where it matters.
bool TKVFileDEV::Init() {
    fIsInitDone = false;
    uint8_t h[kHeaderSize];
    int32_t n = 0;
    if (GetBuffer(0, kHeaderSize, h, n) != 0)
        return false;
    fSize = int32_t(std::min<qint64>(QFileInfo(fPath).size(), 0x7FFFFFFF));
    fVersion = 100 * (int(h[3]) - 48) + 10 * (int(h[4]) - 48) + (int(h[5]) - 48);
    fNumOfSen = h[6];
    fOptions = h[8];
    fRecSizeWithT = BufferToWord(h, 10);
    // The stored size includes the 4-byte time. A stored value below 4 gives 0 instead of a
    // negative size.
    fRecSize = std::max(0, fRecSizeWithT - 4);
    fSensorOffset = BufferToWord(h, 12);
    // The sensor blocks lie behind the fixed part, so a smaller offset would make GetSensorBuffer
    // read header bytes as a sensor.
    if (fSensorOffset < kFixedSize) {
        SetWarning(LangText(QStringLiteral("Ungültiger Sensorblock-Offset %1 in der Gerätedatei: %2"),
                            QStringLiteral("Invalid sensor block offset %1 in the device file: %2"))
                       .arg(fSensorOffset)
                       .arg(fPath));
        return false;
    }
    fIsInitDone = true;
    return true;
}

// Sets the layout fields of this object and builds the header bytes from the same values; it
// writes no file. The optional blocks lie between the fixed part and the sensors, and each one
// present moves the sensor offset by kOptBlockSize. With both, the AWithInfoDbs block comes first;
// a single one starts right at kFixedSize.
QByteArray TKVFileDEV::MakeHeader(int32_t ANumOfSen, int32_t ARecSize, bool AWithInfoDbs, bool AWithInfoUsr) {
    fNumOfSen = ANumOfSen;
    fRecSize = ARecSize;
    fRecSizeWithT = ARecSize + 4;
    fSensorOffset = kFixedSize + (AWithInfoDbs ? kOptBlockSize : 0) + (AWithInfoUsr ? kOptBlockSize : 0);
    fInfoOffset1 = kFixedSize;
    fInfoOffset2 = (AWithInfoDbs && AWithInfoUsr) ? kFixedSize + kOptBlockSize : kFixedSize;
    // Bit 0 marks the first optional block and bit 1 the second, so both together give 3.
    fOptions = (AWithInfoDbs ? 1u : 0u) | (AWithInfoUsr ? 2u : 0u);
    fVersion = kMinVersion;

    QByteArray header(kHeaderSize, '\0');
    auto *h = reinterpret_cast<uint8_t *>(header.data());
    h[0] = 'K';
    h[1] = 'D';
    h[2] = 'L';
    h[3] = '5';
    h[4] = '0';
    h[5] = '0';
    WordToBuffer(h, 6, uint16_t(ANumOfSen));
    h[8] = uint8_t(fOptions);
    WordToBuffer(h, 10, uint16_t(fRecSizeWithT));
    WordToBuffer(h, 12, uint16_t(fSensorOffset));
    return header;
}

namespace {

// Reports a device file that cannot be made: trace and handler, and always
// the error box.
template <typename Report>
void reportMakeFailure(bool &aShowErrMessage, int aCode, const QString &aPath, Report report) {
    const bool shown = aShowErrMessage;
    // Switched off during the report, so that IOErrorMessage does not open the box and the call
    // below shows it exactly once.
    aShowErrMessage = false;
    report(aCode);
    aShowErrMessage = shown;
    TKVCustomFile::ShowErrorBox(aCode, aPath);
}

} // namespace

bool TKVFileDEV::MakeNewFile(int32_t ANumOfSen, int32_t ARecSize, bool AWithInfoDbs, bool AWithInfoUsr) {
    const QByteArray header = MakeHeader(ANumOfSen, ARecSize, AWithInfoDbs, AWithInfoUsr);
    QFile f(fPath);
    // The flush belongs to the test: QFile buffers its writes, so a full disk may show only there.
    // Truncating drops the old content at once, in contrast to ReplaceWith.
    if (fPath.isEmpty() || !f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(header) != kHeaderSize ||
        !f.flush()) {
        reportMakeFailure(ShowErrMessage, fPath.isEmpty() ? kIOErrNotOpen : ErrorCodeFor(true), fPath,
                          [this](int c) { IOErrorMessage(c); });
        return false;
    }
    return true;
}

// QSaveFile writes to a temporary file, so a failure before the commit leaves the old file as it
// was.
bool TKVFileDEV::ReplaceWith(const QByteArray &aContent) {
    QSaveFile f(fPath);
    // Unbuffered: a write cut short (disk full, file-size limit) shows in the
    // count written. Buffered, the failing flush inside commit() goes unseen
    // and a truncated file would replace the old one.
    if (fPath.isEmpty() || !f.open(QIODevice::WriteOnly | QIODevice::Unbuffered) ||
        f.write(aContent) != aContent.size() || !kvplatform::CommitAndSyncFolder(f)) {
        reportMakeFailure(ShowErrMessage, fPath.isEmpty() ? kIOErrNotOpen : ErrorCodeFor(true), fPath,
                          [this](int c) { IOErrorMessage(c); });
        return false;
    }
    // The commit synced the content; the rename lives in the folder.
    syncFolderQuietly(fPath);
    return true;
}

// Needs fSensorOffset from Init or MakeHeader, and room for kSensorBlockSize bytes in aBuffer. The
// results are those of GetBuffer, except that a negative channel gives -2 without any report.
// Channel 2 starts two block sizes after fSensorOffset.
int32_t TKVFileDEV::GetSensorBuffer(int32_t AChn, uint8_t *aBuffer) {
    int32_t n = 0;
    if (AChn < 0)
        return -2;
    return GetBuffer(fSensorOffset + kSensorBlockSize * AChn, kSensorBlockSize, aBuffer, n);
}
