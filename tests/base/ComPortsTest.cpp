// Port names, the device paths they stand for, and the port dialog.

#include "base/KVComPorts.h"
#include "base/KVOptionsComDlg.h"
#include "base/KVMessageBox.h"
#include "platform/KVSerialApi.h"
#include "tests/base/ModalDriver.h"
#include "tests/common/TestEnv.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

void touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

} // namespace

TEST(ComPorts, SerialDevicesStableNamesFirstThenByKindInNumericOrder)
{
    QTemporaryDir dev;
    for (const char *name : {"ttyS10", "ttyS2", "ttyACM0", "ttyUSB1", "ttyUSB0", "tty0", "null", "ttyS0"})
        touch(dev.filePath(name));
    touch(dev.filePath("serial/by-id/usb-FTDI_B"));
    touch(dev.filePath("serial/by-id/usb-FTDI_A"));
    QStringList expected;
    for (const char *name : {"serial/by-id/usb-FTDI_A", "serial/by-id/usb-FTDI_B", "ttyUSB0", "ttyUSB1", "ttyACM0",
                             "ttyS0", "ttyS2", "ttyS10"})
        expected << QDir(dev.path()).absoluteFilePath(name);
    const auto joined = [](const QStringList &l) { return l.join('\n').toStdString(); };
    EXPECT_EQ(joined(ListSerialDevices(dev.path())), joined(expected));
    EXPECT_EQ(joined(ListSerialDevices(dev.path() + "/")), joined(expected));
    EXPECT_TRUE(ListSerialDevices(dev.filePath("nothing")).isEmpty());
}

TEST(ComPorts, StoredPathIsWhatTheDriverOpens)
{
    limnoro::test::IsolatedHome home;
    EXPECT_EQ(StoredComPortPath("COM3"), QString());
    EXPECT_EQ(ComPortDevicePath("COM3"), "/dev/ttyS2"); // unmapped default
    StoreComPortPath("COM3", " /dev/pts/7 ");
    EXPECT_EQ(StoredComPortPath("COM3"), "/dev/pts/7");
    EXPECT_EQ(KVSerial::ResolvePortName("COM3"), "/dev/pts/7");
    EXPECT_EQ(StoredComPortPath("COM4"), QString());
    StoreComPortPath("COM3", "");
    EXPECT_EQ(StoredComPortPath("COM3"), QString());
    EXPECT_EQ(ComPortDevicePath("COM3"), "/dev/ttyS2");
}

TEST(OptionsComDlg, ChoosingADevicePointsTheSelectedPortAtIt)
{
    limnoro::test::IsolatedHome home;
    QTemporaryDir dev;
    touch(dev.filePath("ttyUSB0"));
    touch(dev.filePath("ttyUSB1"));
    StoreComPortPath("COM2", dev.filePath("ttyUSB0"));

    TOptionsComDlgForm dlg;
    dlg.sDevRoot = dev.path();
    dlg.iPort = 1;

    // OK after choosing the second device for COM2.
    limnoro::test::WhenModal([&](QWidget *) {
        EXPECT_EQ(dlg.ComboBoxPort->currentText(), "COM2");
        EXPECT_EQ(dlg.ComboBoxDevice->count(), 2);
        EXPECT_EQ(dlg.ComboBoxDevice->currentText(), dev.filePath("ttyUSB0"));
        EXPECT_EQ(dlg.LabelPath->text(), dev.filePath("ttyUSB0"));
        dlg.ComboBoxDevice->setCurrentIndex(1);
        QTest::mouseClick(dlg.ButtonOK, Qt::LeftButton);
    });
    EXPECT_EQ(dlg.Execute(), mrOk);
    EXPECT_EQ(dlg.iPort, 1);
    EXPECT_TRUE(dlg.PathChanged());
    EXPECT_EQ(StoredComPortPath("COM2"), dev.filePath("ttyUSB1"));

    // Another port with a typed path; the missing device is marked.
    limnoro::test::WhenModal([&](QWidget *) {
        dlg.ComboBoxPort->setCurrentIndex(0);
        EXPECT_EQ(dlg.ComboBoxDevice->currentText(), QString());
        dlg.ComboBoxDevice->setEditText("/nonexistent/pts/9");
        EXPECT_TRUE(dlg.LabelPath->text().startsWith("/nonexistent/pts/9 ("));
        QTest::mouseClick(dlg.ButtonOK, Qt::LeftButton);
    });
    EXPECT_EQ(dlg.Execute(), mrOk);
    EXPECT_EQ(dlg.iPort, 0);
    EXPECT_EQ(StoredComPortPath("COM1"), "/nonexistent/pts/9");

    // Cancel keeps port and mapping.
    limnoro::test::WhenModal([&](QWidget *) {
        dlg.ComboBoxPort->setCurrentIndex(5);
        dlg.ComboBoxDevice->setEditText("/dev/other");
        QTest::mouseClick(dlg.ButtonCancel, Qt::LeftButton);
    });
    EXPECT_EQ(dlg.Execute(), mrCancel);
    EXPECT_EQ(dlg.iPort, 0);
    EXPECT_FALSE(dlg.PathChanged());
    EXPECT_EQ(StoredComPortPath("COM6"), QString());

    // OK without a change reports no change.
    limnoro::test::WhenModal([&](QWidget *) { QTest::mouseClick(dlg.ButtonOK, Qt::LeftButton); });
    EXPECT_EQ(dlg.Execute(), mrOk);
    EXPECT_FALSE(dlg.PathChanged());
}
