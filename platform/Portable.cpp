#include "platform/Portable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace kvplatform {

namespace {

const QString kDeviceObjectID = QStringLiteral("DEVICE");
// gvfs names its MTP mounts "mtp:host=<device>".
const QString kGvfsMtpPrefix = QStringLiteral("mtp:host=");

bool IsDeviceObject(const QString &aID) { return aID == kDeviceObjectID; }

} // namespace

TPowerSource PowerSourceOf(uint32_t aValue) {
    switch (aValue) {
    case 0: return psBattery;
    case 1: return psExternal;
    default: return psUnknown;
    }
}

TDeviceType DeviceTypeOf(int32_t aValue) {
    if (aValue < 0 || aValue > 6) return dtUnknown;
    return TDeviceType(int(dtGeneric) + aValue);
}

// ---- TDeviceObject ---------------------------------------------------------

QString TDeviceObject::GetFileName() const { return FContent->NameOf(FID); }

TContentType TDeviceObject::GetContentType() const { return FContent->ContentTypeOf(FID); }

bool TDeviceObject::GetHasProperty(TDeviceProperty aKey) const {
    // A folder mount tells nothing of the device beyond its name.
    return IsDeviceObject(FID) && aKey == TDeviceProperty::FriendlyName;
}

QString TDeviceObject::GetStringValue(TDeviceProperty aKey) const {
    if (!GetHasProperty(aKey)) throw PortableError(QStringLiteral("Property not supported"));
    return FContent->Device()->FriendlyName();
}

uint32_t TDeviceObject::GetUnsignedValue(TDeviceProperty) const {
    throw PortableError(QStringLiteral("Property not supported"));
}

int32_t TDeviceObject::GetSignedValue(TDeviceProperty) const {
    throw PortableError(QStringLiteral("Property not supported"));
}

qint64 TDeviceObject::GetSize() const {
    const QFileInfo fi(FContent->PathOf(FID));
    return fi.isFile() ? fi.size() : -1;
}

// ---- TDeviceContent --------------------------------------------------------

QString TDeviceContent::PathOf(const QString &aID) const {
    const QString root = FDevice->ID();
    if (IsDeviceObject(aID)) return root;
    if (aID.isEmpty() || aID.startsWith(QLatin1Char('/')) || aID.contains(QChar(0)))
        throw PortableError(QStringLiteral("Invalid object id: ") + aID);
    for (const QString &part : aID.split(QLatin1Char('/')))
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            throw PortableError(QStringLiteral("Invalid object id: ") + aID);
    return root + QLatin1Char('/') + aID;
}

QString TDeviceContent::NameOf(const QString &aID) const {
    if (IsDeviceObject(aID)) return QString();
    return aID.section(QLatin1Char('/'), -1);
}

TContentType TDeviceContent::ContentTypeOf(const QString &aID) const {
    if (IsDeviceObject(aID)) return ctFunctionalObject;
    const QFileInfo fi(PathOf(aID));
    if (!fi.exists()) return ctUnknown;
    if (fi.isDir()) return aID.contains(QLatin1Char('/')) ? ctFolder : ctFunctionalObject;
    return ctGenericFile;
}

QStringList TDeviceContent::GetObjectIDs(const QString &aParentID) const {
    const QDir dir(PathOf(aParentID));
    if (!dir.exists()) throw PortableError(QStringLiteral("Object not found: ") + aParentID);
    const QStringList names =
        dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    QStringList ids;
    ids.reserve(names.size());
    for (const QString &n : names) ids << (IsDeviceObject(aParentID) ? n : aParentID + QLatin1Char('/') + n);
    return ids;
}

TDeviceObject *TDeviceContent::GetObject(const QString &aID) {
    FObject = std::make_unique<TDeviceObject>(this, aID);
    return FObject.get();
}

void TDeviceContent::Read(const QString &aObjectID, QIODevice &aStream) const {
    const QString path = PathOf(aObjectID);
    QFile f(path);
    if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly))
        throw PortableError(QStringLiteral("Cannot read ") + aObjectID + QStringLiteral(": ") + f.errorString());
    QByteArray buf(int(kPortableReadChunk), Qt::Uninitialized);
    for (;;) {
        const qint64 n = f.read(buf.data(), buf.size());
        if (n < 0)
            throw PortableError(QStringLiteral("Cannot read ") + aObjectID + QStringLiteral(": ") + f.errorString());
        if (n == 0) break;
        if (aStream.write(buf.constData(), n) != n)
            throw PortableError(QStringLiteral("Cannot write ") + aObjectID + QStringLiteral(": ") +
                                aStream.errorString());
    }
}

bool TDeviceContent::Delete(const QString &aObjectID, bool aRecursive) const {
    if (IsDeviceObject(aObjectID)) throw PortableError(QStringLiteral("The device object cannot be deleted"));
    const QString path = PathOf(aObjectID);
    const QFileInfo fi(path);
    bool ok = false;
    if (fi.isDir())
        ok = aRecursive ? QDir(path).removeRecursively() : QDir().rmdir(path);
    else
        ok = QFile::remove(path);
    if (!ok) throw PortableError(QStringLiteral("Cannot delete ") + aObjectID);
    return true;
}

TDeviceObject *TDeviceContent::Find(const QString &aObjectPath, bool aCaseSensitive) {
    QString current = kDeviceObjectID;
    bool any = false;
    const Qt::CaseSensitivity cs = aCaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    for (const QString &part : QString(aObjectPath).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'))) {
        if (part.isEmpty()) continue;
        any = true;
        QString next;
        for (const QString &id : GetObjectIDs(current))
            if (NameOf(id).compare(part, cs) == 0) {
                next = id;
                break;
            }
        if (next.isEmpty()) return nullptr;
        current = next;
    }
    return any ? GetObject(current) : nullptr;
}

QStringList TDeviceContent::FindAll(const QString &aFileName, const QString &aParentID, bool aCaseSensitive,
                                    bool aRecursive) const {
    QStringList hits;
    const Qt::CaseSensitivity cs = aCaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    for (const QString &id : GetObjectIDs(aParentID)) {
        if (!aFileName.isEmpty() && NameOf(id).compare(aFileName, cs) == 0) hits << id;
        if (!aRecursive) continue;
        const TContentType t = ContentTypeOf(id);
        // Symbolic links are not followed: a link to a parent would never end.
        if ((t == ctFunctionalObject || t == ctFolder) && !QFileInfo(PathOf(id)).isSymLink())
            hits << FindAll(aFileName, id, aCaseSensitive, aRecursive);
    }
    return hits;
}

// ---- TDevice ---------------------------------------------------------------

TDevice::~TDevice() = default;

QString TDevice::Description() const {
    QString name = QFileInfo(FID).fileName();
    if (name.startsWith(kGvfsMtpPrefix)) name = name.mid(kGvfsMtpPrefix.size()).replace(QLatin1Char('_'), QLatin1Char(' '));
    return name;
}

QString TDevice::FriendlyName() const { return Description(); }

QString TDevice::Manufacturer() const { return QString(); }

void TDevice::Open() {
    if (FIsOpen) throw PortableError(QStringLiteral("Device is already opened"));
    const QFileInfo fi(FID);
    if (!fi.isDir() || !fi.isReadable())
        throw PortableError(QStringLiteral("Cannot open device ") + FID +
                            QStringLiteral(": the folder is missing or not readable (device busy or unplugged?)"));
    FIsOpen = true;
}

void TDevice::Close() {
    if (!FIsOpen) throw PortableError(QStringLiteral("Device not opened"));
    FIsOpen = false;
    FContent.reset();
}

TDeviceContent *TDevice::Content() {
    if (!FIsOpen) throw PortableError(QStringLiteral("Device not opened"));
    if (!FContent) FContent = std::make_unique<TDeviceContent>(this);
    return FContent.get();
}

// ---- TDeviceManager --------------------------------------------------------

TDeviceManager::~TDeviceManager() = default;

QStringList TDeviceManager::DefaultDeviceFolders() {
    QStringList folders;
    for (const QString &f : qEnvironmentVariable(kMtpSimVar).split(QLatin1Char(':'), Qt::SkipEmptyParts))
        if (QFileInfo(f).isDir()) folders << QFileInfo(f).absoluteFilePath();
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty()) {
        const QDir gvfs(runtime + QStringLiteral("/gvfs"));
        for (const QString &n : gvfs.entryList({kGvfsMtpPrefix + QLatin1Char('*')}, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
            folders << gvfs.filePath(n);
    }
    return folders;
}

void TDeviceManager::ReadDevices() {
    FDevices.clear();
    FDevicesAvailable = false;
    const QStringList folders = OnListDeviceFolders ? OnListDeviceFolders() : DefaultDeviceFolders();
    for (const QString &f : folders) FDevices.push_back(std::make_unique<TDevice>(this, f));
    FDevicesAvailable = true;
}

void TDeviceManager::RefreshDevices() {
    FDevicesAvailable = false;
    ReadDevices();
}

int TDeviceManager::DeviceCount() {
    if (!FDevicesAvailable) ReadDevices();
    return int(FDevices.size());
}

TDevice *TDeviceManager::Device(int aIndex) {
    if (!FDevicesAvailable) ReadDevices();
    if (aIndex < 0 || aIndex >= int(FDevices.size())) throw PortableError(QStringLiteral("Incorrect index"));
    return FDevices[size_t(aIndex)].get();
}

} // namespace kvplatform
