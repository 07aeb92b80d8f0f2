// The recording commands of the probe program against the simulated probe
// through the real serial driver: each queues its jobs in order, changes
// the probe, and a refused command ends in its message with polling going
// on; a declined confirmation leaves polling running too.

#include "base/KVComPorts.h"
#include "base/KVLocalization.h"
#include "base/KVTime.h"
#include "base/KVTimeZone.h"
#include "device/KVCtrl.h"
#include "platform/KVFormat.h"
#include "platform/KVRegistry.h"
#include "programs/probe/ControlDlg.h"
#include "programs/probe/MainUnit.h"
#include "programs/probe/OptionsEnv.h"
#include "programs/probe/RecordDlg.h"
#include "programs/probe/StartDlg.h"
#include "tests/common/TestEnv.h"
#include "tests/sim/SimProbe.h"
#include "tests/sim/SimProbePort.h"
#include "views/KVCtrlTablesGrid.h"
#include "views/KVDatePick.h"
#include "views/KVGridCtrl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>
#include <set>

using namespace Probe;
using namespace kvplatform;
namespace sim = limnoro::sim;

namespace {

constexpr int kWaitMs = 60000; // generous: CI runs loaded

// Runs the real main form against a simulated probe and looks at it from both ends: jobs holds
// what the program's queue dispatched, the probe's command log what arrived over the line. A test
// takes a mark in either list, starts a command, waits for its effect on the probe and then for
// polling, and compares what came after the mark. The probe's state is read through Locked or
// Snapshot once the port runs.
class RecordingCommands : public ::testing::Test {
protected:
    void SetUp() override {
        CachedLanguage = kLangEnglish;
        // The probe is set up before the port starts, which is why it may be changed here without
        // Locked.
        sim::MakeDemoProbe(port.Probe());
        sim::SimProbe &p = port.Probe();
        p.cfg.typeId = 3;
        p.cfg.serialId = 200;
        p.cfg.growWhileRunning = false;
        ASSERT_TRUE(port.Start()) << port.Error();
        // Makes COM1 lead to the simulated port. It has to be stored before the form exists, as
        // the form finds its probe through it.
        StoreComPortPath("COM1", QString::fromStdString(port.Path()));
        {
            // No automatic read: these tests look at the commands alone.
            TKVRegistry reg(HKEY_CURRENT_USER, KEY_ALL_ACCESS);
            ASSERT_TRUE(reg.OpenKey(QString::fromLatin1(kProbeKey), true));
            reg.WriteBool("AutoRead", false);
        }
        project = home.path("project/");
        QDir().mkpath(project);
        // Created here and not as a plain member, because registry value, port path and project
        // folder must be in place first.
        main = std::make_unique<TMainForm>(QStringList{"PRJROOT=" + project, "TRACE=6"});
        // Questions are answered from a list in the order they come up. Once it is empty the
        // answer is yes, so a test fills it just to say no somewhere.
        main->OnMessage = [this](const QString &text, TMsgDlgType, TMsgDlgButtons) {
            messages << text;
            return answers.isEmpty() ? mrYes : answers.takeFirst();
        };
        main->OnWarnSystime = [] { return mrYes; };
        // Hooked in after the form has set its handlers and before it is shown, so the jobs of
        // connecting are recorded too.
        RecordJobs();
        main->show();
        ASSERT_TRUE(QTest::qWaitFor([this] { return main->IsConnected; }, kWaitMs)) << messages.join("|").toStdString();
        // Being connected is not enough to begin: a test starts from a free queue with value reads
        // coming in, so that its mark is not followed by jobs of the connection.
        ASSERT_TRUE(WaitPolling());
    }
    void TearDown() override {
        // The form goes first, so no job is under way on a port that is being stopped.
        main.reset();
        port.StopPort();
        CachedLanguage = kLangUnknown;
    }

    // Every dispatched job code, in order.
    void RecordJobs() {
        // Each handler is replaced by one that notes its code and then calls the handler that was
        // there, so the program works as before. Call it once per form; a second call would note
        // each job twice.
        TKVExecPBB &e = main->Exec;
        for (auto [code, handler] :
             std::initializer_list<std::pair<int, TKVExecPBB::TOnExecute *>>{{1, &e.OnQuery},
                                                                             {2, &e.OnValue},
                                                                             {3, &e.OnRecord},
                                                                             {4, &e.OnControl},
                                                                             {5, &e.OnControlClear},
                                                                             {6, &e.OnDelay},
                                                                             {20, &e.OnRecErase},
                                                                             {21, &e.OnRecSuspend},
                                                                             {22, &e.OnRecStart},
                                                                             {42, &e.OnWakeUp}}) {
            *handler = [this, code, previous = *handler](TKVExecPBB *s, int32_t a, int32_t d) {
                jobs.push_back(code);
                // For a resume the first argument carries the start time. It is kept so that a
                // test can follow the value from the dialog through the queue to the probe.
                if (code == 22)
                    resumeStartAt = uint32_t(a);
                previous(s, a, d);
            };
        }
    }
    // Polling runs: the queue is free and value reads go on being dispatched.
    bool WaitPolling() {
        // Reads before the call do not count, and one read could be left over from before a
        // command. The second one shows that the loop goes round again. The wait processes events,
        // so the program keeps working meanwhile.
        const size_t from = jobs.size();
        return QTest::qWaitFor(
            [&] { return !main->Exec.IsLocked && std::count(jobs.begin() + long(from), jobs.end(), 2) >= 2; }, kWaitMs);
    }
    // The jobs dispatched since mark, without the polling loop's pauses and
    // value reads that ran before the first job of the operation.
    std::vector<int> JobsSince(size_t mark, size_t n) const {
        // With n = 5, the jobs 6, 2, 42, 20, 42, 42, 1, 2 become 42, 20, 42, 42, 1. Pauses and
        // value reads are dropped at the front alone; one inside the operation stays and makes the
        // comparison fail. Fewer than n jobs give a shorter list.
        std::vector<int> r(jobs.begin() + long(mark), jobs.end());
        while (!r.empty() && (r.front() == 2 || r.front() == 6))
            r.erase(r.begin());
        if (r.size() > n)
            r.resize(n);
        return r;
    }
    std::vector<int> CommandsSince(size_t mark) {
        // The log is copied under the lock, as the probe goes on answering. What polling sends is
        // filtered out, so the result is empty when nothing but polling took place.
        return port.Locked([mark](sim::SimProbe &p) {
            std::vector<int> r;
            // The commands that change the probe, and the identification of a query.
            static const std::set<int> kept{0, 7, 97, 99, 100, 104, 105, 106, 113};
            for (size_t i = mark; i < p.commandLog.size(); ++i)
                if (kept.count(p.commandLog[i]))
                    r.push_back(p.commandLog[i]);
            return r;
        });
    }
    size_t CommandMark() {
        return port.Locked([](sim::SimProbe &p) { return p.commandLog.size(); });
    }
    QByteArray LogText() const {
        // A log that cannot be opened gives an empty text, on which the checks for an entry fail.
        QFile f(main->Log->GetFullPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The polling loop stays one loop: never two value reads waiting at
    // once, looked at between events while the probe answers aPolls more
    // requests (more than any queue holds when the polling stops).
    int MostValueReadsQueued(size_t aPolls) {
        int most = 0;
        // The mark counts everything the probe received, polling included; that is what makes it a
        // measure of passing requests.
        const size_t from = CommandMark();
        const bool polled = QTest::qWaitFor(
            [&] {
                int n = 0;
                // The queue is a ring, so its items are counted on from OutPtr and wrap round at
                // the end: with OutPtr on the last slot and two items, the last slot and slot 0
                // are looked at.
                for (int i = 0; i < main->Exec.NumOfItem; ++i)
                    n += main->Exec.Items[size_t((main->Exec.OutPtr + i) % kExecQueueSize)].What == 2;
                most = std::max(most, n);
                return CommandMark() >= from + aPolls;
            },
            kWaitMs);
        // If the probe did not get enough requests in time, the result is one more than the queue
        // can hold. The callers' limit of 1 then fails, and a stopped loop does not pass as a tidy
        // one.
        return polled ? most : kExecQueueSize + 1;
    }
    // Drives the wizard of a new recording to its end inside its modal loop.
    void DriveRecordWizard(QWidget *w) {
        // The hook is called for any command dialog; one of another class is left alone.
        auto *dlg = dynamic_cast<TRecordDlgForm *>(w);
        if (!dlg)
            return;
        dlg->OnConfirm = [] { return mrOk; };
        // The steps are put off so that they run in the dialog's own event loop, which begins
        // after this function has returned. With the dialog as context the timer is dropped if the
        // dialog goes first.
        QTimer::singleShot(500, dlg, [dlg] {
            dlg->EditProject->setEditText("FIELD");
            dlg->NextClick();
            dlg->EditName->setEditText("WELL 7");
            dlg->NextClick();
            // Entered on the measurement point page, so this drive needs a probe type that shows
            // it; type 3 from SetUp does.
            dlg->SetROK(2.01);
            dlg->NextClick();
            dlg->EditRecName->setEditText("REC1");
            dlg->NextClick();
            dlg->NextClick(); // sensors
            dlg->RadioDelta->setChecked(true);
            dlg->NextClick();
            dlg->Delta.EditDelta->setValue(90);
            dlg->Delta.SetDeltaUnit(kDeltaUnitSeconds);
            // From the interval page the four steps lead to storage, times and settings, and the
            // last one asks OnConfirm, which ends the dialog.
            for (int i = 0; i < 4; ++i)
                dlg->NextClick();
        });
    }

    // The order matters at the end: the form is declared after home and port, so it is destroyed
    // before them even without TearDown.
    limnoro::test::IsolatedHome home;
    sim::SimProbePort port;
    std::unique_ptr<TMainForm> main;
    QStringList messages;
    QList<int> answers;
    std::vector<int> jobs;
    uint32_t resumeStartAt = 0;
    QString project;
};

} // namespace

TEST_F(RecordingCommands, NewRecordingThroughTheWizardProgramsTheProbe) {
    main->OnCommandDialog = [this](QWidget *w) { DriveRecordWizard(w); };
    // Both marks are taken before the command, since its first jobs may be dispatched before the
    // call returns.
    const size_t mark = jobs.size(), cmds = CommandMark();
    main->RecWriteExecute();
    // The call comes back when the wizard has closed, with the programming queued but not done.
    // Banner and pending flag must be there already; they are gone again after the closing query.
    EXPECT_EQ(main->PanelAttention->text(), "ATTENTION! Data logger is being programmed, please wait ...");
    EXPECT_TRUE(main->IsActionPending);
    ASSERT_TRUE(QTest::qWaitFor([&] { return port.Locked([](sim::SimProbe &p) { return p.cfg.recName == "REC1"; }); },
                                kWaitMs));
    ASSERT_TRUE(WaitPolling());
    // Three wake-ups come before the programming job 3, and the query 1 follows so that the
    // program shows what the probe now holds.
    EXPECT_EQ(JobsSince(mark, 5), (std::vector<int>{42, 42, 42, 3, 1}));
    const std::vector<int> c = CommandsSince(cmds);
    const std::vector<int> programmed{7, 106, 97, 99, 113, 104};
    // The six commands must follow one another in this order in the filtered list; commands
    // outside the filter may lie between them. What comes before and after is left open, as
    // queries add commands of their own.
    EXPECT_NE(std::search(c.begin(), c.end(), programmed.begin(), programmed.end()), c.end())
        << testing::PrintToString(c);
    const sim::SimProbe p = port.Snapshot();
    EXPECT_EQ(p.cfg.tsName, "FIELD");
    EXPECT_EQ(p.cfg.mpName, "WELL 7");
    EXPECT_EQ(p.cfg.rok, 20100);
    EXPECT_EQ(p.cfg.rokUnit, 32);
    EXPECT_EQ(p.cfg.density, 999800u);
    ASSERT_EQ(p.cfg.ctrl.size(), 1u);
    EXPECT_EQ(p.cfg.ctrl[0].delta, 90u);
    // Four channels are recorded because the wizard's sensors page was passed without a change:
    // bits 0 to 3 make 0x0F.
    EXPECT_EQ(p.cfg.channelMask, 0x0Fu);
    EXPECT_EQ(p.cfg.recStatus, 5);
    // The query after programming reads it back; the banner is gone.
    EXPECT_EQ(main->KDL.READ.sName, "REC1");
    EXPECT_FALSE(main->IsActionPending);
    EXPECT_TRUE(main->PanelAttention->isHidden());
    EXPECT_TRUE(LogText().contains("Programmed for recording [FIELD/WELL 7/MainForm,Sys=")) << LogText().constData();
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
}

TEST_F(RecordingCommands, EraseNeedsTwoYesAndEmptiesTheProbe) {
    // A declined system-time warning before a new recording: polling goes on.
    main->OnWarnSystime = [] { return mrNo; };
    const size_t before = CommandMark();
    main->RecWriteExecute();
    // Polling is stopped while a command asks its questions, so a refusal has to start it again.
    // Without this wait a display that stands still would go unnoticed.
    EXPECT_TRUE(WaitPolling());
    EXPECT_TRUE(CommandsSince(before).empty());

    // No at the second question: nothing erased, polling goes on.
    answers = {mrYes, mrNo};
    main->RecEraseExecute();
    // Both prepared answers were used, which shows that the first yes alone erases nothing.
    EXPECT_EQ(messages.size(), 2);
    EXPECT_TRUE(WaitPolling());
    EXPECT_EQ(port.Snapshot().cfg.recStatus, 5);

    const size_t mark = jobs.size(), cmds = CommandMark();
    messages.clear();
    // The answer list is empty by now, so both questions get a yes.
    main->RecEraseExecute();
    EXPECT_EQ(main->PanelAttention->text(), "ATTENTION! Probe is being erased, please wait ...");
    ASSERT_TRUE(QTest::qWaitFor([&] { return port.Snapshot().cfg.recStatus == 1; }, kWaitMs));
    ASSERT_TRUE(WaitPolling());
    // One wake-up goes before the erase job 20 and two before the query 1 that reads the emptied
    // probe. Status 1 is what the probe reports afterwards.
    EXPECT_EQ(JobsSince(mark, 5), (std::vector<int>{42, 20, 42, 42, 1}));
    EXPECT_EQ(CommandsSince(cmds).front(), 106);
    EXPECT_EQ(main->KDL.STATUS.iRecStatus, 1);
    EXPECT_TRUE(LogText().contains("Probe memory erased."));
    EXPECT_EQ(messages.size(), 2);
}

TEST_F(RecordingCommands, PauseThenResumeAtATime) {
    size_t mark = jobs.size();
    main->RecPauseExecute();
    ASSERT_TRUE(QTest::qWaitFor([&] { return port.Snapshot().cfg.recStatus == 6; }, kWaitMs));
    ASSERT_TRUE(WaitPolling());
    // Job 21 is followed directly by a value read: a pause is not followed by the full query that
    // erasing and programming need.
    EXPECT_EQ(JobsSince(mark, 4), (std::vector<int>{42, 42, 21, 2}));
    EXPECT_TRUE(LogText().contains("Recording suspended."));

    // Resume at the next full hour the dialog offers, an hour later.
    uint32_t chosen = 0;
    main->OnCommandDialog = [&](QWidget *w) {
        if (auto *d = dynamic_cast<TStartDlgForm *>(w))
            QTimer::singleShot(300, d, [d, &chosen] {
                d->RadioStartAt->setChecked(true);
                // QTime wraps at midnight without touching the date, so an offered 23:00 becomes
                // 0:00 and the date has to go on by a day. Otherwise the start would lie almost a
                // day back.
                d->EditStartTime->setTime(d->EditStartTime->time().addSecs(3600));
                if (d->EditStartTime->time().hour() == 0)
                    d->EditStartDate->setDate(d->EditStartDate->date().addDays(1));
                // Read while the dialog is still open, as the value that job and probe must show
                // later.
                chosen = d->PickedStart();
                d->done(mrOk);
            });
    };
    mark = jobs.size();
    main->RecStartExecute();
    // Status 4, not 5: the probe has taken the command but waits for the chosen time.
    ASSERT_TRUE(QTest::qWaitFor([&] { return port.Snapshot().cfg.recStatus == 4; }, kWaitMs));
    ASSERT_TRUE(WaitPolling());
    EXPECT_EQ(JobsSince(mark, 4), (std::vector<int>{42, 42, 22, 2}));
    // The time is checked at both stations, as the argument of job 22 and as the start kept in the
    // probe, so a conversion on the way would show.
    EXPECT_EQ(resumeStartAt, chosen);
    EXPECT_EQ(port.Snapshot().cfg.recStart, chosen);
    EXPECT_TRUE(LogText().contains("Recording started ["));
    EXPECT_LE(MostValueReadsQueued(30), 1);
}

TEST_F(RecordingCommands, ControlJobByIntervalByTableAndClearingThem) {
    // By interval: 2 minutes from now on.
    main->OnCommandDialog = [](QWidget *w) {
        if (auto *d = dynamic_cast<TControlDlgForm *>(w))
            QTimer::singleShot(300, d, [d] {
                // The steps go from the choice over interval and times to the summary, whose OK
                // button closes the dialog. The 2 minutes must arrive in the probe as 120 seconds.
                d->RadioDelta->setChecked(true);
                d->NextClick();
                d->Delta.EditDelta->setValue(2);
                d->Delta.SetDeltaUnit(kDeltaUnitMinutes);
                d->NextClick();
                d->NextClick();
                d->BtnOK->click();
            });
    };
    size_t mark = jobs.size(), cmds = CommandMark();
    main->RecControlNewExecute();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const sim::SimProbe p = port.Snapshot();
            return p.cfg.ctrl.size() == 1 && p.cfg.ctrl[0].delta == 120;
        },
        kWaitMs));
    ASSERT_TRUE(WaitPolling());
    // A control job is queued without a wake-up of its own, unlike erasing, pausing and
    // programming. The query 1 after it reads the new job back.
    EXPECT_EQ(JobsSince(mark, 2), (std::vector<int>{4, 1}));
    std::vector<int> c = CommandsSince(cmds);
    // The jobs in the probe are cleared with 100 before 99 sends the new one, which is why the
    // probe ends up with one job and not two.
    const std::vector<int> control{100, 99};
    EXPECT_NE(std::search(c.begin(), c.end(), control.begin(), control.end()), c.end()) << testing::PrintToString(c);
    EXPECT_TRUE(LogText().contains("Interval changed [Interval=2 min. "));
    ASSERT_EQ(messages.size(), 1) << "the question before the running control is replaced";

    // By table, repeating.
    TKVCtrlTable table;
    table.sName = "TIDE";
    table.Items = {{3, 10}, {2, 600}};
    // Written to the folder the running program uses, before the wizard is opened, so that its
    // table is there to be chosen.
    ASSERT_TRUE(table.WriteToJSONFile(main->Env->sPathSetup + "tide.kvxtab.json"));
    main->OnCommandDialog = [](QWidget *w) {
        if (auto *d = dynamic_cast<TControlDlgForm *>(w))
            QTimer::singleShot(300, d, [d] {
                d->RadioTable->setChecked(true);
                d->NextClick();
                d->Table.TableRepeat->setChecked(true);
                d->NextClick();
                d->NextClick();
                d->BtnOK->click();
            });
    };
    mark = jobs.size();
    main->RecControlNewExecute();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const sim::SimProbe p = port.Snapshot();
            return p.cfg.ctrl.size() == 1 && p.cfg.ctrl[0].kind == 2;
        },
        kWaitMs));
    ASSERT_TRUE(WaitPolling());
    EXPECT_EQ(JobsSince(mark, 2), (std::vector<int>{4, 1}));
    sim::SimProbe p = port.Snapshot();
    EXPECT_EQ(p.cfg.ctrl[0].name, "TIDE");
    // The repeat box arrives as table option 1; the two items must come along with it.
    EXPECT_EQ(p.cfg.ctrl[0].tableOptions, 1);
    EXPECT_EQ(p.cfg.ctrl[0].items.size(), 2u);
    // Started at once: its "From" is the moment it went out, not the start
    // of the recording.
    const auto shown = [this](uint32_t t) {
        // The grid shows local time whichever way the probe counts, so the expected text is formed
        // from UTC or from local device time according to the data set.
        return kvplatform::FormatDateTime(QStringLiteral("dd.mm.yyyy hh:mm:ss"),
                                          main->KDL.IsUTC() ? DevTimeUTCToLocal(t) : DevTimeToDateTime(t));
    };
    const uint32_t started = p.cfg.ctrl[0].start;
    EXPECT_GT(started, p.cfg.recStart);
    // The grid is filled from later answers, so the text is waited for. If it does not come, the
    // cell and the expected text are both printed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return main->GridCTRL->Cell(2, 1).text == shown(started); }, kWaitMs))
        << main->GridCTRL->Cell(2, 1).text.toStdString() << " for " << shown(started).toStdString();

    // Clearing the jobs.
    mark = jobs.size();
    main->RecControlEraseExecute();
    ASSERT_TRUE(QTest::qWaitFor([&] { return port.Snapshot().cfg.ctrl.empty(); }, kWaitMs));
    ASSERT_TRUE(WaitPolling());
    // One wake-up, the clearing job 5, and then polling goes on with a value read instead of a
    // query.
    EXPECT_EQ(JobsSince(mark, 3), (std::vector<int>{42, 5, 2}));

    // A cancelled wizard leaves the probe alone and polling on.
    main->OnCommandDialog = [](QWidget *w) {
        if (auto *d = dynamic_cast<TControlDlgForm *>(w))
            QTimer::singleShot(300, d, [d] { d->reject(); });
    };
    cmds = CommandMark();
    main->RecControlNewExecute();
    EXPECT_TRUE(WaitPolling());
    c = CommandsSince(cmds);
    // Just the command that sends a job is ruled out here; other commands of the filtered list
    // would not fail this check.
    EXPECT_EQ(std::count(c.begin(), c.end(), 99), 0);
}

TEST_F(RecordingCommands, ARefusedCommandEndsInItsMessageAndPollingGoesOn) {
    struct Case {
        const char *name;
        int silent; // 0: the probe answers NAK, 1: it does not answer (a pause takes any answer)
        int command;
        std::function<void()> run;
        const char *message; // nullptr: none
    };
    // The new recording stands last because it changes the probe before it is refused. Each row
    // names the command at which the refusal sets in, not necessarily the first one sent.
    const std::vector<Case> cases = {
        {"erase", 0, 106, [this] { main->RecEraseExecute(); }, "Data logger probe could not be deleted"},
        {"pause", 1, 105, [this] { main->RecPauseExecute(); }, "Recording could not be paused"},
        {"clear jobs", 0, 100, [this] { main->RecControlEraseExecute(); }, nullptr},
        {"new recording", 0, 97,
         [this] {
             main->OnCommandDialog = [this](QWidget *w) { DriveRecordWizard(w); };
             main->RecWriteExecute();
         },
         "Programming could not be performed!"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Taken anew for each row, as the number the refused command must leave untouched.
        const size_t records = port.Snapshot().cfg.ctrl.size();
        port.Locked([&](sim::SimProbe &p) {
            p.ClearFaults();
            p.AddFault({sim::SimFault::Refuse, c.command, 0, -1, c.silent});
        });
        messages.clear();
        const size_t cmds = CommandMark();
        c.run();
        // Waits until the command has really reached the probe. The row without a message has no
        // other sign, and without this wait its checks could pass before anything was tried.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const std::vector<int> seen = CommandsSince(cmds);
                return std::find(seen.begin(), seen.end(), c.command) != seen.end();
            },
            kWaitMs));
        if (c.message) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return messages.contains(c.message); }, kWaitMs))
                << messages.join("|").toStdString();
        }
        // The fault is taken away before polling is awaited, so what follows shows the program
        // recovering and not the probe still refusing.
        port.Locked([](sim::SimProbe &p) { p.ClearFaults(); });
        ASSERT_TRUE(WaitPolling());
        EXPECT_TRUE(main->PanelAttention->isHidden());
        EXPECT_FALSE(main->IsActionPending);
        EXPECT_LE(MostValueReadsQueued(20), 1);
        if (!c.message) {
            EXPECT_TRUE(messages.filter("could not").isEmpty()) << messages.join("|").toStdString();
        }
        // Programming sends the erase command 106 ahead of 97, so when 97 is refused the old
        // recording is already gone. Status and jobs can therefore be compared in the other rows
        // alone.
        if (c.command != 97) {
            EXPECT_EQ(port.Snapshot().cfg.recStatus, 5) << "nothing was erased or paused";
            EXPECT_EQ(port.Snapshot().cfg.ctrl.size(), records);
        }
    }
}

TEST_F(RecordingCommands, ARefusedResumeAndControlJobEndInTheirMessages) {
    // The pause is set in the probe directly; the form has to learn of it by polling before a
    // resume makes sense, hence the wait.
    port.Locked([](sim::SimProbe &p) { p.cfg.recStatus = 6; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return main->KDL.STATUS.iRecStatus == 6; }, kWaitMs));
    port.Locked([](sim::SimProbe &p) { p.AddFault({sim::SimFault::Refuse, 104, 0, -1}); });
    // One hook serves both halves of the test by the class of the dialog. The resume is confirmed
    // with its preset immediate start, the control job with its preset interval.
    main->OnCommandDialog = [](QWidget *w) {
        if (auto *d = dynamic_cast<TStartDlgForm *>(w))
            QTimer::singleShot(300, d, [d] { d->done(mrOk); });
        if (auto *d = dynamic_cast<TControlDlgForm *>(w))
            QTimer::singleShot(300, d, [d] {
                d->NextClick();
                d->NextClick();
                d->NextClick();
                d->BtnOK->click();
            });
    };
    main->RecStartExecute();
    ASSERT_TRUE(QTest::qWaitFor([&] { return messages.contains("Recording could not be started"); }, kWaitMs));
    ASSERT_TRUE(WaitPolling());
    EXPECT_EQ(port.Snapshot().cfg.recStatus, 6);

    port.Locked([](sim::SimProbe &p) {
        // The first fault is removed before the second is added, so the control job meets a
        // refusal of 99 alone.
        p.ClearFaults();
        p.AddFault({sim::SimFault::Refuse, 99, 0, -1});
    });
    main->RecControlNewExecute();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return messages.contains("The measurement interval could not be changed!"); }, kWaitMs));
    port.Locked([](sim::SimProbe &p) { p.ClearFaults(); });
    ASSERT_TRUE(WaitPolling());
    EXPECT_LE(MostValueReadsQueued(20), 1);
}

// The recording page's pop-up entry "Mess&takt ändern" (F5) changes the
// measurement interval as a new control task does, whenever that can.
TEST_F(RecordingCommands, TheRecordingPagesIntervalEntryStartsTheControlTask) {
    auto *interval = main->findChild<QAction *>("ChangeInterval");
    QAction *control = main->Action("RecControlNew");
    ASSERT_NE(interval, nullptr);
    EXPECT_EQ(interval->text(), "Change measurement &interval");
    EXPECT_EQ(interval->shortcut(), QKeySequence(Qt::Key_F5));
    auto *popup = main->findChild<QMenu *>("MenuRecordPopup");
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->actions().contains(interval));
    EXPECT_TRUE(popup->actions().contains(main->Action("SetLocation")));
    ASSERT_TRUE(control->isEnabled());
    int wizards = 0;
    main->OnCommandDialog = [&wizards](QWidget *w) {
        if (auto *d = dynamic_cast<TControlDlgForm *>(w)) {
            ++wizards;
            // Rejected as soon as the dialog's event loop runs. Without it the wizard would wait
            // for a user and the trigger below would not return.
            QTimer::singleShot(0, d, [d] { d->reject(); });
        }
    };
    for (const bool enabled : {true, false}) {
        SCOPED_TRACE(enabled);
        control->setEnabled(enabled);
        // The entry has to follow the control action without being set itself, so the two cannot
        // offer different things.
        EXPECT_EQ(interval->isEnabled(), enabled);
        const int before = wizards;
        // Triggering a disabled action does nothing, so the count stays in the second round. In
        // the first the wizard has opened and closed again by the time the call returns, and the
        // count can be compared at once.
        interval->trigger();
        EXPECT_EQ(wizards, before + (enabled ? 1 : 0));
    }
    // Put back by hand because the loop leaves the action disabled; the cancelled wizard must have
    // left polling running.
    control->setEnabled(true);
    ASSERT_TRUE(WaitPolling());
}
