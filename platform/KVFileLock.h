#pragma once
// An advisory lock on a lock file, shared by the suite's programs: the
// settings hives and the device database take one around a change that
// spans more than one write.
//
// The lock is an open-file-description lock (fcntl F_OFD_SETLK) on the
// whole lock file. The kernel drops it when its holder closes the file or
// dies, however it dies, so a killed writer never leaves a lock behind and
// no lock is ever judged stale by its age. The lock file itself stays in
// place; it holds no data. Locks of one process conflict with each other
// as locks of two processes do (each object opens the file anew).

#include <QString>

namespace kvplatform {

class TKVFileLock {
public:
    enum class TMode { Shared, Exclusive };

    // The lock file is created by the first Lock; its folder must exist.
    explicit TKVFileLock(QString aPath);
    ~TKVFileLock();
    TKVFileLock(const TKVFileLock &) = delete;
    TKVFileLock &operator=(const TKVFileLock &) = delete;

    // Takes the lock, waiting at most aTimeoutMs for another holder to
    // release it. False on time-out or when the lock file cannot be opened;
    // ErrorString then says why.
    bool Lock(TMode aMode, int aTimeoutMs);
    void Unlock();
    bool IsLocked() const { return fd_ >= 0; }
    // The last Lock failed because another holder kept the lock (not because
    // the lock file could not be opened).
    bool TimedOut() const { return timedOut_; }
    QString Path() const { return path_; }
    QString ErrorString() const { return error_; }

private:
    QString path_;
    QString error_;
    int fd_ = -1;
    bool timedOut_ = false;
};

} // namespace kvplatform
