// The simulated logger as it comes is one a user could own: an MDL00 whose
// clock runs with the PC's, recording up to the present and on while the
// recording runs, keeping what it is programmed with (names, counter,
// datum), with a text log of text and status flags that offer its records.
// Seen through the real socket with the library's actions.

#include "base/KVDecl_MDLV2.h"
#include "base/KVFileTools.h"
#include "mdl/KVActionMDB.h"
#include "mdl/KVGet_MDLV2.h"
#include "mdl/KVMake_MDLV2.h"
#include "tests/common/TestEnv.h"
#include "tests/mdl/MdlLinkRig.h"
#include "tests/mdl/MdlTestUtil.h"

#include <QDateTime>
#include <QDir>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <thread>

using limnoro::sim::MdlFirmware;
using limnoro::sim::MdlSim;
using mdltest::LinkRig;

namespace {

constexpr int64_t kDeviceEpochUnix = 788918400; // 1995-01-01 00:00 UTC
constexpr uint32_t kViewerCutOff = 120960000;   // 1998-11-01 as device time

uint32_t PcNowUTC() { return uint32_t(QDateTime::currentSecsSinceEpoch() - kDeviceEpochUnix); }

struct SimRig : LinkRig {
    TKVQueryMDB query;
    explicit SimRig(MdlFirmware fw, int records = 60) {
        limnoro::sim::MakeDemoLogger(server.sim, fw, 2, 2, 2, records);
        query.Target = target.get();
        query.UseXL = true;
    }
    bool Query() {
        if (!socket.Active() && !Connect())
            return false;
        Wire(query);
        const bool ok = Run(query) == 1;
        Unwire(query);
        return ok;
    }
    // Sends what spkt holds and waits for the answer.
    int Command(int aTimeoutMs = 4000) {
        TKVCmdMDB cmd;
        cmd.DelayTime = aTimeoutMs;
        Wire(cmd);
        const int r = Run(cmd);
        Unwire(cmd);
        return r;
    }
};

const MdlFirmware kFirmwares[] = {MdlFirmware::Classic, MdlFirmware::XL, MdlFirmware::V3};

} // namespace

TEST(SimLoggerMDL, ComesAsAnMdl00RecordingUpToThePresent) {
    for (MdlFirmware fw : kFirmwares) {
        SCOPED_TRACE(int(fw));
        SimRig rig(fw, 120);
        const uint32_t before = PcNowUTC();
        // Held at the present while it is queried, so that the counters and
        // the store are compared at one moment (the clock runs in the tests
        // below).
        rig.server.sim.cfg.fixedTime = rig.server.sim.Now();
        ASSERT_TRUE(rig.Query());
        const TKVTarget_MDLV2 &t = *rig.target;
        const MdlSim &sim = rig.server.sim;
        EXPECT_EQ(t.MAIN.iTypeID, 58);
        EXPECT_EQ(TypeIDToModelCode(t.MAIN.iTypeID), QStringLiteral("MDL00"));
        // Its files carry the letter "M": M/M<serial>/<counter>/.
        const QString dev = MakeDevFileName(0, t.MAIN.iTypeID, t.MAIN.iSerialID, t.READ.iRecCounter, 0, true, true);
        EXPECT_EQ(dev, QStringLiteral("AM4D2001.DEV"));
        EXPECT_EQ(DevFolderOfFileName(dev), QStringLiteral("M/M4D2"));
        // Recording, in UTC, with records to read.
        EXPECT_EQ(t.STATUS.iRecStatus, 5);
        EXPECT_TRUE(t.IsUTC());
        EXPECT_TRUE(t.STATUS.iFlags & 0x01);
        // Its clock is the PC's; its records end at the present.
        EXPECT_GE(t.TIME.Actual + 2, before);
        EXPECT_LE(t.TIME.Actual, PcNowUTC() + 1);
        EXPECT_GT(t.TIME.First, kViewerCutOff);
        EXPECT_EQ(t.TIME.Last, sim.RecordTime(size_t(sim.NumRecords() - 1)));
        EXPECT_LE(t.TIME.Last, t.TIME.Actual);
        EXPECT_GT(t.TIME.Last + sim.cfg.interval, t.TIME.Actual);
        EXPECT_EQ(t.TIME.Next, t.TIME.Last + sim.cfg.interval);
        // 120 records at the interval (one more when a minute began since
        // the logger was made).
        EXPECT_GE(t.TIME.Last - t.TIME.First, uint32_t(119) * sim.cfg.interval);
        EXPECT_EQ((t.TIME.Last - t.TIME.First) / sim.cfg.interval + 1, uint32_t(sim.NumRecords()));
    }
}

TEST(SimLoggerMDL, CurrentInputsReadZeroToTwentyMilliamps) {
    // A current input of a logger reads 0 mA with no current and its full
    // range at full scale; the loops of the demo carry 4 mA and more. Shown
    // through the library's value chain as the program shows them.
    for (MdlFirmware fw : kFirmwares) {
        SCOPED_TRACE(int(fw));
        SimRig rig(fw);
        rig.server.sim.cfg.fixedTime = rig.server.sim.Now();
        ASSERT_TRUE(rig.Query());
        const TKVTarget_MDLV2 &t = *rig.target;
        ASSERT_EQ(t.MAIN.iNumOfAI, 2);
        for (int n = 0; n < t.MAIN.iNumOfAI; ++n) {
            SCOPED_TRACE(n);
            const TSenMDL &ai = t.AI[size_t(n)];
            ASSERT_EQ(ai.SensorID, 224);
            EXPECT_EQ(ai.READ.sAliasUnit, QStringLiteral("mA"));
            const auto shown = [&ai](int32_t aDigits) {
                return ai.DigVal2EndVal(ai.READ.iModeID, ai.READ.iUnitID, aDigits);
            };
            EXPECT_NEAR(shown(0), 0.0, 1e-9);
            EXPECT_NEAR(shown(ai.Digits), ai.READ.dRangeMax, 1e-6);
            const double live = shown(int32_t(rig.server.sim.cfg.ai[size_t(n)].value));
            EXPECT_GE(live, 4.0 - 1e-6);
            EXPECT_LE(live, 20.0);
        }
    }
}

TEST(SimLoggerMDL, ClockRunsAndRecordsFollowIt) {
    MdlSim sim;
    limnoro::sim::MakeDemoLogger(sim, MdlFirmware::V3, 1, 1, 1, 10);
    auto &c = sim.cfg;
    // A clock that never steps back, also when the PC's clock does.
    const uint32_t t0 = sim.Now();
    c.clockOffset -= 3600;
    EXPECT_GE(sim.Now(), t0);
    c.clockOffset += 3600;

    // Held at the present, then moved on by three and a half intervals: the
    // running recording measured three times, at its interval.
    c.fixedTime = sim.Now();
    const int n0 = sim.NumRecords();
    const uint32_t last0 = sim.RecordTime(size_t(n0 - 1));
    c.fixedTime = last0 + 3 * c.interval + c.interval / 2;
    sim.Tick();
    ASSERT_EQ(sim.NumRecords(), n0 + 3);
    for (int k = 1; k <= 3; ++k)
        EXPECT_EQ(sim.RecordTime(size_t(n0 - 1 + k)), last0 + uint32_t(k) * c.interval);
    EXPECT_EQ(sim.NextTime(), last0 + 4 * c.interval);

    // Paused for an hour: no records; resumed, it measures from then on and
    // leaves the pause empty.
    limnoro::sim::MdlSimSession s;
    sim.Answer(s, 105, {'A', 'B'});
    EXPECT_EQ(c.recStatus, 6);
    c.fixedTime += 3600;
    sim.Tick();
    EXPECT_EQ(sim.NumRecords(), n0 + 3);
    sim.Answer(s, 104, {'A', 'B', 0, 0, 0, 0});
    EXPECT_EQ(c.recStatus, 5);
    EXPECT_EQ(sim.NumRecords(), n0 + 3); // the clock stands: nothing yet
    c.fixedTime += c.interval;
    sim.Tick();
    ASSERT_EQ(sim.NumRecords(), n0 + 5);
    EXPECT_EQ(sim.RecordTime(size_t(n0 + 3)), c.fixedTime - c.interval);
    EXPECT_EQ(sim.RecordTime(size_t(n0 + 4)), c.fixedTime);
}

namespace {
// Request 99: u8 0 kind | u16 2 user | u32 4 start (0 = at once) | u32 8
// stop | 12 text 16 name | u32 28 interval.
std::vector<uint8_t> ControlJob(uint32_t aStart, uint32_t aDelta) {
    std::vector<uint8_t> d(32, 0);
    d[0] = 1;
    const auto put32 = [&d](size_t p, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            d[p + size_t(i)] = uint8_t(v >> (8 * i));
    };
    put32(4, aStart);
    put32(8, 2147483647u);
    put32(28, aDelta);
    return d;
}

std::vector<uint32_t> TimesSince(const MdlSim &sim, int aFrom) {
    std::vector<uint32_t> t;
    for (int i = aFrom; i < sim.NumRecords(); ++i)
        t.push_back(sim.RecordTime(size_t(i)));
    return t;
}
} // namespace

// Control jobs sent to a running recording: one for at once replaces the
// active job and the queue and measures at its interval from then on; one
// for later waits until the clock reaches its start; deleting all jobs
// pauses the recording, as the program's question says.
TEST(SimLoggerMDL, ControlJobsOfARunningRecording) {
    MdlSim sim;
    limnoro::sim::MakeDemoLogger(sim, MdlFirmware::V3, 1, 1, 1, 10);
    auto &c = sim.cfg;
    limnoro::sim::MdlSimSession s;
    c.fixedTime = sim.Now();
    sim.Tick();
    ASSERT_EQ(c.recStatus, 5);
    ASSERT_EQ(c.interval, 60u);
    ASSERT_EQ(c.ctrl.size(), 2u);

    // At once, every 10 minutes.
    const uint32_t t0 = c.fixedTime;
    sim.Answer(s, 99, ControlJob(0, 600));
    ASSERT_EQ(c.ctrl.size(), 1u);
    EXPECT_EQ(c.activeCtrl, 0);
    EXPECT_EQ(c.interval, 600u);
    ASSERT_FALSE(c.log.empty());
    EXPECT_EQ(c.log.back().what, 1); // the new interval in the event log
    const int n0 = sim.NumRecords();
    c.fixedTime = t0 + 1300;
    sim.Tick();
    std::vector<uint32_t> t = TimesSince(sim, n0);
    ASSERT_GE(t.size(), 2u);
    EXPECT_LE(t[0], t0 + 600);
    for (size_t i = 1; i < t.size(); ++i)
        EXPECT_EQ(t[i] - t[i - 1], 600u) << i;

    // Every 2 minutes from a later start: appended, the 10 minutes go on
    // until then.
    const uint32_t start = c.fixedTime + 1000;
    sim.Answer(s, 99, ControlJob(start, 120));
    ASSERT_EQ(c.ctrl.size(), 2u);
    EXPECT_EQ(c.activeCtrl, 0);
    EXPECT_EQ(c.interval, 600u);
    const int n1 = sim.NumRecords();
    c.fixedTime = start + 250;
    sim.Tick();
    t = TimesSince(sim, n1);
    ASSERT_GE(t.size(), 3u);
    EXPECT_EQ(std::vector<uint32_t>(t.end() - 3, t.end()), (std::vector<uint32_t>{start, start + 120, start + 240}));
    for (size_t i = 0; i + 3 < t.size(); ++i)
        EXPECT_LT(t[i], start);
    EXPECT_EQ(c.activeCtrl, 1);
    EXPECT_EQ(c.interval, 120u);

    // A full buffer refuses a job for later, not one for at once.
    c.maxCtrl = 2;
    sim.Answer(s, 99, ControlJob(c.fixedTime + 5000, 300));
    EXPECT_EQ(c.ctrl.size(), 2u);
    sim.Answer(s, 99, ControlJob(0, 300));
    EXPECT_EQ(c.ctrl.size(), 1u);
    EXPECT_EQ(c.interval, 300u);

    // All jobs deleted: paused, nothing measured after.
    sim.Answer(s, 100, {});
    EXPECT_TRUE(c.ctrl.empty());
    EXPECT_EQ(c.recStatus, 6);
    EXPECT_EQ(c.log.back().what, 0);
    EXPECT_EQ(c.log.back().rest[0], 18);
    const int n2 = sim.NumRecords();
    c.fixedTime += 3600;
    sim.Tick();
    EXPECT_EQ(sim.NumRecords(), n2);
}

TEST(SimLoggerMDL, StatusPollsSeeTheClockRun) {
    SimRig rig(MdlFirmware::Classic, 5);
    ASSERT_TRUE(rig.Query());
    TKVStatusMDB st;
    st.Target = rig.target.get();
    rig.Wire(st);
    ASSERT_EQ(rig.Run(st), 1);
    const uint32_t first = rig.target->TIME.Actual;
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.server.sim.Now() > first; }, 30000));
    ASSERT_EQ(rig.Run(st), 1);
    EXPECT_GT(rig.target->TIME.Actual, first);
    EXPECT_LE(rig.target->TIME.Actual, first + 30);
}

TEST(SimLoggerMDL, NewRecordingKeepsItsNamesAndAdvancesTheCounter) {
    for (MdlFirmware fw : {MdlFirmware::Classic, MdlFirmware::V3}) {
        SCOPED_TRACE(int(fw));
        SimRig rig(fw, 50);
        ASSERT_TRUE(rig.Query());
        TKVTarget_MDLV2 &t = *rig.target;
        const int counter = t.READ.iRecCounter;
        const uint32_t programmed = rig.server.sim.Now();
        t.WRITE.iOptions = 1;
        t.WRITE.iMaskAI = 1;
        t.WRITE.iMaskDI = 0;
        t.WRITE.iMaskPB = 1;
        t.WRITE.Name = QStringLiteral("PUMPVERSUCH 3");
        t.WRITE.TS_Name = QStringLiteral("FELD SUED");
        t.WRITE.MP_Name = QStringLiteral("PEGEL 7");
        t.WRITE.CTRL[0].iOptions = 1;
        t.WRITE.CTRL[0].DELTA = 300;
        t.WRITE.CTRL[0].Name = QStringLiteral("5 min");
        TKVRecordMDB rec;
        rec.Target = &t;
        rec.User = QStringLiteral("XY");
        rec.SysTime = programmed;
        rig.Wire(rec);
        ASSERT_EQ(rig.Run(rec), 1);
        rig.Unwire(rec);

        ASSERT_TRUE(rig.Query());
        EXPECT_EQ(t.READ.Name, QStringLiteral("PUMPVERSUCH 3"));
        EXPECT_EQ(t.READ.TS_Name, QStringLiteral("FELD SUED"));
        EXPECT_EQ(t.READ.MP_Name, QStringLiteral("PEGEL 7"));
        EXPECT_EQ(t.READ.User, QStringLiteral("XY"));
        EXPECT_EQ(t.READ.iRecCounter, counter + 1);
        EXPECT_EQ(t.STATUS.iRecStatus, 5);
        // The new layout: one analog input and the first probe's sensors.
        EXPECT_EQ(t.READ.iRecSizeWithT, 4 + 2 * (1 + t.PB[0].NumOfSen));
        EXPECT_EQ(t.READ.iRecSizeWithT, rig.server.sim.RecSizeWithT());
        // The old records went with the old recording: what there is was
        // measured since the start, every 5 minutes.
        const MdlSim &sim = rig.server.sim;
        EXPECT_LE(sim.NumRecords(), 1);
        for (int i = 0; i < sim.NumRecords(); ++i)
            EXPECT_GE(sim.RecordTime(size_t(i)), programmed);
        EXPECT_EQ(sim.cfg.interval, 300u);
        // Its event log begins with the start and the interval.
        ASSERT_GE(sim.cfg.log.size(), 2u);
        EXPECT_EQ(sim.cfg.log[0].what, 0);
        EXPECT_EQ(sim.cfg.log[0].rest[0], 16);
        EXPECT_EQ(sim.cfg.log[1].what, 1);
        EXPECT_GE(sim.cfg.log[0].time, programmed);
        // Its files go to a folder of their own.
        EXPECT_NE(MakeDevFileName(2, t.MAIN.iTypeID, t.MAIN.iSerialID, t.READ.iRecCounter, 0, true, true),
                  MakeDevFileName(2, t.MAIN.iTypeID, t.MAIN.iSerialID, counter, 0, true, true));
    }
}

TEST(SimLoggerMDL, DatumKeepsBothParameters) {
    SimRig rig(MdlFirmware::Classic, 5);
    ASSERT_TRUE(rig.Query());
    TKVTarget_MDLV2 &t = *rig.target;
    const TSenMDL &s = t.PB[0].SEN[0];
    ASSERT_TRUE(s.IsPrsSensor());
    struct Case {
        const char *what;
        int32_t value;
        uint8_t unit;
        bool defined;
        double datumMetres;
    };
    const Case cases[] = {
        {"datum 3.5 m", 35000, 32, true, 3.5}, {"datum 0.8 m", 8000, 32, true, 0.8}, {"erased", 0, 0, false, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        MakeSenOptionWritePBMDL(rig.spkt, 0, 0, 0, 0, 0, c.value, c.unit, MDLV2::kSenOptKindParam, 0x5958);
        ASSERT_EQ(rig.Command(), 1);
        MakeCmdByteMDL(rig.spkt, MDLV2::kCmdSenOptRead, 0);
        ASSERT_EQ(rig.Command(), 1);
        ASSERT_TRUE(GetSenOptsMDL(rig.rpkt, t, 0, false));
        EXPECT_EQ(s.READ.bParamExist, c.defined);
        EXPECT_DOUBLE_EQ(s.READ.dParam1, c.value);
        if (!c.defined) {
            EXPECT_EQ(s.READ.dParam2, 0.0);
            continue;
        }
        // The second parameter: the level over the sensor when the datum
        // was taken, so that the datum row reads what was entered.
        const double level = s.SenVal2BasVal(s.UnitID, s.DigVal2SenVal(s.ValueDig));
        EXPECT_NEAR(s.READ.dParam2, level, 1.0);
        EXPECT_NEAR(s.DigVal2EndVal(2, 36, s.ValueDig), c.datumMetres, 0.0002);
    }
}

TEST(SimLoggerMDL, TextLogIsTextAndEventLogOfKnownKinds) {
    SimRig rig(MdlFirmware::XL, 1440);
    ASSERT_TRUE(rig.Query());
    limnoro::test::IsolatedHome home;
    TKVFileReadMDB fr;
    fr.Target = rig.target.get();
    fr.SourcePath = QStringLiteral("\\CompactFlash\\mdl\\log\\system.log");
    fr.DestPath = home.path("system.log");
    fr.PktSize = 512;
    rig.Wire(fr);
    ASSERT_EQ(rig.Run(fr), 1);
    rig.Unwire(fr);
    const QByteArray text = mdltest::readAll(fr.DestPath);
    ASSERT_FALSE(text.isEmpty());
    EXPECT_TRUE(text.endsWith("\r\n"));
    const QRegularExpression line(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d  [ -~]+$"));
    const QStringList lines = QString::fromLatin1(text.chopped(2)).split(QStringLiteral("\r\n"));
    EXPECT_GT(lines.size(), 20);
    QDateTime prevLine;
    for (const QString &l : lines) {
        EXPECT_TRUE(line.match(l).hasMatch()) << l.toStdString();
        const QDateTime at = QDateTime::fromString(l.left(19), QStringLiteral("dd.MM.yyyy HH:mm:ss"));
        EXPECT_TRUE(at.isValid() && (!prevLine.isValid() || at >= prevLine)) << l.toStdString();
        prevLine = at;
    }
    EXPECT_TRUE(text.contains("Recording started"));

    // Event log: actions of the recording, its interval, user texts; all
    // within the recording and in time order.
    const MdlSim &sim = rig.server.sim;
    ASSERT_FALSE(sim.cfg.log.empty());
    uint32_t prev = 0;
    for (const auto &it : sim.cfg.log) {
        EXPECT_TRUE(it.what == 0 || it.what == 1 || it.what == 2) << int(it.what);
        if (it.what == 0) {
            EXPECT_TRUE(it.rest[0] >= 16 && it.rest[0] <= 19) << int(it.rest[0]);
            EXPECT_EQ(LogActionToTextMDL(it.rest[0]).isEmpty(), false);
        }
        if (it.what == 1) {
            EXPECT_EQ(it.rest[0] | it.rest[1] << 8, 32);
        }
        EXPECT_GE(it.time, prev);
        EXPECT_GE(it.time, sim.RecordTime(0));
        EXPECT_LE(it.time, sim.Now());
        prev = it.time;
    }
}
