/*
 * Replaces three C library calls for the whole program, so that code under test reaches these
 * definitions without knowing it. A call is written to shared globals and then sent to the kernel
 * by raw system call, unless a stubbed probe holds back a sync. SyncProbe objects have no data of
 * their own: constructor and destructor reset the same globals, so one probe at a time can be in
 * use.
 */
#include "tests/device/SyncProbe.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <climits>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

std::mutex gMutex;
bool gOn = false;
bool gStub = false;
QStringList gEvents;
QHash<QString, int64_t> gSynced;
std::function<void(const QString &, int64_t)> gHook;

QString PathOfFd(int fd) {
    char link[PATH_MAX];
    // readlink does not end the text with a zero, so the length n bounds it.
    const ssize_t n =
        ::readlink(QByteArray("/proc/self/fd/" + QByteArray::number(fd)).constData(), link, sizeof link - 1);
    return n > 0 ? QFile::decodeName(QByteArray(link, int(n))) : QStringLiteral("?");
}

// Notes the event; true when the call is to be passed on to the kernel.
bool Note(const QString &event) {
    const std::lock_guard<std::mutex> guard(gMutex);
    if (gOn)
        gEvents << event;
    return !(gOn && gStub);
}

// Notes a sync of fd; true when it is to be passed on.
bool NoteSync(const char *what, int fd) {
    // Path and size are taken before the sync is issued, so bytes appended during it are not
    // counted as covered.
    const QString path = PathOfFd(fd);
    struct stat st {};
    const int64_t size = ::fstat(fd, &st) == 0 ? int64_t(st.st_size) : -1;
    // The hook is copied under the lock and run after it is released; a hook that asks for
    // Events() would otherwise block on the same mutex.
    std::function<void(const QString &, int64_t)> hook;
    {
        const std::lock_guard<std::mutex> guard(gMutex);
        if (gOn) {
            gSynced[path] = size;
            hook = gHook;
        }
    }
    if (hook)
        hook(path, size);
    return Note(QString::fromLatin1(what) + QLatin1Char(' ') + path);
}

// Absolute, its folder without links, as /proc names an open file.
QString Clean(const char *path) {
    const QFileInfo fi(QFile::decodeName(path));
    // Just the folder is resolved: a rename target may not exist yet, and rename acts on a link
    // itself, not on what it points to.
    const QString folder = QFileInfo(fi.absolutePath()).canonicalFilePath();
    return (folder.isEmpty() ? fi.absolutePath() : folder) + QLatin1Char('/') + fi.fileName();
}

} // namespace

extern "C" int fdatasync(int fd) {
    if (!NoteSync("fdatasync", fd))
        return 0;
    // Calling fdatasync by name would land in this function again.
    return int(::syscall(SYS_fdatasync, fd));
}

extern "C" int fsync(int fd) {
    if (!NoteSync("fsync", fd))
        return 0;
    return int(::syscall(SYS_fsync, fd));
}

extern "C" int rename(const char *from, const char *to) {
    // The result of Note is not used, so renames take place under a stubbed probe too.
    Note(QStringLiteral("rename ") + Clean(from) + QStringLiteral(" -> ") + Clean(to));
    return int(::syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, 0));
}

namespace synctest {

SyncProbe::SyncProbe(bool aStub) {
    const std::lock_guard<std::mutex> guard(gMutex);
    gEvents.clear();
    gSynced.clear();
    gHook = nullptr;
    gStub = aStub;
    gOn = true;
}

SyncProbe::~SyncProbe() {
    const std::lock_guard<std::mutex> guard(gMutex);
    gOn = false;
    gStub = false;
    gHook = nullptr;
    gEvents.clear();
    gSynced.clear();
}

QStringList SyncProbe::Events() const {
    const std::lock_guard<std::mutex> guard(gMutex);
    return gEvents;
}

int64_t SyncProbe::SyncedSize(const QString &aPath) const {
    const std::lock_guard<std::mutex> guard(gMutex);
    return gSynced.value(aPath, -1);
}

void SyncProbe::OnSync(std::function<void(const QString &, int64_t)> aHook) {
    const std::lock_guard<std::mutex> guard(gMutex);
    gHook = std::move(aHook);
}

} // namespace synctest
