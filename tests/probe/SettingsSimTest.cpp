// The sensor, alarm, measurement-point, log-text, datum and clock commands
// of the probe program against the simulated probe through the real serial
// driver: each operation's requests reach the probe in order and change what
// it holds; a refused request ends in the operation's message and polling
// goes on.

#include "base/KVComPorts.h"
#include "base/KVLocalization.h"
#include "base/KVPad.h"
#include "base/KVEditComp.h"
#include "base/TxtInputDlg.h"
#include "base/EditValueDlg.h"
#include "base/KVValue.h"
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

class ProbeSettings : public sim::SimProbeProgram<TMainForm> {
protected:
    ProbeSettings() { answer = mrYes; }
    void MakeProbe(sim::SimProbe &p) override {
        sim::MakeDemoProbe(p);
        p.cfg.typeId = 3;
        p.cfg.serialId = 200;
        p.cfg.growWhileRunning = false;
        p.cfg.hwOpt1 |= 0x20; // alarm option
        FillRecentHistory(p, 30);
    }

    // Connected, with the first read done and polling running.
    TMainForm &Connect() {
        TMainForm &w = Start({});
        EXPECT_TRUE(QTest::qWaitFor([&] { return w.IsConnected; }, kConnectWaitMs)) << messages.join("|").toStdString();
        EXPECT_TRUE(QTest::qWaitFor([&] { return w.Files.MainDataReady() && !w.IsReadDirect && w.ValuePB.Enabled; },
                                    kConnectWaitMs));
        messages.clear();
        return w;
    }
    std::vector<int> Commands() {
        return port.Locked([](sim::SimProbe &p) { return p.commandLog; });
    }
    // Waits until the commands sent from `from` on hold `wanted` in order.
    bool WaitForSequence(size_t from, std::vector<int> wanted) {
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
        const auto before = count();
        return QTest::qWaitFor([&] { return count() >= before + 3 && !main->Exec.IsLocked; }, kCommandWaitMs);
    }
    void Inject(int aCommand, sim::SimFault aFault = sim::SimFault::Nak) {
        port.Locked([=](sim::SimProbe &p) { p.AddFault({aFault, aCommand, 0, 1}); });
    }
    template <class F> auto Sim(F f) { return port.Locked(f); }
};

TEST_F(ProbeSettings, MeasurementPointIsWrittenThenReadBackInto10thMm) {
    TMainForm &w = Connect();
    w.OnSettingsDialog = [&](QDialog &d) {
        auto *mp = dynamic_cast<TEditMPDataDlgForm *>(&d);
        if (!mp)
            return false;
        mp->OnValueDialog = [](TKVEditValueDlgForm &v) {
            v.SetValue(v.objectName() == "EditROKDlgForm" ? 312.01 : v.objectName() == "EditGOKDlgForm" ? 311.5 : 1001.5);
            return true;
        };
        mp->InputROK();
        mp->InputGOK();
        mp->InputDensity();
        return true;
    };
    const size_t from = Commands().size();
    w.SetLocationExecute();
    ASSERT_TRUE(WaitForSequence(from, {113, 112})) << messages.join("|").toStdString();
    ASSERT_TRUE(PollingResumes());
    const auto cfg = Sim([](sim::SimProbe &p) { return p.cfg; });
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
    ASSERT_TRUE(WaitForSequence(from, {48, 58, 57})) << messages.join("|").toStdString();
    ASSERT_TRUE(PollingResumes());
    const auto s = Sim([&](sim::SimProbe &p) { return p.cfg.sensors[size_t(w.PrsSensor)]; });
    EXPECT_EQ(s.calcUnit[0], 33);
    EXPECT_EQ(s.calcParam[0], 2010); // 2.01 m, not 2009
    // The present pressure goes with it, in Pa.
    TSensor *prs = w.KDL.Sen(w.PrsSensor);
    const double pa = ConvertUnit(prs->iSensorUnitID, 16, prs->DigitValToSensorVal(prs->iValueDig));
    EXPECT_EQ(s.calcUnit[1], 16);
    EXPECT_GT(pa, 1000.0);
    EXPECT_NEAR(s.calcParam[1], pa, 0.01 * pa);
    EXPECT_EQ(w.KDL.Sen(w.PrsSensor)->READ.CALC.iParam[0], 2010);
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();

    // Declining the datum input resumes polling.
    w.OnEditTOC = [](double &) { return false; };
    w.SetModeTOCExecute();
    EXPECT_FALSE(w.Exec.IsLocked);
    EXPECT_TRUE(PollingResumes());

    // Without a present pressure value the datum is refused at once.
    w.OnEditTOC = [](double &m) {
        m = 1;
        return true;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.DelayPB.Enabled; }, kCommandWaitMs));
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
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.KDL.Sen(w.PrsSensor)->iValueDig < kNoValueDigits; }, kCommandWaitMs));
    w.SetModeTOCExecute();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.isEmpty(); }, kCommandWaitMs));
    EXPECT_EQ(messages.join("|"), "Datum could not be saved");
    EXPECT_TRUE(PollingResumes());
}

TEST_F(ProbeSettings, SensorOptionsAreWrittenAndReadBack) {
    TMainForm &w = Connect();
    ASSERT_GE(w.KDL.iNumOfSen, 2);
    w.OnSettingsDialog = [&](QDialog &d) {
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
    for (int i = 0; i < w.GridDTA->ColCount() && col < 0; ++i)
        if (w.GridDTA->PadList[size_t(i)]->pSensor && w.GridDTA->PadList[size_t(i)]->iSenChn == w.PrsSensor)
            col = i;
    ASSERT_GE(col, 0);
    const uint8_t mode = w.GridDTA->PadList[size_t(col)]->OUTPUT->iModeID;
    const auto pageModes = w.ModeIDSen;
    w.GridDTAMouseUp(col);
    EXPECT_EQ(w.GridDTA->PadList[size_t(col)]->OUTPUT->iModeID, w.KDL.GetNextModeID(w.PrsSensor, mode));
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
    EXPECT_EQ(mode->text(), "Normalization");
    const auto listed = [&w] {
        for (int i = 0; i < w.ListBoxGrp->count(); ++i)
            if (w.ListBoxGrp->item(i)->text() == QStringLiteral("Zufluss AIN[%1]").arg(kInput + 1))
                return true;
        return false;
    };
    const size_t from = Commands().size();
    w.OptionsSenExecute(kInput);
    EXPECT_EQ(name->text(), "Zufluss");
    EXPECT_EQ(mode->text(), "Datum");
    EXPECT_TRUE(listed());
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
            if (thr->Page() == 0)
                thr->Next();
            thr->CheckBoxHigh->setChecked(true);
            thr->EditHigh->setText(QStringLiteral("1.25"));
            thr->CheckBoxActivate->setChecked(true);
            thr->Next();
            thr->Next();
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
    EXPECT_EQ((s.alarmOptions & 0x0C) != 0, !wasOn);
    from = Commands().size();
    w.ActivateAlarmSNx(chn);
    ASSERT_TRUE(WaitForSequence(from, {180, 176}));
    ASSERT_TRUE(PollingResumes());
    s = Sim([chn](sim::SimProbe &p) { return p.cfg.sensors[size_t(chn)]; });
    EXPECT_EQ((s.alarmOptions & 0x0C) != 0, wasOn);

    // A declined question resumes polling and sends nothing.
    answer = mrNo;
    from = Commands().size();
    w.ActivateAlarmSNx(chn);
    EXPECT_TRUE(PollingResumes());
    std::vector<int> log = Commands();
    EXPECT_EQ(std::count(log.begin() + long(from), log.end(), 180), 0);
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

TEST_F(ProbeSettings, ClockAdjustmentCorrectsAProbe12sSlow) {
    Sim([](sim::SimProbe &p) { p.cfg.clockOffset = -12; });
    TMainForm &w = Connect();
    w.OnWarnSystime = [] { return mrYes; };
    QString info;
    w.OnRtcDialog = [&](TAdjustRtcDlgForm &d) {
        d.OnInformation = [&, dd = &d](const QString &t) {
            info = t;
            QTimer::singleShot(0, dd, [dd] { dd->BtnOK->click(); });
        };
        return d.Execute(w.SPkt);
    };
    // The recording runs by an interval entry: the clock may be set, from
    // the menu as a user does.
    QAction *rtc = w.Action("RecRTC");
    ASSERT_TRUE(QTest::qWaitFor([&] { return rtc->isEnabled(); }, kConnectWaitMs));
    EXPECT_TRUE(rtc->isVisible());
    rtc->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !info.isEmpty(); }, 90000)) << messages.join("|").toStdString();
    EXPECT_TRUE(info.startsWith("The RTC adjustment was completed successfully."));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.IsConnected && w.ValuePB.Enabled; }, kConnectWaitMs));
    EXPECT_LE(std::abs(Sim([](sim::SimProbe &p) { return p.cfg.clockOffset; })), 2);
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
    EXPECT_TRUE(PollingResumes());
}

TEST_F(ProbeSettings, AFailedClockAdjustmentIsReportedLoggedAndTheProbeQueriedAgain) {
    TMainForm &w = Connect();
    w.OnWarnSystime = [] { return mrYes; };
    w.OnRtcDialog = [&](TAdjustRtcDlgForm &d) {
        // The probe answers nothing while the adjustment runs.
        port.Locked([](sim::SimProbe &p) { p.AddFault({sim::SimFault::Silence, -1, 0, -1}); });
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
    QFile log(w.Log->GetFullPath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("RTC adjustment failed"));
}

} // namespace
