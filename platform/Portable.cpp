/*
 * Lists portable devices and gives each an object tree that can be listed, searched, read and
 * deleted from. The manager builds its list on first use or on a refresh, with one device for each
 * MTP device it could open and one for each device folder. A device hands its work to a backend,
 * which turns object ids into libmtp handles or into paths below the folder. A device must be
 * opened before its content can be had. The content remembers the entries it lists and answers
 * names, types and sizes from them before it asks the backend. Closing a device drops its content,
 * and a refresh drops the devices themselves, so pointers taken earlier end there.
 */
#include "platform/Portable.h"

#include "platform/PortableFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringDecoder>

namespace kvplatform {

namespace {

const QString kDeviceObjectID = QStringLiteral("DEVICE");
// gvfs names its MTP mounts "mtp:host=<device>".
const QString kGvfsMtpPrefix = QStringLiteral("mtp:host=");

bool IsDeviceObject(const QString &aID) { return aID == kDeviceObjectID; }

// ---- a folder that plays a device -------------------------------------------

class TFolderBackend : public TPortableBackend {
public:
    TFolderBackend(QString aRoot, QString aName) : FRoot(std::move(aRoot)), FName(std::move(aName)) {}
    QString Access() const override { return QStringLiteral("folder"); }

    // Nothing is held open: this is a check at one moment, and each later call starts again from
    // FRoot. That is why Close has nothing to give back.
    void Open() override {
        const QFileInfo fi(FRoot);
        if (!fi.isDir() || !fi.isReadable())
            throw PortableError(QStringLiteral("Cannot open device ") + FRoot +
                                QStringLiteral(": the folder is missing or not readable (device busy or unplugged?)"));
    }
    void Close() override {}

    // Ids are paths relative to FRoot: listing "DEVICE" gives "Internal", listing "Internal" gives
    // "Internal/DCIM". PartsOf takes such an id apart again, so the two must agree on the
    // separator and on the missing "DEVICE" prefix.
    std::vector<TEntry> Children(const QString &aParentID, std::vector<TSkippedObject> &aSkipped) override {
        const QStringList parts = PartsOf(aParentID);
        std::vector<TEntry> entries;
        for (const TFolderEntry &e : ListFolderBelow(FRoot, parts)) {
            const QString id = parts.isEmpty() ? e.Name : aParentID + QLatin1Char('/') + e.Name;
            switch (e.Kind) {
            case TFolderEntry::File: entries.push_back({id, e.Name, ctGenericFile, e.Size}); break;
            case TFolderEntry::Folder:
                // A folder directly below the root plays a storage, so it gets the type that the
                // MTP backend gives its storages; deeper folders are plain folders. Describe must
                // draw the same line, or an object's type would depend on whether it had been
                // listed.
                entries.push_back({id, e.Name, parts.isEmpty() ? ctFunctionalObject : ctFolder, -1});
                break;
            case TFolderEntry::SymbolicLink: aSkipped.push_back({e.Name, TSkipReason::SymbolicLink}); break;
            case TFolderEntry::Special: aSkipped.push_back({e.Name, TSkipReason::NotRegularFile}); break;
            case TFolderEntry::NameNotUtf8: aSkipped.push_back({e.Name, TSkipReason::NameNotUtf8}); break;
            }
        }
        return entries;
    }

    bool Describe(const QString &aID, TEntry &aEntry) override {
        const QStringList parts = PartsOf(aID);
        TFolderEntry e;
        if (!StatBelow(FRoot, parts, e))
            return false;
        aEntry.ID = aID;
        aEntry.Name = e.Name;
        aEntry.Size = e.Size;
        // One path part means a first-level folder, thus a storage, as in Children. A kind that is
        // neither file nor folder becomes ctUnknown, where a listing would have skipped it.
        aEntry.Type = e.Kind == TFolderEntry::File     ? ctGenericFile
                      : e.Kind == TFolderEntry::Folder ? (parts.size() == 1 ? ctFunctionalObject : ctFolder)
                                                       : ctUnknown;
        return true;
    }

    void Read(const QString &aID, QIODevice &aStream) override {
        const QStringList parts = PartsOf(aID);
        // PartsOf gives an empty list for the device object alone, since every other id either
        // yields at least one part or raises.
        if (parts.isEmpty())
            throw PortableError(QStringLiteral("The device object cannot be read"));
        ReadFileBelow(FRoot, parts, aStream);
    }

    void Delete(const QString &aID, bool aRecursive) override {
        const QStringList parts = PartsOf(aID);
        if (parts.isEmpty())
            throw PortableError(QStringLiteral("The device object cannot be deleted"));
        RemoveBelow(FRoot, parts, aRecursive);
    }

    // A folder mount tells nothing of the device beyond its name.
    std::optional<QVariant> Property(TDeviceProperty aKey) override {
        if (aKey == TDeviceProperty::FriendlyName)
            return QVariant(FName);
        return std::nullopt;
    }

private:
    // Turns an id into path parts and refuses ids that Children would not build.
    // "Internal/DCIM/a.jpg" gives three parts, while "", "/a", "a//b", "a/" and "a/../b" raise.
    // Every method here that takes an id goes through this check, so ".." does not reach the calls
    // that work below FRoot.
    QStringList PartsOf(const QString &aID) const {
        if (IsDeviceObject(aID))
            return {};
        if (aID.isEmpty() || aID.startsWith(QLatin1Char('/')) || aID.contains(QChar(0)))
            throw PortableError(QStringLiteral("Invalid object id: ") + aID);
        const QStringList parts = aID.split(QLatin1Char('/'));
        for (const QString &part : parts)
            if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
                throw PortableError(QStringLiteral("Invalid object id: ") + aID);
        return parts;
    }

    QString FRoot;
    QString FName;
};

// ---- an MTP device through libmtp -------------------------------------------

QString Hex(uint32_t aValue) { return QStringLiteral("%1").arg(aValue, 8, 16, QLatin1Char('0')); }

class TMtpBackend : public TPortableBackend {
public:
    TMtpBackend(std::shared_ptr<TMtpLibrary> aLibrary, TMtpRawDevice aRaw, TMtpDeviceInfo aInfo, QString aName)
        : FLibrary(std::move(aLibrary)), FRaw(std::move(aRaw)), FInfo(std::move(aInfo)), FName(std::move(aName)) {}
    QString Access() const override { return QStringLiteral("MTP"); }

    // The session lives from here to Close. On failure FSession is left empty, so a later use
    // raises in Session() instead of working on a dead device.
    void Open() override {
        QString reason;
        FSession = FLibrary->Open(FRaw, reason);
        if (!FSession)
            throw PortableError(QStringLiteral("Cannot open device ") + FName +
                                (reason.isEmpty() ? QString() : QStringLiteral(": ") + reason));
    }
    void Close() override { FSession.reset(); }

    std::vector<TEntry> Children(const QString &aParentID, std::vector<TSkippedObject> &aSkipped) override {
        TMtpSession &s = Session();
        std::vector<TEntry> entries;
        if (IsDeviceObject(aParentID)) {
            for (const TMtpStorage &st : s.Storages()) {
                // The name falls back from description to volume label to the number: storage
                // 0x10001 with neither is shown as "Storage 00010001". The id is built from the
                // number alone, so equal names do not make equal ids.
                QString name = st.Description.trimmed();
                if (name.isEmpty())
                    name = st.Volume.trimmed();
                if (name.isEmpty())
                    name = QStringLiteral("Storage %1").arg(Hex(st.ID));
                entries.push_back({QStringLiteral("storage:") + Hex(st.ID), name, ctFunctionalObject, -1});
            }
            return entries;
        }
        uint32_t storage = 0, parent = 0;
        Parse(aParentID, storage, parent);
        for (const TMtpFile &f : s.Children(storage, parent)) {
            // Stateless makes a sequence cut off at the end of a name count as an error; otherwise
            // the decoder would wait for more bytes. The result must be taken as a QString before
            // hasError is asked, because the decoding happens in that conversion.
            QStringDecoder d(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            const QString name = d.decode(f.Name);
            // A NUL byte is valid UTF-8 but is skipped under the same reason, so no listed name
            // contains one.
            if (d.hasError() || f.Name.contains('\0')) {
                aSkipped.push_back({EscapedName(f.Name), TSkipReason::NameNotUtf8});
                continue;
            }
            // An object that reports storage 0 gets the storage being listed. Handle 0x2a on
            // storage 0x10001 becomes "object:00010001:0000002a", which Parse reads back.
            entries.push_back({QStringLiteral("object:%1:%2").arg(Hex(f.StorageID ? f.StorageID : storage), Hex(f.ID)),
                               name, f.Folder ? ctFolder : ctGenericFile, f.Folder ? -1 : qint64(f.Size)});
        }
        return entries;
    }

    // An MTP object is known only from a listing. For an id not listed yet the content therefore
    // gives an empty name, ctUnknown and size -1, although Read and Delete still work, as the id
    // itself carries the handle.
    bool Describe(const QString &, TEntry &) override { return false; }

    void Read(const QString &aID, QIODevice &aStream) override {
        uint32_t storage = 0, object = 0;
        Parse(aID, storage, object);
        if (object == kMtpRoot)
            throw PortableError(QStringLiteral("A storage cannot be read: ") + aID);
        QString writeError;
        Session().Get(object, [&](const char *aData, qint64 aSize) {
            // A short write counts as a failure too; returning false asks the session to cancel
            // the transfer.
            if (aStream.write(aData, aSize) == aSize)
                return true;
            writeError = aStream.errorString();
            return false;
        });
        if (!writeError.isEmpty())
            throw PortableError(QStringLiteral("Cannot write ") + aID + QStringLiteral(": ") + writeError);
    }

    void Delete(const QString &aID, bool) override {
        uint32_t storage = 0, object = 0;
        Parse(aID, storage, object);
        if (object == kMtpRoot)
            throw PortableError(QStringLiteral("A storage cannot be deleted: ") + aID);
        // The device deletes a folder with everything in it.
        Session().Delete(object);
    }

    // Answers come from the information handed over at construction, so they need no session and
    // do not change while the device stays in the list. A battery level is thus the one read when
    // the list was built.
    std::optional<QVariant> Property(TDeviceProperty aKey) override {
        const auto text = [](const QString &t) -> std::optional<QVariant> {
            // Blank text counts as not told, so GetHasProperty says false instead of offering an
            // empty value.
            if (t.trimmed().isEmpty())
                return std::nullopt;
            return QVariant(t.trimmed());
        };
        switch (aKey) {
        case TDeviceProperty::FriendlyName: return text(FInfo.FriendlyName.isEmpty() ? FName : FInfo.FriendlyName);
        case TDeviceProperty::FirmwareVersion: return text(FInfo.Version);
        case TDeviceProperty::Manufacturer: return text(FInfo.Manufacturer);
        case TDeviceProperty::Model: return text(FInfo.Model);
        case TDeviceProperty::Protocol: return QVariant(QStringLiteral("MTP"));
        case TDeviceProperty::PowerLevel:
            // A negative level means unknown. Without this test -1 would turn into 4294967295 in
            // the unsigned conversion.
            if (FInfo.BatteryPercent < 0)
                return std::nullopt;
            return QVariant(uint32_t(FInfo.BatteryPercent));
        case TDeviceProperty::SerialNumber: return text(FInfo.SerialNumber);
        case TDeviceProperty::PowerSource:
        case TDeviceProperty::Type: return std::nullopt;
        }
        return std::nullopt;
    }

private:
    TMtpSession &Session() {
        if (!FSession)
            throw PortableError(QStringLiteral("Device not opened"));
        return *FSession;
    }
    // "storage:<s>" is the top of storage s, "object:<s>:<h>" object h on s.
    static void Parse(const QString &aID, uint32_t &aStorage, uint32_t &aObject) {
        const QStringList parts = aID.split(QLatin1Char(':'));
        // ok1 starts false so that an id of any other shape fails; ok2 starts true because a
        // storage id has no second number. "storage:00010001" gives storage 0x10001 and kMtpRoot,
        // "object:00010001:0000002a" gives object 42.
        bool ok1 = false, ok2 = true;
        if (parts.size() == 2 && parts[0] == QLatin1String("storage")) {
            aStorage = parts[1].toUInt(&ok1, 16);
            aObject = kMtpRoot;
        } else if (parts.size() == 3 && parts[0] == QLatin1String("object")) {
            aStorage = parts[1].toUInt(&ok1, 16);
            aObject = parts[2].toUInt(&ok2, 16);
            // An object id carrying kMtpRoot would look like the top of a storage to the callers,
            // so it is refused. Read and Delete rely on this when they compare with kMtpRoot.
            ok2 = ok2 && aObject != kMtpRoot;
        }
        if (!ok1 || !ok2)
            throw PortableError(QStringLiteral("Invalid object id: ") + aID);
    }

    // Shared, so that the library outlives a change of the manager's Mtp for as long as this
    // device exists.
    std::shared_ptr<TMtpLibrary> FLibrary;
    TMtpRawDevice FRaw;
    TMtpDeviceInfo FInfo;
    QString FName;
    // Empty while the device is closed. Declared last and so destroyed first, before the library
    // it came from.
    std::unique_ptr<TMtpSession> FSession;
};

QString RawName(const TMtpRawDevice &aRaw) {
    // The outer trim removes the space left over when vendor or product is missing. With both
    // missing, ids 0x0abc and 0x0012 give "MTP device 0abc:0012".
    QString name = (aRaw.Vendor.trimmed() + QLatin1Char(' ') + aRaw.Product.trimmed()).trimmed();
    return name.isEmpty() ? QStringLiteral("MTP device %1:%2")
                                .arg(aRaw.VendorID, 4, 16, QLatin1Char('0'))
                                .arg(aRaw.ProductID, 4, 16, QLatin1Char('0'))
                          : name;
}

} // namespace

// The values cannot simply be cast: psUnknown takes 0 in the enumeration, while 0 means battery
// here.
TPowerSource PowerSourceOf(uint32_t aValue) {
    switch (aValue) {
    case 0: return psBattery;
    case 1: return psExternal;
    default: return psUnknown;
    }
}

TDeviceType DeviceTypeOf(int32_t aValue) {
    if (aValue < 0 || aValue > 6)
        return dtUnknown;
    // Shifts by one because dtUnknown comes first: 0 becomes dtGeneric, 3 dtPhone and 6
    // dtAudioRecorder. This rests on the order of TDeviceType, so a new enumerator must not be put
    // in between.
    return TDeviceType(int(dtGeneric) + aValue);
}

// ---- TDeviceObject ---------------------------------------------------------

QString TDeviceObject::GetFileName() const { return FContent->NameOf(FID); }

TContentType TDeviceObject::GetContentType() const { return FContent->ContentTypeOf(FID); }

// Only the device object has properties; for a storage, folder or file this is false and the value
// getters raise. Asking here first avoids the exception.
bool TDeviceObject::GetHasProperty(TDeviceProperty aKey) const {
    return IsDeviceObject(FID) && FContent->Property(aKey).has_value();
}

QString TDeviceObject::GetStringValue(TDeviceProperty aKey) const {
    const auto v = IsDeviceObject(FID) ? FContent->Property(aKey) : std::nullopt;
    if (!v)
        throw PortableError(QStringLiteral("Property not supported"));
    return v->toString();
}

uint32_t TDeviceObject::GetUnsignedValue(TDeviceProperty aKey) const {
    const auto v = IsDeviceObject(FID) ? FContent->Property(aKey) : std::nullopt;
    if (!v)
        throw PortableError(QStringLiteral("Property not supported"));
    // QVariant converts what it can: text that is no number comes out as 0, without an error.
    return v->toUInt();
}

int32_t TDeviceObject::GetSignedValue(TDeviceProperty aKey) const {
    const auto v = IsDeviceObject(FID) ? FContent->Property(aKey) : std::nullopt;
    if (!v)
        throw PortableError(QStringLiteral("Property not supported"));
    return v->toInt();
}

qint64 TDeviceObject::GetSize() const { return FContent->SizeOf(FID); }

// ---- TDeviceContent --------------------------------------------------------

QStringList TDeviceContent::GetObjectIDs(const QString &aParentID) {
    // Skipped() covers one listing only. Find and FindAll list through this method too, so after
    // them it tells of the last folder they listed.
    FSkipped.clear();
    const std::vector<TPortableBackend::TEntry> entries = FDevice->Backend().Children(aParentID, FSkipped);
    QStringList ids;
    ids.reserve(qsizetype(entries.size()));
    for (const TPortableBackend::TEntry &e : entries) {
        // A later listing overwrites the entry of the same id. Nothing removes entries, not even
        // Delete, so they stay until Close drops the content.
        FKnown[e.ID] = e;
        ids << e.ID;
    }
    return ids;
}

// Looks in the listed entries first and falls back to the backend. What Describe finds is not
// stored, so such an id is asked for again each time.
bool TDeviceContent::Entry(const QString &aID, TPortableBackend::TEntry &aEntry) const {
    const auto it = FKnown.find(aID);
    if (it != FKnown.end()) {
        aEntry = it->second;
        return true;
    }
    return FDevice->Backend().Describe(aID, aEntry);
}

QString TDeviceContent::NameOf(const QString &aID) const {
    if (IsDeviceObject(aID))
        return QString();
    TPortableBackend::TEntry e;
    return Entry(aID, e) ? e.Name : QString();
}

TContentType TDeviceContent::ContentTypeOf(const QString &aID) const {
    if (IsDeviceObject(aID))
        return ctFunctionalObject;
    TPortableBackend::TEntry e;
    return Entry(aID, e) ? e.Type : ctUnknown;
}

qint64 TDeviceContent::SizeOf(const QString &aID) const {
    if (IsDeviceObject(aID))
        return -1;
    TPortableBackend::TEntry e;
    // The type is tested because Describe on a folder device passes on the size it found for a
    // folder as well; callers get -1 for folders and storages either way.
    return Entry(aID, e) && e.Type != ctFolder && e.Type != ctFunctionalObject ? e.Size : -1;
}

std::optional<QVariant> TDeviceContent::Property(TDeviceProperty aKey) const {
    return FDevice->Backend().Property(aKey);
}

TDeviceObject *TDeviceContent::GetObject(const QString &aID) {
    // Replaces the previous object, so a pointer from an earlier GetObject or Find is dead after
    // this. The id is not checked; an unknown one shows only when the object is used.
    FObject = std::make_unique<TDeviceObject>(this, aID);
    return FObject.get();
}

void TDeviceContent::Read(const QString &aObjectID, QIODevice &aStream) const {
    if (IsDeviceObject(aObjectID))
        throw PortableError(QStringLiteral("The device object cannot be read"));
    FDevice->Backend().Read(aObjectID, aStream);
}

// Success is the only value returned; failures arrive as PortableError.
bool TDeviceContent::Delete(const QString &aObjectID, bool aRecursive) const {
    if (IsDeviceObject(aObjectID))
        throw PortableError(QStringLiteral("The device object cannot be deleted"));
    FDevice->Backend().Delete(aObjectID, aRecursive);
    return true;
}

TDeviceObject *TDeviceContent::Find(const QString &aObjectPath, bool aCaseSensitive) {
    QString current = kDeviceObjectID;
    // Tells a path without any parts, such as "" or "/", from a real one: it gives nullptr, not
    // the device object.
    bool any = false;
    const Qt::CaseSensitivity cs = aCaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    for (const QString &part :
         QString(aObjectPath).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'))) {
        if (part.isEmpty())
            continue;
        any = true;
        QString next;
        // Listing the level also fills FKnown, so NameOf answers without asking the backend, which
        // on MTP could not describe the id. The first match in listing order wins, which matters
        // when case is ignored and two names differ only in case.
        for (const QString &id : GetObjectIDs(current))
            if (NameOf(id).compare(part, cs) == 0) {
                next = id;
                break;
            }
        if (next.isEmpty())
            return nullptr;
        current = next;
    }
    return any ? GetObject(current) : nullptr;
}

QStringList TDeviceContent::FindAll(const QString &aFileName, const QString &aParentID, bool aCaseSensitive,
                                    bool aRecursive) {
    QStringList hits;
    const Qt::CaseSensitivity cs = aCaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    for (const QString &id : GetObjectIDs(aParentID)) {
        // Folders and storages can match as well as files, and a match does not stop the descent
        // into it. An empty name matches nothing. A hit comes before the hits found below it.
        if (!aFileName.isEmpty() && NameOf(id).compare(aFileName, cs) == 0)
            hits << id;
        if (!aRecursive)
            continue;
        // Links are never listed as folders, so the search cannot leave the
        // device or run in a circle.
        const TContentType t = ContentTypeOf(id);
        if (t == ctFunctionalObject || t == ctFolder)
            hits << FindAll(aFileName, id, aCaseSensitive, aRecursive);
    }
    return hits;
}

// ---- TDevice ---------------------------------------------------------------

TDevice::TDevice(TDeviceManager *aManager, const QString &aID, const QString &aDescription,
                 const QString &aFriendlyName, const QString &aManufacturer, std::unique_ptr<TPortableBackend> aBackend)
    : FID(aID), FDescription(aDescription), FFriendlyName(aFriendlyName), FManufacturer(aManufacturer),
      FManager(aManager), FBackend(std::move(aBackend)) {}

TDevice::~TDevice() {
    // Must go before the backend, which it reaches through this device. FContent is the first
    // member declared, so left to itself it would be destroyed last.
    FContent.reset();
    if (FIsOpen)
        FBackend->Close();
}

void TDevice::Open() {
    if (FIsOpen)
        throw PortableError(QStringLiteral("Device is already opened"));
    FBackend->Open();
    // Set only after the backend has opened: if that raises, the device still counts as closed and
    // Open can be tried again.
    FIsOpen = true;
}

void TDevice::Close() {
    if (!FIsOpen)
        throw PortableError(QStringLiteral("Device not opened"));
    // Cleared before the backend is closed, so the destructor does not close it a second time even
    // if this call raises.
    FIsOpen = false;
    FContent.reset();
    FBackend->Close();
}

TDeviceContent *TDevice::Content() {
    if (!FIsOpen)
        throw PortableError(QStringLiteral("Device not opened"));
    // Made on first use and kept until Close, so repeated calls share one set of known entries.
    // After reopening, a new content starts with none.
    if (!FContent)
        FContent = std::make_unique<TDeviceContent>(this);
    return FContent.get();
}

// ---- TDeviceManager --------------------------------------------------------

TDeviceManager::TDeviceManager() : Mtp(SystemMtpLibrary()) {}

TDeviceManager::~TDeviceManager() = default;

// The order is the environment variable, then the user's folders, then the desktop's mounts, and
// it becomes the order in the device list. A folder named twice keeps its first place.
QStringList TDeviceManager::DefaultDeviceFolders(const QStringList &aUserFolders) {
    QStringList folders;
    // Drops what is empty, missing or no folder. Duplicates are found by absolute path; symbolic
    // links are not resolved, so a folder reached by two such paths is listed twice.
    const auto add = [&folders](const QString &f) {
        const QFileInfo fi(f);
        if (!f.isEmpty() && fi.isDir() && !folders.contains(fi.absoluteFilePath()))
            folders << fi.absoluteFilePath();
    };
    for (const QString &f : qEnvironmentVariable(kMtpSimVar).split(QLatin1Char(':'), Qt::SkipEmptyParts))
        add(f);
    for (const QString &f : aUserFolders)
        add(f.trimmed());
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty()) {
        const QDir gvfs(runtime + QStringLiteral("/gvfs"));
        for (const QString &n :
             gvfs.entryList({kGvfsMtpPrefix + QLatin1Char('*')}, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
            add(gvfs.filePath(n));
    }
    return folders;
}

void TDeviceManager::ReadDevices() {
    // Destroys the listed devices, which closes the open ones. This has to come before the bus is
    // searched, or a session still held by this program could make its own device look busy.
    FDevices.clear();
    FBusy.clear();
    FMtpError.clear();
    // Stays false until the end, so if something below raises, the next DeviceCount or Device
    // builds the list anew.
    FDevicesAvailable = false;
    if (Mtp) {
        std::vector<TMtpRawDevice> raws;
        try {
            raws = Mtp->Detect();
        } catch (const PortableError &e) {
            // The folders still count; the reason goes to the log.
            FMtpError = QString::fromUtf8(e.what());
        }
        for (const TMtpRawDevice &raw : raws) {
            // Bus 1, device 12 gives "usb:001,012".
            const QString id = QStringLiteral("usb:%1,%2")
                                   .arg(raw.BusLocation, 3, 10, QLatin1Char('0'))
                                   .arg(raw.DevNum, 3, 10, QLatin1Char('0'));
            QString reason;
            // Opened on trial: this shows whether the device can be had at all and lets its
            // information be read. One that fails goes to FBusy and not into the list.
            std::unique_ptr<TMtpSession> session = Mtp->Open(raw, reason);
            if (!session) {
                FBusy << RawName(raw) + QStringLiteral(" (") + id + QLatin1Char(')');
                continue;
            }
            TMtpDeviceInfo info;
            try {
                // If this raises, info keeps its defaults: empty texts and battery level -1. The
                // names below then fall back to the raw device data.
                info = session->Info();
            } catch (const PortableError &) {
                // A device that tells nothing of itself is still a device.
            }
            // Given back until the program opens it, so a file manager may
            // use it meanwhile.
            session.reset();
            QString description = info.Model.trimmed();
            if (description.isEmpty())
                description = RawName(raw);
            const QString friendly = info.FriendlyName.trimmed().isEmpty() ? description : info.FriendlyName.trimmed();
            const QString maker =
                info.Manufacturer.trimmed().isEmpty() ? raw.Vendor.trimmed() : info.Manufacturer.trimmed();
            FDevices.push_back(std::make_unique<TDevice>(this, id, description, friendly, maker,
                                                         std::make_unique<TMtpBackend>(Mtp, raw, info, description)));
        }
    }
    // The callback replaces the whole default search, so UserFolders counts only if the callback
    // uses it.
    const QStringList folders = OnListDeviceFolders ? OnListDeviceFolders() : DefaultDeviceFolders(UserFolders);
    for (const QString &f : folders) {
        QString name = QFileInfo(f).fileName();
        // Affects only the shown name: "mtp:host=Some_Phone" becomes "Some Phone", while the id
        // stays the full path.
        if (name.startsWith(kGvfsMtpPrefix))
            name = name.mid(kGvfsMtpPrefix.size()).replace(QLatin1Char('_'), QLatin1Char(' '));
        // A folder mount reports no manufacturer.
        FDevices.push_back(
            std::make_unique<TDevice>(this, f, name, name, QString(), std::make_unique<TFolderBackend>(f, name)));
    }
    FDevicesAvailable = true;
}

void TDeviceManager::RefreshDevices() {
    FDevicesAvailable = false;
    ReadDevices();
}

int TDeviceManager::DeviceCount() {
    // Only the first call searches; later ones use the stored list. Changes to Mtp, UserFolders or
    // the callback after that show only after RefreshDevices.
    if (!FDevicesAvailable)
        ReadDevices();
    return int(FDevices.size());
}

TDevice *TDeviceManager::Device(int aIndex) {
    if (!FDevicesAvailable)
        ReadDevices();
    // Indexes run from 0 to DeviceCount() - 1, MTP devices first. The manager keeps ownership, so
    // the pointer and the index hold only until the next refresh.
    if (aIndex < 0 || aIndex >= int(FDevices.size()))
        throw PortableError(QStringLiteral("Incorrect index"));
    return FDevices[size_t(aIndex)].get();
}

} // namespace kvplatform
