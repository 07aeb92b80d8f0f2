// The probe command set: request builders against hand-made frames, and
// every reply decoder against what the simulated probe answers.

#include "device/KVMakePBB.h"
#include "device/KVDetect.h"
#include "device/KVGetPBB.h"
#include "device/KVTarget.h"
#include "tests/sim/SimProbe.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using limnoro::sim::SimProbe;
using limnoro::sim::SimSensor;
using Bytes = std::vector<uint8_t>;

namespace {

// Data is larger than the frame, so the copy stops at iSizeMax, the length of the finished frame.
// DataOf below cuts out the payload alone, iSizeUse bytes starting at iOffset.
Bytes FrameOf(const TKVPktOUT &p) { return Bytes(p.Data.begin(), p.Data.begin() + p.iSizeMax); }
Bytes DataOf(const TKVPktOUT &p) { return Bytes(p.Data.begin() + p.iOffset, p.Data.begin() + p.iOffset + p.iSizeUse); }

// The packet is static, so callers share one object and a new call does not empty it. Building the
// next request overwrites the previous one, so take a copy with FrameOf or DataOf first. Reuse
// also makes the tests stricter: a builder that skips a byte would show what the request before it
// left there.
TKVPktOUT &NewOut() {
    static TKVPktOUT p;
    p.UseChecksum = true;
    p.STXByte = 2;
    return p;
}

// Runs bytes through the receiver; true when they gave a valid packet.
bool Receive(const Bytes &bytes, TKVPktIN &in) {
    in.UseChecksum = true;
    in.Clear();
    // A fresh detector for each call keeps a half-received frame from one call out of the next.
    TKVDetect d;
    d.ReceivePkt = &in;
    bool got = false;
    // The callback writes to a local by reference, which holds because the detector dies in the
    // same scope. It is what sets the result: bytes that never complete a valid packet leave got
    // false.
    d.OnRsComPkt = [&](TKVDetect *) { got = true; };
    for (uint8_t b : bytes)
        d.Detect(b);
    return got;
}

// A frame as the probe sends it, for replies the simulator would not make.
Bytes ProbeFrame(uint8_t cmd, const Bytes &data) {
    // The default configuration is enough here, since command number and data both come from the
    // caller. That lets a test frame carry contents that contradict themselves and still pass the
    // receiver.
    SimProbe p;
    return p.MakeFrame(cmd, data);
}

// Serial number and alias are what tell sensors of one test apart: Sensor(16, 501) is named "Level
// 501". The other fields are the same for each sensor, so a test that needs a difference has to
// overwrite them afterwards, as is done for the "Pump" sensor.
SimSensor Sensor(uint8_t id, uint16_t serial) {
    SimSensor s;
    s.sensorId = id;
    s.serialId = serial;
    s.unitId = 32;
    s.digits = 60000;
    s.rangeMin = -5;
    s.rangeMax = 100000;
    s.alias = "Level " + std::to_string(serial);
    s.outUnitId = 36;
    s.displayFormat = 0x62; // length 6, precision 2
    s.calcUnit[0] = 33;
    s.calcUnit[1] = 33;
    s.calcParam[0] = 1200;
    s.calcParam[1] = 3400;
    s.alarmUnit = 36;
    s.alarmOptions = 0x05;
    s.alarmLow = -100;
    s.alarmHigh = 2500;
    s.alarmState = 0x10;
    s.alarmStateTime = 99999;
    s.liveValue = 1234;
    return s;
}

} // namespace

// Each case builds one request, compares command, size and, where given, the exact data bytes,
// then feeds the whole frame to a simulated probe. Layout and framing are thus checked separately.
TEST(KVMakePBB, BuildersMatchTheLayouts) {
    TCtrlTab table;
    table.iOptions = 3;
    table.NumOfItem = 3;
    // The intervals are picked for the 16-bit encoding: 60 is stored as it is, 86400 is too large
    // for 16 bits, and 43259 lies just above the 12-hour mark where the encoding changes from
    // seconds to minutes.
    table.Item[0] = {10, 60};
    table.Item[1] = {5, 86400};
    table.Item[2] = {1, 43259};
    struct Case {
        const char *name;
        std::function<void(TKVPktOUT &)> build;
        uint8_t cmd;
        Bytes data; // expected data part; empty with size>0 means "check size only"
        uint32_t size;
    };
    // Numbers go out low byte first: 0x1234 becomes 34 12, 6000 becomes 70 17 and -2 becomes FE FF
    // FF FF. Some requests depend on their arguments: a start time of 0 leaves out the four time
    // bytes, so the size falls from 6 to 2, and the two alarm switches add 8 and 4, giving 12 for
    // both. The calc write sends its values in reverse of the argument order, units 33 and 16
    // first, then 1000, then -2.
    const Case cases[] = {
        {"status", [](TKVPktOUT &p) { MakeCmdPBB(p, 16); }, 16, {}, 0},
        {"baud", [](TKVPktOUT &p) { MakeBaudPBB(p, 4); }, 8, {4, 0}, 2},
        {"counter", [](TKVPktOUT &p) { MakeRecCounterPBB(p, 0x1234); }, 102, {0x34, 0x12}, 2},
        {"entry read", [](TKVPktOUT &p) { MakeCtrlReadPBB(p, 3); }, 98, {3, 0}, 2},
        {"register", [](TKVPktOUT &p) { MakeRegisterAccessPBB(p, 0x4241); }, 130, {0x41, 0x42}, 2},
        {"read data", [](TKVPktOUT &p) { MakeReadDataPBB(p, 0x01020304, 256); }, 132, {4, 3, 2, 1, 0, 1}, 6},
        {"start now", [](TKVPktOUT &p) { MakeRecStartPBB(p, 0x4241, 0); }, 104, {0x41, 0x42}, 2},
        {"start at",
         [](TKVPktOUT &p) { MakeRecStartPBB(p, 0x4241, 0x0A0B0C0D); },
         104,
         {0x41, 0x42, 0x0D, 0x0C, 0x0B, 0x0A},
         6},
        {"suspend", [](TKVPktOUT &p) { MakeRecSuspendPBB(p, 7); }, 105, {7, 0}, 2},
        {"alias read", [](TKVPktOUT &p) { MakeAliasReadPBB(p, 2); }, 61, {2, 0}, 2},
        {"AI alias read", [](TKVPktOUT &p) { MakeAliasAIReadPBB(p, 5); }, 59, {5, 0}, 2},
        {"calc read", [](TKVPktOUT &p) { MakeCalcReadPBB(p, 1); }, 57, {1, 0}, 2},
        {"calc write later",
         [](TKVPktOUT &p) { MakeCalcWritePBB(p, false, 0x4241, -2, 1000, 16, 33, 1); },
         58,
         {0x41, 0x42, 1, 1, 33, 16, 0xE8, 0x03, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF},
         14},
        {"calc write first",
         [](TKVPktOUT &p) { MakeCalcWritePBB(p, true, 1, 0, 0, 0, 0, 0); },
         58,
         {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         14},
        {"alarm on both", [](TKVPktOUT &p) { MakeAlarmOnOffPBB(p, 1, 2, true, true); }, 180, {1, 0, 2, 12}, 4},
        {"alarm on high", [](TKVPktOUT &p) { MakeAlarmOnOffPBB(p, 1, 2, true, false); }, 180, {1, 0, 2, 8}, 4},
        {"alarm off", [](TKVPktOUT &p) { MakeAlarmOnOffPBB(p, 1, 2, false, false); }, 180, {1, 0, 2, 0}, 4},
        {"alarm reset", [](TKVPktOUT &p) { MakeAlarmResetPBB(p, 1, 3); }, 181, {1, 0, 3, 0}, 4},
        {"alarm presets",
         [](TKVPktOUT &p) { MakeAlarmPresetPBB(p, 1, 2, 6000); },
         183,
         {1, 0, 2, 0, 0, 0, 0x70, 0x17, 0, 0},
         10},
        {"all alarm states", [](TKVPktOUT &p) { MakeAlarmStatePBB(p, 255); }, 178, {255, 0}, 2},
        {"alarm read", [](TKVPktOUT &p) { MakeAlarmReadPBB(p, 1); }, 176, {1, 0}, 2},
        {"alarm write",
         [](TKVPktOUT &p) { MakeAlarmWritePBB(p, 0x4241, 1, 36, 2, 0x0F, -1, 300, 4, 5, 600, 7); },
         177,
         {0x41, 0x42, 1, 36, 2, 0x0F, 0xFF, 0xFF, 0xFF, 0xFF, 0x2C, 1, 0, 0, 4, 5, 0x58, 2, 0, 0, 7, 0, 0, 0},
         24},
        {"table entry", [&](TKVPktOUT &p) { MakeCtrlTableWritePBB(p, "TAB", 1, table, 2, 0x7FFFFFFF, 0); }, 99, {}, 42},
        {"interval entry", [](TKVPktOUT &p) { MakeCtrlWritePBB(p, "E", 1, 86400, 1, 0, 0); }, 99, {}, 30},
        {"interval entry 32", [](TKVPktOUT &p) { MakeCtrlWrite32PBB(p, "E", 1, 86400, 1, 0, 0); }, 99, {}, 32},
        {"program", [](TKVPktOUT &p) { MakeRecProgramPBB(p, 1, 2, "REC", 3, 4); }, 97, {}, 26},
        {"location",
         [](TKVPktOUT &p) { MakeRecInfoWritePBB(p, 1, 36, "MP", "TS", 450, 999800, 2, 3, 33); },
         113,
         {},
         80},
        {"user text", [](TKVPktOUT &p) { MakeUserTextPBB(p, 1, QString(40, QLatin1Char('x'))); }, 162, {}, 28},
        {"alias write", [](TKVPktOUT &p) { MakeAliasWritePBB(p, false, true, "Well 7", 3, 6, 36, 2, 1); }, 62, {}, 22},
        {"AI alias write",
         [](TKVPktOUT &p) { MakeAliasAIWritePBB(p, true, false, "Flow", 1, 5, 4, 3, 1, -500, 20000, "l/s"); },
         63,
         {},
         36},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // This is the same packet object as in the round before. The all-zero "calc write first"
        // case therefore proves that its builder clears the bytes the preceding calc write filled.
        TKVPktOUT &p = NewOut();
        c.build(p);
        EXPECT_EQ(p.GetCommand(), c.cmd);
        EXPECT_EQ(p.iSizeUse, c.size);
        // An empty list skips the byte comparison, so long requests are checked here by size and
        // command only. Their fields are read back one by one in the next test.
        if (!c.data.empty()) {
            EXPECT_EQ(DataOf(p), c.data);
        }
        // the frame is one a probe takes: the simulator parses it
        SimProbe sim;
        const Bytes f = FrameOf(p);
        // The simulator is new for each case, so its log must hold exactly one command. The size
        // is asserted before the log is indexed, because a rejected frame would leave it empty.
        sim.Feed(f.data(), f.size());
        ASSERT_EQ(sim.commandLog.size(), 1u);
        EXPECT_EQ(sim.commandLog[0], c.cmd);
    }
}

TEST(KVMakePBB, FieldsOfTheLongerRequests) {
    TKVPktOUT &p = NewOut();
    MakeCmdPBB(p, 16);
    // A command without data still makes a frame of eight bytes. The leading 0x02 is the STXByte
    // set by NewOut, and 0x10 is command 16.
    EXPECT_EQ(FrameOf(p), (Bytes{0x02, 0x10, 0x00, 0x00, 0x00, 0x00, 0xED, 0x03}));

    // 86400 s = 12 h + 720 min: code 43200 + 720
    MakeCtrlWritePBB(p, "DAILY", 0x4241, 86400, 1, 0x7FFFFFFF, 0x11223344);
    EXPECT_EQ(p.GetUInt16(28), 43920);
    EXPECT_EQ(p.GetUInt32(4), 0x11223344u);
    EXPECT_EQ(p.GetUInt32(8), 0x7FFFFFFFu);
    EXPECT_EQ(p.GetAnsiString(12, 16), QStringLiteral("DAILY"));
    // The 32-bit variant stores plain seconds, so 86400 needs no encoding. The wider field makes
    // this request 32 bytes long instead of 30.
    MakeCtrlWrite32PBB(p, "DAILY", 0x4241, 86400, 1, 0, 0);
    EXPECT_EQ(p.GetUInt32(28), 86400u);

    TCtrlTab table;
    table.iOptions = 3;
    table.NumOfItem = 3;
    table.Item[0] = {10, 60};
    table.Item[1] = {5, 86400};
    table.Item[2] = {1, 43259};
    MakeCtrlTableWritePBB(p, "TAB", 1, table, 2, 0, 0);
    // The table part starts at offset 28 with the options and the item count. Item k follows at 30
    // + 4k as two 16-bit numbers, its interval in the second, so the three intervals sit at 32, 36
    // and 40.
    EXPECT_EQ(p.GetUInt8(28), 3);
    EXPECT_EQ(p.GetUInt8(29), 3);
    EXPECT_EQ(p.GetUInt16(30), 10);
    EXPECT_EQ(p.GetUInt16(32), 60);
    // The interval is encoded as in the single entry: 43200 + (86400 - 43200) / 60 = 43920.
    EXPECT_EQ(p.GetUInt16(36), 43920);
    EXPECT_EQ(p.GetUInt16(40), 43200); // the odd 59 seconds are dropped
    table.NumOfItem = 40;              // more than a table can hold
    MakeCtrlTableWritePBB(p, "TAB", 1, table, 2, 0, 0);
    // The count is cut to 16 both in the size and in the stored count byte, giving 30 + 64 = 94
    // bytes. The two must agree, or a reader would look for items the request does not carry.
    EXPECT_EQ(p.iSizeUse, 30u + 4u * 16u);
    EXPECT_EQ(p.GetUInt8(29), 16);

    MakeRecInfoWritePBB(p, 0x4241, 36, "POINT 7", "FIELD A", 450, 999800, -2000, 35000, 33);
    // Argument order and wire order differ: the two units come first, 35000 precedes -2000, and
    // "FIELD A" precedes "POINT 7" although it is passed after it. Distinct values in each field
    // make a swap visible.
    EXPECT_EQ(p.GetUInt8(2), 36);
    EXPECT_EQ(p.GetUInt8(3), 33);
    EXPECT_EQ(p.GetInt32(4), 35000);
    EXPECT_EQ(p.GetInt32(8), -2000);
    EXPECT_EQ(p.GetUInt32(12), 999800u);
    EXPECT_EQ(p.GetAnsiString(16, 28), QStringLiteral("FIELD A"));
    EXPECT_EQ(p.GetUInt16(46), 450);
    EXPECT_EQ(p.GetAnsiString(48, 28), QStringLiteral("POINT 7"));

    MakeUserTextPBB(p, 1, QString(40, QLatin1Char('x')));
    // The text field takes 26 characters after the two leading bytes, which gives the 28 bytes of
    // the size check. The remaining 14 characters are dropped without an error.
    EXPECT_EQ(p.GetAnsiString(2, 26), QString(26, QLatin1Char('x')));

    MakeAliasWritePBB(p, false, true, "Well 7", 3, 6, 36, 2, 0x4241);
    // The byte at offset 3 is the inverse of the first flag: false gives 1 here, and true gives 0
    // in the AI variant below.
    EXPECT_EQ(p.GetUInt8(3), 1);
    // The byte packs three values: 6 in the high nibble gives 0x60, the flag adds 0x08 and the
    // precision adds 3.
    EXPECT_EQ(p.GetUInt8(5), 0x6B); // length 6, ROK flag, precision 3
    EXPECT_EQ(p.GetAnsiString(6, 16), QStringLiteral("Well 7"));
    MakeAliasAIWritePBB(p, true, false, "Flow rate long name", 1, 5, 4, 3, 1, -500, 20000, "l/s");
    EXPECT_EQ(p.GetUInt8(3), 0);
    // The name is cut to 15 characters, so it ends in the blank after "long". The zero at offset
    // 21 shows that even a name that is too long stays terminated.
    EXPECT_EQ(p.GetAnsiString(6, 15), QStringLiteral("Flow rate long "));
    EXPECT_EQ(p.GetUInt8(21), 0);
    EXPECT_EQ(p.GetInt32(22), -500);
    EXPECT_EQ(p.GetInt32(26), 20000);
    EXPECT_EQ(p.GetAnsiString(30, 5), QStringLiteral("l/s"));
}

// One simulator is configured with recognisable values, then asked for each kind of reply in turn.
// The request builders, the receiver and the decoders are therefore tested together as one round
// trip.
TEST(KVMakePBB, EveryReplyDecodesFromTheSimulator) {
    SimProbe sim;
    // This is a reference, so the assignments below change the simulator itself. Later
    // expectations compare against the same object, including fields left at their defaults such
    // as memSize and batteryVolt.
    auto &c = sim.cfg;
    c.typeId = 3;
    c.serialId = 0x2345;
    c.busId = 17;
    c.typeIdAdd = 16;
    c.version = 4125;
    c.hwOpt1 = 0x21;
    c.sensors = {Sensor(16, 501), Sensor(48, 502), Sensor(225, 503)};
    c.sensors[2].alias = "Pump";
    c.sensors[2].aliasMin = 4000;
    c.sensors[2].aliasMax = 20000;
    c.sensors[2].aliasUnit = "mA";
    c.channelMask = 0x07;
    c.recName = "Spring 2026";
    c.recOptions = 0x02;
    limnoro::sim::SimCtrlEntry tab;
    tab.kind = 2;
    tab.name = "TABLE";
    // Intervals are given in the encoded 16-bit form the probe sends. 43920 stands for 43200 + 720
    // * 60 = 86400 seconds, which is what the decoder has to return.
    tab.items = {{10, 60}, {3, 43920}};
    limnoro::sim::SimCtrlEntry ev;
    ev.kind = 3;
    ev.refChn = 1;
    ev.evUnitId = 51;
    ev.minStep = 60;
    // Encoded as well: 43260 is 60 above the 12-hour mark, meaning 60 further minutes, so the
    // decoder returns 43200 + 3600 = 46800 seconds.
    ev.maxStep = 43260;
    ev.stepValue = -50;
    c.ctrl = {tab, ev};
    c.gokUnit = 36;
    c.rokUnit = 33;
    c.gok = 120;
    c.rok = 125500;
    c.density = 1000100;
    c.tsName = "Field north";
    c.mpName = "Well 3a";
    c.angle = 8900;
    c.pulseWidth = 4500;
    // This stores three records 60 seconds apart, at times 1000, 1060 and 1120.
    sim.FillHistory(3, 1000, 60);

    TKVPktOUT &out = NewOut();
    TKVPktIN in;
    // Builds a request, feeds it to the simulator and receives the single answer into the shared
    // packet. Each call replaces the previous reply, so a reply must be decoded before the next
    // call. With no answer it returns false instead of indexing an empty list.
    auto ask = [&](const std::function<void(TKVPktOUT &)> &build) {
        build(out);
        const Bytes f = FrameOf(out);
        const auto answers = sim.Feed(f.data(), f.size());
        EXPECT_EQ(answers.size(), 1u);
        return answers.empty() ? false : Receive(answers[0].bytes, in);
    };

    ASSERT_TRUE(ask([](TKVPktOUT &p) { MakeCmdPBB(p, 0); }));
    TPBBIdentify id;
    ASSERT_TRUE(GetIdentifyPBB(in, id));
    EXPECT_EQ(id.TypeID, 3);
    EXPECT_EQ(id.SerialID, 0x2345);
    EXPECT_EQ(id.BusID, 17);
    EXPECT_TRUE(id.HasTypeIDAdd);
    EXPECT_EQ(id.TypeIDAdd, 16);

    ASSERT_TRUE(ask([](TKVPktOUT &p) { MakeCmdPBB(p, 12); }));
    TPBBInfo info;
    ASSERT_TRUE(GetInfoPBB(in, info));
    EXPECT_EQ(info.Version, 4125);
    EXPECT_EQ(info.MaxOfSen, 8);
    EXPECT_EQ(info.HwOpt1, 0x21);
    EXPECT_EQ(info.MemSize, c.memSize);
    EXPECT_EQ(info.SectorSize, c.sectorSize);
    EXPECT_EQ(info.Date, c.fwDate);

    ASSERT_TRUE(ask([](TKVPktOUT &p) { MakeCmdPBB(p, 16); }));
    TPBBStatus st;
    ASSERT_TRUE(GetStatusPBB(in, st));
    EXPECT_EQ(st.RecStatus, c.recStatus);
    EXPECT_EQ(st.RecCount, c.recCount);
    EXPECT_EQ(st.AccCount, c.accCount);
    EXPECT_EQ(st.BatteryVolt, c.batteryVolt);
    EXPECT_EQ(st.Battery, c.batteryLevel);
    // Now() is read after the answer was made, so the times may differ by what has passed in
    // between. Two seconds are allowed.
    EXPECT_NEAR(static_cast<double>(st.DevTime), static_cast<double>(sim.Now()), 2.0);

    ASSERT_TRUE(ask([](TKVPktOUT &p) { MakeCmdPBB(p, 32); }));
    std::vector<TPBBSensorRec> sensors;
    ASSERT_TRUE(GetSensorListPBB(in, 8, sensors));
    ASSERT_EQ(sensors.size(), 3u);
    EXPECT_EQ(sensors[2].SensorID, 225);
    EXPECT_EQ(sensors[1].SerialID, 502);
    EXPECT_EQ(sensors[0].RangeMin, -5);
    EXPECT_EQ(sensors[0].RangeMax, 100000);
    EXPECT_EQ(sensors[0].Digits, 60000u);
    EXPECT_EQ(sensors[0].SenOptions, 2);
    // The same reply is decoded again with a limit of two. A probe with more sensors than the
    // caller has room for is cut short, not refused, and the vector is refilled instead of
    // appended to.
    ASSERT_TRUE(GetSensorListPBB(in, 2, sensors)); // an image with room for two
    EXPECT_EQ(sensors.size(), 2u);

    ASSERT_TRUE(ask([](TKVPktOUT &p) { MakeCmdPBB(p, 48); }));
    std::vector<uint32_t> values;
    ASSERT_TRUE(GetValuesPBB(in, 3, values));
    EXPECT_EQ(values, (std::vector<uint32_t>{1234, 1234, 1234}));
    // The reply carries three values, so asking for a fourth must fail. The caller's count has to
    // match what the probe really has.
    EXPECT_FALSE(GetValuesPBB(in, 4, values));

    ASSERT_TRUE(ask([](TKVPktOUT &p) { MakeCalcReadPBB(p, 1); }));
    TPBBCalc calc;
    ASSERT_TRUE(GetCalcPBB(in, calc));
    EXPECT_EQ(calc.UnitID[0], 33);
    EXPECT_EQ(calc.Param[1], 3400);

    ASSERT_TRUE(ask([](TKVPktOUT &p) { MakeAliasReadPBB(p, 0); }));
    TPBBAlias alias;
    ASSERT_TRUE(GetAliasPBB(in, false, alias));
    EXPECT_EQ(alias.Alias, QStringLiteral("Level 501"));
    EXPECT_EQ(alias.UnitID, 36);
    // Precision and length come from the one displayFormat byte, 0x62: low part 2, high nibble 6.
    EXPECT_EQ(alias.Prec, 2);
    EXPECT_EQ(alias.Len, 6);
    EXPECT_FALSE(alias.IsAbstich);
    ASSERT_TRUE(ask([](TKVPktOUT &p) { MakeAliasAIReadPBB(p, 2); }));
    // The flag selects the longer AI layout, which adds a minimum, a maximum and a unit text to
    // the name. It has to match the request, since the plain alias reply does not carry these
    // fields.
    ASSERT_TRUE(GetAliasPBB(in, true, alias));
    EXPECT_EQ(alias.Alias, QStringLiteral("Pump"));
    EXPECT_EQ(alias.AliasMin, 4000);
    EXPECT_EQ(alias.AliasMax, 20000);
    EXPECT_EQ(alias.AliasUnit, QStringLiteral("mA"));

    ASSERT_TRUE(ask([](TKVPktOUT &p) { MakeCmdPBB(p, 96); }));
    TPBBRecConfig rc;
    ASSERT_TRUE(GetRecConfigPBB(in, rc));
    // Three channels at two bytes each. The 4-byte time is not part of this size, so a stored
    // record takes 10 bytes.
    EXPECT_EQ(rc.RecSize, 6);
    EXPECT_EQ(rc.NumOfCtrl, 2);
    EXPECT_EQ(rc.ChnMask, 0x07);
    EXPECT_EQ(rc.Options, 0x02);
    EXPECT_EQ(rc.Name, QStringLiteral("Spring 2026"));
    EXPECT_EQ(AsciiUpper(rc.Name), QStringLiteral("SPRING 2026"));

    ASSERT_TRUE(ask([](TKVPktOUT &p) { MakeCtrlReadPBB(p, 0); }));
    TPBBCtrlEntry e;
    ASSERT_TRUE(GetCtrlEntryPBB(in, false, e));
    EXPECT_EQ(e.Kind, 2);
    EXPECT_EQ(e.Name, QStringLiteral("TABLE"));
    ASSERT_EQ(e.Items.size(), 2u);
    EXPECT_EQ(e.Items[1], (std::pair<uint32_t, uint32_t>{3, 86400}));
    ASSERT_TRUE(ask([](TKVPktOUT &p) { MakeCtrlReadPBB(p, 1); }));
    // The entry object is reused from the table above, so the decoder has to set what the new kind
    // uses. The false selects the 16-bit form with encoded intervals.
    ASSERT_TRUE(GetCtrlEntryPBB(in, false, e));
    EXPECT_EQ(e.Kind, 3);
    EXPECT_EQ(e.RefChn, 1);
    EXPECT_EQ(e.EvUnitID, 51);
    EXPECT_EQ(e.DeltaMin, 60u);
    EXPECT_EQ(e.DeltaMax, 46800u);
    EXPECT_EQ(e.DeltaVal, -50);

    ASSERT_TRUE(ask([](TKVPktOUT &p) { MakeCmdPBB(p, 112); }));
    uint8_t gu = 0, ru = 0;
    QString mp, ts;
    uint16_t angle = 1;
    uint32_t density = 0;
    int32_t rok = 0, gok = 0;
    ASSERT_TRUE(GetRecInfoPBB(in, gu, ru, mp, ts, angle, density, rok, gok));
    EXPECT_EQ(gu, 36);
    EXPECT_EQ(ru, 33);
    EXPECT_EQ(gok, 120);
    EXPECT_EQ(rok, 125500);
    EXPECT_EQ(density, 1000100u);
    // Both location names come back in upper case although they were configured in mixed case. The
    // recording name above keeps its case and needs AsciiUpper for a comparison.
    EXPECT_EQ(ts, QStringLiteral("FIELD NORTH"));
    EXPECT_EQ(mp, QStringLiteral("WELL 3A"));
    EXPECT_EQ(angle, 8900);

    ASSERT_TRUE(ask([](TKVPktOUT &p) { MakeCmdPBB(p, 128); }));
    TPBBMemory m;
    ASSERT_TRUE(GetMemoryPBB(in, m));
    EXPECT_EQ(m.NumOfRec, 3);
    EXPECT_EQ(m.First, 1000u);
    EXPECT_EQ(m.Last, 1120u);

    ASSERT_TRUE(ask([](TKVPktOUT &p) { MakeCmdPBB(p, 182); }));
    TPBBAlarmPreset pre;
    ASSERT_TRUE(GetAlarmPresetPBB(in, pre));
    EXPECT_EQ(pre.PulseWidth, 4500);

    ASSERT_TRUE(ask([](TKVPktOUT &p) { MakeAlarmReadPBB(p, 255); }));
    std::vector<TPBBAlarmSettings> alarms;
    ASSERT_TRUE(GetAlarmSettingsPBB(in, alarms));
    // Index 255 asks for the alarm settings of the whole probe, so one reply holds an entry per
    // sensor, told apart by SenIndex.
    ASSERT_EQ(alarms.size(), 3u);
    EXPECT_EQ(alarms[2].SenIndex, 2);
    EXPECT_EQ(alarms[0].Options, 0x05);
    EXPECT_EQ(alarms[0].Low, -100);
    EXPECT_EQ(alarms[0].High, 2500);
    ASSERT_TRUE(ask([](TKVPktOUT &p) { MakeAlarmStatePBB(p, 255); }));
    std::vector<TPBBAlarmState> states;
    ASSERT_TRUE(GetAlarmStatesPBB(in, states));
    ASSERT_EQ(states.size(), 3u);
    EXPECT_EQ(states[1].State, 0x15); // options 0x05 and the active bit
    EXPECT_EQ(states[1].Time, 99999u);

    ASSERT_TRUE(ask([](TKVPktOUT &p) { MakeReadDataPBB(p, 1001, 256); }));
    Bytes recs;
    uint32_t last = 0;
    int num = 0;
    // Reading from 1001 skips the record at 1000 and leaves the two at 1060 and 1120. The expected
    // bytes therefore start at offset 10, one record of 4 time bytes and 6 value bytes into the
    // stored data.
    ASSERT_TRUE(GetRecordsPBB(in, 6, false, 65546, recs, last, num));
    EXPECT_EQ(num, 2);
    EXPECT_EQ(last, 1120u);
    EXPECT_EQ(recs, Bytes(sim.records.begin() + 10, sim.records.end()));
}

// Reply 137 gives one start time and one interval for a whole block. The decoder has to work out a
// time for each record and put it in front of the values, which makes the output larger than the
// input.
TEST(KVMakePBB, RecordRepliesExpandIntoDataFileRecords) {
    TKVPktIN in;
    // 137 of a 16-bit device: first time with flag bit 31, interval 60 s,
    // three records of 10 bytes
    Bytes d = {0x00, 0x10, 0x00, 0x80, 60, 0};
    // Counting bytes make a misplaced record visible: the values of record k must begin with 10 *
    // k.
    for (int k = 0; k < 30; ++k)
        d.push_back(static_cast<uint8_t>(k));
    ASSERT_TRUE(Receive(ProbeFrame(137, d), in));
    Bytes out;
    uint32_t last = 0;
    int num = 0;
    ASSERT_TRUE(GetRecordsPBB(in, 10, false, 65546, out, last, num));
    ASSERT_EQ(num, 3);
    ASSERT_EQ(out.size(), 3u * 14u);
    for (int k = 0; k < 3; ++k) {
        // Each output record is 4 + 10 = 14 bytes. Bit 31 of the start time is a flag and must not
        // reach the result, so 0x80001000 yields 0x1000, then 0x103C and 0x1078.
        EXPECT_EQ(BufferToCardinal(out.data(), 14 * k), 0x1000u + 60u * k);
        EXPECT_EQ(out[14 * k + 4], 10 * k);
    }
    EXPECT_EQ(last, 0x1000u + 120u);

    // the same from a 32-bit device: interval u32, records from offset 8
    Bytes d32 = {0x00, 0x10, 0x00, 0x00, 0x58, 0x02, 0, 0};
    for (int k = 0; k < 24; ++k)
        d32.push_back(static_cast<uint8_t>(k));
    ASSERT_TRUE(Receive(ProbeFrame(137, d32), in));
    out.clear();
    ASSERT_TRUE(GetRecordsPBB(in, 6, true, 65546, out, last, num));
    // 24 value bytes at 6 per record make four records of 10 bytes in the output. The interval
    // 0x0258 is 600 seconds, so the last one lies 3 * 600 = 1800 seconds after the first.
    EXPECT_EQ(num, 4);
    EXPECT_EQ(out.size(), 40u);
    EXPECT_EQ(last, 0x1000u + 1800u);
}

TEST(KVMakePBB, RepliesThatDoNotHoldWhatTheyClaimAreRefused) {
    TKVPktIN in;
    Bytes out;
    uint32_t last = 0;
    int num = 0;
    struct Case {
        const char *name;
        uint8_t cmd;
        Bytes data;
        std::function<bool(const TKVPktIN &)> decode;
    };
    // Makes a decoder call for one record size and buffer limit. Both are captured by value
    // because they are parameters of the outer lambda and are gone when the inner one runs, while
    // out, last and num live as long as the test.
    const auto records = [&](uint16_t recSize, uint32_t maxBytes) {
        return [&, recSize, maxBytes](const TKVPktIN &p) {
            return GetRecordsPBB(p, recSize, false, maxBytes, out, last, num);
        };
    };
    Bytes sensorList(2 + 24, 0);
    sensorList[0] = 3; // claims three sensors, holds one
    // All 17 items are really present in these 98 bytes, so the length is consistent and the
    // refusal must come from the limit of 16 items.
    Bytes table(30 + 4 * 17, 0);
    table[0] = 2;
    table[29] = 17; // more items than a table has
    // The count is allowed this time, but two items need 38 bytes and there are 34.
    Bytes shortTable(30 + 4, 0);
    shortTable[0] = 2;
    shortTable[29] = 2;
    // The record cases cover separate rules. Reply 136 has 4 + 6 bytes per record, so 19 is not a
    // whole number of them, and 13 bytes after the head of reply 137 are not a multiple of 6. A
    // record size of 0 would give no usable record count. The work buffer limit applies to the
    // expanded size: 1000 records of 2 bytes arrive as 2000 but grow to 6000, above 4000.
    const Case cases[] = {
        {"sensor count beyond the data", 32, sensorList,
         [](const TKVPktIN &p) {
             std::vector<TPBBSensorRec> v;
             return GetSensorListPBB(p, 8, v);
         }},
        {"table with 17 items", 98, table,
         [](const TKVPktIN &p) {
             TPBBCtrlEntry e;
             return GetCtrlEntryPBB(p, false, e);
         }},
        {"table items beyond the data", 98, shortTable,
         [](const TKVPktIN &p) {
             TPBBCtrlEntry e;
             return GetCtrlEntryPBB(p, false, e);
         }},
        {"136 not whole records", 136, Bytes(19, 1), records(6, 65546)},
        {"136 empty", 136, Bytes{}, records(6, 65546)},
        {"137 not whole records", 137, Bytes(6 + 13, 1), records(6, 65546)},
        {"137 record size 0", 137, Bytes(6 + 12, 1), records(0, 65546)},
        {"137 beyond the work buffer", 137, Bytes(6 + 1000 * 2, 1), records(2, 4000)},
        {"136 record size 0", 136, Bytes(8, 1), records(0, 65546)},
        {"short status", 16, Bytes(13, 0),
         [](const TKVPktIN &p) {
             TPBBStatus s;
             return GetStatusPBB(p, s);
         }},
        {"short info", 12, Bytes(15, 0),
         [](const TKVPktIN &p) {
             TPBBInfo s;
             return GetInfoPBB(p, s);
         }},
        {"short memory", 128, Bytes(19, 0),
         [](const TKVPktIN &p) {
             TPBBMemory s;
             return GetMemoryPBB(p, s);
         }},
        {"short AI alias", 59, Bytes(20, 0),
         [](const TKVPktIN &p) {
             TPBBAlias s;
             return GetAliasPBB(p, true, s);
         }},
        {"no alarm record", 176, Bytes(21, 0),
         [](const TKVPktIN &p) {
             std::vector<TPBBAlarmSettings> v;
             return GetAlarmSettingsPBB(p, v);
         }},
        {"short text log item", 140, Bytes(30, 0),
         [](const TKVPktIN &p) {
             TKVFileLOGItem i;
             return GetLogItemPBB(p, false, i);
         }},
        {"short event of a 32-bit device", 139, Bytes(14, 0),
         [](const TKVPktIN &p) {
             TKVFileLOGItem i;
             return GetLogItemPBB(p, true, i);
         }},
        {"location too short", 112, Bytes(60, 0),
         [](const TKVPktIN &p) {
             uint8_t a, b;
             QString c, d;
             uint16_t e;
             uint32_t f;
             int32_t g, h;
             return GetRecInfoPBB(p, a, b, c, d, e, f, g, h);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The receiver has to accept each frame, so that the refusal below comes from the decoder
        // and not from bad framing.
        ASSERT_TRUE(Receive(ProbeFrame(c.cmd, c.data), in));
        out.clear();
        EXPECT_FALSE(c.decode(in));
        // A refused record reply must leave nothing behind, since a caller could otherwise store
        // part of a block.
        EXPECT_TRUE(out.empty());
    }
}

// The item type follows from the command: 139 gives 1, 140 gives 2, 141 gives 3 and 142 gives 4.
// The events, values, byte blocks and texts share the time and user fields at the start.
TEST(KVMakePBB, LogRepliesBecomeLogItems) {
    TKVPktIN in;
    TKVFileLOGItem item;
    // event of a 32-bit device whose parameter carries the flag bit 31
    Bytes ev = {0x10, 0x20, 0x30, 0x00, 0x41, 0x42, 32, 0, 0x78, 0x56, 0x34, 0x12, 0x10, 0x00, 0x00, 0x80};
    ASSERT_TRUE(Receive(ProbeFrame(139, ev), in));
    ASSERT_TRUE(GetLogItemPBB(in, true, item));
    EXPECT_EQ(item.What(), 1);
    EXPECT_EQ(item.Time(), 0x302010u);
    EXPECT_EQ(item.User(), 0x4241);
    EXPECT_EQ(item.Action(), 32);
    EXPECT_EQ(item.ActionTime(), 0x12345678);
    EXPECT_EQ(item.ActionParam(), 0x80000010u);
    // a 16-bit device sends a 16-bit parameter
    ASSERT_TRUE(GetLogItemPBB(in, false, item));
    // This is the same packet, read as coming from a 16-bit device. The parameter is now just the
    // low half of 0x80000010, and the upper half stored in the item by the previous call must be
    // gone.
    EXPECT_EQ(item.ActionParam(), 0x0010u);

    Bytes val = {1, 0, 0, 0, 0, 0, 2, 0xEE, 3, 36, 0xFE, 0xFF, 0xFF, 0xFF};
    ASSERT_TRUE(Receive(ProbeFrame(141, val), in));
    ASSERT_TRUE(GetLogItemPBB(in, false, item));
    EXPECT_EQ(item.What(), 3);
    EXPECT_EQ(item.Chn(), 2);
    EXPECT_EQ(item.raw[8], 0); // the unused byte is not copied
    EXPECT_EQ(item.ModeID(), 3);
    EXPECT_EQ(item.UnitID(), 36);
    EXPECT_EQ(item.Value(), -2);

    Bytes data = {1, 0, 0, 0, 0, 0, 226, 0};
    for (int i = 0; i < 16; ++i)
        data.push_back(static_cast<uint8_t>(0xA0 + i));
    ASSERT_TRUE(Receive(ProbeFrame(142, data), in));
    ASSERT_TRUE(GetLogItemPBB(in, false, item));
    EXPECT_EQ(item.What(), 4);
    EXPECT_EQ(item.ActionArr(), 226);
    // The 16 block bytes begin at offset 8, after the byte holding 226 and one more. The last of
    // them is 0xA0 + 15 = 0xAF.
    EXPECT_EQ(item.Arr()[15], 0xAF);

    Bytes text = {1, 0, 0, 0, 0, 0};
    for (char ch : std::string("Cleaned the well head ok"))
        text.push_back(static_cast<uint8_t>(ch));
    // Six head bytes and 24 characters make 30, and the resize adds one zero. The full 31 bytes
    // are needed: the test above shows a reply of 30 being refused.
    text.resize(31, 0);
    ASSERT_TRUE(Receive(ProbeFrame(140, text), in));
    ASSERT_TRUE(GetLogItemPBB(in, false, item));
    EXPECT_EQ(item.What(), 2);
    EXPECT_EQ(item.Text(), QStringLiteral("Cleaned the well head ok"));

    ASSERT_TRUE(Receive(ProbeFrame(136, Bytes(8, 0)), in));
    // 136 is a record reply. The log decoder goes by the command number and must refuse it
    // whatever its data looks like.
    EXPECT_FALSE(GetLogItemPBB(in, false, item));
}

// The limit itself is still valid: 8900 is returned unchanged and 8901 already reads as 0. The
// decoder succeeds in both cases, so a caller sees a zero angle and not an error.
TEST(KVMakePBB, LocationAngleAboveTheLimitReadsAsZero) {
    const struct {
        uint16_t sent;
        uint16_t read;
    } cases[] = {{0, 0}, {8900, 8900}, {8901, 0}, {8950, 0}, {9000, 0}};
    for (const auto &c : cases) {
        SimProbe sim;
        sim.cfg.angle = c.sent;
        TKVPktOUT &out = NewOut();
        MakeCmdPBB(out, 112);
        const Bytes f = FrameOf(out);
        const auto a = sim.Feed(f.data(), f.size());
        TKVPktIN in;
        ASSERT_TRUE(Receive(a.at(0).bytes, in));
        uint8_t gu, ru;
        QString mp, ts;
        // Starting at 1 makes the zero results meaningful, since an angle the decoder never wrote
        // would fail the comparison.
        uint16_t angle = 1;
        uint32_t density;
        int32_t rok, gok;
        ASSERT_TRUE(GetRecInfoPBB(in, gu, ru, mp, ts, angle, density, rok, gok));
        EXPECT_EQ(angle, c.read) << c.sent;
    }
}

// Replies of any length and content, under any command number, go through
// every decoder without reading outside what they carry: a decoder either
// refuses them or takes only fields inside the data part.
TEST(KVMakePBB, ArbitraryRepliesNeverReachPastTheirData) {
    // The seed is fixed, so each run produces the same replies and a failure can be repeated.
    // Changing the order or number of next() calls changes all data that follows.
    uint32_t seed = 12345;
    auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        // The upper bits are used because the low bits of such a generator repeat after short
        // periods.
        return (seed >> 16) & 0x7FFF;
    };
    TKVPktIN in;
    int recordReplies = 0;
    for (int round = 0; round < 3000; ++round) {
        static const uint8_t kReplies[] = {0,   12,  16,  32,  48,  57,  59,  61,  96,  98,  112,
                                           128, 136, 137, 138, 139, 140, 141, 142, 176, 178, 182};
        // About one round in eight takes an arbitrary command byte; the others pick from the known
        // reply numbers so that the decoders get past their command check often enough.
        const uint8_t cmd = (next() % 8) ? kReplies[next() % sizeof kReplies] : static_cast<uint8_t>(next() & 0xFF);
        // Zero is among the possible sizes and has to be refused, as the expectations on accepted
        // replies below imply.
        const uint16_t recSize = static_cast<uint16_t>(next() % 20);
        const bool delta32 = next() & 1;
        size_t len = next() % 320;
        // record replies mostly of a plausible length, sometimes one byte off
        if (cmd == 136 && (next() & 1))
            len = (next() % 30) * (recSize + 4u) + (next() % 4 == 0);
        // The length is built from the head, 8 or 6 bytes, and up to 29 whole records. One time in
        // four an extra byte spoils it, so both accepted and refused replies occur.
        if (cmd == 137 && (next() & 1))
            len = (delta32 ? 8 : 6) + (next() % 30) * recSize + (next() % 4 == 0);
        Bytes data(len);
        for (auto &b : data)
            b = static_cast<uint8_t>(next());
        // the bytes after the data part are poisoned: a decoder that reads
        // them would pick up 0xEE instead of zeros
        ASSERT_TRUE(Receive(ProbeFrame(cmd, data), in));
        // The fill has to come after Receive, which resets and rewrites the packet.
        std::fill(in.Data.begin() + in.iSizeMax, in.Data.begin() + in.iSizeMax + 64, 0xEE);
        std::vector<TPBBSensorRec> sensors;
        // The decoders run on each reply whatever its command, so they also have to cope with
        // replies meant for another one.
        if (GetSensorListPBB(in, 8, sensors)) {
            EXPECT_LE(sensors.size(), 8u);
            // The list claims 2 + 24 bytes per sensor, which must fit the data received. The lower
            // bound of 2 keeps an empty list from failing the check when the data is shorter than
            // that.
            EXPECT_LE(2 + 24 * sensors.size(), std::max<size_t>(data.size(), 2));
        }
        TPBBCtrlEntry e;
        if (GetCtrlEntryPBB(in, next() & 1, e)) {
            EXPECT_LE(e.Items.size(), 16u);
            EXPECT_LE(30 + 4 * e.Items.size(), std::max<size_t>(data.size(), 30));
        }
        std::vector<TPBBAlarmSettings> alarms;
        if (GetAlarmSettingsPBB(in, alarms)) {
            // Entries are 22 bytes and an incomplete tail is ignored: 50 bytes give two entries.
            // The alarm states below follow the same rule with 6 bytes each.
            EXPECT_EQ(alarms.size(), data.size() / 22);
        }
        std::vector<TPBBAlarmState> states;
        if (GetAlarmStatesPBB(in, states)) {
            EXPECT_EQ(states.size(), data.size() / 6);
        }
        Bytes recs;
        uint32_t last = 0;
        int num = 0;
        if (GetRecordsPBB(in, recSize, delta32, 65546, recs, last, num)) {
            ++recordReplies;
            ASSERT_GT(num, 0);
            ASSERT_EQ(recs.size(), static_cast<size_t>(num) * (recSize + 4u));
            if (cmd == 136) {
                // Reply 136 already holds time and values per record, so the decoder passes the
                // data through unchanged.
                EXPECT_EQ(recs, data);
            } else {
                // the values of each record are the reply's bytes, nothing else
                const size_t head = delta32 ? 8 : 6;
                // Skips the 4-byte time of each output record and compares the rest with its place
                // in the reply. With a record size of 6 and a 6-byte head, record 1 is output
                // bytes 14 to 19 and data bytes 12 to 17.
                for (int k = 0; k < num; ++k)
                    EXPECT_TRUE(std::equal(recs.begin() + k * (recSize + 4) + 4, recs.begin() + (k + 1) * (recSize + 4),
                                           data.begin() + static_cast<long>(head + k * recSize)));
            }
        }
        TKVFileLOGItem item;
        if (GetLogItemPBB(in, next() & 1, item)) {
            EXPECT_LE(item.What(), 4);
        }
        TPBBAlias alias;
        GetAliasPBB(in, next() & 1, alias);
        TPBBMemory m;
        if (GetMemoryPBB(in, m)) {
            EXPECT_GE(m.NumOfRec, 0);
            // Next needs the full 24 bytes. If a shorter reply is accepted, the field must read as
            // 0 and not be taken from the bytes behind the data.
            if (data.size() < 24) {
                EXPECT_EQ(m.Next, 0u);
            }
        }
    }
    EXPECT_GT(recordReplies, 50); // the record decoder was exercised
}
