// The probe session of the probe programs against the simulated probe
// through the real serial driver: the query with the program's device
// types, polling all the time or on request, commands in their job order,
// a refused command's message and the wire in the trace; and the tables of
// the job sequences the probe program adds to Pellam's.

#include "base/KVLocalization.h"
#include "device/KVProbeSession.h"
#include "tests/common/TestEnv.h"
#include "tests/sim/SimProbePort.h"

#include <QFile>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

using namespace ProbeJobs;
namespace sim = limnoro::sim;

namespace {

constexpr int kWaitMs = 30000; // generous: CI runs loaded

TEST(ProbeCommands, TheProbeProgramsSequencesAndTheDeclinedOnes) {
    using J = std::vector<TJob>;
    const TJob w{kJobWakeUp};
    const struct {
        const char *name;
        TCommand cmd;
        J jobs;
    } cases[] = {
        {"control job", TCommand::RecControlNew, {{kJobControl}, {kJobQuery}}},
        {"control jobs deleted", TCommand::RecControlErase, {w, {kJobControlClear}}},
        {"sensor settings at once", TCommand::SensorOptions, {{kJobWriteSenOpt}, {kJobReadSenOpt}}},
        {"normalisation and datum of all", TCommand::ModeSenGlobal, {w, w, {kJobWriteSenOpt}, {kJobReadSenOpt}}},
        {"polling again", TCommand::ResumePoll, {w, {kJobValue}}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CommandJobs(c.cmd), c.jobs) << c.name;

    // A datum of 2.01 m is 2010 mm, not the 2009 a truncation would send.
    TCommandArgs datum;
    datum.DatumMetres = 2.01;
    datum.PrsSensor = 1;
    EXPECT_EQ(CommandJobs(TCommand::SetModeTOC, datum)[3], (TJob{kJobCalcWrite, 0, 2010}));

    // Declined: a polling window reads again, the other only after a
    // cancelled normalisation.
    EXPECT_EQ(DeclineJobs(TCommand::RecWrite, true), (J{w, {kJobValue}}));
    EXPECT_EQ(DeclineJobs(TCommand::SetModeREL, true), (J{w, {kJobValue}}));
    EXPECT_EQ(DeclineJobs(TCommand::RecWrite, false), J{});
    EXPECT_EQ(DeclineJobs(TCommand::SetModeREL, false), (J{w, w, {kJobValue}}));

    // The probe program reads at once only for new data; Pellam also on an
    // empty battery.
    TAutoReadInput in;
    in.RecStatus = 5;
    in.BatteryEmpty = true;
    in.FirstContact = false;
    EXPECT_TRUE(AutoReadStarts(in));
    in.ReadOnEmptyBattery = false;
    EXPECT_FALSE(AutoReadStarts(in));
}

// A window reduced to what a program does with the session's events.
class ProbeSessionSim : public ::testing::Test {
protected:
    void SetUp() override {
        CachedLanguage = kLangEnglish;
        sim::MakeDemoProbe(port.Probe());
        port.Probe().cfg.growWhileRunning = false;
        ASSERT_TRUE(port.Start()) << port.Error();
    }
    void TearDown() override {
        session.reset();
        port.StopPort();
        CachedLanguage = kLangUnknown;
    }

    TKVProbeSession &Open(bool aPolls, std::vector<int> aTypes = {9}) {
        TKVProbeSessionPolicy p;
        p.RequestedTypes = std::move(aTypes);
        p.PollContinuously = aPolls;
        p.QueryAtMaxBaud = false;
        trace.Directory = home.path("");
        trace.FileName = QStringLiteral("session.trc");
        trace.TraceLevel = 7;
        session = std::make_unique<TKVProbeSession>(&trace, &log, &options, p);
        TKVProbeSession &s = *session;
        s.OnQueryOK = [&s, this] {
            ++queries;
            s.Exec.SignalOK();
            s.Exec.Insert(kJobValue);
        };
        s.OnQueryError = [this](bool aNotRequested) { refused = aNotRequested ? 1 : 2; };
        s.OnPollDone = [&s, this] {
            ++polls;
            // Never two value reads waiting: that would be two polling loops.
            maxWaitingPolls = std::max(maxWaitingPolls, Waiting(kJobValue));
        };
        s.OnCommandDone = [this](int aJob) { done << aJob; };
        s.OnCommandFailed = [this](int aJob) { failed << aJob; };
        s.OnError = [this](const QString &aText) { errors << aText; };
        s.ComPB.SetDeviceName(QString::fromStdString(port.Path()));
        s.ComPB.Open();
        s.StartQueue();
        s.StartQuery();
        return s;
    }
    int Waiting(int aJob) const {
        int n = 0;
        const TKVExecPBB &e = session->Exec;
        for (int i = 0; i < e.NumOfItem; ++i)
            n += e.Items[size_t((e.OutPtr + i) % kExecQueueSize)].What == aJob;
        return n;
    }
    bool Idle() const { return !session->Exec.IsPending && session->Exec.NumOfItem == 0; }
    int Requests(int aCommand) {
        return port.Locked([aCommand](sim::SimProbe &p) {
            return int(std::count(p.commandLog.begin(), p.commandLog.end(), aCommand));
        });
    }

    limnoro::test::IsolatedHome home;
    sim::SimProbePort port;
    TKVTrace trace;
    TKVLog log;
    TKVProbeOptionsEnv options;
    std::unique_ptr<TKVProbeSession> session;
    int queries = 0, polls = 0, maxWaitingPolls = 0, refused = 0;
    QList<int> done, failed;
    QStringList errors;
};

TEST_F(ProbeSessionSim, PollingAllTheTimeKeepsOneLoopThroughACommand) {
    TKVProbeSession &s = Open(true);
    ASSERT_TRUE(QTest::qWaitFor([this] { return polls >= 2; }, kWaitMs));
    EXPECT_EQ(queries, 1);
    EXPECT_EQ(s.KDL.MAIN.iTypeID, 9);

    // Paused while a value read runs: the read's follow-ups give way to the
    // command's, so polling goes on with one loop.
    ASSERT_TRUE(QTest::qWaitFor([&s] { return s.ValuePB.Enabled; }, kWaitMs));
    s.Exec.Flush();
    s.QueueCommand(TCommand::RecPause);
    ASSERT_TRUE(QTest::qWaitFor([this] { return done.contains(kJobRecSuspend); }, kWaitMs));
    EXPECT_EQ(port.Locked([](sim::SimProbe &p) { return int(p.cfg.recStatus); }), 6);
    const int before = polls;
    ASSERT_TRUE(QTest::qWaitFor([&] { return polls >= before + 3; }, kWaitMs));
    EXPECT_LE(maxWaitingPolls, 1);
    EXPECT_TRUE(errors.isEmpty()) << errors.join("|").toStdString();

    // The wire at one point: what went out and what came in.
    QFile f(trace.GetFullPath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    EXPECT_TRUE(text.contains("SND: ")) << text.left(400).toStdString();
    EXPECT_TRUE(text.contains("REC: "));
    EXPECT_TRUE(text.contains("ValuePB OK"));
}

TEST_F(ProbeSessionSim, ReadingOnRequestStaysIdleAndAFailedCommandIsTold) {
    TKVProbeSession &s = Open(false);
    ASSERT_TRUE(QTest::qWaitFor([this] { return polls == 1 && Idle(); }, kWaitMs));
    const int values = Requests(PBB::kCmdStatus);
    // Three turns of the queue's timer find nothing to run.
    int turns = 0;
    const QMetaObject::Connection counting = QObject::connect(&s.TimNext, &QTimer::timeout, [&] { ++turns; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return turns >= 3; }, kWaitMs));
    QObject::disconnect(counting);
    EXPECT_TRUE(Idle());
    EXPECT_EQ(Requests(PBB::kCmdStatus), values) << "no read of its own";

    s.UserText = QStringLiteral("Brunnen Nord gereinigt");
    s.QueueCommand(TCommand::WriteTxt);
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.contains(kJobUserText) && Idle(); }, kWaitMs));
    EXPECT_TRUE(port.Locked([](sim::SimProbe &p) {
        return std::find(p.userTexts.begin(), p.userTexts.end(), "Brunnen Nord gereinigt") != p.userTexts.end();
    }));
    EXPECT_EQ(polls, 3); // the command ends with a value read, and its result queues one

    // Unanswered: the job's message, then two value reads after the pause
    // (and the one the sequence ends with).
    port.Locked([](sim::SimProbe &p) {
        p.AddFault({sim::SimFault::Refuse, PBB::kCmdUserText, 0, -1, 1}); // no answer at all
        return 0;
    });
    s.QueueCommand(TCommand::WriteTxt);
    ASSERT_TRUE(QTest::qWaitFor([&] { return failed.contains(kJobUserText) && Idle(); }, kWaitMs));
    EXPECT_EQ(errors, QStringList{"Log text could not be saved"});
    EXPECT_EQ(polls, 6);
    EXPECT_FALSE(s.Exec.IsLocked);
}

TEST_F(ProbeSessionSim, AProbeOfAnotherTypeIsRefusedByType) {
    Open(false, {1, 3, 6, 8, 56, 57});
    ASSERT_TRUE(QTest::qWaitFor([this] { return refused != 0; }, kWaitMs));
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(queries, 0);
}

} // namespace
