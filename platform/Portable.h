#pragma once
// Portable devices (MTP phones and handhelds) as the handheld-transfer
// program sees them: a list of devices, each with an object tree (the
// device object "DEVICE", its storages, below them folders and files)
// addressed by object identifiers, read into a stream and deleted.
//
// Two kinds of access stand behind the one device list, in this order:
//   - MTP over USB through libmtp (behind the seam TMtpLibrary, which tests
//     replace): a device is an MTP device on the bus, its storages, folders
//     and files are the device's own objects. A device that another program
//     holds (a desktop's MTP mount: gvfs, KDE's kio) cannot be opened: it is
//     left out of the list and named by Busy().
//   - a folder that plays a device: the folders of LIMNORO_MTP_SIM (several
//     separated by ":"; for trials and tests), the folders the user sets (a
//     FUSE mount such as jmtpfs) and the desktop's MTP mounts (gvfs,
//     "$XDG_RUNTIME_DIR/gvfs/mtp:host=<device>"). Its direct subfolders are
//     the storages. Nothing is followed out of the folder: symbolic links,
//     FIFOs and other special files are never read and names that are not
//     UTF-8 cannot be named; a listing reports all three as skipped.
//
// Object identifiers name the same object for the whole run:
// "storage:<id>" and "object:<storage>:<handle>" (hexadecimal) on an MTP
// device, the "/"-separated path below the folder on a folder device.
//
// Names are taken from the device as they stand; callers check them before
// building paths of their own from them.

#include <QIODevice>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace kvplatform {

// The environment variable that adds device folders to the list.
inline constexpr const char *kMtpSimVar = "LIMNORO_MTP_SIM";
// One read of a device file moves at most this many bytes.
inline constexpr qint64 kPortableReadChunk = 65536;

class PortableError : public std::runtime_error {
public:
    explicit PortableError(const QString &aText) : std::runtime_error(aText.toStdString()) {}
};

enum TContentType {
    ctUnknown,
    ctFunctionalObject,
    ctFolder,
    ctImage,
    ctDocument,
    ctContact,
    ctContactGroup,
    ctAudio,
    ctVideo,
    ctTelevision,
    ctPlayList,
    ctMixedContentAlbum,
    ctAudioAlbum,
    ctImageAlbum,
    ctVideoAlbum,
    ctMemo,
    ctEmail,
    ctAppointment,
    ctTask,
    ctProgram,
    ctGenericFile,
    ctCalendar,
    ctGenericMessage,
    ctNetworkAssociation,
    ctTypeCertificate,
    ctWirelessProfile,
    ctMediaCast,
    ctSection,
    ctUnspecified
};
enum TPowerSource { psUnknown, psBattery, psExternal };
enum TDeviceType { dtUnknown, dtGeneric, dtCamera, dtMediaPlayer, dtPhone, dtVideo, dtPIM, dtAudioRecorder };

// The device properties the program asks the device object for.
enum class TDeviceProperty {
    FriendlyName,
    FirmwareVersion,
    Manufacturer,
    Model,
    Protocol,
    PowerLevel,
    PowerSource,
    SerialNumber,
    Type
};

// Device values as the protocol numbers them (0 battery, 1 external; 0..6
// generic .. audio recorder); anything else is unknown.
TPowerSource PowerSourceOf(uint32_t aValue);
TDeviceType DeviceTypeOf(int32_t aValue);

// An object a listing left out, and why.
enum class TSkipReason { SymbolicLink, NotRegularFile, NameNotUtf8 };
struct TSkippedObject {
    QString Name; // as the device gives it; a name that is not UTF-8 escaped (\xHH)
    TSkipReason Reason;
};

// ---- the libmtp seam ----------------------------------------------------------
// The calls the layer makes of libmtp, in libmtp's own terms. SystemMtpLibrary
// is libmtp itself; tests put a device of their own behind it.

// The top of a storage, as parent of its first-level objects.
inline constexpr uint32_t kMtpRoot = 0xFFFFFFFFu;

struct TMtpRawDevice {
    uint32_t BusLocation = 0;
    uint8_t DevNum = 0;
    uint16_t VendorID = 0;
    uint16_t ProductID = 0;
    uint32_t DeviceFlags = 0; // libmtp's quirks of the device
    QString Vendor;           // from libmtp's device table ("" when unknown)
    QString Product;
};

struct TMtpDeviceInfo {
    QString FriendlyName; // set by the device's owner; often empty
    QString Manufacturer;
    QString Model;
    QString SerialNumber;
    QString Version; // firmware version
    int BatteryPercent = -1;
};

struct TMtpStorage {
    uint32_t ID = 0;
    QString Description; // "Internal shared storage"
    QString Volume;
};

struct TMtpFile {
    uint32_t ID = 0;
    uint32_t ParentID = 0;
    uint32_t StorageID = 0;
    QByteArray Name; // the device's name, normally UTF-8
    uint64_t Size = 0;
    bool Folder = false;
};

// One opened MTP device. Failures raise PortableError with libmtp's text.
class TMtpSession {
public:
    virtual ~TMtpSession() = default;
    virtual TMtpDeviceInfo Info() = 0;
    virtual std::vector<TMtpStorage> Storages() = 0;
    // The direct children of aParent (kMtpRoot: the storage's top).
    virtual std::vector<TMtpFile> Children(uint32_t aStorage, uint32_t aParent) = 0;
    // Hands the object's bytes to aSink in pieces; aSink returns false to
    // cancel, which raises.
    virtual void Get(uint32_t aObject, const std::function<bool(const char *, qint64)> &aSink) = 0;
    virtual void Delete(uint32_t aObject) = 0;
};

class TMtpLibrary {
public:
    virtual ~TMtpLibrary() = default;
    // The MTP devices on the bus. Raises PortableError when the bus cannot
    // be searched (no device is no error).
    virtual std::vector<TMtpRawDevice> Detect() = 0;
    // Opens one; nullptr when it cannot be opened (mostly: another program
    // holds it), with the reason in aReason.
    virtual std::unique_ptr<TMtpSession> Open(const TMtpRawDevice &aDevice, QString &aReason) = 0;
};

// libmtp. One per process.
std::shared_ptr<TMtpLibrary> SystemMtpLibrary();

// ---- the device model ------------------------------------------------------------

// What one kind of access gives for one device; the layer's own classes
// build on it.
class TPortableBackend {
public:
    struct TEntry {
        QString ID;
        QString Name;
        TContentType Type = ctUnknown;
        qint64 Size = -1;
    };
    virtual ~TPortableBackend() = default;
    // "MTP" or "folder": how the device is reached, for the log.
    virtual QString Access() const = 0;
    virtual void Open() = 0;
    virtual void Close() = 0;
    // The direct children of aParentID ("DEVICE" for the storages) in the
    // device's order, and what the listing left out.
    virtual std::vector<TEntry> Children(const QString &aParentID, std::vector<TSkippedObject> &aSkipped) = 0;
    // What is known of an object not met in a listing yet (false: nothing).
    virtual bool Describe(const QString &aID, TEntry &aEntry) = 0;
    virtual void Read(const QString &aID, QIODevice &aStream) = 0;
    virtual void Delete(const QString &aID, bool aRecursive) = 0;
    // A property of the device object; empty when the device does not tell it.
    virtual std::optional<QVariant> Property(TDeviceProperty aKey) = 0;
};

class TDeviceContent;
class TDeviceManager;

class TDeviceObject {
public:
    TDeviceObject(TDeviceContent *aContent, const QString &aID) : FContent(aContent), FID(aID) {}
    QString ID() const { return FID; }
    // The object's file name; empty for the device object.
    QString GetFileName() const;
    TContentType GetContentType() const;
    bool GetHasProperty(TDeviceProperty aKey) const;
    QString GetStringValue(TDeviceProperty aKey) const;
    uint32_t GetUnsignedValue(TDeviceProperty aKey) const;
    int32_t GetSignedValue(TDeviceProperty aKey) const;
    // Size of a file object in bytes (-1 for others).
    qint64 GetSize() const;

private:
    TDeviceContent *FContent;
    QString FID;
};

class TDevice;

class TDeviceContent {
public:
    explicit TDeviceContent(TDevice *aDevice) : FDevice(aDevice) {}
    // Direct children of aParentID, in the device's order (name order on a
    // folder device). Skipped() tells what this listing left out.
    QStringList GetObjectIDs(const QString &aParentID);
    const std::vector<TSkippedObject> &Skipped() const { return FSkipped; }
    // Valid until the next GetObject on this content.
    TDeviceObject *GetObject(const QString &aID);
    // The whole default resource of a file object into aStream.
    void Read(const QString &aObjectID, QIODevice &aStream) const;
    bool Delete(const QString &aObjectID, bool aRecursive) const;
    // aPath split at "\" or "/" (empty parts skipped), walked down from
    // "DEVICE"; nullptr as soon as a part has no match.
    TDeviceObject *Find(const QString &aObjectPath, bool aCaseSensitive);
    QStringList FindAll(const QString &aFileName, const QString &aParentID, bool aCaseSensitive, bool aRecursive);

    QString NameOf(const QString &aID) const;
    TContentType ContentTypeOf(const QString &aID) const;
    qint64 SizeOf(const QString &aID) const;
    std::optional<QVariant> Property(TDeviceProperty aKey) const;
    TDevice *Device() const { return FDevice; }

private:
    bool Entry(const QString &aID, TPortableBackend::TEntry &aEntry) const;
    TDevice *FDevice;
    std::unique_ptr<TDeviceObject> FObject;
    std::map<QString, TPortableBackend::TEntry> FKnown; // every object listed so far
    std::vector<TSkippedObject> FSkipped;
};

class TDevice {
public:
    TDevice(TDeviceManager *aManager, const QString &aID, const QString &aDescription, const QString &aFriendlyName,
            const QString &aManufacturer, std::unique_ptr<TPortableBackend> aBackend);
    ~TDevice();
    QString ID() const { return FID; }
    QString Description() const { return FDescription; }
    QString FriendlyName() const { return FFriendlyName; }
    QString Manufacturer() const { return FManufacturer; }
    QString Access() const { return FBackend->Access(); }
    // Raises "Device is already opened" / "Device not opened" / when the
    // device cannot be opened.
    void Open();
    void Close();
    TDeviceContent *Content();
    bool IsOpen() const { return FIsOpen; }
    TPortableBackend &Backend() const { return *FBackend; }

private:
    std::unique_ptr<TDeviceContent> FContent;
    QString FID;
    QString FDescription, FFriendlyName, FManufacturer;
    bool FIsOpen = false;
    TDeviceManager *FManager;
    std::unique_ptr<TPortableBackend> FBackend;
};

class TDeviceManager {
public:
    TDeviceManager();
    ~TDeviceManager();
    TDeviceManager(const TDeviceManager &) = delete;
    TDeviceManager &operator=(const TDeviceManager &) = delete;

    void RefreshDevices();
    int DeviceCount();
    TDevice *Device(int aIndex);

    // The MTP access (libmtp unless replaced); empty: no MTP devices.
    std::shared_ptr<TMtpLibrary> Mtp;
    // Folders, each mounted from a handheld, that the user has set.
    QStringList UserFolders;
    // The device folders: the default lists LIMNORO_MTP_SIM's folders,
    // UserFolders and the desktop's MTP mounts. Replaceable (tests).
    std::function<QStringList()> OnListDeviceFolders;
    static QStringList DefaultDeviceFolders(const QStringList &aUserFolders = {});

    // MTP devices of the last list that could not be opened (another
    // program holds them), each as "<vendor> <product> (usb:<bus>,<dev>)".
    QStringList Busy() const { return FBusy; }
    // Why the last list has no MTP devices at all when the bus could not be
    // searched; empty otherwise.
    QString MtpError() const { return FMtpError; }

private:
    void ReadDevices();
    std::vector<std::unique_ptr<TDevice>> FDevices;
    bool FDevicesAvailable = false;
    QStringList FBusy;
    QString FMtpError;
};

} // namespace kvplatform
