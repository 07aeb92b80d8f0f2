#include "tests/device/SyncProbe.h"

#include <QFile>
#include <QFileInfo>

#include <climits>
#include <fcntl.h>
#include <mutex>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

std::mutex gMutex;
bool gOn = false;
QStringList gEvents;

QString PathOfFd(int fd) {
    char link[PATH_MAX];
    const ssize_t n = ::readlink(QByteArray("/proc/self/fd/" + QByteArray::number(fd)).constData(), link, sizeof link - 1);
    return n > 0 ? QFile::decodeName(QByteArray(link, int(n))) : QStringLiteral("?");
}

void Note(const QString &event) {
    const std::lock_guard<std::mutex> guard(gMutex);
    if (gOn)
        gEvents << event;
}

// Absolute, its folder without links, as /proc names an open file.
QString Clean(const char *path) {
    const QFileInfo fi(QFile::decodeName(path));
    const QString folder = QFileInfo(fi.absolutePath()).canonicalFilePath();
    return (folder.isEmpty() ? fi.absolutePath() : folder) + QLatin1Char('/') + fi.fileName();
}

} // namespace

extern "C" int fdatasync(int fd) {
    Note(QStringLiteral("fdatasync ") + PathOfFd(fd));
    return int(::syscall(SYS_fdatasync, fd));
}

extern "C" int fsync(int fd) {
    Note(QStringLiteral("fsync ") + PathOfFd(fd));
    return int(::syscall(SYS_fsync, fd));
}

extern "C" int rename(const char *from, const char *to) {
    Note(QStringLiteral("rename ") + Clean(from) + QStringLiteral(" -> ") + Clean(to));
    return int(::syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, 0));
}

namespace synctest {

SyncProbe::SyncProbe() {
    const std::lock_guard<std::mutex> guard(gMutex);
    gEvents.clear();
    gOn = true;
}

SyncProbe::~SyncProbe() {
    const std::lock_guard<std::mutex> guard(gMutex);
    gOn = false;
    gEvents.clear();
}

QStringList SyncProbe::Events() const {
    const std::lock_guard<std::mutex> guard(gMutex);
    return gEvents;
}

} // namespace synctest
