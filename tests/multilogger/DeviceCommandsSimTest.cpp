// The recording commands of the main window against the simulated logger
// through the real socket: the requests reach the logger in their order and
// change its state; a refused request ends in its message.

#include "base/KVLocalization.h"
#include "mdl/KVMake_MDLV2.h"
#include "programs/multilogger/RecordHPCDlg.h"
#include "programs/multilogger/SensorPages.h"
#include "programs/multilogger/StatusPages.h"
#include "tests/multilogger/SimRig.h"

#include <QAction>

#include <QFileInfo>
#include <QLabel>
#include <QStatusBar>

#include <gtest/gtest.h>

using limnoro::sim::MdlFault;
using limnoro::sim::MdlFirmware;
using mltest::kWaitMs;
using mltest::Rig;
using namespace MDLV2;

namespace {

// A rig on V3 firmware that starts in a chosen recording state. The state goes into the simulator
// in the constructor, before a test calls ConnectAndWait, so the form's first reading already
// finds it. The tests below meet 5 while recording, 6 when paused, 4 when waiting for a start time
// and 1 after an erase.
struct CmdRig : Rig {
    explicit CmdRig(int aRecStatus) : Rig(MdlFirmware::V3, {}, 0) {
        server.sim.cfg.recStatus = uint8_t(aRecStatus);
        // Answers the form's system time warning through its hook, so that no test has to click it
        // away.
        form->OnWarnSystime = [] { return mrYes; };
    }
    // Runs the event loop until no command is pending and the form has released its controls, or
    // returns false after kWaitMs. It tells only that the command has ended, not that it
    // succeeded: a refused command ends the same way. Call it after the command was started, since
    // an idle form satisfies it at once.
    bool Done() {
        return QTest::qWaitFor([&] { return !form->IsNewCmdPending && !form->KeepDisabled; }, kWaitMs);
    }
};

// Reads a little-endian 32-bit number from byte p of a request: 10 0E 00 00 gives 0x0E10 = 3600.
// If fewer than four bytes are left it returns 0xFFFFFFFF instead of reading past the end, so a
// short request fails the comparison in the test.
uint32_t U32At(const std::vector<uint8_t> &d, size_t p) {
    return p + 4 <= d.size()
               ? uint32_t(d[p]) | uint32_t(d[p + 1]) << 8 | uint32_t(d[p + 2]) << 16 | uint32_t(d[p + 3]) << 24
               : 0xFFFFFFFFu;
}

} // namespace

TEST(MultiDeviceCommands, NewRecordingProgramsClearsAndQueriesAgain) {
    CmdRig rig(3);
    ASSERT_TRUE(rig.ConnectAndWait());
    // The hook stands in for the recording dialog: it writes the choice into the target, and
    // returning true accepts it. Both clear flags are set, which is why the order checked below
    // includes the two clearing requests, 53 and kCmdPrbOptWrite.
    rig.form->OnRecordDialog = [](TKVTarget_MDLV2 &t, bool &clearTOCx, bool &clearPBx) {
        MultiV2::TRecordChoice c;
        // 90 with unit 1 reaches the logger as 90 x 60 = 5400, the delta checked at the end of
        // this test.
        c.Ctrl.Delta = 90;
        c.Ctrl.DeltaUnit = 1;
        c.MaskAI = 1;
        c.MaskPB = 1;
        c.Field = QStringLiteral("FELD");
        c.Point = QStringLiteral("P1");
        c.RecName = QStringLiteral("TEST");
        MultiV2::WriteRecordChoice(t, c);
        clearTOCx = clearPBx = true;
        return true;
    };
    rig.Mark();
    // QAction::trigger does nothing on a disabled action, so a disabled entry is reported here and
    // not as a string of later failures.
    ASSERT_TRUE(rig.form->Acts.RecWrite->isEnabled());
    // Counter, paths and query count are copied before the trigger, because the new recording
    // changes them in the form and the checks below compare old with new.
    const int counter = rig.form->MDL.READ.iRecCounter;
    const QString oldDev = rig.form->Files.sPathDEV, oldData = rig.form->Files.MainDTA.Path();
    const int queries = rig.form->QueryCount;
    rig.form->Acts.RecWrite->trigger();
    // While it is programmed, the attention panel says so in red.
    EXPECT_TRUE(rig.form->PanelAttention->isVisible());
    // No event loop runs between the trigger and these checks, so the action itself has to set the
    // panel before it returns.
    EXPECT_EQ(rig.form->PanelAttention->text(),
              LangText("ACHTUNG! Datenlogger wird programmiert ...", "WARNING! Programming data logger ..."));
    EXPECT_TRUE(rig.form->PanelAttention->styleSheet().contains(QStringLiteral("background: red")));
    // Seeing request 0 shows only that the new query has begun. The other conditions hold the test
    // back until the form is connected, past its first call and without a pending command, so that
    // the values read below belong to the new recording.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return rig.Seen(0) && rig.form->IsConnected && !rig.form->IsFirstCall && !rig.form->IsNewCmdPending; },
        kWaitMs));
    // Program, control job, names, start; datum and point data cleared; query.
    EXPECT_TRUE(rig.InOrder({kCmdRecProgram, kCmdCtrlWrite, kCmdLocationWrite, kCmdRecStart, 53, kCmdPrbOptWrite, 0}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.form->QueryCount > queries; }, kWaitMs));
    EXPECT_FALSE(rig.form->PanelAttention->isVisible());
    // The logger keeps the new recording's names and counts it: its files
    // go to a folder of their own, the device file beside the old one.
    EXPECT_EQ(rig.form->MDL.READ.Name, QStringLiteral("TEST"));
    EXPECT_EQ(rig.form->MDL.READ.TS_Name, QStringLiteral("FELD"));
    EXPECT_EQ(rig.form->MDL.READ.MP_Name, QStringLiteral("P1"));
    EXPECT_EQ(rig.form->MDL.READ.iRecCounter, counter + 1);
    EXPECT_NE(rig.form->Files.sPathDEV, oldDev);
    // QFileInfo::path drops the file name, so this compares the folders; a new file name in the
    // old folder would not pass.
    EXPECT_NE(QFileInfo(rig.form->Files.MainDTA.Path()).path(), QFileInfo(oldData).path());
    ASSERT_EQ(rig.server.sim.cfg.ctrl.size(), 1u);
    EXPECT_EQ(rig.server.sim.cfg.ctrl[0].delta, 5400);
    EXPECT_EQ(rig.server.sim.cfg.maskAI, 1u);
    EXPECT_EQ(rig.server.sim.cfg.recStatus, 5);
    // The simulator changes its state with the request, but the form learns of it only from a
    // later status reading, hence a wait here and none for the line above.
    EXPECT_TRUE(QTest::qWaitFor([&] { return rig.form->MDL.STATUS.iRecStatus == 5; }, kWaitMs));
}

// A refused recording program ends the connection, unlike the commands in
// RefusedCommandsEndInTheirMessages, which leave it up. The message is checked without a wait of
// its own, so it has to be out by the time the form shows itself disconnected.
TEST(MultiDeviceCommands, NewRecordingRefusedEndsConnection) {
    CmdRig rig(3);
    ASSERT_TRUE(rig.ConnectAndWait());
    rig.form->OnRecordDialog = [](TKVTarget_MDLV2 &t, bool &, bool &) {
        MultiV2::TRecordChoice c;
        c.MaskAI = 1;
        MultiV2::WriteRecordChoice(t, c);
        return true;
    };
    rig.server.sim.faults.push_back({kCmdRecProgram, MdlFault::Nak, 1});
    rig.form->RecWriteExecute();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.form->IsConnected; }, kWaitMs));
    EXPECT_TRUE(rig.messages.contains(
        LangText("Die Programmierung konnte nicht durchgeführt werden !", "Programming could not be performed!")));
}

// One logger goes through the states 5, 6, 4 and 1. Each step starts from the state the step
// before left behind, so the order of the blocks matters.
TEST(MultiDeviceCommands, PauseResumeEraseReachTheLoggerInOrder) {
    CmdRig rig(5);
    ASSERT_TRUE(rig.ConnectAndWait());
    rig.answer = mrYes;

    rig.Mark();
    rig.form->RecPauseExecute();
    ASSERT_TRUE(rig.Done());
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.form->MDL.STATUS.iRecStatus == 6; }, kWaitMs));
    // Request 176 belongs to the running poll cycle. Finding it after the suspend shows that the
    // logger was read again once it had been paused.
    EXPECT_TRUE(rig.InOrder({kCmdRecSuspend, 176}));
    EXPECT_EQ(rig.server.sim.cfg.recStatus, 6);

    // Resume at a time: request 104 carries it.
    rig.Mark();
    // An hour ahead of the logger's clock: it waits for its start.
    const uint32_t later = rig.server.sim.Now() + 3600;
    rig.form->OnStartDialog = [later](uint32_t &start) {
        start = later;
        return true;
    };
    rig.form->RecStartExecute();
    ASSERT_TRUE(rig.Done());
    ASSERT_TRUE(rig.InOrder({kCmdRecStart}));
    // The start time follows two leading bytes of the request, so it is read from offset 2.
    EXPECT_EQ(U32At(rig.Data(kCmdRecStart), 2), later);
    EXPECT_EQ(rig.server.sim.cfg.recStatus, 4);

    // Erase needs two Yes; a No to the second sends nothing.
    int asked = 0;
    rig.form->OnMessage = [&](const QString &, TMsgDlgType, TMsgDlgButtons) { return ++asked == 2 ? mrNo : mrYes; };
    rig.Mark();
    rig.form->RecEraseExecute();
    // Exactly two questions: the first is answered Yes, the second No. A third question, or a stop
    // after the first, would change the count.
    EXPECT_EQ(asked, 2);
    // That nothing was sent can be judged only after further traffic; checked at once, an erase
    // still waiting in the queue would be missed.
    ASSERT_TRUE(rig.PollsPass());
    EXPECT_FALSE(rig.Seen(kCmdRecErase));

    // This also replaces the handler that counts in the local variable asked, to which it holds a
    // reference.
    rig.form->OnMessage = [](const QString &, TMsgDlgType, TMsgDlgButtons) { return mrYes; };
    rig.Mark();
    // Slow replies: the query after the erase takes its time, so that the
    // panel can be seen between the two.
    rig.server.replyDelayMs = 150;
    const int queries = rig.form->QueryCount;
    rig.form->RecEraseExecute();
    EXPECT_TRUE(rig.form->PanelAttention->isVisible());
    EXPECT_EQ(rig.form->PanelAttention->text(),
              LangText("ACHTUNG! Sonde wird gelöscht ...", "WARNING! Deleting probe ..."));
    EXPECT_TRUE(rig.form->PanelAttention->styleSheet().contains(QStringLiteral("background: red")));
    const QString erased = LangText("Datenlogger erfolgreich gelöscht ...", "Data logger deleted successfully ...");
    // The success text stands only until the query after the erase is done, so the test waits for
    // the text itself and checks the panel and its colour straight away.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.form->PanelAttention->text() == erased; }, kWaitMs));
    EXPECT_TRUE(rig.form->PanelAttention->isVisible());
    EXPECT_TRUE(rig.form->PanelAttention->styleSheet().contains(QStringLiteral("background: lime")));
    EXPECT_FALSE(rig.form->statusBar()->currentMessage().contains(LangText("Sonde", "Probe")));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return rig.Seen(0) && !rig.form->IsFirstCall && !rig.form->IsNewCmdPending; }, kWaitMs));
    EXPECT_TRUE(rig.InOrder({kCmdRecErase, 0}));
    EXPECT_EQ(rig.server.sim.cfg.recStatus, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.form->QueryCount > queries; }, kWaitMs));
    EXPECT_FALSE(rig.form->PanelAttention->isVisible());
}

// Each case has the logger refuse one request and expects the message belonging to it. All cases
// share one connection, so a refusal has to leave the form able to run the next command.
TEST(MultiDeviceCommands, RefusedCommandsEndInTheirMessages) {
    // cmd is the request to be refused, run starts the command that sends it, and de and en are
    // the two forms of the message from which LangText picks.
    struct Case {
        int cmd;
        std::function<void(MultiV2::TMainForm &)> run;
        const char *de, *en;
    };
    const std::vector<Case> cases = {
        {kCmdRecSuspend, [](MultiV2::TMainForm &f) { f.RecPauseExecute(); },
         "Aufzeichnung konnte nicht unterbrochen werden", "Recording could not be paused"},
        {kCmdRecStart, [](MultiV2::TMainForm &f) { f.RecStartExecute(); }, "Aufzeichnung konnte nicht gestartet werden",
         "Recording could not be started"},
        {kCmdRecErase, [](MultiV2::TMainForm &f) { f.RecEraseExecute(); }, "MDL konnte nicht gelöscht werden",
         "MDL could not be deleted"},
        {kCmdUserText, [](MultiV2::TMainForm &f) { f.WriteTxtExecute(); },
         "Protokolltext konnte nicht gespeichert werden", "Log text could not be saved"},
        // A refused control job means a full job buffer.
        {kCmdCtrlWrite, [](MultiV2::TMainForm &f) { f.RecControlNewExecute(); },
         "Der Steuerungsauftrag konnte nicht gespeichert werden,\r\nweil der Pufferspeicher für Steuerungsaufträge "
         "voll "
         "ist !\r\nBitte wählen sie zuerst \"Steuerungsauträge löschen\"\r\nund versuchen sie es dann erneut.",
         "The control job could not be saved\r\nbecause the buffer for control jobs is full!\r\nPlease first select "
         "\"Delete control jobs\"\r\nand then try again."},
    };
    CmdRig rig(5);
    ASSERT_TRUE(rig.ConnectAndWait());
    rig.answer = mrYes;
    rig.form->OnStartDialog = [](uint32_t &s) {
        s = 0;
        return true;
    };
    rig.form->OnTextDialog = [](QString &t) {
        t = QStringLiteral("Pumpe an");
        return true;
    };
    rig.form->OnControlDialog = [](TKVTarget_MDLV2 &t) {
        t.WRITE.CTRL[0].iOptions = 1;
        t.WRITE.CTRL[0].DELTA = 60;
        t.WRITE.CTRL[0].Start = 0;
        // 2147483647 is 2^31 - 1, the largest signed 32-bit value, so the job has practically no
        // end.
        t.WRITE.CTRL[0].Stop = 2147483647u;
        return true;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cmd);
        rig.messages.clear();
        // The fault must be in place before the command runs. It names the request number, so the
        // poll requests that go on meanwhile are not the ones refused.
        rig.server.sim.faults.push_back({c.cmd, MdlFault::Nak, 1});
        rig.Mark();
        c.run(*rig.form);
        const QString want = LangText(c.de, c.en);
        // On a string list, contains compares whole entries, so the complete message with its line
        // breaks has to match, not just a part of it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return rig.messages.contains(want); }, kWaitMs))
            << rig.messages.join('|').toStdString();
        EXPECT_TRUE(rig.form->IsConnected);
        ASSERT_TRUE(rig.Done());
        ASSERT_TRUE(QTest::qWaitFor([&] { return rig.Seen(176); }, kWaitMs)) << "the cycle goes on";
    }
}

TEST(MultiDeviceCommands, ControlJobClearAndLogText) {
    CmdRig rig(5);
    ASSERT_TRUE(rig.ConnectAndWait());
    rig.answer = mrYes;
    rig.form->OnControlDialog = [](TKVTarget_MDLV2 &t) {
        t.WRITE.CTRL[0].iOptions = 1;
        t.WRITE.CTRL[0].DELTA = 600;
        t.WRITE.CTRL[0].Start = 0;
        t.WRITE.CTRL[0].Stop = 2147483647u;
        return true;
    };
    // Empties the simulator's job list directly, so that the size of 1 checked below counts only
    // the job written here.
    rig.server.sim.cfg.ctrl.clear();
    rig.Mark();
    rig.form->RecControlNewExecute();
    ASSERT_TRUE(rig.Done());
    EXPECT_TRUE(rig.InOrder({kCmdCtrlWrite}));
    ASSERT_EQ(rig.server.sim.cfg.ctrl.size(), 1u);
    EXPECT_EQ(rig.server.sim.cfg.ctrl[0].delta, 600);
    EXPECT_EQ(rig.server.sim.cfg.interval, 600u); // the logger measures by it from now on

    // A full buffer refuses a job for later (one for at once replaces the
    // queue): its own message.
    const uint32_t later = rig.server.sim.Now() + 3600;
    rig.form->OnControlDialog = [later](TKVTarget_MDLV2 &t) {
        t.WRITE.CTRL[0].iOptions = 1;
        t.WRITE.CTRL[0].DELTA = 120;
        t.WRITE.CTRL[0].Start = later;
        t.WRITE.CTRL[0].Stop = 2147483647u;
        return true;
    };
    // The job with delta 600 is still in the list, so a limit of 1 makes the buffer full and the
    // next job has no room.
    rig.server.sim.cfg.maxCtrl = 1;
    rig.messages.clear();
    rig.form->RecControlNewExecute();
    ASSERT_TRUE(rig.Done());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.messages.isEmpty(); }, kWaitMs));
    // Here contains searches inside one string, so a distinctive part of the message is enough.
    EXPECT_TRUE(rig.messages.first().contains(LangText("Pufferspeicher", "buffer for control jobs is full")));

    rig.Mark();
    rig.form->RecControlEraseExecute();
    // Waiting for the pending flag alone could pass too early; the clear request must also have
    // reached the logger before its list is checked.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.Seen(kCmdCtrlClear) && !rig.form->IsNewCmdPending; }, kWaitMs));
    EXPECT_TRUE(rig.server.sim.cfg.ctrl.empty());
    // Without jobs the recording is paused, as the question said.
    EXPECT_EQ(rig.server.sim.cfg.recStatus, 6);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.form->MDL.STATUS.iRecStatus == 6; }, kWaitMs));

    rig.form->OnTextDialog = [](QString &t) {
        t = QStringLiteral("Pumpe an, 20 m3/h, Brunnen 3"); // longer than a log entry takes
        return true;
    };
    rig.Mark();
    rig.form->WriteTxtExecute();
    ASSERT_TRUE(rig.Done());
    ASSERT_TRUE(rig.InOrder({kCmdUserText}));
    const std::vector<uint8_t> &d = rig.Data(kCmdUserText);
    // Skips the same two leading bytes as the start time above; the rest of the request is the
    // text.
    const QByteArray text(reinterpret_cast<const char *>(d.data()) + 2, qsizetype(d.size()) - 2);
    // The text has 28 characters. The first 24, up to "Brunn", must arrive, while the 26th, which
    // would complete "Brunnen", must not. startsWith leaves open what follows the text in the
    // request.
    EXPECT_TRUE(text.startsWith("Pumpe an, 20 m3/h, Brunn")) << text.toStdString();
    EXPECT_FALSE(text.contains("Brunnen"));
}

// What a command shows in the status bar while it runs leaves with the
// value or status reading that ends its sequence, and the connection and
// address panels come back.
TEST(MultiDeviceCommands, CommandTextsLeaveTheStatusBarWhenTheSequenceEnds) {
    struct Case {
        const char *what;
        int cmd;
        std::function<void(MultiV2::TMainForm &)> run;
    };
    const std::vector<Case> cases = {
        {"log text", kCmdUserText, [](MultiV2::TMainForm &f) { f.WriteTxtExecute(); }},
        {"control jobs cleared", kCmdCtrlClear, [](MultiV2::TMainForm &f) { f.RecControlEraseExecute(); }},
        {"pause", kCmdRecSuspend, [](MultiV2::TMainForm &f) { f.RecPauseExecute(); }},
    };
    CmdRig rig(5);
    ASSERT_TRUE(rig.ConnectAndWait());
    rig.answer = mrYes;
    rig.form->OnTextDialog = [](QString &t) {
        t = QStringLiteral("Pumpe an");
        return true;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        rig.Mark();
        c.run(*rig.form);
        ASSERT_TRUE(QTest::qWaitFor([&] { return rig.Seen(c.cmd) && !rig.form->IsNewCmdPending; }, kWaitMs));
        // The command has ended; the next reading is one queued after it.
        const int readings = rig.form->ValueCount + rig.form->StatusCount;
        // The next reading may be of either kind, so the sum of both counters is watched: from 7
        // values and 3 statuses, either one more value or one more status passes 10.
        ASSERT_TRUE(QTest::qWaitFor([&] { return rig.form->ValueCount + rig.form->StatusCount > readings; }, kWaitMs));
        EXPECT_EQ(rig.form->statusBar()->currentMessage(), QString());
        // The labels are found by object name. findChild returns null for an unknown name and the
        // result is used unchecked, so renaming a label in the form means changing it here too.
        EXPECT_TRUE(rig.form->findChild<QLabel *>(QStringLiteral("LblState"))->isVisible());
        EXPECT_TRUE(rig.form->findChild<QLabel *>(QStringLiteral("LblTarget"))->isVisible());
    }
}

// A command that changes the logger greys its recording status wherever it
// is shown: the logger page and its copies on the overview and the sensor
// pages; the status read after the command colours them again.
TEST(MultiDeviceCommands, StaleStatusIsGreyOnEveryPage) {
    CmdRig rig(5);
    ASSERT_TRUE(rig.ConnectAndWait());
    rig.answer = mrYes;
    MultiV2::TMainForm &f = *rig.form;
    // Pairs each label with a name for the failure output. The first entry of each page is its
    // status panel, the second its record count.
    const auto copies = [&f] {
        return std::vector<std::pair<const char *, QLabel *>>{
            {"logger page status", f.LoggerPage->PanelTabMDLStatus},
            {"logger page records", f.LoggerPage->LabelTabMDLNumOfRec},
            {"overview status", f.HeaderHPC->PanelTabHPCStatus},
            {"overview records", f.HeaderHPC->LabelTabHPCNumOfRec},
            {"sensor pages status", f.TabMain->PanelTabMainStatus},
            {"sensor pages records", f.TabMain->LabelTabMainNumOfRec}};
    };
    // WindowText is the palette role in which a QLabel draws its text, so this is the colour the
    // user sees.
    const auto font = [](QLabel *l) { return l->palette().color(QPalette::WindowText); };
    // Checked before the command as well; otherwise labels that had been grey all along would pass
    // the check after it.
    for (auto [what, l] : copies())
        EXPECT_NE(font(l), QColor(Qt::gray)) << what;
    const int statuses = f.StatusCount;
    f.RecPauseExecute();
    // Again no event loop runs after the command is started, so no reply can have been handled
    // yet: the greying has to happen inside RecPauseExecute.
    for (auto [what, l] : copies())
        EXPECT_EQ(font(l), QColor(Qt::gray)) << what;
    // Both conditions are needed: the command has ended and a status has been read since the count
    // was taken. Only such a reading gives the labels their colour back.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.IsNewCmdPending && f.StatusCount > statuses; }, kWaitMs));
    ASSERT_EQ(f.MDL.STATUS.iRecStatus, 6);
    // Paused: black on yellow, on all three status panels.
    for (QLabel *l : {f.LoggerPage->PanelTabMDLStatus, f.HeaderHPC->PanelTabHPCStatus, f.TabMain->PanelTabMainStatus})
        EXPECT_EQ(font(l), QColor(Qt::black)) << l->objectName().toStdString();
}
