// A probe request through the real serial driver and link to the simulated
// probe, and its reply back through the receiver as a packet report.

#include "device/KVAction.h"
#include "device/KVComm.h"
#include "device/KVDetect.h"
#include "tests/common/TestEnv.h"
#include "tests/sim/ProbeSim.h"

#include <QFile>

#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>

#include <memory>
#include <string>

namespace {

using limnoro::sim::ProbeSim;
using limnoro::sim::SimFaults;
using limnoro::sim::SimIdentity;

constexpr int kWaitMs = 10000;       // generous wait for the whole action
constexpr int kReplyTimeoutMs = 300; // short: the code under test

// Wake-up, identify, wait for the reply.
class IdentifyAction : public TKVAction {
public:
    // Action is the current step and AWhat the event that woke it. WakeUpTo and SendTo name the
    // step that follows, so each call does one step and returns to the event loop.
    int ExeHandler(uint8_t AWhat) override {
        TKVAction::ExeHandler(AWhat);
        // Checked after the base call, so an event that comes in when the action has already ended
        // starts no step and ends nothing twice.
        if (!Enabled)
            return Action;
        switch (Action) {
        case 0: WakeUpTo(50, 1); break;
        case 1:
            SPkt->CreatePkt(0, false);
            SPkt->InsertCommand(0);
            SPkt->InsertCheckSum();
            SendTo(kReplyTimeoutMs, 2);
            break;
        case 2:
            // Three ways on: the awaited reply ends the action, a time-out goes back to step 0,
            // and any other event, such as an ACK, starts the wait again at its full length.
            if (AWhat == kEvPacket && RPkt->GetCommand() == 0)
                TerminateOK(0);
            else if (AWhat == kEvTimer)
                Reset(0, 0);
            else
                SetTimerTo(kReplyTimeoutMs, 2);
            break;
        }
        return Action;
    }
};

// The owner window of a probe program, reduced to its link wiring.
struct Window {
    TKVComm comm;
    TKVPktOUT spkt;
    TKVPktIN rpkt;
    TKVDetect detect;
    QTimer timer;
    IdentifyAction action;
    std::string ends;
    int packetReports = 0;
    int errorReports = 0;

    // The callbacks capture this, so a Window must stay where it was built.
    explicit Window(const QString &port) {
        spkt.STXByte = 2;
        spkt.UseChecksum = true;
        rpkt.UseChecksum = true;
        detect.ReceivePkt = &rpkt;
        action.SPkt = &spkt;
        action.RPkt = &rpkt;
        action.Comm = &comm;
        action.Timer = &timer;
        // Allows two restarts. A third time-out ends the action with an error, which gives the "R
        // R ERR" expected below.
        action.Credit = 2;
        comm.SetDeviceName(port);
        // A reply may come in several calls. The detector keeps its state between them, so the
        // bytes are simply passed on until the count is used up or a read fails.
        comm.OnRxChar = [this](TCustomComm *, uint32_t count) {
            for (uint32_t i = 0; i < count; ++i) {
                uint8_t b;
                if (comm.ReadByte(b) != 1)
                    break;
                detect.Detect(b);
            }
        };
        detect.OnRsComPkt = [this](TKVDetect *) {
            ++packetReports;
            action.ExeHandler(kEvPacket);
        };
        // Only counted, not passed to the action. A bad frame therefore ends like silence, through
        // the time-out of step 2.
        detect.OnRsComErr = [this](TKVDetect *) { ++errorReports; };
        detect.OnRsComACK = [this](TKVDetect *) { action.ExeHandler(kEvAck); };
        detect.OnRsComNAK = [this](TKVDetect *) { action.ExeHandler(kEvNak); };
        QObject::connect(&timer, &QTimer::timeout, [this] { action.ExeHandler(kEvTimer); });
        action.OnActionOK = [this](TKVAction *, int, int) { ends += "OK"; };
        action.OnActionError = [this](TKVAction *, int, int) { ends += "ERR"; };
        action.OnActionReset = [this](TKVAction *, int, int) { ends += "R "; };
    }

    // The port is opened first because step 0 sends the wake-up at once. The wait runs the event
    // loop that delivers received bytes and timer events; false means the action was still running
    // after kWaitMs.
    bool Run() {
        comm.Open();
        action.Start();
        return QTest::qWaitFor([this] { return !action.Enabled; }, kWaitMs);
    }
};

struct SimRig {
    ProbeSim sim;
    SimRig() {
        EXPECT_TRUE(sim.Open()) << sim.ErrorString().toStdString();
        // Type id and serial id appear in the header of the reply; the last two values are its
        // data, a word at offset 0 and a byte at offset 2, three bytes in all.
        sim.SetIdentity(SimIdentity{8, 0x1234, 0x0042, 5});
        sim.Start();
    }
};

TEST(ProbeLinkTest, IdentifyReplyComesBackAsPacketReport) {
    SimRig rig;
    Window w(rig.sim.PortPath());
    ASSERT_TRUE(w.Run());
    EXPECT_EQ(w.ends, "OK");
    EXPECT_EQ(w.rpkt.GetSerialID(), 0x1234);
    EXPECT_EQ(w.rpkt.GetTypeID(), 8);
    EXPECT_EQ(w.rpkt.iSizeUse, 3u);
    EXPECT_EQ(w.rpkt.GetWord(0), 0x0042);
    EXPECT_EQ(w.rpkt.GetByte(2), 5);
    const auto requests = rig.sim.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].command, 0);
    // The request carries serial id 0, and the probe with id 0x1234 still answers it.
    EXPECT_EQ(requests[0].frame, QByteArray("\x02\x00\x00\x00\x00\x00\xFD\x03", 8));
    EXPECT_EQ(rig.sim.NoiseBytes(), kWakeUpSizeDefault); // the wake-up zeros
}

TEST(ProbeLinkTest, RepliesDisturbedOnTheLine) {
    struct Case {
        const char *name;
        SimFaults faults;
        const char *ends;
        bool errorReport; // the receiver saw a bad frame
    };
    SimFaults split;
    // Sends the reply in two parts, the first ending inside the six-byte header.
    split.splitAfter = 4;
    SimFaults noisy;
    noisy.leadingNoise = QByteArray("\x00\xFF\x7E", 3);
    // Bytes behind a complete frame make the receiver report it again, yet the action must end
    // with a single OK.
    noisy.trailing = QByteArray("\x00\x00", 2);
    SimFaults badSum;
    badSum.badChecksum = true;
    SimFaults silent;
    silent.silent = true;
    const Case cases[] = {
        {"split reply", split, "OK", false},
        {"noise around the reply", noisy, "OK", false},
        {"bad checksum", badSum, "R R ERR", true},
        {"no answer", silent, "R R ERR", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SimRig rig;
        rig.sim.SetFaults(c.faults);
        Window w(rig.sim.PortPath());
        ASSERT_TRUE(w.Run());
        EXPECT_EQ(w.ends, c.ends);
        // Separates the two failing cases, which end alike: a bad checksum reaches the receiver as
        // an error, silence does not.
        EXPECT_EQ(w.errorReports > 0, c.errorReport);
    }
}

// The probe always answers with 0x1234. When 0x4321 is expected, the receiver turns each reply
// into an error report and the action runs out of restarts.
TEST(ProbeLinkTest, ForeignSerialIdIsRefusedWithCheckID) {
    for (uint16_t expected : {uint16_t(0x1234), uint16_t(0x4321)}) {
        SimRig rig;
        Window w(rig.sim.PortPath());
        w.rpkt.CheckID = true;
        w.rpkt.SerialID = expected;
        ASSERT_TRUE(w.Run());
        EXPECT_EQ(w.ends, expected == 0x1234 ? "OK" : "R R ERR");
    }
}

TEST(ProbeLinkTest, SimulatorDropsBadFramesAndAddressesBySerial) {
    SimRig rig;
    Window w(rig.sim.PortPath());
    w.comm.Open();
    // A frame with a wrong checksum, one for another probe on the bus, then
    // a good one for this probe.
    const QByteArray bad("\x02\x00\x00\x00\x00\x00\xFC\x03", 8);
    // The sum 0x66 gives the right checksum 0x99, so only the serial id can be the reason for no
    // reply. The frame counts neither as bad nor as a request.
    const QByteArray other("\x02\x00\x00\x00\x21\x43\x99\x03", 8);
    const QByteArray mine("\x02\x00\x00\x00\x34\x12\xB7\x03", 8);
    for (const QByteArray &f : {bad, other, mine})
        EXPECT_EQ(w.comm.Write(f.constData(), static_cast<int>(f.size())), 8);
    // The frames arrive in order, so once the third is answered the first two have been dealt with
    // and the counts below are final.
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.packetReports > 0; }, kWaitMs));
    EXPECT_EQ(rig.sim.BadFrames(), 1);
    ASSERT_EQ(rig.sim.Requests().size(), 1u);
    EXPECT_EQ(rig.sim.Requests()[0].serialId, 0x1234);
}

TEST(ProbeLinkTest, BaudChangeReachesTheProbeSide) {
    SimRig rig;
    Window w(rig.sim.PortPath());
    w.comm.Open();
    EXPECT_EQ(rig.sim.LineBaud(), 9600u);
    // Set by hand because Start would begin step 0 and send a wake-up beside the baud change.
    w.action.Enabled = true;
    // Differs from the target rate, so the wait cannot end before the callback has run.
    TBaudrate reported = br110;
    w.action.OnBaudChanged = [&](TKVAction *, TBaudrate b) { reported = b; };
    w.action.SwitchBaudrateByIndex(4);
    EXPECT_TRUE(QTest::qWaitFor([&] { return reported == br115200; }, kWaitMs));
    EXPECT_EQ(rig.sim.LineBaud(), 115200u);
    EXPECT_TRUE(w.comm.IsOpen());
}

TEST(ProbeLinkTest, VanishedProbeEndsTheActionWithAnError) {
    SimRig rig;
    Window w(rig.sim.PortPath());
    limnoro::test::IsolatedHome home;
    TKVTrace trace;
    trace.Directory = home.path("tmp/");
    trace.TraceLevel = 1;
    w.action.Trace = &trace;
    // Opened while the probe is still there, so it is the later writes that fail and not the
    // opening.
    w.comm.Open();
    rig.sim.Vanish();
    w.action.Start();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w.action.Enabled; }, kWaitMs));
    // Writes to a terminal without its far end fail; the failure is traced
    // and the steps run into their time-outs.
    EXPECT_EQ(w.ends, "R R ERR");
    QFile f(trace.GetFullPath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The action's result alone looks the same as for a silent probe; only the trace shows that
    // sending failed.
    EXPECT_TRUE(f.readAll().contains("send failed: Write error (Error: 5) "));
}

} // namespace
