// Choosing one device through the selection dialog, driven like a user.

#include "ModalHelper.h"
#include "base/KVLocalization.h"
#include "base/KVMessageBox.h"
#include "devicedb/KVDbsModule.h"
#include "devicedb/KVDbsSelectDevDlg.h"
#include "devicedb/KVDbsSelectDevSingle.h"
#include "tests/common/TestEnv.h"

#include <QDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The default rows and two loggers (serials 0x123 and 0x456) on access point 1.
struct SingleDb {
    limnoro::test::IsolatedHome home;
    // Members initialise in declaration order, so home must stay above setup, which takes its path
    // from it, and is destroyed only after db.
    QString setup = home.path("setup/");
    TKVDbsModul db;
    SingleDb() {
        QDir().mkpath(setup);
        db.LoadFromFile(setup);
        db.RemoveDeviceLink();
        // Append order matters: 0x456 goes in last, and the OK case expects that serial from the
        // bottom grid row.
        for (int serial : {0x123, 0x456}) {
            TClientDataSet *dev = db.DEVDataSet;
            dev->Append();
            dev->FieldByName("TypeID")->SetAsInteger(58);
            dev->FieldByName("TypeIDStr")->SetAsString("MDL00");
            dev->FieldByName("SerialID")->SetAsInteger(serial);
            dev->FieldByName("AccessPoint")->SetAsInteger(1);
            dev->FieldByName("AccessType")->SetAsInteger(0);
            dev->Post();
        }
    }
};

TEST(SelectDevSingle, OKReadsTheCurrentRowOtherResultsLeaveTheOutputs) {
    // One run of the dialog: skip is passed to Execute, act plays the user while the dialog is
    // open, and expected is the result Execute must return.
    struct Case {
        const char *what;
        bool skip;
        int expected;
        std::function<void(TKVDbsSelectDevDlgForm *)> act;
    };
    const std::vector<Case> cases = {
        {"OK on the last row", false, mrOk,
         [](TKVDbsSelectDevDlgForm *dlg) {
             EXPECT_FALSE(dlg->BtnSkip->isVisible());
             const int last = dlg->DBGridDev->model()->rowCount() - 1;
             // visualRect gives viewport coordinates, so the clicks go to the viewport and not to
             // the grid itself.
             const QRect r = dlg->DBGridDev->visualRect(dlg->DBGridDev->model()->index(last, 1));
             QTest::mouseClick(dlg->DBGridDev->viewport(), Qt::LeftButton, {}, r.center());
             // one row only: a ctrl-click on another does not add it
             const QRect r0 = dlg->DBGridDev->visualRect(dlg->DBGridDev->model()->index(0, 1));
             QTest::mouseClick(dlg->DBGridDev->viewport(), Qt::LeftButton, Qt::ControlModifier, r0.center());
             // Zero is accepted too, as a ctrl-click may leave no row selected.
             EXPECT_LE(dlg->DBGridDev->SelectedCount(), 1);
             // The ctrl-click may have moved the current row to row 0, so the last row is clicked
             // again before OK reads it.
             QTest::mouseClick(dlg->DBGridDev->viewport(), Qt::LeftButton, {}, r.center());
             // Calling the timer handler directly brings the buttons up to date without waiting
             // for the timer.
             dlg->SelectTimerTimer();
             EXPECT_TRUE(dlg->BtnOK->isEnabled());
             dlg->BtnOK->click();
         }},
        {"cancel", false, mrCancel, [](TKVDbsSelectDevDlgForm *dlg) { dlg->BtnCancel->click(); }},
        {"skip", true, mrYes,
         [](TKVDbsSelectDevDlgForm *dlg) {
             EXPECT_TRUE(dlg->BtnSkip->isVisible());
             dlg->BtnSkip->click();
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh database for each case keeps the current row of one from leaking into the next.
        SingleDb d;
        TKVDbsSelectDevSingle select;
        dbtest::ModalScript script;
        // The handler must be registered before Execute, which returns only once the dialog has
        // closed.
        script.On<TKVDbsSelectDevDlgForm>(c.act);
        // Start values differ from the 58, 0x456 and 1 of the chosen row, so an output written on
        // cancel or skip shows up.
        int32_t ap = -5, index = -5;
        uint16_t serial = 7;
        uint8_t type = 3;
        EXPECT_EQ(select.Execute(&d.db, "Logger", ap, index, serial, type, c.skip, "Choose", "One logger"), c.expected);
        EXPECT_TRUE(script.Done());
        if (c.expected == mrOk) {
            EXPECT_EQ(std::tuple(int(type), int(serial), ap), std::tuple(58, 0x456, 1));
            // This reads the dataset's current row, so it also requires the dataset to stand on
            // the chosen device after Execute.
            EXPECT_EQ(index, d.db.DEVDataSet->FieldByName("Index")->AsInteger());
            EXPECT_GT(index, 0);
        } else {
            EXPECT_EQ(std::tuple(ap, index, int(serial), int(type)), std::tuple(-5, -5, 7, 3));
        }
    }
}

} // namespace
