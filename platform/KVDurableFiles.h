#pragma once
// Files that survive a kill or a power cut, and leftovers that can be told
// from files in use.
//
// A file put in place by a rename is on the disk only when its data were
// synced before the rename and its folder after it: SyncFolder and
// CommitAndSyncFolder do the second half for every writer of the suite
// (QSaveFile syncs the file, not the folder).
//
// Temporary files and folders of a writer that was killed stay behind.
// Those of the suite carry an owner's lock (flock) for as long as they are
// in use; the kernel drops it when the owner ends, however it ends. So a
// leftover is one whose lock can be taken: only such files are removed, a
// file another program still works on never is. A temporary file or a
// working folder younger than a few seconds (kFreshGraceS) is left alone
// too: its owner may have made it and not yet locked it.

#include <QString>
#include <cstdint>

class QSaveFile;

namespace kvplatform {

// fsync of the folder of aPath ("./" for a bare name). 0, or the errno of
// the failure; a file system that cannot sync folders counts as done.
int SyncFolderOf(const QString &aPath);
// fsync of the folder itself.
int SyncFolder(const QString &aFolder);
// QSaveFile::commit, then the folder synced so the rename is on the disk.
// False when the commit fails or the folder cannot be synced.
bool CommitAndSyncFolder(QSaveFile &aFile);

// ---- owned temporary files --------------------------------------------------

// Seconds a new temporary file or working folder is never judged a leftover.
inline constexpr int kFreshGraceS = 10;

// Creates a new file beside aTarget named aTarget's name, ".", eight random
// letters or digits and aSuffix ("export.zip.x7Gq2LmA.~new"), exclusively
// and without following a link, and takes its owner's lock. The lock is
// held by this process until ReleaseOwnedTemp, also after the returned
// descriptor is closed. Returns the descriptor (O_WRONLY, close-on-exec) or
// -1 with errno set.
int CreateOwnedTemp(const QString &aTarget, const char *aSuffix, QString &aTempPath);
// Drops the owner's lock of a file from CreateOwnedTemp (after it was
// renamed into place or removed).
void ReleaseOwnedTemp(const QString &aTempPath);
// True for the names CreateOwnedTemp gives with aSuffix.
bool IsOwnedTempName(const QString &aFileName, const char *aSuffix);
// Removes the files with aSuffix from CreateOwnedTemp in aFolder whose owner
// has ended (their lock can be taken); returns how many went.
int RemoveStaleOwnedTemps(const QString &aFolder, const char *aSuffix);

// ---- owner locks ------------------------------------------------------------

// A lock file that tells whether its owner still lives: held with flock
// while the owner works, free once the owner ended. It holds the owner's
// process id as text, for a person who looks.
class TKVOwnerLock {
public:
    TKVOwnerLock() = default;
    ~TKVOwnerLock();
    TKVOwnerLock(const TKVOwnerLock &) = delete;
    TKVOwnerLock &operator=(const TKVOwnerLock &) = delete;

    // Creates aPath when missing and takes its lock, waiting at most
    // aWaitMs for another owner. False (errno set) when the file cannot be
    // opened or the lock is not had in time.
    bool Acquire(const QString &aPath, int aWaitMs = 0);
    // Removes the lock file when aRemove, then drops the lock.
    void Release(bool aRemove = true);
    bool IsHeld() const { return fd_ >= 0; }
    QString Path() const { return path_; }

    // True when a live owner holds the lock file at aPath; false when it is
    // missing or free. The owner takes the lock before it makes what the
    // lock guards, so a free lock beside existing files is a leftover's.
    static bool IsOwned(const QString &aPath);

private:
    QString path_;
    int fd_ = -1;
};

// ---- owned working folders --------------------------------------------------

// A folder of its own below a parent folder, named aPrefix + six random
// characters, for a program's working files. It holds the owner lock
// kOwnerLockName while it lives and is removed with everything in it when
// it goes. Create first removes the folders with aPrefix that a killed
// owner left (lock free; or empty and without a lock file for longer than
// kUnlockedFolderGraceS).
class TKVWorkFolder {
public:
    static constexpr const char *kOwnerLockName = ".owner.lock";
    static constexpr int kUnlockedFolderGraceS = 600;

    TKVWorkFolder() = default;
    ~TKVWorkFolder();
    TKVWorkFolder(const TKVWorkFolder &) = delete;
    TKVWorkFolder &operator=(const TKVWorkFolder &) = delete;

    // False (ErrorString says why) when the folder cannot be made.
    bool Create(const QString &aParent, const QString &aPrefix);
    // Removes the folder now.
    void Remove();
    bool IsValid() const { return !path_.isEmpty(); }
    // The folder, without a trailing "/".
    QString Path() const { return path_; }
    QString FilePath(const QString &aName) const { return path_ + QLatin1Char('/') + aName; }
    QString ErrorString() const { return error_; }

    // The leftovers of killed owners of folders aPrefix* in aParent; the
    // number removed.
    static int RemoveStale(const QString &aParent, const QString &aPrefix);

private:
    QString path_, error_;
    TKVOwnerLock lock_;
};

} // namespace kvplatform
