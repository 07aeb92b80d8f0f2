// The query through the real socket against the simulated logger: the image
// it fills equals the logger's configuration on every firmware generation.

#include "base/KVDecl.h"
#include "mdl/KVActionMDB.h"
#include "mdl/KVTarget_MDLV2.h"
#include "tests/mdl/MdlLinkRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using limnoro::sim::MdlFirmware;
using limnoro::sim::MdlSim;
using mdltest::LinkRig;

namespace {

// Runs a logger query over a live link to a simulated logger and compares the image it fills,
// field by field, with the simulator's configuration. A parameter table picks the firmware, the
// channel counts and the packet limit; for each row the test sets up the simulator, connects, runs
// the query and hands both sides to one comparison function. Expected values come from the
// simulator, so the image is seldom checked against itself. The simulator must be configured and
// its clock held before the query starts. At the end the log of sent commands shows which request
// path was taken.
QString Q(const std::string &s) { return QString::fromLatin1(s.c_str()); }

// Most checks are EXPECT_, so one run lists many differing fields. The ASSERT_ lines guard later
// indexing; when one fails it leaves this function only, and the calling test goes on.
void ExpectImageMatches(const MdlSim &sim, const TKVTarget_MDLV2 &t) {
    const auto &c = sim.cfg;
    EXPECT_EQ(t.MAIN.iTypeID, c.typeId);
    EXPECT_EQ(t.MAIN.iSerialID, c.serialId);
    EXPECT_EQ(t.MAIN.i64WinConID, static_cast<int64_t>(c.winConId));
    EXPECT_EQ(t.MAIN.sNameID, Q(c.nameId));
    EXPECT_EQ(t.MAIN.sVersion, Q(c.version));
    EXPECT_EQ(t.MAIN.sOSVersion, Q(c.osVersion));
    EXPECT_EQ(t.MAIN.iNumOfAI, int(c.ai.size()));
    EXPECT_EQ(t.MAIN.iNumOfDI, int(c.di.size()));
    EXPECT_EQ(t.MAIN.iNumOfPB, c.numPB);
    // Analog and digital outputs are expected only from V3; for the other generations the image
    // must hold 0 even if the configuration names some.
    const bool v3 = c.fw == MdlFirmware::V3;
    EXPECT_EQ(t.MAIN.bV3xx, v3);
    EXPECT_EQ(t.MAIN.iNumOfAO, v3 ? c.numAO : 0);
    EXPECT_EQ(t.MAIN.iNumOfDO, v3 ? c.numDO : 0);
    EXPECT_EQ(t.MAIN.iMaxMDLtoPCPktSize, c.maxMDLtoPC);
    EXPECT_EQ(t.MAIN.iMaxPCtoMDLPktSize, c.maxPCtoMDL);
    EXPECT_EQ(t.MAIN.sFLASH, Q(c.flash));
    EXPECT_EQ(t.MAIN.sLOG, Q(c.logDir));
    EXPECT_EQ(t.STATUS.iRecStatus, c.recStatus);
    // The logger's running clock as it answered, the counters of its store.
    EXPECT_LE(t.TIME.Actual, sim.Now());
    // Together with the check above this allows the image's clock to lag by up to 120 but never to
    // lead: with Now() at 1000, values from 880 to 1000 pass.
    EXPECT_GE(t.TIME.Actual + 120, sim.Now());
    // The last record has index NumRecords() - 1, which with an empty store would wrap to a huge
    // size_t.
    if (c.recStatus >= 2 && sim.NumRecords() > 0) {
        EXPECT_EQ(t.TIME.First, sim.RecordTime(0));
        EXPECT_EQ(t.TIME.Last, sim.RecordTime(size_t(sim.NumRecords() - 1)));
        EXPECT_EQ(t.TIME.Next, sim.NextTime());
        EXPECT_EQ(t.READ.iNumOfRec, sim.NumRecords());
    }
    EXPECT_EQ(t.MODEM.sPIN, Q(c.pin));
    EXPECT_EQ(t.MODEM.bUseModem, c.useModem);

    for (size_t n = 0; n < c.ai.size(); ++n) {
        // The same lines run for each channel, so the trace adds the channel number to a failure
        // message.
        SCOPED_TRACE("AI " + std::to_string(n));
        const TSenMDL &s = t.AI[n];
        const auto &a = c.ai[n];
        EXPECT_EQ(s.Group, kGroupAI);
        EXPECT_EQ(s.GroupIdx, int(n));
        EXPECT_EQ(s.SensorID, a.sensorId);
        EXPECT_EQ(s.UnitID, a.unitId);
        EXPECT_EQ(s.ByteOffset, sim.ByteOffsetAI(int(n)));
        EXPECT_EQ(s.Digits, a.digits);
        EXPECT_EQ(s.RangeMin, a.rangeMin);
        EXPECT_EQ(s.RangeMax, a.rangeMax);
        EXPECT_EQ(s.READ.sAlias, Q(a.alias));
        EXPECT_EQ(s.READ.sAliasUnit, Q(a.unitText));
        EXPECT_EQ(s.READ.iMedian, a.median);
        EXPECT_EQ(s.READ.iLen, a.len);
        EXPECT_EQ(s.READ.iPrec, a.prec);
        // These are the ends of the alias scale, apart from the integer limits of the input
        // compared above. A 4-20 mA input with an alias scale of 0 to 16 shows 12 mA as 8.
        EXPECT_DOUBLE_EQ(s.READ.dRangeMin, a.dRangeMin);
        EXPECT_DOUBLE_EQ(s.READ.dRangeMax, a.dRangeMax);
        EXPECT_EQ(s.ValueDig, int32_t(a.value));
        EXPECT_TRUE(s.IsRec);
    }
    for (size_t n = 0; n < c.di.size(); ++n) {
        SCOPED_TRACE("DI " + std::to_string(n));
        const TSenMDL &s = t.DI[n];
        EXPECT_EQ(s.Group, kGroupDI);
        EXPECT_EQ(s.SensorID, c.di[n].sensorId);
        EXPECT_EQ(s.ByteOffset, sim.ByteOffsetDI(int(n)));
        EXPECT_EQ(s.READ.sAlias, Q(c.di[n].alias));
        EXPECT_EQ(s.READ.sAliasON, Q(c.di[n].textOn));
        EXPECT_EQ(s.READ.sAliasOFF, Q(c.di[n].textOff));
        // Bit n of diStates is the state of input n: with binary 101, inputs 0 and 2 expect 1 and
        // input 1 expects 0.
        EXPECT_EQ(s.ValueDig, int32_t((c.diStates >> n) & 1u));
    }
    for (int i = 0; i < c.numPB; ++i) {
        SCOPED_TRACE("slot " + std::to_string(i));
        const TPbMDL &pb = t.PB[size_t(i)];
        const auto &sl = c.pbSlots[size_t(i)];
        EXPECT_EQ(pb.iTypeID, sl.typeId);
        EXPECT_EQ(pb.iSerialID, sl.serialId);
        // Type 0 marks an empty slot. Its type and serial number are still compared, the rest is
        // not.
        if (!sl.typeId)
            continue;
        EXPECT_EQ(pb.NumOfSen, int(sl.sensors.size()));
        EXPECT_EQ(pb.READ.Name, Q(sl.name));
        EXPECT_EQ(pb.READ.ROK, sl.rok);
        EXPECT_EQ(pb.READ.GOK, sl.gok);
        EXPECT_EQ(pb.READ.ROKUnit, sl.rokUnit);
        EXPECT_EQ(pb.READ.MediaDensity, sl.density);
        if (!v3) {
            EXPECT_EQ(pb.Battery, sl.battery);
            EXPECT_EQ(pb.BatteryVolt, sl.batteryVolt);
        }
        EXPECT_TRUE(pb.IsRec);
        // The pages draw the well from these two: the first level sensor.
        const auto prs = std::find_if(sl.sensors.begin(), sl.sensors.end(), [](const auto &x) {
            return x.sensorId == 16 || x.sensorId == 17 || x.sensorId == 32;
        });
        EXPECT_EQ(pb.PrsExist, prs != sl.sensors.end());
        // The index counts within the slot's own sensors and is -1 when none matches. For sensor
        // ids 48, 32, 16 it is 1, as 48 is not among the three ids and 32 comes first.
        EXPECT_EQ(pb.PrsSenIdx, prs != sl.sensors.end() ? int(prs - sl.sensors.begin()) : -1);
        for (size_t j = 0; j < sl.sensors.size(); ++j) {
            SCOPED_TRACE("sensor " + std::to_string(j));
            const TSenMDL &s = pb.SEN[j];
            const auto &x = sl.sensors[j];
            EXPECT_EQ(s.Group, kGroupPB);
            EXPECT_EQ(s.GroupIdx, i);
            EXPECT_EQ(s.GroupSubIdx, int(j));
            EXPECT_EQ(s.SensorID, x.sensorId);
            EXPECT_EQ(s.UnitID, x.unitId);
            EXPECT_EQ(s.ByteOffset, sim.ByteOffsetPB(i, int(j)));
            EXPECT_EQ(s.Digits, x.digits);
            EXPECT_EQ(s.RangeMin, x.rangeMin);
            EXPECT_EQ(s.RangeMax, x.rangeMax);
            EXPECT_EQ(s.READ.iUnitID, x.viewUnitId);
            EXPECT_EQ(s.READ.iPrec, x.prec);
            EXPECT_EQ(s.READ.bParamExist, x.paramUnitId != 0);
            EXPECT_DOUBLE_EQ(s.READ.dParam1, x.param1);
            if (x.paramUnitId) {
                // Compared with the slot's converted value in the same image, not with the
                // configuration: both must agree once the sensor has a parameter unit.
                EXPECT_DOUBLE_EQ(s.READ.dROK, pb.READ.ROKInBaseUnit);
            }
            EXPECT_EQ(s.ValueDig, int32_t(x.value));
            EXPECT_TRUE(s.IsRec);
        }
    }
    const TRecordMDL &r = t.READ;
    EXPECT_EQ(r.User, WordToUserID(c.recUser));
    EXPECT_EQ(r.iOptions, c.recOptions);
    EXPECT_EQ(r.iMaskAI, c.maskAI);
    EXPECT_EQ(r.iMaskDI, c.maskDI);
    EXPECT_EQ(r.iMaskPB, c.maskPB);
    EXPECT_EQ(r.Name, Q(c.recName));
    EXPECT_EQ(r.iRecSizeWithT, sim.RecSizeWithT());
    // Ties the reported record size to the one calculated from the filled image: a CalcRecSize()
    // of 20 requires 24 here.
    EXPECT_EQ(r.iRecSizeWithT, 4 + t.CalcRecSize());
    EXPECT_EQ(r.TS_Name, Q(c.tsName));
    EXPECT_EQ(r.MP_Name, Q(c.mpName));
    EXPECT_EQ(r.iNumOfRec, sim.NumRecords());
    EXPECT_EQ(t.TIME.First, sim.RecordTime(0));
    // A configured limit of 0 must appear in the image as 16.
    EXPECT_EQ(r.MaxCtrl, c.maxCtrl ? c.maxCtrl : 16);
    // Fatal, because the loop below indexes the image's jobs by the configuration's count.
    ASSERT_EQ(r.iNumOfCtrl, int(c.ctrl.size()));
    for (size_t k = 0; k < c.ctrl.size(); ++k) {
        SCOPED_TRACE("control job " + std::to_string(k));
        const TControlMDL &j = r.CTRL[k];
        EXPECT_EQ(j.iOptions, c.ctrl[k].kind);
        EXPECT_EQ(j.Name, Q(c.ctrl[k].name));
        EXPECT_EQ(j.Start, c.ctrl[k].start);
        EXPECT_EQ(j.Stop, c.ctrl[k].stop);
        // Kind 1 carries a single interval; the other kinds carry a table whose rows are pairs of
        // count and delta.
        if (c.ctrl[k].kind == 1) {
            EXPECT_EQ(j.DELTA, uint32_t(c.ctrl[k].delta));
        } else {
            ASSERT_EQ(j.TABLE.NumOfItem, int(c.ctrl[k].rows.size()));
            for (size_t q = 0; q < c.ctrl[k].rows.size(); ++q) {
                EXPECT_EQ(j.TABLE.Item[q].count, c.ctrl[k].rows[q].first);
                EXPECT_EQ(j.TABLE.Item[q].delta, c.ctrl[k].rows[q].second);
            }
        }
    }
    for (int p = 0; p < kDesktopTabs; ++p) {
        SCOPED_TRACE("page " + std::to_string(p));
        const auto &pg = c.pages[size_t(p)];
        const TKVDesktopTabs &tab = t.DESK.Tabs[size_t(p)];
        EXPECT_EQ(tab.Name, Q(pg.name));
        EXPECT_EQ(tab.IsVisible, pg.visible);
        for (int k = 0; k < kDesktopItems; ++k) {
            const TKVDesktopElem &e = tab.Items[size_t(k)];
            const auto &x = pg.elems[size_t(k)];
            // For a page that is absent, each element must have group 0 and its other fields are
            // not compared. The page's name and visibility were already checked above.
            if (!pg.present) {
                EXPECT_EQ(e.Group, 0);
                continue;
            }
            EXPECT_EQ(e.Group, x.group);
            EXPECT_EQ(e.GroupIdx, x.groupIdx);
            EXPECT_EQ(e.Top, x.top);
            EXPECT_EQ(e.Left, x.left);
            EXPECT_EQ(e.Header, Q(x.header));
            EXPECT_EQ(e.Reserved, x.group != 0);
            EXPECT_EQ(e.ColorBG, x.colors[0]);
            EXPECT_EQ(e.ColorHeader, x.colors[5]);
        }
    }
    // Only the first entry is compared in detail, so a configuration passed in here needs at least
    // one.
    ASSERT_EQ(t.GRAPHIC.fInitList.size(), c.graph.size());
    EXPECT_EQ(t.GRAPHIC.fInitList[0]->iGroup, c.graph[0][0]);
    EXPECT_EQ(t.GRAPHIC.fInitList[0]->iGroupSubIdx, -1);
}

// The table below fills these fields by position, so a change of their order must be made there
// too.
struct QueryCase {
    const char *name;
    MdlFirmware fw;
    bool useXL;
    uint16_t maxPkt; // 0: the firmware's own
    int ai, di, pb;
    uint8_t firstGroupCmd; // the first request after the modem settings
};

class QueryMDL : public ::testing::TestWithParam<QueryCase> {};

} // namespace

TEST_P(QueryMDL, FillsTheImageOfTheLogger) {
    const QueryCase &qc = GetParam();
    LinkRig rig;
    limnoro::sim::MakeDemoLogger(rig.server.sim, qc.fw, qc.ai, qc.di, qc.pb, 30);
    // Applied after the demo configuration is built and before connecting, so the query meets the
    // changed limit.
    if (qc.maxPkt)
        rig.server.sim.cfg.maxMDLtoPC = qc.maxPkt;
    // The clock held at the present while queried: its counters and store
    // are compared at one moment.
    rig.server.sim.cfg.fixedTime = rig.server.sim.Now();
    ASSERT_TRUE(rig.Connect());
    TKVQueryMDB q;
    q.Name = QStringLiteral("QueryMD");
    // The query borrows the target from the rig. Declared after the rig, it is destroyed first.
    q.Target = rig.target.get();
    q.UseXL = qc.useXL;
    rig.Wire(q);
    ASSERT_EQ(rig.Run(q), 1);
    EXPECT_TRUE(q.bMDLogActive);
    EXPECT_EQ(ActiveActionName, QStringLiteral("QueryMD"));
    ExpectImageMatches(rig.server.sim, *rig.target);
    // The path taken shows in the first request after the modem settings.
    const auto &cmds = rig.commandsSent;
    const auto modem = std::find(cmds.begin(), cmds.end(), 192);
    // Must precede the next check, since stepping past end() is undefined.
    ASSERT_NE(modem, cmds.end());
    ASSERT_NE(modem + 1, cmds.end());
    EXPECT_EQ(*(modem + 1), qc.firstGroupCmd);
}

// XL firmware is expected to use request 56 only when UseXL is set and the packet limit is above
// 1024: 1024 still gives 32, 1025 gives 56. V3 starts with 160, also without digital inputs. The
// names become part of the test names, so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(Firmware, QueryMDL,
                         ::testing::Values(QueryCase{"Classic", MdlFirmware::Classic, true, 0, 4, 3, 3, 32},
                                           QueryCase{"XL", MdlFirmware::XL, true, 0, 4, 20, 3, 56},
                                           QueryCase{"XLNotAllowed", MdlFirmware::XL, false, 0, 2, 2, 2, 32},
                                           QueryCase{"XLAtPacket1024", MdlFirmware::XL, true, 1024, 2, 2, 2, 32},
                                           QueryCase{"XLAtPacket1025", MdlFirmware::XL, true, 1025, 2, 2, 2, 56},
                                           QueryCase{"V3", MdlFirmware::V3, true, 0, 4, 3, 3, 160},
                                           QueryCase{"V3WithoutDI", MdlFirmware::V3, true, 0, 2, 0, 2, 160}),
                         [](const auto &info) { return std::string(info.param.name); });
