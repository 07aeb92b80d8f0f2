// The access-point and device edit dialogs under the offscreen platform:
// what they show, what they refuse and why, and what they hand back.

#include "ModalHelper.h"
#include "base/KVLocalization.h"
#include "devicedb/KVDbsEditAP.h"
#include "devicedb/KVDbsEditAPDlgUnit.h"
#include "devicedb/KVDbsEditDev.h"
#include "devicedb/KVDbsEditDevDlgUnit.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

// Switches the global language to English for one test. The destructor resets it even when an
// ASSERT leaves the test early, so the setting doesn't leak into the next one.
struct English {
    English() { CachedLanguage = kLangEnglish; }
    ~English() { CachedLanguage = kLangUnknown; }
};

// Clicks the radio button's indicator, as a user does.
void clickRadio(QRadioButton *r) { QTest::mouseClick(r, Qt::LeftButton, {}, QPoint(8, r->height() / 2)); }

// The text arrives as key presses, so input limits of the field act on it as they do for a user.
// An empty text just leaves the field empty.
void typeInto(QLineEdit *e, const QString &text) {
    e->selectAll();
    e->clear();
    QTest::keyClicks(e, text);
}

} // namespace

TEST(EditAPDialog, NewConnectionStartsLocalAndReturnsWithoutChecks) {
    English en;
    TKVDbsEditAPDlgForm dlg;
    dlg.SetDataForNew();
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), "Create new connection");
    EXPECT_TRUE(dlg.RadioUSB->isChecked());
    EXPECT_EQ(dlg.ComboBoxCOMPort->currentText(), "Standard COM");
    // Nine entries: "Standard COM" at position 0, then COM1 to COM8, so the position equals the
    // COM number.
    EXPECT_EQ(dlg.ComboBoxCOMPort->count(), 9);
    for (auto *e : dlg.EditIp) {
        EXPECT_EQ(e->text(), "0");
        EXPECT_FALSE(e->isEnabled());
    }
    EXPECT_EQ(dlg.EditPort->text(), "4040");
    EXPECT_FALSE(dlg.EditURL->isEnabled());
    // No modal script is set up because no message may appear: a local connection closes without
    // any check.
    dlg.BtnOK->click();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), mrOk);
    // The variables start with values the dialog would not return, which shows what GetData
    // writes. type and com go from 9 to 0 and ip is emptied, while port and url keep what they
    // held.
    uint8_t type = 9, com = 9;
    uint32_t port = 1;
    QString ip = "x", info, loc, url = "keep";
    dlg.GetData(type, com, port, ip, info, loc, url);
    EXPECT_EQ(type, 0);
    EXPECT_EQ(com, 0);
    EXPECT_TRUE(ip.isEmpty());
    EXPECT_EQ(port, 1u) << "untouched for a local port";
    EXPECT_EQ(url, "keep");
}

TEST(EditAPDialog, TcpEntriesAreCheckedWhenClosingWithOK) {
    English en;
    struct Case {
        QStringList ip;
        const char *port;
        const char *message; // empty: accepted
    } cases[] = {
        {{"255", "255", "255", "255"}, "65535", ""},
        {{"192", "168", "0", "1"}, "1", ""},
        {{"010", "001", "0", "07"}, "502", ""},
        {{"256", "1", "1", "1"}, "502", "The IP address is invalid!"},
        {{"1", "1", "1", ""}, "502", "The IP address is invalid!"},
        {{"10", "0", "0", "1"}, "0", "The port number is invalid! \r\n(valid range 1..65535)"},
        {{"10", "0", "0", "1"}, "65536", "The port number is invalid! \r\n(valid range 1..65535)"},
        {{"10", "0", "0", "1"}, "", "The port number is invalid! \r\n(valid range 1..65535)"},
    };
    for (const auto &c : cases) {
        // Every case gets a fresh dialog, so a refused entry can't affect the next one.
        TKVDbsEditAPDlgForm dlg;
        dlg.SetDataForNew();
        dlg.show();
        // TCP/IP has to be chosen before typing: the address and port fields start disabled, and a
        // disabled field takes no key presses.
        clickRadio(dlg.RadioTCP);
        ASSERT_TRUE(dlg.RadioTCP->isChecked());
        for (int i = 0; i < 4; ++i)
            typeInto(dlg.EditIp[i]->Edit(), c.ip[i]);
        typeInto(dlg.EditPort->Edit(), c.port);
        dbtest::ModalScript script;
        // An answer is prepared just for the cases that expect a message.
        if (*c.message)
            script.Answer("OK");
        dlg.BtnOK->click();
        const QString what = c.ip.join('.') + ":" + c.port;
        if (*c.message) {
            // One message, not two: each refused case has a single bad part, and the dialog stays
            // open so that it can be corrected.
            ASSERT_EQ(script.messages.size(), 1) << what.toStdString();
            EXPECT_EQ(script.messages[0], c.message) << what.toStdString();
            EXPECT_TRUE(dlg.isVisible()) << what.toStdString();
        } else {
            EXPECT_FALSE(dlg.isVisible()) << what.toStdString();
            uint8_t type = 0, com = 0;
            uint32_t port = 0;
            QString ip, info, loc, url;
            dlg.GetData(type, com, port, ip, info, loc, url);
            EXPECT_EQ(type, 3);
            QStringList plain;
            for (const QString &p : c.ip)
                plain << QString::number(p.toInt());
            EXPECT_EQ(ip, plain.join('.')) << "numbers in plain decimal";
            EXPECT_EQ(port, QString(c.port).toUInt());
        }
    }
}

TEST(EditAPDialog, SwitchingKindsEnablesTheMatchingFields) {
    TKVDbsEditAPDlgForm dlg;
    dlg.SetDataForNew();
    dlg.show();
    clickRadio(dlg.RadioTCP);
    for (auto *e : dlg.EditIp)
        EXPECT_TRUE(e->isEnabled());
    EXPECT_TRUE(dlg.EditPort->isEnabled());
    EXPECT_FALSE(dlg.ComboBoxCOMPort->isEnabled());
    // The URL field stays disabled for TCP/IP too, just as it does for a local port.
    EXPECT_FALSE(dlg.EditURL->isEnabled());
    clickRadio(dlg.RadioUSB);
    for (auto *e : dlg.EditIp)
        EXPECT_FALSE(e->isEnabled());
    EXPECT_FALSE(dlg.EditPort->isEnabled());
    EXPECT_TRUE(dlg.ComboBoxCOMPort->isEnabled());
    // Cancel closes without any check, whatever the fields hold.
    clickRadio(dlg.RadioTCP);
    // Port 0 would be refused on OK, so closing without a message shows that Cancel skips the
    // check.
    typeInto(dlg.EditPort->Edit(), "0");
    dlg.BtnCancel->click();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), mrCancel);
}

TEST(EditAPDialog, EditingShowsTheStoredConnection) {
    English en;
    {
        TKVDbsEditAPDlgForm dlg;
        // Type 3 makes the dialog split the address into its four fields. The COM number 0 has no
        // bearing on what is shown for this kind.
        dlg.SetDataForEdit(3, 0, 502, "10.20.30.40", "Logger", "Well 7", "");
        EXPECT_EQ(dlg.windowTitle(), "View/edit connection");
        EXPECT_TRUE(dlg.RadioTCP->isChecked());
        const char *parts[] = {"10", "20", "30", "40"};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(dlg.EditIp[i]->text(), parts[i]);
        EXPECT_EQ(dlg.EditPort->text(), "502");
        EXPECT_TRUE(dlg.EditURL->text().isEmpty());
        EXPECT_FALSE(dlg.EditURL->isEnabled());
        EXPECT_EQ(dlg.EditInformation->text(), "Logger");
        EXPECT_EQ(dlg.EditLocation->text(), "Well 7");
    }
    {
        TKVDbsEditAPDlgForm dlg;
        dlg.SetDataForEdit(0, 5, 0, "", "Bench", "", "");
        EXPECT_TRUE(dlg.RadioUSB->isChecked());
        EXPECT_EQ(dlg.ComboBoxCOMPort->currentText(), "COM5");
        TKVDbsEditAPDlgForm beyond;
        beyond.SetDataForEdit(0, 12, 0, "", "", "", "");
        // A stored number past the end selects nothing, instead of falling back to "Standard COM"
        // or the nearest entry.
        EXPECT_EQ(beyond.ComboBoxCOMPort->currentIndex(), -1) << "the list ends at COM8";
    }
    // A stored address with a missing, non-numeric or empty part is refused by an exception while
    // the dialog is being filled, so a caller has to be ready for EKVConvertError before anything
    // is shown.
    for (const char *bad : {"1.2.3", "a.b.c.d", "1..2.3"}) {
        TKVDbsEditAPDlgForm dlg;
        EXPECT_THROW(dlg.SetDataForEdit(3, 0, 502, bad, "", "", ""), EKVConvertError) << bad;
    }
}

TEST(EditAPDialog, ExecuteHandsBackOnlyOnOK) {
    TKVDbsEditAP wrapper;
    uint8_t type = 3, com = 0;
    uint32_t port = 502;
    QString ip = "10.0.0.1", info = "old", loc = "L", url;
    {
        // The script has to be in place before Execute, which doesn't return until the dialog is
        // closed. The callback acts as the user meanwhile.
        dbtest::ModalScript script;
        script.On<TKVDbsEditAPDlgForm>([](TKVDbsEditAPDlgForm *d) {
            typeInto(d->EditInformation, "new");
            d->BtnCancel->click();
        });
        EXPECT_EQ(wrapper.Execute(false, type, com, port, ip, info, loc, url), mrCancel);
        // The variables are passed by reference, and Cancel has to leave them as they were even
        // though the field already held "new".
        EXPECT_EQ(info, "old");
    }
    {
        dbtest::ModalScript script;
        script.On<TKVDbsEditAPDlgForm>([](TKVDbsEditAPDlgForm *d) {
            clickRadio(d->RadioUSB);
            d->ComboBoxCOMPort->setCurrentIndex(3);
            typeInto(d->EditInformation, "new");
            d->BtnOK->click();
        });
        EXPECT_EQ(wrapper.Execute(false, type, com, port, ip, info, loc, url), mrOk);
        EXPECT_EQ(type, 0);
        EXPECT_EQ(com, 3);
        // Changing from TCP/IP to a local port also clears the old address, so no stale one goes
        // back to the caller.
        EXPECT_TRUE(ip.isEmpty());
        EXPECT_EQ(info, "new");
    }
}

TEST(EditDevDialog, SerialRangeDependsOnTheDeviceType) {
    English en;
    const QString loggerMsg = "Invalid input!\r\nEnter a value between 1 and 4095.";
    const QString otherMsg = "Invalid input!\r\nEnter a value between 1 and 65535.";
    struct Case {
        int listIndex; // 7 = MDL00, 8 = MDL01, 2 = KVL10, 0 = KVP10
        const char *serial;
        QString message; // empty: valid (then the change is confirmed)
    } cases[] = {
        {7, "4096", loggerMsg}, {8, "4096", loggerMsg}, {7, "4095", ""},        {7, "0", loggerMsg}, {2, "4096", ""},
        {2, "65535", ""},       {2, "0", otherMsg},     {0, "65536", otherMsg}, {0, "", otherMsg},
    };
    // The same number can be valid for one type and not for another: 4096 is refused at list
    // positions 7 and 8 but accepted at 2. The lower limit is 1 for both groups, and an empty
    // field counts as invalid.
    for (const auto &c : cases) {
        TKVDbsEditDevDlgForm dlg;
        dlg.SetData(true, 0, 0, "", "");
        dlg.show();
        // The type is picked after SetData and the number typed after that, so the range has to
        // come from the current selection and not from the type passed in.
        dlg.ComboBoxTypeID->setCurrentIndex(c.listIndex);
        typeInto(dlg.EditSerialID->Edit(), c.serial);
        dbtest::ModalScript script;
        // A valid entry brings up a box too, since the data differs from what SetData was given.
        // Every case therefore shows exactly one message, and the text tells whether it is the
        // question or the refusal.
        script.Answer(c.message.isEmpty() ? "Yes" : "OK");
        dlg.BtnOK->click();
        const std::string what = std::to_string(c.listIndex) + "/" + c.serial;
        ASSERT_EQ(script.messages.size(), 1) << what;
        if (c.message.isEmpty()) {
            EXPECT_TRUE(script.messages[0].startsWith("The data was changed!")) << what;
            EXPECT_FALSE(dlg.isVisible()) << what;
            EXPECT_EQ(dlg.result(), mrOk) << what;
        } else {
            EXPECT_EQ(script.messages[0], c.message) << what;
            EXPECT_TRUE(dlg.isVisible()) << what;
        }
    }
}

TEST(EditDevDialog, ChangesAreConfirmedUnchangedDataClosesAtOnce) {
    English en;
    {
        TKVDbsEditDevDlgForm dlg;
        dlg.SetData(false, 1, 1234, "Brunnen", "Nord");
        dlg.show();
        EXPECT_EQ(dlg.windowTitle(), "View/edit device data");
        // Type 1 stands at position 2 of the type list.
        EXPECT_EQ(dlg.ComboBoxTypeID->currentIndex(), 2);
        dbtest::ModalScript script;
        dlg.BtnOK->click();
        EXPECT_TRUE(script.messages.isEmpty());
        EXPECT_EQ(dlg.result(), mrOk);
    }
    // "Yes" closes with OK, "No" closes and drops the change as mrCancel, and "Cancel" returns to
    // the open dialog. In that last case the result is not compared, because the dialog hasn't
    // finished.
    struct Case {
        const char *answer;
        bool open;
        int result;
    } cases[] = {{"Yes", false, mrOk}, {"No", false, mrCancel}, {"Cancel", true, 0}};
    for (const auto &c : cases) {
        TKVDbsEditDevDlgForm dlg;
        dlg.SetData(false, 1, 1234, "Brunnen", "Nord");
        dlg.show();
        typeInto(dlg.EditDescription, "Brunnen 2");
        dbtest::ModalScript script;
        script.Answer(c.answer);
        dlg.BtnOK->click();
        EXPECT_EQ(script.messages.size(), 1) << c.answer;
        EXPECT_EQ(dlg.isVisible(), c.open) << c.answer;
        if (!c.open) {
            EXPECT_EQ(dlg.result(), c.result) << c.answer;
        }
    }
}

TEST(EditDevDialog, DescriptionTakesNoMoreThanTheFileStores) {
    English en;
    TKVDbsEditDevDlgForm dlg;
    dlg.SetData(true, 0, 0, "", "");
    dlg.show();
    // The field stops at 32 characters, the length to which the device table cuts a description,
    // so nothing the user sees typed is lost on saving.
    QTest::keyClicks(dlg.EditDescription, QString(40, 'x'));
    EXPECT_EQ(dlg.EditDescription->text().size(), 32);
    QTest::keyClicks(dlg.EditInformation, QString(70, 'y'));
    EXPECT_EQ(dlg.EditInformation->text().size(), 64);
    const auto *label = dlg.findChild<QLabel *>();
    Q_UNUSED(label);
    // The label is searched for by its text, which includes the & that marks the shortcut letter.
    // The limit it promises has to match the 32 checked above.
    bool promised32 = false;
    for (const QLabel *l : dlg.findChildren<QLabel *>())
        promised32 = promised32 || l->text() == "D&escription (max. 32 characters)";
    EXPECT_TRUE(promised32);
}

TEST(EditDevDialog, UnknownStoredTypeSurvivesAnUnchangedDialog) {
    TKVDbsEditDev wrapper;
    // Type 16 is shown as position 0, which stands for type 9. Reading the list back blindly would
    // turn 16 into 9, so the stored type must stay unless the selection changes. Picking position
    // 2 is such a change and gives type 1.
    struct Case {
        int pickIndex; // -1: leave the type list alone
        uint8_t expected;
    } cases[] = {{-1, 16}, {2, 1}};
    for (const auto &c : cases) {
        uint8_t type = 16; // not in the list: shown as its first entry
        uint16_t serial = 77;
        QString desc = "old", info;
        dbtest::ModalScript script;
        script.On<TKVDbsEditDevDlgForm>([c](TKVDbsEditDevDlgForm *d) {
            EXPECT_EQ(d->ComboBoxTypeID->currentIndex(), 0);
            if (c.pickIndex >= 0)
                d->ComboBoxTypeID->setCurrentIndex(c.pickIndex);
            // The changed description makes OK ask for confirmation, which the "Yes" below
            // answers. It also shows that other edits are handed back while the type is kept.
            typeInto(d->EditDescription, "new");
            d->BtnOK->click();
        });
        script.Answer("Yes");
        EXPECT_EQ(wrapper.Execute(false, type, serial, desc, info), mrOk);
        EXPECT_EQ(type, c.expected) << c.pickIndex;
        EXPECT_EQ(desc, "new");
        EXPECT_EQ(serial, 77);
    }
    // A new device starts at the first entry and takes it.
    uint8_t type = 0;
    uint16_t serial = 0;
    QString desc, info;
    dbtest::ModalScript script;
    script.On<TKVDbsEditDevDlgForm>([](TKVDbsEditDevDlgForm *d) {
        // This test doesn't set a language, so the expected title is taken through LangText and
        // fits whichever one is active.
        EXPECT_EQ(d->windowTitle(), LangText("Neues Gerät anlegen", "Create new device"));
        // A new device starts with serial number 0, which the range check refuses, so a valid
        // number has to be typed before OK.
        typeInto(d->EditSerialID->Edit(), "12");
        d->BtnOK->click();
    });
    script.Answer("Yes");
    EXPECT_EQ(wrapper.Execute(true, type, serial, desc, info), mrOk);
    EXPECT_EQ(type, 9);
    EXPECT_EQ(serial, 12);
}
