// The main window's smaller pieces: the countdown to the next measurement,
// the graph background kept in the registry, the help lines toggled by F1,
// the overview's analog-input column and channel headers, the admin
// information and the status-bar labels that give way.

#include "base/KVLocalization.h"
#include "platform/KVRegistry.h"
#include "programs/multilogger/AdminForm.h"
#include "programs/multilogger/Countdown.h"
#include "programs/multilogger/ElidedLabel.h"
#include "programs/multilogger/GraphPage.h"
#include "programs/multilogger/MainUnit.h"
#include "programs/multilogger/OptionsEnv.h"
#include "programs/multilogger/ProbePages.h"
#include "programs/multilogger/StatusPages.h"
#include "tests/common/TestEnv.h"
#include "tests/multilogger/SimRig.h"
#include "views/KVGraphMDL.h"
#include "views/KVGrid_MDLV2.h"

#include <QAction>
#include <QLabel>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace kvplatform;
using limnoro::sim::MdlFirmware;
using MultiV2::TMainForm;

namespace {

using mltest::kWaitMs;
using mltest::Rig;

const QString kKey = QString::fromLatin1(MultiV2::kRegKeyMulti);

TEST(MultiCountdown, TicksByConnectionAndRecordingStatus) {
    struct Case {
        bool connected;
        int status;
        int32_t value;
        const char *text;
        int32_t next;
    };
    const Case cases[] = {
        {true, 5, 10, "10 s", 9},                         // recording: counts down
        {true, 5, 1, "1 s", 0},   {true, 5, 0, "0 s", 0}, // stays at 0
        {true, 5, -7, "0 s", -7},                         // overdue: "0 s", the value kept
        {false, 5, 10, "", 10},                           // recording but not connected: nothing
        {false, 4, 3, "3 s", 2},                          // waiting for start counts even so
        {true, 4, 0, "0 s", 0},   {true, 3, 10, "", 10},  // control programmed
        {true, 6, 10, "", 10},                            // paused
        {true, 7, 10, "", 10},                            // ended
        {true, 0, 10, "", 10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.connected << " " << c.status << " " << c.value);
        const MultiV2::TCountdownTick t = MultiV2::CountdownTick(c.connected, c.status, c.value);
        EXPECT_EQ(t.Text, QString::fromLatin1(c.text));
        EXPECT_EQ(t.Next, c.next);
    }
}

TEST(MultiGraphBackground, KeptUnderTheProgramKeyAndTakenAtStart) {
    limnoro::test::IsolatedHome home;
    // Nothing stored: either value stays.
    for (bool start : {false, true}) {
        bool v = start;
        MultiV2::LoadGraphBlackBG(HKEY_CURRENT_USER, kKey, v);
        EXPECT_EQ(v, start);
    }
    for (bool stored : {true, false}) {
        MultiV2::SaveGraphBlackBG(HKEY_CURRENT_USER, kKey, stored);
        bool v = !stored;
        MultiV2::LoadGraphBlackBG(HKEY_CURRENT_USER, kKey, v);
        EXPECT_EQ(v, stored);
    }
    {
        // A value of another type keeps what the window had.
        TKVRegistry reg(HKEY_CURRENT_USER, KEY_ALL_ACCESS);
        ASSERT_TRUE(reg.OpenKey(kKey, true));
        reg.WriteString(QStringLiteral("GraphBlackBG"), QStringLiteral("1"));
    }
    bool v = false;
    MultiV2::LoadGraphBlackBG(HKEY_CURRENT_USER, kKey, v);
    EXPECT_FALSE(v);

    // The window takes it at start, its graph drawn black; the invert action
    // follows the graph, and the window's save keeps the choice.
    MultiV2::SaveGraphBlackBG(HKEY_CURRENT_USER, kKey, true);
    {
        TMainForm f(QStringList{});
        f.show();
        EXPECT_TRUE(f.IsGraphBlackBG);
        EXPECT_TRUE(f.GraphPage->GRP->bIsBlackBG);
        f.Acts.GraphInvertColor->setEnabled(true);
        f.Acts.GraphInvertColor->trigger();
        EXPECT_FALSE(f.IsGraphBlackBG);
        f.SaveToRegistry();
    }
    v = true;
    MultiV2::LoadGraphBlackBG(HKEY_CURRENT_USER, kKey, v);
    EXPECT_FALSE(v);
    TMainForm again(QStringList{});
    again.show();
    EXPECT_FALSE(again.GraphPage->GRP->bIsBlackBG);
}

// "ShowInfo" as stored under the program's key (false when missing).
bool StoredShowInfo() {
    TKVRegistry reg(HKEY_CURRENT_USER, KEY_READ);
    return reg.OpenKeyReadOnly(kKey) && reg.ValueExists(QStringLiteral("ShowInfo")) &&
           reg.ReadBool(QStringLiteral("ShowInfo"));
}

TEST(MultiHelpPanels, F1TogglesThePanelsOfTheOfferedPagesAndSavesTheOption) {
    Rig rig(MdlFirmware::V3);
    TMainForm &f = *rig.form;
    QWidget *overview = f.Pages->widget(0);
    ASSERT_FALSE(f.OptEnv.bShowInfo);

    // Not connected: the option changes and is saved, no panel shows.
    f.Acts.ShowInfos->trigger();
    EXPECT_TRUE(f.OptEnv.bShowInfo);
    EXPECT_TRUE(StoredShowInfo());
    EXPECT_FALSE(f.HelpPanels.IsShown(overview));
    f.Acts.ShowInfos->trigger();
    EXPECT_FALSE(StoredShowInfo());

    ASSERT_TRUE(rig.ConnectAndWait()) << rig.messages.join(" | ").toStdString();
    EXPECT_FALSE(f.HelpPanels.IsShown(overview));
    f.Acts.ShowInfos->trigger();
    EXPECT_TRUE(StoredShowInfo());
    EXPECT_TRUE(f.Acts.ShowInfos->isChecked());
    // The panels of the pages offered; only the front page's on screen.
    for (QWidget *page :
         {overview, static_cast<QWidget *>(f.LoggerPage), static_cast<QWidget *>(f.ProbePage),
          static_cast<QWidget *>(f.GridAI), static_cast<QWidget *>(f.GridDI), static_cast<QWidget *>(f.TabTable)}) {
        const int tab = f.Pages->indexOf(page);
        EXPECT_EQ(f.HelpPanels.IsShown(page), page == overview || page == f.LoggerPage || f.Pages->isTabVisible(tab))
            << page->objectName().toStdString();
    }
    EXPECT_TRUE(f.HelpPanels.IsShown(f.ProbePage));
    EXPECT_TRUE(f.HelpPanels.PanelOf(overview)->isVisible());
    EXPECT_FALSE(f.HelpPanels.PanelOf(f.ProbePage)->isVisible());
    f.Pages->setCurrentWidget(f.ProbePage);
    EXPECT_TRUE(f.HelpPanels.PanelOf(f.ProbePage)->isVisible());
    EXPECT_FALSE(f.HelpPanels.PanelOf(overview)->isVisible());

    // The next status result keeps them; F1 again hides them all.
    const int status = f.StatusCount;
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.StatusCount > status; }, kWaitMs));
    EXPECT_TRUE(f.HelpPanels.PanelOf(f.ProbePage)->isVisible());
    f.Acts.ShowInfos->trigger();
    EXPECT_FALSE(StoredShowInfo());
    EXPECT_FALSE(f.HelpPanels.IsShown(overview));
    EXPECT_FALSE(f.HelpPanels.PanelOf(f.ProbePage)->isVisible());

    // Switched on, ending the connection hides them; the next connection
    // shows them again from the option.
    f.Acts.ShowInfos->trigger();
    f.ConnectOFF(false);
    EXPECT_FALSE(f.IsConnected);
    EXPECT_FALSE(f.HelpPanels.IsShown(overview));
    ASSERT_TRUE(rig.ConnectAndWait());
    EXPECT_TRUE(f.HelpPanels.IsShown(overview));
    EXPECT_TRUE(f.HelpPanels.PanelOf(overview)->isVisible());
}

TEST(MultiOverview, AnalogColumnAndChannelHeadersFromTheLogger) {
    Rig rig(MdlFirmware::V3);
    auto &c = rig.server.sim.cfg;
    TMainForm &f = *rig.form;
    ASSERT_TRUE(rig.ConnectAndWait()) << rig.messages.join(" | ").toStdString();
    ASSERT_EQ(f.MDL.NumAI(), 2);
    EXPECT_TRUE(f.PanelAutoAI->isVisibleTo(&f));
    const QString suffix = QStringLiteral("AIAUTO_");
    for (int i = 0; i < 2; ++i) {
        const TSenMDL &s = f.MDL.AI[size_t(i)];
        auto *name = f.PanelAutoAI->findChild<QLabel *>(QStringLiteral("AI_NAME_") + suffix + QString::number(i));
        auto *val = f.PanelAutoAI->findChild<QLabel *>(QStringLiteral("AI_VAL_") + suffix + QString::number(i));
        ASSERT_TRUE(name && val);
        EXPECT_EQ(name->text(), s.GetSensorStr() + QStringLiteral(" [") + s.GetUnitStr() + QStringLiteral("]"));
        EXPECT_EQ(val->geometry(), QRect(8, 115 + 48 * i, 160, 28));
        EXPECT_FALSE(val->text().isEmpty());
        EXPECT_NE(val->text(), QStringLiteral("ERROR"));
    }
    EXPECT_EQ(f.PanelAutoAI->findChild<QLabel *>(QStringLiteral("AI_VAL_AIAUTO_2")), nullptr);

    // A missing value reaches the column as "ERROR" with the next values.
    c.ai[0].value = 65530;
    auto *val0 = f.PanelAutoAI->findChild<QLabel *>(QStringLiteral("AI_VAL_AIAUTO_0"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return val0->text() == QStringLiteral("ERROR"); }, kWaitMs));

    // Channel headers: the demo probe's measuring point in metres; the
    // channels without a probe empty.
    EXPECT_EQ(f.OverviewNames[0]->text(), QString::fromStdString(c.pbSlots[0].name));
    EXPECT_EQ(f.LabelAutoPBROK[0]->text(), QStringLiteral("12.50 m"));
    EXPECT_EQ(f.LabelAutoPBGOK[0]->text(), QStringLiteral("3.00 m"));
    EXPECT_EQ(f.LabelAutoPBDens[0]->text(), QStringLiteral("999.80 kg/m3"));
    EXPECT_FALSE(f.LabelAutoPBTOCDef[0]->text().isEmpty());
    for (int n = f.MDL.NumPB(); n < 4; ++n) {
        EXPECT_TRUE(f.OverviewNames[size_t(n)]->text().isEmpty());
        EXPECT_TRUE(f.LabelAutoPBROK[size_t(n)]->text().isEmpty());
    }

    // Disconnected: column and headers go.
    f.ConnectOFF(false);
    EXPECT_FALSE(f.PanelAutoAI->isVisibleTo(&f));
    EXPECT_EQ(f.PanelAutoAI->findChild<QLabel *>(QStringLiteral("AI_VAL_AIAUTO_0")), nullptr);
    EXPECT_TRUE(f.LabelAutoPBROK[0]->text().isEmpty());
}

TEST(MultiOverview, NineAnalogInputsShowTheFirstEight) {
    limnoro::sim::MdlSimServer server;
    limnoro::sim::MakeDemoLogger(server.sim, MdlFirmware::V3, 9, 0, 0, 5);
    ASSERT_TRUE(server.Listen());
    TMainForm f(QStringList{QStringLiteral("IP=127.0.0.1"), QStringLiteral("PORT=%1").arg(server.Port())});
    f.OnMessage = [](const QString &, TMsgDlgType, TMsgDlgButtons) { return int(mrOk); };
    f.show();
    f.ActConnect->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.IsConnected && !f.IsFirstCall; }, kWaitMs));
    ASSERT_EQ(f.MDL.NumAI(), 9);
    EXPECT_NE(f.PanelAutoAI->findChild<QLabel *>(QStringLiteral("AI_VAL_AIAUTO_7")), nullptr);
    EXPECT_EQ(f.PanelAutoAI->findChild<QLabel *>(QStringLiteral("AI_VAL_AIAUTO_8")), nullptr);
}

TEST(MultiCountdown, LoggerClockAndCountdownOnThePages) {
    Rig rig(MdlFirmware::V3, {QStringLiteral("ADMIN=TRUE")});
    TMainForm &f = *rig.form;
    rig.server.sim.cfg.recStatus = 5;
    ASSERT_TRUE(rig.ConnectAndWait()) << rig.messages.join(" | ").toStdString();
    // Reloaded from the logger with each status: the next measurement minus
    // its clock. The ticking stands still meanwhile, so that a slow machine
    // sees the same reload a fast one does.
    f.TimCountdown.stop();
    const int statuses = f.StatusCount;
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.StatusCount > statuses; }, kWaitMs));
    EXPECT_EQ(f.CountdownValue, int32_t(f.MDL.TIME.Next - f.MDL.TIME.Actual));
    f.SystimeValue = f.MDL.TIME.Actual;
    f.CountdownValue = 30;
    f.TimCountdownTimer();
    EXPECT_EQ(f.LabelTabHPCCountdown->text(), QStringLiteral("30 s"));
    EXPECT_EQ(f.LoggerPage->LabelTabMDLCountdown->text(), QStringLiteral("30 s"));
    EXPECT_EQ(f.TabMain->LabelTabMainCountdown->text(), QStringLiteral("30 s"));
    EXPECT_EQ(f.CountdownValue, 29);
    const QString clock = f.LabelTabHPCSystime->text();
    EXPECT_TRUE(QDateTime::fromString(clock, QStringLiteral("dd.MM.yyyy, hh:mm:ss")).isValid()) << clock.toStdString();
    EXPECT_EQ(f.LoggerPage->LabelTabMDLSystime->text(), clock);
    EXPECT_EQ(f.LoggerPage->LabelCtrlSystime->text(), clock);
    EXPECT_EQ(f.TabMain->LabelTabMainSystime->text(), clock);
    EXPECT_EQ(f.SystimeValue, f.MDL.TIME.Actual + 1);

    // The admin window's information.
    ASSERT_TRUE(f.Admin);
    const QString info = f.Admin->LabelAdminInfo->text();
    EXPECT_TRUE(info.contains(QStringLiteral("RecCounter = %1").arg(f.MDL.READ.iRecCounter))) << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("iMaskAI = 0000000000000003"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("MainDTA.Path = ") + f.Files.MainDTA.Path()));

    // Once the read offers the table page, its grid stays behind the page
    // in front.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.Pages->isTabVisible(f.Pages->indexOf(f.TabTable)); }, kWaitMs));
    f.Pages->setCurrentWidget(f.LoggerPage);
    const int reads = f.ReadCount;
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.StatusCount > 0 && f.ReadCount >= reads; }, kWaitMs));
    EXPECT_FALSE(f.GridDTA->isVisible());
    EXPECT_TRUE(f.LoggerPage->isVisible());
    f.Pages->setCurrentWidget(f.TabTable);
    EXPECT_TRUE(f.GridDTA->isVisible());

    // Not connected: counting and clock stop, the labels empty.
    f.ConnectOFF(false);
    f.TimCountdownTimer();
    EXPECT_TRUE(f.LabelTabHPCCountdown->text().isEmpty());
    EXPECT_TRUE(f.TabMain->LabelTabMainCountdown->text().isEmpty());
    EXPECT_TRUE(f.LabelTabHPCSystime->text().isEmpty());
}

TEST(MultiStatusBar, LongLabelsShortenInTheMiddleAndKeepTheWholeText) {
    MultiV2::TElidedLabel l;
    const QString text =
        QStringLiteral("Measurement data directory: /home/someone/.local/share/Kelvara/Limnoro NG/data/");
    l.setText(text);
    l.resize(l.sizeHint());
    l.show();
    EXPECT_EQ(l.ShownText(), text);
    l.resize(120, l.height());
    EXPECT_NE(l.ShownText(), text);
    EXPECT_TRUE(l.ShownText().contains(QChar(0x2026)));
    EXPECT_EQ(l.text(), text);
    EXPECT_LT(l.minimumSizeHint().width(), l.sizeHint().width());
}

} // namespace
