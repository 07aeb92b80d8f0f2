// Portable devices reached as mounted folders and over MTP (a device of
// the test's own behind the libmtp seam): the device list, the object tree
// by identifier, finding paths, reading and deleting, identifiers that would
// lead outside the device, and folder contents that must not be followed.

#include "platform/Portable.h"
#include "tests/platform/FakeMtp.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace kvplatform;

namespace {

void put(const QString &aPath, const QByteArray &aBytes) {
    QDir().mkpath(QFileInfo(aPath).path());
    QFile f(aPath);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(aBytes);
}

class PortableDevices : public ::testing::Test {
protected:
    void SetUp() override {
        root = dir.path() + "/mtp:host=Rugged_Handheld_X1";
        put(root + "/Internal storage/Android/data/app/files/a.bin", QByteArray(200000, 'x'));
        QDir().mkpath(root + "/Card/Android/data/APP");
        manager.Mtp = nullptr;
        manager.OnListDeviceFolders = [this] { return QStringList{root, dir.path() + "/second"}; };
    }
    QTemporaryDir dir;
    QString root;
    TDeviceManager manager;
};

TEST_F(PortableDevices, ListOpenFindReadDelete) {
    ASSERT_EQ(manager.DeviceCount(), 2);
    EXPECT_THROW(manager.Device(2), PortableError);
    TDevice *d = manager.Device(0);
    EXPECT_EQ(d->Description(), "Rugged Handheld X1");
    EXPECT_EQ(d->Manufacturer(), "");
    EXPECT_THROW(d->Content(), PortableError);
    d->Open();
    EXPECT_THROW(d->Open(), PortableError);
    TDeviceContent *c = d->Content();
    EXPECT_EQ(c->GetObjectIDs("DEVICE"), (QStringList{"Card", "Internal storage"}));
    EXPECT_EQ(c->ContentTypeOf("Card"), ctFunctionalObject);
    EXPECT_EQ(c->ContentTypeOf("Card/Android"), ctFolder);

    // Doubled and back-slashed separators are one; a missing first part is nil.
    TDeviceObject *o = c->Find("Internal storage\\\\Android//data\\app\\files\\a.bin", true);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->GetContentType(), ctGenericFile);
    EXPECT_EQ(o->GetSize(), 200000);
    EXPECT_EQ(c->Find("internal storage\\Android", true), nullptr);
    EXPECT_NE(c->Find("internal storage\\Android", false), nullptr);
    EXPECT_EQ(c->Find("\\\\", false), nullptr);
    EXPECT_EQ(c->FindAll("app", "DEVICE", false, true),
              (QStringList{"Card/Android/data/APP", "Internal storage/Android/data/app"}));

    const QString id = "Internal storage/Android/data/app/files/a.bin";
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    c->Read(id, buf);
    EXPECT_EQ(bytes.size(), 200000);
    EXPECT_TRUE(c->Delete(id, false));
    EXPECT_THROW(c->Read(id, buf), PortableError); // gone from the device
    d->Close();
    EXPECT_THROW(d->Close(), PortableError);

    // The second folder is not there: opening it fails with the reason.
    EXPECT_THROW(manager.Device(1)->Open(), PortableError);
}

TEST_F(PortableDevices, IdentifiersNeverLeaveTheDevice) {
    put(dir.path() + "/outside.txt", "secret");
    TDevice *d = manager.Device(0);
    d->Open();
    TDeviceContent *c = d->Content();
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    for (const char *id : {"../outside.txt", "Card/../../outside.txt", "/etc/passwd", "", "Card//x", "./Card"}) {
        SCOPED_TRACE(id);
        EXPECT_THROW(c->Read(id, buf), PortableError);
        EXPECT_THROW(c->Delete(id, true), PortableError);
    }
    EXPECT_TRUE(QFile::exists(dir.path() + "/outside.txt"));
    EXPECT_THROW(c->Delete("DEVICE", true), PortableError);
}

TEST(Portable, DeviceValueMaps) {
    EXPECT_EQ(PowerSourceOf(0), psBattery);
    EXPECT_EQ(PowerSourceOf(1), psExternal);
    EXPECT_EQ(PowerSourceOf(7), psUnknown);
    EXPECT_EQ(DeviceTypeOf(0), dtGeneric);
    EXPECT_EQ(DeviceTypeOf(6), dtAudioRecorder);
    EXPECT_EQ(DeviceTypeOf(7), dtUnknown);
    EXPECT_EQ(DeviceTypeOf(-1), dtUnknown);
}

// Below a folder device nothing is followed out of it and nothing but a
// regular file is read: links (to a file outside, to a folder outside, to a
// parent) and FIFOs are listed as skipped, names that are not UTF-8 too, and
// a link handed in as an identifier is refused, not read.
TEST_F(PortableDevices, NothingIsFollowedOutOfAFolderDevice) {
    put(dir.path() + "/outside/secret.txt", "secret");
    const QString data = root + "/Internal storage/Android/data/app/files/";
    ASSERT_EQ(::symlink((dir.path() + "/outside/secret.txt").toLocal8Bit().constData(),
                        (data + "AL777701.DEV").toLocal8Bit().constData()),
              0);
    ASSERT_EQ(
        ::symlink((dir.path() + "/outside").toLocal8Bit().constData(), (data + "linked").toLocal8Bit().constData()), 0);
    ASSERT_EQ(::symlink("..", (data + "up").toLocal8Bit().constData()), 0);
    ASSERT_EQ(::mkfifo((data + "AL777702.DEV").toLocal8Bit().constData(), 0600), 0);
    // A Latin-1 name; removed by the test itself, as Qt cannot name it.
    const QByteArray latin1 = data.toUtf8() + "AL\xE4"
                                              "01.DEV";
    put(data + "latin", "x");
    ASSERT_EQ(::rename((data + "latin").toUtf8().constData(), latin1.constData()), 0);
    struct Unlink {
        QByteArray path;
        ~Unlink() { ::unlink(path.constData()); }
    } unlinkLatin1{latin1};

    TDevice *d = manager.Device(0);
    d->Open();
    TDeviceContent *c = d->Content();
    const QString folder = "Internal storage/Android/data/app/files";
    EXPECT_EQ(c->GetObjectIDs(folder), QStringList{folder + "/a.bin"});
    std::vector<std::pair<QString, TSkipReason>> skipped;
    for (const TSkippedObject &o : c->Skipped())
        skipped.emplace_back(o.Name, o.Reason);
    const std::vector<std::pair<QString, TSkipReason>> expected{{"AL777701.DEV", TSkipReason::SymbolicLink},
                                                                {"AL777702.DEV", TSkipReason::NotRegularFile},
                                                                {"AL\\xe401.DEV", TSkipReason::NameNotUtf8},
                                                                {"linked", TSkipReason::SymbolicLink},
                                                                {"up", TSkipReason::SymbolicLink}};
    std::sort(skipped.begin(), skipped.end());
    EXPECT_EQ(skipped, expected);
    // Not searched through either: the package name below the link is not found.
    put(dir.path() + "/outside/app/x", "y");
    EXPECT_EQ(c->FindAll("app", "DEVICE", false, true).size(), 2);
    EXPECT_EQ(c->Find("Internal storage/Android/data/app/files/linked/secret.txt", true), nullptr);

    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    for (const QString &id : {folder + "/AL777701.DEV", folder + "/AL777702.DEV", folder + "/linked/secret.txt"}) {
        SCOPED_TRACE(id.toStdString());
        EXPECT_THROW(c->Read(id, buf), PortableError); // and the FIFO does not block
    }
    EXPECT_TRUE(bytes.isEmpty());
    // Deleting a link removes the link, never what it points to.
    EXPECT_TRUE(c->Delete(folder + "/AL777701.DEV", false));
    EXPECT_TRUE(QFile::exists(dir.path() + "/outside/secret.txt"));
    EXPECT_FALSE(QFileInfo(data + "AL777701.DEV").isSymLink());
    EXPECT_THROW(c->Delete(folder + "/linked/secret.txt", false), PortableError);
    EXPECT_TRUE(QFile::exists(dir.path() + "/outside/secret.txt"));
}

// ---- MTP ------------------------------------------------------------------

class MtpDevices : public ::testing::Test {
protected:
    void SetUp() override {
        mtp = std::make_shared<limnoro::test::FakeMtpLibrary>();
        phone = mtp->AddDevice("Google Inc", "Nexus/Pixel (MTP)", 5);
        phone->Info = {"", "Google", "Pixel 7", "29301FDH", "UQ1A", 80};
        internal = phone->AddStorage("Internal shared storage");
        card = phone->AddStorage("");
        data = phone->Folder(internal, "Android/data/app/files");
        file = phone->Add(internal, data, "a.bin", false, QByteArray(200000, 'x'));
        phone->Add(internal, data,
                   "AL\xE4"
                   "01.DEV",
                   false, "latin-1");
        phone->Folder(card, "Android/data/APP");
        busy = mtp->AddDevice("Samsung", "Galaxy models (MTP)", 9);
        busy->Busy = true;
        manager.Mtp = mtp;
        manager.OnListDeviceFolders = [] { return QStringList{}; };
    }
    std::shared_ptr<limnoro::test::FakeMtpLibrary> mtp;
    std::shared_ptr<limnoro::test::FakeMtpDevice> phone, busy;
    uint32_t internal = 0, card = 0, data = 0, file = 0;
    QTemporaryDir dir;
    TDeviceManager manager;
};

// The device list names each device as it tells itself, gives a held one
// back as busy, and keeps no device open until the program opens it.
TEST_F(MtpDevices, ListNamesAndTheBusyDevice) {
    ASSERT_EQ(manager.DeviceCount(), 1);
    TDevice *d = manager.Device(0);
    EXPECT_EQ(d->ID(), "usb:001,005");
    EXPECT_EQ(d->Description(), "Pixel 7");
    EXPECT_EQ(d->FriendlyName(), "Pixel 7") << "no friendly name set: the model";
    EXPECT_EQ(d->Manufacturer(), "Google");
    EXPECT_EQ(d->Access(), "MTP");
    EXPECT_EQ(manager.Busy(), QStringList{"Samsung Galaxy models (MTP) (usb:001,009)"});
    EXPECT_EQ(phone->OpenSessions, 0);
    d->Open();
    EXPECT_EQ(phone->OpenSessions, 1);
    TDeviceObject *o = d->Content()->GetObject("DEVICE");
    EXPECT_EQ(o->GetStringValue(TDeviceProperty::Model), "Pixel 7");
    EXPECT_EQ(o->GetStringValue(TDeviceProperty::Protocol), "MTP");
    EXPECT_EQ(o->GetStringValue(TDeviceProperty::FirmwareVersion), "UQ1A");
    EXPECT_EQ(o->GetUnsignedValue(TDeviceProperty::PowerLevel), 80u);
    EXPECT_FALSE(o->GetHasProperty(TDeviceProperty::PowerSource));
    EXPECT_THROW(o->GetSignedValue(TDeviceProperty::Type), PortableError);
    d->Close();
    EXPECT_EQ(phone->OpenSessions, 0);

    // A bus that cannot be searched leaves the folders.
    mtp->DetectFails = true;
    manager.OnListDeviceFolders = [this] { return QStringList{dir.path()}; };
    manager.RefreshDevices();
    EXPECT_EQ(manager.DeviceCount(), 1);
    EXPECT_EQ(manager.Device(0)->Access(), "folder");
    EXPECT_EQ(manager.MtpError(), "MTP: the USB devices cannot be searched");
}

TEST_F(MtpDevices, ObjectTreeFindReadDelete) {
    TDevice *d = manager.Device(0);
    d->Open();
    TDeviceContent *c = d->Content();
    const QStringList storages = c->GetObjectIDs("DEVICE");
    ASSERT_EQ(storages.size(), 2);
    EXPECT_EQ(c->NameOf(storages[0]), "Internal shared storage");
    EXPECT_EQ(c->NameOf(storages[1]), "Storage 00020001") << "a storage without a description";
    EXPECT_EQ(c->ContentTypeOf(storages[0]), ctFunctionalObject);
    const QStringList hits = c->FindAll("app", "DEVICE", false, true);
    ASSERT_EQ(hits.size(), 2);
    EXPECT_EQ(c->NameOf(hits[1]), "APP");
    TDeviceObject *folder = c->Find("Internal shared storage\\Android\\\\data/app/files", true);
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->GetContentType(), ctFolder);
    const QString folderID = folder->ID();
    EXPECT_EQ(c->Find("Internal shared storage\\Android\\data\\APP", true), nullptr);

    // A name that is not UTF-8 is left out and reported.
    const QStringList ids = c->GetObjectIDs(folderID);
    ASSERT_EQ(ids.size(), 1);
    ASSERT_EQ(c->Skipped().size(), 1u);
    EXPECT_EQ(c->Skipped()[0].Name, "AL\\xe401.DEV");
    EXPECT_EQ(c->Skipped()[0].Reason, TSkipReason::NameNotUtf8);
    EXPECT_EQ(c->NameOf(ids[0]), "a.bin");
    EXPECT_EQ(c->SizeOf(ids[0]), 200000);

    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    c->Read(ids[0], buf);
    EXPECT_EQ(bytes, QByteArray(200000, 'x'));
    for (const char *bad : {"object:1", "storage:zz", "object:00010001:ffffffff", "DEVICE", "a.bin"})
        EXPECT_THROW(c->Read(bad, buf), PortableError) << bad;
    EXPECT_TRUE(c->Delete(ids[0], false));
    EXPECT_EQ(phone->Names(data).size(), 1);
    EXPECT_THROW(c->Read(ids[0], buf), PortableError);
    EXPECT_THROW(c->Delete(storages[0], true), PortableError);
}

} // namespace
