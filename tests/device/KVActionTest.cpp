// The action step machine against a fake link and a timer that never runs
// on its own (the test delivers its ticks), and the job queue.

#include "device/KVAction.h"
#include "device/KVExecPBB.h"
#include "tests/common/TestEnv.h"

#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <QTimer>

#include <string>
#include <vector>

namespace {

// A trace writer into a private folder, and what it has written.
struct TraceFile {
    // Declared before trace, so the folder is created first and is still there when trace is
    // destroyed.
    limnoro::test::IsolatedHome home;
    TKVTrace trace;
    TraceFile() {
        trace.Directory = home.path("tmp/");
        trace.FileName = QStringLiteral("test.trc");
        // The tests read the file back and expect text in it, so tracing has to be on before an
        // action or queue gets this writer.
        trace.TraceLevel = 1;
    }
    // Reads the whole file afresh on each call, so a test sees what was written up to that moment.
    // A file that can't be opened gives an empty string, which makes a later contains() check fail
    // instead of crashing.
    QString Text() const {
        QFile f(trace.GetFullPath());
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }
};

// A serial link that records what the action asks of it.
class FakeLink : public TKVComm {
public:
    std::vector<std::vector<uint8_t>> writes;
    int purges = 0;
    int opens = 0;
    int closes = 0;
    bool failOpen = false;

    // Copies the bytes, because the caller's packet buffer is reused for the next request. Each
    // call adds one entry, so writes.size() counts calls and not bytes, and returning Count
    // reports a complete write.
    int Write(const void *Buf, int Count) override {
        const auto *p = static_cast<const uint8_t *>(Buf);
        writes.emplace_back(p, p + Count);
        return Count;
    }
    // Counts the input side alone; PurgeOut does nothing, so purging both directions of the link
    // still adds one.
    void PurgeIn() override { ++purges; }
    void PurgeOut() override {}
    void Open() override {
        // Counted before the throw, so a failed attempt shows up in opens as well.
        // FailedReopenEndsTheActionWithItsError relies on this when it expects 2.
        ++opens;
        if (failOpen)
            throw ECommError(QStringLiteral("Error accessing specified device"), 2);
    }
    void Close() override { ++closes; }
};

// Step 0 sends a request and waits 100 ms in step 1; a packet ends the run,
// anything else restarts from step 0.
class RequestAction : public TKVAction {
public:
    // The base handler runs first: for an enabled action it stops the running wait, as
    // TimerArmingRules shows. The step code then sees a stopped timer and arms a new wait if it
    // needs one.
    int ExeHandler(uint8_t AWhat) override {
        TKVAction::ExeHandler(AWhat);
        // A disabled action must not run a step, or a late tick or packet would send a request
        // outside a run.
        if (!Enabled)
            return Action;
        switch (Action) {
        case 0:
            SPkt->CreatePkt(1, false);
            SPkt->InsertCommand(0x11);
            SPkt->InsertCheckSum();
            // Sends the packet, arms the timer for 100 ms and makes step 1 current, so the next
            // event lands in the reply branch.
            SendTo(kReplyTimeoutMs, 1);
            break;
        case 1:
            // 7 is the value handed through to OnActionOK, which is why a good run logs "O1:7":
            // step 1, result 7. Otherwise Reset goes back to step 0 and names 0x11 as the failed
            // command. It runs step 0 within the same call, so the request is on the link again
            // before ExeHandler returns.
            if (AWhat == kEvPacket)
                TerminateOK(7);
            else
                Reset(0, 0x11);
            break;
        }
        return Action;
    }
    static constexpr int kReplyTimeoutMs = 100;
};

// Wires one action to its own timer, packets and link, and turns its callbacks into a text log so
// a test can compare the order of events in one string. The letters are R reset, E error, O
// success, G start again and B baud rate changed; the first number after R, E, O or G is the step.
struct ActionRig {
    // The rig connects nothing to the timeout signal. Even when a test runs the event loop past
    // 100 ms, no step is executed by the timer; ticks come from calls to ExeHandler(kEvTimer).
    QTimer timer;
    TKVPktOUT spkt;
    TKVPktIN rpkt;
    FakeLink link;
    // The action holds plain pointers to the members above. Declared after them, it is destroyed
    // before them.
    RequestAction action;
    std::string log;

    ActionRig() {
        spkt.STXByte = 2;
        spkt.UseChecksum = true;
        action.Timer = &timer;
        action.SPkt = &spkt;
        action.RPkt = &rpkt;
        action.Comm = &link;
        // The second number is the credit before this reset uses it up, so a run with credit 3
        // logs 3, 2 and 1.
        action.OnActionReset = [this](TKVAction *, int a, int i) {
            log += "R" + std::to_string(a) + ":" + std::to_string(i) + " ";
        };
        // The "!" appears if the action is still enabled inside the callback. The expected logs
        // contain none, which pins the rule that a run is switched off before its end is reported;
        // a callback may then start the next action.
        action.OnActionError = [this](TKVAction *s, int a, int i) {
            log += "E" + std::to_string(a) + ":" + std::to_string(i) + (s->Enabled ? "!" : "") + " ";
        };
        action.OnActionOK = [this](TKVAction *s, int a, int i) {
            log += "O" + std::to_string(a) + ":" + std::to_string(i) + (s->Enabled ? "!" : "") + " ";
        };
        action.OnActionAgain = [this](TKVAction *, int a, int) { log += "G" + std::to_string(a) + " "; };
        // Logs the enumerator's value, not the index used by SwitchBaudrateByIndex: index 2
        // selects br38400, logged as 9.
        action.OnBaudChanged = [this](TKVAction *, TBaudrate b) { log += "B" + std::to_string(int(b)) + " "; };
    }
};

// Credit 3 allows three sends: Start sends once, the ticks logged as R1:3 and R1:2 each send
// again, and the tick logged as R1:1 uses the last credit and ends in E1:0. Credit 0 behaves like
// 1 as to sends, since the first request goes out before any credit is checked.
TEST(ActionTest, CreditLimitsTheAttempts) {
    struct Case {
        int credit;
        const char *log;
        size_t sends;
    };
    const Case cases[] = {
        {0, "R1:0 E1:0 ", 1},
        {1, "R1:1 E1:0 ", 1},
        {3, "R1:3 R1:2 R1:1 E1:0 ", 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.credit);
        ActionRig rig;
        // ResetCount is a global that runs on across tests and cases, so just the difference can
        // be compared.
        const int resetsBefore = ResetCount;
        rig.action.Credit = c.credit;
        rig.action.Start();
        // Each pass plays one expired wait. The loop ends when the credit is gone and the action
        // disables itself.
        while (rig.action.Enabled) {
            EXPECT_TRUE(rig.timer.isActive());
            EXPECT_EQ(rig.timer.interval(), RequestAction::kReplyTimeoutMs);
            rig.action.ExeHandler(kEvTimer);
        }
        EXPECT_EQ(rig.log, c.log);
        EXPECT_EQ(rig.link.writes.size(), c.sends);
        // An ended action has step -1, outside the steps a handler knows.
        EXPECT_EQ(rig.action.Action, -1);
        EXPECT_FALSE(rig.timer.isActive());
        EXPECT_EQ(LastFailedCmd, 0x11);
        // One reset happens even with credit 0, hence the lower bound of 1.
        EXPECT_EQ(ResetCount - resetsBefore, std::max(c.credit, 1));
        // Start and every restart purge the link.
        EXPECT_EQ(rig.link.purges, static_cast<int>(c.sends));
    }
}

// One tick uses a credit and resends; the packet then finds the action in step 1 again and ends
// it. Credit is 2 because with 1 the tick would already have ended the run in an error.
TEST(ActionTest, ReplyEndsWithOkAfterARetry) {
    ActionRig rig;
    rig.action.Credit = 2;
    rig.action.Start();
    rig.action.ExeHandler(kEvTimer);
    rig.action.ExeHandler(kEvPacket);
    EXPECT_EQ(rig.log, "R1:2 O1:7 ");
    // The request went out twice, each time with a cleared receive packet.
    ASSERT_EQ(rig.link.writes.size(), 2u);
    // The frame is nine bytes: the start byte 0x02, the command 0x11, the 1 given to CreatePkt,
    // four zero bytes, the checksum and the end byte 0x03. The checksum matches the inverted sum
    // of the bytes before it: 0x02 + 0x11 + 0x01 = 0x14, inverted 0xEB.
    EXPECT_EQ(rig.link.writes[0], (std::vector<uint8_t>{0x02, 0x11, 0x01, 0x00, 0x00, 0x00, 0x00, 0xEB, 0x03}));
    EXPECT_FALSE(rig.action.Enabled);
    EXPECT_FALSE(rig.timer.isActive());
}

// Start is not called, so the action is disabled. Actions can share one timer, so a disabled one
// must leave it running when an event reaches it.
TEST(ActionTest, IdleActionIgnoresEvents) {
    ActionRig rig;
    rig.timer.start(50);
    rig.action.ExeHandler(kEvTimer);
    rig.action.ExeHandler(kEvPacket);
    EXPECT_TRUE(rig.timer.isActive()); // another action's wait goes on
    EXPECT_EQ(rig.log, "");
    EXPECT_TRUE(rig.link.writes.empty());
}

// Only a positive time arms the timer; 0 and -3 leave it stopped.
TEST(ActionTest, TimerArmingRules) {
    ActionRig rig;
    TKVAction &a = rig.action;
    // Set by hand instead of calling Start, which would send the request and arm the timer before
    // the first check.
    a.Enabled = true;
    a.SetTimer(0);
    EXPECT_FALSE(rig.timer.isActive());
    a.SetTimerTo(250, 5);
    EXPECT_TRUE(rig.timer.isActive());
    EXPECT_EQ(rig.timer.interval(), 250);
    EXPECT_EQ(a.Action, 5);
    // The qualified call bypasses RequestAction's steps and shows that the base handler alone
    // stops the wait on an event.
    a.TKVAction::ExeHandler(kEvAck);
    EXPECT_FALSE(rig.timer.isActive());
    a.SetTimer(-3); // stays stopped: the step waits for a link event
    EXPECT_FALSE(rig.timer.isActive());
}

// The short form writes 100 zero bytes, the long form 400. With UseWakeUp off nothing is written,
// yet the step and the wait are set just the same, so a step sequence does not depend on the
// setting.
TEST(ActionTest, WakeUpBursts) {
    struct Case {
        bool useWakeUp;
        bool longForm;
        size_t bytes; // 0: nothing written
    };
    const Case cases[] = {{true, false, 100}, {true, true, 400}, {false, false, 0}, {false, true, 0}};
    for (const Case &c : cases) {
        ActionRig rig;
        rig.action.UseWakeUp = c.useWakeUp;
        // Puts a byte into the receive packet, so that iIndex being 0 after the burst proves the
        // packet was cleared.
        rig.rpkt.InsertByte(0x02);
        if (c.longForm)
            rig.action.WakeUpTo400(300, 2);
        else
            rig.action.WakeUpTo(300, 2);
        EXPECT_EQ(rig.action.Action, 2);
        EXPECT_TRUE(rig.timer.isActive());
        EXPECT_EQ(rig.timer.interval(), 300);
        if (c.bytes == 0) {
            EXPECT_TRUE(rig.link.writes.empty());
        } else {
            // The burst must go out as one write, not as single bytes or blocks.
            ASSERT_EQ(rig.link.writes.size(), 1u);
            EXPECT_EQ(rig.link.writes[0], std::vector<uint8_t>(c.bytes, 0));
            EXPECT_TRUE(rig.link.IsWakeUp);
            EXPECT_EQ(rig.rpkt.iIndex, 0u);
        }
    }
}

// The tick takes the remaining credit from 3 to 2; StartAgain restores the full 3. It logs G and
// not R, so going round again after progress doesn't count as a failed attempt. G1 carries the
// step the action was in when StartAgain was called.
TEST(ActionTest, StartAgainReportsProgressWithFreshCredit) {
    ActionRig rig;
    rig.action.Credit = 3;
    rig.action.Start();
    rig.action.ExeHandler(kEvTimer);
    EXPECT_EQ(rig.action.IsCredit, 2);
    rig.action.StartAgain(0);
    EXPECT_EQ(rig.action.IsCredit, 3);
    EXPECT_EQ(rig.log, "R1:3 G1 ");
    // Step 0 has already run inside StartAgain, sent the request and moved on to step 1.
    EXPECT_EQ(rig.action.Action, 1);
}

TEST(ActionTest, ResetWithoutCommandKeepsTheLastFailedOne) {
    ActionRig rig;
    LastFailedCmd = 0x42;
    rig.action.Enabled = true;
    // With credit left, Reset restarts instead of ending the action. Step 3 has no case in
    // RequestAction, so nothing is sent.
    rig.action.IsCredit = 5;
    // -1 stands for "no command"; storing it would overwrite the 0x42 that tells which command
    // failed last.
    rig.action.Reset(3, -1);
    EXPECT_EQ(LastFailedCmd, 0x42);
}

// Long enough for a rate change on a busy machine; the wait ends as soon as
// the port is open again.
constexpr int kBaudWaitMs = 10000;

// A rate change closes the port at once and reopens it later from the event loop, so the rest of
// the step is passed as a callback. If the rate is already set, the callback runs before the call
// returns and the port isn't touched.
TEST(ActionTest, BaudChangeReopensThePortWithoutBlocking) {
    ActionRig rig;
    rig.action.Start();
    bool went = false;
    rig.action.SwitchBaudrate(br9600, [&] { went = true; }); // already set: goes on at once
    EXPECT_TRUE(went);
    // Neither counter can be negative, so a sum of 0 means no close and no open.
    EXPECT_EQ(rig.link.closes + rig.link.opens, 0);
    EXPECT_EQ(rig.log, "");
    went = false;
    rig.action.SwitchBaudrateByIndex(2, [&] { went = true; });
    // The port is closed at the new rate and the call returns; the rest of
    // the step waits for the reopen.
    EXPECT_EQ(rig.link.BaudRate(), br38400);
    EXPECT_EQ(rig.link.closes, 1);
    EXPECT_EQ(rig.link.opens, 0);
    EXPECT_TRUE(rig.action.IsSwitchingBaudrate());
    EXPECT_FALSE(went);
    // Runs the event loop until the callback has come; without it the reopen would never happen.
    EXPECT_TRUE(QTest::qWaitFor([&] { return went; }, kBaudWaitMs));
    EXPECT_EQ(rig.link.opens, 1);
    EXPECT_FALSE(rig.action.IsSwitchingBaudrate());
    EXPECT_EQ(rig.log, "B9 ");
}

// Stop drops the rest of the step but not the reopen, since otherwise the port would stay closed
// for whoever uses it next. OnBaudChanged is still raised, as the port does run at the new rate:
// 12 is br115200, index 4.
TEST(ActionTest, BaudChangeOfAStoppedRunReopensButGoesNoFurther) {
    ActionRig rig;
    rig.action.Start();
    bool went = false;
    rig.action.SwitchBaudrateByIndex(4, [&] { went = true; });
    rig.action.Stop();
    EXPECT_TRUE(QTest::qWaitFor([&] { return rig.link.opens == 1; }, kBaudWaitMs));
    EXPECT_EQ(rig.log, "B12 ");
    EXPECT_FALSE(went);
}

TEST(ActionTest, FailedReopenEndsTheActionWithItsError) {
    ActionRig rig;
    TraceFile trace;
    rig.action.Trace = &trace.trace;
    rig.action.Name = QStringLiteral("ActQuery");
    // Credit is left over on purpose: the log has E1:0 and no R, so a failed reopen ends the run
    // at once instead of using retries.
    rig.action.Credit = 3;
    rig.action.Start();
    // Set after Start and before the switch, so the reopen is what fails. No "B" is logged because
    // the port never came back.
    rig.link.failOpen = true;
    bool went = false;
    // The open fails later, inside the event loop, where no caller could catch it. The action has
    // to catch it itself and turn it into OnActionError.
    EXPECT_NO_THROW(rig.action.SwitchBaudrate(br115200, [&] { went = true; }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !rig.action.Enabled; }, kBaudWaitMs));
    EXPECT_EQ(rig.log, "E1:0 ");
    EXPECT_FALSE(went);
    EXPECT_TRUE(
        trace.Text().contains(QStringLiteral("ActQuery: baud rate change failed: Error accessing specified device")));
    // Outside a run nothing is ended: the failed reopen is traced.
    rig.action.SwitchBaudrate(br19200);
    // The action is already disabled, so the end of the switch is the one thing left to wait for.
    // failOpen is still set; the second attempt raises opens to 2 and leaves the log unchanged.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !rig.action.IsSwitchingBaudrate(); }, kBaudWaitMs));
    EXPECT_EQ(rig.link.opens, 2);
    EXPECT_EQ(rig.log, "E1:0 ");
}

// With UseTcpIp set, the request and the wake-up burst bypass the serial link. The two reports are
// the 9-byte frame sent by Start and the 100 zero bytes of WakeUp.
TEST(ActionTest, TcpIpWritesAreReported) {
    ActionRig rig;
    TKVTcpIp tcp; // no socket: nothing reaches a wire, the report still comes
    rig.action.UseTcpIp = true;
    rig.action.TcpIp = &tcp;
    std::vector<int> lengths;
    rig.action.OnActionTcpIpWrite = [&](TKVAction *, const uint8_t *, int len) { lengths.push_back(len); };
    rig.action.Start();
    rig.action.WakeUp(10);
    EXPECT_EQ(lengths, (std::vector<int>{9, 100}));
    EXPECT_TRUE(rig.link.writes.empty());
    EXPECT_EQ(rig.link.purges, 0); // no purge over TCP/IP
}

// TxEmptyDelay adds that many filler bytes behind the frame in the same write. With 5, the 9-byte
// frame becomes 14 bytes ending in FF FF 00 00 00; with 0, the frame goes out bare.
TEST(LinkTest, TransmitFillerFollowsTheFrame) {
    for (int delay : {0, 2, 5}) {
        FakeLink link;
        link.TxEmptyDelay = delay;
        TKVPktOUT p;
        p.STXByte = 2;
        p.CreatePkt(1, false);
        int sends = 0;
        link.OnSend = [&](TKVComm *) { ++sends; };
        // The third argument gives the size of the whole buffer, which is larger than the frame
        // length in the second.
        link.Send(p.Data.data(), static_cast<int>(p.iSizeMax), static_cast<int>(kPktDataSize));
        ASSERT_EQ(link.writes.size(), 1u);
        const auto &w = link.writes[0];
        ASSERT_EQ(w.size(), 9u + delay);
        EXPECT_EQ(w[8], kETX);
        for (int i = 0; i < delay; ++i)
            EXPECT_EQ(w[9 + i], i < 2 ? 0xFF : 0x00);
        // OnSend is raised once for the whole transmission, filler included.
        EXPECT_EQ(sends, 1);
        // A lone byte gets zero filler, never bytes from beyond it.
        link.SendChar(0x55);
        // No buffer size is given here, so bytes after the first must not be read as filler even
        // though the packet has more.
        link.Send(p.Data.data(), 1);
        EXPECT_EQ(link.writes.back().size(), 1u + delay);
    }
}

TEST(LinkTest, BaudTablesAndConfigText) {
    // Unknown input falls back to 9600: index 7 and the rate 14400 give br9600, and br14400 gives
    // index 0. In the other direction there is no fallback; br256000 gives 0.
    EXPECT_EQ(TKVComm::IndexToBaudrateType(7), br9600);
    EXPECT_EQ(TKVComm::IndexToBaudrateType(4), br115200);
    EXPECT_EQ(TKVComm::BaudrateTypeToIndex(br14400), 0);
    EXPECT_EQ(TKVComm::BaudrateTypeToIndex(br57600), 3);
    EXPECT_EQ(TKVComm::IntegerToBaudrateType(38400), br38400);
    EXPECT_EQ(TKVComm::IntegerToBaudrateType(14400), br9600);
    EXPECT_EQ(TKVComm::BaudrateTypeToInteger(br19200), 19200);
    EXPECT_EQ(TKVComm::BaudrateTypeToInteger(br256000), 0);
    TKVComm c;
    EXPECT_EQ(c.GetConfigStr(), QStringLiteral("Com2,9600,8,N,1"));
    c.SetParity(paMark);
    // Mark parity has no letter, and its field is left out together with the comma, so the text
    // has four fields instead of five.
    EXPECT_EQ(c.GetConfigStr(), QStringLiteral("Com2,9600,8,1"));
    c.SetParity(paEven);
    c.SetStopbits(sb15);
    c.SetDatabits(da5);
    c.SetBaudRate(br128000);
    // One and a half stop bits are written as 15, without a decimal point.
    EXPECT_EQ(c.GetConfigStr(), QStringLiteral("Com2,128000,5,E,15"));
}

// ---------------------------------------------------------------------------
// Job queue

TEST(ExecTest, RingKeeps128JobsInOrder) {
    // The ring holds 128 jobs and a full ring drops the new job, not the oldest: 1 to 128 come
    // back in order and 129 is gone. GetNext returns 0 for a job and -1 when empty.
    TKVExec q;
    for (int i = 1; i <= 129; ++i)
        q.Insert(i, i * 10, 0, 0, 0);
    EXPECT_EQ(q.NumOfItem, 128);
    TKVExecItem item;
    for (int i = 1; i <= 128; ++i) {
        ASSERT_EQ(q.GetNext(item), 0);
        EXPECT_EQ(item.What, i);
        EXPECT_EQ(item.StartAt, i * 10);
    }
    EXPECT_EQ(q.GetNext(item), -1); // the 129th was lost
    // After 128 steps both positions are back at 0. Equal positions fit an empty ring and a full
    // one alike, so NumOfItem has to tell them apart.
    EXPECT_EQ(q.InPtr, 0);
    EXPECT_EQ(q.OutPtr, 0);
    // Actual keeps the last job handed out; the failed GetNext did not change it.
    EXPECT_EQ(q.Actual.What, 128);
    // The ring wraps.
    q.Insert(200);
    q.Insert(201);
    q.GetNext(item);
    EXPECT_EQ(item.What, 200);
}

// Lock blocks both inserting and dispatch, Protect blocks inserting alone. A refused Insert is
// dropped silently, not kept for later.
TEST(ExecTest, LockAndProtect) {
    TKVExecPBB q;
    int queries = 0;
    q.OnQuery = [&](TKVExecPBB *, int, int) { ++queries; };
    q.Lock();
    q.Insert(1);
    EXPECT_EQ(q.NumOfItem, 0);
    q.UnLock();
    q.Insert(1);
    q.Protect();
    q.Insert(1);
    EXPECT_EQ(q.NumOfItem, 1);
    q.Execute(); // protection does not stop dispatch
    EXPECT_EQ(queries, 1);
    // Ends the running job. Otherwise that pending job would hold back the last Execute, and the
    // check would say nothing about the lock.
    q.SignalOK();
    q.UnProtect();
    q.Insert(1);
    q.Lock();
    q.Execute(); // locking does
    EXPECT_EQ(queries, 1);
    EXPECT_EQ(q.NumOfItem, 1);
}

// One job runs at a time: Execute does nothing until the running job is signalled. The handler
// packs both values into one number, so 3 and 4 give 304.
TEST(ExecTest, PendingJobHoldsTheQueueUntilSignalled) {
    TKVExecPBB q;
    std::vector<int> started;
    q.OnRead = [&](TKVExecPBB *, int a, int d) { started.push_back(a * 100 + d); };
    q.Insert(7, 3, 4);
    q.Insert(7, 5, 6);
    q.Execute();
    q.Execute();
    EXPECT_EQ(started, std::vector<int>{304});
    EXPECT_TRUE(q.IsPending);
    // Removes the waiting job (5, 6), which is why 506 never appears. Keeping the pending state
    // matters because the running job hasn't finished; the job inserted next still has to wait for
    // SignalOK.
    q.Flush(); // empties the ring; the running job stays pending
    EXPECT_EQ(q.NumOfItem, 0);
    EXPECT_TRUE(q.IsPending);
    q.Insert(7, 1, 1);
    q.Execute();
    EXPECT_EQ(started.size(), 1u);
    q.SignalOK();
    q.Execute();
    EXPECT_EQ(started, (std::vector<int>{304, 101}));
    // Unlike Flush, Clear also drops the pending state.
    q.Clear();
    EXPECT_FALSE(q.IsPending);
}

// A job that raises no event would never be signalled, so leaving it pending would block the queue
// for good. It is traced and released instead. Each Execute takes one job, so the two refused jobs
// use up two calls and the query starts on the third.
TEST(ExecTest, JobWithoutHandlerIsReleased) {
    TKVExecPBB q;
    TraceFile trace;
    q.Trace = &trace.trace;
    int queries = 0;
    q.OnQuery = [&](TKVExecPBB *, int, int) { ++queries; };
    q.Insert(9); // a code without an event
    q.Insert(2); // an event nobody assigned
    q.Insert(1);
    q.Execute();
    EXPECT_FALSE(q.IsPending);
    q.Execute();
    EXPECT_FALSE(q.IsPending);
    q.Execute();
    EXPECT_EQ(queries, 1);
    EXPECT_TRUE(q.IsPending);
    const QString text = trace.Text();
    EXPECT_TRUE(text.contains(QStringLiteral("Job 9 refused: no handler\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("Job 2 refused: no handler\r\n")));
    EXPECT_EQ(q.Actual.What, 1);
}

// Pins the number of each job code, gaps included. Every handler is assigned beforehand, so a code
// with an empty event is one the queue doesn't know, not one that lacks a handler.
TEST(ExecTest, EveryCodeRaisesItsEvent) {
    TKVExecPBB q;
    std::string fired;
    std::vector<std::pair<TKVExecPBB::TOnExecute *, const char *>> plain = {{&q.OnQuery, "Query"},
                                                                            {&q.OnValue, "Value"},
                                                                            {&q.OnRecord, "Record"},
                                                                            {&q.OnControl, "Control"},
                                                                            {&q.OnControlClear, "ControlClear"},
                                                                            {&q.OnDelay, "Delay"},
                                                                            {&q.OnRead, "Read"},
                                                                            {&q.OnReadAuto, "ReadAuto"},
                                                                            {&q.OnCalcWrite, "CalcWrite"},
                                                                            {&q.OnCalcRead, "CalcRead"},
                                                                            {&q.OnViewWrite, "ViewWrite"},
                                                                            {&q.OnViewRead, "ViewRead"},
                                                                            {&q.OnWriteSenOpt, "WriteSenOpt"},
                                                                            {&q.OnReadSenOpt, "ReadSenOpt"},
                                                                            {&q.OnWriteMPandTS, "WriteMPandTS"},
                                                                            {&q.OnReadMPandTS, "ReadMPandTS"},
                                                                            {&q.OnRecErase, "RecErase"},
                                                                            {&q.OnRecSuspend, "RecSuspend"},
                                                                            {&q.OnRecStart, "RecStart"},
                                                                            {&q.OnRecInfoWrite, "RecInfoWrite"},
                                                                            {&q.OnRecInfoRead, "RecInfoRead"},
                                                                            {&q.OnAlarmWrite, "AlarmWrite"},
                                                                            {&q.OnAlarmRead, "AlarmRead"},
                                                                            {&q.OnAlarmPreset, "AlarmPreset"},
                                                                            {&q.OnRemote, "Remote"},
                                                                            {&q.OnUserText, "UserText"},
                                                                            {&q.OnUserCPoint, "UserCPoint"},
                                                                            {&q.OnWakeUp, "WakeUp"},
                                                                            {&q.OnRtc, "Rtc"},
                                                                            {&q.OnTool0, "Tool0"},
                                                                            {&q.OnTool1, "Tool1"},
                                                                            {&q.OnTool2, "Tool2"},
                                                                            {&q.OnTool3, "Tool3"},
                                                                            {&q.OnTool4, "Tool4"},
                                                                            {&q.OnTool5, "Tool5"},
                                                                            {&q.OnTool6, "Tool6"},
                                                                            {&q.OnTool7, "Tool7"}};
    for (auto &[handler, name] : plain) {
        // A named copy, because a structured binding cannot be captured by a lambda in C++17. The
        // lambda keeps its own string.
        std::string n = name;
        *handler = [&fired, n](TKVExecPBB *, int a, int d) {
            fired += n + "(" + std::to_string(a) + "," + std::to_string(d) + ") ";
        };
    }
    // These three events also get the job's third value, so they need a handler type with one more
    // argument.
    std::vector<std::pair<TKVExecPBB::TOnExecuteParam *, const char *>> withParam = {
        {&q.OnAlarmOn, "AlarmOn"}, {&q.OnAlarmOff, "AlarmOff"}, {&q.OnAlarmReset, "AlarmReset"}};
    for (auto &[handler, name] : withParam) {
        std::string n = name;
        *handler = [&fired, n](TKVExecPBB *, int a, int d, int p) {
            fired += n + "(" + std::to_string(a) + "," + std::to_string(d) + "," + std::to_string(p) + ") ";
        };
    }
    struct Case {
        int code;
        std::string event; // empty: no event
    };
    // Besides the codes in use, the table covers the gaps or their edges (31, 37, 39, 44, 49) and
    // the values just outside the range, 58 and -1.
    const Case cases[] = {{0, ""},
                          {1, "Query(1,2) "},
                          {2, "Value(1,2) "},
                          {3, "Record(1,2) "},
                          {4, "Control(1,2) "},
                          {5, "ControlClear(1,2) "},
                          {6, "Delay(1,2) "},
                          {7, "Read(1,2) "},
                          {8, "ReadAuto(1,2) "},
                          {9, ""},
                          {10, "CalcWrite(1,2) "},
                          {11, "CalcRead(1,2) "},
                          {12, "ViewWrite(1,2) "},
                          {13, "ViewRead(1,2) "},
                          {14, "WriteSenOpt(1,2) "},
                          {15, "ReadSenOpt(1,2) "},
                          {16, "WriteMPandTS(1,2) "},
                          {17, "ReadMPandTS(1,2) "},
                          {18, ""},
                          {19, ""},
                          {20, "RecErase(1,2) "},
                          {21, "RecSuspend(1,2) "},
                          {22, "RecStart(1,2) "},
                          {23, "RecInfoWrite(1,2) "},
                          {24, "RecInfoRead(1,2) "},
                          {25, "AlarmWrite(1,2) "},
                          {26, "AlarmRead(1,2) "},
                          {27, "AlarmOn(1,2,3) "},
                          {28, "AlarmOff(1,2,3) "},
                          {29, "AlarmReset(1,2,3) "},
                          {30, "AlarmPreset(1,2) "},
                          {31, ""},
                          {37, ""},
                          {38, "Remote(1,2) "},
                          {39, ""},
                          {40, "UserText(1,2) "},
                          {41, "UserCPoint(1,2) "},
                          {42, "WakeUp(1,2) "},
                          {43, "Rtc(1,2) "},
                          {44, ""},
                          {49, ""},
                          {50, "Tool0(1,2) "},
                          {51, "Tool1(1,2) "},
                          {52, "Tool2(1,2) "},
                          {53, "Tool3(1,2) "},
                          {54, "Tool4(1,2) "},
                          {55, "Tool5(1,2) "},
                          {56, "Tool6(1,2) "},
                          {57, "Tool7(1,2) "},
                          {58, ""},
                          {-1, ""}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        fired.clear();
        // The previous case may have left its job pending, which would keep Execute from starting
        // this one.
        q.Clear();
        // The values differ so that a swapped argument shows in the text. The last one, 4, reaches
        // none of the handlers.
        q.Insert(c.code, 1, 2, 3, 4);
        q.Execute();
        EXPECT_EQ(fired, c.event);
        // A job is pending exactly when its event was raised; an unknown code must leave the queue
        // free.
        EXPECT_EQ(q.IsPending, !c.event.empty());
    }
}

} // namespace
