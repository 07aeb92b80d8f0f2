/*
 * Puts files on the disk durably and uses flock to tell live work from leftovers, for temporary
 * files, lock files and whole working folders. CreateOwnedTemp parks a second descriptor in
 * gOwned, which ReleaseOwnedTemp closes. Both cleanups delete what TakeFreeLock hands them with
 * the lock taken; the working folder one also removes old empty folders. TKVWorkFolder builds on
 * TKVOwnerLock and clears leftovers before it makes its own folder. Errors travel through errno,
 * so it is saved before a close that could change it.
 */
#include "platform/KVDurableFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace kvplatform {

namespace {

// Random characters in a temporary name, and tries before giving up.
constexpr int kTempRandomChars = 8;
constexpr int kTempNameTries = 100;
// Pause between two tries of a lock another owner holds.
constexpr int kLockPollMs = 10;

QByteArray Native(const QString &path) { return QFile::encodeName(path); }

QString FolderOfPath(const QString &aPath) {
    const qsizetype slash = aPath.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QStringLiteral("./") : aPath.left(slash + 1);
}

// Retries when a signal interrupts the open. O_CLOEXEC matters for the locks: a started program
// that inherited the descriptor would keep the flock alive after its owner ended.
int OpenNoIntr(const QByteArray &path, int flags, mode_t mode = 0) {
    int fd = -1;
    do {
        fd = ::open(path.constData(), flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// With a grace of 10, a file modified at second 100 is fresh up to second 109 and no longer at
// 110. A modification time in the future gives a negative age and counts as fresh too.
bool IsFresh(const struct stat &st) { return QDateTime::currentSecsSinceEpoch() - qint64(st.st_mtime) < kFreshGraceS; }

// The owner's locks of this process's temporary files: a second descriptor
// of each file's open description, so the lock stays while the writer
// closes and reopens the file between its steps.
struct OwnedTemp {
    QString path;
    int fd;
};
std::mutex gOwnedMutex;
std::vector<OwnedTemp> gOwned;

// Drops the locks of files that are gone (removed by their writer without
// ReleaseOwnedTemp). Called with gOwnedMutex held.
void DropGoneTemps() {
    for (auto it = gOwned.begin(); it != gOwned.end();) {
        struct stat st;
        // A rename leaves the link count at 1, so a file moved into place keeps its lock until
        // ReleaseOwnedTemp; only a file without a name left is dropped here.
        if (::fstat(it->fd, &st) != 0 || st.st_nlink == 0) {
            ::close(it->fd);
            it = gOwned.erase(it);
        } else {
            ++it;
        }
    }
}

// Takes the lock of an existing file when nobody holds it: the open
// descriptor, or -1.
int TakeFreeLock(const QString &aPath) {
    const int fd = OpenNoIntr(Native(aPath), O_RDONLY | O_NOFOLLOW);
    if (fd < 0)
        return -1;
    struct stat st;
    // The checks use the open descriptor, not the path, so they judge the very file that gets
    // locked. The lock comes last, after the type and age tests. On success the caller owns the
    // descriptor, and closing it gives the lock up.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || IsFresh(st) || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

int SyncFolder(const QString &aFolder) {
    const int fd = OpenNoIntr(Native(aFolder.isEmpty() ? QStringLiteral("./") : aFolder), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return errno;
    const int rc = ::fsync(fd);
    const int err = errno;
    ::close(fd);
    // EINVAL and EROFS mean the file system has nothing to sync for a folder; both count as
    // success.
    if (rc != 0 && err != EINVAL && err != EROFS)
        return err;
    return 0;
}

int SyncFolderOf(const QString &aPath) { return SyncFolder(FolderOfPath(aPath)); }

bool CommitAndSyncFolder(QSaveFile &aFile) {
    if (!aFile.commit())
        return false;
    // The absolute path makes a bare file name lead to its real folder. When the sync fails, the
    // result is false although the rename has already taken place.
    return SyncFolderOf(QFileInfo(aFile.fileName()).absoluteFilePath()) == 0;
}

// ---- owned temporary files --------------------------------------------------

int CreateOwnedTemp(const QString &aTarget, const char *aSuffix, QString &aTempPath) {
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    const qsizetype slash = aTarget.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash < 0 ? QString() : aTarget.left(slash + 1);
    const QString name = aTarget.mid(folder.size());
    // Stays EEXIST when every try hits a taken name, so the caller sees that as the reason.
    int err = EEXIST;
    for (int attempt = 0; attempt < kTempNameTries; ++attempt) {
        QString random;
        // sizeof counts the closing zero of the string; minus 1 leaves 62 characters, and bounded
        // gives 0 to 61.
        for (int i = 0; i < kTempRandomChars; ++i)
            random += QLatin1Char(kChars[QRandomGenerator::global()->bounded(int(sizeof kChars - 1))]);
        aTempPath = folder + name + QLatin1Char('.') + random + QLatin1String(aSuffix);
        // O_EXCL makes the name check and the creation one step, so two writers that draw the same
        // name cannot share a file; the loser draws again.
        const int fd = OpenNoIntr(Native(aTempPath), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
        if (fd < 0) {
            err = errno;
            if (err != EEXIST)
                break;
            continue;
        }
        // A new file no one else has opened: the lock is free.
        (void)::flock(fd, LOCK_EX | LOCK_NB);
        // flock belongs to the open file description, which both descriptors share. The caller may
        // close fd, and the lock lasts until keep is closed as well.
        const int keep = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (keep >= 0) {
            const std::lock_guard<std::mutex> guard(gOwnedMutex);
            DropGoneTemps();
            gOwned.push_back({aTempPath, keep});
        }
        return fd;
    }
    errno = err;
    return -1;
}

// Looks for the path CreateOwnedTemp gave, so pass the temporary name even after a rename. An
// unknown path is ignored.
void ReleaseOwnedTemp(const QString &aTempPath) {
    const std::lock_guard<std::mutex> guard(gOwnedMutex);
    for (auto it = gOwned.begin(); it != gOwned.end(); ++it)
        if (it->path == aTempPath) {
            ::close(it->fd);
            gOwned.erase(it);
            break;
        }
    DropGoneTemps();
}

bool IsOwnedTempName(const QString &aFileName, const char *aSuffix) {
    const QString suffix = QLatin1String(aSuffix);
    if (!aFileName.endsWith(suffix))
        return false;
    // name "." random suffix
    const qsizetype randomAt = aFileName.size() - suffix.size() - kTempRandomChars;
    // For "export.zip.x7Gq2LmA.~new" and suffix ".~new" the length is 24, so randomAt is 24 - 5 -
    // 8 = 11 and the dot must be at 10. A value below 2 would leave no character for the target's
    // name before the dot.
    if (randomAt < 2 || aFileName[randomAt - 1] != QLatin1Char('.'))
        return false;
    for (qsizetype i = randomAt; i < randomAt + kTempRandomChars; ++i)
        if (!aFileName[i].isLetterOrNumber() || aFileName[i].unicode() >= 128)
            return false;
    return true;
}

int RemoveStaleOwnedTemps(const QString &aFolder, const char *aSuffix) {
    QString folder = aFolder.isEmpty() ? QStringLiteral("./") : aFolder;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    const QStringList names = QDir(folder).entryList({QStringLiteral("*") + QLatin1String(aSuffix)},
                                                     QDir::Files | QDir::Hidden | QDir::System);
    int removed = 0;
    for (const QString &name : names) {
        if (!IsOwnedTempName(name, aSuffix))
            continue;
        const int fd = TakeFreeLock(folder + name);
        if (fd < 0)
            continue;
        // Unlinked while the lock is still held, so another cleanup of the same folder cannot take
        // the file at the same time.
        if (::unlink(Native(folder + name).constData()) == 0)
            ++removed;
        ::close(fd);
    }
    if (removed > 0)
        (void)SyncFolder(folder);
    return removed;
}

// ---- owner locks ------------------------------------------------------------

TKVOwnerLock::~TKVOwnerLock() { Release(false); }

// Gives up a lock held before, leaving its file in place. The start time is taken once, so
// reopening after a replaced file does not begin the wait anew. With aWaitMs 0 the first answer
// that another owner holds the lock ends the call.
bool TKVOwnerLock::Acquire(const QString &aPath, int aWaitMs) {
    Release(false);
    const QByteArray native = Native(aPath);
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        const int fd = OpenNoIntr(native, O_RDWR | O_CREAT | O_NOFOLLOW, 0644);
        if (fd < 0)
            return false;
        bool locked = false;
        for (;;) {
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
                locked = true;
                break;
            }
            if (errno == EINTR)
                continue;
            if (errno != EWOULDBLOCK)
                break;
            if (std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(aWaitMs)) {
                errno = EWOULDBLOCK;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(kLockPollMs));
        }
        if (!locked) {
            const int err = errno;
            ::close(fd);
            errno = err;
            return false;
        }
        // The owner before may have removed the file and another made it
        // anew while this one waited: the lock counts only on the file that
        // the name still gives.
        struct stat held, named;
        // Device and inode together identify a file. If they differ, or the name is gone, the lock
        // sits on a file nobody else will find, so the outer loop opens the name again.
        if (::fstat(fd, &held) == 0 && ::stat(native.constData(), &named) == 0 && held.st_dev == named.st_dev &&
            held.st_ino == named.st_ino) {
            const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
            // Emptied first, as a shorter process id would otherwise leave digits of a longer one
            // behind. The text is only informative: a failed write does not undo the lock.
            if (::ftruncate(fd, 0) == 0)
                (void)!::pwrite(fd, pid.constData(), size_t(pid.size()), 0);
            path_ = aPath;
            fd_ = fd;
            return true;
        }
        ::close(fd);
    }
}

void TKVOwnerLock::Release(bool aRemove) {
    if (fd_ < 0)
        return;
    // The name goes while the lock is held. After the close another owner could have taken the
    // file, and the unlink would remove the lock file from under it.
    if (aRemove)
        ::unlink(Native(path_).constData());
    ::close(fd_);
    fd_ = -1;
    path_.clear();
}

bool TKVOwnerLock::IsOwned(const QString &aPath) {
    // A shared lock is enough to probe: it clashes with an owner's exclusive lock but not with
    // another probe running at the same moment.
    const int fd = OpenNoIntr(Native(aPath), O_RDONLY | O_NOFOLLOW);
    if (fd < 0)
        return false;
    // An owner that made the file and has not locked it yet is judged gone;
    // it finds that out itself (Acquire checks that the name still gives
    // the file it locked) and makes the file anew.
    const bool owned = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return owned;
}

// ---- owned working folders --------------------------------------------------

TKVWorkFolder::~TKVWorkFolder() { Remove(); }

// A folder with a lock file is deleted with that lock held throughout. One without it must be
// empty and old, and goes by rmdir, which refuses a folder that has gained content since the
// check.
int TKVWorkFolder::RemoveStale(const QString &aParent, const QString &aPrefix) {
    QDir parent(aParent);
    int removed = 0;
    const QFileInfoList entries =
        parent.entryInfoList({aPrefix + QLatin1Char('*')}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo &fi : entries) {
        if (fi.isSymLink() || !fi.isDir())
            continue;
        const QString lockPath = fi.filePath() + QLatin1Char('/') + QLatin1String(kOwnerLockName);
        const QFileInfo lockInfo(lockPath);
        // exists follows links and is false for a dangling one, so links are asked for separately.
        // TakeFreeLock then refuses the link and the folder stays.
        if (lockInfo.exists() || lockInfo.isSymLink()) {
            const int fd = TakeFreeLock(lockPath);
            if (fd < 0)
                continue; // in use, or too young to tell
            if (QDir(fi.filePath()).removeRecursively())
                ++removed;
            ::close(fd);
        } else if (QDir(fi.filePath()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot) &&
                   fi.lastModified().secsTo(QDateTime::currentDateTime()) > kUnlockedFolderGraceS) {
            // Its owner ended between making it and locking it.
            if (parent.rmdir(fi.fileName()))
                ++removed;
        }
    }
    return removed;
}

bool TKVWorkFolder::Create(const QString &aParent, const QString &aPrefix) {
    Remove();
    error_.clear();
    const QString parent = aParent.isEmpty() ? QDir::tempPath() : aParent;
    if (!QDir().mkpath(parent)) {
        error_ = QStringLiteral("%1: %2").arg(parent, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    RemoveStale(parent, aPrefix);
    // mkdtemp replaces the six X in place, so templ holds the real name afterwards.
    QByteArray templ = Native(QDir(parent).filePath(aPrefix + QStringLiteral("XXXXXX")));
    if (!::mkdtemp(templ.data())) {
        error_ = QStringLiteral("%1: %2").arg(QFile::decodeName(templ), QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    const QString path = QFile::decodeName(templ);
    if (!lock_.Acquire(path + QLatin1Char('/') + QLatin1String(kOwnerLockName))) {
        // The text is built before the folder is removed, since the removal could change errno.
        error_ = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        QDir(path).removeRecursively();
        return false;
    }
    // Set only once the lock is held, so IsValid is never true for a folder without its owner's
    // lock.
    path_ = path;
    return true;
}

void TKVWorkFolder::Remove() {
    // An empty path would make QDir stand for the current directory, and the removal below would
    // then hit that.
    if (path_.isEmpty())
        return;
    QDir(path_).removeRecursively();
    // The lock file has gone with the folder, so only the descriptor is left to close. Holding it
    // until now keeps other cleanups away during the removal.
    lock_.Release(false);
    path_.clear();
}

} // namespace kvplatform
