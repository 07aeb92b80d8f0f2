#pragma once
// Reading a folder that plays a device (a handheld's file system mounted on
// the PC, or a folder a test fills) without ever leaving it: every part of a
// path below the folder is opened with O_NOFOLLOW, so a symbolic link
// anywhere below it (the last part included) is never followed; a file is
// read only when it is a regular file, and a FIFO or device node is never
// opened for reading (nothing blocks on it). The folder itself is trusted
// as given.
//
// Path parts are plain names: empty parts, "." and "..", and parts holding
// "/" or a NUL are refused.

#include <QIODevice>
#include <QString>
#include <QStringList>

#include <vector>

namespace kvplatform {

struct TFolderEntry {
    enum TKind {
        File,         // a regular file
        Folder,       // a folder (not a link to one)
        SymbolicLink, // never followed
        Special,      // FIFO, socket or device node: never read
        NameNotUtf8,  // a name the suite cannot name; Name holds it escaped (\xHH)
    };
    QString Name;
    TKind Kind = File;
    qint64 Size = -1; // files only
};

// The entries of the folder aRoot/aParts..., in name order. Raises
// PortableError when a part is missing, a link or not a folder.
std::vector<TFolderEntry> ListFolderBelow(const QString &aRoot, const QStringList &aParts);
// The entry aRoot/aParts... itself (aParts not empty), as ListFolderBelow
// would give it; false when it is not there or a part above it is no folder.
bool StatBelow(const QString &aRoot, const QStringList &aParts, TFolderEntry &aEntry);
// Copies the regular file aRoot/aParts... into aStream; with aMaxBytes >= 0
// a larger file is refused before anything is copied. Raises PortableError
// naming the file and the system's error text.
void ReadFileBelow(const QString &aRoot, const QStringList &aParts, QIODevice &aStream, qint64 aMaxBytes = -1);
// Removes the entry aRoot/aParts... (a link itself, never what it points
// to); a folder only with aRecursive, then with everything in it. Raises
// PortableError.
void RemoveBelow(const QString &aRoot, const QStringList &aParts, bool aRecursive);
// A name as raw bytes, shown readably: printable ASCII as it is, every
// other byte as \xHH.
QString EscapedName(const QByteArray &aName);

} // namespace kvplatform
