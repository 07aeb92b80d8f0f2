// The probe actions that program a probe, end to end against the simulated
// probe: recording, control job, sensor options, alarms, clock, and the
// single-request actions.

#include "tests/device/ProbeSimFixture.h"

#include "base/KVDecl_MDLV2.h"
#include "base/KVLocalization.h"
#include "base/KVValue.h"
#include "device/KVFiles.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cmath>

using namespace limnoro;
using limnoro::sim::SimFault;
using End = limnoro::sim::SimProbeLink::End;

namespace limnoro::test {

namespace {

// Commands the probe received from index `from` on, wake-ups aside.
std::vector<int> CommandsSince(const sim::SimProbe &p, size_t from) {
    // The clamp keeps the range valid: a start index beyond the end of the log gives an empty
    // list.
    return std::vector<int>(p.commandLog.begin() + static_cast<long>(std::min(from, p.commandLog.size())),
                            p.commandLog.end());
}

int CountOf(const std::vector<int> &v, int cmd) { return static_cast<int>(std::count(v.begin(), v.end(), cmd)); }

// Data of the last request with command cmd.
std::vector<uint8_t> LastRequest(const sim::SimProbe &p, int cmd) {
    // Testing i-- > 0 lets the unsigned index run down to 0 without wrapping. Both logs are read
    // with the same index, so entry i of requestLog has to belong to entry i of commandLog.
    for (size_t i = p.commandLog.size(); i-- > 0;)
        if (p.commandLog[i] == cmd)
            return p.requestLog[i];
    // The command was never received. The empty vector makes a size check fail, and U32 turns it
    // into 0.
    return {};
}

// Reads four bytes at offset o. A request that is too short gives 0, so it shows up as a failed
// comparison and not as a read past the end.
uint32_t U32(const std::vector<uint8_t> &d, size_t o) {
    return d.size() >= o + 4 ? BufferToCardinal(d.data(), static_cast<int>(o)) : 0;
}

// Fills the WRITE set with one control entry for channels 0 and 1 (mask 0x03). The entry carries
// an interval of 300 s as well as a table of three rows, and kind decides which of them the action
// sends: 1 the interval, 2 the table.
void NewRecording(TKVTarget &t, uint8_t kind) {
    t.ClearTargetData(t.WRITE);
    t.WRITE.sName = QStringLiteral("SPRING TEST");
    t.WRITE.MASK[0] = 0x03;
    t.WRITE.iOptions = 0;
    t.WRITE.iUser = 0x4241;
    TCtrl &e = t.WRITE.CTRL[0];
    e.iOptions = kind;
    e.sName = QStringLiteral("FIVE MIN");
    // Start 0 means at once; the action puts in the current time when it sends the entry.
    e.Start = 0;
    e.Stop = kCtrlOpenEnd;
    e.DELTA = 300;
    e.TABLE.NumOfItem = 3;
    e.TABLE.iOptions = 1;
    e.TABLE.Item[0] = {10, 60};
    e.TABLE.Item[1] = {20, 600};
    e.TABLE.Item[2] = {5, 3600};
    t.WRITE.iNumOfCtrl = 1;
    TInfo &i = t.WRITE.INFO;
    i.iGOKUnit = 36;
    i.iROKUnit = 36;
    i.iGOK = 5000;
    i.iROK = 5100;
    i.iMediaDensity = 999900;
    i.iAngle = 200;
    i.sTSName = QStringLiteral("SOUTH");
    i.sMPName = QStringLiteral("WELL 9");
}

} // namespace

// ---- recording ---------------------------------------------------------------

struct RecordCase {
    const char *name;
    bool doReset;
    uint8_t kind;
    bool utc;
    // Commands expected after the query, in this order: 97 carries the start time, 99 the control
    // entry, and 106 is the erase.
    std::vector<int> commands;
};

class RecordAction : public ProbeSimTest, public ::testing::WithParamInterface<RecordCase> {};

TEST_P(RecordAction, ProgramsTheProbe) {
    const RecordCase &rc = GetParam();
    // The query has to come first, because the action works on the image of the probe that it
    // fills. NewRecording then changes the WRITE set alone.
    ASSERT_TRUE(Query());
    NewRecording(target, rc.kind);
    if (rc.utc)
        target.WRITE.iOptions = 0x04;
    // Counter and log position are taken after the query, so its traffic stays out of the compared
    // command list.
    const uint16_t counterBefore = port.Snapshot().cfg.recCount;
    const size_t from = port.Snapshot().commandLog.size();
    TKVRecordPBB r;
    r.Target = &target;
    // Differs on purpose from the 0x4241 in the WRITE set: the probe has to end up with the user
    // given to the action.
    r.User = 0x5858;
    r.Credit = 3;
    r.DoReset = rc.doReset;
    ASSERT_EQ(link.Run(r, 60000), End::OK);
    const sim::SimProbe p = port.Snapshot();
    EXPECT_EQ(CommandsSince(p, from), rc.commands);
    EXPECT_EQ(p.cfg.recName, "SPRING TEST");
    EXPECT_EQ(p.cfg.channelMask, 0x03);
    EXPECT_EQ(p.cfg.recStatus, 5);
    EXPECT_EQ(p.cfg.recCount, counterBefore + 1);
    EXPECT_EQ(p.cfg.recUser, 0x5858);
    ASSERT_EQ(p.cfg.ctrl.size(), 1u);
    EXPECT_EQ(p.cfg.ctrl[0].kind, rc.kind);
    EXPECT_EQ(p.cfg.ctrl[0].name, "FIVE MIN");
    if (rc.kind == 1) {
        EXPECT_EQ(p.cfg.ctrl[0].delta, 300u);
    } else {
        // Three rows make 42 bytes. The table with two rows in the clock test makes 38, so each
        // row takes four bytes on top of a fixed part of 30.
        EXPECT_EQ(LastRequest(p, 99).size(), 42u);
        ASSERT_EQ(p.cfg.ctrl[0].items.size(), 3u);
        EXPECT_EQ(p.cfg.ctrl[0].items[1], (std::pair<uint16_t, uint16_t>{20, 600}));
    }
    EXPECT_EQ(p.cfg.gok, 5000);
    EXPECT_EQ(p.cfg.rok, 5100);
    EXPECT_EQ(p.cfg.density, 999900u);
    EXPECT_EQ(p.cfg.angle, 200);
    EXPECT_EQ(p.cfg.mpName, "WELL 9");
    // the start time is the PC's clock in the probe's time base
    const double start = U32(LastRequest(p, 97), 2);
    // The three seconds leave room for the time that passes between sending the request and this
    // comparison.
    EXPECT_NEAR(start, PcDevTime(rc.utc), 3.0);
}

// The lists differ by the 106 alone, which goes out before any programming, since an erase
// afterwards would take the new recording away. The name becomes part of the test name, so it has
// to be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Kinds, RecordAction,
                         ::testing::Values(RecordCase{"Interval", false, 1, false, {7, 97, 99, 113, 104}},
                                           RecordCase{"TableAfterErase", true, 2, false, {7, 106, 97, 99, 113, 104}},
                                           RecordCase{"IntervalInUtc", false, 1, true, {7, 97, 99, 113, 104}}),
                         [](const ::testing::TestParamInfo<RecordCase> &i) { return std::string(i.param.name); });

TEST_F(ProbeSimTest, RecordActionRefusesAnEntryWithoutARequestForm) {
    ASSERT_TRUE(Query());
    // Kind 3 is neither an interval nor a table. The action finds this out when it reaches the
    // entry, so 7 and 97 have already gone out, and nothing may follow them.
    NewRecording(target, 3);
    const size_t from = port.Snapshot().commandLog.size();
    TKVRecordPBB r;
    r.Target = &target;
    r.Credit = 3;
    EXPECT_EQ(link.Run(r, 30000), End::Error);
    EXPECT_EQ(CommandsSince(port.Snapshot(), from), (std::vector<int>{7, 97}));
}

TEST_F(ProbeSimTest, RecordActionStartsAgainFromTheWakeUpAfterARefusal) {
    ASSERT_TRUE(Query());
    NewRecording(target, 1);
    port.Locked([](sim::SimProbe &p) {
        // The probe refuses command 113 once and accepts it the next time.
        p.AddFault({SimFault::Nak, 113, 0, 1});
        return 0;
    });
    const size_t from = port.Snapshot().commandLog.size();
    TKVRecordPBB r;
    r.Target = &target;
    r.Credit = 3;
    ASSERT_EQ(link.Run(r, 60000), End::OK);
    // The whole sequence runs again, not just the refused 113. Command 104 appears once, at the
    // end of the pass that got through.
    EXPECT_EQ(CommandsSince(port.Snapshot(), from), (std::vector<int>{7, 97, 99, 113, 7, 97, 99, 113, 104}));
    EXPECT_EQ(link.resets, 1);
}

// After an erase and a new recording every value read "0" without a unit:
// the probe answered the alias reads with an output unit of 0, and the image
// took it. A probe keeps no alias set over an erase, and a unit the sensor's
// unit list does not know falls back to its default output set.
TEST_F(ProbeSimTest, ANewRecordingAfterAnEraseShowsItsValuesInUnits) {
    ASSERT_TRUE(Query());
    TKVCmdPBB erase;
    erase.DelayTime = 15000;
    // TKVCmdPBB sends the request that it finds in the link's send packet, so the packet has to be
    // built before Run.
    MakeCmdPBB(link.spkt, 106);
    ASSERT_EQ(link.Run(erase, 30000), End::OK);
    NewRecording(target, 1);
    // Takes in all four channels; the mask 0x03 from NewRecording would leave sensors 2 and 3 out
    // of the recording.
    target.WRITE.MASK[0] = 0x0F;
    TKVRecordPBB r;
    r.Target = &target;
    r.Credit = 3;
    ASSERT_EQ(link.Run(r, 60000), End::OK);

    // A new image is used so that nothing read before the erase can stand in for what the probe
    // reports now.
    TKVTarget fresh;
    ASSERT_TRUE(Query(fresh));
    ASSERT_EQ(fresh.iNumOfSen, 4);
    fresh.ConvertSensorPARAMToOUTPUT();
    for (int i = 0; i < fresh.iNumOfSen; ++i) {
        SCOPED_TRACE(i);
        TSensor &s = *fresh.SEN[size_t(i)];
        EXPECT_TRUE(s.READ.ALIAS.bIsDefault); // the alias went with the erase
        EXPECT_EQ(s.READ.OUTPUT.iUnitID, s.GetDefaultViewUnit());
        EXPECT_FALSE(UnitIDToSymbol(s.READ.OUTPUT.iUnitID).isEmpty());
        EXPECT_GT(s.DigitValToOutputVal(30000, 0), 0.0);
    }
    // The probe reports an alias set again once one is written.
    TSensor &temp = *fresh.SEN[1];
    temp.WRITE.ALIAS.sAlias = QStringLiteral("Water");
    temp.WRITE.OUTPUT.iUnitID = 59;
    temp.WRITE.OUTPUT.iPrec = 1;
    temp.WRITE.OUTPUT.iLen = 5;
    // The write action goes by this flag; without it the new alias would stay in the image and
    // never reach the probe.
    temp.WRITE.ALIAS.bIsChanged = true;
    TKVWriteSenOptPBB w;
    w.Target = &fresh;
    ASSERT_EQ(link.Run(w, 30000), End::OK);
    TKVTarget again;
    ASSERT_TRUE(Query(again));
    again.ConvertSensorPARAMToOUTPUT();
    EXPECT_EQ(again.SEN[1]->READ.ALIAS.sAlias, QStringLiteral("Water"));
    EXPECT_EQ(again.SEN[1]->READ.OUTPUT.iUnitID, 59);
    // Nothing was written for sensor 0, so it still shows its default unit: the fallback works per
    // sensor and not for the probe as a whole.
    EXPECT_EQ(again.SEN[0]->READ.OUTPUT.iUnitID, again.SEN[0]->GetDefaultViewUnit());
}

// ---- control job ----------------------------------------------------------------

TEST_F(ProbeSimTest, ControlActionReplacesTheRunningJob) {
    ASSERT_TRUE(Query());
    NewRecording(target, 2);
    // An entry with Start 0 is preceded by command 100, at priority 0 as well as 2. With a start
    // time of 200000, the 99 goes out alone.
    const struct {
        uint8_t priority;
        uint32_t start;
        std::vector<int> commands;
    } cases[] = {{0, 0, {100, 99}}, {2, 200000, {99}}, {2, 0, {100, 99}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.priority);
        target.WRITE.CTRL[0].Priority = c.priority;
        target.WRITE.CTRL[0].Start = c.start;
        const size_t from = port.Snapshot().commandLog.size();
        TKVControlPBB a;
        a.Target = &target;
        a.Credit = 2;
        // The PC time is taken on both sides of the run, so the moment the action puts into the
        // request has to lie between the two.
        const uint32_t before = PcDevTime(target.IsUTC());
        ASSERT_EQ(link.Run(a, 30000), End::OK);
        const uint32_t after = PcDevTime(target.IsUTC());
        EXPECT_EQ(CommandsSince(port.Snapshot(), from), c.commands);
        // Still a single entry after each pass: the new job takes the place of the old one and is
        // not added to it.
        ASSERT_EQ(port.Snapshot().cfg.ctrl.size(), 1u);
        EXPECT_EQ(port.Snapshot().cfg.ctrl[0].kind, 2);
        // "Immediately" reaches the probe as the moment it was sent, so the
        // job does not read back as starting with the recording.
        if (c.start != 0) {
            EXPECT_EQ(port.Snapshot().cfg.ctrl[0].start, c.start);
        } else {
            EXPECT_GE(port.Snapshot().cfg.ctrl[0].start, before);
            EXPECT_LE(port.Snapshot().cfg.ctrl[0].start, after);
        }
        // The moment sent must not find its way back into the image. With Start still 0, sending
        // the same job later means "at once" again and not a time long past.
        EXPECT_EQ(target.WRITE.CTRL[0].Start, c.start);
        EXPECT_EQ(port.Snapshot().cfg.recStatus, 5); // still recording
    }
}

// ---- sensor options ----------------------------------------------------------------

TEST_F(ProbeSimTest, WriteSensorOptionsSendsOnlyWhatChanged) {
    ASSERT_TRUE(Query());
    TSensor &prs = *target.SEN[0];
    TSensor &tmp = *target.SEN[1];
    TSensor &pump = *target.SEN[3];
    prs.iValueDig = 30000; // half the range: 100 kPa
    // The order is units, parameters, changed flag. The second unit, 16, reappears in byte 5 of
    // the request, while the second parameter, 0 here, is replaced by the current reading when the
    // set is sent.
    prs.WRITE.CALC = {{33, 16}, {2500, 0}, true};
    tmp.WRITE.CALC = {{51, 51}, {-3, 7}, true};
    tmp.WRITE.ALIAS.sAlias = QStringLiteral("Water temp");
    tmp.WRITE.OUTPUT.iUnitID = 51;
    tmp.WRITE.OUTPUT.iPrec = 1;
    tmp.WRITE.OUTPUT.iLen = 5;
    tmp.WRITE.ALIAS.bIsChanged = true;
    pump.WRITE.ALIAS.sAlias = QStringLiteral("Flow");
    pump.WRITE.ALIAS.sAliasUnit = QStringLiteral("l/s");
    pump.WRITE.ALIAS.iAliasMin = 0;
    pump.WRITE.ALIAS.iAliasMax = 80000;
    pump.WRITE.OUTPUT.bIsAbstich = true;
    pump.WRITE.ALIAS.bIsChanged = true;
    // the probe declines the first calculation set
    port.Locked([](sim::SimProbe &p) {
        // Refuses the first 58 only, which is the one for the pressure sensor.
        p.AddFault({SimFault::Nak, 58, 0, 1});
        return 0;
    });
    const size_t from = port.Snapshot().commandLog.size();
    TKVWriteSenOptPBB w;
    w.Target = &target;
    w.User = 0x4241;
    ASSERT_EQ(link.Run(w, 30000), End::OK);
    const sim::SimProbe p = port.Snapshot();
    const std::vector<int> cmds = CommandsSince(p, from);
    // The calculation sets go first, then the aliases: 62 for the temperature sensor, 63 for the
    // analog input. The second 58 belongs to the temperature sensor; the refused one is not
    // repeated within this run.
    EXPECT_EQ(cmds, (std::vector<int>{58, 58, 62, 63}));
    // first write of each pass carries 0, later writes 1; a NAK does not count
    std::vector<std::vector<uint8_t>> reqs(p.requestLog.begin() + static_cast<long>(from), p.requestLog.end());
    // Byte 2 is the sensor index and byte 3 the marker. After the refusal, the temperature sensor
    // still counts as the first write and carries 0; the alias pass begins at 0 again, and its
    // second request carries 1.
    EXPECT_EQ(reqs[0][2], 0);
    EXPECT_EQ(reqs[0][3], 0);
    EXPECT_EQ(reqs[1][2], 1);
    EXPECT_EQ(reqs[1][3], 0);
    EXPECT_EQ(reqs[2][3], 0);
    EXPECT_EQ(reqs[3][3], 1);
    // the pressure sensor's TWO is its current reading in Pa
    const double kPa = 100.0;
    EXPECT_NEAR(static_cast<int32_t>(U32(reqs[0], 10)), kPa * 1000.0, 1.0);
    EXPECT_EQ(reqs[0][5], 16);
    EXPECT_TRUE(prs.WRITE.CALC.bIsChanged); // declined: sent again next time
    EXPECT_FALSE(tmp.WRITE.CALC.bIsChanged);
    EXPECT_FALSE(tmp.WRITE.ALIAS.bIsChanged);
    EXPECT_FALSE(pump.WRITE.ALIAS.bIsChanged);
    EXPECT_EQ(p.cfg.sensors[1].calcParam[0], -3);
    EXPECT_EQ(p.cfg.sensors[1].alias, "Water temp");
    // The length 5 stands in the upper half and the one decimal in the lower half, which makes
    // 0x51. Bit 0x08 holds bIsAbstich, checked below for the analog input.
    EXPECT_EQ(p.cfg.sensors[1].displayFormat, 0x51);
    EXPECT_EQ(p.cfg.sensors[3].alias, "Flow");
    EXPECT_EQ(p.cfg.sensors[3].aliasUnit, "l/s");
    EXPECT_EQ(p.cfg.sensors[3].aliasMax, 80000);
    EXPECT_EQ(p.cfg.sensors[3].displayFormat & 0x08, 0x08);

    // nothing changed: nothing sent after the wake-up
    const size_t again = p.commandLog.size();
    // The refused set is still marked as changed and would be sent again, so the flag is cleared
    // by hand to get a run with nothing to write.
    prs.WRITE.CALC.bIsChanged = false;
    ASSERT_EQ(link.Run(w, 30000), End::OK);
    EXPECT_TRUE(CommandsSince(port.Snapshot(), again).empty());
}

TEST_F(ProbeSimTest, ReadSensorOptionsRefreshesTheReadSets) {
    ASSERT_TRUE(Query());
    port.Locked([](sim::SimProbe &p) {
        p.cfg.sensors[0].alias = "Renamed";
        p.cfg.sensors[0].calcParam[0] = 777;
        p.cfg.sensors[3].hasAlias = false; // NAK for the analog alias
        return 0;
    });
    TKVReadSenOptPBB r;
    r.Target = &target;
    // Reads that the probe declines do not make the action fail. It ends with OK and empties the
    // sets concerned, as the checks for sensors 3 and 1 show.
    ASSERT_EQ(link.Run(r, 30000), End::OK);
    EXPECT_EQ(target.SEN[0]->READ.ALIAS.sAlias, QStringLiteral("Renamed"));
    EXPECT_EQ(target.SEN[0]->READ.CALC.iParam[0], 777);
    EXPECT_TRUE(target.SEN[3]->READ.ALIAS.sAlias.isEmpty());
    EXPECT_EQ(target.SEN[1]->READ.CALC.iUnitID[0], 0); // declined: cleared
    EXPECT_DOUBLE_EQ(target.SEN[2]->READ.PARAM.dAngle, target.READ.INFO.dAngle);
}

// ---- alarms ---------------------------------------------------------------------

TEST_F(ProbeSimTest, WriteAlarmSendsTheSettingsAndSwitchesThemOn) {
    ASSERT_TRUE(Query());
    TSensorAlarmSet &a = target.SEN[2]->WRITE.ALARM;
    // Starts from an empty set, so the upper limit is the only one defined.
    a = TSensorAlarmSet{};
    a.iUnitID = 67;
    a.iModeID = 0;
    a.iOptions = 0x0A;
    a.iHigh = 1800;
    a.bIsHighDefined = true;
    a.bIsHighEnabled = true;
    a.iRepMode = 2;
    a.iRepTime = 900;
    // EnableNow decides whether 180 follows the settings in 177. Without it the limits are written
    // but not switched on.
    const struct {
        bool enableNow;
        std::vector<int> commands;
    } cases[] = {{true, {177, 180}}, {false, {177}}};
    for (const auto &c : cases) {
        const size_t from = port.Snapshot().commandLog.size();
        TKVWriteAlarmPBB w;
        w.LimnTarget = &target;
        w.SenIndex = 2;
        w.EnableNow = c.enableNow;
        w.Credit = 2;
        ASSERT_EQ(link.Run(w, 30000), End::OK);
        EXPECT_EQ(CommandsSince(port.Snapshot(), from), c.commands);
    }
    const sim::SimProbe p = port.Snapshot();
    EXPECT_EQ(p.cfg.sensors[2].alarmHigh, 1800);
    EXPECT_EQ(p.cfg.sensors[2].repTime, 900);
    // The second pass sends no 180, so this is the request from the first one; byte 2 is the
    // sensor index.
    EXPECT_EQ(LastRequest(p, 180), (std::vector<uint8_t>{0, 0, 2, 8}));

    // a sensor without limits: nothing after the wake-up
    target.SEN[1]->WRITE.ALARM = TSensorAlarmSet{};
    const size_t from = p.commandLog.size();
    TKVWriteAlarmPBB w;
    w.LimnTarget = &target;
    w.SenIndex = 1;
    ASSERT_EQ(link.Run(w, 30000), End::OK);
    EXPECT_TRUE(CommandsSince(port.Snapshot(), from).empty());
}

TEST_F(ProbeSimTest, ReadAlarmReadsPresetsAndEverySensor) {
    ASSERT_TRUE(Query());
    // GetMultiSN alone is not enough: type 9 still gets one 176 for each of the four sensors,
    // while type 3 is served by a single one. If the probe declines the presets in 182, no sensor
    // is read, yet the action ends with OK.
    const struct {
        const char *name;
        uint8_t type;
        bool multi;
        bool presetsNak;
        std::vector<int> commands;
    } cases[] = {
        {"one by one", 9, true, false, {182, 176, 176, 176, 176}},
        {"all at once on a type 3", 3, true, false, {182, 176}},
        {"presets declined", 9, false, true, {182}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        port.Locked([&](sim::SimProbe &p) {
            p.cfg.alarmPresetsNak = c.presetsNak;
            p.cfg.sensors[0].alarmHigh = 4321;
            return 0;
        });
        // The type is changed in the image and not in the simulated probe, since the action picks
        // its way of reading from the image.
        target.MAIN.iTypeID = c.type;
        // Cleared first, so the 4321 checked below can come from this read alone.
        target.SEN[0]->READ.ALARM.iHigh = 0;
        const size_t from = port.Snapshot().commandLog.size();
        TKVReadAlarmPBB r;
        r.LimnTarget = &target;
        r.GetMultiSN = c.multi;
        r.Credit = 2;
        ASSERT_EQ(link.Run(r, 30000), End::OK);
        EXPECT_EQ(CommandsSince(port.Snapshot(), from), c.commands);
        if (!c.presetsNak) {
            EXPECT_EQ(target.SEN[0]->READ.ALARM.iHigh, 4321);
            EXPECT_EQ(target.READ.ALARM.PulseWidth, 4000);
        }
    }
    // Without the option in the image the action gives up by itself: it ends with an error before
    // any command is sent.
    target.MAIN.iHW_OPT_1 = 0; // no alarm option
    TKVReadAlarmPBB r;
    r.LimnTarget = &target;
    const size_t from = port.Snapshot().commandLog.size();
    EXPECT_EQ(link.Run(r, 5000), End::Error);
    EXPECT_TRUE(CommandsSince(port.Snapshot(), from).empty());
}

// ---- clock ------------------------------------------------------------------------

class ClockAction : public ProbeSimTest {
protected:
    void SetUp() override {
        records = 80;
        ProbeSimTest::SetUp();
        // two sensors, both with alarms, which the clock action rewrites
        port.Locked([](sim::SimProbe &p) {
            // Cuts the list to three and removes the middle one, so the former sensors 0 and 2
            // become 0 and 1. The mask 0x03 has to match these two.
            p.cfg.sensors.resize(3);
            p.cfg.sensors.erase(p.cfg.sensors.begin() + 1);
            p.cfg.channelMask = 0x03;
            // The old records belong to the former set of sensors. They are therefore dropped and
            // filled in again once the sensor list and the mask are final.
            p.records.clear();
            p.logItems.clear();
            p.FillHistory(80, 100000, 60, 9);
            p.cfg.sensors[0].liveValue = 30000;
            p.cfg.recName = "AUTUMN RUN"; // the probe keeps names in upper case
            return 0;
        });
    }

    // Runs the clock action after a query and a value poll, as the program
    // does; returns its messages.
    End RunClock(QString &messages, TKVRtcPBB &rtc) {
        // EXPECT is used because the ASSERT macros return without a value and cannot stand in a
        // function that returns End.
        EXPECT_TRUE(Query());
        TKVValuePBB v;
        v.Target = &target;
        v.SerialID = port.Snapshot().cfg.serialId;
        EXPECT_EQ(link.Run(v, 20000), End::OK);
        // Taken after the query and the poll but before the clock action; ExpectProbeAsBefore
        // compares with this copy.
        before = port.Snapshot().cfg;
        rtc.LimnTarget = &target;
        rtc.FileDTA = &dta;
        rtc.FileLOG = &log;
        rtc.Credit = 3;
        rtc.User = 0x4241;
        dta.SetPath(home.path("clock.KDL"));
        log.SetPath(home.path("clock.LOG"));
        // Has to be taken before the run, because the erase empties the memory of the probe. The
        // data file is compared with these bytes afterwards.
        dataBefore = Bytes(port.Snapshot().records);
        // The pieces of text are joined without separators, so the tests look for parts of the
        // whole. The callback holds a reference, so messages has to outlive rtc; the tests declare
        // it first for that reason.
        rtc.OnActionMessage = [&](TKVAction *, const QString &t) { messages += t; };
        // Marked last, so the commands of the query and the poll are not counted with those of the
        // clock action.
        from = port.Snapshot().commandLog.size();
        return link.Run(rtc, 90000);
    }

    // Needs a RunClock before it, which fills the copy to compare with. The recording counter has
    // to be the same although the action starts a new recording, which adds one; the action sets
    // it one lower beforehand to make up for this. The start time of the control entry is not
    // compared.
    void ExpectProbeAsBefore() {
        const sim::SimProbeConfig &c = port.Snapshot().cfg;
        EXPECT_EQ(c.recName, before.recName);
        EXPECT_EQ(c.channelMask, before.channelMask);
        EXPECT_EQ(c.recOptions, before.recOptions);
        EXPECT_EQ(c.recCount, before.recCount);
        EXPECT_EQ(c.recStatus, 5);
        // Leaves the function if the entry is missing, since the lines below read ctrl[0].
        ASSERT_EQ(c.ctrl.size(), 1u);
        EXPECT_EQ(c.ctrl[0].kind, before.ctrl[0].kind);
        EXPECT_EQ(c.ctrl[0].delta, before.ctrl[0].delta);
        EXPECT_EQ(c.ctrl[0].items, before.ctrl[0].items);
        EXPECT_EQ(c.ctrl[0].stop, before.ctrl[0].stop);
        EXPECT_EQ(c.ctrl[0].name, before.ctrl[0].name);
        EXPECT_EQ(c.gok, before.gok);
        EXPECT_EQ(c.rok, before.rok);
        EXPECT_EQ(c.density, before.density);
        EXPECT_EQ(c.angle, before.angle);
        EXPECT_EQ(c.mpName, "WELL 12"); // names come back as the image holds them
        for (size_t i = 0; i < c.sensors.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(c.sensors[i].alias, before.sensors[i].alias);
            EXPECT_EQ(c.sensors[i].outUnitId, before.sensors[i].outUnitId);
            EXPECT_EQ(c.sensors[i].displayFormat, before.sensors[i].displayFormat);
            EXPECT_EQ(c.sensors[i].alarmOptions, before.sensors[i].alarmOptions);
            EXPECT_EQ(c.sensors[i].alarmLow, before.sensors[i].alarmLow);
            EXPECT_EQ(c.sensors[i].alarmHigh, before.sensors[i].alarmHigh);
            EXPECT_EQ(c.sensors[i].repTime, before.sensors[i].repTime);
        }
    }

    // The datum of the pressure sensor (ONE + TWO in the base unit) now and
    // as it was, through a fresh sensor-option read.
    void ExpectDatumAsBefore(double datumBefore) {
        TKVReadSenOptPBB r;
        r.Target = &target;
        ASSERT_EQ(link.Run(r, 30000), End::OK);
        const TParamSet &ps = target.SEN[0]->READ.PARAM;
        // The sum is what counts, as ONE and TWO may each have changed. One millimetre of water is
        // about 9.8 Pa; with 1 Pa for rounding that makes 10.8, so 12 is just wide enough.
        EXPECT_NEAR(ps.dParamONEbase + ps.dParamTWObase, datumBefore, 12.0); // within 1 mm and 1 Pa
    }

    sim::SimProbeConfig before;
    QByteArray dataBefore;
    // Index of the first command of the clock action in the log; before RunClock it is 0 and would
    // take in the whole log.
    size_t from = 0;
    TKVFileDTA dta;
    TKVFileLOG log;
};

TEST_F(ClockAction, CorrectsAProbe12SecondsSlowAndKeepsItsSettings) {
    port.Locked([](sim::SimProbe &p) {
        // A negative offset puts the clock of the probe behind that of the PC.
        p.cfg.clockOffset = -12;
        return 0;
    });
    CachedLanguage = kLangEnglish;
    QString messages;
    TKVRtcPBB rtc;
    // A query of its own, because the datum has to be known before RunClock erases and reprograms
    // the probe.
    ASSERT_TRUE(Query());
    const double datumBefore = target.SEN[0]->READ.PARAM.dParamONEbase + target.SEN[0]->READ.PARAM.dParamTWObase;
    ASSERT_EQ(RunClock(messages, rtc), End::OK) << messages.toStdString();
    // Both 12 and 13 are right: the two clocks are read one after the other, and a second may tick
    // over in between.
    EXPECT_TRUE(messages.contains(QStringLiteral("The RTC of the probe is 12s too slow\r\n")) ||
                messages.contains(QStringLiteral("The RTC of the probe is 13s too slow\r\n")))
        << messages.toStdString();
    EXPECT_TRUE(messages.endsWith(QStringLiteral("RTC adjustment completed successfully")));
    EXPECT_NEAR(static_cast<double>(port.Snapshot().Now()), static_cast<double>(PcDevTime(false)), 1.0);
    // the outstanding data were read before the erase
    EXPECT_EQ(FileBytes(dta.Path()), dataBefore);
    const std::vector<int> cmds = CommandsSince(port.Snapshot(), from);
    EXPECT_EQ(CountOf(cmds, 106), 1);
    EXPECT_EQ(CountOf(cmds, 177), 2); // both sensors' alarms
    ExpectProbeAsBefore();
    ExpectDatumAsBefore(datumBefore);
}

// The erase takes every sensor's alarm; a probe of three sensors gets all
// three back, not only the first two.
TEST_F(ClockAction, GivesEverySensorItsAlarmBack) {
    port.Locked([](sim::SimProbe &p) {
        p.cfg.clockOffset = -12;
        // The copy goes between the two sensors, so the former last one moves to index 2. It gets
        // limits of its own, 250 and 1750, so that alarms written back to the wrong sensor show up
        // in the comparison.
        sim::SimSensor second = p.cfg.sensors[1];
        second.serialId = 705;
        second.alarmOptions = 0x0D;
        second.alarmLow = 250;
        second.alarmHigh = 1750;
        p.cfg.sensors.insert(p.cfg.sensors.begin() + 1, second);
        p.cfg.channelMask = 0x07;
        p.records.clear();
        p.FillHistory(80, 100000, 60, 9);
        return 0;
    });
    CachedLanguage = kLangEnglish;
    QString messages;
    TKVRtcPBB rtc;
    ASSERT_EQ(RunClock(messages, rtc), End::OK) << messages.toStdString();
    // The messages count from 1, so "sensor 3" is index 2, the one after the first two.
    EXPECT_TRUE(messages.contains(QStringLiteral("Setting alarm for sensor 3 "))) << messages.toStdString();
    EXPECT_EQ(CountOf(CommandsSince(port.Snapshot(), from), 177), 3);
    ExpectProbeAsBefore();
}

TEST_F(ClockAction, LeavesAProbeInSyncUntouched) {
    CachedLanguage = kLangEnglish;
    const QString inSync = QStringLiteral("Both clocks are running in sync.\r\nNo RTC adjustment required.\r\n");
    QString messages;
    // The probe's clock and the PC's are read a few milliseconds apart; when
    // a second boundary falls in between they differ by 1 s and the probe is
    // (rightly) adjusted, after which both agree. Look again then.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Without this, the text of an earlier attempt could decide the check.
        messages.clear();
        TKVRtcPBB rtc;
        ASSERT_EQ(RunClock(messages, rtc), End::OK);
        if (messages.contains(inSync))
            break;
        // A difference of one second is the only one that allows another attempt; any other ends
        // the test.
        ASSERT_TRUE(messages.contains(QStringLiteral(" 1s too "))) << messages.toStdString();
    }
    EXPECT_TRUE(messages.contains(inSync)) << messages.toStdString();
    const std::vector<int> cmds = CommandsSince(port.Snapshot(), from);
    EXPECT_EQ(CountOf(cmds, 106), 0);
    // Command 16 asks for the status. A run that finds the clocks equal ends with it and goes on
    // to neither erase nor reprogramming.
    EXPECT_EQ(cmds.back(), 16);
}

TEST_F(ClockAction, RetriesTheCounterOnceAndRestoresItExactly) {
    port.Locked([](sim::SimProbe &p) {
        p.cfg.clockOffset = 40;
        // Refuses the command that sets the recording counter once, so the action has to send it a
        // second time.
        p.AddFault({SimFault::Nak, 102, 0, 1});
        return 0;
    });
    QString messages;
    TKVRtcPBB rtc;
    ASSERT_EQ(RunClock(messages, rtc), End::OK) << messages.toStdString();
    const std::vector<int> cmds = CommandsSince(port.Snapshot(), from);
    EXPECT_EQ(CountOf(cmds, 102), 2);
    // The value sent is one lower than before, because starting the recording adds one again. It
    // takes two bytes, the low one first; the fixed 0 for the high byte holds as long as the
    // counter is at most 256.
    EXPECT_EQ(LastRequest(port.Snapshot(), 102), (std::vector<uint8_t>{static_cast<uint8_t>(before.recCount - 1), 0}));
    EXPECT_EQ(port.Snapshot().cfg.recCount, before.recCount);
}

TEST_F(ClockAction, ReprogramsATableEntryAsATable) {
    port.Locked([](sim::SimProbe &p) {
        p.cfg.clockOffset = -30;
        sim::SimCtrlEntry e;
        e.kind = 2;
        e.name = "TABLE";
        e.items = {{10, 60}, {100, 3600}};
        p.cfg.ctrl = {e};
        return 0;
    });
    QString messages;
    TKVRtcPBB rtc;
    ASSERT_EQ(RunClock(messages, rtc), End::OK) << messages.toStdString();
    // Two rows of four bytes and the fixed 30 make 38. An interval sent in place of the table
    // would not have this length.
    EXPECT_EQ(LastRequest(port.Snapshot(), 99).size(), 38u);
    ExpectProbeAsBefore();
}

TEST_F(ClockAction, RetriesAFailedWriteAfterTheEraseInsteadOfStartingOver) {
    port.Locked([](sim::SimProbe &p) {
        p.cfg.clockOffset = -20;
        // Both unanswered commands come after the erase, when the old settings exist in the image
        // alone. The action has to repeat the single write, since going back to the start would
        // erase the probe again.
        p.AddFault({SimFault::Silence, 62, 0, 1});
        p.AddFault({SimFault::Silence, 177, 0, 1});
        return 0;
    });
    QString messages;
    TKVRtcPBB rtc;
    ASSERT_EQ(RunClock(messages, rtc), End::OK) << messages.toStdString();
    const std::vector<int> cmds = CommandsSince(port.Snapshot(), from);
    EXPECT_EQ(CountOf(cmds, 106), 1); // not erased twice
    EXPECT_EQ(CountOf(cmds, 62), 3);  // two sensors, one retry
    EXPECT_EQ(CountOf(cmds, 177), 3);
    ExpectProbeAsBefore();
}

TEST_F(ClockAction, HandlesAProbeWithoutPressureSensor) {
    port.Locked([](sim::SimProbe &p) {
        p.cfg.clockOffset = -15;
        p.cfg.sensors[0].sensorId = 48; // temperature instead of pressure
        return 0;
    });
    QString messages;
    TKVRtcPBB rtc;
    ASSERT_EQ(RunClock(messages, rtc), End::OK) << messages.toStdString();
    // Command 58 writes a calculation set. Without a pressure sensor there is no datum to restore,
    // so none may be sent.
    EXPECT_EQ(CountOf(CommandsSince(port.Snapshot(), from), 58), 0);
    ExpectProbeAsBefore();
}

// ---- small actions ----------------------------------------------------------------

TEST_F(ProbeSimTest, CommandActionTakesNakOnlyWhereTheAnswerIsNotEvaluated) {
    const struct {
        const char *name;
        // The request is made by a function because it has to go into the link's send packet just
        // before each run.
        std::function<void(TKVPktOUT &)> build;
        bool nak;
        End end;
    } cases[] = {
        {"start answered by ACK", [](TKVPktOUT &p) { MakeRecStartPBB(p, 1, 0); }, false, End::OK},
        {"status answered by a packet", [](TKVPktOUT &p) { MakeCmdPBB(p, 16); }, false, End::OK},
        {"start refused", [](TKVPktOUT &p) { MakeRecStartPBB(p, 1, 0); }, true, End::Error},
        {"erase refused", [](TKVPktOUT &p) { MakeCmdPBB(p, 106); }, true, End::Error},
        {"user text, any answer", [](TKVPktOUT &p) { MakeUserTextPBB(p, 1, "checked"); }, true, End::OK},
        {"suspend, any answer", [](TKVPktOUT &p) { MakeRecSuspendPBB(p, 1); }, true, End::OK},
        {"alarm reset, any answer", [](TKVPktOUT &p) { MakeAlarmResetPBB(p, 1, 0); }, true, End::OK},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        port.Locked([&](sim::SimProbe &p) {
            // The refusal below is set with a count of -1 and goes on for as long as it is set, so
            // it has to be removed before the next case.
            p.ClearFaults();
            if (c.nak)
                p.AddFault({SimFault::Nak, -1, 0, -1});
            return 0;
        });
        TKVCmdPBB cmd;
        cmd.DelayTime = 2000;
        cmd.Credit = 2;
        c.build(link.spkt);
        EXPECT_EQ(link.Run(cmd, 20000), c.end);
    }
    // A single entry shows that the text was sent once: the refusal counts as an answer, and the
    // Credit of 2 is not spent on a second try.
    EXPECT_EQ(port.Snapshot().userTexts, (std::vector<std::string>{"checked"}));
}

TEST_F(ProbeSimTest, SuspendAndResumeThroughSingleRequests) {
    // The order matters, as each step works on the state the one before has left: resume needs a
    // suspended recording, and the erase comes last because it takes the recording away. Status 6
    // is suspended, 5 recording, and 1 what remains after the erase.
    const struct {
        const char *name;
        std::function<void(TKVPktOUT &)> build;
        uint8_t status;
    } steps[] = {
        {"suspend", [](TKVPktOUT &p) { MakeRecSuspendPBB(p, 1); }, 6},
        {"resume", [](TKVPktOUT &p) { MakeRecStartPBB(p, 1, 0); }, 5},
        {"counter", [](TKVPktOUT &p) { MakeRecCounterPBB(p, 77); }, 5},
        {"erase", [](TKVPktOUT &p) { MakeCmdPBB(p, 106); }, 1},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.name);
        TKVCmdPBB cmd;
        cmd.DelayTime = 2000;
        s.build(link.spkt);
        ASSERT_EQ(link.Run(cmd, 10000), End::OK);
        EXPECT_EQ(port.Snapshot().cfg.recStatus, s.status);
    }
    // The counter was set before the erase and outlasts it, while the records are gone.
    EXPECT_EQ(port.Snapshot().cfg.recCount, 77);
    EXPECT_EQ(port.Snapshot().NumRecords(), 0);
    // a probe without a recording refuses the start
    TKVCmdPBB cmd;
    MakeRecStartPBB(link.spkt, 1, 0);
    EXPECT_EQ(link.Run(cmd, 10000), End::Error);
}

TEST_F(ProbeSimTest, DelayAndWakeUpActionsEndOnTheirTimer) {
    TKVDelayPBB d;
    d.DelayTime = 300;
    QElapsedTimer t;
    t.start();
    ASSERT_EQ(link.Run(d, 5000), End::OK);
    EXPECT_GE(t.elapsed(), 280); // timers may fire a little early
    TKVWakeUpPBB w;
    w.DelayTime = 200;
    // Read before the wake-up, so the difference below holds its bytes alone.
    const uint64_t in = port.bytesIn;
    ASSERT_EQ(link.Run(w, 5000), End::OK);
    QElapsedTimer settle;
    settle.start();
    // The action ends on its timer, when bytes may still be on their way. The event loop has to
    // run for them to arrive, and two seconds limit the wait if they do not.
    while (port.bytesIn < in + 100 && settle.elapsed() < 2000)
        QCoreApplication::processEvents();
    EXPECT_EQ(port.bytesIn, in + 100); // the wake-up burst
}

} // namespace limnoro::test

namespace limnoro::test {

TEST_F(ClockAction, EndsWithAnErrorWhenTheProbeStopsAnsweringAfterTheErase) {
    CachedLanguage = kLangEnglish;
    port.Locked([](sim::SimProbe &p) {
        p.cfg.clockOffset = -25;
        // The probe falls silent at 97, the first command of the reprogramming. By then it has
        // been erased, so the action can neither finish nor undo its work.
        p.AddFault({SimFault::Vanish, 97, 0, 1});
        return 0;
    });
    QString messages;
    TKVRtcPBB rtc;
    EXPECT_EQ(RunClock(messages, rtc), End::Error);
    // the messages show how far it got: erased, counter set, reprogramming
    EXPECT_TRUE(messages.endsWith(QStringLiteral("Reprogramming probe "))) << messages.toStdString();
    // RunClock sets Credit to 3, so 97 is sent three times before the action gives up.
    EXPECT_EQ(CountOf(CommandsSince(port.Snapshot(), from), 97), rtc.Credit);
    EXPECT_EQ(FileBytes(dta.Path()), dataBefore); // the data were saved first
}

} // namespace limnoro::test
