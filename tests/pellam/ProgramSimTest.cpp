// The Pellam program as a user runs it, against the simulated Pellam probe
// through the real serial driver: started alone or with the hub's data-bus
// line, it connects, fills its pages, reads the records into the project and
// sends the device commands in their job order.

#include "base/EditValueDlg.h"
#include "base/KVComPorts.h"
#include "base/KVEditComp.h"
#include "base/KVLocalization.h"
#include "base/KVSetOfPrb.h"
#include "base/KVValue.h"
#include "base/TxtInputDlg.h"
#include "devicedb/KVDbsModule.h"
#include "platform/KVRegistry.h"
#include "programs/pellam/AdjustRtcDlg.h"
#include "programs/pellam/AlarmPortOptionsDlg.h"
#include "programs/pellam/ControlDlg.h"
#include "programs/pellam/Draw.h"
#include "programs/pellam/EditLocationDlg.h"
#include "programs/pellam/GraphEditDlg.h"
#include "programs/pellam/MainUnit.h"
#include "programs/pellam/OptionsSenDlg.h"
#include "programs/pellam/RecordDlg.h"
#include "programs/pellam/RecordWrnDlg.h"
#include "programs/pellam/SetSensorThrDlg.h"
#include "programs/pellam/StartDlg.h"
#include "programs/pellam/Strings.h"
#include "tests/common/TestEnv.h"
#include "tests/sim/SimProbeProgramFixture.h"
#include "views/KVReadDlg.h"
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QStackedWidget>
#include <algorithm>
#include <optional>
#include <tuple>

#include "views/KVGraphKVL.h"

#include <QAction>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace Pellam;
namespace sim = limnoro::sim;

namespace {

// These are upper bounds: qWaitFor returns as soon as its condition holds, so a large value costs
// time only when a test fails.
constexpr int kConnectWaitMs = 30000; // generous: CI runs loaded
constexpr int kReadWaitMs = 60000;

// A file that cannot be opened gives an empty array, the same as an empty file, so compare the
// result with contents known not to be empty.
QByteArray fileBytes(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Makes a deep copy, so the result stays valid when the probe's vector grows or is erased.
QByteArray bytes(const std::vector<uint8_t> &v) {
    return QByteArray(reinterpret_cast<const char *>(v.data()), qsizetype(v.size()));
}

// Runs the real main window against a simulated probe that holds a fixed set of records. The tests
// mark a place in the probe's command log, start an action, wait for the queue to become idle and
// then look at what was sent after the mark.
class PellamProgram : public sim::SimProbeProgram<TMainForm> {
protected:
    void MakeProbe(sim::SimProbe &p) override {
        sim::MakePellamProbe(p);
        // 200 is 0xC8, which returns in the folder name "B/B00C8/" and in the "#200" of the probe
        // page.
        p.cfg.serialId = 200;
        p.cfg.flags |= 0x01; // holds data
        // The store must stand still, or a byte comparison of the main data file with the probe's
        // records would depend on how long the test takes.
        p.cfg.growWhileRunning = false;
        // Comes after the settings above, so the history is made for the probe as it is finally
        // configured.
        FillRecentHistory(p, kRecords);
    }

    // The qualified name is needed: this overload hides the base function of the same name, and an
    // unqualified call with an argument would not compile.
    bool WaitConnected() { return SimProbeProgram::WaitConnected(kConnectWaitMs); }

    static constexpr int kRecords = 300;

    // The number doubles as a mark in the log: take it before an action and hand it to
    // CommandsSince afterwards. The log is read under the port's lock because the program may be
    // talking to the probe meanwhile.
    int Requests() {
        return port.Locked([](sim::SimProbe &p) { return int(p.commandLog.size()); });
    }
    // Returns a copy made under the lock. The mark is limited to the log's length, so one past the
    // end gives an empty list instead of an invalid iterator.
    std::vector<int> CommandsSince(int aFrom) {
        return port.Locked([aFrom](sim::SimProbe &p) {
            return std::vector<int>(p.commandLog.begin() + std::min<size_t>(size_t(aFrom), p.commandLog.size()),
                                    p.commandLog.end());
        });
    }
    // Waits until the queue is idle: nothing pending, nothing waiting.
    bool WaitIdle() {
        // The condition is already true when nothing has been queued, so the action must come
        // before the wait. IsPending covers the job in progress, NumOfItem those behind it.
        return QTest::qWaitFor(
            [this] { return !main->Exec.IsPending && main->Exec.NumOfItem == 0 && !main->KeepDisabled; }, kReadWaitMs);
    }
    // The commands since aFrom that reached the probe ahead of a refresh:
    // the queue runs in order, so what the window had queued or polled
    // goes out before the refresh's reads. A second refresh shows what one
    // sends; nullopt when the refreshes do not end.
    std::optional<std::vector<int>> CommandsAheadOfRefresh(int aFrom) {
        // Waits for at least one new request before asking for idleness; idleness alone could be
        // seen before the refresh has sent anything.
        const auto refresh = [this] {
            const int start = Requests();
            main->Action("Refresh")->trigger();
            return QTest::qWaitFor([&] { return Requests() > start; }, kReadWaitMs) && WaitIdle();
        };
        if (!refresh())
            return std::nullopt;
        // The commands after this mark belong to the second refresh alone and serve as the pattern
        // of one refresh.
        const int between = Requests();
        if (!refresh())
            return std::nullopt;
        // Reaches back to the caller's mark and so ends with the commands of both refreshes. With
        // A and B as one refresh, a pause before them gives 105, A, B, A, B: the last four are cut
        // off and 105 is left.
        std::vector<int> ahead = CommandsSince(aFrom);
        const std::vector<int> one = CommandsSince(between);
        // The length is tested first, as the iterator below would otherwise point before the
        // beginning. The comparison then makes sure that the first refresh sent the same as the
        // second, since cutting by length alone could remove a foreign command.
        if (ahead.size() < 2 * one.size() ||
            !std::equal(one.begin(), one.end(), ahead.end() - std::ptrdiff_t(2 * one.size())))
            return std::nullopt;
        ahead.resize(ahead.size() - 2 * one.size());
        return ahead;
    }
};

} // namespace

// Follows the first start from connecting through the automatic read to the graph, then reads
// again. The order matters: the second read can find nothing new only because the first one has
// stored all records.
TEST_F(PellamProgram, AloneItConnectsAndReadsTheStoreIntoTheProject) {
    TMainForm &w = Start({});
    ASSERT_TRUE(WaitConnected()) << messages.join("|").toStdString();
    EXPECT_TRUE(w.IsLocal);
    EXPECT_EQ(w.LabelStatusDevice->text(), "Probe on COM1");
    EXPECT_TRUE(w.Pages->isVisible());
    EXPECT_EQ(w.KDL.MAIN.iSerialID, 200);
    // The probe page shows the module picture and a value in each row.
    ASSERT_NE(w.PanelProbe->findChild<QLabel *>("IMAGE_TAIL"), nullptr);
    EXPECT_EQ(w.PanelProbe->findChild<QLabel *>("TYPE_DL")->text(), "KVP10 #200");
    EXPECT_TRUE(w.TmpExist);
    EXPECT_EQ(w.TmpSensor, 1);
    EXPECT_EQ(w.PrsSensor, 0);
    // The name is made of the sensor's row and the line within it, so this is the first line of
    // the level sensor. The pointer is kept and used again after the refresh.
    QLabel *level = w.TabProbe->findChild<QLabel *>("PROBE_VAL_0_LVL_0");
    ASSERT_NE(level, nullptr);

    // The first read runs by itself (AutoRead) and fills the measurement
    // point's main data file with exactly what the probe stores.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.Files.MainDataReady() && !w.IsReadDirect; }, kReadWaitMs));
    // The data file can be ready while jobs are still queued behind the read, so this second wait
    // is needed before files and messages are checked.
    ASSERT_TRUE(WaitIdle());
    const QString mainPath = w.Files.MainDTA.Path();
    EXPECT_TRUE(mainPath.startsWith(project + "B/B00C8/")) << mainPath.toStdString();
    // Equality in bytes also rules out duplicated or missing records and a different order, which
    // a comparison of sizes would not.
    EXPECT_EQ(fileBytes(mainPath), bytes(port.Probe().records));
    EXPECT_TRUE(QFile::exists(w.Files.MainDEV.Path()));
    EXPECT_TRUE(QFile::exists(w.Files.RootPathOPT));
    // "NEW/" is empty again once its records have been taken over into the main data file.
    EXPECT_TRUE(QDir(project + "NEW").entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();

    // The graph page shows the curves, and the graph-list file holds them in
    // the same order as the check list.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.IsGraphView; }, kConnectWaitMs));
    // Three views of the same curves are compared: the file on disk, the check list in the window
    // and the list in the device image. An index in one must mean the same curve in the others.
    std::vector<TKVGraphElemKVL> curves;
    TKVXMLParser xml;
    ASSERT_TRUE(LoadGraphListFile(xml, w.Files.RootPathGRP, curves));
    // The sizes are asserted before the loop, which uses the index of the file's list in the
    // image's list.
    ASSERT_EQ(int(curves.size()), w.ListBoxGrp->count());
    ASSERT_EQ(int(curves.size()), w.KDL.GRAPHIC.GetNumOfItems());
    EXPECT_EQ(int(w.Grp->AxisYList.size()) > 0, true);
    for (int i = 0; i < int(curves.size()); ++i)
        EXPECT_EQ(curves[size_t(i)].iModeID, w.KDL.GRAPHIC.MainItem(i)->iModeID) << i;

    // The live values are read once after each sequence, not polled; the
    // refresh command reads them again.
    EXPECT_EQ(CommandsAheadOfRefresh(Requests()), std::vector<int>{});
    const int idle = Requests();
    w.Action("Refresh")->trigger();
    // More than two new requests are expected, as a refresh is a whole cycle of reads and not a
    // single command.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Requests() > idle + 2; }, kConnectWaitMs));
    EXPECT_FALSE(level->text().isEmpty());
    ASSERT_TRUE(WaitIdle());

    // A second read finds nothing new: the file stays, "NEW/" is emptied.
    w.OnReadDialog = [](QWidget *dlg) {
        // The click is put off by 200 ms so that it arrives when the dialog is up and handling
        // events. Passing the dialog as the timer's context drops the click if the dialog is
        // destroyed earlier.
        if (auto *o = dynamic_cast<TReadOptionsDlgForm *>(dlg))
            QTimer::singleShot(200, o, [o] { o->ButtonOK->click(); });
    };
    // Taken before the second read, so the comparison below shows that the file was left as it
    // was.
    const QByteArray before = fileBytes(mainPath);
    w.RecReadExecute();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.isEmpty(); }, kReadWaitMs));
    EXPECT_EQ(messages.last(), "There is no new measurement data available.");
    EXPECT_EQ(fileBytes(mainPath), before);
    EXPECT_TRUE(QDir(project + "NEW").entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(WaitIdle());
    // The read locks the queue; a lock left behind would keep later commands from running.
    EXPECT_FALSE(w.Exec.IsLocked);
}

// Cancelling must leave no trace: no lock, no queued job, no command and no message.
TEST_F(PellamProgram, DecliningTheReadOptionsUnlocksAndQueuesNothing) {
    TMainForm &w = Start({"ADMIN=TRUE"});
    ASSERT_TRUE(WaitConnected());
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.Files.MainDataReady() && !w.IsReadDirect; }, kReadWaitMs));
    ASSERT_TRUE(WaitIdle());
    w.OnReadDialog = [](QWidget *dlg) {
        if (auto *o = dynamic_cast<TReadOptionsDlgForm *>(dlg))
            QTimer::singleShot(300, o, [o] { o->ButtonCancel->click(); });
    };
    // The mark is taken after the idle wait, so the commands of the automatic read lie before it.
    const int before = Requests();
    w.RecReadExecute();
    // Checked without a wait, so the lock has to be released by the time RecReadExecute returns.
    EXPECT_FALSE(w.Exec.IsLocked);
    EXPECT_EQ(w.Exec.NumOfItem, 0);
    // The result is an optional, and one without a value differs from an empty vector too;
    // refreshes that do not end therefore fail the check instead of counting as "nothing sent".
    EXPECT_EQ(CommandsAheadOfRefresh(before), std::vector<int>{});
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
    // The admin page's erase is offered while recording.
    EXPECT_TRUE(w.Action("RecErase")->isEnabled());
    // Administrator mode is in the log.
    QFile log(w.Log->GetFullPath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("ADMIN=TRUE"));
}

namespace {

// The commands of a sequence without the wake-up and value-cycle requests
// around them (identify 0, status 16 and the other reads of a cycle).
std::vector<int> Writes(const std::vector<int> &aLog) {
    // Keeps order and repetitions, so a comparison with a list checks how often each command was
    // sent as well as which. In the tests below 104 starts, 105 pauses and 106 erases the
    // recording, 180 switches the alarm and 181 resets it.
    std::vector<int> v;
    for (int c : aLog)
        if (c == 104 || c == 105 || c == 106 || c == 162 || c == 180 || c == 181 || c == 183 || c == 58)
            v.push_back(c);
    return v;
}

} // namespace

// The steps build on each other: the second alarm switch turns off what the first turned on, and
// the erase follows a pause.
TEST_F(PellamProgram, DeviceCommandsReachTheProbeInTheirJobOrder) {
    TMainForm &w = Start({});
    ASSERT_TRUE(WaitConnected());
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.Files.MainDataReady() && !w.IsReadDirect; }, kReadWaitMs));
    ASSERT_TRUE(WaitIdle());
    // The fixture's reply to questions from here on, until it is changed; these commands ask
    // before they act.
    answer = mrYes;

    // Alarm on (the level sensor has no limit switched on), off, reset.
    int from = Requests();
    w.AlarmOnOffExecute(false);
    // Looked at before the event loop runs again, while the sequence has certainly not finished.
    EXPECT_FALSE(w.Action("Refresh")->isEnabled()); // disabled while the sequence runs
    ASSERT_TRUE(WaitIdle());
    // Switching on and off both go out as a single 180, so the log cannot tell the direction; the
    // probe's option bits below do.
    EXPECT_EQ(Writes(CommandsSince(from)), std::vector<int>{180});
    EXPECT_TRUE(w.Action("Refresh")->isEnabled());
    // Reads the probe anew at every call, so the same lambda serves before and after a switch.
    const auto alarmOptions = [this] {
        return port.Locked([](sim::SimProbe &p) { return int(p.cfg.sensors[0].alarmOptions); });
    };
    // The bits 0x0C are the two limits switched on. Both must be set here and both cleared after
    // the second switch.
    EXPECT_EQ(alarmOptions() & 0x0C, 0x0C);
    // The alarm read after the switch shows the limits on: the next switch is "off".
    ASSERT_TRUE(w.KDL.Sen(0)->READ.ALARM.bIsLowEnabled || w.KDL.Sen(0)->READ.ALARM.bIsHighEnabled);
    from = Requests();
    // The same call as before: the direction is chosen from the limits in the device image, so the
    // image must have been read again by now.
    w.AlarmOnOffExecute(false);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Writes(CommandsSince(from)), std::vector<int>{180});
    EXPECT_EQ(alarmOptions() & 0x0C, 0);
    from = Requests();
    w.EraseAlarmExecute(true);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Writes(CommandsSince(from)), std::vector<int>{181});

    // Pause, then erase: both questions answered Yes.
    from = Requests();
    w.RecPauseExecute();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Writes(CommandsSince(from)), std::vector<int>{105});
    // 6 is the paused state. It is checked in the probe and then in the image, since the command
    // could succeed while the window still shows the old state.
    EXPECT_EQ(port.Locked([](sim::SimProbe &p) { return int(p.cfg.recStatus); }), 6);
    EXPECT_EQ(w.KDL.STATUS.iRecStatus, 6);
    // A No to either question leaves the probe untouched.
    answer = mrNo;
    from = Requests();
    w.RecEraseExecute();
    // Compares everything sent ahead of the refresh, reads included, while the next check looks at
    // the write commands alone.
    EXPECT_EQ(CommandsAheadOfRefresh(from), std::vector<int>{});
    EXPECT_TRUE(Writes(CommandsSince(from)).empty());
    EXPECT_FALSE(w.Exec.IsLocked);
    answer = mrYes;
    from = Requests();
    w.RecEraseExecute();
    // Waits for the erase itself first. The state of the image is awaited separately, because it
    // changes only with the query that follows.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Writes(CommandsSince(from)).size() == 1; }, kReadWaitMs));
    // The query after the erase finds no recording.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.IsConnected && w.KDL.STATUS.iRecStatus < 4 && !w.Exec.IsPending; },
                                kReadWaitMs));
    EXPECT_EQ(Writes(CommandsSince(from)), std::vector<int>{106});
    // Writes drops the identify command 0, so the unfiltered log is needed to see that the probe
    // was identified again.
    const std::vector<int> log = CommandsSince(from);
    EXPECT_EQ(log.back() == 0 || std::find(log.begin(), log.end(), 0) != log.end(), true); // identified again
    EXPECT_TRUE(messages.filter("could not").isEmpty()) << messages.join("|").toStdString();
}

// Shows that one failed command gives one message and leaves the queue running, and that the image
// then follows the probe and not the failure.
TEST_F(PellamProgram, ARefusedCommandShowsItsMessageAndTheQueueGoesOn) {
    TMainForm &w = Start({});
    ASSERT_TRUE(WaitConnected());
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.Files.MainDataReady() && !w.IsReadDirect; }, kReadWaitMs));
    ASSERT_TRUE(WaitIdle());
    // The fault is tied to command 105, so the pause goes unanswered while the value cycles after
    // it still get their replies.
    port.Locked([](sim::SimProbe &p) {
        // A refusal (NAK) still ends the command; an unanswered one fails.
        p.AddFault({sim::SimFault::Silence, 105, 0, 1});
        return 0;
    });
    answer = mrYes;
    // Emptied so that the count below covers this command alone.
    messages.clear();
    w.RecPauseExecute();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.filter("could not be paused").isEmpty(); }, kReadWaitMs));
    ASSERT_TRUE(WaitIdle());
    // Exactly one message: a further one would mean that the same failure was reported twice.
    EXPECT_EQ(messages.filter("Recording could not be paused").size(), 1) << messages.join("|").toStdString();
    // The probe took the pause but its answer was lost: the value cycles
    // queued after the error show the paused state and its commands.
    EXPECT_EQ(w.KDL.STATUS.iRecStatus, 6);
    // Erase enabled and pause disabled are the marks of a paused recording, so the actions follow
    // the state that was read and not the result of the command.
    EXPECT_TRUE(w.Action("RecErase")->isEnabled());
    EXPECT_FALSE(w.Action("RecPause")->isEnabled());
}

// Goes through three ways of losing a probe: an unsupported type, silence answered with Retry and
// silence answered with OK. The inner block limits the first window's reference, which would
// dangle after the reset below.
TEST_F(PellamProgram, AnotherTypeIsRefusedSilenceGhostsAndRetryResumes) {
    {
        // The type has to be changed before Start, because the window identifies the probe as soon
        // as it runs.
        port.Locked([](sim::SimProbe &p) {
            p.cfg.typeId = 3;
            return 0;
        });
        TMainForm &w = Start({});
        ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.isEmpty(); }, kConnectWaitMs));
        EXPECT_EQ(messages.first(), "The connected device is not supported\r\nby this software.");
        EXPECT_FALSE(w.IsConnected);
        // A refused probe leaves the program usable: the user can connect another one without a
        // restart.
        EXPECT_TRUE(w.Action("Connect")->isEnabled());
        port.Locked([](sim::SimProbe &p) {
            p.cfg.typeId = 9;
            return 0;
        });
    }
    // Destroys the first window before the second one is started on the same simulated port.
    main.reset();
    messages.clear();
    port.Locked([](sim::SimProbe &p) {
        p.cfg.flags = 0; // nothing to read: the value cycle follows the query at once
        return 0;
    });
    TMainForm &w = Start({});
    ASSERT_TRUE(WaitConnected());
    ASSERT_TRUE(WaitIdle());
    QLabel *level = w.TabProbe->findChild<QLabel *>("PROBE_VAL_0_LVL_0");
    ASSERT_NE(level, nullptr);
    // The starting point for the wait below. As the values are not polled, doing nothing is enough
    // to let them grow old.
    EXPECT_FALSE(w.IsGhosted);
    // No answer for 7.5 s: the live values turn silver.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.IsGhosted; }, kConnectWaitMs));
    EXPECT_TRUE(level->styleSheet().contains("silver"));
    // The probe goes silent: the value cycle ends with the Retry/OK question;
    // OK disconnects.
    port.Locked([](sim::SimProbe &p) {
        // With -1 in place of a command number the silence is not tied to one command; it lasts
        // until the faults are cleared.
        p.AddFault({sim::SimFault::Silence, -1, 0, -1});
        return 0;
    });
    // Retry (with the probe back) resumes the value cycle after the pause.
    w.OnMessage = [this](const QString &text, TMsgDlgType, TMsgDlgButtons) {
        messages << text;
        // The probe is brought back inside the handler, before Retry is returned, so the resumed
        // cycle finds it answering. Cleared later, the question could come a second time and break
        // the count of one below.
        port.Locked([](sim::SimProbe &p) {
            p.ClearFaults();
            return 0;
        });
        return int(mrRetry);
    };
    w.Action("Refresh")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.isEmpty(); }, kReadWaitMs));
    EXPECT_TRUE(messages.first().startsWith("The connection was interrupted.")) << messages.first().toStdString();
    // The values lose their silver colour only when a cycle has delivered fresh ones, so this
    // shows that Retry really resumed reading.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.IsGhosted; }, kReadWaitMs));
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(w.IsConnected);
    EXPECT_EQ(messages.size(), 1);
    // Silent again, and OK this time: the window disconnects.
    messages.clear();
    port.Locked([](sim::SimProbe &p) {
        p.AddFault({sim::SimFault::Silence, -1, 0, -1});
        return 0;
    });
    // This handler leaves the fault in place; OK has to end the connection without needing the
    // probe.
    w.OnMessage = [this](const QString &text, TMsgDlgType, TMsgDlgButtons) {
        messages << text;
        return int(mrOk);
    };
    w.Action("Refresh")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.isEmpty(); }, kReadWaitMs));
    EXPECT_TRUE(messages.first().startsWith("The connection was interrupted.")) << messages.first().toStdString();
    // Follows the message without another wait, so the window must disconnect in the same step in
    // which it gets the answer.
    EXPECT_FALSE(w.IsConnected);
}

// Skips the dialogs and fills their part of KDL.WRITE by hand. QueueCommand builds its jobs from
// there, so the data must be in place before the call.
TEST_F(PellamProgram, SequencesOfLaterDialogsRunFromTheirProgrammingData) {
    TMainForm &w = Start({});
    ASSERT_TRUE(WaitConnected());
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.Files.MainDataReady() && !w.IsReadDirect; }, kReadWaitMs));
    ASSERT_TRUE(WaitIdle());

    // Alarm output: permanently set, 3 s pulse.
    w.KDL.WRITE.ALARM.Mode = 1;
    w.KDL.WRITE.ALARM.PulseWidth = 3000;
    w.Exec.Flush();
    w.QueueCommand(TCommand::SetAlarmPortOptions);
    ASSERT_TRUE(WaitIdle());
    // Mode and pulse width are both checked, as the width is written even though mode 1 holds the
    // output permanently.
    EXPECT_EQ(port.Locked([](sim::SimProbe &p) { return int(p.cfg.alarmOutMode); }), 1);
    EXPECT_EQ(port.Locked([](sim::SimProbe &p) { return int(p.cfg.pulseWidth); }), 3000);

    // Location: names and heights written, then read back into the image.
    w.KDL.WRITE.INFO = w.KDL.READ.INFO;
    // WRITE.INFO has just been copied from READ.INFO, so the fields not changed here go back to
    // the probe with the values it already has.
    w.KDL.WRITE.INFO.sMPName = "WELL 7";
    w.KDL.WRITE.INFO.sTSName = "SOUTH";
    w.KDL.WRITE.INFO.iROKUnit = 36; // m
    w.KDL.WRITE.INFO.iROK = 12;
    w.QueueCommand(TCommand::SetLocation);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(port.Locked([](sim::SimProbe &p) { return p.cfg.mpName; }), "WELL 7");
    // Looks at READ, which the test never set: the new name can be there only because the sequence
    // read the location back.
    EXPECT_EQ(w.KDL.READ.INFO.sMPName, "WELL 7");
    EXPECT_EQ(w.KDL.READ.INFO.iROKUnit, 36);
    EXPECT_TRUE(w.KDL.IsROKDefined());
    // The image keeps the height in its base unit as well; 12 m are 120000 in 1/10 mm.
    EXPECT_DOUBLE_EQ(w.KDL.READ.INFO.dROKInBaseUnit, ValToBaseUnit(36, 12));

    // A log entry reaches the probe's log.
    w.UserText = "Pump check";
    w.QueueCommand(TCommand::WriteTxt);
    ASSERT_TRUE(WaitIdle());
    // An empty list gives an empty string, because back() on an empty container is undefined; the
    // comparison then fails in the normal way.
    EXPECT_EQ(port.Locked([](sim::SimProbe &p) { return p.userTexts.empty() ? std::string() : p.userTexts.back(); }),
              "Pump check");
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
}

// The records read here are already in the main data file, so the merge must recognise them and
// add nothing.
TEST_F(PellamProgram, ReadingAllDataOrAPeriodAgainLeavesTheMainFileAsTheProbeHoldsIt) {
    TMainForm &w = Start({});
    ASSERT_TRUE(WaitConnected());
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.Files.MainDataReady() && !w.IsReadDirect; }, kReadWaitMs));
    ASSERT_TRUE(WaitIdle());
    const QString mainPath = w.Files.MainDTA.Path();
    const QByteArray all = bytes(port.Probe().records);
    ASSERT_EQ(fileBytes(mainPath), all);
    // The time of the oldest record, used to place the period. The records are a minute apart, so
    // 4 * 60 seconds later is the fifth one.
    const uint32_t first = port.Probe().RecordTime(0);
    // 1 chooses all data and 2 a period.
    for (int choice : {1, 2}) {
        SCOPED_TRACE(choice);
        // Needed in each pass, or the wait below would end at once on the message of the pass
        // before.
        messages.clear();
        // The values are captured by copy, since the inner lambda runs later from a timer.
        w.OnReadDialog = [choice, first](QWidget *dlg) {
            if (auto *o = dynamic_cast<TReadOptionsDlgForm *>(dlg))
                QTimer::singleShot(200, o, [o, choice, first] {
                    if (choice == 1) {
                        o->RadioAll->setChecked(true);
                    } else {
                        // Ten minutes from the fifth record on.
                        o->RadioPeriod->setChecked(true);
                        // From 4 to 14 minutes after the first record, well inside the 300 stored,
                        // so both ends of the period cut the data.
                        o->EditFrom->setDateTime(DevTimeToLocalDateTime(first + 4 * 60, false));
                        o->EditTo->setDateTime(DevTimeToLocalDateTime(first + 14 * 60, false));
                    }
                    o->ButtonOK->click();
                });
        };
        w.RecReadExecute();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.isEmpty(); }, kReadWaitMs));
        EXPECT_TRUE(messages.last().startsWith("Reading completed successfully ..")) << messages.last().toStdString();
        // A period starts at its first record; the reading stops with the
        // first packet that passes its end, so a packet's worth may follow.
        EXPECT_TRUE(messages.last().contains(choice == 1 ? QString("%1 records").arg(kRecords)
                                                         : "from\r\n" + DevTimeText(first + 4 * 60, false) + " to"))
            << messages.last().toStdString();
        ASSERT_TRUE(WaitIdle());
        // Checked after each pass against the copy taken at the start; a duplicated or lost record
        // would change the bytes.
        EXPECT_EQ(fileBytes(mainPath), all);
        EXPECT_TRUE(QDir(project + "NEW").entryList(QDir::Files).isEmpty());
    }
}

// Runs the whole path of a new recording: the clock question, the wizard, the programming and the
// query that reads it back. The names are typed in small letters and expected in capitals.
TEST_F(PellamProgram, ANewRecordingFromTheWizardIsWhatTheNextQueryFinds) {
    TMainForm &w = Start({});
    ASSERT_TRUE(WaitConnected());
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.Files.MainDataReady() && !w.IsReadDirect; }, kReadWaitMs));
    ASSERT_TRUE(WaitIdle());
    // Declining the clock question queues nothing.
    w.OnWarnSystime = [] { return int(mrNo); };
    int from = Requests();
    w.RecWriteExecute();
    // The lock must be gone when the call returns, as a declined question leaves no job that could
    // release it later.
    EXPECT_FALSE(w.Exec.IsLocked);
    EXPECT_EQ(CommandsAheadOfRefresh(from), std::vector<int>{});
    EXPECT_TRUE(Writes(CommandsSince(from)).empty());

    w.OnWarnSystime = [] { return int(mrYes); };
    // Works the wizard page by page without showing it. Each BtnNextClick moves on from the page
    // just filled in, so the fields must be set in this order.
    w.OnDialog = [&](TKVDialogForm *d) {
        auto *r = dynamic_cast<TRecordDlgForm *>(d);
        if (!r)
            return int(mrCancel);
        // Called by hand because no event loop runs in this handler to fire the timer.
        r->TimDelayTimer();
        r->EditProject->setEditText("north field");
        r->BtnNextClick();
        r->EditName->setEditText("well 12");
        r->BtnNextClick();
        // Has to be in place before BtnROKInputClick, which opens the height entry and takes its
        // value from this handler.
        r->OnHeightDialog = [](TKVEditValueDlgForm &e) {
            e.SetValue(101.25);
            return int(mrOk);
        };
        r->BtnROKInputClick();
        r->BtnNextClick();
        r->EditRecName->setEditText("spring");
        r->BtnNextClick();
        // 15 with unit index 0 means minutes: 15 * 60 gives the 900 seconds expected in the probe.
        r->EditDelta->setValue(15);
        r->DeltaUnit->SetIndex(0);
        r->BtnNextClick();
        r->BtnNextClick();
        r->CheckBoxV7x->setChecked(false);
        // Set before the last Next, so that a warning raised on finishing is answered with OK.
        r->OnWarning = [](TRecordWrnDlgForm &) { return int(mrOk); };
        r->BtnNextClick();
        // Returns the wizard's own result instead of a fixed OK, so a page that refused to go on
        // makes the test fail.
        return r->result();
    };
    from = Requests();
    w.RecWriteExecute();
    // The action is pending as soon as the call returns; the wait that follows could otherwise
    // succeed before anything has happened.
    EXPECT_TRUE(w.IsActionPending);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.IsActionPending && w.IsConnected; }, kReadWaitMs))
        << messages.join("|").toStdString();
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(messages.filter("could not").isEmpty()) << messages.join("|").toStdString();
    // The probe holds the programming; the query after it read it back.
    const auto cfg = port.Locked([](sim::SimProbe &p) { return p.cfg; });
    EXPECT_EQ(cfg.recName, "SPRING");
    EXPECT_EQ(cfg.tsName, "NORTH FIELD");
    EXPECT_EQ(cfg.mpName, "WELL 12");
    ASSERT_FALSE(cfg.ctrl.empty());
    // The list was asserted not to be empty just above, as index 0 would be out of range
    // otherwise.
    EXPECT_EQ(cfg.ctrl[0].delta, 900u);
    EXPECT_EQ(cfg.recOptions & 0x04, 0x04);
    // 101.25 m in 1/10 mm is 1012500, and unit 32 in the next line says that the number is in that
    // unit.
    EXPECT_EQ(cfg.rok, 1012500);
    EXPECT_EQ(cfg.rokUnit, 32);
    EXPECT_EQ(w.KDL.READ.sName, "SPRING");
    EXPECT_EQ(w.KDL.READ.INFO.sMPName, "WELL 12");
    // The same values as in the probe, now from the image, which shows that the query after the
    // programming has refreshed it.
    EXPECT_EQ(w.KDL.READ.CTRL[0].DELTA, 900u);
    EXPECT_TRUE(w.KDL.IsUTC());
    EXPECT_TRUE(w.KDL.IsROKDefined());
    EXPECT_GE(w.KDL.STATUS.iRecStatus, 4);
    // The wizard remembers the names for the next recording.
    kvplatform::TKVRegistry reg(kvplatform::HKEY_CURRENT_USER, kvplatform::KEY_READ);
    ASSERT_TRUE(reg.OpenKeyReadOnly(kPellamKey));
    // Stored in capitals, as the probe got it and not as it was typed.
    EXPECT_EQ(reg.ReadString("RecWriteRecName"), "SPRING");

    // Pause, then resume at once from the start dialog.
    answer = mrYes;
    w.RecPauseExecute();
    ASSERT_TRUE(WaitIdle());
    ASSERT_EQ(w.KDL.STATUS.iRecStatus, 6);
    // Accepts the start dialog with the settings it opens with and cancels any other dialog, so an
    // unexpected one cannot be confirmed by accident.
    w.OnDialog = [](TKVDialogForm *d) { return dynamic_cast<TStartDlgForm *>(d) ? int(mrOk) : int(mrCancel); };
    from = Requests();
    w.RecStartExecute();
    ASSERT_TRUE(WaitIdle());
    // Resuming is a single start command; nothing is erased or programmed again.
    EXPECT_EQ(Writes(CommandsSince(from)), std::vector<int>{104});
    EXPECT_EQ(w.KDL.STATUS.iRecStatus, 5);
}

// Declines the dialog first and then accepts it, so that the two runs differ in the answer alone.
TEST_F(PellamProgram, ANewIntervalFromTheDialogRunsOnTheProbe) {
    TMainForm &w = Start({});
    ASSERT_TRUE(WaitConnected());
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.Files.MainDataReady() && !w.IsReadDirect; }, kReadWaitMs));
    ASSERT_TRUE(WaitIdle());
    // Cancel leaves the probe alone.
    w.OnDialog = [](TKVDialogForm *) { return int(mrCancel); };
    int from = Requests();
    w.RecControlExecute();
    EXPECT_FALSE(w.Exec.IsLocked);
    // A cancelled dialog must not even cause a read, which the filter for write commands would
    // miss.
    EXPECT_EQ(CommandsAheadOfRefresh(from), std::vector<int>{});
    w.OnDialog = [](TKVDialogForm *d) {
        auto *c = dynamic_cast<TKVPellamNG_ControlForm *>(d);
        if (!c)
            return int(mrCancel);
        // 2 with unit index 1 means hours: 2 * 3600 gives the 7200 seconds checked below.
        c->EditDelta->setValue(2);
        c->DeltaUnit->SetIndex(1);
        c->BtnNextClick();
        c->BtnNextClick();
        // Index 2 is the third page, reached after two steps. If a page refused the input, the
        // dialog is cancelled and the interval check fails.
        return c->Notebook->currentIndex() == 2 ? int(mrOk) : int(mrCancel);
    };
    w.RecControlExecute();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(port.Locked([](sim::SimProbe &p) { return p.cfg.ctrl.empty() ? 0u : p.cfg.ctrl[0].delta; }), 7200u);
    // A new query reads the interval back.
    w.Exec.Insert(kJobQuery);
    // Waits for the query to leave the queue; WaitIdle then covers the jobs that it added and the
    // one still running.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.Exec.NumOfItem == 0; }, kReadWaitMs));
    ASSERT_TRUE(WaitIdle());
    // Takes the interval from the active control entry, which need not be the first one.
    EXPECT_EQ(w.KDL.READ.CTRL[w.KDL.READ.iActiveCtrl].DELTA, 7200u);
    EXPECT_TRUE(messages.filter("could not").isEmpty()) << messages.join("|").toStdString();
}

// Carries limits through two dialogs into the probe and back into the image, and compares the raw
// numbers at both ends.
TEST_F(PellamProgram, AlarmLimitsAndTheAlarmOutputFromTheirDialogsReachTheProbe) {
    TMainForm &w = Start({});
    ASSERT_TRUE(WaitConnected());
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.Files.MainDataReady() && !w.IsReadDirect; }, kReadWaitMs));
    ASSERT_TRUE(WaitIdle());
    answer = mrYes;
    // Level: upper limit 2.5 m over the sensor, lower 0.5 m, monitoring on.
    w.OnDialog = [](TKVDialogForm *d) {
        auto *a = dynamic_cast<TSetSensorThrDlgForm *>(d);
        if (!a)
            return int(mrCancel);
        a->BtnNextClick();
        a->CheckBoxHigh->setChecked(true);
        // The limit is given in 1/10 mm and converted to the unit the dialog works in, so the test
        // holds whatever unit that is. 25000 is 2.5 m.
        a->EditHigh->SetFloat(ValFromBaseUnit(a->iAlarmUnitID, 25000));
        a->CheckBoxLow->setChecked(true);
        a->EditLow->SetFloat(ValFromBaseUnit(a->iAlarmUnitID, 5000));
        a->BtnNextClick();
        a->BtnNextClick();
        a->BtnOKClick();
        return a->result();
    };
    int from = Requests();
    w.SetAlarmExecute(false);
    ASSERT_TRUE(WaitIdle());
    // The exact list is left open; it is enough that something was written. What arrived is
    // checked by the sensor's values.
    EXPECT_FALSE(Writes(CommandsSince(from)).empty());
    // A copy of the sensor taken under the lock, so the three checks see one state.
    const auto s0 = port.Locked([](sim::SimProbe &p) { return p.cfg.sensors[0]; });
    EXPECT_EQ(s0.alarmHigh, 25000);
    EXPECT_EQ(s0.alarmLow, 5000);
    // The two lowest bits mark the lower and the upper limit as defined; the bits that switch them
    // on are 0x0C.
    EXPECT_EQ(s0.alarmOptions & 0x03, 0x03);
    // The alarm read after it shows the limits.
    EXPECT_TRUE(w.KDL.Sen(0)->READ.ALARM.bIsHighDefined);
    EXPECT_EQ(w.KDL.Sen(0)->READ.ALARM.iHigh, 25000);
    EXPECT_EQ(w.KDL.Sen(0)->READ.ALARM.iLow, 5000);

    // Alarm output: the pulse choice with 4 s.
    w.OnDialog = [](TKVDialogForm *d) {
        auto *o = dynamic_cast<TAlarmPortOptionsDlgForm *>(d);
        if (!o)
            return int(mrCancel);
        o->RadioBtnAlarmPulse->setChecked(true);
        o->EditAlarmPulseLen->SetInteger(4000);
        // The handler replaces the running dialog, so the check that normally guards its closing
        // is called by hand. A refused input becomes Cancel and nothing is sent.
        return o->FormCloseQuery() ? int(mrOk) : int(mrCancel);
    };
    w.SetAlarmPortOptionsExecute();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(port.Locked([](sim::SimProbe &p) { return int(p.cfg.alarmOutMode); }), 0);
    EXPECT_EQ(port.Locked([](sim::SimProbe &p) { return int(p.cfg.pulseWidth); }), 4000);
    // The image must hold the new width too, as a later dialog starts from it.
    EXPECT_EQ(w.KDL.READ.ALARM.PulseWidth, 4000);
    EXPECT_TRUE(messages.filter("could not").isEmpty()) << messages.join("|").toStdString();
}

// Three dialogs in a row, each with a handler that accepts its own type and cancels the rest.
TEST_F(PellamProgram, LocationSensorSettingsAndGraphElementFromTheirDialogs) {
    TMainForm &w = Start({});
    ASSERT_TRUE(WaitConnected());
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.Files.MainDataReady() && !w.IsReadDirect; }, kReadWaitMs));
    ASSERT_TRUE(WaitIdle());
    // Location: ROK 310.2 m, GOK 309.9 m.
    w.OnDialog = [](TKVDialogForm *d) {
        auto *l = dynamic_cast<TEditLocationDlgForm *>(d);
        if (!l)
            return int(mrCancel);
        // The heights are given in metres and arrive in 1/10 mm: 310.2 becomes 3102000 and 309.9
        // becomes 3099000.
        l->ApplyROK(310.2);
        l->ApplyGOK(309.9);
        return int(mrOk);
    };
    w.SetLocationExecute();
    ASSERT_TRUE(WaitIdle());
    // A snapshot and not a view: it does not follow later changes, so it is fetched again after
    // the sensor settings are written.
    auto cfg = port.Locked([](sim::SimProbe &p) { return p.cfg; });
    EXPECT_EQ(cfg.rok, 3102000);
    EXPECT_EQ(cfg.gok, 3099000);
    EXPECT_EQ(cfg.rokUnit, 32);
    EXPECT_TRUE(w.KDL.IsROKDefined() && w.KDL.IsGOKDefined());
    EXPECT_DOUBLE_EQ(w.KDL.READ.INFO.dROKInBaseUnit, 3102000.0);

    // Sensor settings saved into the probe: name and unit.
    ASSERT_TRUE(w.Action("OptionsSen0")->isEnabled());
    w.OnDialog = [](TKVDialogForm *d) {
        auto *o = dynamic_cast<TOptionsSenDlgForm *>(d);
        if (!o)
            return int(mrCancel);
        // Asks whether the box would be visible inside the dialog. The dialog itself is not shown
        // here, and isVisible would be false for that reason alone.
        EXPECT_TRUE(o->CheckSave->isVisibleTo(o));
        o->EditAlias->setText("PEGEL A");
        // The combo box works with positions in the unit list of the level sensor, so the unit ID
        // 35 has to be turned into an index first.
        o->ComboBoxUnit->setCurrentIndex(UnitIDToUnitListIndex(32, 35)); // cm
        o->EditComma->setValue(1);
        // Sends the settings to the probe as well; the alias check on the probe's side depends on
        // it.
        o->CheckSave->setChecked(true);
        return int(mrOk);
    };
    const int from = Requests();
    w.Action("OptionsSen0")->trigger();
    ASSERT_TRUE(WaitIdle());
    EXPECT_FALSE(CommandsSince(from).empty());
    cfg = port.Locked([](sim::SimProbe &p) { return p.cfg; });
    EXPECT_EQ(cfg.sensors[0].alias, "PEGEL A");
    EXPECT_EQ(w.KDL.Sen(0)->READ.ALIAS.sAlias, "PEGEL A");
    // Checks the ID and not the list position, which shows that the index was turned back into the
    // right unit.
    EXPECT_EQ(w.KDL.Sen(0)->READ.OUTPUT.iUnitID, 35);
    EXPECT_TRUE(messages.filter("could not").isEmpty()) << messages.join("|").toStdString();

    // Graph element "as default": the registry defaults of its sensor and mode.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.KDL.GRAPHIC.GetNumOfItems() > 0; }, kConnectWaitMs));
    w.OnDialog = [](TKVDialogForm *d) {
        auto *g = dynamic_cast<TGraphEditDlgForm *>(d);
        if (!g)
            return int(mrCancel);
        g->GroupDots->button(0)->setChecked(true);
        g->CheckBoxLines->setChecked(false);
        // Stores the element twice: in the graph-list file, as with every edit, and as the default
        // for its sensor and mode.
        g->CheckBoxAsDefault->setChecked(true);
        return int(mrOk);
    };
    w.GraphEdit(0);
    // A copy, so the checks below do not depend on the list staying as it is.
    const TKVGraphElemKVL e = *w.KDL.GRAPHIC.MainItem(0);
    EXPECT_EQ(e.iOptions & 0x01, 0x01);
    TKVGraphElemKVL stored;
    ASSERT_TRUE(LoadGraphElementDefault(w.KDL.Sen(e.iSensorIdx)->iSensorID, e.iModeID, stored));
    // The first button of the group has index 0 but stands for dot ID 1; the IDs are one higher
    // than the buttons.
    EXPECT_EQ(stored.iDotID, 1);
    // The default is stored without bit 0x02, so that bit is masked out of the element before the
    // comparison.
    EXPECT_EQ(stored.iOptions, e.iOptions & ~0x02);
    std::vector<TKVGraphElemKVL> file;
    TKVXMLParser xml;
    ASSERT_TRUE(LoadGraphListFile(xml, w.Files.RootPathGRP, file));
    EXPECT_EQ(file.at(0).iDotID, 1);
}

namespace {
// What a clock adjustment must keep of the probe's programming.
struct ProbeProgramming {
    // Holds parts of the configuration and leaves out the clock offset and the recording status,
    // which the adjustment is meant to change.
    std::string recName, mpName, tsName;
    uint32_t delta = 0;
    uint8_t recOptions = 0;
    int32_t rok = 0;
    std::vector<std::tuple<std::string, uint8_t, int32_t, int32_t, uint8_t, int32_t>> sensors;
    bool operator==(const ProbeProgramming &) const = default;
};
ProbeProgramming Programming(const sim::SimProbe &p) {
    // A probe without a control entry counts as interval 0, which avoids an access past the end.
    // Of the recording options only the UTC bit 0x04 is kept.
    ProbeProgramming r{p.cfg.recName,
                       p.cfg.mpName,
                       p.cfg.tsName,
                       p.cfg.ctrl.empty() ? 0u : p.cfg.ctrl[0].delta,
                       uint8_t(p.cfg.recOptions & 0x04),
                       p.cfg.rok,
                       {}};
    // The alarm options are cut to their lower four bits, which say which limits are defined and
    // switched on.
    for (const sim::SimSensor &s : p.cfg.sensors)
        r.sensors.emplace_back(s.alias, uint8_t(s.alarmOptions & 0x0F), s.alarmLow, s.alarmHigh, s.calcUnit[0],
                               s.calcParam[0]);
    return r;
}
} // namespace

// The adjustment erases the probe, so this test checks both sides of the risk: the records must be
// on disk and the programming must be back in the probe afterwards.
TEST_F(PellamProgram, TheClockAdjustmentReadsErasesAndProgramsTheProbeAgain) {
    // Done before Start, so the first query takes these values into the image.
    port.Locked([](sim::SimProbe &p) {
        p.cfg.clockOffset = -12; // the probe's clock is 12 s slow
        p.cfg.recName = "AUTUMN";
        p.cfg.mpName = "WELL 4";
        p.cfg.tsName = "FIELD 2";
        p.cfg.rok = 1500000;
        p.cfg.rokUnit = 32;
        p.cfg.sensors[0].alias = "PEGEL";
        p.cfg.sensors[0].alarmOptions = 0x0E;
        p.cfg.sensors[0].alarmHigh = 30000;
        p.cfg.sensors[0].alarmUnit = 36;
        p.cfg.sensors[0].calcUnit[0] = 16;
        p.cfg.sensors[0].calcParam[0] = 1234;
        p.cfg.sensors[0].calcUnit[1] = 16;
        p.cfg.sensors[0].calcParam[1] = 5678;
        return 0;
    });
    TMainForm &w = Start({});
    ASSERT_TRUE(WaitConnected());
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.Files.MainDataReady() && !w.IsReadDirect; }, kReadWaitMs));
    ASSERT_TRUE(WaitIdle());
    // Two records more arrive before the adjustment: it reads them first.
    port.Locked([](sim::SimProbe &p) {
        // The number of records is the size of the store divided by the record size plus 4 bytes
        // for its time. The last index is one less, and the new records continue 60 seconds after
        // that one.
        p.FillHistory(2, p.RecordTime(int(p.records.size() / (p.cfg.RecSize() + 4u)) - 1) + 60, 60, 0);
        return 0;
    });
    // Taken before the adjustment starts, while the probe still holds the programming to be kept.
    const ProbeProgramming before = port.Locked([](sim::SimProbe &p) { return Programming(p); });
    const QString mainPath = w.Files.MainDTA.Path();

    w.OnWarnSystime = [] { return int(mrYes); };
    QString log;
    // Changed from inside the timer below through a captured reference, like the log text.
    bool closeRefused = false;
    w.OnReadDialog = [&](QWidget *d) {
        auto *rtc = dynamic_cast<TAdjustRtcDlgForm *>(d);
        if (!rtc)
            return;
        // A child of the dialog, so it stops and is deleted together with it. Polling is used
        // because the dialog runs by itself through all its steps and the test has to catch it in
        // the right one.
        auto *tick = new QTimer(rtc);
        tick->setInterval(50);
        QObject::connect(tick, &QTimer::timeout, rtc, [&, rtc] {
            if (rtc->IsCritical() && !closeRefused) {
                // Tried while the dialog reports the critical phase. If it is still visible
                // afterwards, it has refused to close, and the flag then ends further attempts.
                rtc->reject(); // the close box while the probe is erased
                closeRefused = rtc->isVisible();
            }
            if (rtc->BtnOK->isEnabled() && rtc->isVisible()) {
                // The text is saved before the click, since the dialog and its memo are gone once
                // it closes. A filled log is also the sign that the test waits for.
                log = rtc->MemoLog->toPlainText();
                rtc->BtnOK->click();
            }
        });
        tick->start();
    };
    int from = Requests();
    w.RecRTCExecute();
    // Twice the usual limit, as the read, the erase, the programming and the start all run within
    // this wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !log.isEmpty(); }, 2 * kReadWaitMs)) << messages.join("|").toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.IsConnected && !w.Exec.IsLocked; }, kReadWaitMs));
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(closeRefused);
    EXPECT_TRUE(log.contains("Reading data")) << log.toStdString();
    // The offset of -12 set at the beginning must be found by the dialog from the two clocks.
    EXPECT_TRUE(log.contains("The RTC of the probe is 12s too slow")) << log.toStdString();
    for (const char *step :
         {"Saving data ", "Deleting recording and data ", "Reprogramming probe ", "Starting recording ",
          "Saving sensor settings ", "Setting datum ", "*****", "RTC adjustment completed successfully"})
        EXPECT_TRUE(log.contains(step)) << step << "\n" << log.toStdString();
    // The refused close is explained to the user; this message belongs to the reject call in the
    // timer.
    EXPECT_FALSE(messages.filter("The probe is being erased").isEmpty());
    EXPECT_FALSE(messages.filter("The RTC adjustment was completed successfully.").isEmpty());
    const std::vector<int> cmds = CommandsSince(from);
    // Makes sure that the probe was really erased. Without it, an adjustment that did nothing
    // would also leave the programming as it was.
    EXPECT_NE(std::find(cmds.begin(), cmds.end(), 106), cmds.end());
    // The clocks agree now; the programming is what it was; the records read
    // before the erase are in the main data file.
    EXPECT_LE(std::abs(port.Locked([](sim::SimProbe &p) { return int(p.cfg.clockOffset); })), 1);
    const ProbeProgramming after = port.Locked([](sim::SimProbe &p) { return Programming(p); });
    // Compared field by field and not as a whole, so a failure names the value that was lost.
    EXPECT_EQ(after.recName, before.recName);
    EXPECT_EQ(after.mpName, before.mpName);
    EXPECT_EQ(after.tsName, before.tsName);
    EXPECT_EQ(after.delta, before.delta);
    EXPECT_EQ(after.recOptions, before.recOptions);
    EXPECT_EQ(after.rok, before.rok);
    for (size_t i = 0; i < before.sensors.size() && i < after.sensors.size(); ++i) {
        // In the order of the tuple: alias, alarm bits, lower limit, upper limit, datum unit and
        // datum parameter.
        const auto &[a0, a1, a2, a3, a4, a5] = after.sensors[i];
        const auto &[b0, b1, b2, b3, b4, b5] = before.sensors[i];
        EXPECT_EQ(a0, b0) << i;
        EXPECT_EQ(a1, b1) << i;
        EXPECT_EQ(a2, b2) << i;
        EXPECT_EQ(a3, b3) << i;
        // The datum is set again from the level of the moment (the user is
        // asked to check it): defined again, not bit for bit the old pair.
        EXPECT_EQ(a4 != 0, b4 != 0) << i;
        (void)a5;
        (void)b5;
    }
    EXPECT_GE(port.Locked([](sim::SimProbe &p) { return int(p.cfg.recStatus); }), 4);
    // The 300 records of the first read plus the 2 added later, each with its time: none lost in
    // the erase and none stored twice.
    EXPECT_EQ(QFile(mainPath).size(), qint64(kRecords + 2) * w.KDL.READ.iRecSizeWithT);
    EXPECT_EQ(w.KDL.READ.sName, "AUTUMN");

    // Equal clocks: nothing is erased (a run that straddles a second may
    // see one second, so up to three tries).
    bool inSync = false;
    for (int attempt = 0; attempt < 3 && !inSync; ++attempt) {
        // The handler from the first run is still installed and fills the log again; cleared, it
        // tells the wait when this attempt is done.
        log.clear();
        // Marked anew in each attempt, so the check for an erase looks at the attempt that found
        // the clocks equal. An earlier one may have seen a second of difference and erased the
        // probe.
        from = Requests();
        w.RecRTCExecute();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !log.isEmpty(); }, 2 * kReadWaitMs));
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.IsConnected && !w.Exec.IsLocked; }, kReadWaitMs));
        ASSERT_TRUE(WaitIdle());
        inSync = log.contains("Both clocks are running in sync.");
    }
    ASSERT_TRUE(inSync) << log.toStdString();
    EXPECT_TRUE(log.contains("No RTC adjustment required.")) << log.toStdString();
    const std::vector<int> again = CommandsSince(from);
    // No 106 after the mark: with equal clocks the records stay in the probe.
    EXPECT_EQ(std::find(again.begin(), again.end(), 106), again.end());
}

TEST_F(PellamProgram, AClockDialogOnAPortThatCannotBeOpenedSaysSo) {
    // Set by hand, as no program window is started here that would choose the language.
    CachedLanguage = kLangEnglish;
    TKVTarget t;
    // Built on an empty image and without a parent, since the port is the first thing to fail.
    TAdjustRtcDlgForm d(t, nullptr);
    QStringList said;
    d.OnMessage = [&](const QString &m, TMsgDlgType, TMsgDlgButtons) {
        said << m;
        return int(mrOk);
    };
    TKVPkt none;
    // Execute returns Cancel by itself after the message, with nobody there to press a button; the
    // empty packets do not get to be used.
    EXPECT_EQ(d.Execute("COM16", none, none), mrCancel);
    // Joining the list also shows that there was exactly one message.
    EXPECT_EQ(said.join("|"), "Cannot initialize interface");
}

// Uses the menu actions where they exist, so their enabled state is checked along with the
// commands behind them.
TEST_F(PellamProgram, LogEntryDatumAndNormalizationFromTheirEntries) {
    TMainForm &w = Start({});
    ASSERT_TRUE(WaitConnected());
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.Files.MainDataReady() && !w.IsReadDirect; }, kReadWaitMs));
    ASSERT_TRUE(WaitIdle());
    w.OnDialog = [](TKVDialogForm *d) {
        auto *t = dynamic_cast<TTxtInputDlgForm *>(d);
        if (!t)
            return int(mrCancel);
        t->EditTxt->setText("Logger checked");
        return int(mrOk);
    };
    ASSERT_TRUE(w.Action("WriteTxt")->isEnabled());
    w.Action("WriteTxt")->trigger();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(port.Locked([](sim::SimProbe &p) { return p.userTexts.empty() ? std::string() : p.userTexts.back(); }),
              "Logger checked");
    // Datum 1.2345 m: the probe gets whole millimetres and the datum is defined after.
    w.OnValueEntry = [](int, double &v) {
        // The entry hands its value over by reference, and returning true accepts it; false leaves
        // the probe as it is.
        v = 1.2345;
        return true;
    };
    ASSERT_TRUE(w.Action("SetModeTOC")->isEnabled());
    w.Action("SetModeTOC")->trigger();
    ASSERT_TRUE(WaitIdle());
    // A unit other than zero is the mark of a defined datum.
    EXPECT_NE(port.Locked([](sim::SimProbe &p) { return int(p.cfg.sensors[0].calcUnit[0]); }), 0);
    // Normalization of the temperature: cancelled leaves it, OK writes it.
    w.OnValueEntry = [](int, double &) { return false; };
    int from = Requests();
    w.SetModeRELExecute(1);
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(Writes(CommandsSince(from)).empty());
    w.OnValueEntry = [](int, double &v) {
        v = 2.5;
        return true;
    };
    // The same call as the cancelled one, so the difference in the probe comes from the entry
    // alone.
    w.SetModeRELExecute(1);
    ASSERT_TRUE(WaitIdle());
    // The value is cut towards zero after the conversion to the base unit, not rounded, so the
    // expected number is made in the same way.
    EXPECT_EQ(port.Locked([](sim::SimProbe &p) { return p.cfg.sensors[1].calcParam[0]; }),
              int32_t(std::trunc(ValToBaseUnit(w.KDL.Sen(1)->READ.OUTPUT.iUnitID, 2.5))));
    EXPECT_TRUE(messages.filter("could not").isEmpty()) << messages.join("|").toStdString();
}

// Checks that the page follows the new datum from the answer to the datum's own sequence, and
// therefore first makes sure that no datum was defined before.
TEST_F(PellamProgram, ANewDatumShowsAtOnceWithoutAnotherQuery) {
    TMainForm &w = Start({});
    ASSERT_TRUE(WaitConnected());
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.Files.MainDataReady() && !w.IsReadDirect; }, kReadWaitMs));
    ASSERT_TRUE(WaitIdle());
    // The row number is the level sensor's index and the 1 is the second line of that row, which
    // needs the datum.
    auto *rokRow = w.TabProbe->findChild<QLabel *>(QStringLiteral("PROBE_VAL_%1_LVL_1").arg(w.PrsSensor));
    auto *datum = w.TabRecord->findChild<QLabel *>(QStringLiteral("LabelRecTOC"));
    ASSERT_TRUE(rokRow && datum);
    ASSERT_FALSE(w.KDL.IsTOCDefined());
    // The counterpart to the check at the end: the row has no value yet, so a later one can come
    // only from the new datum.
    EXPECT_EQ(rokRow->text(), "-");

    w.OnValueEntry = [](int, double &v) {
        v = 1.2345;
        return true;
    };
    // Taken after the idle wait, so the sensor list of the first query does not count below.
    const int from = Requests();
    w.Action("SetModeTOC")->trigger();
    ASSERT_TRUE(WaitIdle());
    // Only the datum's own sequence and value cycles ran: no sensor list was
    // asked for again, so what shows came from the calculation-set answer.
    const std::vector<int> since = CommandsSince(from);
    ASSERT_EQ(std::count(since.begin(), since.end(), int(PBB::kCmdSensors)), 0);
    // Exactly one read of the calculation set; a second would mean that the sequence asks for it
    // twice.
    ASSERT_EQ(std::count(since.begin(), since.end(), int(PBB::kCmdCalcRead)), 1);

    // Both numbers are fetched under one lock, so they belong to the same state of the probe.
    const auto [unit, param] = port.Locked(
        [](sim::SimProbe &p) { return std::pair(p.cfg.sensors[0].calcUnit[0], p.cfg.sensors[0].calcParam[1]); });
    TSensor &prs = *w.KDL.Sen(w.PrsSensor);
    EXPECT_TRUE(w.KDL.IsTOCDefined());
    EXPECT_EQ(prs.READ.CALC.iUnitID[0], unit);
    EXPECT_EQ(prs.READ.CALC.iParam[1], param);
    // The image also keeps the parameter converted to the base unit. It must be derived again from
    // the new raw value, or the page would calculate with the old one.
    EXPECT_DOUBLE_EQ(prs.READ.PARAM.dParamTWObase, prs.GetBaseParamTWO(prs.READ.CALC.iUnitID[1], param));
    EXPECT_NE(rokRow->text(), "-");
    // The datum of 1.2345 m appears with two decimals. The level after "LoS=" depends on the
    // simulated reading and is left out of the comparison.
    EXPECT_TRUE(datum->text().startsWith("defined with RWL=1.23m at LoS=")) << datum->text().toStdString();
}
