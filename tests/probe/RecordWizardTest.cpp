// The new-recording and control-job wizards driven without being shown:
// the page paths, the checks of interval, table and times, and what they
// write into the pending data set of the probe image.

#include "base/KVLocalization.h"
#include "base/KVTimeZone.h"
#include "base/KVValue.h"
#include "device/KVTarget.h"
#include "platform/KVRegistry.h"
#include "programs/probe/ControlDlg.h"
#include "programs/probe/OptionsEnv.h"
#include "programs/probe/RecordDlg.h"
#include "programs/probe/RecordWrnDlg.h"
#include "programs/probe/StartDlg.h"
#include "tests/common/TestEnv.h"
#include "views/KVCtrlTablesGrid.h"
#include "views/KVDatePick.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimeEdit>
#include <ctime>
#include <gtest/gtest.h>

using namespace Probe;
using namespace kvplatform;

namespace {

// The ids are passed to InsertSenPrb. SetUp inserts the first two; kConductivity is added by the
// sensors test alone, because its presence is what brings CheckBoxLF20 into view.
constexpr int kPressure = 16, kTemperature = 48, kConductivity = 64;

// Local time in a zone with daylight saving, so the UTC step shows.
class BerlinTime {
public:
    // Whether TZ was set is kept apart from its value, since qgetenv gives an empty array both for
    // an unset and for an empty variable. An object of this class must exist before the first time
    // conversion of a test.
    BerlinTime() : had_(qEnvironmentVariableIsSet("TZ")), old_(qgetenv("TZ")) {
        qputenv("TZ", "Europe/Berlin");
        // The C library keeps the zone it has read, so a changed variable counts for sure only
        // after tzset.
        tzset();
    }
    // Runs also when an ASSERT leaves the test early, so later tests in the process get their zone
    // back. A variable that was unset is removed instead of set empty, because an empty TZ is a
    // setting of its own.
    ~BerlinTime() {
        if (had_)
            qputenv("TZ", old_);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    bool had_;
    QByteArray old_;
};

// The fifth argument is one more than the number of sensors the target holds, so the first sensor
// of an empty target is passed as 1. Sensors have to be added before the wizard is prepared, as
// its channel list is expected to match them.
void AddSensor(TKVTarget &t, uint8_t sensorId, uint8_t unit) {
    t.InsertSenPrb(16, sensorId, unit, 2, uint16_t(t.iNumOfSen + 1), 0, 0, 0, 0, 10000, 0, 100000, false);
}

// Folder and file are joined as they stand, so folder must end in a slash. The wizards list such a
// file at their next Prepare or after the table manager was called, not at once.
void WriteTable(const QString &folder, const QString &file, const QString &name, std::vector<TKVCtrlTableItem> items) {
    TKVCtrlTable t;
    t.sName = name;
    t.sNameLong = name + " long";
    t.Items = std::move(items);
    ASSERT_TRUE(t.WriteToJSONFile(folder + file)) << t.LastError().toStdString();
}

// Holds one dialog and one target for a whole test. The members are built before SetUp runs, so
// language, folder and hooks reach the dialog after its constructor and take effect from Prepare
// on. Tests call Open, walk the pages with NextClick and PrevClick, and then compare target.WRITE,
// which the dialog fills through its Target pointer.
class RecordWizard : public ::testing::Test {
protected:
    void SetUp() override {
        // The expected messages and summary texts are English. TearDown puts the unknown value
        // back so that the choice does not reach the next test.
        CachedLanguage = kLangEnglish;
        setup = home.path("setup/");
        QDir().mkpath(setup);
        // Type 3 is one for which the measurement point page appears; with type 57 the wizard
        // leaves it out.
        target.MAIN.iTypeID = 3;
        target.MAIN.iHW_OPT_1 = 0x01;
        AddSensor(target, kPressure, 36);
        AddSensor(target, kTemperature, 51);
        dlg.Target = &target;
        dlg.SetupPath = setup;
        // Takes the place of a message box, which would block a test without a user: the text is
        // kept for comparison and answer is returned as the button pressed.
        dlg.OnMessage = [this](const QString &text, TMsgDlgType, TMsgDlgButtons) {
            messages << text;
            return answer;
        };
        // Takes the place of the summary shown at the end. With mrOk the wizard closes, with mrNo
        // it stays on the settings page.
        dlg.OnConfirm = [this] {
            ++confirms;
            return confirmResult;
        };
    }
    void TearDown() override { CachedLanguage = kLangUnknown; }

    // No event loop runs in these tests, so the delayed part of the opening is called by hand
    // after Prepare. Open may be repeated on the same dialog; it returns to the first page, and
    // the loops below rely on that.
    void Open() {
        dlg.Prepare();
        dlg.TimDelayTimer();
    }
    int Page() const { return dlg.Notebook->currentIndex(); }
    // From the first page to the control page with three names.
    void ToControlPage() {
        // Next stays disabled while the name of a page is empty, so each of the three names is
        // entered before its step. Open must have been called before.
        dlg.EditProject->setEditText("FIELD");
        dlg.NextClick();
        dlg.EditName->setEditText("WELL 7");
        dlg.NextClick();
        // The measurement point page is missing for some probe types, so a step is taken only
        // where the page is really there. A fixed number of steps would end one page too far.
        if (Page() == kRecPageLocation)
            dlg.NextClick();
        dlg.EditRecName->setEditText("REC1");
        dlg.NextClick();
        // With a single sensor there is nothing to choose and the wizard goes straight to the
        // control page.
        if (Page() == kRecPageSensors)
            dlg.NextClick();
        // A failed ASSERT in a helper returns from the helper alone; the calling test runs on from
        // whatever page is open.
        ASSERT_EQ(Page(), kRecPageControl);
    }
    // The interval page is passed with the value it holds, so that value has to lie between 1
    // second and 12 hours, or the page refuses and the check for the storage page fails. The
    // control choice must still be the interval.
    void ToTimesPage() {
        ToControlPage();
        dlg.NextClick();
        dlg.NextClick();
        ASSERT_EQ(Page(), kRecPageStorage);
        dlg.NextClick();
        ASSERT_EQ(Page(), kRecPageTimes);
    }

    // Declared first and so destroyed last: the dialog is built and taken down while the isolated
    // home exists.
    limnoro::test::IsolatedHome home;
    QString setup;
    TKVTarget target;
    TRecordDlgForm dlg;
    QStringList messages;
    int answer = mrYes;
    int confirms = 0;
    int confirmResult = mrOk;
};

} // namespace

TEST_F(RecordWizard, OpensWithOneSecondWithoutRegistryValuesAndClearsThePendingSet) {
    // Left-overs of an earlier programming are put in on purpose, to show that preparing the
    // wizard empties the pending set before anything is entered.
    target.WRITE.sName = "OLD";
    target.WRITE.INFO.iROKUnit = 32;
    Open();
    EXPECT_EQ(dlg.GetDelta(), 1);
    EXPECT_EQ(Page(), kRecPageProject);
    EXPECT_FALSE(dlg.BtnPrev->isEnabled());
    EXPECT_FALSE(dlg.BtnNext->isEnabled()) << "a field name is needed first";
    EXPECT_TRUE(target.WRITE.sName.isEmpty());
    EXPECT_EQ(target.WRITE.INFO.iROKUnit, 0);
    EXPECT_EQ(dlg.LabelActDens->text(), "999.80 kg/m3");
    // The button for this height stays locked until SetROK has stored a value; the test of the
    // measurement point values shows it being enabled.
    EXPECT_FALSE(dlg.BtnGOKInput->isEnabled());
    EXPECT_EQ(dlg.ListChn->count(), 2);
    EXPECT_TRUE(dlg.CheckCircleMem->isEnabled());
    EXPECT_TRUE(dlg.CheckBoxLF20->isHidden()) << "no conductivity sensor";
    dlg.EditProject->setEditText("F");
    EXPECT_TRUE(dlg.BtnNext->isEnabled());
}

// The upper limit is 12 hours, or 43200 seconds, and it is itself allowed. 721 minutes are 43260
// seconds and are refused, one minute too many. 21600 seconds show that a large number passes when
// its unit is small. At the lower end 0 is refused and 1 passes.
TEST_F(RecordWizard, IntervalLimits) {
    struct Case {
        int number, unit;
        int page;          // page after Next
        const char *error; // message, nullptr for none
        // Compared in the rows without a message; the refused rows carry 0 here, which nothing
        // reads.
        int32_t seconds;
    } cases[] = {
        {12, kDeltaUnitHours, kRecPageStorage, nullptr, 43200},
        {721, kDeltaUnitMinutes, kRecPageDelta, "The largest time interval is 12 hours", 0},
        {21600, kDeltaUnitSeconds, kRecPageStorage, nullptr, 21600},
        {0, kDeltaUnitSeconds, kRecPageDelta, "The measurement interval must be at least 1 second", 0},
        {1, kDeltaUnitSeconds, kRecPageStorage, nullptr, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.number << " unit " << c.unit);
        // Dialog and message list are shared by the rows, so both start afresh; otherwise a
        // message of the row before would spoil the count.
        messages.clear();
        Open();
        ToControlPage();
        dlg.RadioDelta->setChecked(true);
        dlg.NextClick();
        ASSERT_EQ(Page(), kRecPageDelta);
        dlg.Delta.EditDelta->setValue(c.number);
        dlg.Delta.SetDeltaUnit(c.unit);
        dlg.NextClick();
        EXPECT_EQ(Page(), c.page);
        if (c.error) {
            // A fatal check, because the next line indexes the first message and an empty list has
            // none.
            ASSERT_EQ(messages.size(), 1);
            EXPECT_EQ(messages[0], c.error);
        } else {
            EXPECT_TRUE(messages.isEmpty());
            // Writes the entries into the pending set without finishing the wizard. Option 1 marks
            // a job by interval, and DELTA holds seconds whatever unit was entered: 12 hours
            // arrive as 43200.
            dlg.SaveToKDL();
            EXPECT_EQ(target.WRITE.CTRL[0].iOptions, 1);
            EXPECT_EQ(target.WRITE.CTRL[0].DELTA, uint32_t(c.seconds));
        }
    }
}

TEST_F(RecordWizard, MeasurementTableWithAndWithoutRepeat) {
    // Without a table the page refuses.
    Open();
    ToControlPage();
    dlg.RadioTable->setChecked(true);
    dlg.NextClick();
    ASSERT_EQ(Page(), kRecPageTable);
    // The setup folder holds no table file yet, so no row can be chosen and the wizard stays where
    // it is with a message.
    dlg.NextClick();
    EXPECT_EQ(Page(), kRecPageTable);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], "You have not selected a measurement table!");

    WriteTable(setup, "a.kvxtab.json", "FAST", {{10, 1}, {20, 60}});
    // The name has 26 characters while the pending set is expected to keep 16, which cuts it to "A
    // NAME LONGER TH". It would also sort before FAST, so finding it in row 2 shows that the rows
    // do not follow the table names.
    WriteTable(setup, "b.kvxtab.json", "A NAME LONGER THAN SIXTEEN", {{5, 3600}});
    for (bool repeat : {true, false}) {
        SCOPED_TRACE(repeat);
        messages.clear();
        Open();
        Open(); // a second opening lists each table once
        // Row 0 is the heading, so two files give three rows and row 2 is the second table. Five
        // rows would mean that the second opening had added to the list instead of filling it
        // anew.
        ASSERT_EQ(dlg.Table.TablesGrid->RowCount(), 3);
        ToControlPage();
        dlg.RadioTable->setChecked(true);
        dlg.NextClick();
        dlg.Table.TablesGrid->SetRow(2);
        dlg.Table.TableRepeat->setChecked(repeat);
        dlg.NextClick();
        ASSERT_EQ(Page(), kRecPageStorage);
        dlg.SaveToKDL();
        const TCtrl &c = target.WRITE.CTRL[0];
        EXPECT_EQ(c.iOptions, 2);
        // Option 2 above marks a job by table; the repeat box goes into the table's own options as
        // 1 or 0. The single item {5, 3600} is read back as count 5 and delta 3600.
        EXPECT_EQ(c.TABLE.iOptions, repeat ? 1u : 0u);
        EXPECT_EQ(c.sName, "A NAME LONGER TH");
        EXPECT_EQ(c.TABLE.NumOfItem, 1);
        EXPECT_EQ(c.TABLE.Item[0].count, 5u);
        EXPECT_EQ(c.TABLE.Item[0].delta, 3600u);
        // Back from the storage page goes to the table page.
        dlg.PrevClick();
        EXPECT_EQ(Page(), kRecPageTable);
    }
}

TEST_F(RecordWizard, StartAndStopChecks) {
    const QDateTime now = QDateTime::currentDateTime();
    // Dropping the seconds gives a moment that has just gone by: at 14:37:25 it is 14:37:00, 25
    // seconds back.
    const QDateTime thisMinute(now.date(), QTime(now.time().hour(), now.time().minute()));
    // The stop is refused for lying before the start when both times are given. With an immediate
    // start there is no start time to compare, so even a stop in 1995 lets the wizard go on.
    struct Case {
        bool startAt, stopAt;
        QDateTime start, stop;
        const char *error;
    } cases[] = {
        {true, false, thisMinute, {}, "Start time is in the past!"},
        {true, true, now.addDays(2), now.addDays(1), "Stop time is before start time!"},
        {false, true, {}, QDateTime(QDate(1995, 1, 2), QTime(0, 0)), nullptr},
        {true, true, now.addDays(1), now.addDays(2), nullptr},
        {false, false, {}, {}, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.error ? c.error : "valid");
        messages.clear();
        Open();
        ToTimesPage();
        (c.startAt ? dlg.Times.RadioStartAt : dlg.Times.RadioStartNow)->setChecked(true);
        (c.stopAt ? dlg.Times.RadioStopAt : dlg.Times.RadioStopNever)->setChecked(true);
        // Rows without a time hold an empty QDateTime; its invalid date and time are kept away
        // from the fields.
        if (c.startAt) {
            dlg.Times.EditStartDate->setDate(c.start.date());
            dlg.Times.EditStartTime->setTime(c.start.time());
        }
        if (c.stopAt) {
            dlg.Times.EditStopDate->setDate(c.stop.date());
            dlg.Times.EditStopTime->setTime(c.stop.time());
        }
        EXPECT_EQ(dlg.Times.EditStartDate->isEnabled(), c.startAt);
        dlg.NextClick();
        if (c.error) {
            EXPECT_EQ(Page(), kRecPageTimes);
            ASSERT_EQ(messages.size(), 1);
            EXPECT_EQ(messages[0], c.error);
        } else {
            EXPECT_EQ(Page(), kRecPageSettings);
            EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
        }
    }
}

TEST_F(RecordWizard, CompatibilityDecidesTheUTCStep) {
    // Set up before the first opening, so that no time is converted in the zone of the machine.
    BerlinTime zone;
    // Noon in summer and in winter a year ahead: the offset differs.
    const int year = QDate::currentDate().year() + 1;
    // The year ahead keeps both days in the future whenever the test runs, so the check for a
    // start in the past does not step in.
    for (const QDate day : {QDate(year, 7, 1), QDate(year, 1, 15)}) {
        for (bool compatible : {true, false}) {
            SCOPED_TRACE(testing::Message() << day.toString().toStdString() << " compatible " << compatible);
            Open();
            ToTimesPage();
            dlg.Times.RadioStartAt->setChecked(true);
            dlg.Times.EditStartDate->setDate(day);
            dlg.Times.EditStartTime->setTime(QTime(12, 0));
            dlg.NextClick();
            ASSERT_EQ(Page(), kRecPageSettings);
            // The check box decides how times are stored. Checked, the device gets local time;
            // unchecked, it gets UTC and bit 0x04 of the options is set to say so.
            dlg.CheckBoxV7x->setChecked(compatible);
            dlg.SaveToKDL();
            const TDateTime local = QDateTimeToDateTime(QDateTime(day, QTime(12, 0)));
            const uint32_t localDev = DateTimeToDevTime(local);
            const int32_t offset = day.month() == 7 ? 7200 : 3600;
            // The offset is taken from the date of the start, not from today. Noon on 1 July is
            // stored as 10:00 with the offset of 7200 seconds, noon on 15 January as 11:00 with
            // 3600.
            EXPECT_EQ(target.WRITE.CTRL[0].Start, compatible ? localDev : localDev - uint32_t(offset));
            EXPECT_EQ(target.WRITE.CTRL[0].Stop, kCtrlOpenEnd);
            EXPECT_EQ((target.WRITE.iOptions & 0x04u) != 0, !compatible);
            // RecordSummary gets nothing but the target, so SaveToKDL must have carried the check
            // box and the start into WRITE before it is called.
            EXPECT_EQ(RecordSummary(target).V7x, compatible ? "YES" : "NO");
            // The summary shows the local time again either way.
            EXPECT_EQ(RecordSummary(target).Start, day.toString("dd.MM.yyyy") + " 12:00:00");
        }
    }
}

TEST_F(RecordWizard, PlexaSkipsTheMeasurementPointPageBothWays) {
    // The type is changed before Open, because the wizard is prepared anew from the target there.
    // The second half repeats the same steps with type 3 as the counter-check.
    target.MAIN.iTypeID = 57;
    Open();
    dlg.EditProject->setEditText("FIELD");
    dlg.NextClick();
    dlg.EditName->setEditText("WELL");
    dlg.NextClick();
    ASSERT_EQ(Page(), kRecPageRecName);
    EXPECT_FALSE(dlg.BtnNext->isEnabled()) << "the recording name is still empty";
    dlg.EditRecName->setEditText("R");
    EXPECT_TRUE(dlg.BtnNext->isEnabled());
    dlg.PrevClick();
    EXPECT_EQ(Page(), kRecPageName);
    // Whether Next is enabled follows the page on show: going back to a page whose name is already
    // filled in enables it without new input.
    EXPECT_TRUE(dlg.BtnNext->isEnabled());
    dlg.PrevClick();
    EXPECT_EQ(Page(), kRecPageProject);
    EXPECT_FALSE(dlg.BtnPrev->isEnabled());
    EXPECT_FALSE(RecordSummary(target).ShowLocation);

    target.MAIN.iTypeID = 3;
    Open();
    dlg.EditProject->setEditText("FIELD");
    dlg.NextClick();
    dlg.EditName->setEditText("WELL");
    dlg.NextClick();
    EXPECT_EQ(Page(), kRecPageLocation);
}

TEST_F(RecordWizard, SensorsPageAndMask) {
    // One sensor: no sensors page, the sensor recorded.
    TKVTarget one;
    AddSensor(one, kPressure, 36);
    // The dialog keeps a pointer, not a copy. It is set back to the fixture's target further down,
    // before the local one goes out of scope.
    dlg.Target = &one;
    Open();
    ToControlPage();
    dlg.PrevClick();
    EXPECT_EQ(Page(), kRecPageRecName);
    dlg.SaveToKDL();
    // Bit 0 stands for the first channel; with the sensors page left out it is recorded without
    // being asked for.
    EXPECT_EQ(one.WRITE.MASK[0], 1u);

    // Three sensors, one with conductivity: the sensors page; none checked
    // gives an empty mask and programming goes ahead.
    dlg.Target = &target;
    AddSensor(target, kConductivity, 67);
    Open();
    EXPECT_FALSE(dlg.CheckBoxLF20->isHidden());
    dlg.EditProject->setEditText("FIELD");
    dlg.NextClick();
    dlg.EditName->setEditText("WELL");
    dlg.NextClick();
    // This step passes the measurement point page, where nothing has to be entered.
    dlg.NextClick();
    dlg.EditRecName->setEditText("REC");
    dlg.NextClick();
    ASSERT_EQ(Page(), kRecPageSensors);
    ASSERT_EQ(dlg.ListChn->count(), 3);
    // Items count from 0 like the bits of the mask. Of three channels the middle one is taken out,
    // leaving bits 0 and 2, which is 0b101.
    dlg.ListChn->item(1)->setCheckState(Qt::Unchecked);
    dlg.CheckBoxLF20->setChecked(true);
    dlg.SaveToKDL();
    EXPECT_EQ(target.WRITE.MASK[0], 0b101u);
    EXPECT_EQ(target.WRITE.iOptions & 0x02u, 0x02u);
    for (int i = 0; i < 3; ++i)
        dlg.ListChn->item(i)->setCheckState(Qt::Unchecked);
    for (int page : {kRecPageControl, kRecPageDelta, kRecPageStorage, kRecPageTimes, kRecPageSettings}) {
        dlg.NextClick();
        ASSERT_EQ(Page(), page);
    }
    // On the settings page Next asks OnConfirm and closes with its OK. It saves as well: the mask
    // still held 0b101 from the call above and is empty afterwards although the test does not call
    // SaveToKDL again.
    dlg.NextClick();
    EXPECT_EQ(confirms, 1);
    EXPECT_EQ(dlg.result(), mrOk);
    EXPECT_EQ(target.WRITE.MASK, (TChnMask{0, 0, 0, 0}));
    EXPECT_EQ(target.WRITE.sName, "REC");
    EXPECT_EQ(target.WRITE.INFO.sTSName, "FIELD");
    EXPECT_EQ(target.WRITE.INFO.sMPName, "WELL");
}

TEST_F(RecordWizard, SummaryChangeDataStaysAndCancelAsksFirst) {
    Open();
    ToTimesPage();
    dlg.NextClick();
    // With this answer to the summary the user wants to change something, so the wizard goes back
    // to its last page and the result keeps its start value 0.
    confirmResult = mrNo;
    dlg.NextClick();
    EXPECT_EQ(Page(), kRecPageSettings);
    EXPECT_EQ(dlg.result(), 0);
    // A close with OK that the summary did not give is ignored.
    dlg.done(mrOk);
    EXPECT_EQ(dlg.result(), 0);

    answer = mrNo;
    // Reject is what Escape or the close box leads to. It asks first and leaves the dialog open on
    // No, so a long entry is not lost by one key.
    dlg.reject();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], "Cancel programming?");
    EXPECT_EQ(dlg.result(), 0) << "the wizard stays open";
    answer = mrYes;
    dlg.reject();
    EXPECT_EQ(dlg.result(), mrCancel);
}

TEST_F(RecordWizard, MeasurementPointValuesRounded) {
    Open();
    // Heights are stored as metres times 10000. 2.01 has no exact binary form, and the product
    // comes out just below 20100; cutting it off would store 20099, so the value has to be
    // rounded.
    dlg.SetROK(2.01);
    EXPECT_EQ(target.WRITE.INFO.iROK, 20100);
    EXPECT_EQ(target.WRITE.INFO.iROKUnit, 32);
    EXPECT_TRUE(dlg.BtnGOKInput->isEnabled());
    EXPECT_EQ(dlg.LabelActROK->text(), "2.01 m");
    dlg.SetGOK(1.5);
    EXPECT_EQ(target.WRITE.INFO.iGOK, 15000);
    // The angle is stored times 100. 12.345 gives the tie 1234.5, for which the lower, even number
    // is expected; std::round would make 1235 of it.
    dlg.SetAngle(12.345);
    EXPECT_EQ(target.WRITE.INFO.iAngle, 1234);
    // Density is stored times 1000, so 999.80 becomes 999800. It is compared after SaveToKDL,
    // while heights and angle are found in WRITE directly after their setters.
    dlg.SetDensity(999.80);
    dlg.SaveToKDL();
    EXPECT_EQ(target.WRITE.INFO.iMediaDensity, 999800);
    dlg.SetDensity(1025.5);
    dlg.SaveToKDL();
    EXPECT_EQ(target.WRITE.INFO.iMediaDensity, 1025500);
    const TRecordSummary s = RecordSummary(target);
    EXPECT_EQ(s.ROK, "2.01 m");
    EXPECT_EQ(s.GOK, "1.50 m");
    EXPECT_EQ(s.Density, "1025.50 kg/m3");
    EXPECT_TRUE(s.AngleRed);
    // The input hooks start from the stored heights in metres.
    double seen = -1;
    // The value goes in and out by reference: 15000 arrives as 1.5 m, and returning true has the
    // changed 3.0 m stored as 30000.
    dlg.OnEditGOK = [&](double &m) {
        seen = m;
        m = 3.0;
        return true;
    };
    dlg.BtnGOKInput->click();
    EXPECT_DOUBLE_EQ(seen, 1.5);
    EXPECT_EQ(target.WRITE.INFO.iGOK, 30000);
}

TEST_F(RecordWizard, NameFieldsTakeOnlyTheAllowedCharacters) {
    // The validator changes the text it is given, so lower case is accepted and turned into
    // capitals in place. Braces are refused while square brackets and the semicolon pass; out
    // stays null for refused texts, whose content is not compared.
    TRecNameValidator v;
    struct Case {
        const char *in;
        QValidator::State state;
        const char *out;
    } cases[] = {
        {"well 7-a", QValidator::Acceptable, "WELL 7-A"},
        {"A.B", QValidator::Invalid, nullptr},
        {"A/B", QValidator::Invalid, nullptr},
        {"A:B", QValidator::Invalid, nullptr},
        {"A\\B", QValidator::Invalid, nullptr},
        {"A{B", QValidator::Invalid, nullptr},
        {"[X];", QValidator::Acceptable, "[X];"},
    };
    for (const Case &c : cases) {
        QString s = QString::fromLatin1(c.in);
        int pos = 0;
        EXPECT_EQ(v.validate(s, pos), c.state) << c.in;
        if (c.out) {
            EXPECT_EQ(s, c.out);
        }
    }
    // Decoded as UTF-8, so the umlaut is one character. It shows that being a letter is not enough
    // to be accepted.
    QString umlaut = QString::fromUtf8("BRÜCKE");
    int pos = 0;
    EXPECT_EQ(v.validate(umlaut, pos), QValidator::Invalid);
}

TEST_F(RecordWizard, RegistryValuesSharedWithTheControlWizard) {
    {
        // The block ends the key's life before the wizard opens the registry itself.
        TKVRegistry reg(HKEY_CURRENT_USER, KEY_ALL_ACCESS);
        ASSERT_TRUE(reg.OpenKey(QString::fromLatin1(kProbeKey), true));
        reg.WriteInteger("RecWriteDeltaInt", 7);
        reg.WriteInteger("RecWriteDeltaUnit", 0);
        reg.WriteInteger("CtrlDelta", 3);
        reg.WriteInteger("CtrlDeltaUnit", 2);
        reg.WriteString("RecWriteProject", "LAKE");
    }
    Open();
    // Two intervals are stored and must not be mixed: 3 with unit 2, hours, gives 10800 seconds
    // and wins over the recording wizard's own 7.
    EXPECT_EQ(dlg.GetDelta(), 3 * 3600) << "the control values override";
    EXPECT_EQ(dlg.EditProject->currentText(), "LAKE");
    dlg.Delta.EditDelta->setValue(20);
    dlg.Delta.SetDeltaUnit(kDeltaUnitMinutes);
    ToTimesPage();
    dlg.NextClick();
    // This step finishes the wizard, and the interval is expected in the registry from then on.
    // The control wizard prepared below has no other link to this dialog, so its 1200 seconds can
    // come from there alone.
    dlg.NextClick();
    ASSERT_EQ(dlg.result(), mrOk);
    EXPECT_TRUE(dlg.SaveError.isEmpty());
    TControlDlgForm ctrl;
    ctrl.Target = &target;
    ctrl.Prepare();
    EXPECT_EQ(ctrl.GetDelta(), 20 * 60);
}

// ---- control-job wizard --------------------------------------------------------

namespace {

// The pages are compared by bare index: 0 is the choice between interval and table, 1 the
// interval, 2 the table, 3 the times and 4 the summary. Page 1 or 2 is skipped according to the
// choice. Unlike the recording wizard, this one has the job in target.WRITE as soon as the summary
// page is reached.
class ControlWizard : public ::testing::Test {
protected:
    void SetUp() override {
        CachedLanguage = kLangEnglish;
        setup = home.path("setup/");
        QDir().mkpath(setup);
        target.Time.iActual = NowAsDevTime(false);
        dlg.Target = &target;
        dlg.SetupPath = setup;
        dlg.OnMessage = [this](const QString &text, TMsgDlgType, TMsgDlgButtons) {
            messages << text;
            return answer;
        };
    }
    void TearDown() override { CachedLanguage = kLangUnknown; }
    int Page() const { return dlg.Notebook->currentIndex(); }
    void StartAt(const QDateTime &t) {
        dlg.Times.RadioStartAt->setChecked(true);
        dlg.Times.EditStartDate->setDate(t.date());
        dlg.Times.EditStartTime->setTime(t.time());
    }

    limnoro::test::IsolatedHome home;
    QString setup;
    TKVTarget target;
    TControlDlgForm dlg;
    QStringList messages;
    int answer = mrYes;
};

} // namespace

TEST_F(ControlWizard, StartChecksAgainstTheProgrammedJobs) {
    const QDateTime start = QDateTime::currentDateTime().addDays(1);
    // Device time counts whole seconds, so the milliseconds of the current time are dropped before
    // the value is compared with what the wizard stores.
    const uint32_t startDev =
        LocalToDevTime(QDateTimeToDateTime(QDateTime(
                           start.date(), QTime(start.time().hour(), start.time().minute(), start.time().second()))),
                       false);
    // A new start must be later than the last programmed one; an equal time is refused as well.
    // The check falls away when the active job is 255, when no job is programmed, or when the new
    // job starts at once.
    struct Case {
        int numOfCtrl, activeCtrl;
        int64_t lastStartOffset; // last programmed start relative to the new one
        bool startNow;
        const char *error;
    } cases[] = {
        {2, 0, 0, false, "Start time is before an already programmed start time!"},
        {2, 0, 60, false, "Start time is before an already programmed start time!"},
        {2, 0, -60, false, nullptr},
        {2, 255, 0, false, nullptr},
        {0, 0, 0, false, nullptr},
        {2, 0, 0, true, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.numOfCtrl << "/" << c.activeCtrl << "/" << c.lastStartOffset << "/"
                                        << c.startNow);
        messages.clear();
        target.READ.iNumOfCtrl = uint16_t(c.numOfCtrl);
        target.READ.iActiveCtrl = uint16_t(c.activeCtrl);
        // The comparison is with the last job, so with two jobs the start goes into CTRL[1]. The
        // sum is made in 64 bits because the offset may be negative.
        if (c.numOfCtrl > 0)
            target.READ.CTRL[size_t(c.numOfCtrl - 1)].Start = uint32_t(int64_t(startDev) + c.lastStartOffset);
        dlg.Prepare();
        dlg.NextClick();
        ASSERT_EQ(Page(), 1);
        dlg.NextClick();
        ASSERT_EQ(Page(), 3);
        if (c.startNow)
            dlg.Times.RadioStartNow->setChecked(true);
        else
            StartAt(start);
        dlg.NextClick();
        if (c.error) {
            EXPECT_EQ(Page(), 3);
            ASSERT_EQ(messages.size(), 1);
            EXPECT_EQ(messages[0], c.error);
        } else {
            EXPECT_EQ(Page(), 4);
            EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
            // An immediate start is stored as priority 0 with start 0, a start by time as priority
            // 1 with that time.
            EXPECT_EQ(target.WRITE.CTRL[0].Priority, c.startNow ? 0 : 1);
            EXPECT_EQ(target.WRITE.CTRL[0].Start, c.startNow ? 0u : startDev);
        }
    }
}

TEST_F(ControlWizard, StopInThePastWithImmediateStartPassesAndOkAsksFirst) {
    dlg.Prepare();
    EXPECT_EQ(dlg.GetDelta(), 5 * 60);
    dlg.NextClick();
    dlg.Delta.EditDelta->setValue(721);
    dlg.NextClick();
    EXPECT_EQ(Page(), 1);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], "The largest time interval is 12 hours");
    dlg.Delta.EditDelta->setValue(15);
    dlg.NextClick();
    ASSERT_EQ(Page(), 3);
    dlg.Times.RadioStopAt->setChecked(true);
    // The date alone is changed and the time keeps its preset, which is why the summary text
    // further down is put together from the time field.
    dlg.Times.EditStopDate->setDate(QDate(2001, 1, 1));
    dlg.NextClick();
    ASSERT_EQ(Page(), 4);
    // The dialog is not shown here, so isVisible would be false for both buttons. isVisibleTo
    // tells what would be seen if it were.
    EXPECT_TRUE(dlg.BtnOK->isVisibleTo(&dlg));
    EXPECT_FALSE(dlg.BtnNext->isVisibleTo(&dlg));
    EXPECT_EQ(target.WRITE.CTRL[0].iOptions, 1);
    EXPECT_EQ(target.WRITE.CTRL[0].DELTA, 900u);
    EXPECT_EQ(dlg.LabelCtrl->text(), "15 min. ");
    EXPECT_EQ(dlg.LabelStart->text(), "immediately");
    EXPECT_EQ(dlg.LabelStop->text(), "01.01.2001 " + dlg.Times.EditStopTime->time().toString("HH:mm:ss"));

    messages.clear();
    answer = mrNo;
    // Closing with OK asks before the running job is replaced. The direct call and the click on
    // the button further down lead to the same question.
    dlg.done(mrOk);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("The active control will be replaced"));
    EXPECT_EQ(dlg.result(), 0);
    answer = mrYes;
    dlg.BtnOK->click();
    EXPECT_EQ(dlg.result(), mrOk);
    EXPECT_TRUE(dlg.SaveError.isEmpty());
}

TEST_F(ControlWizard, TableJobAndTheManagerButton) {
    WriteTable(setup, "t.kvxtab.json", "TIDE", {{12, 300}, {4, 3600}});
    dlg.Prepare();
    dlg.RadioTable->setChecked(true);
    dlg.NextClick();
    ASSERT_EQ(Page(), 2);
    int managed = 0;
    // Stands for the table manager and adds a file while it is open, so the list is out of date
    // when the hook returns.
    dlg.OnManager = [&] {
        ++managed;
        WriteTable(setup, "u.kvxtab.json", "SECOND", {{1, 1}});
    };
    dlg.Table.BtnTabManager->click();
    EXPECT_EQ(managed, 1);
    ASSERT_EQ(dlg.Table.TablesGrid->RowCount(), 3) << "the folder is read again after the manager";
    // Row 1 is the first table below the heading, here the one that was there before the manager
    // ran.
    dlg.Table.TablesGrid->SetRow(1);
    dlg.Table.TableRepeat->setChecked(false);
    dlg.NextClick();
    dlg.NextClick();
    ASSERT_EQ(Page(), 4);
    const TCtrl &c = target.WRITE.CTRL[0];
    EXPECT_EQ(c.iOptions, 2);
    EXPECT_EQ(c.sName, "TIDE");
    EXPECT_EQ(c.TABLE.iOptions, 0u);
    EXPECT_EQ(c.TABLE.NumOfItem, 2);
    EXPECT_EQ(dlg.LabelCtrl->text(), "Table [TIDE]");
    // Going back from the summary leads over the times to the table page, not to the interval page
    // that this job left out.
    dlg.PrevClick();
    dlg.PrevClick();
    EXPECT_EQ(Page(), 2);
}

TEST(ProbeStartDialog, PresetAtTheNextFullHourAndStart) {
    CachedLanguage = kLangEnglish;
    TKVTarget t;
    t.Time.iActual = 36000; // 10:00:00 on the first day
    TStartDlgForm dlg;
    dlg.Target = &t;
    dlg.Prepare();
    // The preset is the next full hour after the probe's clock, even if that clock stands on a
    // full hour: 36000 and 36001 both give 11:00.
    EXPECT_EQ(dlg.EditStartTime->time(), QTime(11, 0));
    t.Time.iActual = 36001;
    dlg.Prepare();
    EXPECT_EQ(dlg.EditStartTime->time(), QTime(11, 0));
    EXPECT_EQ(dlg.EditStartDate->date(), QDate(1995, 1, 1));
    EXPECT_FALSE(dlg.EditStartDate->isEnabled());
    dlg.done(mrOk);
    // An immediate start is handed back as 0. With a time chosen, the same call gives seconds
    // since 1 January 1995: 11 times 3600 is 39600.
    EXPECT_EQ(dlg.Start, 0u);
    dlg.RadioStartAt->setChecked(true);
    EXPECT_TRUE(dlg.EditStartDate->isEnabled());
    dlg.done(mrOk);
    EXPECT_EQ(dlg.Start, 39600u);
    CachedLanguage = kLangUnknown;
}
