/*
 * Routes each write, pwrite and pwrite64 call of the program through Allowed, which charges it
 * against the globals under gMutex, then hands the granted bytes to the kernel by raw syscall. The
 * constructor arms these globals and the destructor clears gOn. They are shared, so a second
 * WriteFault replaces the settings of the first.
 */
#include "tests/device/WriteFault.h"

#include <QFile>

#include <cerrno>
#include <climits>
#include <csignal>
#include <mutex>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::mutex gMutex;
bool gOn = false;
QByteArray gPart;
int64_t gLimit = 0;
int64_t gBytes = 0;
faulttest::TFault gFault = faulttest::TFault::DiskFull;

bool Matches(int fd) {
    char link[PATH_MAX];
    const ssize_t n =
        ::readlink(QByteArray("/proc/self/fd/" + QByteArray::number(fd)).constData(), link, sizeof link - 1);
    // readlink adds no terminating zero, so the length n marks the end of the path.
    return n > 0 && QByteArray(link, int(n)).contains(gPart);
}

// How many of n bytes may go to fd; -1 when none may (errno set).
ssize_t Allowed(int fd, size_t n) {
    const std::lock_guard<std::mutex> guard(gMutex);
    if (!gOn || n == 0 || !Matches(fd))
        return ssize_t(n);
    const int64_t left = gLimit - gBytes;
    if (int64_t(n) <= left) {
        gBytes += int64_t(n);
        return ssize_t(n);
    }
    // A kill inside this write is passed back as -2 - left, which cannot collide with -1: with 5
    // bytes left it returns -7, and the caller decodes 5.
    if (gFault == faulttest::TFault::Kill) {
        // The bytes up to the limit still reach the file, then the end.
        if (left > 0)
            return ssize_t(-2 - left);
        ::kill(::getpid(), SIGKILL);
    }
    if (left > 0) {
        // The short count uses up the limit, so the next matching write finds nothing left and
        // gets ENOSPC.
        gBytes += left;
        return ssize_t(left);
    }
    errno = ENOSPC;
    return -1;
}

} // namespace

extern "C" ssize_t write(int fd, const void *buf, size_t n) {
    const ssize_t allowed = Allowed(fd, n);
    if (allowed == -1)
        return -1;
    if (allowed < -1) {
        (void)::syscall(SYS_write, fd, buf, size_t(-2 - allowed));
        ::kill(::getpid(), SIGKILL);
    }
    // Calling ::write here would enter this function again without end.
    return ssize_t(::syscall(SYS_write, fd, buf, size_t(allowed)));
}

extern "C" ssize_t pwrite(int fd, const void *buf, size_t n, off_t at) {
    const ssize_t allowed = Allowed(fd, n);
    if (allowed == -1)
        return -1;
    if (allowed < -1) {
        (void)::syscall(SYS_pwrite64, fd, buf, size_t(-2 - allowed), at);
        ::kill(::getpid(), SIGKILL);
    }
    return ssize_t(::syscall(SYS_pwrite64, fd, buf, size_t(allowed), at));
}

extern "C" ssize_t pwrite64(int fd, const void *buf, size_t n, off_t at) { return pwrite(fd, buf, n, at); }

namespace faulttest {

WriteFault::WriteFault(const QString &aPathPart, int64_t aAfterBytes, TFault aFault) {
    const std::lock_guard<std::mutex> guard(gMutex);
    gPart = QFile::encodeName(aPathPart);
    gLimit = aAfterBytes;
    gBytes = 0;
    gFault = aFault;
    gOn = true;
}

WriteFault::~WriteFault() {
    const std::lock_guard<std::mutex> guard(gMutex);
    gOn = false;
}

int64_t WriteFault::Bytes() const {
    const std::lock_guard<std::mutex> guard(gMutex);
    return gBytes;
}

int InChild(const std::function<int()> &aRun) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        int code = 3;
        try {
            code = aRun();
        } catch (...) {
            // Tells an escaped exception apart from the codes aRun returns, as long as aRun does
            // not use 4.
            code = 4;
        }
        ::_exit(code);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

} // namespace faulttest
