#include "platform/KVFileLock.h"

#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace kvplatform {

namespace {

// A waiter polls: short pauses first (a holder keeps the lock for a few
// milliseconds), growing to a millisecond, so that a long wait costs little
// and a holder that takes the lock again at once is still overtaken soon.
constexpr int kFirstPauseUs = 100;
constexpr int kLongestPauseUs = 1000;

bool setLock(int fd, short type) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0; // the whole file
    fl.l_pid = 0; // required for open-file-description locks
    return ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

} // namespace

TKVFileLock::TKVFileLock(QString aPath) : path_(std::move(aPath)) {}

TKVFileLock::~TKVFileLock() { Unlock(); }

bool TKVFileLock::Lock(TMode aMode, int aTimeoutMs) {
    Unlock();
    error_.clear();
    timedOut_ = false;
    const QByteArray native = QFile::encodeName(path_);
    int fd = -1;
    do {
        fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0 && (errno == EACCES || errno == EROFS)) {
        // A shared lock can be taken through a file opened for reading.
        if (aMode == TMode::Shared)
            fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    }
    if (fd < 0) {
        error_ = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    const short type = aMode == TMode::Shared ? F_RDLCK : F_WRLCK;
    QElapsedTimer timer;
    timer.start();
    int pauseUs = kFirstPauseUs;
    for (;;) {
        if (setLock(fd, type)) {
            fd_ = fd;
            return true;
        }
        if (errno != EAGAIN && errno != EACCES && errno != EINTR) {
            error_ = QString::fromLocal8Bit(std::strerror(errno));
            break;
        }
        if (timer.elapsed() >= aTimeoutMs) {
            error_ = QStringLiteral("locked by another program");
            timedOut_ = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(pauseUs));
        pauseUs = std::min(pauseUs * 2, kLongestPauseUs);
    }
    ::close(fd);
    return false;
}

void TKVFileLock::Unlock() {
    if (fd_ < 0)
        return;
    // Closing the only descriptor of the description releases the lock.
    ::close(fd_);
    fd_ = -1;
}

} // namespace kvplatform
