// Faults of a logger or its line, injected by the simulated logger, and how
// each request or query ends.

#include "mdl/KVActionMDB.h"
#include "mdl/KVGet_MDLV2.h"
#include "mdl/KVMake_MDLV2.h"
#include "mdl/KVTarget_MDLV2.h"
#include "tests/mdl/MdlLinkRig.h"

#include "tests/common/TestEnv.h"

#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

using limnoro::sim::MdlFault;
using limnoro::sim::MdlFirmware;
using mdltest::LinkRig;

// Separates two levels: Run tells whether a reply arrived intact, and GetIdentMDL tells whether
// its contents fit the layout. One command object serves the whole test, so state left over from a
// failed request would disturb the next one.
TEST(FaultsMDL, ARequestEndsAsItsAnswerSays) {
    LinkRig rig;
    limnoro::sim::MakeDemoLogger(rig.server.sim, MdlFirmware::Classic, 2, 2, 2, 10);
    ASSERT_TRUE(rig.Connect());
    TKVCmdMDB cmd;
    cmd.DelayTime = 3000;
    rig.Wire(cmd);
    struct Case {
        const char *what;
        MdlFault fault;
        int result; // 1 OK, 2 error
    };
    const Case cases[] = {
        {"NAK", MdlFault::Nak, 2},
        {"silence", MdlFault::Silence, 2},
        {"bad checksum", MdlFault::BadChecksum, 2},
        {"trailing bytes", MdlFault::Trailing, 1},
        {"split across segments", MdlFault::Split, 1},
        {"reply too short for its layout", MdlFault::ShortPacket, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fault names the command it applies to, its kind and how often it strikes. With a count
        // of 1 it is used up by the first identify, and the second gets a normal answer.
        rig.server.sim.faults.push_back({0, c.fault, 1});
        MakeCmdMDL(rig.spkt, MDLV2::kCmdIdentify);
        EXPECT_EQ(rig.Run(cmd), c.result);
        // The line is usable afterwards: the next identify reads the identity.
        MakeCmdMDL(rig.spkt, MDLV2::kCmdIdentify);
        // After the trailing bytes this also shows that leftovers are not taken for the start of
        // the next reply.
        ASSERT_EQ(rig.Run(cmd), 1);
        ASSERT_TRUE(cmd.HasReply);
        EXPECT_TRUE(GetIdentMDL(rig.rpkt, *rig.target));
        EXPECT_EQ(rig.target->MAIN.sNameID, QStringLiteral("MDL-SIM"));
    }
    // A reply cut short is received, but its layout is refused.
    rig.server.sim.faults.push_back({0, MdlFault::ShortPacket, 1});
    // Repeated outside the loop because there the good second reply has replaced the short one
    // before the layout is looked at.
    MakeCmdMDL(rig.spkt, MDLV2::kCmdIdentify);
    ASSERT_EQ(rig.Run(cmd), 1);
    EXPECT_FALSE(GetIdentMDL(rig.rpkt, *rig.target));

    // A dropped connection: nothing answers, the request times out.
    rig.server.sim.faults.push_back({0, MdlFault::Disconnect, 1});
    // Comes last and is not in the table: the loop expects a working line after each fault, and
    // here the connection is gone.
    MakeCmdMDL(rig.spkt, MDLV2::kCmdIdentify);
    EXPECT_EQ(rig.Run(cmd), 2);
    EXPECT_GE(rig.disconnects, 1);
}

namespace {
// A rig with a query wired to it. The query uses the rig's target through a plain pointer; as a
// member of the derived struct it is destroyed before the target.
struct QueryRig : LinkRig {
    TKVQueryMDB q;
    QueryRig(MdlFirmware fw, int ai, int di, int pb) {
        // Does not connect, so a test can still change the simulator's settings and queue faults
        // before the query starts.
        limnoro::sim::MakeDemoLogger(server.sim, fw, ai, di, pb, 20);
        q.Target = target.get();
        q.UseXL = true;
        Wire(q);
    }
};
} // namespace

TEST(FaultsMDL, QueryFaults) {
    {
        SCOPED_TRACE("service mode: identity only, OK");
        QueryRig rig(MdlFirmware::Classic, 2, 2, 2);
        rig.server.sim.cfg.serviceMode = true;
        ASSERT_TRUE(rig.Connect());
        EXPECT_EQ(rig.Run(rig.q), 1);
        EXPECT_FALSE(rig.q.bMDLogActive);
        EXPECT_EQ(rig.target->MAIN.sVersion, QStringLiteral("V2.09.99"));
        // The exact list shows that the query stops after these four commands and asks for no
        // sensors or desktop pages.
        EXPECT_EQ(rig.commandsSent, (std::vector<uint8_t>{0, 12, 13, 16}));
    }
    {
        SCOPED_TRACE("every reply split across segments");
        QueryRig rig(MdlFirmware::V3, 3, 2, 2);
        // -1 matches any command, and the count of 1000 is meant to outlast the query.
        rig.server.sim.faults.push_back({-1, MdlFault::Split, 1000});
        ASSERT_TRUE(rig.Connect());
        EXPECT_EQ(rig.Run(rig.q), 1);
        EXPECT_EQ(rig.target->PB[0].READ.Name, QStringLiteral("Probe 0"));
        EXPECT_EQ(rig.target->DESK.Tabs[7].Items[2].Header, QStringLiteral("Head 2"));
    }
    {
        SCOPED_TRACE("counts above the arrays: bounded");
        QueryRig rig(MdlFirmware::XL, 8, 2, 2);
        // The logger has 8 AI but claims 40. The query must end with 8 and leave the entry behind
        // them untouched.
        rig.server.sim.cfg.announceAI = 40;
        rig.server.sim.cfg.announceCtrl = 200;
        ASSERT_TRUE(rig.Connect());
        EXPECT_EQ(rig.Run(rig.q), 1);
        EXPECT_EQ(rig.target->NumAI(), 8);
        EXPECT_EQ(rig.target->AI[7].READ.sAlias, QStringLiteral("AI 8"));
        EXPECT_EQ(rig.target->AI[8].SensorID, 0);
        // The overview announces 200 jobs; the reply holds two.
        EXPECT_EQ(rig.target->READ.iNumOfCtrl, 2);
    }
    {
        SCOPED_TRACE("a classic slot whose probe identity is refused is skipped");
        QueryRig rig(MdlFirmware::Classic, 1, 1, 3);
        // Strikes once, so the first slot asked, slot 0, is refused and slot 1 gets its answer. A
        // refusal here costs one slot, not the query.
        rig.server.sim.faults.push_back({18, MdlFault::Nak, 1});
        ASSERT_TRUE(rig.Connect());
        EXPECT_EQ(rig.Run(rig.q), 1);
        EXPECT_EQ(rig.target->PB[0].NumOfSen, 0);
        EXPECT_EQ(rig.target->PB[1].READ.Name, QStringLiteral("Probe 1"));
        EXPECT_EQ(rig.target->PB[1].NumOfSen, 3);
    }
    {
        SCOPED_TRACE("a refused desktop page stays empty and its colours are not asked for");
        QueryRig rig(MdlFirmware::Classic, 1, 1, 1);
        ASSERT_TRUE(rig.Connect());
        EXPECT_EQ(rig.Run(rig.q), 1);
        // No fault is queued: the simulated logger itself refuses page 5. Of eight pages seven are
        // left, and each of these brings one request with command 210.
        int colourRequests = 0;
        for (const auto &r : rig.server.sim.received)
            if (r.first == 210)
                ++colourRequests;
        EXPECT_EQ(colourRequests, 7);
        EXPECT_EQ(rig.target->DESK.Tabs[5].Items[0].Group, 0);
    }
    {
        SCOPED_TRACE("a short version reply keeps the defaults");
        QueryRig rig(MdlFirmware::Classic, 1, 1, 1);
        rig.server.sim.cfg.longVersionReply = false;
        // The short reply does not carry this size, so 4000 must not reach the target and the
        // default of 1000 stays.
        rig.server.sim.cfg.maxMDLtoPC = 4000;
        ASSERT_TRUE(rig.Connect());
        EXPECT_EQ(rig.Run(rig.q), 1);
        EXPECT_EQ(rig.target->MAIN.iMaxMDLtoPCPktSize, 1000);
        EXPECT_EQ(rig.target->MAIN.sROOT, QStringLiteral("mdl\\"));
    }
    {
        SCOPED_TRACE("a bad checksum ends the query with an error");
        QueryRig rig(MdlFirmware::Classic, 1, 1, 1);
        // Unlike the refused probe identity above, a damaged reply ends the whole query, and
        // LastFailedCmd names the command that failed.
        rig.server.sim.faults.push_back({13, MdlFault::BadChecksum, 1});
        ASSERT_TRUE(rig.Connect());
        EXPECT_EQ(rig.Run(rig.q), 2);
        EXPECT_EQ(LastFailedCmd, 13);
    }
}

TEST(SimProgramMDL, PrintsItsPortAndAnswers) {
    // The test starts the simulator as a separate program, so it must have been built into the
    // same binary folder.
    const QString exe = limnoro::test::binDir() + QStringLiteral("/mdl_sim");
    ASSERT_TRUE(QFileInfo::exists(exe)) << exe.toStdString();
    {
        QProcess bad;
        bad.start(exe, {QStringLiteral("FW=V4")});
        ASSERT_TRUE(bad.waitForFinished(LinkRig::kWaitMs));
        // An unknown firmware name must end the program with code 2 and the usage text, not start
        // a logger with defaults.
        EXPECT_EQ(bad.exitCode(), 2);
        EXPECT_TRUE(bad.readAllStandardError().contains("usage: mdl_sim"));
    }
    // If an assertion below ends the test early, the destructor of QProcess kills the running
    // program.
    QProcess sim;
    sim.start(exe, {QStringLiteral("FW=V3"), QStringLiteral("SERIAL=4242"), QStringLiteral("RECORDS=5"),
                    QStringLiteral("AI=2"), QStringLiteral("DI=0"), QStringLiteral("PB=1")});
    ASSERT_TRUE(sim.waitForReadyRead(LinkRig::kWaitMs));
    const uint16_t port = static_cast<uint16_t>(sim.readLine().trimmed().toUInt());
    // toUInt gives 0 for text that is not a number, so an unexpected first line ends the test
    // here.
    ASSERT_GT(port, 0);
    LinkRig rig;
    rig.socket.Host = QStringLiteral("127.0.0.1");
    // Points the rig's socket at the separate program instead of the rig's own server.
    rig.socket.Port = port;
    rig.socket.Open();
    // Waits with the event loop running, which the socket needs to complete the connection.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.socket.Active(); }, LinkRig::kWaitMs));
    TKVQueryMDB q;
    q.Target = rig.target.get();
    q.UseXL = true;
    rig.Wire(q);
    EXPECT_EQ(rig.Run(q), 1);
    EXPECT_EQ(rig.target->MAIN.iSerialID, 4242);
    EXPECT_TRUE(rig.target->MAIN.bV3xx);
    EXPECT_EQ(rig.target->MAIN.iNumOfAI, 2);
    // A logger without any DI must pass through the query as well.
    EXPECT_EQ(rig.target->MAIN.iNumOfDI, 0);
    EXPECT_EQ(rig.target->READ.iNumOfRec, 5);
    rig.socket.Close();
    sim.terminate();
    // Only the end of the program is checked, not its exit code, since terminate may stop it by a
    // signal.
    EXPECT_TRUE(sim.waitForFinished(LinkRig::kWaitMs));
}
