#pragma once
// Copying a fixture tree into a test's or a tool's own folder.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>

namespace limnoro::test {

// Copies every file below aFrom to the same place below aTo, making the
// folders on the way and replacing what is there. Each copy can be written
// by its owner and read by everyone, even where the source is read-only.
// False at the first file that cannot be copied (its path in *aFailed).
inline bool CopyTree(const QString &aFrom, const QString &aTo, QString *aFailed = nullptr) {
    QDirIterator it(aFrom, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        const QString target = aTo + f.mid(aFrom.size());
        QDir().mkpath(QFileInfo(target).path());
        QFile::remove(target);
        if (!QFile::copy(f, target)) {
            if (aFailed)
                *aFailed = f;
            return false;
        }
        QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                          QFileDevice::ReadOther);
    }
    return true;
}

} // namespace limnoro::test
