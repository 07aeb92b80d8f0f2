/*
 * Plays the part of libmtp with devices kept in memory, so that portable-device code can be tested
 * without hardware. The library lists its devices and opens one as a session; the session reads
 * and deletes in the same shared device object the test fills, so changes on either side show at
 * once on the other. Folders are no containers: each object names its parent and storage, and a
 * listing searches all objects for them. Failures are switched on by fields and arrive as
 * exceptions, or as a null session with a reason.
 */
#pragma once
// MTP devices of a test's own behind the libmtp seam of the portable-device
// layer: storages, folders and files in memory, as a phone shows them over
// MTP (objects numbered by the device, listed in the order they were made),
// a device another program holds, and a bus that cannot be searched.

#include "platform/Portable.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

namespace limnoro::test {

struct FakeMtpDevice {
    kvplatform::TMtpRawDevice Raw;
    kvplatform::TMtpDeviceInfo Info;
    bool Busy = false; // held by another program: cannot be opened
    std::vector<kvplatform::TMtpStorage> Storages;
    struct Object {
        kvplatform::TMtpFile File;
        QByteArray Content;
    };
    std::map<uint32_t, Object> Objects;
    // Starts above 0 so that Folder can use 0 for not found. Numbers go up and are not reused
    // after a delete, which keeps the map in the order of creation.
    uint32_t NextID = 0x100;
    // Counts successful openings and is not lowered again; OpenSessions falls with each session
    // destroyed, so a test can see one left open.
    int Opens = 0;
    int OpenSessions = 0;
    // A read of the object with this name hands over half and then fails.
    QByteArray FailReading;

    uint32_t AddStorage(const QString &aDescription) {
        const uint32_t id = 0x10001 + uint32_t(Storages.size()) * 0x10000;
        Storages.push_back({id, aDescription, QString()});
        return id;
    }
    uint32_t Add(uint32_t aStorage, uint32_t aParent, const QByteArray &aName, bool aFolder,
                 const QByteArray &aContent = QByteArray()) {
        const uint32_t id = NextID++;
        Objects[id] = {{id, aParent, aStorage, aName, uint64_t(aContent.size()), aFolder}, aContent};
        return id;
    }
    // The folders of a "/"-separated path on a storage, made where missing;
    // the last one's object number.
    uint32_t Folder(uint32_t aStorage, const QString &aPath) {
        uint32_t parent = kvplatform::kMtpRoot;
        for (const QString &part : aPath.split('/', Qt::SkipEmptyParts)) {
            uint32_t found = 0;
            for (const auto &[id, o] : Objects)
                if (o.File.StorageID == aStorage && o.File.ParentID == parent && o.File.Folder &&
                    o.File.Name == part.toUtf8())
                    found = id;
            // Add runs after the search through the map has ended, and the folder becomes the
            // parent for the next part: of A/B with A present, only B is made. An empty path never
            // gets here and returns the root.
            parent = found ? found : Add(aStorage, parent, part.toUtf8(), true);
        }
        return parent;
    }
    // The storage is not asked for: with the root as parent, the names from all storages come
    // together.
    QStringList Names(uint32_t aParent) const {
        QStringList names;
        for (const auto &[id, o] : Objects)
            if (o.File.ParentID == aParent)
                names << QString::fromUtf8(o.File.Name);
        return names;
    }
};

class FakeMtpSession : public kvplatform::TMtpSession {
public:
    // The shared pointer keeps the device alive while the session lasts, even if the library has
    // dropped it.
    explicit FakeMtpSession(std::shared_ptr<FakeMtpDevice> aDevice) : d(std::move(aDevice)) { ++d->OpenSessions; }
    ~FakeMtpSession() override { --d->OpenSessions; }
    kvplatform::TMtpDeviceInfo Info() override { return d->Info; }
    std::vector<kvplatform::TMtpStorage> Storages() override { return d->Storages; }
    std::vector<kvplatform::TMtpFile> Children(uint32_t aStorage, uint32_t aParent) override {
        std::vector<kvplatform::TMtpFile> files;
        for (const auto &[id, o] : d->Objects)
            if (o.File.StorageID == aStorage && o.File.ParentID == aParent)
                files.push_back(o.File);
        return files;
    }
    // An object of 10000 bytes arrives as 4096, 4096 and 1808; an empty one never calls the sink.
    // With FailReading set to its name, 4096 and 904 bytes come before the exception, so the
    // receiver already holds half the content by then.
    void Get(uint32_t aObject, const std::function<bool(const char *, qint64)> &aSink) override {
        const auto it = d->Objects.find(aObject);
        if (it == d->Objects.end() || it->second.File.Folder)
            throw kvplatform::PortableError(QStringLiteral("MTP: the file cannot be read: no such object"));
        const QByteArray &bytes = it->second.Content;
        const bool fail = !d->FailReading.isEmpty() && it->second.File.Name == d->FailReading;
        const qsizetype end = fail ? bytes.size() / 2 : bytes.size();
        // Handed over in pieces, as a device sends its packets.
        constexpr qsizetype kPiece = 4096;
        for (qsizetype at = 0; at < end; at += kPiece)
            if (!aSink(bytes.constData() + at, qint64(std::min(kPiece, end - at))))
                throw kvplatform::PortableError(QStringLiteral("MTP: reading was cancelled"));
        if (fail)
            throw kvplatform::PortableError(QStringLiteral("MTP: the file cannot be read: PTP I/O error"));
    }
    void Delete(uint32_t aObject) override {
        if (!d->Objects.count(aObject))
            throw kvplatform::PortableError(QStringLiteral("MTP: the file cannot be deleted: no such object"));
        std::vector<uint32_t> gone{aObject};
        // The list grows while it is walked, so children of children are found too. An index is
        // used because push_back can invalidate iterators, and erasing waits until the search
        // through the map is over.
        for (size_t i = 0; i < gone.size(); ++i)
            for (const auto &[id, o] : d->Objects)
                if (o.File.ParentID == gone[i])
                    gone.push_back(id);
        for (uint32_t id : gone)
            d->Objects.erase(id);
    }

private:
    std::shared_ptr<FakeMtpDevice> d;
};

class FakeMtpLibrary : public kvplatform::TMtpLibrary {
public:
    std::vector<std::shared_ptr<FakeMtpDevice>> Devices;
    bool DetectFails = false;

    // Every device made here sits on bus 1 and Open takes the first match of bus and number, so
    // two devices need different values of aDevNum.
    std::shared_ptr<FakeMtpDevice> AddDevice(const QString &aVendor, const QString &aProduct, uint8_t aDevNum) {
        auto d = std::make_shared<FakeMtpDevice>();
        d->Raw.BusLocation = 1;
        d->Raw.DevNum = aDevNum;
        d->Raw.VendorID = 0x18d1;
        d->Raw.ProductID = 0x4ee1;
        d->Raw.Vendor = aVendor;
        d->Raw.Product = aProduct;
        Devices.push_back(d);
        return d;
    }
    std::vector<kvplatform::TMtpRawDevice> Detect() override {
        if (DetectFails)
            throw kvplatform::PortableError(QStringLiteral("MTP: the USB devices cannot be searched"));
        std::vector<kvplatform::TMtpRawDevice> raws;
        for (const auto &d : Devices)
            raws.push_back(d->Raw);
        return raws;
    }
    std::unique_ptr<kvplatform::TMtpSession> Open(const kvplatform::TMtpRawDevice &aDevice, QString &aReason) override {
        for (const auto &d : Devices)
            if (d->Raw.BusLocation == aDevice.BusLocation && d->Raw.DevNum == aDevice.DevNum) {
                // Detect lists a busy device like the others; it is refused here, before either
                // count goes up.
                if (d->Busy) {
                    aReason = QStringLiteral("busy");
                    return nullptr;
                }
                ++d->Opens;
                return std::make_unique<FakeMtpSession>(d);
            }
        aReason = QStringLiteral("gone");
        return nullptr;
    }
};

} // namespace limnoro::test
