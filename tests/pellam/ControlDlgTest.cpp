// The interval dialog of the Pellam program: the interval limits by user
// and probe, the interval it opens with, and the time checks.

#include "programs/pellam/ControlDlg.h"
#include "base/KVLocalization.h"
#include "base/KVTime.h"
#include "device/KVTarget.h"
#include "programs/pellam/DlgTools.h"
#include "tests/common/TestEnv.h"

#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimeEdit>
#include <gtest/gtest.h>

using namespace Pellam;

namespace {

// Runs the interval dialog against a hand-filled target, with no probe and no user. Each test sets
// the probe fields and the user kind, calls FormShow, fills the controls and steps through the
// notebook with BtnNextClick: page 0 takes the interval, page 1 the times, page 2 sums up. A
// refused page keeps its index and leaves its text in messages; an accepted run ends in
// target.WRITE.CTRL[0]. FormShow has to follow every change to the target or IsAdmin, because the
// units and the opening values depend on them.
class IntervalDialog : public ::testing::Test {
protected:
    void SetUp() override {
        CachedLanguage = kLangEnglish;
        target.MAIN.iTypeID = 9;
        target.MAIN.iVersion = 9100;
        target.Time.iActual = NowAsDevTime(false);
        dlg.Target = &target;
        dlg.OnMessage = [this](const QString &t, TMsgDlgType, TMsgDlgButtons) {
            messages << t;
            return int(mrOk);
        };
    }
    void TearDown() override { CachedLanguage = kLangUnknown; }
    limnoro::test::IsolatedHome home;
    TKVTarget target;
    TKVPellamNG_ControlForm dlg;
    QStringList messages;
};

} // namespace

// The unit is an index into a list that changes with probe and user: minutes, hours, then days and
// weeks if iHW_OPT_2 has 0x20, then seconds for an administrator. So index 2 means seconds in the
// first row but days under 0x20. Both sides of each upper limit are tried: 12 hours pass and 13
// fail; 2 weeks are exactly 14 days and pass, 3 weeks are 21 and fail.
TEST_F(IntervalDialog, IntervalLimitsByUserAndProbe) {
    struct Case {
        bool admin;
        uint8_t hwOpt2;
        int count, unit;
        bool accepted;
        const char *message;
    } cases[] = {
        {true, 0, 59, 2, true, nullptr},   // seconds entry of an administrator
        {true, 0x20, 1, 4, true, nullptr}, // the seconds entry follows the weeks
        {true, 0, 0, 2, false, "The measurement interval must be at least 1 second"},
        {true, 0, 0, 0, false, "The measurement interval must be at least 1 second"},
        {false, 0, 0, 0, false, "The measurement interval must be at least 1 minute"},
        {false, 0, -5, 0, false, "The measurement interval must be at least 1 minute"},
        {false, 0, 12, 1, true, nullptr},
        {false, 0, 13, 1, false, "The largest time interval is 12 hours"},
        {false, 0x20, 2, 3, true, nullptr},
        {false, 0x20, 3, 3, false, "The largest time interval is 14 days"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " unit " << c.unit << " admin " << c.admin);
        // The fixture's list only grows, so without this a refusal would show up again in the next
        // case.
        messages.clear();
        target.MAIN.iHW_OPT_2 = c.hwOpt2;
        dlg.IsAdmin = c.admin;
        // Also brings the notebook back to page 0, since an accepted case leaves it on page 2.
        dlg.FormShow();
        dlg.EditDelta->setValue(c.count);
        dlg.DeltaUnit->SetIndex(c.unit);
        dlg.BtnNextClick();
        EXPECT_EQ(dlg.Notebook->currentIndex(), c.accepted ? 1 : 0);
        EXPECT_EQ(messages.join("|"), c.message ? QString(c.message) : QString());
        if (c.accepted) {
            // The times page is left as it opened, which gives Start 0 (at once) and an open end.
            dlg.BtnNextClick();
            ASSERT_EQ(dlg.Notebook->currentIndex(), 2);
            EXPECT_EQ(int64_t(target.WRITE.CTRL[0].DELTA), dlg.GetDelta());
            EXPECT_EQ(target.WRITE.CTRL[0].iOptions, 1);
            EXPECT_EQ(target.WRITE.CTRL[0].Start, 0u);
            EXPECT_EQ(target.WRITE.CTRL[0].Stop, kCtrlOpenEnd);
            // isVisibleTo answers for the button relative to the dialog, so the dialog itself need
            // not be on screen.
            EXPECT_TRUE(dlg.BtnOK->isVisibleTo(&dlg));
            EXPECT_EQ(dlg.LabelStart->text(), "immediately");
        }
    }
}

// An interval opens in the largest offered unit that divides it: 7200 s becomes 2 hours, not 120
// minutes, and 1209600 s becomes 2 weeks, not 14 days. 45 s needs the administrator's seconds
// entry; any other user gets the default of 1 minute.
TEST_F(IntervalDialog, OpensWithTheActiveIntervalOrTheStoredOne) {
    struct Case {
        uint32_t delta;
        uint8_t hwOpt2;
        bool admin;
        int count, unit;
    } cases
        [] =
            {
                {7200, 0, false, 2, 1},      {900, 0, false, 15, 0},
                {86400, 0, false, 1, 0}, // days are not offered: 1 minute
                {172800, 0x20, false, 2, 2}, {1209600, 0x20, false, 2, 3},
                {45, 0, true, 45, 2},        {45, 0x20, true, 45, 4},
                {45, 0, false, 1, 0},
            };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.delta);
        target.MAIN.iHW_OPT_2 = c.hwOpt2;
        dlg.IsAdmin = c.admin;
        target.READ.iActiveCtrl = 0;
        target.READ.CTRL[0].iOptions = 1;
        target.READ.CTRL[0].DELTA = c.delta;
        dlg.FormShow();
        EXPECT_EQ(dlg.EditDelta->value(), c.count);
        EXPECT_EQ(dlg.DeltaUnit->Index(), c.unit);
    }
    // No interval running: the stored interval, stored on OK.
    target.READ.CTRL[0].iOptions = 4;
    dlg.IsAdmin = false;
    target.MAIN.iHW_OPT_2 = 0;
    dlg.FormShow();
    EXPECT_EQ(dlg.EditDelta->value(), 1);
    EXPECT_EQ(dlg.DeltaUnit->Index(), 0);
    dlg.EditDelta->setValue(3);
    dlg.DeltaUnit->SetIndex(1);
    dlg.FormCloseOK();
    // A value that was never confirmed: FormShow must replace it with the stored 3 hours.
    dlg.EditDelta->setValue(9);
    dlg.FormShow();
    EXPECT_EQ(dlg.EditDelta->value(), 3);
    EXPECT_EQ(dlg.DeltaUnit->Index(), 1);
}

TEST_F(IntervalDialog, StartInThePastAndStopBeforeStartKeepTheTimesPage) {
    dlg.FormShow();
    EXPECT_TRUE(dlg.RadioStartNow->isChecked());
    EXPECT_FALSE(dlg.EditStartDate->isEnabled());
    dlg.EditDelta->setValue(30);
    dlg.BtnNextClick();
    ASSERT_EQ(dlg.Notebook->currentIndex(), 1);
    dlg.RadioStartAt->setChecked(true);
    EXPECT_TRUE(dlg.EditStartDate->isEnabled());
    // A start equal to the present second is in the past.
    const QDateTime now = QDateTime::currentDateTime();
    dlg.EditStartDate->setDate(now.date());
    dlg.EditStartTime->setTime(now.time().addSecs(-1));
    dlg.BtnNextClick();
    EXPECT_EQ(messages.join("|"), "Start time is in the past!");
    EXPECT_EQ(dlg.Notebook->currentIndex(), 1);
    messages.clear();
    // Both times now lie ahead, start in two days and stop in one, so only their order can be
    // refused.
    dlg.EditStartDate->setDate(now.date().addDays(2));
    dlg.RadioStopAt->setChecked(true);
    dlg.EditStopDate->setDate(now.date().addDays(1));
    dlg.BtnNextClick();
    EXPECT_EQ(messages.join("|"), "Stop time is before start time!");
    EXPECT_EQ(dlg.Notebook->currentIndex(), 1);
    messages.clear();
    dlg.EditStopDate->setDate(now.date().addDays(3));
    // Same time of day one date later, hence the difference of 86400 seconds below.
    dlg.EditStopTime->setTime(dlg.EditStartTime->time());
    dlg.BtnNextClick();
    ASSERT_EQ(dlg.Notebook->currentIndex(), 2);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(target.WRITE.CTRL[0].Stop - target.WRITE.CTRL[0].Start, 86400u);
    EXPECT_TRUE(dlg.LabelWrn->text().startsWith("Note: The current recording will be paused"));
    EXPECT_EQ(dlg.LabelStop->text(), DevTimeConfirmText(target.WRITE.CTRL[0].Stop, false));
    // Back and forth keeps the buttons right.
    dlg.BtnPrevClick();
    EXPECT_EQ(dlg.Notebook->currentIndex(), 1);
    EXPECT_FALSE(dlg.BtnOK->isVisibleTo(&dlg));
    // Old firmware: no stop, no checks.
    target.MAIN.iVersion = 4004;
    messages.clear();
    dlg.FormShow();
    EXPECT_TRUE(dlg.GroupStop->isHidden());
    dlg.BtnNextClick();
    // Set although its group is hidden, to show that the choice has no effect on the open end.
    dlg.RadioStopAt->setChecked(true);
    dlg.BtnNextClick();
    EXPECT_EQ(dlg.Notebook->currentIndex(), 2);
    EXPECT_EQ(target.WRITE.CTRL[0].Stop, kCtrlOpenEnd);
}
