// The new-recording and control-job dialogs without showing them: what OK
// writes into WRITE, which inputs it refuses, the presets of the pickers and
// the confirmation text in both languages.

#include "base/KVLocalization.h"
#include "base/KVMessageBox.h"
#include "base/KVTimeZone.h"
#include "programs/multilogger/ControlHPCDlg.h"
#include "programs/multilogger/DlgTools.h"
#include "programs/multilogger/RecordHPCDlg.h"
#include "tests/common/TestEnv.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimeEdit>

#include <gtest/gtest.h>

using namespace MultiV2;

namespace {

// A logger with two analog inputs, one digital input and two slots, the
// second without sensors.
void MakeLogger(TKVTarget_MDLV2 &t) {
    // InitMDL runs before the fields are set, so nothing it fills in can replace the counts the
    // tests build on.
    t.InitMDL();
    t.MAIN.iNumOfAI = 2;
    t.MAIN.iNumOfDI = 1;
    t.MAIN.iNumOfPB = 2;
    t.PB[0].iTypeID = 18;
    // The confirmation text names these 3 sensors, and the 0 of the next slot makes bit 1 of a
    // probe mask one that must be dropped.
    t.PB[0].NumOfSen = 3;
    t.PB[1].NumOfSen = 0;
    t.TIME.Actual = 1000000000u; // a UTC device time
}

// The dialogs take local time while WRITE holds the logger's UTC. Going through the conversion
// keeps the expected values independent of the time zone the test runs in.
TDateTime LocalOfDev(uint32_t aDevUTC) { return DevTimeUTCToLocal(aDevUTC); }

} // namespace

// Each case passes its choice through CheckRecordChoice and then WriteRecordChoice, and compares
// WRITE with the values in its row.
TEST(MultiRecordDialog, ChoicesWriteTheRecordingIntoWrite) {
    limnoro::test::IsolatedHome home;
    // The table choices below hold a pointer to this table, so it has to live until the last case
    // has run.
    TKVCtrlTable table;
    table.sName = QStringLiteral("PUMP");
    table.sNameLong = QStringLiteral("Pumpversuch");
    table.AddItem({10, 5});
    table.AddItem({20, 60});
    const uint32_t now = 1000000000u;
    struct Case {
        const char *what;
        TCtrlChoice ctrl;
        // Input masks as chosen, with bit 0 for the first input or slot.
        uint32_t ai, di, pb;
        // What CTRL[0] must hold: delta in seconds, kind 1 for an interval or 2 for a table,
        // tableOptions 1 for repeat. Start 0 means at once, and stop 2147483647 means no limit.
        uint32_t delta, ctrlKind, tableOptions, start, stop;
        uint32_t wantAI, wantPB;
    };
    // DeltaUnit 1 counts minutes, so 90 becomes 90 * 60 = 5400 seconds in WRITE; unit 2 below
    // counts hours, so 2 becomes 7200.
    TCtrlChoice interval90;
    interval90.Delta = 90;
    interval90.DeltaUnit = 1;
    TCtrlChoice hours2;
    hours2.Delta = 2;
    hours2.DeltaUnit = 2;
    // Repeat is left at its default here, and the expected table option 1 shows that the default
    // is to repeat.
    TCtrlChoice tableRepeat;
    tableRepeat.Table = true;
    tableRepeat.pTable = &table;
    TCtrlChoice tableOnce = tableRepeat;
    tableOnce.Repeat = false;
    // Start and stop go in as local times, two hours and one day after now, and must come out as
    // now + 7200 and now + 86400 in UTC.
    TCtrlChoice atTime = interval90;
    atTime.StartNow = false;
    atTime.StartLocal = LocalOfDev(now + 7200);
    atTime.StopNever = false;
    atTime.StopLocal = LocalOfDev(now + 86400);
    const std::vector<Case> cases = {
        {"90 minutes", interval90, 1, 0, 0, 5400, 1, 0, 0, 2147483647u, 1, 0},
        {"2 hours", hours2, 3, 1, 1, 7200, 1, 0, 0, 2147483647u, 3, 1},
        {"table with repeat", tableRepeat, 0, 1, 0, 0, 2, 1, 0, 2147483647u, 0, 0},
        {"table without repeat", tableOnce, 0, 1, 0, 0, 2, 0, 0, 2147483647u, 0, 0},
        {"start and stop in UTC", atTime, 2, 0, 0, 5400, 1, 0, now + 7200, now + 86400, 2, 0},
        // Slot 2 has no sensors and inputs beyond the logger's are dropped.
        {"masks cut to what exists", interval90, 0xFF, 0, 3, 5400, 1, 0, 0, 2147483647u, 3, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh logger for each case, so that a value left in WRITE by the case before cannot
        // satisfy a check.
        TKVTarget_MDLV2 t;
        MakeLogger(t);
        TRecordChoice ch;
        ch.Ctrl = c.ctrl;
        ch.MaskAI = c.ai;
        ch.MaskDI = c.di;
        ch.MaskPB = c.pb;
        // The literal holds one backslash, not a line break. It is dropped and the rest put in
        // upper case, which gives FELDNORD.
        ch.Field = QStringLiteral("feld\\nord");
        ch.Point = QStringLiteral("p1");
        ch.RecName = QStringLiteral("versuch-1");
        EXPECT_EQ(CheckRecordChoice(t, ch, now), QString());
        WriteRecordChoice(t, ch);
        const TControlMDL &w = t.WRITE.CTRL[0];
        EXPECT_EQ(uint32_t(w.iOptions), c.ctrlKind);
        // Only an interval has its DELTA compared; the 0 in the table rows is a filler.
        if (c.ctrlKind == 1)
            EXPECT_EQ(w.DELTA, c.delta);
        else {
            EXPECT_EQ(w.TABLE.iOptions, c.tableOptions);
            EXPECT_EQ(w.Name, QStringLiteral("PUMP"));
            EXPECT_EQ(w.TABLE.NumOfItem, 2);
        }
        EXPECT_EQ(w.Start, c.start);
        EXPECT_EQ(w.Stop, c.stop);
        EXPECT_EQ(t.WRITE.iMaskAI, c.wantAI);
        EXPECT_EQ(t.WRITE.iMaskPB, c.wantPB);
        EXPECT_EQ(t.WRITE.iOptions, 0u);
        EXPECT_EQ(t.WRITE.TS_Name, QStringLiteral("FELDNORD"));
        EXPECT_EQ(t.WRITE.MP_Name, QStringLiteral("P1"));
        EXPECT_EQ(t.WRITE.Name, QStringLiteral("VERSUCH-1"));
    }
}

TEST(MultiRecordDialog, TimeAndSensorChecksRefuse) {
    const uint32_t now = 1000000000u;
    TKVTarget_MDLV2 t;
    MakeLogger(t);
    // The base choice passes every check: one analog input, immediate start, no stop. Each copy
    // below changes only what its own refusal needs.
    TRecordChoice ok;
    ok.MaskAI = 1;
    const QString past = LangText("Startzeit liegt in der Vergangenheit !", "Start time is in the past!");
    const QString stopBefore = LangText("Stopzeit liegt vor Startzeit !", "Stop time is before start time!");
    const QString beforeProgrammed = LangText("Startzeit liegt vor bereits programmierter Startzeit !",
                                              "Start time is before an already programmed start time!");

    TRecordChoice minuteAgo = ok;
    minuteAgo.Ctrl.StartNow = false;
    minuteAgo.Ctrl.StartLocal = LocalOfDev(now - 60);
    EXPECT_EQ(CheckRecordChoice(t, minuteAgo, now), past);

    // A stop equal to the start is refused too, not only an earlier one. The start lies an hour
    // ahead, so the check for a past start cannot answer first.
    TRecordChoice stopAtStart = ok;
    stopAtStart.Ctrl.StartNow = false;
    stopAtStart.Ctrl.StartLocal = LocalOfDev(now + 3600);
    stopAtStart.Ctrl.StopNever = false;
    stopAtStart.Ctrl.StopLocal = stopAtStart.Ctrl.StartLocal;
    EXPECT_EQ(CheckRecordChoice(t, stopAtStart, now), stopBefore);

    // Immediate start is never refused for its start.
    EXPECT_EQ(CheckRecordChoice(t, ok, now), QString());

    TRecordChoice none = ok;
    none.MaskAI = 0;
    none.MaskPB = 2; // the slot without sensors does not count
    // Only the refusal matters here, not its wording.
    EXPECT_FALSE(CheckRecordChoice(t, none, now).isEmpty());

    // A start not after the last programmed one while a job is active.
    t.READ.iNumOfCtrl = 2;
    // Job 0 is active, but the start is compared with the last programmed job, CTRL[1]: now + 3600
    // lies before its now + 7200 and is refused.
    t.READ.iActiveCtrl = 0;
    t.READ.CTRL[1].Start = now + 7200;
    TRecordChoice early = ok;
    early.Ctrl.StartNow = false;
    early.Ctrl.StartLocal = LocalOfDev(now + 3600);
    EXPECT_EQ(CheckRecordChoice(t, early, now), beforeProgrammed);
    // With -1 no job is active, and the same choice passes although CTRL[1] still holds its later
    // start.
    t.READ.iActiveCtrl = -1;
    EXPECT_EQ(CheckRecordChoice(t, early, now), QString());
}

TEST(MultiRecordDialog, FormListsInputsPresetsLocalTimesAndStaysOpenOnError) {
    limnoro::test::IsolatedHome home;
    TKVTarget_MDLV2 t;
    MakeLogger(t);
    TRecordHPCDlgForm dlg(t);
    QStringList errors;
    dlg.OnError = [&](const QString &e) { errors << e; };
    // The same time as TIME.Actual in MakeLogger, so the presets below rest on a single clock
    // value.
    dlg.OnNow = [] { return 1000000000u; };
    dlg.FormShow();
    dlg.FillNames();
    // The slot without sensors is listed disabled and unchecked.
    ASSERT_EQ(dlg.CheckListBoxPBi8144->count(), 2);
    EXPECT_FALSE(dlg.CheckListBoxPBi8144->item(1)->flags() & Qt::ItemIsEnabled);
    EXPECT_EQ(dlg.CheckListBoxPBi8144->item(1)->checkState(), Qt::Unchecked);
    EXPECT_EQ(dlg.CheckListBoxPBi8144->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(dlg.CheckListBoxAI->count(), 2);
    // The pickers show the logger's next full hour and day in local time.
    const QDateTime hour = DateTimeToQDateTime(DevTimeUTCToLocal((1000000000u + 3600u) / 3600u * 3600u));
    // The device time is 2800 s past a full hour; adding 3600 before the integer division gives
    // 1000000800, the next one.
    EXPECT_EQ(dlg.Ctrl->EditStartDate->date(), hour.date());
    EXPECT_EQ(dlg.Ctrl->EditStartTime->time(), hour.time());
    // Rounded in UTC and converted afterwards: the day is 6400 s old, so the next one begins at
    // 1000080000. In local time that need not be midnight.
    const QDateTime day = DateTimeToQDateTime(DevTimeUTCToLocal((1000000000u + 86400u) / 86400u * 86400u));
    EXPECT_EQ(dlg.Ctrl->EditStopDate->date(), day.date());
    EXPECT_EQ(dlg.Ctrl->EditStopTime->time(), day.time());
    // The preset start taken as it stands is the next full hour in UTC.
    dlg.Ctrl->RadioStartAt->setChecked(true);
    // The way back: Choice reads the pickers in local time and WriteCtrlChoice turns them into
    // UTC, which must give the 1000000800 they were preset from.
    TControlMDL c;
    WriteCtrlChoice(c, dlg.Ctrl->Choice());
    EXPECT_EQ(c.Start, (1000000000u + 3600u) / 3600u * 3600u);

    // Nothing checked: the dialog stays open with a message.
    dlg.CheckListBoxPBi8144->item(0)->setCheckState(Qt::Unchecked);
    // The form must be visible first, or isVisible could not tell a refused OK from an accepted
    // one.
    dlg.show();
    dlg.done(QDialog::Accepted);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(errors.size(), 1);
    dlg.CheckListBoxAI->item(1)->setCheckState(Qt::Checked);
    dlg.done(QDialog::Accepted);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    // Bit 1 alone is the second input, which also shows that the first one was not checked by
    // default.
    EXPECT_EQ(t.WRITE.iMaskAI, 2u);
    EXPECT_EQ(t.WRITE.iMaskPB, 0u);
}

TEST(MultiRecordDialog, NameBoxesTakeOnlyTheirCharacters) {
    TKVTarget_MDLV2 t;
    MakeLogger(t);
    TRecordHPCDlgForm dlg(t);
    dlg.FormShow();
    dlg.FillNames();
    dlg.show();
    dlg.EditRecName->setFocus();
    // Typed key by key, so the filter works on live input: the backslash and the brace vanish and
    // the letters turn to upper case.
    QTest::keyClicks(dlg.EditRecName->lineEdit(), QStringLiteral("a\\b{"));
    EXPECT_EQ(dlg.EditRecName->currentText(), QStringLiteral("AB"));
    // AB is still in the box, so only 14 of these 20 digits fit into the 16 characters.
    QTest::keyClicks(dlg.EditRecName->lineEdit(), QStringLiteral("12345678901234567890"));
    EXPECT_EQ(dlg.EditRecName->currentText().size(), 16);
    // The space is an allowed character and stays, even at the end; the umlaut, the bar and the
    // tilde are removed.
    EXPECT_EQ(FilterRecordName(QStringLiteral("Pegel ä|~")), QStringLiteral("PEGEL "));
}

TEST(MultiRecordDialog, ConfirmationTextInBothLanguages) {
    TKVTarget_MDLV2 t;
    MakeLogger(t);
    t.AI[0].READ.sAlias = QStringLiteral("Druck");
    TRecordChoice ch;
    ch.Ctrl.Delta = 90;
    ch.Ctrl.DeltaUnit = 1;
    ch.MaskAI = 1;
    ch.MaskPB = 1;
    ch.Field = QStringLiteral("NORD");
    ch.Point = QStringLiteral("B3");
    ch.RecName = QStringLiteral("V1");
    WriteRecordChoice(t, ch);
    // CachedLanguage is shared by the whole program. The checks up to the restore are EXPECT, not
    // ASSERT, so a failing one cannot leave the other language set for later tests.
    const int saved = CachedLanguage;
    CachedLanguage = kLangGerman;
    const QString german = RecordConfirmLines(t).join('\n');
    for (const char *line :
         {"[DATEN]", "Messfeld/Projekt: NORD", "Pegel/Messstelle: B3", "Name            : V1", "[STEUERUNG]",
          "[START/ENDE]", "Start: SOFORT", "Ende : keine Zeitbegrenzung", "[SENSOREN]", "Analog-IN [1]: Druck"})
        EXPECT_TRUE(german.contains(QString::fromUtf8(line))) << line;
    EXPECT_TRUE(german.contains(QStringLiteral(" mit 3 Sensoren")));
    EXPECT_TRUE(german.contains(QStringLiteral("Fester Takt ")));
    CachedLanguage = kLangEnglish;
    const QString english = RecordConfirmLines(t).join('\n');
    for (const char *line :
         {"[DATA]", "Field/project   : NORD", "Measuring point : B3", "[CONTROL]", "Fixed interval ", "[START/END]",
          "Start: IMMEDIATELY", "End  : no time limit", "[SENSORS]", "Probe [1]: ", " with 3 sensors"})
        EXPECT_TRUE(english.contains(QString::fromUtf8(line))) << line;
    // A start time is shown in local time.
    t.WRITE.CTRL[0].Start = 1000003600u;
    // The lines are built from WRITE at each call, so the changed start shows at once, and its
    // label changes from "Start: IMMEDIATELY" to "Start time: ".
    EXPECT_TRUE(RecordConfirmLines(t).join('\n').contains(QStringLiteral("Start time: ") +
                                                          DateTimeText(DevTimeUTCToLocal(1000003600u))));
    CachedLanguage = saved;
}

TEST(MultiControlDialog, ReplaceQuestionTimesAndPresets) {
    limnoro::test::IsolatedHome home;
    TKVTarget_MDLV2 t;
    MakeLogger(t);
    // Values the control dialog has no business with; they must still be there after its OK.
    t.WRITE.iMaskAI = 7;
    t.WRITE.Name = QStringLiteral("KEEP");
    TControlHPCDlgForm dlg(t);
    QStringList errors, asked;
    // The answer stays No to the end, so the last OK can close the dialog only if no question is
    // asked.
    int answer = mrNo;
    dlg.OnError = [&](const QString &e) { errors << e; };
    dlg.OnAsk = [&](const QString &q) {
        asked << q;
        return answer;
    };
    dlg.OnNow = [] { return 1000000000u; };
    dlg.FormShow();
    dlg.show();
    // Immediate start asks; No keeps it open.
    dlg.done(QDialog::Accepted);
    EXPECT_EQ(asked.size(), 1);
    EXPECT_TRUE(dlg.isVisible());
    // 10:00 to 10:00 is refused.
    dlg.Ctrl->RadioStartAt->setChecked(true);
    dlg.Ctrl->RadioStopAt->setChecked(true);
    // A day after the preset, 10:00 is later than now in any time zone, so the check for a past
    // start stays out of the way.
    const QDate d = dlg.Ctrl->EditStartDate->date().addDays(1);
    dlg.Ctrl->EditStartDate->setDate(d);
    dlg.Ctrl->EditStartTime->setTime(QTime(10, 0));
    dlg.Ctrl->EditStopDate->setDate(d);
    dlg.Ctrl->EditStopTime->setTime(QTime(10, 0));
    dlg.done(QDialog::Accepted);
    EXPECT_TRUE(dlg.isVisible());
    // ASSERT, because the next line would read past the end of an empty list.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0], LangText("Stopzeit liegt vor Startzeit !", "Stop time is before start time!"));
    // Before the last programmed start while a job is active.
    t.READ.iNumOfCtrl = 1;
    t.READ.iActiveCtrl = 0;
    // Far beyond the picked day. With the stop moved to 11:00 below, the times agree with each
    // other and only the programmed start is left to refuse them.
    t.READ.CTRL[0].Start = 2000000000u;
    dlg.Ctrl->EditStopTime->setTime(QTime(11, 0));
    dlg.done(QDialog::Accepted);
    EXPECT_TRUE(dlg.isVisible());
    ASSERT_EQ(errors.size(), 2);
    EXPECT_EQ(errors[1], LangText("Startzeit liegt vor bereits programmierter Startzeit !",
                                  "Start time is before an already programmed start time!"));
    t.READ.iActiveCtrl = -1;
    // A job with a start time is not asked about; the rest of WRITE stays.
    dlg.done(QDialog::Accepted);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(asked.size(), 1);
    EXPECT_EQ(t.WRITE.CTRL[0].Start, LocalPickToDevUTC(QDateTimeToDateTime(d, QTime(10, 0))));
    EXPECT_EQ(t.WRITE.iMaskAI, 7u);
    EXPECT_EQ(t.WRITE.Name, QStringLiteral("KEEP"));
}

TEST(MultiControlDialog, ResumePresetsTheNextFullHour) {
    // A time exactly on the hour and one a second later: both preset 360003600, so a full hour
    // moves on to the next instead of presetting itself.
    for (uint32_t actual : {36000u * 10000u, 36000u * 10000u + 1u}) {
        TStartDlgForm dlg(actual);
        const QDateTime want = DateTimeToQDateTime(DevTimeUTCToLocal((actual + 3600u) / 3600u * 3600u));
        EXPECT_EQ(dlg.EditStartTime->time(), want.time());
        EXPECT_FALSE(dlg.EditStartDate->isEnabled());
        dlg.show();
        dlg.done(QDialog::Accepted);
        // Accepted without choosing a time, Start is 0, the value for an immediate start, whatever
        // the picker shows.
        EXPECT_EQ(dlg.Start, 0u);
    }
    TStartDlgForm dlg(1000000000u);
    // With the time chosen and the picker untouched, the preset itself is returned in UTC, here
    // 1000000800.
    dlg.RadioAt->setChecked(true);
    dlg.show();
    dlg.done(QDialog::Accepted);
    EXPECT_EQ(dlg.Start, (1000000000u + 3600u) / 3600u * 3600u);
}
