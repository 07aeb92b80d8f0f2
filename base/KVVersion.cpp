/*
 * Formats the version of a program file and keeps the operating system's version in one record for
 * the whole process. The record is filled during static initialisation through uname, and
 * OSVersionInfo then hands out a reference to it.
 */
#include "base/KVVersion.h"

#include "platform/KVFileVersion.h"

#include <QRegularExpression>
#include <stdexcept>
#include <sys/utsname.h>

namespace {
// Has to stand before gOSVersionRead: objects of one source file are initialised in order of
// definition, and that initialiser writes into this record.
TOSVersionInfo gOSVersion;

// Read at start, as the program's start depends on it.
const bool gOSVersionRead = (InitOSVersionInfo(), true);
} // namespace

QString GetFileVersionStr(const QString &fileName, bool withBuild) {
    kvplatform::TFileVersion v;
    if (!kvplatform::ReadFileVersion(fileName, v))
        return QStringLiteral("0");
    if (withBuild)
        return QString::asprintf("%d.%d.%d (Build %d)", v.Major, v.Minor, v.Release, v.Build);
    return QString::asprintf("%d.%d.%d", v.Major, v.Minor, v.Release);
}

void InitOSVersionInfo() {
    struct utsname u {};
    if (uname(&u) != 0)
        throw std::runtime_error("Error calling GetVersionEx");
    gOSVersion.SystemName = QString::fromLocal8Bit(u.sysname);
    gOSVersion.Release = QString::fromLocal8Bit(u.release);
    // "6.8.0-45-generic" gives 6, 8 and 0. Without a third number the capture is empty and Build
    // becomes 0; a text that does not match leaves the three numbers as they were.
    const auto m = QRegularExpression(QStringLiteral("^(\\d+)\\.(\\d+)(?:\\.(\\d+))?")).match(gOSVersion.Release);
    if (m.hasMatch()) {
        gOSVersion.Major = m.captured(1).toInt();
        gOSVersion.Minor = m.captured(2).toInt();
        gOSVersion.Build = m.captured(3).toInt();
    }
}

const TOSVersionInfo &OSVersionInfo() {
    (void)gOSVersionRead;
    return gOSVersion;
}
