/*
 * Answers the remote API's file calls from a local folder. LoadRapi looks for the folder and keeps
 * it in gRoot, which the other calls share; until it has succeeded they fail or report nothing. A
 * device path is first split and checked by PartsOf, and then goes as a list of names to the
 * functions that work below gRoot. Their PortableError exceptions are turned into plain failure
 * results where files are listed, read or removed.
 */
#include "programs/handheld/Rapi.h"

#include "programs/handheld/Device.h"
#include "programs/handheld/OptionsEnv.h"

#include "base/KVEnv.h"

#include <QDir>
#include <QFileInfo>

namespace Android::Rapi {

namespace {

// Tells "not looked yet" from "looked and found no folder", since gRoot is empty in both cases.
bool gAttempted = false;
QString gRoot; // the handheld's folder, without trailing "/"; empty when not bound

QString ConfiguredFolder() {
    // The environment variable wins over the registry setting.
    const QString env = qEnvironmentVariable(kCeSimVar);
    if (!env.isEmpty())
        return env;
    TKVEnv e;
    return e.ReadStringFromRegistry(kvplatform::HKEY_CURRENT_USER, QString::fromLatin1(kAndroidKey),
                                    QString::fromLatin1(kCeFolderValue), QString());
}

} // namespace

bool LoadRapi() {
    if (!gAttempted) {
        gAttempted = true;
        const QString f = ConfiguredFolder();
        if (!f.isEmpty() && QDir::isAbsolutePath(f) && QFileInfo(f).isDir())
            gRoot = QDir::cleanPath(f);
    }
    return !gRoot.isEmpty();
}

void UnloadRapi() {
    gAttempted = false;
    gRoot.clear();
}

// Looks at the disk again, because the folder may have been unmounted since LoadRapi bound it.
bool CeRapiInit() { return !gRoot.isEmpty() && QFileInfo(gRoot).isDir(); }

void CeRapiUninit() {}

namespace {

// The parts of a device path below the folder; false when one is not a plain name.
bool PartsOf(const QString &ADevicePath, QStringList &AParts) {
    // "\limn\data\x.DEV" gives "limn", "data", "x.DEV"; the leading backslash adds no empty part.
    // A bare "\" gives no parts and still succeeds when bound: it stands for the root, and callers
    // treat that case themselves.
    AParts = ADevicePath.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    for (const QString &part : std::as_const(AParts))
        if (!IsSafeHandheldName(part))
            return false;
    return !gRoot.isEmpty();
}

} // namespace

uint32_t CeGetFileAttributes(const QString &ADevicePath) {
    QStringList parts;
    if (!PartsOf(ADevicePath, parts))
        return kCeInvalidAttributes;
    // The root has no name to look up below itself, so it is answered directly.
    if (parts.isEmpty())
        return kCeAttrDirectory;
    kvplatform::TFolderEntry e;
    if (!kvplatform::StatBelow(gRoot, parts, e))
        return kCeInvalidAttributes;
    switch (e.Kind) {
    case kvplatform::TFolderEntry::Folder: return kCeAttrDirectory;
    case kvplatform::TFolderEntry::File: return 0x80u; // FILE_ATTRIBUTE_NORMAL
    default: return kCeInvalidAttributes;              // never followed nor read
    }
}

std::optional<QList<TCeFindData>> CeFindAllFiles(const QString &APattern) {
    QString folder = APattern;
    // "\limn\data\*.*" becomes "\limn\data\", whose last backslash PartsOf drops.
    if (folder.endsWith(QLatin1String("*.*")))
        folder.chop(3);
    QStringList parts;
    if (!PartsOf(folder, parts))
        return std::nullopt;
    QList<TCeFindData> found;
    try {
        // Links and special files also get the 0x80 attribute of a file here, so callers must look
        // at Kind before reading one.
        for (const kvplatform::TFolderEntry &e : kvplatform::ListFolderBelow(gRoot, parts))
            found.push_back({e.Name, e.Kind == kvplatform::TFolderEntry::Folder ? kCeAttrDirectory : 0x80u, e.Kind});
    } catch (const kvplatform::PortableError &) {
        // Keeps a folder that cannot be listed apart from an empty one, which gives an empty list.
        return std::nullopt;
    }
    return found;
}

bool ReadWholeFile(const QString &ADevicePath, QIODevice &AStream, qint64 AMaxBytes, QString &AError) {
    QStringList parts;
    if (!PartsOf(ADevicePath, parts) || parts.isEmpty()) {
        AError = QStringLiteral("invalid path");
        return false;
    }
    try {
        kvplatform::ReadFileBelow(gRoot, parts, AStream, AMaxBytes);
    } catch (const kvplatform::PortableError &e) {
        AError = QString::fromUtf8(e.what());
        return false;
    }
    return true;
}

bool CeDeleteFile(const QString &ADevicePath) {
    QStringList parts;
    kvplatform::TFolderEntry e;
    // The order matters: e is filled by StatBelow and is looked at only after that succeeded.
    // Folders, links and special files are refused.
    if (!PartsOf(ADevicePath, parts) || !kvplatform::StatBelow(gRoot, parts, e) ||
        e.Kind != kvplatform::TFolderEntry::File)
        return false;
    try {
        kvplatform::RemoveBelow(gRoot, parts, false);
    } catch (const kvplatform::PortableError &) {
        return false;
    }
    return true;
}

QString ReadIdentValue(const QString &) { return QString(); }

bool CeGetVersionEx(int &, int &, int &) { return false; }

} // namespace Android::Rapi
