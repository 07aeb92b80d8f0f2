// The connection dialog maps the port name of a local connection (what the
// programs open for it) to a serial device, with the chooser of the port
// dialog; the serial layer then opens that device under the name.

#include "ModalHelper.h"
#include "base/KVComPortChooser.h"
#include "base/KVComPorts.h"
#include "base/KVLocalization.h"
#include "devicedb/KVDbsEditAP.h"
#include "devicedb/KVDbsEditAPDlgUnit.h"
#include "platform/KVSerialApi.h"
#include "tests/common/TestEnv.h"

#include <QComboBox>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

struct English {
    English() { CachedLanguage = kLangEnglish; }
    ~English() { CachedLanguage = kLangUnknown; }
};

// A pseudo-terminal: the test holds the far end, the dialog maps the near one.
struct Pty {
    Pty() {
        master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
            return;
        char name[128] = {};
        ::ptsname_r(master, name, sizeof name);
        path = QString::fromLocal8Bit(name);
    }
    ~Pty() {
        if (master >= 0)
            ::close(master);
    }
    int master = -1;
    QString path;
};

} // namespace

TEST(EditAPDialog, ALocalConnectionMapsItsPortNameToTheChosenDevice) {
    limnoro::test::IsolatedHome home;
    English en;
    Pty pty;
    ASSERT_FALSE(pty.path.isEmpty());
    TKVDbsEditAP wrapper;
    uint8_t type = 0, com = 0;
    uint32_t port = 0;
    QString ip, info = "Data bus", loc = "Well 3", url;

    // OK with a device chosen for "Standard COM" maps the name to it.
    {
        dbtest::ModalScript script;
        script.On<TKVDbsEditAPDlgForm>([&](TKVDbsEditAPDlgForm *d) {
            TKVComPortChooser *c = d->ComPortChooser;
            EXPECT_TRUE(c->isEnabled());
            EXPECT_EQ(c->PortName(), "Standard COM");
            EXPECT_EQ(c->LabelPath->text(), "(not mapped to a device)");
            c->ComboBoxDevice->setEditText(pty.path);
            EXPECT_EQ(c->LabelPath->text(), pty.path);
            EXPECT_EQ(c->LabelDescription->text(), "pseudo-terminal");
            d->BtnOK->click();
        });
        EXPECT_EQ(wrapper.Execute(false, type, com, port, ip, info, loc, url), mrOk);
        EXPECT_TRUE(script.Done());
    }
    EXPECT_EQ(com, 0);
    EXPECT_EQ(StoredComPortPath("Standard COM"), pty.path);
    KVSerial::SerialHandle h;
    ASSERT_TRUE(h.Open("Standard COM")) << h.LastError();
    EXPECT_EQ(h.DevicePath(), pty.path);
    h.Close();

    // The list position picks the name the chooser maps; Cancel stores nothing.
    {
        dbtest::ModalScript script;
        script.On<TKVDbsEditAPDlgForm>([&](TKVDbsEditAPDlgForm *d) {
            EXPECT_EQ(d->ComPortChooser->ComboBoxDevice->currentText(), pty.path);
            d->ComboBoxCOMPort->setCurrentIndex(3);
            EXPECT_EQ(d->ComPortChooser->PortName(), "COM3");
            EXPECT_EQ(d->ComPortChooser->ComboBoxDevice->currentText(), QString());
            d->ComPortChooser->ComboBoxDevice->setEditText("/dev/ttyUSB3");
            d->BtnCancel->click();
        });
        EXPECT_EQ(wrapper.Execute(false, type, com, port, ip, info, loc, url), mrCancel);
    }
    EXPECT_EQ(StoredComPortPath("COM3"), QString());

    // A TCP/IP connection maps no port: the chooser is off and OK stores nothing.
    {
        dbtest::ModalScript script;
        script.On<TKVDbsEditAPDlgForm>([&](TKVDbsEditAPDlgForm *d) {
            d->ComboBoxCOMPort->setCurrentIndex(2);
            d->ComPortChooser->ComboBoxDevice->setEditText("/dev/ttyUSB2");
            d->RadioTCP->setChecked(true);
            EXPECT_FALSE(d->ComPortChooser->isEnabled());
            for (auto *e : d->EditIp)
                e->setText("10");
            d->EditPort->setText("502");
            d->BtnOK->click();
        });
        EXPECT_EQ(wrapper.Execute(false, type, com, port, ip, info, loc, url), mrOk);
    }
    EXPECT_EQ(type, 3);
    EXPECT_EQ(StoredComPortPath("COM2"), QString());
    EXPECT_EQ(StoredComPortPath("Standard COM"), pty.path);

    // Emptied, the mapping goes.
    {
        dbtest::ModalScript script;
        script.On<TKVDbsEditAPDlgForm>([&](TKVDbsEditAPDlgForm *d) {
            d->ComPortChooser->ComboBoxDevice->setEditText("");
            d->BtnOK->click();
        });
        type = 0;
        com = 0;
        EXPECT_EQ(wrapper.Execute(false, type, com, port, ip, info, loc, url), mrOk);
    }
    EXPECT_FALSE(IsComPortMapped("Standard COM"));
}
