// The libmtp side of the portable-device layer: TMtpLibrary and TMtpSession
// on libmtp's raw-device calls.

#include "platform/Portable.h"

#include <libmtp.h>

#include <cstdlib>
#include <mutex>

namespace kvplatform {

namespace {

// Takes ownership of a string libmtp allocated: the text is copied, then freed. Null gives an
// empty text.
QString Take(char *aText) {
    if (!aText)
        return QString();
    const QString s = QString::fromUtf8(aText).trimmed();
    std::free(aText);
    return s;
}

// libmtp keeps its errors on a stack per device; its texts, in order.
QString ErrorStack(LIBMTP_mtpdevice_t *aDevice) {
    QStringList texts;
    for (LIBMTP_error_t *e = LIBMTP_Get_Errorstack(aDevice); e; e = e->next)
        if (e->error_text)
            texts << QString::fromUtf8(e->error_text).trimmed();
    // The texts are copied before this call frees the entries. Clearing keeps them from being
    // reported again with a later failure.
    LIBMTP_Clear_Errorstack(aDevice);
    return texts.isEmpty() ? QStringLiteral("MTP error") : texts.join(QStringLiteral("; "));
}

class TLibMtpSession : public TMtpSession {
public:
    TLibMtpSession(LIBMTP_mtpdevice_t *aDevice, QByteArray aVendor, QByteArray aProduct)
        : FDevice(aDevice), FVendor(std::move(aVendor)), FProduct(std::move(aProduct)) {}
    // The destructor body runs before the members are destroyed, so the vendor and product texts
    // still exist while libmtp releases the device.
    ~TLibMtpSession() override { LIBMTP_Release_Device(FDevice); }

    TMtpDeviceInfo Info() override {
        TMtpDeviceInfo i;
        i.FriendlyName = Take(LIBMTP_Get_Friendlyname(FDevice));
        i.Manufacturer = Take(LIBMTP_Get_Manufacturername(FDevice));
        i.Model = Take(LIBMTP_Get_Modelname(FDevice));
        i.SerialNumber = Take(LIBMTP_Get_Serialnumber(FDevice));
        i.Version = Take(LIBMTP_Get_Deviceversion(FDevice));
        uint8_t max = 0, current = 0;
        // The test for max keeps the division from failing on zero, and BatteryPercent then keeps
        // its default. The result is cut to a whole number: 3 of 8 gives 37.
        if (LIBMTP_Get_Batterylevel(FDevice, &max, &current) == 0 && max > 0)
            i.BatteryPercent = current * 100 / max;
        // A device may not support every one of these queries. Their errors are dropped so that
        // they do not turn up in the message of a later call.
        LIBMTP_Clear_Errorstack(FDevice);
        return i;
    }

    std::vector<TMtpStorage> Storages() override {
        if (LIBMTP_Get_Storage(FDevice, LIBMTP_STORAGE_SORTBY_NOTSORTED) != 0)
            throw PortableError(QStringLiteral("MTP: the storages cannot be read: ") + ErrorStack(FDevice));
        std::vector<TMtpStorage> storages;
        // The call above filled this list, which belongs to the device, so its nodes are read but
        // not freed here.
        for (LIBMTP_devicestorage_t *s = FDevice->storage; s; s = s->next)
            storages.push_back({s->id, QString::fromUtf8(s->StorageDescription ? s->StorageDescription : ""),
                                QString::fromUtf8(s->VolumeIdentifier ? s->VolumeIdentifier : "")});
        return storages;
    }

    std::vector<TMtpFile> Children(uint32_t aStorage, uint32_t aParent) override {
        // The check after the loop takes any error on the stack as coming from this listing, so
        // older ones must go first.
        LIBMTP_Clear_Errorstack(FDevice);
        LIBMTP_file_t *list = LIBMTP_Get_Files_And_Folders(FDevice, aStorage, aParent);
        std::vector<TMtpFile> files;
        while (list) {
            LIBMTP_file_t *f = list;
            // The next pointer is read before the node is destroyed. Unlike the storages, these
            // nodes belong to the caller.
            list = list->next;
            files.push_back({f->item_id, f->parent_id, f->storage_id, QByteArray(f->filename ? f->filename : ""),
                             f->filesize, f->filetype == LIBMTP_FILETYPE_FOLDER});
            LIBMTP_destroy_file_t(f);
        }
        // An empty folder and a failed listing both give no list.
        if (files.empty() && LIBMTP_Get_Errorstack(FDevice))
            throw PortableError(QStringLiteral("MTP: the folder cannot be listed: ") + ErrorStack(FDevice));
        return files;
    }

    void Get(uint32_t aObject, const std::function<bool(const char *, qint64)> &aSink) override {
        // libmtp's callback is a plain C function pointer, so the lambda captures nothing and
        // reaches the sink through this struct. It may live on the stack because the transfer ends
        // before Get returns.
        struct TContext {
            const std::function<bool(const char *, qint64)> *Sink;
            bool Cancelled = false;
        } context{&aSink};
        const MTPDataPutFunc put = [](void *, void *aPriv, uint32_t aLength, unsigned char *aData,
                                      uint32_t *aPut) -> uint16_t {
            auto *c = static_cast<TContext *>(aPriv);
            // A false from the sink stops the transfer. The flag is needed because libmtp then
            // just returns a failure, which would look like a read error.
            if (!(*c->Sink)(reinterpret_cast<const char *>(aData), qint64(aLength))) {
                c->Cancelled = true;
                *aPut = 0;
                return LIBMTP_HANDLER_RETURN_CANCEL;
            }
            *aPut = aLength;
            return LIBMTP_HANDLER_RETURN_OK;
        };
        LIBMTP_Clear_Errorstack(FDevice);
        if (LIBMTP_Get_File_To_Handler(FDevice, aObject, put, &context, nullptr, nullptr) != 0) {
            // Called even after a cancellation, since it also clears the stack. Its text is added
            // only to the read error, not to the cancellation message.
            const QString why = ErrorStack(FDevice);
            throw PortableError(context.Cancelled ? QStringLiteral("MTP: reading was cancelled")
                                                  : QStringLiteral("MTP: the file cannot be read: ") + why);
        }
    }

    void Delete(uint32_t aObject) override {
        // Leaves only this deletion's errors for the message below.
        LIBMTP_Clear_Errorstack(FDevice);
        if (LIBMTP_Delete_Object(FDevice, aObject) != 0)
            throw PortableError(QStringLiteral("MTP: the file cannot be deleted: ") + ErrorStack(FDevice));
    }

private:
    LIBMTP_mtpdevice_t *FDevice;
    // libmtp keeps pointers to the raw device's texts.
    QByteArray FVendor, FProduct;
};

class TLibMtp : public TMtpLibrary {
public:
    TLibMtp() {
        static std::once_flag once;
        // libmtp must be initialised before its other calls. The flag is static, so this happens
        // once per process however many objects are made, from whatever thread.
        std::call_once(once, [] { LIBMTP_Init(); });
    }

    std::vector<TMtpRawDevice> Detect() override {
        LIBMTP_raw_device_t *raw = nullptr;
        int count = 0;
        const LIBMTP_error_number_t err = LIBMTP_Detect_Raw_Devices(&raw, &count);
        std::vector<TMtpRawDevice> devices;
        // No attached device is an ordinary result, an empty list, and not an error.
        if (err == LIBMTP_ERROR_NO_DEVICE_ATTACHED) {
            std::free(raw);
            return devices;
        }
        if (err != LIBMTP_ERROR_NONE) {
            std::free(raw);
            throw PortableError(
                QStringLiteral("MTP: the USB devices cannot be searched (libmtp error %1)").arg(int(err)));
        }
        for (int i = 0; i < count; ++i) {
            // Everything is copied into the result before the array is freed, and null vendor or
            // product texts become empty ones.
            const LIBMTP_raw_device_t &r = raw[i];
            devices.push_back({r.bus_location, r.devnum, r.device_entry.vendor_id, r.device_entry.product_id,
                               r.device_entry.device_flags,
                               QString::fromUtf8(r.device_entry.vendor ? r.device_entry.vendor : ""),
                               QString::fromUtf8(r.device_entry.product ? r.device_entry.product : "")});
        }
        std::free(raw);
        return devices;
    }

    // Rebuilds libmtp's raw device from the values Detect returned, so no libmtp memory has to be
    // kept between the two calls. On failure the result is null and aReason says why; on success
    // aReason is left untouched.
    std::unique_ptr<TMtpSession> Open(const TMtpRawDevice &aDevice, QString &aReason) override {
        QByteArray vendor = aDevice.Vendor.toUtf8(), product = aDevice.Product.toUtf8();
        LIBMTP_raw_device_t raw{};
        raw.device_entry.vendor = vendor.data();
        raw.device_entry.vendor_id = aDevice.VendorID;
        raw.device_entry.product = product.data();
        raw.device_entry.product_id = aDevice.ProductID;
        raw.device_entry.device_flags = aDevice.DeviceFlags;
        raw.bus_location = aDevice.BusLocation;
        raw.devnum = aDevice.DevNum;
        // The uncached mode does not read the whole object list at opening, and Children relies on
        // it to fetch one folder at a time.
        LIBMTP_mtpdevice_t *device = LIBMTP_Open_Raw_Device_Uncached(&raw);
        if (!device) {
            aReason = QStringLiteral("the device cannot be opened; another program (a file manager) may hold it");
            return nullptr;
        }
        // Moving a QByteArray hands over its buffer without copying it, so the pointers placed in
        // raw above still point to live text, now held by the session.
        return std::make_unique<TLibMtpSession>(device, std::move(vendor), std::move(product));
    }
};

} // namespace

std::shared_ptr<TMtpLibrary> SystemMtpLibrary() {
    // Created on the first call and then shared by all callers. The initialisation of a local
    // static is thread-safe.
    static const std::shared_ptr<TMtpLibrary> library = std::make_shared<TLibMtp>();
    return library;
}

} // namespace kvplatform
