// Port names, the device paths they stand for, and the port dialog.

#include "base/KVComPorts.h"
#include "base/KVLocalization.h"
#include "base/KVMessageBox.h"
#include "base/KVOptionsComDlg.h"
#include "platform/KVSerialApi.h"
#include "tests/base/ModalDriver.h"
#include "tests/common/TestEnv.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Creates an empty file together with its folders. ASSERT_TRUE leaves just this function on
// failure, which is why it returns void; the caller goes on with a recorded failure.
void touch(const QString &path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

} // namespace

TEST(ComPorts, SerialDevicesStableNamesFirstThenByKindInNumericOrder) {
    QTemporaryDir dev;
    // Created out of order, with tty0 and null among them, which must not appear in the list.
    for (const char *name : {"ttyS10", "ttyS2", "ttyACM0", "ttyUSB1", "ttyUSB0", "tty0", "null", "ttyS0"})
        touch(dev.filePath(name));
    touch(dev.filePath("serial/by-id/usb-FTDI_B"));
    touch(dev.filePath("serial/by-id/usb-FTDI_A"));
    QStringList expected;
    // Stable names come first in alphabetical order, then USB, ACM and built-in ports. ttyS2
    // stands before ttyS10, where a plain text sort would reverse them.
    for (const char *name : {"serial/by-id/usb-FTDI_A", "serial/by-id/usb-FTDI_B", "ttyUSB0", "ttyUSB1", "ttyACM0",
                             "ttyS0", "ttyS2", "ttyS10"})
        expected << QDir(dev.path()).absoluteFilePath(name);
    // Joined into one std::string so that a mismatch prints both lists as readable text.
    const auto joined = [](const QStringList &l) { return l.join('\n').toStdString(); };
    EXPECT_EQ(joined(ListSerialDevices(dev.path())), joined(expected));
    // A trailing slash on the folder must not show up in the resulting paths.
    EXPECT_EQ(joined(ListSerialDevices(dev.path() + "/")), joined(expected));
    EXPECT_TRUE(ListSerialDevices(dev.filePath("nothing")).isEmpty());
}

TEST(ComPorts, StoredPathIsWhatTheDriverOpens) {
    limnoro::test::IsolatedHome home;
    EXPECT_EQ(StoredComPortPath("COM3"), QString());
    // The default path counts from 0 while the names count from 1, so COM3 becomes ttyS2. The
    // stored path stays empty, which keeps "not mapped" distinguishable.
    EXPECT_EQ(ComPortDevicePath("COM3"), "/dev/ttyS2"); // unmapped default
    // The blanks around the path are dropped when it is stored.
    StoreComPortPath("COM3", " /dev/pts/7 ");
    EXPECT_EQ(StoredComPortPath("COM3"), "/dev/pts/7");
    // The serial layer resolves the name through the same stored mapping as the dialog code.
    EXPECT_EQ(KVSerial::ResolvePortName("COM3"), "/dev/pts/7");
    EXPECT_EQ(StoredComPortPath("COM4"), QString());
    // An empty path removes the mapping, and the default applies again.
    StoreComPortPath("COM3", "");
    EXPECT_EQ(StoredComPortPath("COM3"), QString());
    EXPECT_EQ(ComPortDevicePath("COM3"), "/dev/ttyS2");
}

TEST(OptionsComDlg, ChoosingADevicePointsTheSelectedPortAtIt) {
    limnoro::test::IsolatedHome home;
    QTemporaryDir dev;
    touch(dev.filePath("ttyUSB0"));
    touch(dev.filePath("ttyUSB1"));
    StoreComPortPath("COM2", dev.filePath("ttyUSB0"));

    TOptionsComDlgForm dlg;
    // The device list is taken from the temporary folder, so the ports of the machine running the
    // test do not matter.
    dlg.sDevRoot = dev.path();
    // iPort counts from 0, so 1 stands for COM2.
    dlg.iPort = 1;

    // OK after choosing the second device for COM2.
    limnoro::test::WhenModal([&](QWidget *) {
        // Execute returns after the dialog has closed, so the checks on the open dialog are
        // registered beforehand and end with the click that closes it.
        EXPECT_EQ(dlg.ComboBoxPort->currentText(), "COM2");
        EXPECT_EQ(dlg.ComboBoxDevice->count(), 2);
        EXPECT_EQ(dlg.ComboBoxDevice->currentText(), dev.filePath("ttyUSB0"));
        EXPECT_EQ(dlg.LabelPath->text(), dev.filePath("ttyUSB0"));
        dlg.ComboBoxDevice->setCurrentIndex(1);
        QTest::mouseClick(dlg.ButtonOK, Qt::LeftButton);
    });
    EXPECT_EQ(dlg.Execute(), mrOk);
    EXPECT_EQ(dlg.iPort, 1);
    // The port number is the same as before, but its path is new; PathChanged reports this
    // separately.
    EXPECT_TRUE(dlg.PathChanged());
    EXPECT_EQ(StoredComPortPath("COM2"), dev.filePath("ttyUSB1"));

    // Another port with a typed path; the missing device is marked.
    limnoro::test::WhenModal([&](QWidget *) {
        dlg.ComboBoxPort->setCurrentIndex(0);
        // COM1 has no mapping, and this folder has no stable name that could be proposed, so the
        // field is empty.
        EXPECT_EQ(dlg.ComboBoxDevice->currentText(), QString());
        dlg.ComboBoxDevice->setEditText("/nonexistent/pts/9");
        // A path that does not exist gets a remark in brackets but is still accepted and stored by
        // OK.
        EXPECT_TRUE(dlg.LabelPath->text().startsWith("/nonexistent/pts/9 ("));
        QTest::mouseClick(dlg.ButtonOK, Qt::LeftButton);
    });
    EXPECT_EQ(dlg.Execute(), mrOk);
    EXPECT_EQ(dlg.iPort, 0);
    EXPECT_EQ(StoredComPortPath("COM1"), "/nonexistent/pts/9");

    // Cancel keeps port and mapping.
    limnoro::test::WhenModal([&](QWidget *) {
        // Index 5 is COM6. After Cancel iPort must still be 0 from the run before, and nothing may
        // be stored for COM6.
        dlg.ComboBoxPort->setCurrentIndex(5);
        dlg.ComboBoxDevice->setEditText("/dev/other");
        QTest::mouseClick(dlg.ButtonCancel, Qt::LeftButton);
    });
    EXPECT_EQ(dlg.Execute(), mrCancel);
    EXPECT_EQ(dlg.iPort, 0);
    // The result of the previous run, which did change a path, must not linger.
    EXPECT_FALSE(dlg.PathChanged());
    EXPECT_EQ(StoredComPortPath("COM6"), QString());

    // OK without a change reports no change.
    limnoro::test::WhenModal([&](QWidget *) { QTest::mouseClick(dlg.ButtonOK, Qt::LeftButton); });
    EXPECT_EQ(dlg.Execute(), mrOk);
    EXPECT_FALSE(dlg.PathChanged());
}

namespace {

// Creates a symbolic link at path. A relative target is resolved from the link's own folder, and
// the target need not exist, which one test uses for a device that has gone.
void link(const QString &target, const QString &path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    ASSERT_TRUE(QFile::link(target, path)) << path.toStdString();
}

// Writes a value with a line feed behind it, as sysfs files have it; the expected descriptions
// contain none, so the reader must strip it.
void attribute(const QString &path, const QByteArray &value) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(value + "\n");
}

// Sets the global language for a scope. It needs a named variable, since a temporary would end at
// once, and it leaves kLangUnknown behind, not the language that was set before.
struct Language {
    explicit Language(int aLanguage) { CachedLanguage = aLanguage; }
    ~Language() { CachedLanguage = kLangUnknown; }
};

// A machine with a USB adapter (FTDI, driver ftdi_sio), a built-in port
// without a UART and one with: /dev and /sys as the kernel lays them out.
struct FakeMachine {
    FakeMachine() {
        dev = root.filePath("dev");
        sys = root.filePath("sys");
        for (const char *n : {"ttyUSB0", "ttyS0", "ttyS1"})
            touch(dev + "/" + n);
        byId = dev + "/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
        // Two folders up from dev/serial/by-id is dev, so the link ends at ttyUSB0.
        link("../../ttyUSB0", byId);
        // The texts belong to the USB device folder 1-1, two levels above the port folder
        // 1-1:1.0/ttyUSB0, so a lookup starting at the port has to climb.
        const QString usb = sys + "/devices/pci0000:00/usb1/1-1";
        attribute(usb + "/manufacturer", "FTDI");
        attribute(usb + "/product", "FT232R USB UART");
        attribute(usb + "/serial", "A50285BI");
        const QString port = usb + "/1-1:1.0/ttyUSB0";
        QDir().mkpath(port);
        QDir().mkpath(sys + "/bus/usb-serial/drivers/ftdi_sio");
        // The driver's name is the last part of this link's target, ftdi_sio.
        link(sys + "/bus/usb-serial/drivers/ftdi_sio", port + "/driver");
        QDir().mkpath(sys + "/class/tty/ttyUSB0");
        link(port, sys + "/class/tty/ttyUSB0/device");
        const QString platform = sys + "/devices/platform/serial8250";
        QDir().mkpath(platform);
        // Both built-in ports lead to the same platform device, so the type file alone tells them
        // apart: 0 for no UART, 4 for a port that has one.
        for (const auto &[name, type] : {std::pair{"ttyS0", "0"}, std::pair{"ttyS1", "4"}}) {
            attribute(sys + "/class/tty/" + name + "/type", type);
            link(platform, sys + "/class/tty/" + name + "/device");
        }
    }
    // Owns the folder tree and removes it when destroyed, so the paths below are of use only while
    // the machine object lives.
    QTemporaryDir root;
    QString dev, sys, byId;
};

} // namespace

TEST(ComPorts, AnUnmappedNameSaysWhereToMapIt) {
    limnoro::test::IsolatedHome home;
    EXPECT_FALSE(IsComPortMapped("Standard COM"));
    EXPECT_FALSE(IsComPortMapped("COM2"));
    // A device path stands for itself and needs no stored mapping.
    EXPECT_TRUE(IsComPortMapped("/dev/ttyUSB0"));
    StoreComPortPath("Standard COM", "/dev/pts/4");
    EXPECT_TRUE(IsComPortMapped("Standard COM"));
    EXPECT_FALSE(IsComPortMapped("COM2"));
    // Upper and lower case are treated alike, and the numbers end at 16.
    EXPECT_TRUE(IsComPortNumberName("com16"));
    EXPECT_FALSE(IsComPortNumberName("COM17"));
    EXPECT_FALSE(IsComPortNumberName("Standard COM"));

    // Kept without its full stop because some texts continue with the hint about the options.
    const QString database = "Choose its device in the device database (view/edit the connection)";
    struct Case {
        QString name;
        bool withOptions;
        int language;
        QString text;
    };
    // The hint about the options needs both withOptions and a COM number name: "Standard COM" with
    // true and COM2 with false both go without it.
    const Case cases[] = {
        {"Standard COM", true, kLangEnglish,
         "The port name \"Standard COM\" is not mapped to a serial device. " + database + "."},
        {"COM2", true, kLangEnglish,
         "The port name \"COM2\" is not mapped to a serial device. " + database + " or under Options > Port."},
        {"COM2", false, kLangEnglish, "The port name \"COM2\" is not mapped to a serial device. " + database + "."},
        {"COM2", true, kLangGerman,
         QString::fromUtf8("Der Schnittstellenname \"COM2\" ist keinem seriellen Gerät zugeordnet. Wählen Sie sein "
                           "Gerät in der Gerätedatenbank (Verbindung ansehen/bearbeiten) oder unter Optionen > "
                           "Schnittstelle.")},
    };
    for (const Case &c : cases) {
        Language language(c.language);
        EXPECT_EQ(ComPortNotMappedText(c.name, c.withOptions), c.text);
    }
}

// COM1 (the programs' default port) and a named port without a mapping are
// offered the one stable device there is; a mapping, a second device or
// another COM number get no proposal.
TEST(ComPorts, TheOnlyStableDeviceIsProposedForAnUnmappedDefaultPort) {
    limnoro::test::IsolatedHome home;
    FakeMachine m;
    EXPECT_EQ(ProposedComPortPath("COM1", m.dev), m.byId);
    EXPECT_EQ(ProposedComPortPath("Standard COM", m.dev), m.byId);
    EXPECT_EQ(ProposedComPortPath("COM2", m.dev), QString());
    StoreComPortPath("COM1", "/dev/pts/3");
    EXPECT_EQ(ProposedComPortPath("COM1", m.dev), QString());
    // A second stable name makes the choice ambiguous. "Standard COM" is asked because COM1
    // already gets no proposal on account of its mapping.
    touch(m.dev + "/serial/by-id/usb-Prolific_PL2303-if00-port0");
    EXPECT_EQ(ProposedComPortPath("Standard COM", m.dev), QString());
}

TEST(ComPorts, EachDeviceIsDescribedByWhatTheSystemTells) {
    FakeMachine m;
    // The target ttyACM9 does not exist, so the description must come from the name itself: "usb-"
    // and "-if00-port0" fall away and underscores become blanks.
    link("../../ttyACM9", m.dev + "/serial/by-id/usb-Prolific_Technology_PL2303-if00-port0");
    struct Case {
        QString device;
        int language;
        QString description;
    };
    const Case cases[] = {
        {m.dev + "/ttyUSB0", kLangEnglish, "FTDI FT232R USB UART, serial no. A50285BI (ftdi_sio)"},
        {m.byId, kLangEnglish, "FTDI FT232R USB UART, serial no. A50285BI (ftdi_sio)"},
        {m.byId, kLangGerman, "FTDI FT232R USB UART, Seriennr. A50285BI (ftdi_sio)"},
        {m.dev + "/ttyS0", kLangEnglish, "built-in port, no hardware found"},
        {m.dev + "/ttyS1", kLangEnglish, "built-in serial port"},
        {m.dev + "/ttyS1", kLangGerman, "eingebaute serielle Schnittstelle"},
        // A stable name whose device has gone still tells what it was.
        {m.dev + "/serial/by-id/usb-Prolific_Technology_PL2303-if00-port0", kLangEnglish, "Prolific Technology PL2303"},
        {"/dev/pts/3", kLangEnglish, "pseudo-terminal"},
        {m.dev + "/nothing", kLangEnglish, ""},
    };
    for (const Case &c : cases) {
        // Names the device in a failure message, which would otherwise not tell the cases apart.
        SCOPED_TRACE(c.device.toStdString());
        Language language(c.language);
        EXPECT_EQ(SerialDeviceDescription(c.device, m.sys), c.description);
    }
}

// A new user with one USB adapter: the port dialog opens with it chosen for
// COM1, lists every device with its description, and OK maps COM1 to it.
TEST(OptionsComDlg, TheOnlyAdapterIsChosenForAnUnmappedCOM1) {
    limnoro::test::IsolatedHome home;
    Language english(kLangEnglish);
    FakeMachine m;
    TOptionsComDlgForm dlg;
    dlg.sDevRoot = m.dev;
    // Descriptions are read below this second root; without it they would come from the real
    // system.
    dlg.sSysRoot = m.sys;
    dlg.iPort = 0;
    limnoro::test::WhenModal([&](QWidget *) {
        EXPECT_EQ(dlg.ComboBoxDevice->currentText(), m.byId);
        EXPECT_EQ(dlg.Chooser->LabelDescription->text(), "FTDI FT232R USB UART, serial no. A50285BI (ftdi_sio)");
        const QAbstractItemModel *list = dlg.ComboBoxDevice->model();
        // Four rows: the stable name, ttyUSB0, ttyS0 and ttyS1, in the order of ListSerialDevices.
        // Column 0 holds the path and column 1 the description, so row 2 is ttyS0.
        ASSERT_EQ(list->rowCount(), 4);
        EXPECT_EQ(list->index(0, 0).data().toString(), m.byId);
        EXPECT_EQ(list->index(2, 1).data().toString(), "built-in port, no hardware found");
        // Another port gets no proposal; back on COM1 it is there again.
        dlg.ComboBoxPort->setCurrentIndex(1);
        EXPECT_EQ(dlg.ComboBoxDevice->currentText(), QString());
        // The hint shows the path used when the field stays empty: index 1 is COM2, hence ttyS1.
        EXPECT_EQ(dlg.ComboBoxDevice->lineEdit()->placeholderText(), "empty: default /dev/ttyS1");
        dlg.ComboBoxPort->setCurrentIndex(0);
        QTest::mouseClick(dlg.ButtonOK, Qt::LeftButton);
    });
    EXPECT_EQ(dlg.Execute(), mrOk);
    // The proposal was merely displayed until OK stored it, so accepting it untouched counts as a
    // changed path.
    EXPECT_TRUE(dlg.PathChanged());
    EXPECT_EQ(StoredComPortPath("COM1"), m.byId);
    EXPECT_EQ(KVSerial::ResolvePortName("COM1"), m.byId);
}
