// Portable devices reached as mounted folders: the device list, the object
// tree by identifier, finding paths, reading and deleting, and identifiers
// that would lead outside the device.

#include "platform/Portable.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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

} // namespace
