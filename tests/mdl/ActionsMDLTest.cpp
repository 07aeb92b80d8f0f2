// Logger actions through the real socket against the simulated logger:
// live values and status, commands, programming, control jobs, data and
// log reads, file copies, and the faults a logger or a line can show.

#include "base/KVDecl.h"
#include "device/KVFiles.h"
#include "mdl/KVActionMDB.h"
#include "mdl/KVMake_MDLV2.h"
#include "mdl/KVPinMaskMDL.h"
#include "mdl/KVTarget_MDLV2.h"
#include "tests/common/TestEnv.h"
#include "tests/mdl/MdlLinkRig.h"
#include "tests/mdl/MdlTestUtil.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>

using limnoro::sim::MdlFault;
using limnoro::sim::MdlFirmware;
using limnoro::sim::MdlSim;
using mdltest::LinkRig;

namespace {

// A rig connected to a demo logger whose image has been queried.
struct Queried : LinkRig {
    // The action that fills the target with the logger's image. It stays a member so that it
    // outlives Start(), which wires it to the link and takes it off again.
    TKVQueryMDB query;
    explicit Queried(MdlFirmware fw, int ai = 3, int di = 2, int pb = 3, int records = 30) {
        limnoro::sim::MakeDemoLogger(server.sim, fw, ai, di, pb, records);
        // These tests compare what a read kept with the logger's records
        // afterwards. A record the running clock adds while a slow read goes
        // on belongs to the next read, so the store stays as queried.
        server.sim.cfg.growWhileRunning = false;
    }
    // Connects, runs the query once and empties both lists of sent and received commands, so that
    // a test sees just the requests of its own actions. Run gives 1 when an action ended OK, 2 for
    // an error and 3 for a cancel; here anything but 1 makes Start() false, and a test must not go
    // on then.
    bool Start() {
        if (!Connect())
            return false;
        query.Target = target.get();
        query.UseXL = true;
        Wire(query);
        const bool ok = Run(query) == 1;
        // The query comes off the link before the test wires its own action, so that the replies
        // that follow are not handed to two actions.
        Unwire(query);
        commandsSent.clear();
        server.sim.received.clear();
        return ok;
    }
    // The command bytes in the order the logger got them, without their data. The data stays in
    // the second part of each entry of server.sim.received, where tests look up single bytes.
    std::vector<uint8_t> Received() const {
        std::vector<uint8_t> c;
        for (const auto &r : server.sim.received)
            c.push_back(r.first);
        return c;
    }
};

using Cmds = std::vector<uint8_t>;

} // namespace

// The simulated values change after the query, so the target can show them only if the value
// action has fetched them. Each firmware has to reach the same result by its own requests.
TEST(ActionsMDL, ValuesOfEveryFirmware) {
    for (MdlFirmware fw : {MdlFirmware::Classic, MdlFirmware::XL, MdlFirmware::V3}) {
        SCOPED_TRACE(int(fw));
        Queried rig(fw, 3, 20, 3);
        ASSERT_TRUE(rig.Start());
        auto &c = rig.server.sim.cfg;
        // Every channel gets a different number (2000, 2001, 2002), so that values stored under
        // the wrong index are noticed.
        for (size_t n = 0; n < c.ai.size(); ++n)
            c.ai[n].value = 2000 + uint32_t(n);
        // 0xA5 is 1010 0101 in binary: bits 0, 2, 5 and 7 are set. Inputs 0 and 7 must therefore
        // read 1 and input 1 must read 0.
        c.diStates = 0x000A5;
        c.pbSlots[1].sensors[0].value = 4321;
        TKVValueMDB v;
        v.Target = rig.target.get();
        v.UseXL = true;
        rig.Wire(v);
        ASSERT_EQ(rig.Run(v), 1);
        for (size_t n = 0; n < c.ai.size(); ++n)
            EXPECT_EQ(rig.target->AI[n].ValueDig, int(2000 + n));
        EXPECT_EQ(rig.target->DI[0].ValueDig, 1);
        EXPECT_EQ(rig.target->DI[1].ValueDig, 0);
        EXPECT_EQ(rig.target->DI[7].ValueDig, 1);
        EXPECT_EQ(rig.target->PB[1].SEN[0].ValueDig, 4321);
        // V3 and XL loggers give all values in one reply. A classic logger needs several requests,
        // with 42 sent three times on this rig of three probe slots.
        const Cmds expected = fw == MdlFirmware::V3   ? Cmds{178}
                              : fw == MdlFirmware::XL ? Cmds{44}
                                                      : Cmds{40, 41, 42, 42, 42};
        EXPECT_EQ(rig.Received(), expected);
    }
}

TEST(ActionsMDL, StatusPollRereadsExchangedProbesAndChangedJobs) {
    Queried rig(MdlFirmware::Classic, 2, 2, 3);
    rig.server.sim.cfg.recStatus = 1; // not recording: exchanged probes are re-read
    ASSERT_TRUE(rig.Start());
    TKVStatusMDB st;
    st.Target = rig.target.get();
    std::vector<int> changedSlots;
    int ctrlChanged = 0;
    st.OnPBi8144Changed = [&](TKVAction *, int, int slot) { changedSlots.push_back(slot); };
    st.OnCtrlChanged = [&](TKVAction *, int, int) { ++ctrlChanged; };
    rig.Wire(st);
    // Set to the logger's present status, so that the first poll sees no change. A differing value
    // would count as a changed status and make the poll read the control jobs, as it does further
    // down for status 3.
    st.OldRecStatus = 1;

    // Nothing changed: status and slot list only.
    ASSERT_EQ(rig.Run(st), 1);
    EXPECT_EQ(rig.Received(), (Cmds{16, 19}));
    EXPECT_TRUE(changedSlots.empty());

    // A probe exchanged between two polls is read anew.
    rig.server.sim.received.clear();
    // Slot 0 gets a probe of type 22 with serial number 7777. The poll must find this by itself
    // from the slot list and then fetch the new identity and sensors.
    rig.server.sim.ExchangeProbe(0, 22, 7777);
    ASSERT_EQ(rig.Run(st), 1);
    EXPECT_EQ(rig.Received(), (Cmds{16, 19, 64, 18, 34, 52}));
    EXPECT_EQ(changedSlots, std::vector<int>{0});
    EXPECT_EQ(rig.target->PB[0].iTypeID, 22);
    EXPECT_EQ(rig.target->PB[0].iSerialID, 7777);

    // A probe taken away: the slot's identity is refused.
    rig.server.sim.received.clear();
    // Type 0 and serial number 0 leave slot 1 empty. The poll begins the same re-read as for a new
    // probe but stops after 18, so 34 and 52 are missing below; the change is still reported for
    // the slot.
    rig.server.sim.ExchangeProbe(1, 0, 0);
    changedSlots.clear();
    ASSERT_EQ(rig.Run(st), 1);
    EXPECT_EQ(rig.Received(), (Cmds{16, 19, 64, 18}));
    EXPECT_EQ(changedSlots, std::vector<int>{1});

    // Recording (status 2 or more): the exchange waits; the changed status
    // re-reads the control jobs without the logger's flag.
    rig.server.sim.received.clear();
    rig.server.sim.cfg.recStatus = 3;
    rig.server.sim.ExchangeProbe(0, 23, 8888);
    ASSERT_EQ(rig.Run(st), 1);
    // While recording, 24 joins the two usual requests. The 96 and 98 that follow come from the
    // change of status from 1 to 3, and slot 0 keeps serial number 7777 although the logger
    // already holds 8888.
    EXPECT_EQ(rig.Received(), (Cmds{16, 19, 24, 96, 98, 98}));
    EXPECT_EQ(ctrlChanged, 1);
    EXPECT_EQ(rig.target->PB[0].iSerialID, 7777);

    // Same status, no flag: no control-job read.
    rig.server.sim.received.clear();
    // The poll before has taken over status 3 as the last one seen, so this one finds no
    // difference and ends after 24.
    ASSERT_EQ(rig.Run(st), 1);
    EXPECT_EQ(rig.Received(), (Cmds{16, 19, 24}));
    // The logger's change flag forces it.
    rig.server.sim.received.clear();
    rig.server.sim.cfg.flags = 0x02;
    ASSERT_EQ(rig.Run(st), 1);
    EXPECT_EQ(rig.Received(), (Cmds{16, 19, 24, 96, 98, 98}));
    EXPECT_EQ(ctrlChanged, 2);
}

TEST(ActionsMDL, StatusPollOfV3Loggers) {
    Queried rig(MdlFirmware::V3, 2, 2, 2);
    ASSERT_TRUE(rig.Start());
    TKVStatusMDB st;
    st.Target = rig.target.get();
    // Starting from the status the query found keeps the poll to its one request; a changed status
    // could bring further reads with it.
    st.OldRecStatus = rig.target->STATUS.iRecStatus;
    rig.Wire(st);
    // The rig's store does not grow by itself, so these five records are the difference between
    // the count from the query and the one the poll has to bring.
    rig.server.sim.AddRecords(5);
    ASSERT_EQ(rig.Run(st), 1);
    EXPECT_EQ(rig.Received(), (Cmds{176}));
    EXPECT_EQ(rig.target->READ.iNumOfRec, rig.server.sim.NumRecords());
    EXPECT_EQ(rig.target->READ.iNumOfLog, int(rig.server.sim.cfg.log.size()));
}

TEST(ActionsMDL, CommandEndsByItsAnswer) {
    Queried rig(MdlFirmware::Classic, 1, 1, 1);
    ASSERT_TRUE(rig.Start());
    TKVCmdMDB cmd;
    cmd.DelayTime = 4000;
    cmd.InfoTag = 3;
    int info = -1;
    rig.Wire(cmd);
    // This handler stands in OnActionOK after Wire, so it has to mark the rig as ended itself;
    // Run's result of 1 rests on that. It also keeps the info value, which must be the InfoTag of
    // 3 set above.
    cmd.OnActionOK = [&](TKVAction *, int, int i) {
        info = i;
        rig.ended = 1;
    };
    // ACK: OK without a reply; packet: OK with it.
    MakeUserTextMDL(rig.spkt, 0x4241, QStringLiteral("note"));
    EXPECT_EQ(rig.Run(cmd), 1);
    EXPECT_FALSE(cmd.HasReply);
    EXPECT_EQ(info, 3);
    // The next request is built into the same send packet of the rig and replaces the one before.
    // HasReply must follow the new answer and not keep its value from the last run.
    MakeCmdByteMDL(rig.spkt, MDLV2::kCmdPrbOptRead, 0);
    EXPECT_EQ(rig.Run(cmd), 1);
    EXPECT_TRUE(cmd.HasReply);
    // A NAK is the logger refusing: an error, not OK.
    MakeCmdMDL(rig.spkt, 250);
    EXPECT_EQ(rig.Run(cmd), 2);
    EXPECT_EQ(LastFailedCmd, 250);
}

TEST(ActionsMDL, ProgrammingSendsTheRecordingThenClearsProbes) {
    Queried rig(MdlFirmware::Classic, 2, 2, 4);
    ASSERT_TRUE(rig.Start());
    TKVTarget_MDLV2 &t = *rig.target;
    // Slot 1's probe has no pressure sensor; slot 3 has no probe.
    for (int j = 0; j < t.PB[1].NumOfSen; ++j)
        t.PB[1].SEN[size_t(j)].SensorID = 48;
    t.WRITE.iOptions = 1;
    // One bit for each analog channel: 3 is binary 11 and selects both channels of this rig.
    t.WRITE.iMaskAI = 3;
    t.WRITE.Name = QStringLiteral("New recording");
    t.WRITE.TS_Name = QStringLiteral("Site");
    t.WRITE.MP_Name = QStringLiteral("Point");
    t.WRITE.CTRL[0].iOptions = 1;
    t.WRITE.CTRL[0].DELTA = 900;
    t.WRITE.CTRL[0].Name = QStringLiteral("Quarter");
    TKVRecordMDB rec;
    rec.Target = &t;
    rec.User = QStringLiteral("XY");
    rec.SysTime = 123456;
    rec.ClearTOCx = true;
    rec.ClearPBx = true;
    rig.Wire(rec);
    ASSERT_EQ(rig.Run(rec), 1);
    // The order matters: the four requests of the recording come first and the probes are cleared
    // after it. 53 goes to slots 0 and 2 alone, as slot 1 lacks a pressure sensor and slot 3 a
    // probe, while 65 goes to all four slots, the empty one included.
    EXPECT_EQ(rig.Received(), (Cmds{97, 99, 113, 104, 53, 53, 65, 65, 65, 65}));
    const auto &got = rig.server.sim.received;
    EXPECT_EQ(got[0].second[2], 5); // options 1 sent with bit 2
    // The added bit is kept in the target too, not just in the bytes sent: 1 has become 1 | 4 = 5.
    EXPECT_EQ(t.WRITE.iOptions, 5u);
    EXPECT_EQ(got[0].second[0], 'X');
    EXPECT_EQ(got[4].second[0], 0); // slot 0
    EXPECT_EQ(got[5].second[0], 2); // slot 2
    EXPECT_EQ(got[4].second[4], MDLV2::kSenOptKindParam);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(got[6 + k].second[0], k);
    // Programming replaces the jobs the logger held: only the one written here is left, with its
    // delta of 900.
    EXPECT_EQ(rig.server.sim.cfg.ctrl.size(), 1u);
    EXPECT_EQ(rig.server.sim.cfg.ctrl[0].delta, 900);

    // Without the clear options: the four recording requests only.
    rig.server.sim.received.clear();
    rec.ClearTOCx = rec.ClearPBx = false;
    ASSERT_EQ(rig.Run(rec), 1);
    EXPECT_EQ(rig.Received(), (Cmds{97, 99, 113, 104}));
}

TEST(ActionsMDL, ControlJobWrittenOrRefusedWhenTheBufferIsFull) {
    Queried rig(MdlFirmware::XL, 1, 1, 1);
    ASSERT_TRUE(rig.Start());
    TKVTarget_MDLV2 &t = *rig.target;
    t.WRITE.CTRL[0].iOptions = 2;
    t.WRITE.CTRL[0].Name = QStringLiteral("Table");
    t.WRITE.CTRL[0].TABLE.NumOfItem = 2;
    t.WRITE.CTRL[0].TABLE.Item[0] = {10, 60};
    t.WRITE.CTRL[0].TABLE.Item[1] = {5, 86400};
    // For later: it joins the logger's queue (one for at once would
    // replace it).
    t.WRITE.CTRL[0].Start = rig.server.sim.Now() + 3600;
    // The largest time that fits into 31 bits, so the job has no end that matters here.
    t.WRITE.CTRL[0].Stop = 2147483647u;
    TKVControlMDB ctl;
    ctl.Target = &t;
    ctl.User = QStringLiteral("AB");
    rig.Wire(ctl);
    // The demo logger already has two jobs. With room for three, the first run fills the queue and
    // the second finds it full.
    rig.server.sim.cfg.maxCtrl = 3;
    ASSERT_EQ(rig.Run(ctl), 1);
    EXPECT_EQ(rig.server.sim.cfg.ctrl.size(), 3u);
    const auto &req = rig.server.sim.received.back().second;
    // Must hold before the next check, which reads bytes 36 and 37, the last two of the request.
    ASSERT_EQ(req.size(), 38u);
    // A table row takes four bytes, so the + 4 steps from the first row to the second. The value,
    // low byte first, is 43920 for the 86400 given: it is limited to a maximum and not merely cut
    // to 16 bits, which would give 20864.
    EXPECT_EQ(req[32 + 4] | req[33 + 4] << 8, 43920);
    // Full: the logger answers NAK and the action ends in cancel.
    EXPECT_EQ(rig.Run(ctl), 3);
    EXPECT_EQ(rig.server.sim.cfg.ctrl.size(), 3u);
}

namespace {

// The data file and the log file a read writes to, in a home folder of their own. The folder is
// declared first, so it exists before the two file objects get their paths and goes only after
// they are gone.
struct ReadFiles {
    limnoro::test::IsolatedHome home;
    TKVFileDTA dta;
    TKVFileLOG log;
    ReadFiles() {
        QDir().mkpath(home.path("rec"));
        dta.SetPath(home.path("rec/ACTUAL.MDL"));
        log.SetPath(home.path("rec/ACTUAL.LOG"));
    }
    QByteArray Data() const { return mdltest::readAll(dta.Path()); }
    QByteArray Log() const { return mdltest::readAll(log.Path()); }
};

// Copies the bytes, so the result stays valid when the simulator's store changes later. An empty
// vector gives an empty array.
QByteArray Bytes(const std::vector<uint8_t> &v) {
    return QByteArray(reinterpret_cast<const char *>(v.data()), qsizetype(v.size()));
}

// The log file the logger's log gives: the item kinds as the file keeps them.
QByteArray ExpectedLog(const MdlSim &sim, uint32_t from, uint32_t to) {
    QByteArray out;
    for (const auto &it : sim.cfg.log) {
        // The top bit of the time is not part of it and is left out of the comparison. Both ends
        // of the period belong to it.
        if ((it.time & 0x7FFFFFFF) < from || (it.time & 0x7FFFFFFF) > to)
            continue;
        const std::vector<uint8_t> r = MdlSim::LogItemBytes(it);
        // An item takes 32 bytes in the file whatever its kind; what the kind does not fill stays
        // zero. The first seven bytes are common to all kinds.
        QByteArray f(32, '\0');
        for (int i = 0; i < 7; ++i)
            f[i] = char(r[size_t(i)]);
        // The time's highest byte loses its top bit, the same bit the period check above ignores.
        // The file keeps the plain time.
        f[3] = char(r[3] & 0x7F);
        // The kinds differ in what follows byte 6: kind 0 has one more byte, kind 1 ten and kind 5
        // twenty-five, the last two with the top bit of one byte cleared. An unlisted kind keeps
        // the common bytes alone.
        switch (it.what) {
        case 0: f[7] = char(r[7]); break;
        case 1:
            for (int i = 7; i < 17; ++i)
                f[i] = char(r[size_t(i)]);
            f[12] = char(r[12] & 0x7F);
            break;
        case 2:
            // Kind 2 has a byte in the logger's form that the file leaves out: file byte 7 comes
            // from byte 8, and file byte 30 from byte 31. File byte 31 stays zero.
            for (int i = 7; i < 31; ++i)
                f[i] = char(r[size_t(i) + 1]);
            break;
        case 5:
            for (int i = 7; i < 32; ++i)
                f[i] = char(r[size_t(i)]);
            f[11] = char(r[11] & 0x7F);
            break;
        default: break;
        }
        out += f;
    }
    return out;
}

// A data read wired to a rig, with its own pair of files, so two reads in one test do not mix
// their results unless a test points one at the other's file. The rig must outlive it.
struct DataRead {
    LinkRig &rig;
    TKVReadMDB read;
    ReadFiles files;
    std::vector<int> percents;
    // Off the rig's link before it goes: the rig may live on.
    ~DataRead() { rig.Unwire(read); }
    // The rig must have been started, since the read takes its target as it is now. The percent
    // handler holds this object's address, so the object must stay where it was built.
    DataRead(LinkRig &aRig, uint32_t from, uint32_t to, bool xl) : rig(aRig) {
        read.FileDTA = &files.dta;
        read.FileLOG = &files.log;
        read.TargetMDL = rig.target.get();
        read.PktSize = 1000;
        read.PktSizeXL = 4096;
        read.UseXL = xl;
        // The period is given twice, as the span to request and as the limits from and to; both
        // are set alike here.
        read.StartTime = read.fFrom = from;
        read.StopTime = read.fTo = to;
        read.OnPercent = [this](TKVAction *, int, int p) { percents.push_back(p); };
        rig.Wire(read);
    }
};

} // namespace

TEST(ActionsMDL, DataReadGivesTheLoggersStore) {
    for (bool xl : {false, true}) {
        SCOPED_TRACE(xl);
        Queried rig(xl ? MdlFirmware::XL : MdlFirmware::Classic, 4, 3, 3, 500);
        ASSERT_TRUE(rig.Start());
        const MdlSim &sim = rig.server.sim;
        DataRead r(rig, 0, 0x7FFFFFFF, xl);
        ASSERT_EQ(rig.Run(r.read), 1);
        EXPECT_EQ(r.files.Data(), Bytes(sim.records));
        EXPECT_EQ(r.files.Log(), ExpectedLog(sim, 0, 0x7FFFFFFF));
        // Whole packets of whole records: 1000 bytes, or the XL size.
        const size_t rs = size_t(sim.RecSizeWithT());
        // Whole records only: the division drops the rest. If a record took 30 bytes, 1000 / 30 =
        // 33 would fit into a packet, and 500 records would need (500 + 32) / 33 = 16 packets, the
        // last one partly filled.
        const size_t perPkt = (xl ? 4096 : 1000) / rs;
        const size_t packets = (sim.records.size() / rs + perPkt - 1) / perPkt;
        const Cmds got = rig.Received();
        // The read is opened once, however many packets of 133 follow.
        EXPECT_EQ(std::count(got.begin(), got.end(), 132), 1);
        EXPECT_EQ(size_t(std::count(got.begin(), got.end(), 133)), packets);
        EXPECT_FALSE(r.percents.empty());
    }
}

TEST(ActionsMDL, DataReadOfAPeriod) {
    Queried rig(MdlFirmware::Classic, 2, 1, 2, 100);
    ASSERT_TRUE(rig.Start());
    const MdlSim &sim = rig.server.sim;
    const uint32_t from = sim.RecordTime(10), to = sim.RecordTime(40);
    DataRead r(rig, from, to, false);
    ASSERT_EQ(rig.Run(r.read), 1);
    // Reading stops once past the end: the last packet may reach beyond it.
    const QByteArray data = r.files.Data();
    const int rs = sim.RecSizeWithT();
    // Records 10 to 40 with both ends are 31. More may follow, fewer may not, and the first one
    // kept must be record 10 exactly.
    ASSERT_GE(data.size(), 31 * rs);
    EXPECT_EQ(data.left(31 * rs), Bytes(sim.records).mid(10 * rs, 31 * rs));

    // A start after a stop before the whole log: no record request, the
    // overview, no items.
    rig.server.sim.received.clear();
    DataRead none(rig, to, sim.cfg.firstTime - 1, false);
    ASSERT_EQ(rig.Run(none.read), 1);
    EXPECT_EQ(rig.Received(), (Cmds{129}));
    EXPECT_TRUE(none.files.Data().isEmpty());
}

TEST(ActionsMDL, DataReadKeepsWhatItReadAcrossADisconnect) {
    Queried rig(MdlFirmware::Classic, 4, 3, 3, 400);
    ASSERT_TRUE(rig.Start());
    MdlSim &sim = rig.server.sim;
    DataRead r(rig, 0, 0x7FFFFFFF, false);
    sim.faults.push_back({133, MdlFault::Disconnect, 1});
    // Started without Run, as the line drops before the action can end. The test waits for the
    // disconnect instead and stops the read itself before it looks at the file.
    r.read.StartTo(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.disconnects > 0; }, LinkRig::kWaitMs));
    r.read.Stop();
    const int rs = sim.RecSizeWithT();
    const QByteArray part = r.files.Data();
    ASSERT_GT(part.size(), 0);
    // A record cut in two would shift all records appended later, so the file must end on a record
    // boundary even after a broken read.
    EXPECT_EQ(part.size() % rs, 0);
    EXPECT_EQ(part, Bytes(sim.records).left(part.size()));

    // Connected again, the read goes on after the last record it kept.
    ASSERT_TRUE(rig.Connect());
    // Init takes in the file as it is now, and Last() then gives the time of its last record. A
    // period includes its start, so without the + 1 that record would be in the file twice.
    r.files.dta.Init(rs);
    DataRead rest(rig, r.files.dta.Last() + 1, 0x7FFFFFFF, false);
    // The second read appends to the first one's data file. Its log still goes to its own file.
    rest.read.FileDTA = &r.files.dta;
    ASSERT_EQ(rig.Run(rest.read), 1);
    EXPECT_EQ(r.files.Data(), Bytes(sim.records));
}

TEST(ActionsMDL, DataReadMends) {
    Queried rig(MdlFirmware::Classic, 2, 1, 1, 60);
    ASSERT_TRUE(rig.Start());
    MdlSim &sim = rig.server.sim;
    {
        SCOPED_TRACE("record size 0");
        DataRead r(rig, 0, 0x7FFFFFFF, false);
        const int32_t saved = rig.target->READ.iRecSizeWithT;
        // With a size of 0 no number of records per packet can be worked out. The read has to end
        // in an error and write nothing; the true size is put back because the blocks below use
        // the same target.
        rig.target->READ.iRecSizeWithT = 0;
        EXPECT_EQ(rig.Run(r.read), 2);
        rig.target->READ.iRecSizeWithT = saved;
        EXPECT_TRUE(r.files.Data().isEmpty());
    }
    {
        SCOPED_TRACE("not whole records, once: retried, only whole records kept");
        DataRead r(rig, 0, 0x7FFFFFFF, false);
        sim.faults.push_back({133, MdlFault::ShortPacket, 1});
        r.read.Credit = 4;
        ASSERT_EQ(rig.Run(r.read), 1);
        EXPECT_EQ(r.files.Data(), Bytes(sim.records));
    }
    {
        SCOPED_TRACE("records that do not move the read on");
        DataRead r(rig, 0, 0x7FFFFFFF, false);
        // Each request goes on from the last record received, so a packet that brings the same
        // records again would never reach the end. The read gives up, and the repeated records
        // must not be in the file twice.
        sim.faults.push_back({133, MdlFault::Repeat, 1});
        r.read.Credit = 4;
        EXPECT_EQ(rig.Run(r.read), 2);
        // What came before the repeated packet stays.
        const QByteArray data = r.files.Data();
        EXPECT_GT(data.size(), 0);
        EXPECT_EQ(data, Bytes(sim.records).left(data.size()));
    }
}

// Another program works on the recording folder under its lock and adds to
// the actual file meanwhile: the read waits for the lock before it appends,
// so its records follow what the other program wrote and nothing
// interleaves.
TEST(ActionsMDL, DataReadAppendsUnderTheRecordingFolderLock) {
    Queried rig(MdlFirmware::Classic, 2, 2, 1, 100);
    ASSERT_TRUE(rig.Start());
    DataRead r(rig, 0, 0x7FFFFFFF, false);
    const QString folder = r.files.home.path("rec");
    QProcess holder;
    // The echo comes only once flock has the lock, so waiting for that output makes sure that the
    // folder is locked before the read starts. The sleep then leaves the read time to reach its
    // first append while the lock is still held.
    holder.start(QStringLiteral("flock"),
                 {QStringLiteral("-x"), folder, QStringLiteral("-c"),
                  QStringLiteral("echo held; sleep 1.5; printf OTHER >> '%1'").arg(r.files.dta.Path())});
    ASSERT_TRUE(holder.waitForReadyRead(LinkRig::kWaitMs)) << "flock did not start";
    ASSERT_EQ(rig.Run(r.read), 1);
    holder.waitForFinished(LinkRig::kWaitMs);
    EXPECT_EQ(holder.exitCode(), 0);
    // OTHER is written at the end of the wait. It can stand in front of the first record only if
    // the read held back its append until then.
    EXPECT_EQ(r.files.Data(), QByteArray("OTHER") + Bytes(rig.server.sim.records));
}

TEST(ActionsMDL, FileCopyInBlocks) {
    // A day of recording: a text log of several blocks.
    Queried rig(MdlFirmware::Classic, 1, 1, 1, 1440);
    ASSERT_TRUE(rig.Start());
    limnoro::test::IsolatedHome home;
    const QString dest = home.path("mdl/log/system.log");
    TKVFileReadMDB fr;
    fr.Target = rig.target.get();
    fr.SourcePath = QStringLiteral("\\CompactFlash\\mdl\\log\\system.log");
    fr.DestPath = dest;
    fr.PktSize = 512;
    rig.Wire(fr);
    ASSERT_EQ(rig.Run(fr), 1);
    EXPECT_EQ(mdltest::readAll(dest), Bytes(rig.server.sim.cfg.files["system.log"]));
    EXPECT_EQ(fr.PercentDone(), 100);
    // The block offsets of the 82 requests, taken from two bytes with the low one first. That is
    // enough as long as the text log stays below 65536 bytes.
    std::vector<uint32_t> offsets;
    for (const auto &r : rig.server.sim.received)
        if (r.first == 82)
            offsets.push_back(r.second[4] | r.second[5] << 8);
    // One block request per 512 bytes of the text log.
    const size_t size = rig.server.sim.cfg.files["system.log"].size();
    ASSERT_GT(size, 512u);
    std::vector<uint32_t> blocks;
    // A size of 1300, for example, gives 0, 512 and 1024: the last block is short, and no request
    // follows at or beyond the end.
    for (uint32_t o = 0; o < size; o += 512)
        blocks.push_back(o);
    EXPECT_EQ(offsets, blocks);
    EXPECT_EQ(rig.Received().back(), 81);
    // The action makes the folder itself, as the test never does, and leaves no auxiliary file
    // beside the finished copy.
    EXPECT_EQ(QDir(home.path("mdl/log")).entryList(QDir::Files), QStringList{"system.log"});
}

TEST(ActionsMDL, FileCopyMends) {
    Queried rig(MdlFirmware::XL, 1, 1, 1);
    ASSERT_TRUE(rig.Start());
    limnoro::test::IsolatedHome home;
    const QString dest = home.path("out/record.xml");
    QDir().mkpath(home.path("out"));
    const QByteArray old("the copy of the last read");
    // Puts the old copy back before each case, so that an untouched file can be told from a
    // replaced one. A failed ASSERT in here leaves only the lambda; the case itself still runs.
    auto reset = [&] { ASSERT_TRUE(mdltest::writeAll(dest, old)); };
    // One action serves all cases in turn, so each also shows that nothing is left over from a
    // failed copy before it.
    TKVFileReadMDB fr;
    fr.Target = rig.target.get();
    fr.DestPath = dest;
    fr.PktSize = 512;
    fr.PktSizeXL = 2048;
    rig.Wire(fr);
    auto &files = rig.server.sim.cfg.files;
    struct Case {
        const char *what;
        QString source;
        std::function<void()> prepare;
        int result;
        bool replaced;
    };
    const std::vector<Case> cases = {
        {"missing file: cancel, the old copy stays", "\\CompactFlash\\none.xml", [] {}, 3, false},
        {"logger stops early: error, the old copy stays", "\\CompactFlash\\system.log",
         [&] {
             rig.server.sim.faults.push_back({82, MdlFault::Nak, 1});
         },
         2, false},
        {"silence within the copy: error, the old copy stays", "\\CompactFlash\\system.log",
         [&] {
             rig.server.sim.faults.push_back({82, MdlFault::Silence, 1});
         },
         2, false},
        {"announced size beyond the limit: refused", "\\CompactFlash\\system.log",
         [&] { rig.server.sim.cfg.announceFileSize = uint32_t(TKVFileReadMDB::kMaxFileSize) + 1; }, 2, false},
        {"more bytes than announced: only the announced size is kept", "\\CompactFlash\\record.xml",
         [&] { rig.server.sim.cfg.announceFileSize = 10; }, 1, true},
        {"XL blocks", "\\CompactFlash\\record.xml", [] {}, 1, true},
        {"a path longer than a request: refused before anything is sent", QString(1100, 'p'), [] {}, 2, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        c.prepare();
        fr.SourcePath = c.source;
        // Only the record.xml cases use the larger XL blocks; the others go by the normal packet
        // size.
        fr.UseXL = c.source.contains("record");
        const int res = rig.Run(fr);
        // Kept for the comparison below before it is reset. Size and faults are cleared after each
        // case, so that neither reaches the next one.
        const uint32_t announced = rig.server.sim.cfg.announceFileSize;
        rig.server.sim.cfg.announceFileSize = 0;
        rig.server.sim.faults.clear();
        EXPECT_EQ(res, c.result);
        if (c.replaced)
            EXPECT_EQ(mdltest::readAll(dest),
                      (announced ? Bytes(files["record.xml"]).left(int(announced)) : Bytes(files["record.xml"])));
        else
            EXPECT_EQ(mdltest::readAll(dest), old);
        EXPECT_EQ(QDir(home.path("out")).entryList(QDir::Files), QStringList{"record.xml"});
    }
}

TEST(ActionsMDL, PinNeverReachesTheTraceInTheClear) {
    MdlSim sim;
    limnoro::sim::MakeDemoLogger(sim, MdlFirmware::Classic, 1, 1, 1, 1);
    limnoro::sim::MdlSimSession s;
    std::vector<uint8_t> wire;
    for (uint8_t cmd : {uint8_t(0), uint8_t(192), uint8_t(13)}) {
        const auto a = sim.Answer(s, cmd, {});
        wire.insert(wire.end(), a.bytes.begin(), a.bytes.end());
    }
    // An XL frame whose data starts with the command byte 192's PIN field
    // position is not a modem reply; the modem reply in an XL frame is.
    const std::vector<uint8_t> xl = sim.MakeFrame(192, std::vector<uint8_t>(1100, '7'));
    wire.insert(wire.end(), xl.begin(), xl.end());
    const std::string clear(wire.begin(), wire.end());
    // Makes sure that the PIN is in the bytes to begin with. Otherwise its absence afterwards
    // would prove nothing.
    ASSERT_NE(clear.find(sim.cfg.pin), std::string::npos);
    // Bytes may arrive cut at any place, even within the PIN. The mask therefore has to remember
    // its position in a frame from one call to the next, and each piece size begins with a new
    // mask and unmasked bytes.
    for (size_t piece : {size_t(1), size_t(3), size_t(7), wire.size()}) {
        SCOPED_TRACE(piece);
        std::vector<uint8_t> bytes = wire;
        TKVPinMaskMDL mask;
        for (size_t i = 0; i < bytes.size(); i += piece)
            mask.Mask(bytes.data() + i, int(std::min(piece, bytes.size() - i)));
        const std::string masked(bytes.begin(), bytes.end());
        EXPECT_EQ(masked.find(sim.cfg.pin), std::string::npos);
        EXPECT_NE(masked.find("MDL-SIM"), std::string::npos); // other replies untouched
        EXPECT_NE(masked.find("SimOS 1.0"), std::string::npos);
        EXPECT_NE(masked.find("7777"), std::string::npos); // beyond the PIN field
        // Exactly eight stars over all frames: the PIN fields are covered and no byte beyond them.
        EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '*'), 8);
    }
}

TEST(ActionsMDL, SensorOptionsReadAndWritten) {
    for (MdlFirmware fw : {MdlFirmware::Classic, MdlFirmware::V3}) {
        SCOPED_TRACE(int(fw));
        Queried rig(fw, 3, 2, 1);
        ASSERT_TRUE(rig.Start());
        auto &c = rig.server.sim.cfg;
        TKVTarget_MDLV2 &t = *rig.target;
        // Changed in the logger after the query, so the target still holds the old options until
        // the reads below fetch them.
        c.ai[1].alias = "Changed";
        c.ai[1].median = 9;
        c.di[1].textOn = "AUF";

        TKVSenOptionReadAIMDB rai;
        rai.Target = &t;
        rai.IndexAI = 1;
        rig.Wire(rai);
        ASSERT_EQ(rig.Run(rai), 1);
        EXPECT_EQ(t.AI[1].READ.sAlias, QStringLiteral("Changed"));
        EXPECT_EQ(t.AI[1].READ.iMedian, 9);
        EXPECT_EQ(t.AI[1].READ.iLen, 10);

        TKVSenOptionReadDIMDB rdi;
        rdi.Target = &t;
        rdi.IndexDI = 1;
        rig.Wire(rdi);
        ASSERT_EQ(rig.Run(rdi), 1);
        EXPECT_EQ(t.DI[1].READ.sAliasON, QStringLiteral("AUF"));

        t.AI[2].WRITE.sAlias = QStringLiteral("Level");
        t.AI[2].WRITE.iMedian = 4;
        TKVSenOptionWriteAIMDB wai;
        wai.Target = &t;
        wai.IndexAI = 2;
        rig.Wire(wai);
        ASSERT_EQ(rig.Run(wai), 1);
        const auto &req = rig.server.sim.received.back();
        // The two layouts differ: V3 has the alias from byte 8 and the median at byte 48, the
        // older form the alias from byte 4 and the median at byte 1.
        if (fw == MdlFirmware::V3) {
            EXPECT_EQ(req.first, 161);
            ASSERT_EQ(req.second.size(), 60u);
            EXPECT_EQ(req.second[1], 14);
            EXPECT_EQ(req.second[48], 4);
        } else {
            EXPECT_EQ(req.first, 49);
            EXPECT_EQ(req.second[1], 4);
        }
        EXPECT_EQ(std::string(req.second.begin() + (fw == MdlFirmware::V3 ? 8 : 4),
                              req.second.begin() + (fw == MdlFirmware::V3 ? 13 : 9)),
                  "Level");

        TKVSenOptionWriteDIMDB wdi;
        wdi.Target = &t;
        wdi.IndexDI = 0;
        rig.Wire(wdi);
        ASSERT_EQ(rig.Run(wdi), 1);
        EXPECT_EQ(rig.server.sim.received.back().first, fw == MdlFirmware::V3 ? 163 : 51);

        // A refused write is an error.
        rig.server.sim.faults.push_back({-1, MdlFault::Nak, 1});
        EXPECT_EQ(rig.Run(wai), 2);
    }
}
