// The sensor, alarm, measurement-point, log-text, datum and clock commands
// of the probe program against the simulated probe through the real serial
// driver: each operation's requests reach the probe in order and change what
// it holds; a refused request ends in the operation's message and polling
// goes on.

#include "base/EditValueDlg.h"
#include "base/KVComPorts.h"
#include "base/KVEditComp.h"
#include "base/KVLocalization.h"
#include "base/KVPad.h"
#include "base/KVValue.h"
#include "base/TxtInputDlg.h"
#include "programs/probe/AdjustRtcDlg.h"
#include "programs/probe/AlarmPortOptionsDlg.h"
#include "programs/probe/EditMPDataDlg.h"
#include "programs/probe/MainUnit.h"
#include "programs/probe/ModeSenSelectDlg.h"
#include "programs/probe/OptionsSenAIDlg.h"
#include "programs/probe/OptionsSenDlg.h"
#include "programs/probe/OptionsSenSelectDlg.h"
#include "programs/probe/SetSensorThrDlg.h"
#include "tests/common/TestEnv.h"
#include "tests/sim/SimProbeProgramFixture.h"
#include "views/KVGrid.h"
#include "views/KVProbePage.h"
#include "views/KVReadDlg.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>

using namespace Probe;
namespace sim = limnoro::sim;

namespace {

constexpr int kConnectWaitMs = 30000; // generous: CI runs loaded
constexpr int kCommandWaitMs = 30000;

// Fixture of the tests below: one simulated probe and the program's main form on it. A test sets
// hooks such as OnSettingsDialog in place of dialogs, starts a command, and then compares the
// probe's command log, its configuration and the program's own copy in KDL. Texts the program
// shows collect in messages.
class ProbeSettings : public sim::SimProbeProgram<TMainForm> {
protected:
    // Questions of the program are answered with yes unless a test changes the answer. The alarm
    // test sets mrNo later to check that a declined question sends nothing.
    ProbeSettings() { answer = mrYes; }
    void MakeProbe(sim::SimProbe &p) override {
        sim::MakeDemoProbe(p);
        p.cfg.typeId = 3;
        p.cfg.serialId = 200;
        // No new records arise during a test unless it asks for them. RepeatedCommand switches
        // this on again before it connects.
        p.cfg.growWhileRunning = false;
        p.cfg.hwOpt1 |= 0x20; // alarm option
        FillRecentHistory(p, 30);
    }

    // Connected, with the first read done and polling running.
    TMainForm &Connect() {
        // Two waits, since being connected is not enough: the first read must also have filled the
        // main data file, no direct read may be running, and the value button must be usable. The
        // checks are EXPECT because gtest's ASSERT macros need a function returning void. Messages
        // are cleared last, so that a test can demand an empty list for its own commands.
        TMainForm &w = Start({});
        EXPECT_TRUE(QTest::qWaitFor([&] { return w.IsConnected; }, kConnectWaitMs)) << messages.join("|").toStdString();
        EXPECT_TRUE(QTest::qWaitFor([&] { return w.Files.MainDataReady() && !w.IsReadDirect && w.ValuePB.Enabled; },
                                    kConnectWaitMs));
        messages.clear();
        return w;
    }
    // Returns a copy of the log taken inside the port's lock, so a caller can walk through it
    // while the program goes on sending.
    std::vector<int> Commands() {
        return port.Locked([](sim::SimProbe &p) { return p.commandLog; });
    }
    // Waits until the commands sent from `from` on hold `wanted` in order.
    bool WaitForSequence(size_t from, std::vector<int> wanted) {
        // Matches a subsequence, not a block, because polling requests may lie between the wanted
        // ones. With {113, 112} wanted and 48, 113, 48, 112 logged, k becomes 1 at 113, stays so
        // at 48 and reaches 2 at 112. Each check starts over from the first entry after the mark,
        // so the order must hold within the log as it stands then.
        return QTest::qWaitFor(
            [&] {
                const std::vector<int> log = Commands();
                size_t k = 0;
                for (size_t i = from; i < log.size() && k < wanted.size(); ++i)
                    if (log[i] == wanted[k])
                        ++k;
                return k == wanted.size();
            },
            kCommandWaitMs);
    }
    // Polling runs again: values (48) keep being asked for.
    bool PollingResumes() {
        const auto count = [this] {
            const std::vector<int> log = Commands();
            return std::count(log.begin(), log.end(), 48);
        };
        // Three more requests are wanted, not one, so a single request already under way does not
        // pass for resumed polling. The command lock must also be free at the same moment, as a
        // new command could otherwise not be started by the test.
        const auto before = count();
        return QTest::qWaitFor([&] { return count() >= before + 3 && !main->Exec.IsLocked; }, kCommandWaitMs);
    }
    // Puts one fault on the given command number and leaves other commands alone, so polling is
    // not disturbed. The default is a refusal; commands that accept a NAK as an answer need
    // Silence to fail.
    void Inject(int aCommand, sim::SimFault aFault = sim::SimFault::Nak) {
        port.Locked([=](sim::SimProbe &p) { p.AddFault({aFault, aCommand, 0, 1}); });
    }
    // The plain auto return type drops references, so whatever the function hands out is a copy
    // that stays valid after the lock is released.
    template <class F> auto Sim(F f) { return port.Locked(f); }
};

TEST_F(ProbeSettings, MeasurementPointIsWrittenThenReadBackInto10thMm) {
    TMainForm &w = Connect();
    w.OnSettingsDialog = [&](QDialog &d) {
        auto *mp = dynamic_cast<TEditMPDataDlgForm *>(&d);
        if (!mp)
            return false;
        mp->OnValueDialog = [](TKVEditValueDlgForm &v) {
            // One hook serves all three value inputs and tells them apart by object name; whatever
            // is neither of the two heights gets the density value.
            v.SetValue(v.objectName() == "EditROKDlgForm"   ? 312.01
                       : v.objectName() == "EditGOKDlgForm" ? 311.5
                                                            : 1001.5);
            return true;
        };
        mp->InputROK();
        mp->InputGOK();
        mp->InputDensity();
        return true;
    };
    // The log position is taken before the command starts. Taken later, it could miss the first
    // request, and the start of the log would let requests from connecting count as well.
    const size_t from = Commands().size();
    w.SetLocationExecute();
    ASSERT_TRUE(WaitForSequence(from, {113, 112})) << messages.join("|").toStdString();
    ASSERT_TRUE(PollingResumes());
    const auto cfg = Sim([](sim::SimProbe &p) { return p.cfg; });
    // 312.01 m is 3120100 tenths of a millimetre and 311.5 m is 3115000. The density is held in
    // thousandths of the entered value, so 1001.5 becomes 1001500.
    EXPECT_EQ(cfg.rok, 3120100);
    EXPECT_EQ(cfg.rokUnit, 32);
    EXPECT_EQ(cfg.gok, 3115000);
    EXPECT_EQ(cfg.density, 1001500u);
    // The answer read back holds the base-unit heights the device file takes.
    EXPECT_EQ(w.KDL.READ.INFO.iROK, 3120100);
    EXPECT_DOUBLE_EQ(w.KDL.READ.INFO.dROKInBaseUnit, 3120100);
    EXPECT_DOUBLE_EQ(w.KDL.WRITE.INFO.dROKInBaseUnit, 3120100);
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();

    // A refused write ends in its message, and polling goes on.
    Inject(113);
    // The dialog hook is still set, so the same values are entered again and only the injected
    // refusal makes this run differ from the first.
    w.SetLocationExecute();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.isEmpty(); }, kCommandWaitMs));
    EXPECT_EQ(messages.join("|"), "Measurement point data could not be changed");
    EXPECT_TRUE(PollingResumes());
}

TEST_F(ProbeSettings, DatumGoesOutInMmAfterAValueReadAndIsReadBack) {
    TMainForm &w = Connect();
    w.OnWarnTOC = [] { return true; };
    w.OnEditTOC = [](double &m) {
        m = 2.01;
        return true;
    };
    const size_t from = Commands().size();
    w.SetModeTOCExecute();
    // The 48 ahead of the write matters: the datum is stored together with the present pressure,
    // so a value is read first. 58 then writes, and 57 reads back what the probe holds.
    ASSERT_TRUE(WaitForSequence(from, {48, 58, 57})) << messages.join("|").toStdString();
    ASSERT_TRUE(PollingResumes());
    const auto s = Sim([&](sim::SimProbe &p) { return p.cfg.sensors[size_t(w.PrsSensor)]; });
    EXPECT_EQ(s.calcUnit[0], 33);
    // In double arithmetic 2.01 * 1000 comes out just below 2010, so a conversion that cuts off
    // the fraction instead of rounding would store 2009.
    EXPECT_EQ(s.calcParam[0], 2010); // 2.01 m, not 2009
    // The present pressure goes with it, in Pa.
    TSensor *prs = w.KDL.Sen(w.PrsSensor);
    // The expected pressure is rebuilt from the raw digits: first to a value in the sensor's own
    // unit, then from that unit to unit 16, the one written with the parameter.
    const double pa = ConvertUnit(prs->iSensorUnitID, 16, prs->DigitValToSensorVal(prs->iValueDig));
    EXPECT_EQ(s.calcUnit[1], 16);
    // Makes the comparison that follows mean something: two zeros would also agree with each
    // other.
    EXPECT_GT(pa, 1000.0);
    // One percent of tolerance, because polling has gone on since the write and the digits used
    // here may belong to a later reading than the one that was sent.
    EXPECT_NEAR(s.calcParam[1], pa, 0.01 * pa);
    EXPECT_EQ(w.KDL.Sen(w.PrsSensor)->READ.CALC.iParam[0], 2010);
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();

    // Declining the datum input resumes polling.
    w.OnEditTOC = [](double &) { return false; };
    w.SetModeTOCExecute();
    // Checked without waiting: declining has to release the lock before the command returns.
    EXPECT_FALSE(w.Exec.IsLocked);
    EXPECT_TRUE(PollingResumes());

    // Without a present pressure value the datum is refused at once.
    w.OnEditTOC = [](double &m) {
        m = 1;
        return true;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.DelayPB.Enabled; }, kCommandWaitMs));
    // Marks the sensor as having no value. Nothing between here and the command waits for events;
    // a wait added here would let a polled value replace the marker, and the command would no
    // longer be refused.
    w.KDL.Sen(w.PrsSensor)->iValueDig = kNoValueDigits;
    const size_t before = Commands().size();
    w.SetModeTOCExecute();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("The pressure sensor has no present value."));
    EXPECT_TRUE(PollingResumes());
    const std::vector<int> after = Commands();
    EXPECT_EQ(std::count(after.begin() + long(before), after.end(), 58), 0);

    // A refused datum write ends in its message.
    messages.clear();
    Inject(58);
    // The marker set above must first be replaced by a real reading, recognised by digits below
    // kNoValueDigits. Otherwise the command would stop at the missing pressure and never reach the
    // refused 58.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.KDL.Sen(w.PrsSensor)->iValueDig < kNoValueDigits; }, kCommandWaitMs));
    w.SetModeTOCExecute();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.isEmpty(); }, kCommandWaitMs));
    EXPECT_EQ(messages.join("|"), "Datum could not be saved");
    EXPECT_TRUE(PollingResumes());
}

// One decimal for Temp in its own settings, kept in the program only: the
// next OK in the display options leaves it, and nothing goes to the probe.
TEST_F(ProbeSettings, AChannelsOwnDisplaySettingsOutlastTheDisplayOptions) {
    TMainForm &w = Connect();
    constexpr int kTemp = 1;
    TSensor *temp = w.KDL.Sen(kTemp);
    ASSERT_TRUE(temp && temp->iSensorID == 48);
    const uint8_t unit = temp->READ.OUTPUT.iUnitID;
    const uint8_t mode = temp->READ.OUTPUT.iModeID;
    const QString alias = temp->READ.ALIAS.sAlias;
    QLabel *value = w.TabProbe->findChild<QLabel *>("PROBE_VAL_1_SEN_0");
    ASSERT_NE(value, nullptr);
    // Counts the characters behind the decimal point of the current locale, so the check also
    // works where a comma is used: "12.5" or "12,5" gives 1, and a text without a decimal point
    // gives 0.
    const auto decimals = [&] {
        const QString v = value->text();
        const QString dp = QLocale().decimalPoint();
        return v.contains(dp) ? int(v.section(dp, 1).size()) : 0;
    };
    // Only the sensor's own dialog is edited, and with saving unticked. The hook returns true for
    // other dialogs too, so the display options triggered later are accepted just as they open,
    // which is the case under test.
    w.OnSettingsDialog = [](QDialog &d) {
        if (auto *o = dynamic_cast<TOptionsSenDlgForm *>(&d)) {
            o->EditComma->setValue(1);
            o->CheckSave->setChecked(false);
        }
        return true;
    };
    const size_t from = Commands().size();
    w.OptionsSenExecute(kTemp);
    EXPECT_EQ(w.KDL.Sen(kTemp)->READ.OUTPUT.iPrec, 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return decimals() == 1; }, kCommandWaitMs)) << value->text().toStdString();

    w.Action("OptionsVal")->trigger();
    TSensor *after = w.KDL.Sen(kTemp);
    EXPECT_EQ(after->READ.OUTPUT.iPrec, 1);
    EXPECT_EQ(after->READ.OUTPUT.iUnitID, unit);
    EXPECT_EQ(after->READ.OUTPUT.iModeID, mode);
    EXPECT_EQ(after->READ.ALIAS.sAlias, alias);
    EXPECT_FALSE(after->READ.ALIAS.bIsDefault);
    ASSERT_TRUE(PollingResumes());
    EXPECT_EQ(decimals(), 1) << value->text().toStdString();
    const std::vector<int> sent = Commands();
    // 62 is the request that SensorOptionsAreWrittenAndReadBack sees when settings are saved.
    // Counting from before the first dialog covers both the sensor's settings and the display
    // options.
    EXPECT_EQ(std::count(sent.begin() + long(from), sent.end(), 62), 0);
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
}

TEST_F(ProbeSettings, SensorOptionsAreWrittenAndReadBack) {
    TMainForm &w = Connect();
    ASSERT_GE(w.KDL.iNumOfSen, 2);
    w.OnSettingsDialog = [&](QDialog &d) {
        // Two dialogs are nested here: the selection dialog opens the sensor's own dialog through
        // a hook of its own. The hook and the current row have to be set before Options() is
        // called, since that call uses them; row 1 ends up as sensor 1 in the probe.
        if (auto *sel = dynamic_cast<TOptionsSenSelectDlgForm *>(&d)) {
            sel->OnSensorDialog = [](QDialog &s) {
                if (auto *o = dynamic_cast<TOptionsSenDlgForm *>(&s)) {
                    o->EditAlias->setText(QStringLiteral("Brunnen Nord"));
                    o->EditComma->setValue(3);
                }
                return true;
            };
            sel->ListOfSen->setCurrentRow(1);
            sel->Options();
            sel->CheckSave->setChecked(true);
            return true;
        }
        return false;
    };
    ASSERT_GT(w.KDL.STATUS.iRecStatus, 3);
    const size_t from = Commands().size();
    w.OptionsSenGlobalExecute();
    ASSERT_TRUE(WaitForSequence(from, {62, 61})) << messages.join("|").toStdString();
    ASSERT_TRUE(PollingResumes());
    const auto s = Sim([](sim::SimProbe &p) { return p.cfg.sensors[1]; });
    EXPECT_EQ(s.alias, "Brunnen Nord");
    EXPECT_EQ(w.KDL.Sen(1)->READ.ALIAS.sAlias, "Brunnen Nord");
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();

    // A table column's header click shows the next mode of its channel; the
    // probe page keeps its mode.
    int col = -1;
    // Takes the first column that has a sensor and shows the pressure channel. Columns without a
    // sensor are passed over before their channel is looked at, and col stays -1 if none fits,
    // which the next assertion catches.
    for (int i = 0; i < w.GridDTA->ColCount() && col < 0; ++i)
        if (w.GridDTA->PadList[size_t(i)]->pSensor && w.GridDTA->PadList[size_t(i)]->iSenChn == w.PrsSensor)
            col = i;
    ASSERT_GE(col, 0);
    const uint8_t mode = w.GridDTA->PadList[size_t(col)]->OUTPUT->iModeID;
    const auto pageModes = w.ModeIDSen;
    w.GridDTAMouseUp(col);
    EXPECT_EQ(w.GridDTA->PadList[size_t(col)]->OUTPUT->iModeID, w.KDL.GetNextModeID(w.PrsSensor, mode));
    // Without this, a GetNextModeID that gave back the same mode would let the check above pass
    // although the click changed nothing.
    EXPECT_NE(w.GridDTA->PadList[size_t(col)]->OUTPUT->iModeID, mode);
    EXPECT_EQ(w.ModeIDSen, pageModes);

    // A cancelled global dialog writes nothing.
    w.OnSettingsDialog = [](QDialog &) { return false; };
    const size_t before = Commands().size();
    w.OptionsSenGlobalExecute();
    EXPECT_TRUE(PollingResumes());
    const std::vector<int> after = Commands();
    EXPECT_EQ(std::count(after.begin() + long(before), after.end(), 62), 0);
}

// An analog input renamed and shown as a datum in its settings: the row's
// name, its mode button and the curve list follow at once, before the probe
// has the settings, and keep them after it read them back.
TEST_F(ProbeSettings, AnAnalogInputsNewNameAndDatumShowAtOnce) {
    TMainForm &w = Connect();
    // Zero-based channel index. The curve list counts from one, so this input is listed as
    // "Zufluss AIN[4]" after renaming.
    constexpr int kInput = 3;
    ASSERT_TRUE(w.KDL.Sen(kInput)->IsAI());
    w.OnSettingsDialog = [&](QDialog &d) {
        if (auto *ai = dynamic_cast<TOptionsSenAIDlgForm *>(&d)) {
            ai->EditAlias->setText(QStringLiteral("Zufluss"));
            ai->CheckBoxAbstich->setChecked(true);
            ai->CheckBoxSave->setChecked(true);
            return true;
        }
        return false;
    };
    QLabel *name = w.PanelProbe->findChild<QLabel *>(QStringLiteral("NAME_SEN_%1").arg(kInput));
    QPushButton *mode = w.TabProbe->findChild<QPushButton *>(QStringLiteral("BUTTON_MODE_%1").arg(kInput));
    ASSERT_NE(name, nullptr);
    ASSERT_NE(mode, nullptr);
    // Fixes the starting state, so that "Datum" further down is known to come from the ticked box.
    EXPECT_EQ(mode->text(), "Normalization");
    const auto listed = [&w] {
        for (int i = 0; i < w.ListBoxGrp->count(); ++i)
            if (w.ListBoxGrp->item(i)->text() == QStringLiteral("Zufluss AIN[%1]").arg(kInput + 1))
                return true;
        return false;
    };
    const size_t from = Commands().size();
    w.OptionsSenExecute(kInput);
    // No wait stands between the command and these three checks. One added here would hide a
    // display that only changes after the probe has answered.
    EXPECT_EQ(name->text(), "Zufluss");
    EXPECT_EQ(mode->text(), "Datum");
    EXPECT_TRUE(listed());
    // An analog input uses its own pair of requests, 63 to write and 59 to read back, where the
    // other sensors' options use 62 and 61.
    ASSERT_TRUE(WaitForSequence(from, {63, 59})) << messages.join("|").toStdString();
    ASSERT_TRUE(PollingResumes());
    EXPECT_EQ(Sim([](sim::SimProbe &p) { return p.cfg.sensors[kInput].alias; }), "Zufluss");
    EXPECT_EQ(name->text(), "Zufluss");
    EXPECT_EQ(mode->text(), "Datum");
    EXPECT_TRUE(listed());
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
}

TEST_F(ProbeSettings, AlarmWriteReadOnOffResetAndPreset) {
    TMainForm &w = Connect();
    ASSERT_TRUE(w.KDL.UseAlarmOption());
    w.OnSettingsDialog = [&](QDialog &d) {
        if (auto *thr = dynamic_cast<TSetSensorThrDlgForm *>(&d)) {
            // The dialog may open on its first page or past it. Next() is called only on page 0,
            // so the threshold fields are filled from the same page either way.
            if (thr->Page() == 0)
                thr->Next();
            thr->CheckBoxHigh->setChecked(true);
            thr->EditHigh->setText(QStringLiteral("1.25"));
            thr->CheckBoxActivate->setChecked(true);
            thr->Next();
            thr->Next();
            // The hook takes the place of a user's run through the dialog, so it walks the
            // remaining pages, stores the entries for the sensor itself and asks for activation
            // before it accepts.
            thr->SaveToKDL(thr->iSenIndex);
            thr->bActivate = true;
            return true;
        }
        if (auto *port = dynamic_cast<TAlarmPortOptionsDlgForm *>(&d)) {
            port->RadioBtnAlarmPulse->setChecked(true);
            port->EditAlarmPulseLen->setText(QStringLiteral("12000"));
            port->OnMessage = [](const QString &, TMsgDlgType, TMsgDlgButtons) { return int(mrYes); };
            return port->Accept();
        }
        return false;
    };
    const int chn = w.KDL.GetPrsSensor();
    ASSERT_GE(chn, 0);
    const uint8_t unit = w.KDL.Sen(chn)->READ.OUTPUT.iUnitID;
    size_t from = Commands().size();
    w.SetAlarmForSNx(chn);
    ASSERT_TRUE(WaitForSequence(from, {177, 176})) << messages.join("|").toStdString();
    ASSERT_TRUE(PollingResumes());
    auto s = Sim([chn](sim::SimProbe &p) { return p.cfg.sensors[size_t(chn)]; });
    // The threshold is typed in the channel's output unit, while the probe holds a whole number in
    // the base unit. The expected value is therefore converted with that unit and rounded to the
    // nearest integer.
    EXPECT_EQ(s.alarmHigh, int32_t(std::nearbyint(ValToBaseUnit(unit, 1.25))));
    EXPECT_EQ(s.alarmOptions & 0x02, 0x02);
    EXPECT_TRUE(w.KDL.Sen(chn)->READ.ALARM.bIsHighDefined);

    // On or off by what is set: the write enabled it, so this switches off.
    const bool wasOn = w.KDL.Sen(chn)->READ.ALARM.bIsHighEnabled || w.KDL.Sen(chn)->READ.ALARM.bIsLowEnabled;
    from = Commands().size();
    w.ActivateAlarmSNx(chn);
    ASSERT_TRUE(WaitForSequence(from, {180, 176}));
    ASSERT_TRUE(PollingResumes());
    s = Sim([chn](sim::SimProbe &p) { return p.cfg.sensors[size_t(chn)]; });
    // The alarm counts as on when at least one of the bits in 0x0C is set. The first switch must
    // give the opposite of the state noted before it, the second one that state again, so the test
    // does not depend on how the write left it.
    EXPECT_EQ((s.alarmOptions & 0x0C) != 0, !wasOn);
    from = Commands().size();
    w.ActivateAlarmSNx(chn);
    ASSERT_TRUE(WaitForSequence(from, {180, 176}));
    ASSERT_TRUE(PollingResumes());
    s = Sim([chn](sim::SimProbe &p) { return p.cfg.sensors[size_t(chn)]; });
    EXPECT_EQ((s.alarmOptions & 0x0C) != 0, wasOn);

    // A declined question resumes polling and sends nothing.
    answer = mrNo;
    // The mark is set after the two switches above, so their 180 requests are not counted against
    // the declined one.
    from = Commands().size();
    w.ActivateAlarmSNx(chn);
    EXPECT_TRUE(PollingResumes());
    std::vector<int> log = Commands();
    EXPECT_EQ(std::count(log.begin() + long(from), log.end(), 180), 0);
    // The questions asked are collected in messages as well, so the list is not empty here; only
    // failure texts are looked for.
    EXPECT_TRUE(messages.filter("could not").isEmpty()) << messages.join("|").toStdString();
}

TEST_F(ProbeSettings, AlarmResetPresetAndRefusedAlarmCommands) {
    TMainForm &w = Connect();
    w.OnSettingsDialog = [&](QDialog &d) {
        if (auto *port = dynamic_cast<TAlarmPortOptionsDlgForm *>(&d)) {
            port->RadioBtnAlarmPulse->setChecked(true);
            port->EditAlarmPulseLen->setText(QStringLiteral("12000"));
            port->OnMessage = [](const QString &, TMsgDlgType, TMsgDlgButtons) { return int(mrYes); };
            return port->Accept();
        }
        return false;
    };
    const int chn = w.KDL.GetPrsSensor();
    ASSERT_GE(chn, 0);
    size_t from = 0;
    // Sets an alarm state directly in the probe, so that there is something to erase. If it were
    // zero from the start, the check after the command would prove nothing.
    Sim([chn](sim::SimProbe &p) { p.cfg.sensors[size_t(chn)].alarmState = 0x20; });
    from = Commands().size();
    w.EraseAlarmSNx(chn);
    ASSERT_TRUE(WaitForSequence(from, {181, 176}));
    ASSERT_TRUE(PollingResumes());
    EXPECT_EQ(Sim([chn](sim::SimProbe &p) { return p.cfg.sensors[size_t(chn)].alarmState; }), 0);

    from = Commands().size();
    w.SetAlarmPortOptions();
    ASSERT_TRUE(WaitForSequence(from, {183, 176}));
    ASSERT_TRUE(PollingResumes());
    EXPECT_EQ(Sim([](sim::SimProbe &p) { return p.cfg.pulseWidth; }), 12000);
    EXPECT_EQ(Sim([](sim::SimProbe &p) { return int(p.cfg.alarmOutMode); }), 0);
    EXPECT_TRUE(messages.filter("could not").isEmpty()) << messages.join("|").toStdString();

    // A refused switch ends in the message of the way it went.
    const bool on = w.KDL.Sen(chn)->READ.ALARM.bIsHighEnabled || w.KDL.Sen(chn)->READ.ALARM.bIsLowEnabled;
    // The switch direction was noted just before, because the expected text depends on it. Old
    // messages must go now, since the wait below wants exactly one failure text.
    messages.clear();
    Inject(180);
    w.ActivateAlarmSNx(chn);
    ASSERT_TRUE(QTest::qWaitFor([&] { return messages.filter("could not").size() == 1; }, kCommandWaitMs));
    EXPECT_TRUE(messages.join("|").contains(on ? "Alarm function could not be deactivated."
                                               : "Alarm function could not be activated."))
        << messages.join("|").toStdString();
    EXPECT_TRUE(PollingResumes());
    // The preset takes any answer, a NAK included: only silence fails it.
    messages.clear();
    Inject(183, sim::SimFault::Silence);
    w.SetAlarmPortOptions();
    ASSERT_TRUE(QTest::qWaitFor([&] { return messages.filter("could not").size() == 1; }, kCommandWaitMs));
    EXPECT_TRUE(messages.join("|").contains("Alarm output settings could not be changed."));
    EXPECT_TRUE(PollingResumes());
}

TEST_F(ProbeSettings, LogTextIsStoredInTheProbe) {
    TMainForm &w = Connect();
    w.OnSettingsDialog = [](QDialog &d) {
        auto *t = dynamic_cast<TTxtInputDlgForm *>(&d);
        if (!t)
            return false;
        t->EditTxt->setText(QString::fromUtf8("Pumpe aus, Öl €"));
        return true;
    };
    const size_t from = Commands().size();
    w.WriteTxtExecute();
    ASSERT_TRUE(WaitForSequence(from, {162})) << messages.join("|").toStdString();
    ASSERT_TRUE(PollingResumes());
    const auto texts = Sim([](sim::SimProbe &p) { return p.userTexts; });
    // Stops the test before back() is called on an empty list. In the expected string the escape
    // for "Ö" ends at the "l" only because that is no hex digit; a letter from a to f there would
    // be taken into the escape.
    ASSERT_FALSE(texts.empty());
    // Windows-1252 on the wire: "Ö" is 0xD6, "€" is 0x80.
    EXPECT_EQ(texts.back(), std::string("Pumpe aus, \xD6l \x80"));

    // A user text takes any answer, a NAK included: only silence fails it.
    messages.clear();
    Inject(162, sim::SimFault::Silence);
    w.WriteTxtExecute();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.isEmpty(); }, kCommandWaitMs));
    EXPECT_EQ(messages.join("|"), "Log text could not be saved");
    EXPECT_TRUE(PollingResumes());

    // A cancelled dialog resumes polling.
    w.OnSettingsDialog = [](QDialog &) { return false; };
    w.WriteTxtExecute();
    EXPECT_FALSE(w.Exec.IsLocked);
    EXPECT_TRUE(PollingResumes());
}

// A command of the user's many times in a row, while the program reads the
// probe's new records every second: each run changes the probe as asked
// (nothing dropped on the way, nothing told as done that was not), and the
// log entries all reach the measurement point's log file.
class RepeatedCommand : public ProbeSettings, public ::testing::WithParamInterface<const char *> {};

TEST_P(RepeatedCommand, ReachesTheProbeEveryTime) {
    {
        // Written before Connect, so the interval is in place when the program starts. The inner
        // block ends the registry object, and with it the test's hold on the key, before that.
        kvplatform::TKVRegistry reg(kvplatform::HKEY_CURRENT_USER, kvplatform::KEY_ALL_ACCESS);
        ASSERT_TRUE(reg.OpenKey(QString::fromLatin1(kProbeKey), true));
        reg.WriteInteger(QStringLiteral("ReadInterval"), 1);
    }
    // New records now arise while the commands run, so reading them competes with each command for
    // the serial line.
    Sim([](sim::SimProbe &p) { p.cfg.growWhileRunning = true; });
    TMainForm &w = Connect();
    const int prs = w.PrsSensor;
    ASSERT_GE(prs, 0);
    const size_t textsBefore = Sim([](sim::SimProbe &p) { return p.userTexts.size(); });
    int run = 0; // the run of the command under way
    w.OnWarnTOC = [] { return true; };
    // The hooks hold run by reference and so see the current round at each call. Every round
    // enters a different value, which keeps a result left over from the round before from passing
    // as the new one.
    w.OnEditTOC = [&](double &m) {
        m = 1.5 + 0.01 * run;
        return true;
    };
    // Shared by the commands that open a settings dialog; the dialog's type decides which entry is
    // made. A dialog of another type is cancelled, and the command then fails its done check.
    w.OnSettingsDialog = [&](QDialog &d) {
        if (auto *t = dynamic_cast<TTxtInputDlgForm *>(&d)) {
            t->EditTxt->setText(QStringLiteral("Entry %1").arg(run));
            return true;
        }
        if (auto *mp = dynamic_cast<TEditMPDataDlgForm *>(&d)) {
            mp->OnValueDialog = [&](TKVEditValueDlgForm &v) {
                v.SetValue(1000.0 + run);
                return true;
            };
            mp->InputDensity();
            return true;
        }
        if (auto *o = dynamic_cast<TOptionsSenDlgForm *>(&d)) {
            o->EditAlias->setText(QStringLiteral("NAME %1").arg(run));
            o->CheckSave->setChecked(true);
            return true;
        }
        return false;
    };
    const auto alarmOn = [&] {
        return Sim([prs](sim::SimProbe &p) { return (p.cfg.sensors[size_t(prs)].alarmOptions & 0x0C) != 0; });
    };
    // Each switch inverts the state, so rounds 0 and 2 must end opposite to this value and rounds
    // 1 and 3 equal to it.
    const bool alarmAtStart = alarmOn();
    struct Command {
        const char *name;
        int times;
        std::function<void()> start;
        std::function<bool()> done; // the probe (and the program) hold run's result
    };
    const std::vector<Command> commands = {
        {"log entry", 10, [&] { w.WriteTxtExecute(); },
         [&] {
             // The count as well as the last text is compared. In round 2 there must be three
             // texts more than at the start, the last being "Entry 2"; a lost entry leaves the
             // count short and a doubled one makes it too large.
             return Sim([&](sim::SimProbe &p) {
                 return p.userTexts.size() == textsBefore + size_t(run) + 1 &&
                        p.userTexts.back() == "Entry " + std::to_string(run);
             });
         }},
        {"datum", 10, [&] { w.SetModeTOCExecute(); },
         [&] {
             // Round 3 enters 1.53 m and expects 1530 mm, both in the probe and in the program's
             // copy, so the read back is awaited too.
             const int32_t mm = 1500 + 10 * run;
             return Sim([&](sim::SimProbe &p) { return p.cfg.sensors[size_t(prs)].calcParam[0]; }) == mm &&
                    w.KDL.Sen(prs)->READ.CALC.iParam[0] == mm;
         }},
        {"measurement point", 3, [&] { w.SetLocationExecute(); },
         [&] {
             // Round 2 enters 1002 and expects 1002000, the same factor of 1000 as in the
             // measurement point test.
             const uint32_t density = uint32_t(1000 + run) * 1000u;
             return Sim([](sim::SimProbe &p) { return p.cfg.density; }) == density &&
                    uint32_t(w.KDL.READ.INFO.iMediaDensity) == density;
         }},
        {"alarm on and off", 4, [&] { w.ActivateAlarmSNx(prs); },
         [&] { return alarmOn() == (run % 2 == 0 ? !alarmAtStart : alarmAtStart); }},
        {"sensor name", 3, [&] { w.OptionsSenExecute(1); },
         [&] {
             const std::string name = "NAME " + std::to_string(run);
             return Sim([](sim::SimProbe &p) { return p.cfg.sensors[1].alias; }) == name &&
                    w.KDL.Sen(1)->READ.ALIAS.sAlias == QString::fromStdString(name);
         }},
    };
    // The parameter is looked up by name, so each text in the instantiation below must equal a
    // name in this table; the assertion after it stops the test when none does.
    const auto c = std::find_if(commands.begin(), commands.end(),
                                [](const Command &k) { return std::string(k.name) == GetParam(); });
    ASSERT_NE(c, commands.end());
    // Counts with the outer run, which the hooks and done checks refer to. A variable declared in
    // the loop would leave them all at round 0.
    for (run = 0; run < c->times; ++run) {
        SCOPED_TRACE(run);
        // As a user meets it: the window takes commands again once the last
        // one's results are in (its actions are enabled again).
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !w.Exec.IsLocked && !w.KeepDisabled && !w.IsReadDirect && w.Action("Connect")->isEnabled(); },
            kCommandWaitMs));
        // Cleared each round, so a text found after the command belongs to this round.
        messages.clear();
        c->start();
        ASSERT_TRUE(QTest::qWaitFor(c->done, kCommandWaitMs)) << messages.join("|").toStdString();
        // At most the command's own question (the alarm switch asks).
        for (const QString &m : messages)
            EXPECT_TRUE(m.endsWith('?')) << m.toStdString();
    }
    ASSERT_TRUE(PollingResumes());
    if (std::string(GetParam()) != "log entry")
        return;

    // Every log entry is in the log file once all data are read.
    w.OnReadDialog = [](QWidget *dlg) {
        // The choice and the click are put off to the event loop by a zero timer, so that the hook
        // returns first. With the dialog as the timer's context, nothing is called if it is gone
        // by then.
        if (auto *o = dynamic_cast<TReadOptionsDlgForm *>(dlg))
            QTimer::singleShot(0, o, [o] {
                o->RadioAll->setChecked(true);
                o->ButtonOK->click();
            });
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.Exec.IsLocked && !w.IsReadDirect; }, kCommandWaitMs));
    w.RecReadExecute();
    // Reading all records gets a longer limit than a single command.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.IsReadDirect && !w.Exec.IsLocked && w.ValuePB.Enabled; }, 60000));
    QFile log(w.Files.MainLOG.Path());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray items = log.readAll();
    // The ten numbers match the ten rounds of "log entry". With more rounds, "Entry 1" would also
    // be found inside "Entry 10" and a missing entry could go unnoticed.
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(items.contains(QByteArray("Entry ") + QByteArray::number(i))) << i;
}

INSTANTIATE_TEST_SUITE_P(Commands, RepeatedCommand,
                         ::testing::Values("log entry", "datum", "measurement point", "alarm on and off",
                                           "sensor name"),
                         [](const ::testing::TestParamInfo<const char *> &i) {
                             // gtest allows only letters, digits and underscores in these names,
                             // so the blanks are dropped: "alarm on and off" becomes
                             // "alarmonandoff".
                             std::string n;
                             for (const char *p = i.param; *p; ++p)
                                 if (*p != ' ')
                                     n += *p;
                             return n;
                         });

TEST_F(ProbeSettings, ClockAdjustmentCorrectsAProbe12sSlow) {
    Sim([](sim::SimProbe &p) { p.cfg.clockOffset = -12; });
    TMainForm &w = Connect();
    constexpr int kAI = 3; // "Pump", 4-20 mA as 0..5 m3/h
    ASSERT_TRUE(w.KDL.Sen(kAI) && w.KDL.Sen(kAI)->IsAI());
    // A copy of all sensor settings before the adjustment, compared field by field with the
    // probe's state after it.
    const std::vector<sim::SimSensor> before = Sim([](sim::SimProbe &p) { return p.cfg.sensors; });
    QLabel *pump = w.TabProbe->findChild<QLabel *>("PROBE_VAL_3_SEN_0");
    ASSERT_NE(pump, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pump->text().isEmpty(); }, kConnectWaitMs));
    // The first reading, not the "-" shown before it arrives.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QString v = ProbePage::SensorValueText(w.KDL, kAI, 0);
            return v != "ERROR" && v != "-";
        },
        kConnectWaitMs));
    const QString pumpBefore = ProbePage::SensorValueText(w.KDL, kAI, 0);
    w.OnWarnSystime = [] { return mrYes; };
    QString info;
    w.OnRtcDialog = [&](TAdjustRtcDlgForm &d) {
        // The closing text is kept for the test, and OK is clicked from a zero timer, so the click
        // comes after this hook has returned to the dialog. The hook has to be set before Execute,
        // which runs the adjustment.
        d.OnInformation = [&, dd = &d](const QString &t) {
            info = t;
            QTimer::singleShot(0, dd, [dd] { dd->BtnOK->click(); });
        };
        return d.Execute(w.SPkt);
    };
    // The recording runs by an interval entry: the clock may be set, from
    // the menu as a user does.
    QAction *rtc = w.Action("RecRTC");
    // Triggering a disabled action does nothing in Qt, so without this wait the test could run
    // into its long timeout further down.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rtc->isEnabled(); }, kConnectWaitMs));
    EXPECT_TRUE(rtc->isVisible());
    rtc->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !info.isEmpty(); }, 90000)) << messages.join("|").toStdString();
    EXPECT_TRUE(info.startsWith("The RTC adjustment was completed successfully."));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.IsConnected && w.ValuePB.Enabled; }, kConnectWaitMs));
    // Starts at -12, so an adjustment that did nothing fails; two seconds either way are accepted.
    EXPECT_LE(std::abs(Sim([](sim::SimProbe &p) { return p.cfg.clockOffset; })), 2);
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
    EXPECT_TRUE(PollingResumes());
    // The probe keeps its sensors' settings, the analog input its scaling,
    // and the program, which queried the probe again, shows them.
    const std::vector<sim::SimSensor> after = Sim([](sim::SimProbe &p) { return p.cfg.sensors; });
    // Equal sizes must be certain before the loop, which uses one index for both lists.
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(after[i].alias, before[i].alias);
        EXPECT_EQ(after[i].outUnitId, before[i].outUnitId);
        EXPECT_EQ(after[i].displayFormat, before[i].displayFormat);
        EXPECT_EQ(after[i].aliasMin, before[i].aliasMin);
        EXPECT_EQ(after[i].aliasMax, before[i].aliasMax);
        EXPECT_EQ(after[i].aliasUnit, before[i].aliasUnit);
        EXPECT_EQ(after[i].calcUnit[0], before[i].calcUnit[0]);
    }
    EXPECT_EQ(after[0].alarmOptions, before[0].alarmOptions);
    EXPECT_EQ(after[0].alarmHigh, before[0].alarmHigh);
    const TSensorAliasSet &a = w.KDL.Sen(kAI)->READ.ALIAS;
    EXPECT_EQ(a.sAliasUnit, "m3/h");
    EXPECT_DOUBLE_EQ(a.dAliasMin, 0);
    EXPECT_DOUBLE_EQ(a.dAliasMax, 5);
    // The page was built anew for the probe queried again.
    const auto label = [&](const char *aName) {
        // Looked up again on each call, because the labels from before the adjustment, pump among
        // them, may no longer exist. A missing label gives an empty text and so a failed check
        // instead of a crash.
        QLabel *l = w.TabProbe->findChild<QLabel *>(aName);
        return l ? l->text() : QString();
    };
    EXPECT_EQ(label("PROBE_UNIT_3"), "m3/h");
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return ProbePage::SensorValueText(w.KDL, kAI, 0) == pumpBefore; }, kConnectWaitMs))
        << ProbePage::SensorValueText(w.KDL, kAI, 0).toStdString() << " / " << pumpBefore.toStdString();
}

TEST_F(ProbeSettings, AFailedClockAdjustmentIsReportedLoggedAndTheProbeQueriedAgain) {
    TMainForm &w = Connect();
    w.OnWarnSystime = [] { return mrYes; };
    w.OnRtcDialog = [&](TAdjustRtcDlgForm &d) {
        // The probe answers nothing while the adjustment runs.
        port.Locked([](sim::SimProbe &p) { p.AddFault({sim::SimFault::Silence, -1, 0, -1}); });
        // Execute returns only when the adjustment has ended. The faults are cleared before the
        // hook returns, so that the query that follows finds a probe that answers again.
        const int r = d.Execute(w.SPkt);
        port.Locked([](sim::SimProbe &p) { p.ClearFaults(); });
        return r;
    };
    const size_t from = Commands().size();
    w.RecRTCExecute();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.isEmpty(); }, 90000));
    EXPECT_EQ(messages[0], "The RTC adjustment could not be performed.");
    // Queried again (identify) and polling resumes.
    ASSERT_TRUE(WaitForSequence(from, {0, 48}));
    EXPECT_TRUE(PollingResumes());
    // The failure must also be in the program's own log file, not just in the message shown to the
    // user.
    QFile log(w.Log->GetFullPath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("RTC adjustment failed"));
}

} // namespace
