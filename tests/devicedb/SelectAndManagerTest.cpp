// The device selection dialog and the manager window, driven like a user
// drives them, against a database in a private setup folder.

#include "ModalHelper.h"
#include "base/KVLocalization.h"
#include "devicedb/KVDbsEditAPDlgUnit.h"
#include "devicedb/KVDbsEditDevDlgUnit.h"
#include "devicedb/KVDbsManager.h"
#include "devicedb/KVDbsModule.h"
#include "devicedb/KVDbsSelectDev.h"
#include "devicedb/KVDbsSelectDevDlg.h"
#include "tests/common/TestEnv.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QHeaderView>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>

using limnoro::test::IsolatedHome;

namespace {

// Drives the selection dialog and the manager window with clicks and key presses, then checks the
// tables and, in several tests, the files as a second module reads them. Modal steps are queued in
// a ModalScript before the call or click that opens the window, because that call returns only
// when the window has closed. Window and test share the same tables, so the cursor, filter and
// link a test sets beforehand decide what the window shows and changes. Tests that compare
// translated texts hold an English guard for their whole length.
struct English {
    English() { CachedLanguage = kLangEnglish; }
    ~English() { CachedLanguage = kLangUnknown; }
};

// A file that cannot be opened gives an empty array, the same as an empty file.
QByteArray readFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Old text is removed first, because the key presses only insert. They pass through the edit's own
// key handling, which setText would bypass.
void typeInto(QLineEdit *e, const QString &text) {
    e->selectAll();
    e->clear();
    QTest::keyClicks(e, text);
}

// The click goes near the left edge, onto the round indicator, because a radio button stretched
// wider than its text ignores clicks in the empty part.
void clickRadio(QRadioButton *r) { QTest::mouseClick(r, Qt::LeftButton, {}, QPoint(8, r->height() / 2)); }

// A database with the default rows, a TCP/IP access point 2 and three more
// devices (serials 300, 100, 200) on the default access point.
struct Db {
    // The order of these members matters: setup is built from home, and db is destroyed before the
    // folder it works in.
    IsolatedHome home;
    QString setup = home.path("setup/");
    TKVDbsModul db;
    Db() {
        QDir().mkpath(setup);
        db.LoadFromFile(setup);
        TClientDataSet *ap = db.APDataSet;
        ap->Append();
        ap->FieldByName("AccessType")->SetAsInteger(3);
        ap->FieldByName("AccessTypeStr")->SetAsString("TCPIP");
        ap->FieldByName("AccessIP")->SetAsString("10.0.0.9");
        ap->FieldByName("AccessPort")->SetAsInteger(502);
        ap->FieldByName("Information")->SetAsString("Net");
        ap->Post();
        // The access point just posted is number 2, while the devices below belong to point 1.
        // They are therefore added with the device table detached from the current access point.
        db.RemoveDeviceLink();
        // The serials are out of order on purpose of comparison: insertion order 300, 100, 200
        // differs from both sorted orders.
        for (int serial : {300, 100, 200}) {
            TClientDataSet *dev = db.DEVDataSet;
            dev->Append();
            dev->FieldByName("TypeID")->SetAsInteger(58);
            dev->FieldByName("TypeIDStr")->SetAsString("MDL00");
            dev->FieldByName("SerialID")->SetAsInteger(serial);
            dev->FieldByName("Description")->SetAsString(QString("dev %1").arg(serial));
            dev->FieldByName("AccessPoint")->SetAsInteger(1);
            dev->FieldByName("AccessType")->SetAsInteger(0);
            dev->Post();
        }
        // Saved now, so that tests can compare the files byte by byte or load them again.
        db.SaveToFile();
    }
    QString apFile() const { return setup + "dbs_AP.xml"; }
    QString devFile() const { return setup + "dbs_DEV.xml"; }
    // "serial:accessPoint:accessType" of every device, by serial.
    QStringList devices() {
        QStringList out;
        // Remembers whether the link was in place, so that a caller who had removed it does not
        // get it back.
        TDataSource *master = db.DEVDataSet->MasterSource();
        db.RemoveDeviceLink();
        // This moves the device table's cursor, and a filter that is switched on still hides rows
        // here.
        for (db.DEVDataSet->First(); !db.DEVDataSet->Eof(); db.DEVDataSet->Next())
            out << QString("%1:%2:%3")
                       .arg(db.DEVDataSet->FieldByName("SerialID")->AsInteger())
                       .arg(db.DEVDataSet->FieldByName("AccessPoint")->AsInteger())
                       .arg(db.DEVDataSet->FieldByName("AccessType")->AsInteger());
        if (master)
            db.RestoreDeviceLink();
        // The sort is by text, not by number: 1000 would come before 200. The serials 0, 100, 200
        // and 300 come out the same either way.
        out.sort();
        return out;
    }
    // On success the table stays on the record found, which makes it the current access point for
    // the windows. On failure it is left at its end, so callers assert the result.
    bool gotoAP(int index) {
        TClientDataSet *ap = db.APDataSet;
        for (ap->First(); !ap->Eof(); ap->Next())
            if (ap->FieldByName("Index")->AsInteger() == index)
                return true;
        return false;
    }
};

} // namespace

TEST(SelectDevDialog, SelectedDevicesAreAssignedToTheCurrentAccessPoint) {
    Db d;
    // Execute is given no access point; it assigns to the one the table stands on.
    ASSERT_TRUE(d.gotoAP(2));
    // Hides devices already on point 2. None are yet, so the dialog lists all four.
    d.db.DEVDataSet->SetFilter("AccessPoint<>2");
    d.db.DEVDataSet->SetFiltered(true);
    QFile::remove(d.devFile()); // written again by the assignment
    TKVDbsSelectDev select;
    dbtest::ModalScript script;
    script.On<TKVDbsSelectDevDlgForm>([](TKVDbsSelectDevDlgForm *dlg) {
        EXPECT_FALSE(dlg->BtnSkip->isVisible());
        // The dialog is 428 high without the skip button and 468 with it, 40 more, as the skip
        // case below checks.
        EXPECT_EQ(dlg->height(), 428);
        EXPECT_EQ(dlg->DBGridDev->model()->rowCount(), 4);
        // The current row comes selected; click row 1, ctrl-click rows 2
        // and 3, as a user picks several devices.
        EXPECT_EQ(dlg->DBGridDev->SelectedCount(), 1);
        // The plain click on row 1 replaces the initial selection of row 0, and the two
        // ctrl-clicks add to it. Three rows are selected, and the device with serial 0 is left
        // out.
        for (int row : {1, 2, 3}) {
            const QRect r = dlg->DBGridDev->visualRect(dlg->DBGridDev->model()->index(row, 1));
            QTest::mouseClick(dlg->DBGridDev->viewport(), Qt::LeftButton,
                              row == 1 ? Qt::NoModifier : Qt::ControlModifier, r.center());
        }
        EXPECT_EQ(dlg->DBGridDev->SelectedCount(), 3);
        // Runs the timer's handler directly, so that OK is enabled without waiting for the next
        // tick.
        dlg->SelectTimerTimer();
        EXPECT_TRUE(dlg->BtnOK->isEnabled());
        dlg->BtnOK->click();
    });
    EXPECT_EQ(select.Execute(&d.db, "Assign", "Pick", "Assign", false), mrOk);
    EXPECT_TRUE(script.Done());
    // With the filter still on, the devices now on point 2 would be missing from the list.
    d.db.DEVDataSet->SetFiltered(false);
    // Assigning changes two fields: the access point becomes 2 and the access type is taken over
    // from that point, 3 for TCP/IP. Serial 0 keeps 1 and 0.
    EXPECT_EQ(d.devices(), QStringList({"0:1:0", "100:2:3", "200:2:3", "300:2:3"}));
    // Both files were written.
    TKVDbsModul again;
    // The device file was removed before the dialog ran, so finding three devices on point 2 here
    // proves that the assignment wrote it.
    again.LoadFromFile(d.setup);
    again.RemoveDeviceLink();
    int onTwo = 0;
    for (again.DEVDataSet->First(); !again.DEVDataSet->Eof(); again.DEVDataSet->Next())
        onTwo += again.DEVDataSet->FieldByName("AccessPoint")->AsInteger() == 2;
    EXPECT_EQ(onTwo, 3);
}

TEST(SelectDevDialog, TheAssignedConnectionIsShownWhole) {
    // A logger on the simulator's TCP/IP access point: the chooser is
    // widened so that its connection text is not cut.
    Db d;
    ASSERT_TRUE(d.gotoAP(2));
    d.db.APDataSet->Edit();
    d.db.APDataSet->FieldByName("Information")->SetAsString("mdl_sim");
    d.db.APDataSet->FieldByName("AccessIP")->SetAsString("127.0.0.1");
    d.db.APDataSet->FieldByName("AccessPort")->SetAsInteger(5000);
    d.db.APDataSet->Post();
    TClientDataSet *dev = d.db.DEVDataSet;
    // The device table must not follow the current access point while a row is added with its own
    // AccessPoint value.
    d.db.RemoveDeviceLink();
    dev->Append();
    dev->FieldByName("TypeID")->SetAsInteger(58);
    dev->FieldByName("TypeIDStr")->SetAsString("MDL00");
    dev->FieldByName("SerialID")->SetAsInteger(1234);
    dev->FieldByName("AccessPoint")->SetAsInteger(2);
    dev->FieldByName("AccessType")->SetAsInteger(3);
    dev->Post();
    d.db.SaveToFile();
    d.db.RestoreDeviceLink();
    TKVDbsSelectDev select;
    dbtest::ModalScript script;
    script.On<TKVDbsSelectDevDlgForm>([](TKVDbsSelectDevDlgForm *dlg) {
        QAbstractItemModel *m = dlg->DBGridDev->model();
        const int last = m->columnCount() - 1;
        const QFontMetrics fm(dlg->DBGridDev->font());
        // Sums the widths of all columns and finds the widest text in the last one, measured in
        // the grid's own font.
        int columns = 0, longest = 0;
        for (int c = 0; c <= last; ++c)
            columns += dlg->DBGridDev->columnWidth(c);
        for (int r = 0; r < m->rowCount(); ++r)
            longest = std::max(longest, fm.horizontalAdvance(m->index(r, last).data().toString()));
        // Makes sure the text is long enough to put the widening to the test; a short one would
        // fit anyway. The failing text is printed.
        EXPECT_GT(longest, 170) << m->index(m->rowCount() - 1, last).data().toString().toStdString();
        // The column needs 6 pixels beyond its text: a text 250 wide needs at least 256.
        EXPECT_GE(dlg->DBGridDev->columnWidth(last), longest + 6);
        // The grid's viewport holds all the columns: no text is cut at the
        // dialog's edge.
        EXPECT_GE(dlg->DBGridDev->viewport()->width(), columns);
        dlg->BtnCancel->click();
    });
    d.db.DEVDataSet->SetFiltered(false);
    EXPECT_EQ(select.Execute(&d.db, "Assign", "Pick", "Assign", false), mrCancel);
    EXPECT_TRUE(script.Done());
}

// Each case closes the dialog in a different way without an assignment. All must leave the tables
// and both files as they were, and only skip returns mrYes.
TEST(SelectDevDialog, CancelSkipAndEmptyOKChangeNothing) {
    struct Case {
        const char *what;
        int expected;
        std::function<void(TKVDbsSelectDevDlgForm *)> act;
    } cases[] = {
        {"cancel", mrCancel, [](TKVDbsSelectDevDlgForm *dlg) { dlg->BtnCancel->click(); }},
        {"skip", mrYes,
         [](TKVDbsSelectDevDlgForm *dlg) {
             EXPECT_TRUE(dlg->BtnSkip->isVisible());
             EXPECT_EQ(dlg->height(), 468);
             dlg->BtnSkip->click();
         }},
        {"OK without selection", mrCancel,
         [](TKVDbsSelectDevDlgForm *dlg) {
             dlg->DBGridDev->clearSelection();
             // Closes with mrOk while nothing is selected. Execute must turn that into mrCancel.
             dlg->done(mrOk); // the OK button before the timer has disabled it
         }},
        {"double click beside the rows", mrCancel,
         [](TKVDbsSelectDevDlgForm *dlg) {
             dlg->DBGridDev->clearSelection();
             // Three pixels above the lower edge of the viewport, which lies below the four rows,
             // so the double click hits none of them.
             const QPoint below(20, dlg->DBGridDev->viewport()->height() - 3);
             QTest::mouseDClick(dlg->DBGridDev->viewport(), Qt::LeftButton, {}, below);
         }},
    };
    for (const auto &c : cases) {
        // A fresh database for each case, so that a change made by one cannot hide or cause a
        // failure in the next.
        Db d;
        ASSERT_TRUE(d.gotoAP(2));
        const QByteArray apBefore = readFile(d.apFile()), devBefore = readFile(d.devFile());
        TKVDbsSelectDev select;
        dbtest::ModalScript script;
        script.On<TKVDbsSelectDevDlgForm>(c.act);
        // The last argument shows the skip button and is true only for the skip case. The name is
        // wrapped in a std::string so that the text is compared and not the pointer.
        EXPECT_EQ(select.Execute(&d.db, "c", "t", "OK", std::string(c.what) == "skip"), c.expected) << c.what;
        EXPECT_EQ(d.devices(), QStringList({"0:1:0", "100:1:0", "200:1:0", "300:1:0"})) << c.what;
        // Comparing bytes also catches a rewrite that kept the records but changed the file.
        EXPECT_EQ(readFile(d.apFile()), apBefore) << c.what;
        EXPECT_EQ(readFile(d.devFile()), devBefore) << c.what;
    }
}

TEST(SelectDevDialog, TitleClickSortsBySerialNumber) {
    Db d;
    d.db.RemoveDeviceLink();
    TKVDbsSelectDevDlgForm dlg(nullptr, &d.db);
    // The dialog is set up by hand and shown without a modal loop, so the test can click it
    // directly and needs no script.
    dlg.Bind(d.db.DEVDataSource);
    dlg.SetData("c", "t", "OK", true, false);
    dlg.show();
    auto serials = [&] {
        QStringList out;
        for (int r = 0; r < dlg.DBGridDev->model()->rowCount(); ++r)
            out << dlg.DBGridDev->model()->index(r, 1).data().toString();
        return out;
    };
    auto *header = dlg.DBGridDev->horizontalHeader();
    // Column 1 holds the serial number, the same column that serials() reads.
    const QPoint serialTitle(header->sectionViewportPosition(1) + 5, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, serialTitle);
    EXPECT_EQ(serials(), QStringList({"0", "100", "200", "300"}));
    // A second click on the same title reverses the order.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, serialTitle);
    EXPECT_EQ(serials(), QStringList({"300", "200", "100", "0"}));
}

TEST(DbsManager, FirstStartShowsTheDefaultRows) {
    English en;
    IsolatedHome home;
    const QString setup = home.path("setup/");
    QDir().mkpath(setup);
    TKVDbsModul db;
    // The folder is empty, so loading supplies one device and one access point, the rows checked
    // below.
    db.LoadFromFile(setup);
    TKVDbsManagerForm m(nullptr, &db);
    m.show();
    EXPECT_EQ(m.windowTitle(), "Devices and connections");
    EXPECT_EQ(m.Pages->currentIndex(), 0);
    auto *model = m.DBGridDev->model();
    ASSERT_EQ(model->rowCount(), 1);
    EXPECT_EQ(model->index(0, 0).data().toString(), "KVP10");
    EXPECT_EQ(model->index(0, 1).data().toString(), "0");
    EXPECT_EQ(model->index(0, 2).data().toString(), "Standard Sonde");
    // This text joins the access point's name, its type and its port. It stays German under the
    // English guard, unlike the window title.
    EXPECT_EQ(model->index(0, 4).data().toString(), "Lokale Schnittstelle [USB] (Standard COM)");
    EXPECT_TRUE(m.BtnEditDevice->isEnabled());

    m.Pages->setCurrentIndex(1);
    auto *ap = m.DBGridAP->model();
    ASSERT_EQ(ap->rowCount(), 1);
    EXPECT_EQ(ap->index(0, 0).data().toString(), "1");
    EXPECT_EQ(ap->index(0, 1).data().toString(), "USB");
    EXPECT_EQ(ap->index(0, 2).data().toString(), "Lokale Schnittstelle");
    EXPECT_EQ(ap->index(0, 3).data().toString(), "Standard");
    // The default connection cannot be deleted, since devices fall back to it when their own
    // connection is removed.
    EXPECT_FALSE(m.BtnDelAP->isEnabled());
    EXPECT_FALSE(m.BtnUnlink->isEnabled()) << "the default point's devices cannot be unassigned";
    EXPECT_EQ(m.LabelCOM->text(), "Standard COM");
    // isVisibleTo asks whether the panel would show inside this window, whatever the state of the
    // window itself.
    EXPECT_TRUE(m.PanelCOM->isVisibleTo(&m));
    EXPECT_FALSE(m.PanelIP->isVisibleTo(&m));
    EXPECT_EQ(m.DBGridLinks->model()->rowCount(), 1);
}

TEST(DbsManager, CreateLinkUnlinkAndDeleteThroughTheWindow) {
    English en;
    Db d;
    TKVDbsManagerForm m(nullptr, &d.db);
    m.show();
    m.Pages->setCurrentIndex(1);

    // A new TCP/IP connection with port 502.
    {
        dbtest::ModalScript script;
        script.On<TKVDbsEditAPDlgForm>([](TKVDbsEditAPDlgForm *dlg) {
            clickRadio(dlg->RadioTCP);
            const char *ip[] = {"192", "168", "5", "7"};
            for (int i = 0; i < 4; ++i)
                typeInto(dlg->EditIp[i]->Edit(), ip[i]);
            typeInto(dlg->EditPort->Edit(), "502");
            typeInto(dlg->EditInformation, "Pump house");
            dlg->BtnOK->click();
        });
        m.BtnNewAP->click();
        EXPECT_TRUE(script.Done());
    }
    TClientDataSet *ap = d.db.APDataSet;
    // Points 1 and 2 exist, so the new one gets 3, and the table must be standing on it when the
    // dialog has closed.
    EXPECT_EQ(ap->FieldByName("Index")->AsInteger(), 3);
    EXPECT_EQ(m.DBGridAP->model()->index(m.DBGridAP->currentIndex().row(), 1).data().toString(), "TCPIP");
    EXPECT_TRUE(m.PanelIP->isVisibleTo(&m));
    EXPECT_FALSE(m.PanelCOM->isVisibleTo(&m));
    EXPECT_EQ(m.LabelIP->text(), "192.168.5.7");
    EXPECT_EQ(m.LabelPort->text(), "502");
    // Without assigned devices the area shows another widget in place of the grid.
    EXPECT_FALSE(m.LinkArea->currentWidget() == m.DBGridLinks) << "no assignment yet";
    EXPECT_TRUE(m.BtnDelAP->isEnabled());

    // Assign two devices; the list offers only devices not on this point.
    {
        dbtest::ModalScript script;
        script.On<TKVDbsSelectDevDlgForm>([](TKVDbsSelectDevDlgForm *dlg) {
            EXPECT_EQ(dlg->windowTitle(), "Assignment to Pump house [IP] (192.168.5.7, Port 502)");
            // All four devices are still on point 1, so none is held back from the list for point
            // 3.
            EXPECT_EQ(dlg->DBGridDev->model()->rowCount(), 4);
            // Selects row 1 alone, dropping the initial selection; the ctrl-click then adds row 2,
            // which makes two devices.
            dlg->DBGridDev->selectRow(1);
            const QRect r = dlg->DBGridDev->visualRect(dlg->DBGridDev->model()->index(2, 0));
            QTest::mouseClick(dlg->DBGridDev->viewport(), Qt::LeftButton, Qt::ControlModifier, r.center());
            // OK follows the selection on the dialog's timer.
            EXPECT_TRUE(QTest::qWaitFor([&] { return dlg->BtnOK->isEnabled(); }, 30000));
            dlg->BtnOK->click();
        });
        m.BtnLink->click();
        EXPECT_TRUE(script.Done());
    }
    EXPECT_EQ(m.DBGridLinks->model()->rowCount(), 2);
    EXPECT_TRUE(m.BtnUnlink->isEnabled());
    EXPECT_EQ(d.db.DEVDataSet->FieldByName("AccessPointStr")->AsString(), "Pump house [IP] (192.168.5.7, Port 502)");
    {
        dbtest::ModalScript script;
        script.On<TKVDbsSelectDevDlgForm>([](TKVDbsSelectDevDlgForm *dlg) {
            // Four devices less the two now on point 3.
            EXPECT_EQ(dlg->DBGridDev->model()->rowCount(), 2) << "the assigned two are not offered again";
            dlg->BtnCancel->click();
        });
        m.BtnLink->click();
    }

    // Remove one assignment: back on the default point, as a local device.
    m.BtnUnlink->click();
    EXPECT_EQ(m.DBGridLinks->model()->rowCount(), 1);
    QStringList devs = d.devices();
    // The filter matches part of the text, so ":3:3" finds entries such as "100:3:3", on point 3
    // with type 3.
    EXPECT_EQ(devs.filter(":3:3").size(), 1);
    // Two devices were never assigned and one has just come back, which makes three on the default
    // point.
    EXPECT_EQ(devs.filter(":1:0").size(), 3);

    // Delete the connection: its device returns to the default point.
    {
        dbtest::ModalScript script;
        script.Answer("Yes");
        m.BtnDelAP->click();
        // value(0) gives an empty string if no box appeared, so the check fails instead of reading
        // past the end of the list.
        EXPECT_EQ(script.messages.value(0), "Do you really want to delete the connection?");
    }
    // The deletion must move the last assigned device back as well, with its type reset to 0.
    EXPECT_EQ(d.devices().filter(":1:0").size(), 4);

    // Delete a device on the devices tab (No first, then Yes).
    m.Pages->setCurrentIndex(0);
    EXPECT_EQ(m.DBGridDev->model()->rowCount(), 4);
    {
        dbtest::ModalScript script;
        script.Answer("No");
        m.BtnDelDevice->click();
        EXPECT_EQ(m.DBGridDev->model()->rowCount(), 4);
        // Queued only after the first box has closed, so each click has one answer waiting for it.
        script.Answer("Yes");
        m.BtnDelDevice->click();
        EXPECT_EQ(m.DBGridDev->model()->rowCount(), 3);
    }
    m.BtnOK->click();
    // The tables are closed before a second module opens the same files.
    d.db.CloseTables();

    // The next start shows the same data.
    TKVDbsModul next;
    next.LoadFromFile(d.setup);
    next.RemoveDeviceLink();
    EXPECT_EQ(next.DEVDataSet->RecordCount(), 3);
    // Points 1 and 2 remain, as point 3 was deleted.
    EXPECT_EQ(next.APDataSet->RecordCount(), 2);
    // Matches any device that still refers to another point than the default one; there must be
    // none.
    next.DEVDataSet->SetFilter("AccessPoint<>1");
    next.DEVDataSet->SetFiltered(true);
    EXPECT_EQ(next.DEVDataSet->RecordCount(), 0);
}

TEST(DbsManager, NewAndEditedDevicesAndConnectionsAreWritten) {
    English en;
    Db d;
    TKVDbsManagerForm m(nullptr, &d.db);
    m.show();
    {
        dbtest::ModalScript script;
        script.On<TKVDbsEditDevDlgForm>([](TKVDbsEditDevDlgForm *dlg) {
            dlg->ComboBoxTypeID->setCurrentIndex(2); // KVL10
            typeInto(dlg->EditSerialID->Edit(), "4711");
            typeInto(dlg->EditDescription, "Well north");
            dlg->BtnOK->click();
        });
        // Creating the device opens two modal windows in turn, the dialog and then a message box,
        // so the steps are queued in that order.
        script.Answer("Yes");
        m.BtnNewDevice->click();
        EXPECT_TRUE(script.Done());
    }
    {
        // The manager is still open here, so the new device must have been written at once and not
        // on closing.
        TKVDbsModul reread;
        reread.LoadFromFile(d.setup);
        reread.RemoveDeviceLink();
        reread.DEVDataSet->Last();
        EXPECT_EQ(reread.DEVDataSet->FieldByName("TypeIDStr")->AsString(), "KVL10");
        EXPECT_EQ(reread.DEVDataSet->FieldByName("SerialID")->AsInteger(), 4711);
        // The dialog step chose no connection, so the device lands on the default point.
        EXPECT_EQ(reread.DEVDataSet->FieldByName("AccessPoint")->AsInteger(), 1);
    }
    // Editing connection 2 (TCP/IP) into a local port clears address and
    // port, and its devices become local ones.
    d.db.RemoveDeviceLink();
    d.db.DEVDataSet->First();
    d.db.DEVDataSet->Edit();
    d.db.DEVDataSet->FieldByName("AccessPoint")->SetAsInteger(2);
    d.db.DEVDataSet->FieldByName("AccessType")->SetAsInteger(3);
    d.db.DEVDataSet->Post();
    m.Pages->setCurrentIndex(1);
    // The edit button works on the current access point, so the table must stand on 2 before the
    // click.
    ASSERT_TRUE(d.gotoAP(2));
    {
        dbtest::ModalScript script;
        script.On<TKVDbsEditAPDlgForm>([](TKVDbsEditAPDlgForm *dlg) {
            EXPECT_EQ(dlg->EditIp[3]->text(), "9");
            clickRadio(dlg->RadioUSB);
            // Entry 2 of the list is COM2, as the connection text checked below shows.
            dlg->ComboBoxCOMPort->setCurrentIndex(2);
            dlg->BtnOK->click();
        });
        m.BtnEditAP->click();
        EXPECT_TRUE(script.Done());
    }
    TClientDataSet *ap = d.db.APDataSet;
    ASSERT_TRUE(d.gotoAP(2));
    EXPECT_EQ(ap->FieldByName("AccessType")->AsInteger(), 0);
    EXPECT_EQ(ap->FieldByName("AccessTypeStr")->AsString(), "USB");
    EXPECT_TRUE(ap->FieldByName("AccessIP")->AsString().isEmpty());
    EXPECT_EQ(ap->FieldByName("AccessPort")->AsInteger(), 0);
    EXPECT_EQ(ap->FieldByName("AccessStr")->AsString(), "Net [USB] (COM2)");
    // The device stays on point 2 and only its type changes, from 3 to 0.
    EXPECT_EQ(d.devices().filter(":2:0").size(), 1);
    m.BtnOK->click();
}

TEST(DbsManager, TablesOutliveAManagerThatWasNotClosed) {
    Db d;
    {
        TKVDbsManagerForm m(nullptr, &d.db);
        m.show();
    } // gone without closing: its handlers must not stay on the tables
    // Moving the cursors sets off whatever handlers the tables still have. One left behind by the
    // manager would now reach into a destroyed window.
    d.db.APDataSet->Next();
    d.db.DEVDataSet->First();
    // There is no value to compare; getting this far without a crash is the result.
    SUCCEED();
}
