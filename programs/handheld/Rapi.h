#pragma once
// The Windows CE remote API, as far as the CE handheld uses it.
//
// A PC reaches a Windows CE handheld through the device center's remote API;
// Linux has neither. What stands in here is the same set of calls over a CE
// handheld's file system mounted as a folder (SynCE's FUSE mount, or a folder
// that plays one): the folder is named by LIMNORO_CE_SIM or by the setting
// "CeFolder" of the program's key (an absolute path; a relative one is
// refused, so nothing is ever taken from the working folder). Without such a
// folder the binding is not available and Windows CE support is off for the
// run, as on a PC without the device center.
//
// Device paths keep the handheld's form ("\limn\data\x.DEV"); every part is
// checked to be a plain name before it becomes a path below the folder, and
// nothing is followed out of the folder: a symbolic link is never followed,
// and only regular files are read (see platform/PortableFolder.h).
// The device registry (Ident "Name", "Desc") and the version record are not
// reachable through a folder: they read as absent.

#include "platform/PortableFolder.h"

#include <QIODevice>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace Android {

inline constexpr const char *kCeSimVar = "LIMNORO_CE_SIM";
inline constexpr const char *kCeFolderValue = "CeFolder";
// Attribute bit of a folder, as the remote API reports it.
inline constexpr uint32_t kCeAttrDirectory = 16;
inline constexpr uint32_t kCeInvalidAttributes = 0xFFFFFFFFu;

struct TCeFindData {
    QString Name;
    uint32_t Attributes = 0;
    // What the entry is on the PC's side: links, special files and names
    // that are not UTF-8 are found but never read.
    kvplatform::TFolderEntry::TKind Kind = kvplatform::TFolderEntry::File;
};

namespace Rapi {

// Binds the layer on the first call (later calls give the first answer).
bool LoadRapi();
// Forgets the binding, so the next LoadRapi looks again (tests).
void UnloadRapi();
// Initialises the link; false when the device folder is gone.
bool CeRapiInit();
void CeRapiUninit();
uint32_t CeGetFileAttributes(const QString &ADevicePath);
// All entries of the folder of a "<folder>\*.*" pattern; nothing when the
// folder cannot be listed.
std::optional<QList<TCeFindData>> CeFindAllFiles(const QString &APattern);
// Reads the whole file into the stream in pieces; false with the error text.
bool ReadWholeFile(const QString &ADevicePath, QIODevice &AStream, qint64 AMaxBytes, QString &AError);
bool CeDeleteFile(const QString &ADevicePath);
// A REG_SZ value below HKEY_LOCAL_MACHINE "Ident"; empty when absent.
QString ReadIdentValue(const QString &AName);
// Major, minor and build of the device's system; false when not reachable.
bool CeGetVersionEx(int &AMajor, int &AMinor, int &ABuild);

} // namespace Rapi
} // namespace Android
