// The alarm and control pages, the curve dialog and the datum sections
// against the simulated probe through the real serial driver: what the
// pages show is what the probe reported.

#include "base/KVColorPickerButton.h"
#include "base/KVComPorts.h"
#include "base/KVLocalization.h"
#include "device/KVFileDecl.h"
#include "device/KVGraphDeclKVL.h"
#include "device/KVSectionTOC.h"
#include "programs/probe/MainUnit.h"
#include "tests/common/TestEnv.h"
#include "tests/probe/ProbeSimFixture.h"
#include "tests/sim/SimProbe.h"
#include "tests/sim/SimProbePort.h"
#include "views/KVGraphEditDlg.h"
#include "views/KVGraphKVL.h"
#include "views/KVGrid.h"
#include "views/KVGridCtrl.h"
#include "views/KVGroundWater.h"
#include "views/KVThresholdView.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

using namespace Probe;
namespace sim = limnoro::sim;

namespace {

constexpr int kConnectWaitMs = 30000; // generous: CI runs loaded
constexpr int kReadWaitMs = 60000;

// The demo probe of the fixture: four sensors, the first with a low limit
// undershot and released after a waiting period of 600 s.
class ProbeStatePages : public probe_test::ProbeProgram {
protected:
    template <class T = QLabel> T *Find(QWidget *parent, const QString &name) { return parent->findChild<T *>(name); }
};

} // namespace

TEST_F(ProbeStatePages, AlarmAndControlPagesShowWhatTheProbeReported) {
    TMainForm &w = Start({});
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.IsConnected; }, kConnectWaitMs)) << messages.join("|").toStdString();
    const sim::SimProbe p = port.Snapshot();

    // Sensor 0 of the probe undershot its low limit: the banner, the state
    // and the release after the waiting period.
    ASSERT_TRUE(w.Pages->isTabVisible(w.Pages->indexOf(w.TabAlarm)));
    EXPECT_TRUE(w.PanelAlarmStatus->isVisible());
    EXPECT_EQ(w.PagesAlarm->tabText(0), "Relative pressure &1");
    QWidget *sn0 = w.PagesAlarm->widget(0);
    EXPECT_TRUE(Find<QWidget>(sn0, "SN0PanelThrStatus")->isVisibleTo(sn0));
    EXPECT_EQ(Find(sn0, "SN0LabelThrStatus")->text(), "Lower limit was undershot");
    EXPECT_EQ(Find(sn0, "SN0LabelThrBtnMode")->text(), "Next possible alarm message");
    EXPECT_EQ(Find(sn0, "SN0LabelThrMode3")->text(), "Automatic release after waiting period");
    EXPECT_EQ(Find(sn0, "SN0LabelThrMode4")->text(), "of 10 min.");
    EXPECT_EQ(Find(sn0, "SN0LabelThrActivate")->text(), "Alarm function active");
    EXPECT_EQ(Find<QPushButton>(sn0, "SN0BtnThrActivate")->text(), "Deac&tivate");
    EXPECT_TRUE(Find(sn0, "SN0LabelThrHeader")->isHidden());
    // The temperature sensor has no limits; the conductivity sensor a high one.
    QWidget *sn1 = w.PagesAlarm->widget(1);
    EXPECT_FALSE(Find(sn1, "SN1LabelThrHeader")->isHidden());
    EXPECT_EQ(Find(sn1, "SN1LabelThrHigh")->text(), "not defined");
    QWidget *sn2 = w.PagesAlarm->widget(2);
    EXPECT_NE(Find(sn2, "SN2LabelThrHigh")->text(), "not defined");
    EXPECT_EQ(Find(sn2, "SN2LabelThrLow")->text(), "not defined");
    // Four sensors: the pages of channels 4..7 are hidden.
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(w.PagesAlarm->isTabVisible(k), k < int(p.cfg.sensors.size())) << k;
    EXPECT_EQ(Find(w.TabAlarmOptions, "LabelAlarmPortOption")->text(),
              p.cfg.alarmOutMode ? QString("Permanently set during alarm state")
                                 : QString("Pulse with pulse duration %1 ms").arg(p.cfg.pulseWidth));
    EXPECT_TRUE(w.ThresholdView->fIsLowDefined);
    EXPECT_TRUE(w.ThresholdView->fExistPrs);
    // A channel with a limit offers its alarm commands; the buttons follow the actions.
    EXPECT_TRUE(w.Action("ActivateAlarmSN0")->isEnabled());
    EXPECT_TRUE(Find<QPushButton>(sn0, "SN0BtnThrActivate")->isEnabled());
    EXPECT_TRUE(w.Action("SetAlarmForSN0")->isEnabled());

    // The row's alarm button leads to the sensor's alarm page.
    w.PagesAlarm->setCurrentIndex(3);
    auto *bell = Find<QPushButton>(w.TabProbe, "PROBE_ALARM_SPDBTN_2");
    ASSERT_NE(bell, nullptr);
    ASSERT_TRUE(bell->isEnabled());
    QTest::mouseClick(bell, Qt::LeftButton);
    EXPECT_EQ(w.Pages->currentWidget(), w.TabAlarm);
    EXPECT_EQ(w.PagesAlarm->currentIndex(), 2);

    // A row's datum or normalisation and settings buttons are offered with
    // their actions while the probe records.
    for (int i = 0; i < int(p.cfg.sensors.size()); ++i) {
        auto *mode = Find<QPushButton>(w.TabProbe, QString("BUTTON_MODE_%1").arg(i));
        auto *options = Find<QPushButton>(w.TabProbe, QString("BUTTON_OPTIONS_%1").arg(i));
        ASSERT_TRUE(mode && options) << i;
        EXPECT_TRUE(options->isEnabled()) << i;
        EXPECT_EQ(options->isEnabled(), w.Action(QString("OptionsSen%1").arg(i))->isEnabled()) << i;
        EXPECT_EQ(mode->isEnabled(),
                  w.Action(i == 0 ? QString("SetModeTOC") : QString("SetModeREL%1").arg(i))->isEnabled())
            << i;
    }

    // Control page: one row per job below the captions, the sensors it records.
    EXPECT_EQ(w.GridCTRL->rowCount(), int(p.cfg.ctrl.size()) + 2);
    ASSERT_NE(w.GridCTRL->item(1, 1), nullptr);
    EXPECT_TRUE(w.GridCTRL->item(1, 1)->text().startsWith("Fixed interval"))
        << w.GridCTRL->item(1, 1)->text().toStdString();
    EXPECT_EQ(
        Find(w.TabRecCtrl, "LabelRecName2")->text().compare(QString::fromStdString(p.cfg.recName), Qt::CaseInsensitive),
        0);
    ASSERT_EQ(w.ListBoxSenMask->count(), int(p.cfg.sensors.size()));
    for (int i = 0; i < w.ListBoxSenMask->count(); ++i)
        EXPECT_EQ(w.ListBoxSenMask->item(i)->checkState() == Qt::Checked, w.KDL.Sen(i)->bIsRec) << i;
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return !Find(w.TabRecCtrl, "LabelSysTimeCtrl")->text().isEmpty(); }, kConnectWaitMs));

    // Cleared on the probe and queried again: no banner, no alarm state.
    port.Locked([](sim::SimProbe &q) {
        q.cfg.sensors[0].alarmState = 0;
        q.cfg.sensors[0].alarmOptions = 0;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.Exec.IsPending; }, kReadWaitMs));
    w.ConnectOFF();
    EXPECT_FALSE(w.PanelAlarmStatus->isVisible());
    w.ConnectON();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.IsConnected; }, kConnectWaitMs));
    EXPECT_FALSE(w.PanelAlarmStatus->isVisible());
    EXPECT_TRUE(Find<QWidget>(w.PagesAlarm->widget(0), "SN0PanelThrStatus")->isHidden());
    EXPECT_FALSE(Find(w.PagesAlarm->widget(0), "SN0LabelThrHeader")->isHidden());
}

TEST_F(ProbeStatePages, CurveDialogChangesTheCurveTheFileAndTheDefault) {
    TMainForm &w = Start({});
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.IsGraphView && !w.IsReadDirect && w.Exec.IsPending; }, kReadWaitMs))
        << messages.join("|").toStdString();
    ASSERT_GT(w.ListBoxGrp->count(), 1);
    w.ListBoxGrp->setCurrentRow(1);
    const TKVGraphElemKVL before = *w.KDL.GRAPHIC.MainItem(1);
    int shown = 0;
    w.OnGraphEdit = [&](TGraphEditDlgForm &d) {
        ++shown;
        d.FormShow();
        EXPECT_EQ(d.Data.iColor, before.iColor);
        d.ColorPicker->SetSelectionColor(0x00FFFF);
        d.Dots[4]->setChecked(true);
        d.CheckBoxAsDefault->setChecked(true);
        d.TakeData();
        return int(mrOk);
    };
    w.Pages->setCurrentWidget(w.TabGraph);
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.Action("GraphEdit")->isEnabled(); }, kConnectWaitMs));
    // The help line stands under the graph until F1 switches it off.
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.PanelGrpInfo->isVisible(); }, kConnectWaitMs));
    w.Action("ShowInfos")->trigger();
    EXPECT_FALSE(w.PanelGrpInfo->isVisible());
    EXPECT_FALSE(w.IsShowInfo);
    w.Action("GraphEdit")->trigger();
    EXPECT_EQ(shown, 1);
    const TKVGraphElemKVL &e = *w.KDL.GRAPHIC.MainItem(1);
    EXPECT_EQ(e.iColor, 0x00FFFF);
    EXPECT_EQ(e.iDotID, 5);
    EXPECT_EQ(e.iOptions & 0x02, before.iOptions & 0x02);

    // The graph-list file holds the change at the same place.
    std::vector<TKVGraphElemKVL> file;
    TKVXMLParser xml;
    ASSERT_TRUE(LoadGraphListFile(xml, w.Files.RootPathGRP, file));
    ASSERT_GT(file.size(), 1u);
    EXPECT_EQ(file[1].iColor, 0x00FFFF);
    EXPECT_EQ(file[1].iDotID, 5);
    // The default for the sensor type and mode, without the visibility bit.
    TKVGraphElemKVL def;
    const uint8_t id = w.KDL.Sen(e.iSensorIdx)->iSensorID;
    ASSERT_TRUE(LoadGraphElementDefault(id, e.iModeID, def));
    EXPECT_EQ(def.iColor, 0x00FFFF);
    EXPECT_EQ(def.iOptions & 0x02, 0);

    // Cancel changes nothing; a double click opens the dialog too.
    w.OnGraphEdit = [&](TGraphEditDlgForm &d) {
        ++shown;
        d.FormShow();
        d.ColorPicker->SetSelectionColor(0x000000);
        return int(mrCancel);
    };
    QListWidgetItem *item = w.ListBoxGrp->item(1);
    emit w.ListBoxGrp->itemDoubleClicked(item);
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(w.KDL.GRAPHIC.MainItem(1)->iColor, 0x00FFFF);
}

TEST_F(ProbeStatePages, PlexaLoggerGetsItsOwnLayout) {
    port.Locked([](sim::SimProbe &q) {
        q.cfg.typeId = 56;
        q.cfg.serialId = 31;
        q.cfg.version = 1100;
        q.cfg.sensors.erase(q.cfg.sensors.begin(), q.cfg.sensors.begin() + 3); // keep the 4-20 mA input
        q.cfg.channelMask = 0x01;
    });
    TMainForm &w = Start({});
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.IsConnected; }, kConnectWaitMs)) << messages.join("|").toStdString();
    EXPECT_EQ(w.Pages->tabText(w.Pages->indexOf(w.TabProbe)), "&PDL");
    EXPECT_EQ(w.PanelProbe->width(), 258);
    ASSERT_NE(Find(w.PanelProbe, "IMAGE_PDL_LOGGER_2"), nullptr);
    EXPECT_NE(Find(w.PanelProbe, "IMAGE_PDL_SENA_0"), nullptr);
    EXPECT_EQ(Find(w.PanelProbe, "IMAGE_TAIL"), nullptr);
    EXPECT_EQ(Find(w.PanelProbe, "TYPE_DL")->text(), "PLX10 #31");
    EXPECT_EQ(Find(w.TabProbe, "LABEL_REC_STATUS")->geometry().topLeft(), QPoint(258, 10));
    EXPECT_EQ(Find(w.TabProbe, "LABEL_VAL_BATT"), nullptr);
    QLabel *value = Find(w.TabProbe, "PROBE_VAL_0_SEN_0");
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->geometry().topLeft(), QPoint(258, 97));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !value->text().isEmpty(); }, kConnectWaitMs));
    // The well and the threshold view belong to level probes.
    EXPECT_FALSE(w.Water->isVisible());
    EXPECT_FALSE(w.ThresholdView->isVisible());
}

// A Plexa logger with a level sensor: the level row shows the level and
// its datum in the value panels the live values fill.
TEST_F(ProbeStatePages, APlexaLevelSensorShowsItsLevelRow) {
    port.Locked([](sim::SimProbe &q) {
        q.cfg.typeId = 57;
        q.cfg.serialId = 32;
        q.cfg.version = 1100;
        q.cfg.sensors.erase(q.cfg.sensors.begin() + 1, q.cfg.sensors.begin() + 3); // level and the 4-20 mA input
        q.cfg.channelMask = 0x03;
        q.records.clear();
        q.logItems.clear();
        FillRecentHistory(q, 30);
    });
    TMainForm &w = Start({});
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.IsConnected; }, kConnectWaitMs)) << messages.join("|").toStdString();
    ASSERT_NE(Find(w.PanelProbe, "IMAGE_PDL_LOGGER_2"), nullptr);
    QLabel *level = Find(w.TabProbe, "PROBE_VAL_0_LVL_0");
    QLabel *datum = Find(w.TabProbe, "PROBE_VAL_0_LVL_1");
    ASSERT_NE(level, nullptr);
    ASSERT_NE(datum, nullptr);
    EXPECT_EQ(Find(w.TabProbe, "PROBE_VAL_0_SEN_0"), nullptr);
    EXPECT_NE(Find(w.TabProbe, "PROBE_VAL_1_SEN_0"), nullptr);
    EXPECT_EQ(level->font().pointSize(), 18);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !level->text().isEmpty() && !datum->text().isEmpty(); }, kConnectWaitMs));
    EXPECT_EQ(Find<QPushButton>(w.TabProbe, "BUTTON_MODE_0")->text(), "Datum");
}

TEST_F(ProbeStatePages, DatumSectionsComeFromTheMainLogAfterARead) {
    // A datum set by hand on the probe, as its log keeps it: an event item
    // with the datum action, the pressure then and the datum in cm.
    uint32_t at = 0;
    port.Locked([&at](sim::SimProbe &q) {
        at = q.cfg.recStart + 30 * 60 + 1;
        uint8_t item[32] = {};
        CardinalToBuffer(item, 0, at);
        WordToBuffer(item, 4, q.cfg.recUser);
        item[6] = kLogWhatEvent;
        WordToBuffer(item, 7, kLogActionDatum);
        IntegerToBuffer(item, 9, 25000);
        CardinalToBuffer(item, 13, 350);
        q.logItems.insert(q.logItems.end(), item, item + 32);
    });
    {
        kvplatform::TKVRegistry reg(kvplatform::HKEY_CURRENT_USER, kvplatform::KEY_ALL_ACCESS);
        ASSERT_TRUE(reg.OpenKey(QString::fromLatin1(kProbeKey), true));
        reg.WriteBool("TOCSection", true);
    }
    TMainForm &w = Start({"ADMIN=TRUE"});
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return w.Files.MainDataReady() && !w.IsReadDirect && w.Exec.IsPending; }, kReadWaitMs))
        << messages.join("|").toStdString();
    EXPECT_TRUE(w.OptXml.IsTOCSection());
    EXPECT_TRUE(w.GridDTA->fTOCSection);
    ASSERT_EQ(w.TOCSectionList.Count(), 1);
    EXPECT_EQ(w.TOCSectionList.Item(0)->Time, at);
    ASSERT_NE(w.AdminListBoxTOC, nullptr);
    ASSERT_EQ(w.AdminListBoxTOC->count(), 1);
    EXPECT_TRUE(w.AdminListBoxTOC->item(0)->text().contains("RWL=3.50m"))
        << w.AdminListBoxTOC->item(0)->text().toStdString();

    // Switched off for the measurement point: no sections, none listed.
    QAction *toc = w.Action("OptionsTOCSection");
    ASSERT_TRUE(toc->isEnabled());
    toc->trigger();
    EXPECT_FALSE(w.OptXml.IsTOCSection());
    EXPECT_EQ(w.TOCSectionList.Count(), 0);
    EXPECT_EQ(w.AdminListBoxTOC->count(), 0);
    EXPECT_FALSE(w.GridDTA->fTOCSection);
}
