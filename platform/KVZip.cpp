/*
 * Writes and reads ZIP archives through libzip, which is loaded at run time and reached through
 * one shared table of function pointers. The writer only queues entries; Close hands them to
 * libzip, which pulls their data through EntryCallback and pushes the finished bytes through
 * ArchiveCallback into a temporary file that is renamed over the target. The reader keeps one
 * archive open for its lifetime, and its reading methods share ReadEntry, which feeds chunks to a
 * sink chosen by the caller. Failures inside libzip's callbacks are recorded and returned as
 * codes, then turned into TKVZipError by the calling method.
 */
#include "platform/KVZip.h"

#include "platform/KVDurableFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <type_traits>
#include <unistd.h>
#include <vector>
#include <zip.h>

namespace kvplatform {

namespace {

// libzip is bound when the first archive is read or written, not when the
// program starts: linked, it and the crypto library it brings along made
// every program's start pay for their relocations (some milliseconds),
// though most runs never touch an archive.
struct TLibZip {
    // The pointer types come from zip.h through decltype, which needs the declarations but creates
    // no link dependency. A function added here also needs its bind line in BoundLibZip: without
    // it the pointer stays null and Failure does not report it.
    decltype(&::zip_close) close = nullptr;
    decltype(&::zip_discard) discard = nullptr;
    decltype(&::zip_error_fini) error_fini = nullptr;
    decltype(&::zip_error_init) error_init = nullptr;
    decltype(&::zip_error_init_with_code) error_init_with_code = nullptr;
    decltype(&::zip_error_set) error_set = nullptr;
    decltype(&::zip_error_strerror) error_strerror = nullptr;
    decltype(&::zip_error_to_data) error_to_data = nullptr;
    decltype(&::zip_fclose) fclose = nullptr;
    decltype(&::zip_file_add) file_add = nullptr;
    decltype(&::zip_file_strerror) file_strerror = nullptr;
    decltype(&::zip_fopen_index) fopen_index = nullptr;
    decltype(&::zip_fread) fread = nullptr;
    decltype(&::zip_get_num_entries) get_num_entries = nullptr;
    decltype(&::zip_name_locate) name_locate = nullptr;
    decltype(&::zip_open) open = nullptr;
    decltype(&::zip_open_from_source) open_from_source = nullptr;
    decltype(&::zip_set_file_compression) set_file_compression = nullptr;
    decltype(&::zip_source_free) source_free = nullptr;
    decltype(&::zip_source_function) source_function = nullptr;
    decltype(&::zip_source_function_create) source_function_create = nullptr;
    decltype(&::zip_source_make_command_bitmap) source_make_command_bitmap = nullptr;
    decltype(&::zip_stat_index) stat_index = nullptr;
    decltype(&::zip_stat_init) stat_init = nullptr;
    decltype(&::zip_strerror) strerror = nullptr;
    QString Failure; // not empty: libzip could not be bound, and why
};

// Binds the library once for the process; the static's initialisation is thread-safe. The outcome
// is kept, a failure included, so a later call does not try again. The handle is not closed, since
// the pointers must stay valid until the program ends.
const TLibZip &BoundLibZip() {
    static const TLibZip lib = [] {
        TLibZip z;
        // RTLD_NOW resolves the library's own symbols here, so a broken dependency shows up as a
        // load failure and not in the middle of an archive. RTLD_LOCAL keeps its symbols out of
        // later lookups by other libraries.
        void *handle = ::dlopen(LIMNORO_LIBZIP_SONAME, RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char *why = ::dlerror();
            z.Failure = QString::fromLocal8Bit(why ? why : LIMNORO_LIBZIP_SONAME);
            return z;
        }
        auto bind = [&](auto &fn, const char *name) {
            // The cast takes its type from the field passed in, so the name beside it must be that
            // of the same function; the compiler cannot check the pair.
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(::dlsym(handle, name));
            // The first missing function names the failure; later ones do not overwrite it.
            if (!fn && z.Failure.isEmpty())
                z.Failure =
                    QStringLiteral("%1 has no %2").arg(QLatin1String(LIMNORO_LIBZIP_SONAME), QLatin1String(name));
        };
        bind(z.close, "zip_close");
        bind(z.discard, "zip_discard");
        bind(z.error_fini, "zip_error_fini");
        bind(z.error_init, "zip_error_init");
        bind(z.error_init_with_code, "zip_error_init_with_code");
        bind(z.error_set, "zip_error_set");
        bind(z.error_strerror, "zip_error_strerror");
        bind(z.error_to_data, "zip_error_to_data");
        bind(z.fclose, "zip_fclose");
        bind(z.file_add, "zip_file_add");
        bind(z.file_strerror, "zip_file_strerror");
        bind(z.fopen_index, "zip_fopen_index");
        bind(z.fread, "zip_fread");
        bind(z.get_num_entries, "zip_get_num_entries");
        bind(z.name_locate, "zip_name_locate");
        bind(z.open, "zip_open");
        bind(z.open_from_source, "zip_open_from_source");
        bind(z.set_file_compression, "zip_set_file_compression");
        bind(z.source_free, "zip_source_free");
        bind(z.source_function, "zip_source_function");
        bind(z.source_function_create, "zip_source_function_create");
        bind(z.source_make_command_bitmap, "zip_source_make_command_bitmap");
        bind(z.stat_index, "zip_stat_index");
        bind(z.stat_init, "zip_stat_init");
        bind(z.strerror, "zip_strerror");
        return z;
    }();
    return lib;
}

// libzip's functions; throws TKVZipError when the library cannot be bound.
const TLibZip &LibZip() {
    // Once this has succeeded it cannot throw again, because the table is fixed. The callbacks and
    // destructors below rely on that: they run only after the library was bound.
    const TLibZip &z = BoundLibZip();
    if (!z.Failure.isEmpty())
        throw TKVZipError(QStringLiteral("ZIP archives cannot be used: %1").arg(z.Failure));
    return z;
}

// Bytes moved per read while an entry is extracted or read from a file.
constexpr int64_t kCopyChunkBytes = 64 * 1024;
// An archive without entries is its end-of-central-directory record alone:
// signature 0x06054b50 followed by 18 zero bytes.
constexpr unsigned char kEmptyArchive[22] = {0x50, 0x4b, 0x05, 0x06};

// The text belongs to the error object, so it is copied into a QString before the caller finalises
// that object.
QString ZipErrorText(zip_error_t *error) { return QString::fromLocal8Bit(LibZip().error_strerror(error)); }

// Must be called before the archive is closed or discarded, as the error lives inside it.
QString ArchiveErrorText(zip_t *za) { return za ? QString::fromLocal8Bit(LibZip().strerror(za)) : QString(); }

// One entry to be written: the data come from a source callback when the
// archive is written, so large entries never sit in memory as a whole.
struct PendingEntry {
    QString Name;
    // Called for each read libzip makes, with the contract of TKVZipSource; unlike Open and Finish
    // it may not be empty.
    TKVZipSource Source;
    std::function<bool()> Open;   // prepares Source; false on failure
    std::function<void()> Finish; // releases what Open took
    // Feeds progress figures only. It is not passed to libzip as a size, so a wrong hint cannot
    // damage the archive.
    int64_t SizeHint = -1;
    int64_t Position = 0;
    // The cause in words, kept here because libzip's callback interface carries only error codes.
    // Close looks for it when writing fails.
    QString Failure;
    // Points at the writer's OnProgress and is set by Close before libzip gets the entry;
    // EntryCallback dereferences it without a null test.
    const TKVZipProgress *Progress = nullptr;
};

// Serves libzip's requests for one entry, with the PendingEntry as state. An entry is opened, read
// until a read gives 0, and closed; -1 makes libzip ask for the codes with ZIP_SOURCE_ERROR.
zip_int64_t EntryCallback(void *state, void *data, zip_uint64_t len, zip_source_cmd_t cmd) {
    auto *e = static_cast<PendingEntry *>(state);
    switch (cmd) {
    case ZIP_SOURCE_OPEN:
        e->Position = 0;
        // A failing Open has already put its reason in Failure.
        if (e->Open && !e->Open())
            return -1;
        if (*e->Progress)
            (*e->Progress)(e->Name, 0, e->SizeHint);
        return 0;
    case ZIP_SOURCE_READ: {
        const int64_t n = e->Source(static_cast<char *>(data), int64_t(len));
        if (n < 0) {
            // A source that gave its own reason, such as AddFile's, keeps it; the general text
            // serves sources that only return -1.
            if (e->Failure.isEmpty())
                e->Failure = QStringLiteral("cannot read the data of %1").arg(e->Name);
            return -1;
        }
        e->Position += n;
        // The final read of 0 bytes is not reported, so the last position is not announced twice.
        if (*e->Progress && n > 0)
            (*e->Progress)(e->Name, e->Position, e->SizeHint);
        return n;
    }
    case ZIP_SOURCE_CLOSE:
        if (e->Finish)
            e->Finish();
        return 0;
    // Only the modification time is marked valid. The size is left unknown because SizeHint may be
    // -1 or inexact, and libzip then finds the length by reading to the end.
    case ZIP_SOURCE_STAT: {
        auto *st = static_cast<zip_stat_t *>(data);
        LibZip().stat_init(st);
        st->mtime = std::time(nullptr);
        st->valid |= ZIP_STAT_MTIME;
        return sizeof(zip_stat_t);
    }
    // libzip expects two ints, its own code and the system's, and the number of bytes filled in.
    // These are fixed; the specific cause is in Failure.
    case ZIP_SOURCE_ERROR: {
        int *codes = static_cast<int *>(data);
        codes[0] = ZIP_ER_READ;
        codes[1] = EIO;
        return 2 * sizeof(int);
    }
    // Nothing to release: the writer's Entries own the state, which therefore has to outlive the
    // libzip archive.
    case ZIP_SOURCE_FREE: return 0;
    case ZIP_SOURCE_SUPPORTS:
        // No seeking is offered, so an entry's data is taken strictly from front to back. The -1
        // ends the argument list.
        return LibZip().source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                   ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default: return -1;
    }
}

// The archive's own file while Close writes it: a temporary file beside the
// target that replaces the target only once it is complete and on the disk.
struct ArchiveFile {
    // Temp is non-empty only while a temporary file exists that this object must remove, and Fd is
    // at least 0 only while that file is open. Commit and Rollback both restore the idle state.
    QString Target, Temp;
    int Fd = -1;
    zip_error_t Error;

    explicit ArchiveFile(const QString &target) : Target(target) { LibZip().error_init(&Error); }
    // Removes an unfinished temporary file on every way out of Close, exceptions included; after a
    // successful Commit there is nothing left to remove.
    ~ArchiveFile() {
        Rollback();
        LibZip().error_fini(&Error);
    }
    // Returns false so that a caller can record the error and leave in one statement. The codes
    // stay in Error, from where ZIP_SOURCE_ERROR hands them to libzip.
    bool Fail(int zipCode, int sysCode) {
        LibZip().error_set(&Error, zipCode, sysCode);
        return false;
    }
    bool Begin() {
        // Drops any earlier attempt first, so a repeated start leaks neither a descriptor nor a
        // file.
        Rollback();
        const qsizetype slash = Target.lastIndexOf(QLatin1Char('/'));
        // The slash stays in the folder text: "/data/a.zip" gives "/data/", "/a.zip" gives "/",
        // and a bare "a.zip" gives "./".
        RemoveStaleOwnedTemps(slash < 0 ? QStringLiteral("./") : Target.left(slash + 1), kTempSuffix);
        Fd = CreateOwnedTemp(Target, kTempSuffix, Temp);
        if (Fd < 0) {
            Temp.clear();
            return Fail(ZIP_ER_TMPOPEN, errno);
        }
        return true;
    }
    bool Write(const void *data, zip_uint64_t len) {
        const char *p = static_cast<const char *>(data);
        zip_uint64_t done = 0;
        // write may take only part of the data, so the loop goes on from where it stopped. If 4096
        // of 10000 bytes are taken, the next call offers the remaining 5904.
        while (done < len) {
            const ssize_t n = ::write(Fd, p + done, size_t(len - done));
            if (n < 0 && errno == EINTR)
                continue;
            // A result of 0 leaves errno unset, so it is reported as a full disk; retrying it
            // could loop for ever.
            if (n <= 0)
                return Fail(ZIP_ER_WRITE, n < 0 ? errno : ENOSPC);
            done += zip_uint64_t(n);
        }
        return true;
    }
    // The order carries the guarantee: data synced, file closed, then renamed, then the folder
    // synced. Renaming before the sync could leave the target's name on incomplete data after a
    // power loss.
    bool Commit() {
        // EINVAL means that this kind of file cannot be synced, which is no reason to give up the
        // archive.
        if (::fdatasync(Fd) != 0 && errno != EINVAL)
            return Fail(ZIP_ER_WRITE, errno);
        const int rc = ::close(Fd);
        // Cleared even when close failed: the number may already belong to another file, which a
        // second close in Rollback would hit.
        Fd = -1;
        if (rc != 0)
            return Fail(ZIP_ER_WRITE, errno);
        if (::rename(QFile::encodeName(Temp).constData(), QFile::encodeName(Target).constData()) != 0)
            return Fail(ZIP_ER_RENAME, errno);
        ReleaseOwnedTemp(Temp);
        // The temporary name no longer exists after the rename; clearing it keeps Rollback from
        // unlinking or releasing it again.
        Temp.clear();
        const int err = SyncFolderOf(Target);
        // The target is already replaced here, yet a failed folder sync is still an error, since
        // the rename might not survive a crash.
        return err == 0 || Fail(ZIP_ER_WRITE, err);
    }
    void Rollback() {
        if (Fd >= 0)
            ::close(Fd);
        Fd = -1;
        if (!Temp.isEmpty()) {
            ::unlink(QFile::encodeName(Temp).constData());
            ReleaseOwnedTemp(Temp);
        }
        Temp.clear();
    }

    static constexpr const char *kTempSuffix = ".~new";
};

// The libzip source of the archive being written: a new archive (nothing
// to read), written into an ArchiveFile.
zip_int64_t ArchiveCallback(void *state, void *data, zip_uint64_t len, zip_source_cmd_t cmd) {
    auto *a = static_cast<ArchiveFile *>(state);
    switch (cmd) {
    // This set also covers reading requests; they end in the default branch with "not supported",
    // which suits an archive that is only written.
    case ZIP_SOURCE_SUPPORTS: return ZIP_SOURCE_SUPPORTS_WRITABLE;
    // ZIP_ER_READ together with ENOENT is how libzip recognises a file that does not exist;
    // another pair would count as a real failure.
    case ZIP_SOURCE_STAT:
        // No archive there yet as far as libzip is concerned: it writes anew.
        a->Fail(ZIP_ER_READ, ENOENT);
        return -1;
    case ZIP_SOURCE_ERROR: return LibZip().error_to_data(&a->Error, data, len);
    case ZIP_SOURCE_BEGIN_WRITE: return a->Begin() ? 0 : -1;
    case ZIP_SOURCE_WRITE: return a->Write(data, len) ? zip_int64_t(len) : -1;
    // libzip goes back to an entry's header once its sizes and checksum are known, so the output
    // has to be seekable.
    case ZIP_SOURCE_SEEK_WRITE: {
        // What ZIP_SOURCE_GET_ARGS does, through the bound library.
        if (len < sizeof(zip_source_args_seek_t)) {
            a->Fail(ZIP_ER_INVAL, 0);
            return -1;
        }
        const auto *args = static_cast<const zip_source_args_seek_t *>(data);
        if (::lseek(a->Fd, off_t(args->offset), args->whence) < 0) {
            a->Fail(ZIP_ER_SEEK, errno);
            return -1;
        }
        return 0;
    }
    case ZIP_SOURCE_TELL_WRITE: {
        const off_t at = ::lseek(a->Fd, 0, SEEK_CUR);
        if (at < 0) {
            a->Fail(ZIP_ER_TELL, errno);
            return -1;
        }
        return zip_int64_t(at);
    }
    case ZIP_SOURCE_COMMIT_WRITE: return a->Commit() ? 0 : -1;
    case ZIP_SOURCE_ROLLBACK_WRITE: a->Rollback(); return 0;
    case ZIP_SOURCE_FREE: return 0;
    default: a->Fail(ZIP_ER_OPNOTSUPP, 0); return -1;
    }
}

QString ZipErrorTextOf(zip_error_t *error) { return QString::fromLocal8Bit(LibZip().error_strerror(error)); }

} // namespace

// what() carries the UTF-8 form for handlers that know only std::exception, while Message keeps
// the text as a QString.
TKVZipError::TKVZipError(const QString &message) : std::runtime_error(message.toStdString()), Message(message) {}

// Works on the text alone and does not touch the disk. "a\.\b//c" becomes "a/b/c"; "/a", "C:a" and
// "a/../b" give an empty text. Any ".." is refused, even one that would stay inside the folder, so
// no resolving is needed.
QString SafeEntryPath(const QString &entryName) {
    QString name = entryName;
    // Has to come before the tests below, or "\a" and "..\a" would pass as plain names.
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || (name.size() >= 2 && name[1] == QLatin1Char(':')))
        return {};
    QStringList parts;
    for (const QString &part : name.split(QLatin1Char('/'))) {
        if (part.isEmpty() || part == QLatin1String("."))
            continue;
        if (part == QLatin1String(".."))
            return {};
        parts << part;
    }
    // Reached by names such as "./", which consist of nothing but skipped parts.
    if (parts.isEmpty())
        return {};
    return parts.join(QLatin1Char('/'));
}

// ---------------------------------------------------------------- writer

struct TKVZipWriter::Impl {
    QString Path;
    // Held by pointer so that each entry keeps its address while the vector grows: AddFile's
    // callbacks and libzip keep raw pointers to it.
    std::vector<std::unique_ptr<PendingEntry>> Entries;
    bool Closed = false;
};

TKVZipWriter::TKVZipWriter(const QString &path) : d(std::make_unique<Impl>()) { d->Path = path; }

TKVZipWriter::~TKVZipWriter() = default;

// Counts the calls that added something; a name added twice counts twice, although the archive
// holds it once.
int TKVZipWriter::EntryCount() const { return int(d->Entries.size()); }

void TKVZipWriter::AddData(const QString &name, const QByteArray &data) {
    // Shared by both lambdas, so that Open can rewind what Source advances.
    auto pos = std::make_shared<int64_t>(0);
    auto e = std::make_unique<PendingEntry>();
    e->Name = name;
    e->SizeHint = data.size();
    e->Open = [pos] {
        *pos = 0;
        return true;
    };
    e->Source = [data, pos](char *buf, int64_t cap) -> int64_t {
        // With 100000 bytes and a capacity of 65536 the calls return 65536, 34464 and then 0,
        // which ends the entry.
        const int64_t n = std::min<int64_t>(cap, data.size() - *pos);
        std::memcpy(buf, data.constData() + *pos, size_t(n));
        *pos += n;
        return n;
    };
    d->Entries.push_back(std::move(e));
}

void TKVZipWriter::AddFile(const QString &name, const QString &filePath) {
    auto file = std::make_shared<QFile>(filePath);
    auto e = std::make_unique<PendingEntry>();
    PendingEntry *self = e.get();
    e->Name = name;
    // Taken when the file is added, while the data is read in Close; a file that changes in
    // between is stored as it is then, and only the progress figures are off.
    e->SizeHint = QFileInfo(filePath).size();
    // The file is opened when libzip starts on this entry, not when it is added, so a long queue
    // does not use up descriptors. A missing file therefore fails in Close.
    e->Open = [file, self] {
        if (!file->open(QIODevice::ReadOnly)) {
            self->Failure = QStringLiteral("cannot open %1: %2").arg(file->fileName(), file->errorString());
            return false;
        }
        return true;
    };
    e->Source = [file, self](char *buf, int64_t cap) -> int64_t {
        const qint64 n = file->read(buf, cap);
        if (n < 0)
            self->Failure = QStringLiteral("cannot read %1: %2").arg(file->fileName(), file->errorString());
        return n;
    };
    e->Finish = [file] { file->close(); };
    d->Entries.push_back(std::move(e));
}

void TKVZipWriter::AddStream(const QString &name, TKVZipSource source, int64_t sizeHint) {
    auto e = std::make_unique<PendingEntry>();
    e->Name = name;
    e->Source = std::move(source);
    e->SizeHint = sizeHint;
    // Open and Finish stay empty: the source has to be ready at its first byte when Close runs,
    // and its owner cleans up after it.
    d->Entries.push_back(std::move(e));
}

void TKVZipWriter::AddFolder(const QString &folder) {
    const QDir root(folder);
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        // The lock of a working folder belongs to the folder, not its contents.
        if (it.fileName() != QLatin1String(TKVWorkFolder::kOwnerLockName))
            files << f;
    }
    files.sort(); // the same folder always gives the same archive
    for (const QString &f : files)
        AddFile(root.relativeFilePath(f), f);
}

void TKVZipWriter::Close() {
    if (d->Closed)
        return;
    // Set before the work starts, so a call after a failed one returns without writing and without
    // throwing.
    d->Closed = true;
    // Declared ahead of the libzip archive because ArchiveCallback uses it until that archive is
    // closed or discarded.
    ArchiveFile file(d->Path);
    // libzip does not produce a file for an archive without entries, so the fixed record is
    // written directly, through the same temporary file and rename.
    if (d->Entries.empty()) {
        if (!file.Begin() || !file.Write(kEmptyArchive, sizeof kEmptyArchive) || !file.Commit())
            throw TKVZipError(QStringLiteral("Cannot write %1: %2").arg(d->Path, ZipErrorTextOf(&file.Error)));
        return;
    }
    zip_error_t openError;
    LibZip().error_init(&openError);
    zip_source_t *archive = LibZip().source_function_create(ArchiveCallback, &file, &openError);
    zip_t *za = archive ? LibZip().open_from_source(archive, ZIP_CREATE | ZIP_TRUNCATE, &openError) : nullptr;
    if (!za) {
        // Opening takes over the source only when it succeeds; after a failure it is still ours to
        // free.
        if (archive)
            LibZip().source_free(archive);
        const QString text = ZipErrorText(&openError);
        LibZip().error_fini(&openError);
        throw TKVZipError(QStringLiteral("Cannot create %1: %2").arg(d->Path, text));
    }
    LibZip().error_fini(&openError);
    // Reads the error text before discard, which destroys it together with the archive. It always
    // throws, so the code after a call to it does not run.
    auto fail = [&](const QString &what) {
        const QString text = ArchiveErrorText(za);
        LibZip().discard(za);
        throw TKVZipError(QStringLiteral("Cannot write %1: %2 (%3)").arg(d->Path, what, text));
    };
    for (auto &e : d->Entries) {
        e->Progress = &OnProgress;
        zip_source_t *src = LibZip().source_function(za, EntryCallback, e.get());
        if (!src)
            fail(e->Name);
        // ZIP_FL_OVERWRITE makes a repeated name replace the earlier entry instead of failing. On
        // success the archive owns the source; on failure it has to be freed here.
        const zip_int64_t index =
            LibZip().file_add(za, e->Name.toUtf8().constData(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            LibZip().source_free(src);
            fail(e->Name);
        }
        if (LibZip().set_file_compression(za, zip_uint64_t(index), ZIP_CM_DEFLATE, zip_uint32_t(CompressionLevel)) != 0)
            fail(e->Name);
    }
    // The work happens in this call: libzip runs both callbacks, compresses and commits. A failed
    // close leaves the archive allocated, hence the discard below.
    if (LibZip().close(za) != 0) {
        QString why;
        for (auto &e : d->Entries)
            if (!e->Failure.isEmpty()) {
                // The first recorded reason wins over libzip's text, which for a failing entry
                // would be just the general read error.
                why = e->Failure;
                break;
            }
        const QString text = ArchiveErrorText(za);
        LibZip().discard(za);
        throw TKVZipError(QStringLiteral("Cannot write %1: %2").arg(d->Path, why.isEmpty() ? text : why));
    }
}

// ---------------------------------------------------------------- reader

struct TKVZipReader::Impl {
    QString Path;
    zip_t *Archive = nullptr;
    ~Impl() {
        // Discard frees the archive without writing, which fits one opened read-only.
        if (Archive)
            LibZip().discard(Archive);
    }
};

TKVZipReader::TKVZipReader(const QString &path) : d(std::make_unique<Impl>()) {
    d->Path = path;
    const QByteArray native = QFile::encodeName(path);
    int code = 0;
    // ZIP_CHECKCONS makes libzip compare the directory with the entries' own headers. A failure
    // other than a repeated name is final.
    d->Archive = LibZip().open(native.constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!d->Archive && code == ZIP_ER_EXISTS) {
        // Two entries of one name: the archive is read all the same, and
        // its reader decides what to do with them (Entries lists both).
        d->Archive = LibZip().open(native.constData(), ZIP_RDONLY, &code);
    }
    if (!d->Archive) {
        zip_error_t err;
        LibZip().error_init_with_code(&err, code);
        const QString text = ZipErrorText(&err);
        LibZip().error_fini(&err);
        throw TKVZipError(QStringLiteral("Cannot open %1: %2").arg(path, text));
    }
}

TKVZipReader::~TKVZipReader() = default;

QList<TKVZipEntryInfo> TKVZipReader::Entries() const {
    QList<TKVZipEntryInfo> list;
    const zip_int64_t n = LibZip().get_num_entries(d->Archive, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        // An entry that cannot be described is left out, so a place in the list need not equal the
        // archive position; Index holds the latter.
        if (LibZip().stat_index(d->Archive, zip_uint64_t(i), ZIP_FL_ENC_GUESS, &st) != 0)
            continue;
        TKVZipEntryInfo info;
        // With ZIP_FL_ENC_GUESS libzip converts names in older encodings, so the text is UTF-8
        // here.
        info.Name = QString::fromUtf8(st.name);
        // libzip flags which fields it filled in; an unflagged one is reported as 0 and not read.
        info.Size = (st.valid & ZIP_STAT_SIZE) ? int64_t(st.size) : 0;
        info.CompressedSize = (st.valid & ZIP_STAT_COMP_SIZE) ? int64_t(st.comp_size) : 0;
        info.IsFolder = info.Name.endsWith(QLatin1Char('/'));
        info.IsDeflated = (st.valid & ZIP_STAT_COMP_METHOD) && st.comp_method == ZIP_CM_DEFLATE;
        info.Crc = (st.valid & ZIP_STAT_CRC) ? uint32_t(st.crc) : 0;
        info.Index = int64_t(i);
        list << info;
    }
    return list;
}

bool TKVZipReader::Contains(const QString &name) const {
    return LibZip().name_locate(d->Archive, name.toUtf8().constData(), ZIP_FL_ENC_GUESS) >= 0;
}

namespace {

// An entry opened for reading, closed however its reading ends (also when
// the sink refuses the data by throwing).
struct ZipFileCloser {
    void operator()(zip_file_t *zf) const { LibZip().fclose(zf); }
};
using ZipFilePtr = std::unique_ptr<zip_file_t, ZipFileCloser>;

// Streams entry `index` to `sink` in chunks; throws on any failure.
template <typename Sink>
void ReadEntry(zip_t *za, zip_uint64_t index, const QString &archive, const QString &name,
               const TKVZipProgress &progress, Sink &&sink) {
    // An unknown size becomes -1, the value progress handlers expect, and does not stop the
    // reading.
    zip_stat_t st;
    const int64_t size =
        (LibZip().stat_index(za, index, 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE)) ? int64_t(st.size) : -1;
    const ZipFilePtr zf(LibZip().fopen_index(za, index, 0));
    if (!zf)
        throw TKVZipError(QStringLiteral("Cannot read %1 in %2: %3").arg(name, archive, ArchiveErrorText(za)));
    std::vector<char> buf(kCopyChunkBytes);
    int64_t pos = 0;
    if (progress)
        progress(name, 0, size);
    for (;;) {
        // libzip checks the CRC when it reaches the end of the data, so damage may show only after
        // earlier chunks have gone to the sink. Callers must not treat the output as complete
        // until this function returns.
        const zip_int64_t n = LibZip().fread(zf.get(), buf.data(), buf.size());
        if (n < 0)
            throw TKVZipError(QStringLiteral("Cannot read %1 in %2: %3")
                                  .arg(name, archive, QString::fromLocal8Bit(LibZip().file_strerror(zf.get()))));
        if (n == 0)
            break;
        // A sink may return false for a plain write failure or throw its own, more exact error;
        // either way the entry is closed by zf.
        if (!sink(buf.data(), int64_t(n)))
            throw TKVZipError(QStringLiteral("Cannot write %1").arg(name));
        pos += n;
        if (progress)
            progress(name, pos, size);
    }
}

} // namespace

QByteArray TKVZipReader::Read(const QString &name) const {
    const zip_int64_t index = LibZip().name_locate(d->Archive, name.toUtf8().constData(), ZIP_FL_ENC_GUESS);
    if (index < 0)
        throw TKVZipError(QStringLiteral("%1 holds no entry %2").arg(d->Path, name));
    QByteArray data;
    // The entry is gathered in memory as a whole, without progress calls; ExtractEntry suits large
    // ones better.
    ReadEntry(d->Archive, zip_uint64_t(index), d->Path, name, TKVZipProgress(), [&data](const char *p, int64_t n) {
        data.append(p, qsizetype(n));
        return true;
    });
    return data;
}

void TKVZipReader::ExtractAll(const QString &folder) {
    const QList<TKVZipEntryInfo> entries = Entries();
    // Runs parallel to entries: targets[i] is the checked path of entries[i]. All names are
    // checked in this first pass, so one bad name stops the extraction before the folder is
    // created.
    QStringList targets;
    for (const TKVZipEntryInfo &e : entries) {
        const QString rel = SafeEntryPath(e.Name);
        if (rel.isEmpty())
            throw TKVZipError(QStringLiteral("%1 holds an entry outside its folder: %2").arg(d->Path, e.Name));
        targets << rel;
    }
    QDir root(folder);
    if (!root.mkpath(QStringLiteral(".")))
        throw TKVZipError(QStringLiteral("Cannot create folder %1").arg(folder));
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QString target = root.filePath(targets[i]);
        if (entries[i].IsFolder) {
            if (!root.mkpath(targets[i]))
                throw TKVZipError(QStringLiteral("Cannot create folder %1").arg(target));
            continue;
        }
        // Archives need not list their folders, so the parent is made on demand: "sub/x.txt"
        // creates "sub".
        if (!QFileInfo(target).dir().exists() && !root.mkpath(QFileInfo(targets[i]).path()))
            throw TKVZipError(QStringLiteral("Cannot create folder for %1").arg(target));
        // QSaveFile writes beside the target and replaces it on commit. A throw before that leaves
        // an existing file as it was, while entries extracted earlier stay.
        QSaveFile out(target);
        if (!out.open(QIODevice::WriteOnly))
            throw TKVZipError(QStringLiteral("Cannot write %1: %2").arg(target, out.errorString()));
        const zip_int64_t index =
            LibZip().name_locate(d->Archive, entries[i].Name.toUtf8().constData(), ZIP_FL_ENC_GUESS);
        ReadEntry(d->Archive, zip_uint64_t(index < 0 ? zip_int64_t(i) : index), d->Path, entries[i].Name, OnProgress,
                  [&out](const char *p, int64_t n) { return out.write(p, n) == n; });
        if (!CommitAndSyncFolder(out))
            throw TKVZipError(QStringLiteral("Cannot write %1: %2").arg(target, out.errorString()));
    }
}

void TKVZipReader::ExtractEntry(const QString &name, const QString &targetPath, int64_t maxBytes) {
    const zip_int64_t index = LibZip().name_locate(d->Archive, name.toUtf8().constData(), ZIP_FL_ENC_GUESS);
    if (index < 0)
        throw TKVZipError(QStringLiteral("%1 holds no entry %2").arg(d->Path, name));
    ExtractEntryAt(int64_t(index), targetPath, maxBytes);
}

void TKVZipReader::ExtractEntryAt(int64_t index, const QString &targetPath, int64_t maxBytes) {
    zip_stat_t st;
    // The size is required, as both limits below are measured against it.
    if (index < 0 || LibZip().stat_index(d->Archive, zip_uint64_t(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
        throw TKVZipError(QStringLiteral("%1: the size of entry %2 is not known").arg(d->Path).arg(index));
    const QString name = (st.valid & ZIP_STAT_NAME) ? QString::fromUtf8(st.name) : QString::number(index);
    const int64_t claimed = int64_t(st.size);
    // Tested before the file is created. Together with the running test in the sink it also bounds
    // the real output: written <= claimed <= maxBytes.
    if (claimed > maxBytes)
        throw TKVZipError(QStringLiteral("%1: %2 is larger than %3 bytes").arg(d->Path, name).arg(maxBytes));
    const QByteArray native = QFile::encodeName(targetPath);
    // O_EXCL makes the call fail if anything, a link included, has this name. It also means that
    // the cleanup below removes only a file created here, since a failed open throws outside the
    // try block.
    int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        throw TKVZipError(
            QStringLiteral("Cannot write %1: %2").arg(targetPath, QString::fromLocal8Bit(std::strerror(errno))));
    int64_t written = 0;
    try {
        ReadEntry(d->Archive, zip_uint64_t(index), d->Path, name, OnProgress, [&](const char *p, int64_t n) {
            // With 70000 bytes claimed, chunks of 65536 and 4464 are accepted; one more byte
            // throws before it is written.
            if (written + n > claimed)
                throw TKVZipError(QStringLiteral("%1: %2 holds more bytes than it claims").arg(d->Path, name));
            int64_t done = 0;
            while (done < n) {
                const ssize_t w = ::write(fd, p + done, size_t(n - done));
                if (w < 0 && errno == EINTR)
                    continue;
                if (w <= 0)
                    return false;
                done += w;
            }
            written += n;
            return true;
        });
        const int rc = ::close(fd);
        // Marks the descriptor as closed, so the handler below does not close it a second time
        // when close itself failed.
        fd = -1;
        if (rc != 0)
            throw TKVZipError(QStringLiteral("Cannot write %1").arg(targetPath));
    } catch (...) {
        // Closes and removes the partial file for every kind of failure, then passes the original
        // exception on unchanged.
        if (fd >= 0)
            ::close(fd);
        ::unlink(native.constData());
        throw;
    }
}

} // namespace kvplatform
