// The record wizard, its warning and the start dialog of the Pellam
// program: what each writes into the target's programming data set.

#include "programs/pellam/RecordDlg.h"
#include "base/EditValueDlg.h"
#include "base/KVLocalization.h"
#include "base/KVTime.h"
#include "base/KVTimeZone.h"
#include "device/KVTarget.h"
#include "platform/KVRegistry.h"
#include "programs/pellam/DlgTools.h"
#include "programs/pellam/OptionsEnv.h"
#include "programs/pellam/RecordWrnDlg.h"
#include "programs/pellam/StartDlg.h"
#include "tests/common/TestEnv.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>
#include <QTimeEdit>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

using namespace Pellam;

namespace {

// Points the whole process at another time zone for one block and puts the old setting back at its
// end. TZ is process-wide, so without the restore a test that picked Berlin would change the local
// times of the tests that run after it.
class TimeZoneScope {
public:
    explicit TimeZoneScope(const char *zone) {
        // The text is copied into old_ before setenv runs, because the pointer getenv returns may
        // be overwritten or go stale once the variable changes.
        if (const char *old = std::getenv("TZ")) {
            hadOld_ = true;
            old_ = old;
        }
        setenv("TZ", zone, 1);
        // The C library takes up a changed TZ through tzset; the destructor calls it again for the
        // same reason.
        tzset();
    }
    ~TimeZoneScope() {
        if (hadOld_)
            setenv("TZ", old_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    // Kept apart from old_, since a TZ that was set but empty must come back empty, while one that
    // was not set must be removed.
    bool hadOld_ = false;
    std::string old_;
};

// Drives the wizard without a visible window: tests call the form's handlers directly, messages
// land in a list, and the reply to a question comes from answer. Fields a test does not set keep
// the target's defaults.
class RecordWizard : public ::testing::Test {
protected:
    // Sets up a probe whose firmware version has stop times and time checks; the old-firmware test
    // lowers iVersion before it calls Open. The language is set because the tests compare English
    // texts.
    void SetUp() override {
        CachedLanguage = kLangEnglish;
        target.MAIN.iTypeID = 9;
        target.MAIN.iVersion = 9100;
        target.iNumOfSen = 2;
        dlg.Target = &target;
        dlg.PrjPath = home.path("project/");
        dlg.OnMessage = [this](const QString &t, TMsgDlgType, TMsgDlgButtons) {
            messages << t;
            return answer;
        };
    }
    // CachedLanguage is a global, so it is reset to keep the next test from inheriting English.
    void TearDown() override { CachedLanguage = kLangUnknown; }
    // Runs the delayed part of opening by calling the timer handler itself, so no event loop is
    // needed. It may be called again on the same dialog: the table test does so for each case and
    // counts on landing on page 0 again.
    void Open() {
        dlg.FormShow();
        dlg.TimDelayTimer();
    }
    // setEditText puts the text in without key events, so the filtering of typed characters is
    // tested separately with simulated keys.
    void Names(const QString &field, const QString &point, const QString &rec) {
        dlg.EditProject->setEditText(field);
        dlg.EditName->setEditText(point);
        dlg.EditRecName->setEditText(rec);
    }
    // Pages 0..3 with the names given.
    void ToIntervalPage() {
        for (int i = 0; i < 4; ++i)
            dlg.BtnNextClick();
        // A failed ASSERT leaves this helper but not the calling test, which would then go on from
        // the wrong page.
        ASSERT_EQ(dlg.Notebook->currentIndex(), 4);
    }
    // The unit is a list index: 0 minutes, 1 hours, 2 days, 3 weeks. Indexes 2 and 3 need a probe
    // that offers the long intervals.
    void Interval(int count, int unit) {
        dlg.EditDelta->setValue(count);
        dlg.DeltaUnit->SetIndex(unit);
    }

    // Declared ahead of the dialog so that the isolated home is in place before the form is built.
    // The target likewise comes first, and so outlives the dialog that holds a pointer to it.
    limnoro::test::IsolatedHome home;
    TKVTarget target;
    TRecordDlgForm dlg;
    QStringList messages;
    // Read at the moment a message is raised, so a test can change the reply between two calls on
    // the same dialog.
    int answer = mrOk;
};

} // namespace

TEST_F(RecordWizard, OpensWithOneMinuteCompatibilityAndEmptyNamesWithoutStoredValues) {
    Open();
    EXPECT_EQ(dlg.EditDelta->value(), 1);
    EXPECT_EQ(dlg.DeltaUnit->Index(), 0);
    EXPECT_EQ(dlg.DeltaUnit->Count(), 2); // no 14-day interval: minutes and hours
    EXPECT_TRUE(dlg.CheckBoxV7x->isChecked());
    EXPECT_TRUE(dlg.EditProject->currentText().isEmpty());
    EXPECT_EQ(dlg.Notebook->currentIndex(), 0);
    EXPECT_FALSE(dlg.BtnNext->isEnabled());
    EXPECT_FALSE(dlg.BtnPrev->isEnabled());
    EXPECT_FALSE(dlg.BtnGOKInput->isEnabled());
    EXPECT_EQ(dlg.LabelActROK->text(), "not def.");
    EXPECT_TRUE(dlg.RadioStartNow->isChecked());
    EXPECT_FALSE(dlg.EditStartDate->isEnabled());
    // The start pickers hold the next full hour.
    const QDateTime start(dlg.EditStartDate->date(), dlg.EditStartTime->time());
    const qint64 ahead = QDateTime::currentDateTime().secsTo(start);
    // Opened at 10:20:00 the pickers show 11:00, 2400 seconds ahead; opened exactly on the hour
    // they show the following one, which is why 3600 is still allowed.
    EXPECT_GT(ahead, 0);
    EXPECT_LE(ahead, 3600);
    EXPECT_EQ(start.time().minute(), 0);
}

TEST_F(RecordWizard, StoredValuesAndARememberedNameNoDeviceFileHolds) {
    {
        // The inner block destroys the registry object before Open reads the values back.
        kvplatform::TKVRegistry reg(kvplatform::HKEY_CURRENT_USER, kvplatform::KEY_ALL_ACCESS);
        ASSERT_TRUE(reg.OpenKey(kPellamKey, true));
        reg.WriteInteger("RecWriteDeltaInt", 15);
        reg.WriteInteger("RecWriteDeltaUnit", 3); // weeks: not on this probe
        reg.WriteString("RecWriteRecName", "SPRING");
        reg.WriteBool("UseWithV7x", false);
    }
    Open();
    EXPECT_EQ(dlg.EditDelta->value(), 15);
    // Index 3 lies outside this probe's two units, so the unit falls back to minutes while the
    // stored count of 15 is kept.
    EXPECT_EQ(dlg.DeltaUnit->Index(), 0);
    EXPECT_FALSE(dlg.CheckBoxV7x->isChecked());
    EXPECT_EQ(dlg.EditRecName->currentText(), "SPRING");
    EXPECT_TRUE(dlg.ListOfRec.contains("SPRING"));
}

TEST_F(RecordWizard, NameBoxesTakeOnlyTheProbesCharactersInUpperCase) {
    Open();
    QLineEdit *e = dlg.EditProject->lineEdit();
    // Simulated keys pass through the box's key handling: the dot, slash, colon and backslash are
    // dropped and the letters turned to upper case.
    QTest::keyClicks(e, "a.b/c:d\\e");
    // Built by hand because keyClicks is meant for plain ASCII text; the two bytes are the UTF-8
    // form of a lower-case a umlaut.
    QKeyEvent umlaut(QEvent::KeyPress, Qt::Key_Adiaeresis, Qt::NoModifier, QString::fromUtf8("\xc3\xa4"));
    QApplication::sendEvent(e, &umlaut);
    EXPECT_EQ(dlg.EditProject->currentText(), "ABCDE");
    EXPECT_TRUE(dlg.BtnNext->isEnabled());
    e->clear();
    QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(dlg.EditProject->currentText().isEmpty());
    EXPECT_FALSE(dlg.BtnNext->isEnabled());
    // Braces, bar and tilde are removed while spaces, digits and the hyphen stay. The second
    // argument is the longest length allowed, as the next check shows by cutting 40 letters to 16.
    EXPECT_EQ(FilterProbeName("well {7}|~ ok-1", 28), "WELL 7 OK-1");
    EXPECT_EQ(FilterProbeName(QString(40, 'x'), 16), QString(16, 'X'));
}

TEST_F(RecordWizard, IntervalTable) {
    // seconds is what GetDelta must return even for a refused entry, and a null message means that
    // no message may appear. Bit 0x20 in hwOpt2 raises the limit from 12 hours to 2 weeks.
    struct Case {
        uint8_t hwOpt2;
        int count, unit;
        bool accepted;
        int64_t seconds;
        const char *message;
    } cases[] = {
        {0, 0, 0, true, 60, nullptr},
        {0, 12, 1, true, 43200, nullptr},
        {0, 720, 0, true, 43200, nullptr},
        {0, 721, 0, false, 43260, "The largest measurement interval is 12 hours"},
        {0x20, 2, 3, true, 1209600, nullptr},
        {0x20, 14, 2, true, 1209600, nullptr},
        {0x20, 15, 2, false, 1296000, "The largest measurement interval is 2 weeks"},
        {0x20, 3600, 3, false, 3600LL * 604800, "The largest measurement interval is 2 weeks"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " x unit " << c.unit << " hw " << int(c.hwOpt2));
        // Set before Open, so that the wizard opens with this probe's units and limit.
        target.MAIN.iHW_OPT_2 = c.hwOpt2;
        messages.clear();
        Open();
        Names("F", "P", "R");
        ToIntervalPage();
        Interval(c.count, c.unit);
        EXPECT_EQ(dlg.GetDelta(), c.seconds);
        dlg.BtnNextClick();
        EXPECT_EQ(dlg.Notebook->currentIndex(), c.accepted ? 5 : 4);
        EXPECT_EQ(messages.join("|"), c.message ? QString(c.message) : QString());
        if (c.accepted) {
            dlg.BtnNextClick();
            // Called directly on page 6, which writes the data without going through the warning
            // dialog.
            dlg.SaveToKDL();
            EXPECT_EQ(target.WRITE.CTRL[0].DELTA, uint32_t(c.seconds));
        }
    }
}

TEST_F(RecordWizard, TimesInLocalTimeOrUTCWithTheCompatibilityBox) {
    TimeZoneScope tz("Europe/Berlin");
    const QDate day = QDate::currentDate().addDays(40);
    const QTime at(10, 0, 0);
    for (bool compat : {true, false}) {
        SCOPED_TRACE(compat);
        messages.clear();
        Open();
        Names("FIELD", "POINT", "REC");
        ToIntervalPage();
        dlg.BtnNextClick();
        dlg.RadioStartAt->setChecked(true);
        dlg.EditStartDate->setDate(day);
        dlg.EditStartTime->setTime(at);
        dlg.RadioStopAt->setChecked(true);
        dlg.EditStopDate->setDate(day.addDays(1));
        dlg.EditStopTime->setTime(at);
        dlg.BtnNextClick();
        ASSERT_EQ(dlg.Notebook->currentIndex(), 6) << messages.join("|").toStdString();
        dlg.CheckBoxV7x->setChecked(compat);
        int warned = 0;
        // Takes the place of the warning dialog and checks its labels. It refers to variables of
        // this loop pass, so each pass installs its own handler before the click that raises the
        // warning.
        dlg.OnWarning = [&](TRecordWrnDlgForm &w) {
            ++warned;
            EXPECT_EQ(w.LabelV7x->text(), compat ? "JA" : "NEIN");
            EXPECT_EQ(w.LabelStart->text(), day.toString("dd.MM.yyyy") + " 10:00:00");
            EXPECT_EQ(w.LabelProject->text(), "FIELD");
            EXPECT_EQ(w.LabelROK->text(), "not defined");
            EXPECT_EQ(w.LabelCtrl->text().isEmpty(), false);
            return int(mrNo);
        };
        dlg.BtnNextClick();
        EXPECT_EQ(warned, 1);
        EXPECT_EQ(dlg.Notebook->currentIndex(), 6); // "change data" keeps the page
        const TDateTime local = PickedDateTime(day, at);
        const TTargetData &w = target.WRITE;
        // With the compatibility box the device gets the picked local time unchanged; without it
        // the time is first converted to UTC. The data is in WRITE even though the warning was
        // answered with No.
        EXPECT_EQ(w.CTRL[0].Start, DateTimeToDevTime(compat ? local : LocalToUTCDateTime(local)));
        EXPECT_EQ(w.CTRL[0].Stop - w.CTRL[0].Start, 86400u);
        // Bit 0x4 marks times kept in UTC and is set when the box is off; the start dialog's test
        // uses the same bit to get its UTC label.
        EXPECT_EQ(w.iOptions, compat ? 0x1u : 0x5u);
        EXPECT_EQ(w.MASK[0], 0x3u);
        EXPECT_EQ(w.CTRL[0].iOptions, 1);
        EXPECT_EQ(w.INFO.iMediaDensity, 999800);
        EXPECT_EQ(w.sName, "REC");
        EXPECT_EQ(w.INFO.sMPName, "POINT");
    }
}

TEST_F(RecordWizard, StartInThePastStopBeforeStartAndTheSkippedHourKeepThePage) {
    TimeZoneScope tz("Europe/Berlin");
    Open();
    Names("F", "P", "R");
    ToIntervalPage();
    dlg.BtnNextClick();
    dlg.RadioStartAt->setChecked(true);
    const QDateTime now = QDateTime::currentDateTime();
    dlg.EditStartDate->setDate(now.date().addDays(-1));
    dlg.EditStartTime->setTime(QTime(12, 0));
    dlg.BtnNextClick();
    EXPECT_EQ(messages.join("|"), "Start time is in the past!");
    EXPECT_EQ(dlg.Notebook->currentIndex(), 5);
    messages.clear();
    dlg.EditStartDate->setDate(now.date().addDays(3));
    dlg.RadioStopAt->setChecked(true);
    // The stop time can stay as it is, since even 23:59 on the second day comes before 12:00 on
    // the third.
    dlg.EditStopDate->setDate(now.date().addDays(2));
    dlg.BtnNextClick();
    EXPECT_EQ(messages.join("|"), "Stop time is before start time!");
    EXPECT_EQ(dlg.Notebook->currentIndex(), 5);
    // 02:30 on the last Sunday of March does not exist in Berlin.
    messages.clear();
    // Next year's March is sure to be in the future, so the past check cannot answer first.
    // Walking back from the 31st finds the last Sunday in at most six steps.
    QDate spring(now.date().year() + 1, 3, 31);
    while (spring.dayOfWeek() != Qt::Sunday)
        spring = spring.addDays(-1);
    EXPECT_FALSE(LocalTimeExists(spring, QTime(2, 30)));
    EXPECT_TRUE(LocalTimeExists(spring, QTime(3, 30)));
    // The stop date left over from the previous step lies before this start and could raise its
    // own message.
    dlg.RadioStopNever->setChecked(true);
    dlg.EditStartDate->setDate(spring);
    dlg.EditStartTime->setTime(QTime(2, 30));
    dlg.BtnNextClick();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("daylight saving")) << messages[0].toStdString();
    EXPECT_EQ(dlg.Notebook->currentIndex(), 5);
}

TEST_F(RecordWizard, OldFirmwareHasNoStopAndNoTimeChecks) {
    target.MAIN.iVersion = 4004;
    Open();
    // isHidden is used because the dialog is not shown here: isVisible would be false for the
    // group on newer firmware as well.
    EXPECT_TRUE(dlg.GroupStop->isHidden());
    Names("F", "P", "R");
    ToIntervalPage();
    dlg.BtnNextClick();
    dlg.RadioStartAt->setChecked(true);
    dlg.EditStartDate->setDate(QDate::currentDate().addDays(-2)); // in the past: not checked
    dlg.RadioStopAt->setChecked(true);
    dlg.EditStopDate->setDate(QDate::currentDate().addDays(-3));
    dlg.BtnNextClick();
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(dlg.Notebook->currentIndex(), 6);
    dlg.SaveToKDL();
    // The stop picked above is ignored and the open end written instead, while the past start is
    // still passed on.
    EXPECT_EQ(target.WRITE.CTRL[0].Stop, kCtrlOpenEnd);
    EXPECT_NE(target.WRITE.CTRL[0].Start, 0u);
}

TEST_F(RecordWizard, HeightsEnteredOrKeptAndTooLargeOnesRefused) {
    // Unit 33 counts millimetres, so 777 must appear as 0.777 in the entry dialog. Values entered
    // there are stored in unit 32, tenths of a millimetre.
    target.WRITE.INFO.iROK = 777;
    target.WRITE.INFO.iROKUnit = 33;
    Open();
    // Not entered: what WRITE held stays.
    dlg.SaveToKDL();
    EXPECT_EQ(target.WRITE.INFO.iROK, 777);
    EXPECT_EQ(target.WRITE.INFO.iROKUnit, 33);
    // The entry dialogs are preset from WRITE in metres; the GOK from the ROK.
    double preset = -1;
    dlg.OnHeightDialog = [&](TKVEditValueDlgForm &d) {
        // The preset has to be read before SetValue replaces it.
        preset = d.Value();
        d.SetValue(123.45);
        return int(mrOk);
    };
    dlg.BtnROKInputClick();
    EXPECT_NEAR(preset, 0.777, 1e-9); // 777 mm
    // 123.45 m times 10000 tenths of a millimetre per metre gives 1234500.
    EXPECT_EQ(target.WRITE.INFO.iROK, 1234500);
    EXPECT_EQ(target.WRITE.INFO.iROKUnit, 32);
    EXPECT_DOUBLE_EQ(target.WRITE.INFO.dROKInBaseUnit, 1234500.0);
    EXPECT_EQ(dlg.LabelActROK->text(), "123.45 m");
    // This button was disabled on opening without a height; a known ROK enables it, as the GOK
    // entry starts from that value.
    EXPECT_TRUE(dlg.BtnGOKInput->isEnabled());
    dlg.OnHeightDialog = [&](TKVEditValueDlgForm &d) {
        preset = d.Value();
        d.SetValue(120.5);
        return int(mrOk);
    };
    dlg.BtnGOKInputClick();
    EXPECT_NEAR(preset, 123.45, 1e-9);
    EXPECT_EQ(target.WRITE.INFO.iGOK, 1205000);
    EXPECT_EQ(target.WRITE.INFO.iGOKUnit, 32);
    // 300 km does not fit the probe's 1/10 mm field: refused, nothing changes.
    EXPECT_FALSE(dlg.ApplyROK(300000.0));
    EXPECT_EQ(messages.size(), 1);
    EXPECT_EQ(target.WRITE.INFO.iROK, 1234500);
    EXPECT_EQ(dlg.LabelActROK->text(), "123.45 m");
}

TEST_F(RecordWizard, CancelAsksAndOnlyYesCloses) {
    Open();
    answer = mrNo;
    dlg.reject();
    EXPECT_EQ(messages.join("|"), "Cancel programming?");
    // After No the dialog has not finished, so the result keeps its initial 0, which differs from
    // the mrCancel expected after Yes.
    EXPECT_EQ(dlg.result(), 0);
    answer = mrYes;
    dlg.reject();
    EXPECT_EQ(dlg.result(), mrCancel);
}

// Runs without the fixture, so it sets and resets the language itself.
TEST(PellamStartDlg, ResumesAtOnceOrAtTheTimeInTheDevicesBase) {
    CachedLanguage = kLangEnglish;
    TKVTarget t;
    t.Time.iActual = 1000000000 + 1234; // not a full hour
    t.READ.iOptions = 0x4;
    TStartDlgForm d;
    d.Target = &t;
    d.FormShow();
    EXPECT_EQ(d.RadioStartAt->text(), "S&tart time (UTC)");
    EXPECT_FALSE(d.EditStartDate->isEnabled());
    d.FormCloseOK();
    // A start of 0 stands for resuming at once.
    EXPECT_EQ(d.Start, 0u);
    d.RadioStartAt->setChecked(true);
    EXPECT_TRUE(d.EditStartDate->isEnabled());
    d.FormCloseOK();
    // The preset comes from the device's clock, not the computer's: 1000001234 is rounded up to
    // the next full hour, 1000004400.
    EXPECT_EQ(d.Start, (1000001234u + 3600) / 3600 * 3600);
    CachedLanguage = kLangUnknown;
}

// The wizard's page buttons answer their Alt keys in either language: the
// German "&Weiter" with Alt+W, "&Zurück" with Alt+Z.
TEST(PellamRecordWizardKeys, AltKeysTurnThePages) {
    const struct {
        int lang;
        Qt::Key next, back;
    } cases[] = {{kLangGerman, Qt::Key_W, Qt::Key_Z}, {kLangEnglish, Qt::Key_N, Qt::Key_B}};
    limnoro::test::IsolatedHome home;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.lang);
        CachedLanguage = c.lang;
        // Target and dialog are built anew in each pass, after the language is set, so that the
        // form is created with that language's button texts.
        TKVTarget target;
        target.MAIN.iTypeID = 9;
        target.MAIN.iVersion = 9100;
        target.iNumOfSen = 2;
        TRecordDlgForm dlg;
        dlg.Target = &target;
        dlg.PrjPath = home.path("project/");
        dlg.show();
        // Alt keys are handled as shortcuts, which need an active window. That is why this test
        // shows the dialog, unlike those that call the click handlers directly.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        dlg.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
        dlg.FormShow();
        dlg.TimDelayTimer();
        dlg.EditProject->setEditText("F");
        dlg.EditName->setEditText("P");
        dlg.EditRecName->setEditText("R");
        // A disabled button would not react to its key, so the three names are filled in first.
        ASSERT_TRUE(dlg.BtnNext->isEnabled());
        // A button's key clicks it a moment later, as it shows the press.
        QTest::keyClick(&dlg, c.next, Qt::AltModifier);
        // qWaitFor keeps the event loop running while it polls, which lets the delayed click
        // happen, and gives up after two seconds.
        EXPECT_TRUE(QTest::qWaitFor([&] { return dlg.Notebook->currentIndex() == 1; }, 2000));
        QTest::keyClick(&dlg, c.back, Qt::AltModifier);
        EXPECT_TRUE(QTest::qWaitFor([&] { return dlg.Notebook->currentIndex() == 0; }, 2000));
        dlg.hide();
    }
    CachedLanguage = kLangUnknown;
}
