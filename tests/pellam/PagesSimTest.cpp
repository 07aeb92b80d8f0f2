// The recording and alarm pages of the Pellam program against the simulated
// Pellam probe through the real serial driver: what the pages show is what
// the probe reported.

#include "base/KVColorPickerButton.h"
#include "base/KVComPorts.h"
#include "base/KVDecl.h"
#include "base/KVDecl_MDLV2.h"
#include "base/KVHotKeyManager.h"
#include "base/KVLocalization.h"
#include "base/KVTime.h"
#include "device/KVGraphDeclKVL.h"
#include "programs/pellam/GraphEditDlg.h"
#include "programs/pellam/MainUnit.h"
#include "tests/common/TestEnv.h"
#include "tests/sim/SimProbeProgramFixture.h"
#include "views/KVGraphHotKeys.h"
#include "views/KVGrid.h"
#include "views/KVGroundWater.h"
#include "views/KVThresholdView.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace Pellam;
namespace sim = limnoro::sim;

namespace {

constexpr int kConnectWaitMs = 30000; // generous: CI runs loaded

class PellamPages : public sim::SimProbeProgram<TMainForm> {
protected:
    PellamPages() { answer = mrNo; }
    void MakeProbe(sim::SimProbe &p) override {
        sim::MakePellamProbe(p);
        p.cfg.serialId = 201;
        p.cfg.growWhileRunning = false;
        // The level undershot its lower limit; released after ten minutes.
        sim::SimSensor &level = p.cfg.sensors[0];
        level.alarmOptions = 0x07; // both limits defined, the lower one on
        level.alarmState = 0x10;
        stateTime = p.Now() - 120;
        level.alarmStateTime = stateTime;
        level.repMode = 1;
        level.repTime = 600;
        p.cfg.alarmOutMode = 1;
    }
    TMainForm &Start() { return SimProbeProgram::Start({}); }
    // Started on a probe holding 200 records of the last few hours.
    TMainForm &StartWithHistory() {
        port.Locked([](sim::SimProbe &p) {
            p.cfg.flags |= 0x01;
            FillRecentHistory(p, 200);
            return 0;
        });
        return Start();
    }
    template <class T = QLabel> T *Find(QWidget *parent, const char *name) {
        T *w = parent->findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    uint32_t stateTime = 0;
};

} // namespace

TEST_F(PellamPages, RecordingAndAlarmPagesShowWhatTheProbeReported) {
    TMainForm &w = Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.IsConnected; }, kConnectWaitMs)) << messages.join("|").toStdString();
    const sim::SimProbe p = port.Snapshot();
    const bool utc = (p.cfg.recOptions & 0x04) != 0;

    // Recording page: the recording, its control entry and the measuring point.
    ASSERT_TRUE(w.Pages->isTabVisible(w.Pages->indexOf(w.TabRecord)));
    EXPECT_EQ(Find(w.TabRecord, "LabelRecNameRec")->text(), QString::fromStdString(p.cfg.recName).toUpper());
    EXPECT_EQ(Find(w.TabRecord, "LabelTSName")->text(), QString::fromStdString(p.cfg.tsName).toUpper());
    EXPECT_EQ(Find(w.TabRecord, "LabelMPName")->text(), QString::fromStdString(p.cfg.mpName).toUpper());
    EXPECT_EQ(Find(w.TabRecord, "LabelRecUser")->text(), WordToUserID(p.cfg.recUser));
    EXPECT_EQ(Find(w.TabRecord, "LabelRecFree")->text(), "Ring buffer size");
    EXPECT_EQ(Find(w.TabRecord, "LabelRecControl")->text(), SecondsToDurationStr(60));
    EXPECT_EQ(Find(w.TabRecord, "LabelRecControlTime")->text(), "unlimited");
    EXPECT_EQ(Find(w.TabRecord, "LabelRecStatus")->text(), RecStatusToText(p.cfg.recStatus));
    EXPECT_EQ(Find(w.TabRecord, "LabelRecROK")->text(), "not defined");
    EXPECT_EQ(Find(w.TabRecord, "LabelRecUTC")->text(), utc ? "System time is UTC" : "System time is local time");
    EXPECT_TRUE(Find(w.TabRecord, "LOCATION_VAL_0")->text().startsWith(SensorIDToName(32)));
    // The well picture follows the value cycle.
    auto *water = Find<TKVGroundWater>(w.TabRecord, "Water");
    EXPECT_TRUE(water->ExistPrs);
    EXPECT_TRUE(QTest::qWaitFor([&] { return water->IsInWater; }, kConnectWaitMs));
    EXPECT_FALSE(water->IsError);

    // Alarm page: the banner, the state with its time, the release and the
    // next possible message; the temperature has no limits.
    ASSERT_TRUE(w.Pages->isTabVisible(w.Pages->indexOf(w.TabAlarm)));
    EXPECT_TRUE(Find(w.TabAlarm, "PanelAlarmStatus")->isVisibleTo(w.TabAlarm));
    EXPECT_EQ(Find(w.TabAlarm, "LabelAlarmPortOption")->text(), "Permanently set during alarm state");
    auto *sheets = Find<QTabWidget>(w.TabAlarm, "PagesAlarm");
    EXPECT_EQ(sheets->tabText(0), "&1-" + SensorIDToName(32));
    EXPECT_EQ(sheets->tabText(1), "&2-" + SensorIDToName(48));
    QWidget *prs = sheets->widget(0);
    EXPECT_EQ(Find(prs, "LabelAlarmLow")->text(), "Lower limit was undershot on " + DevTimeText(stateTime, utc));
    EXPECT_EQ(Find(prs, "LabelAlarmRelease")->text(), "Automatic release after waiting period");
    EXPECT_EQ(Find(prs, "LabelAlarmNext")->text(),
              "Next possible alarm message on " + DevTimeText(stateTime + 600, utc));
    EXPECT_EQ(Find(prs, "LabelAlarmActive")->text(), "Alarm function active");
    EXPECT_EQ(Find<QPushButton>(prs, "BtnAlarmActivate")->text(), "Deac&tivate");
    auto *view = Find<TKVThresholdView>(prs, "ThresholdView");
    EXPECT_TRUE(view->fIsLowDefined && view->fIsHighDefined && view->fIsLowEnabled);
    EXPECT_FALSE(view->fIsHighEnabled);
    EXPECT_DOUBLE_EQ(view->fThrLow,
                     w.KDL.Sen(0)->BaseValToUnitVal(w.KDL.Sen(0)->READ.OUTPUT.iUnitID, p.cfg.sensors[0].alarmLow));
    QWidget *tmp = sheets->widget(1);
    EXPECT_EQ(Find(tmp, "LabelAlarmActive")->text(), "Alarm function not active");
    EXPECT_EQ(Find<QPushButton>(tmp, "BtnAlarmActivate")->text(), "A&ctivate");

    // The row's alarm command leads to the alarm page; the sheet's button
    // asks for the command the window offers.
    w.Action("GotoAlarm")->trigger();
    EXPECT_EQ(w.Pages->currentWidget(), w.TabAlarm);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return Find<QPushButton>(prs, "BtnAlarmActivate")->isEnabled(); }, kConnectWaitMs));
    QTest::mouseClick(Find<QPushButton>(prs, "BtnAlarmActivate"), Qt::LeftButton);
    EXPECT_TRUE(messages.contains("Deactivate alarm function for level measurement?"))
        << messages.join("|").toStdString();

    // Without answers the live texts and pictures turn grey, and back.
    w.Ghost();
    EXPECT_TRUE(water->IsGhosted);
    EXPECT_TRUE(view->fIsGhosted);
    EXPECT_TRUE(Find(w.TabRecord, "LOCATION_VAL_0")->styleSheet().contains("silver"));
    w.UnGhost();
    EXPECT_FALSE(water->IsGhosted);
    EXPECT_FALSE(view->fIsGhosted);
    EXPECT_TRUE(Find(w.TabRecord, "LOCATION_VAL_0")->styleSheet().isEmpty());
}

TEST_F(PellamPages, GraphKeysAndCommandsOnlyOnTheDrawnGraphAndTheCurveEditKeepsItsFile) {
    TMainForm &w = StartWithHistory();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.IsConnected; }, kConnectWaitMs)) << messages.join("|").toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.IsGraphView && !w.IsReadDirect; }, 60000));
    ASSERT_GE(w.ListBoxGrp->count(), 2);
    // On the probe page: no keys held, no graph commands.
    w.activateWindow();
    // Two turns of the keys' timer: each would take the keys if it should.
    int turns = 0;
    const QMetaObject::Connection counting = QObject::connect(&w.TimHotkeys, &QTimer::timeout, [&] { ++turns; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return turns >= 2; }, kConnectWaitMs));
    QObject::disconnect(counting);
    EXPECT_EQ(w.HotKeyManager->Count(), 0);
    EXPECT_FALSE(w.Action("GraphZoomAll")->isEnabled());
    w.Action("GoToGraph")->trigger();
    ASSERT_EQ(w.Pages->currentWidget(), w.TabGraph);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.HotKeyManager->Count() == int(GraphHotKeys().size()); }, kConnectWaitMs))
        << w.HotKeyManager->Count();
    EXPECT_TRUE(w.Action("GraphZoomAll")->isEnabled());
    // The logarithmic time axis disables the commands of the linear one.
    w.Action("GraphLogX")->trigger();
    EXPECT_TRUE(w.Action("GraphLogX")->isChecked());
    for (const char *n : kGraphLinearXCommands)
        EXPECT_FALSE(w.Action(n)->isEnabled()) << n;
    w.Action("GraphLogX")->trigger();
    EXPECT_TRUE(w.Action("GraphZoomAll")->isEnabled());
    // A dialog over the window gets its keys back.
    {
        QDialog dlg(&w);
        dlg.show();
        dlg.activateWindow();
        EXPECT_TRUE(QTest::qWaitFor([&] { return w.HotKeyManager->Count() == 0; }, kConnectWaitMs));
    }
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.HotKeyManager->Count() > 0; }, kConnectWaitMs));

    // Ctrl+Down selects the next curve, Alt+Down moves it down: list, curves
    // and file keep one order.
    const auto press = [&](TGraphKey key) {
        for (const auto &[index, entry] : w.GraphKeyIndex)
            if (GraphHotKeys()[size_t(entry)].Key == key)
                return w.HotKeyManagerHotKeyPressed(index);
        ADD_FAILURE() << "key not registered";
    };
    w.ListBoxGrp->setCurrentRow(0);
    press(TGraphKey::NextElement);
    EXPECT_EQ(w.ListBoxGrp->currentRow(), 1);
    press(TGraphKey::PreviousElement);
    ASSERT_EQ(w.ListBoxGrp->currentRow(), 0);
    const TKVGraphElemKVL first = *w.KDL.GRAPHIC.MainItem(0), second = *w.KDL.GRAPHIC.MainItem(1);
    const QString caption = w.ListBoxGrp->item(0)->text();
    press(TGraphKey::ListDown);
    EXPECT_EQ(w.ListBoxGrp->currentRow(), 1);
    EXPECT_EQ(w.ListBoxGrp->item(1)->text(), caption);
    EXPECT_EQ(w.KDL.GRAPHIC.MainItem(1)->iModeID, first.iModeID);
    EXPECT_EQ(w.KDL.GRAPHIC.MainItem(0)->iModeID, second.iModeID);
    TKVXMLParser xml;
    std::vector<TKVGraphElemKVL> file;
    ASSERT_TRUE(LoadGraphListFile(xml, w.Files.RootPathGRP, file));
    ASSERT_EQ(int(file.size()), w.KDL.GRAPHIC.GetNumOfItems());
    EXPECT_EQ(file[1].iModeID, first.iModeID);
    EXPECT_EQ(file[1].iSensorIdx, first.iSensorIdx);

    // Ctrl+B edits the selected curve: hidden, recoloured and kept as the
    // default of its sensor and mode; the keys are back afterwards.
    int asked = 0;
    w.OnDialog = [&](TKVDialogForm *dlg) {
        auto *d = dynamic_cast<TGraphEditDlgForm *>(dlg);
        if (!d)
            return int(mrCancel);
        ++asked;
        EXPECT_EQ(w.HotKeyManager->Count(), 0); // the dialog has the keys
        d->ColorPicker->SetSelectionColor(TColor(0x00123456));
        d->Data.iOptions &= ~0x02;
        d->CheckBoxAsDefault->setChecked(true);
        return int(mrOk);
    };
    press(TGraphKey::EditElement);
    ASSERT_EQ(asked, 1);
    EXPECT_EQ(w.ListBoxGrp->item(1)->checkState(), Qt::Unchecked);
    ASSERT_TRUE(LoadGraphListFile(xml, w.Files.RootPathGRP, file));
    EXPECT_EQ(file[1].iColor, 0x00123456);
    EXPECT_EQ(file[1].iOptions & 0x02, 0);
    TKVGraphElemKVL stored;
    ASSERT_TRUE(LoadGraphElementDefault(w.KDL.Sen(first.iSensorIdx)->iSensorID, first.iModeID, stored));
    EXPECT_EQ(stored.iColor, 0x00123456);
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.HotKeyManager->Count() > 0; }, kConnectWaitMs));
    // Away from the graph the keys go.
    w.Pages->setCurrentWidget(w.TabRecord);
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.HotKeyManager->Count() == 0; }, kConnectWaitMs));
}

TEST_F(PellamPages, BannersForAnEmptyBatteryAndWhileTheProbeIsErased) {
    {
        TMainForm &w = Start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.IsConnected; }, kConnectWaitMs));
        EXPECT_FALSE(w.PanelLowBatt->isVisibleTo(&w));
        // Erasing: red while the probe is erased, green once it is, gone
        // after the query that follows.
        answer = mrYes;
        w.RecEraseExecute();
        EXPECT_TRUE(w.PanelAttention->isVisibleTo(&w));
        EXPECT_EQ(w.PanelAttention->text(), "ATTENTION! Probe is being erased, please wait ...");
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return w.PanelAttention->text() == "Probe erased successfully, please wait ..."; }, kConnectWaitMs));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !w.PanelAttention->isVisibleTo(&w); }, kConnectWaitMs));
        EXPECT_TRUE(QTest::qWaitFor([&] { return w.KDL.STATUS.iRecStatus < 2; }, kConnectWaitMs));
        main.reset();
    }
    // A probe whose battery is empty (battery value 26: 0 %).
    port.Locked([](sim::SimProbe &p) { return p.cfg.batteryLevel = 26; });
    TMainForm &w = Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.IsConnected; }, kConnectWaitMs));
    EXPECT_TRUE(w.IsBatteryEmpty);
    EXPECT_TRUE(w.PanelLowBatt->isVisibleTo(&w));
}

namespace {

QColor Background(QLabel *aLabel) {
    // A corner of the label, away from its text.
    return aLabel->grab().toImage().pixelColor(1, aLabel->height() - 2);
}

} // namespace

TEST_F(PellamPages, AValueRowTurnsYellowWhileItsSensorsLimitIsCrossed) {
    TMainForm &w = Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.IsConnected; }, kConnectWaitMs)) << messages.join("|").toStdString();
    QLabel *level = Find(w.TabProbe, "PROBE_VAL_0_LVL_0");
    QLabel *temp = Find(w.TabProbe, "PROBE_VAL_1_SEN_1");
    ASSERT_TRUE(level && temp);
    const QColor yellow(Qt::yellow), white(Qt::white);
    // The level undershot its lower limit: each of its rows, and only its.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Background(level) == yellow; }, kConnectWaitMs));
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(Background(Find(w.TabProbe, QStringLiteral("PROBE_VAL_0_LVL_%1").arg(i).toLatin1().constData())),
                  yellow)
            << i;
    EXPECT_EQ(Background(temp), white);
    // Stale values keep the alarm colour behind their silver text.
    w.Ghost();
    EXPECT_EQ(Background(level), yellow);
    EXPECT_TRUE(level->styleSheet().contains("silver"));
    w.UnGhost();
    EXPECT_EQ(Background(level), yellow);
    EXPECT_FALSE(level->styleSheet().contains("silver"));

    // The alarm released and the temperature's upper limit exceeded: the
    // next value cycles swap the colours.
    port.Locked([](sim::SimProbe &p) {
        p.cfg.sensors[0].alarmState = 0;
        p.cfg.sensors[1].alarmOptions = 0x0A;
        p.cfg.sensors[1].alarmState = 0x20;
    });
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return Background(level) == white && Background(temp) == yellow; }, kConnectWaitMs));
}

TEST_F(PellamPages, OnTheTablePageUpAndDownMoveTheCurrentRecord) {
    TMainForm &w = StartWithHistory();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.IsConnected; }, kConnectWaitMs)) << messages.join("|").toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.Files.MainDataReady() && !w.IsReadDirect; }, 60000));
    const QAbstractItemModel *model = w.GridDTA->model();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->rowCount() >= 3 && model->columnCount() >= 2; }, kConnectWaitMs));
    const int last = model->rowCount() - 1;
    w.activateWindow();
    w.Pages->setCurrentWidget(w.TabTable);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.HotKeyManager->Count() == 2; }, kConnectWaitMs))
        << w.HotKeyManager->Count();
    const auto press = [&](int step) {
        for (const auto &[index, s] : w.TableKeyIndex)
            if (s == step)
                return w.HotKeyManagerHotKeyPressed(index);
        ADD_FAILURE() << "key not registered";
    };
    const auto at = [&](int row) { w.GridDTA->setCurrentIndex(model->index(row, 1)); };
    // Each press one record; the column stays; the first and the last
    // record are the ends.
    const struct {
        int from, step, to;
    } cases[] = {{0, -1, 0}, {0, 1, 1}, {1, 1, 2}, {2, -1, 1}, {last, 1, last}, {last, -1, last - 1}};
    for (const auto &c : cases) {
        at(c.from);
        press(c.step);
        EXPECT_EQ(w.GridDTA->currentIndex().row(), c.to) << c.from << " " << c.step;
        EXPECT_EQ(w.GridDTA->currentIndex().column(), 1);
    }
    // The graph page takes its own keys; elsewhere none are held.
    w.Pages->setCurrentWidget(w.TabRecord);
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.HotKeyManager->Count() == 0; }, kConnectWaitMs));
    w.Pages->setCurrentWidget(w.TabTable);
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.HotKeyManager->Count() == 2; }, kConnectWaitMs));
    w.Action("GoToGraph")->trigger();
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return w.HotKeyManager->Count() == int(GraphHotKeys().size()); }, kConnectWaitMs));
    EXPECT_TRUE(w.TableKeyIndex.empty());
}
