#pragma once
// Portable devices (MTP phones and handhelds) as the handheld-transfer
// program sees them: a list of devices, each with an object tree of storages,
// folders and files addressed by object identifiers, read into a stream and
// deleted.
//
// On Linux a portable device reaches the desktop as a mounted folder: the
// desktop's MTP mount (gvfs, "$XDG_RUNTIME_DIR/gvfs/mtp:host=<device>") or a
// FUSE mount such as jmtpfs. This layer lists those folders as devices and
// walks them with the file system:
//   - a device is one such folder; its description and friendly name are the
//     folder's name (gvfs' "mtp:host=" prefix dropped, "_" read as a blank);
//     a folder mount reports no manufacturer;
//   - the device object "DEVICE" is the folder itself, its direct subfolders
//     are the storages (functional objects), below them folders and files;
//   - an object identifier is the object's path relative to the device
//     folder ("/"-separated), so it names the same object for the whole run.
// The folder named by LIMNORO_MTP_SIM (several separated by ":") joins the
// list as a device, so the whole flow can be tried on a folder that plays a
// handheld's storage.
//
// Names are taken from the file system as they stand; callers check them
// before building paths of their own from them.

#include <QIODevice>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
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
    ctUnknown, ctFunctionalObject, ctFolder, ctImage, ctDocument, ctContact, ctContactGroup, ctAudio,
    ctVideo, ctTelevision, ctPlayList, ctMixedContentAlbum, ctAudioAlbum, ctImageAlbum, ctVideoAlbum,
    ctMemo, ctEmail, ctAppointment, ctTask, ctProgram, ctGenericFile, ctCalendar, ctGenericMessage,
    ctNetworkAssociation, ctTypeCertificate, ctWirelessProfile, ctMediaCast, ctSection, ctUnspecified
};
enum TPowerSource { psUnknown, psBattery, psExternal };
enum TDeviceType { dtUnknown, dtGeneric, dtCamera, dtMediaPlayer, dtPhone, dtVideo, dtPIM, dtAudioRecorder };

// The device properties the program asks the device object for.
enum class TDeviceProperty {
    FriendlyName, FirmwareVersion, Manufacturer, Model, Protocol, PowerLevel, PowerSource, SerialNumber, Type
};

// Device values as the protocol numbers them (0 battery, 1 external; 0..6
// generic .. audio recorder); anything else is unknown.
TPowerSource PowerSourceOf(uint32_t aValue);
TDeviceType DeviceTypeOf(int32_t aValue);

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
    // Direct children of aParentID in name order.
    QStringList GetObjectIDs(const QString &aParentID) const;
    // Valid until the next GetObject on this content.
    TDeviceObject *GetObject(const QString &aID);
    // The whole default resource of a file object into aStream.
    void Read(const QString &aObjectID, QIODevice &aStream) const;
    bool Delete(const QString &aObjectID, bool aRecursive) const;
    // aPath split at "\" or "/" (empty parts skipped), walked down from
    // "DEVICE"; nullptr as soon as a part has no match.
    TDeviceObject *Find(const QString &aObjectPath, bool aCaseSensitive);
    QStringList FindAll(const QString &aFileName, const QString &aParentID, bool aCaseSensitive,
                        bool aRecursive) const;

    // The file-system path of an object; raises for an identifier that
    // would lead outside the device folder.
    QString PathOf(const QString &aID) const;
    QString NameOf(const QString &aID) const;
    TContentType ContentTypeOf(const QString &aID) const;
    TDevice *Device() const { return FDevice; }

private:
    TDevice *FDevice;
    std::unique_ptr<TDeviceObject> FObject;
};

class TDevice {
public:
    TDevice(TDeviceManager *aManager, const QString &aID) : FID(aID), FManager(aManager) {}
    ~TDevice();
    QString ID() const { return FID; }
    QString Description() const;
    QString FriendlyName() const;
    QString Manufacturer() const;
    // Raises "Device is already opened" / "Device not opened" / when the
    // device folder cannot be listed.
    void Open();
    void Close();
    TDeviceContent *Content();
    bool IsOpen() const { return FIsOpen; }

private:
    std::unique_ptr<TDeviceContent> FContent;
    QString FID; // the device folder
    bool FIsOpen = false;
    TDeviceManager *FManager;
};

class TDeviceManager {
public:
    TDeviceManager() = default;
    ~TDeviceManager();
    TDeviceManager(const TDeviceManager &) = delete;
    TDeviceManager &operator=(const TDeviceManager &) = delete;

    void RefreshDevices();
    int DeviceCount();
    TDevice *Device(int aIndex);

    // The device folders: the default lists LIMNORO_MTP_SIM's folders and the
    // desktop's MTP mounts. Replaceable (tests).
    std::function<QStringList()> OnListDeviceFolders;
    static QStringList DefaultDeviceFolders();

private:
    void ReadDevices();
    std::vector<std::unique_ptr<TDevice>> FDevices;
    bool FDevicesAvailable = false;
};

} // namespace kvplatform
