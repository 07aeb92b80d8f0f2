/*
 * Exercises TKVTarget as the owner of a probe's sensors and settings: inserting sensors, clearing
 * data sets, choosing display modes, packing records and scanning data files. Tests build a target
 * by hand with addLevel and addTemp, then set the READ fields that the call in question depends
 * on. For record work the order is fixed: mask first, then AssignRecStatusToSen, then
 * AssignValueOfsToSen where offsets are needed, since the later steps use the results of the
 * earlier ones. MediumDensity is a global outside the target, and clearing READ changes it as
 * well.
 */
#include "DeviceTestUtil.h"
#include "base/KVValue.h"
#include "device/KVFileDecl.h"
#include "device/KVTarget.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

// withCalc gives the sensor just inserted a calculation unit, which GetNextModeID needs before it
// offers anything but mode 0. The new sensor is found as the last one counted.
void addLevel(TKVTarget &t, bool withCalc) {
    t.InsertSenPrb(16, 32, 32, 2, 1, 0, 0, 0, 0, 65000, 0, 100000, false);
    if (withCalc)
        t.SEN[t.iNumOfSen - 1]->READ.CALC.iUnitID[0] = 32;
}

void addTemp(TKVTarget &t, bool withCalc) {
    t.InsertSenPrb(18, 48, 48, 2, 2, 0, 0, 0, 0, 50000, -5000, 45000, false);
    if (withCalc)
        t.SEN[t.iNumOfSen - 1]->READ.CALC.iUnitID[0] = 48;
}

} // namespace

TEST(Target, ClearingTheWriteSetKeepsTheProbeIdentityAndDensity) {
    TKVTarget t;
    t.MAIN.iTypeID = 9;
    t.MAIN.iSerialID = 200;
    t.MAIN.iVersion = 4100;
    MediumDensity = 1010000;
    t.WRITE.iRecCount = 5;
    t.WRITE.sName = QStringLiteral("old");
    t.WRITE.MASK[0] = 3;
    t.WRITE.CTRL[3].DELTA = 60;
    t.WRITE.INFO.iAngle = 100;
    t.WRITE.ALARM.PulseWidth = 1;

    // WRITE is a draft of settings, so clearing it must not disturb MAIN or the global density.
    // Some fields go back to a default instead of zero: density 999800 and pulse width 6000.
    t.ClearTargetData(t.WRITE);
    EXPECT_EQ(t.MAIN.iTypeID, 9);
    EXPECT_EQ(t.MAIN.iSerialID, 200);
    EXPECT_EQ(t.MAIN.iVersion, 4100);
    EXPECT_DOUBLE_EQ(MediumDensity, 1010000);
    EXPECT_EQ(t.WRITE.iRecCount, 0);
    EXPECT_TRUE(t.WRITE.sName.isEmpty());
    EXPECT_EQ(t.WRITE.MASK[0], 0u);
    EXPECT_EQ(t.WRITE.CTRL[3].DELTA, 0u);
    EXPECT_EQ(t.WRITE.INFO.iAngle, 0);
    EXPECT_EQ(t.WRITE.INFO.iMediaDensity, 999800);
    EXPECT_EQ(t.WRITE.ALARM.PulseWidth, 6000);

    // The data set of the connected probe takes the identity with it.
    t.ClearTargetData(t.READ);
    EXPECT_EQ(t.MAIN.iTypeID, 0);
    EXPECT_EQ(t.MAIN.iSerialID, 0);
    EXPECT_DOUBLE_EQ(MediumDensity, 999800);
}

TEST(Target, InsertStopsAtEightSensors) {
    TKVTarget t;
    for (int i = 0; i < 8; ++i)
        addLevel(t, false);
    EXPECT_EQ(t.iNumOfSen, 8);
    // A ninth sensor is dropped without an error. Its type 48 differs from the eight before it, so
    // the check of SEN[7] would notice an overwritten slot.
    t.InsertSenPrb(18, 48, 48, 2, 2, 0, 0, 0, 0, 1, 0, 1, false);
    EXPECT_EQ(t.iNumOfSen, 8);
    EXPECT_EQ(t.SEN[7]->iSensorID, 32);
    EXPECT_EQ(t.Sen(8), nullptr);
    t.Clear();
    EXPECT_EQ(t.iNumOfSen, 0);
    EXPECT_EQ(t.GetPrsSensor(), -1);
    EXPECT_FALSE(t.ExistPrsSensor());
    EXPECT_EQ(t.GetNextRecSensor(0), -1);
}

TEST(Target, NextModeFollowsWhatTheMeasuringPointDefines) {
    struct Case {
        const char *what;
        bool calc, rok, gok;
        uint8_t from, to;
    };
    // The full cycle is 0, 2, 3, 4 and back to 0. Without a calculation it falls back to 0 from
    // anywhere. Mode 3 needs ROK and GOK and mode 4 needs ROK, so with ROK alone 2 jumps to 4, and
    // with neither it returns to 0. Mode 1 is outside a pressure sensor's cycle and also leads to
    // 0.
    const Case pressure[] = {
        {"no calculation", false, true, true, 0, 0},   {"no calculation", false, true, true, 2, 0},
        {"no calculation", false, true, true, 3, 0},   {"ROK only", true, true, false, 0, 2},
        {"ROK only", true, true, false, 2, 4},         {"ROK only", true, true, false, 4, 0},
        {"ROK and GOK", true, true, true, 2, 3},       {"ROK and GOK", true, true, true, 3, 4},
        {"nothing defined", true, false, false, 0, 2}, {"nothing defined", true, false, false, 2, 0},
        {"any other", true, true, true, 1, 0},
    };
    for (const auto &c : pressure) {
        TKVTarget t;
        addLevel(t, c.calc);
        // A unit of 0 means that the height is not defined; the height value itself is not
        // consulted here.
        t.READ.INFO.iROKUnit = c.rok ? 36 : 0;
        t.READ.INFO.iGOKUnit = c.gok ? 36 : 0;
        EXPECT_EQ(t.GetNextModeID(0, c.from), c.to) << c.what << " from " << int(c.from);
    }
    TKVTarget t;
    addTemp(t, true);
    addTemp(t, false);
    t.InsertSenPrb(17, 225, 152, 2, 3, 0, 0, 0, 0, 20000, 4000, 20000, false);
    t.SEN[2]->READ.OUTPUT.bIsAbstich = true;
    t.SEN[2]->READ.CALC.iUnitID[0] = 4;
    // The temperature with a calculation switches between 0 and 1, the one without stays at 0, and
    // the analog input used for depth to water switches between 0 and 2. Index 9 has no sensor and
    // gives 0.
    EXPECT_EQ(t.GetNextModeID(0, 0), 1);
    EXPECT_EQ(t.GetNextModeID(0, 1), 0);
    EXPECT_EQ(t.GetNextModeID(1, 0), 0);
    EXPECT_EQ(t.GetNextModeID(2, 0), 2);
    EXPECT_EQ(t.GetNextModeID(2, 2), 0);
    EXPECT_EQ(t.GetNextModeID(9, 0), 0);
    EXPECT_TRUE(t.CanDoROK(2));
    EXPECT_FALSE(t.CanDoREL_AI(2));
    EXPECT_TRUE(t.IsAnyAI_asAbstich());
}

TEST(Target, CapabilitiesOfTheDeviceType) {
    struct Case {
        uint8_t type;
        uint16_t version;
        uint8_t opt2;
        bool d32, d14, baud;
    };
    // Type 9 is judged by version: 4100 has both delta features, 9000 has the baud switch, and
    // 8999 has none of the three. For type 1 the option bits decide, 0x10 for the 32-bit delta and
    // 0x20 for the 14-day one.
    const Case cases[] = {{9, 4100, 0, true, true, false},
                          {9, 9000, 0, false, false, true},
                          {9, 8999, 0, false, false, false},
                          {1, 4100, 0x10, true, false, false},
                          {1, 4100, 0x20, false, true, false}};
    for (const auto &c : cases) {
        TKVTarget t;
        t.MAIN.iTypeID = c.type;
        t.MAIN.iVersion = c.version;
        t.MAIN.iHW_OPT_2 = c.opt2;
        EXPECT_EQ(t.UseDelta32(), c.d32) << int(c.type) << " " << c.version;
        EXPECT_EQ(t.UseKVP10_14DayDelta(), c.d14) << int(c.type) << " " << c.version;
        EXPECT_EQ(t.CanDoKVP10BaudSwitch(), c.baud) << int(c.type) << " " << c.version;
    }
    TKVTarget t;
    t.MAIN.iTypeID = 57;
    t.MAIN.iTypeIDAdd = 16;
    EXPECT_TRUE(t.IsPlexa());
    EXPECT_TRUE(t.IsDurvik());
    addLevel(t, false);
    // A sensor's alarm status does not count until the device reports the alarm option, bit 0x20
    // of iHW_OPT_1.
    t.SEN[0]->READ.ALARM.Status = 0x10;
    EXPECT_FALSE(t.IsAnyAlarmActive());
    t.MAIN.iHW_OPT_1 = 0x20;
    EXPECT_TRUE(t.IsAnyAlarmActive());
}

TEST(Target, RecordedSensorsAndRecordBuffers) {
    TKVTarget t;
    addLevel(t, false);
    addTemp(t, false);
    addLevel(t, false);
    // A four-byte value makes sensor 2 differ from the others, so sizes and offsets cannot be
    // mixed up unnoticed.
    t.SEN[2]->iSize = 4;
    t.READ.MASK[0] = 0b101;
    t.AssignRecStatusToSen();
    t.AssignValueOfsToSen();
    EXPECT_EQ(t.GetNumOfRecSensors(), 2);
    // Offsets number the recorded values, not bytes: sensor 2 is the second one recorded and gets
    // 1, while the unrecorded sensor 1 gets -1.
    EXPECT_EQ(t.SEN[0]->iValueOffset, 0);
    EXPECT_EQ(t.SEN[1]->iValueOffset, -1);
    EXPECT_EQ(t.SEN[2]->iValueOffset, 1);
    // The search wraps round, so 0 follows 2, and it may start from a sensor that is not recorded.
    EXPECT_EQ(t.GetNextRecSensor(0), 2);
    EXPECT_EQ(t.GetNextRecSensor(2), 0);
    EXPECT_EQ(t.GetNextRecSensor(1), 2);
    // 2 + 4 bytes of values; the four bytes of time are not included.
    EXPECT_EQ(t.GetRecSize(t.READ.MASK), 6);
    t.READ.MASK[0] = 0b100;
    t.AssignRecStatusToSen();
    EXPECT_EQ(t.GetNextRecSensor(2), 2); // the only recording sensor
    t.READ.MASK[0] = 0b101;
    t.AssignRecStatusToSen();

    // Little-endian: four bytes of time with bit 31 set, then 0x1234, then 0xFFF0, the mark for a
    // missing value.
    const uint8_t rec[8] = {0x10, 0, 0, 0x80, 0x34, 0x12, 0xF0, 0xFF};
    TRecBuffer r;
    t.BinToRecBuffer(rec, sizeof rec, r);
    EXPECT_EQ(r.Time, 0x80000010u); // bit 31 kept
    EXPECT_EQ(r.Value[0], 0x1234);
    EXPECT_EQ(r.Value[1], 0xFFF0);
    // A record too short for a recorded sensor gives no value for it.
    t.BinToRecBuffer(rec, 6, r);
    EXPECT_EQ(r.Value[0], 0x1234);
    EXPECT_EQ(r.Value[1], 0xFFF0);

    uint8_t out[12] = {};
    r.Time = 7;
    r.Value[0] = 0x0102;
    r.Value[1] = 0x0304;
    // 4 bytes of time + 2 + 4 = 10, though the buffer has room for 12.
    EXPECT_EQ(t.RecBufferToBin(out, sizeof out, r), 10);
    EXPECT_EQ(BufferToCardinal(out, 0), 7u);
    EXPECT_EQ(BufferToWord(out, 4), 0x0102);
    EXPECT_EQ(BufferToCardinal(out, 6), 0x0304u); // a 4-byte value, zero-extended
    // The buffer limits what is written.
    EXPECT_EQ(t.RecBufferToBin(out, 8, r), 6);
}

TEST(Target, MinimumAndMaximumOverADataFile) {
    limnoro::test::IsolatedHome home;
    TKVTarget t;
    addLevel(t, false);
    addTemp(t, false);
    t.READ.MASK[0] = 0b11;
    // The scan needs the record size, including the time, and the recording status of the sensors
    // before it can find a value.
    t.READ.iRecSizeWithT = 8;
    t.AssignRecStatusToSen();
    auto rec = [](uint32_t time, uint16_t a, uint16_t b) {
        QByteArray r(8, '\0');
        auto *p = reinterpret_cast<uint8_t *>(r.data());
        CardinalToBuffer(p, 0, time);
        WordToBuffer(p, 4, a);
        WordToBuffer(p, 6, b);
        return r;
    };
    const QString path = home.path("D.KDL");
    // The record at 20 has bit 31 set and is a marker, so its 1 must not become the minimum.
    // 0xFFEF is the largest valid value, while 0xFFF0 and 0xFFFF are skipped. The three bytes at
    // the end are no whole record and are ignored.
    devtest::writeAll(path, rec(10, 500, 0xFFF0) + rec(20 | 0x80000000u, 1, 0xFFFF) + rec(30, 0xFFEF, 700) +
                                rec(40, 500, 700) + rec(50, 0xFFF0, 0xFFF0) + QByteArray(3, 'x'));
    t.FindMinAndMaxValues(path);
    EXPECT_EQ(t.SEN[0]->MIN.Value, 500);
    EXPECT_EQ(t.SEN[0]->MIN.Time, 10u); // a tie keeps the earlier record
    EXPECT_EQ(t.SEN[0]->MAX.Value, 0xFFEF);
    EXPECT_EQ(t.SEN[0]->MAX.Time, 30u);
    // 700, at 30 and again at 40, is the second sensor's sole valid value, so minimum and maximum
    // both name the record at 30.
    EXPECT_EQ(t.SEN[1]->MIN.Value, 700);
    EXPECT_EQ(t.SEN[1]->MIN.Time, 30u);
    EXPECT_EQ(t.SEN[1]->MAX.Time, 30u);

    devtest::writeAll(path, rec(10 | 0x80000000u, 5, 5) + rec(20 | 0x80000000u, 6, 6));
    t.FindMinAndMaxValues(path);
    // With nothing but markers the start values remain: the highest possible minimum and the
    // lowest possible maximum, which a caller can recognise because the minimum exceeds the
    // maximum.
    EXPECT_EQ(t.SEN[0]->MIN.Value, 0xFFFF);
    EXPECT_EQ(t.SEN[0]->MIN.Time, 0xFFFFFFFFu);
    EXPECT_EQ(t.SEN[0]->MAX.Value, 0);
    EXPECT_EQ(t.SEN[0]->MAX.Time, 0u);
    t.FindMinAndMaxValues(home.path("missing.KDL"));
    EXPECT_EQ(t.SEN[1]->MIN.Value, 0xFFFF);
}

// A recording of several read blocks with marker records, missing values
// and repeated extremes: the same extremes, and times of their first
// records, as a walk over the records one by one, for a layout of up to
// eight values behind the time.
TEST(Target, MinimumAndMaximumOverALargeDataFileAsRecordByRecord) {
    limnoro::test::IsolatedHome home;
    for (const int sensors : {1, 3, 8}) {
        SCOPED_TRACE(sensors);
        TKVTarget t;
        for (int i = 0; i < sensors; ++i)
            i % 2 ? addTemp(t, false) : addLevel(t, false);
        // Sets one bit for each sensor, for example 0xFF for eight; the record is then 4 + 2 * 8 =
        // 20 bytes.
        t.READ.MASK[0] = (1u << sensors) - 1;
        const int rs = 4 + 2 * sensors;
        t.READ.iRecSizeWithT = uint16_t(rs);
        t.AssignRecStatusToSen();
        constexpr int kRecords = 150000; // a few blocks of the scan
        QByteArray data(qsizetype(kRecords) * rs, '\0');
        auto *p = reinterpret_cast<uint8_t *>(data.data());
        // A fixed seed produces the same data on each run, so a failure can be repeated. The
        // unsigned arithmetic below may wrap.
        uint32_t seed = 99;
        std::vector<uint16_t> mn(size_t(sensors), 0xFFFF), mx(size_t(sensors), 0);
        std::vector<uint32_t> mnT(size_t(sensors), 0xFFFFFFFFu), mxT(size_t(sensors), 0);
        for (int r = 0; r < kRecords; ++r, p += rs) {
            seed = seed * 1103515245u + 12345u;
            // About one record in 50 is a marker. The higher bits are used because the low bits of
            // such a generator repeat quickly.
            const bool marker = (seed >> 20) % 50 == 0;
            const uint32_t time = uint32_t(1000 + r) | (marker ? 0x80000000u : 0u);
            CardinalToBuffer(p, 0, time);
            for (int c = 0; c < sensors; ++c) {
                seed = seed * 1103515245u + 12345u;
                // k from 0 to 2 picks a special value. Otherwise the value lies between roughly
                // 5000 and 36000, so it fits 16 bits and stays clear of the marks.
                const uint32_t k = (seed >> 8) % 1000;
                // slowly moving values with the odd missing one and values
                // at and around the "no value" mark
                const uint16_t v = k == 0   ? 0xFFF0
                                   : k == 1 ? 0xFFFF
                                   : k == 2 ? 0xFFEF
                                            : uint16_t(20000 + 15000 * std::sin(r / 9000.0 + c) + k);
                WordToBuffer(p, 4 + 2 * c, v);
                // The value is already in the file at this point; it is just kept out of the
                // expected extremes.
                if (marker || v >= 0xFFF0)
                    continue;
                // The strict comparison keeps the time of the first record when an extreme comes
                // again, as 0xFFEF does many times.
                if (v < mn[size_t(c)]) {
                    mn[size_t(c)] = v;
                    mnT[size_t(c)] = time;
                }
                if (v > mx[size_t(c)]) {
                    mx[size_t(c)] = v;
                    mxT[size_t(c)] = time;
                }
            }
        }
        const QString path = home.path("L.KDL");
        // Half a record at the end, 3, 5 or 10 bytes, must not be read as data.
        devtest::writeAll(path, data + QByteArray(rs / 2, 'x'));
        t.FindMinAndMaxValues(path);
        for (int c = 0; c < sensors; ++c) {
            EXPECT_EQ(t.SEN[size_t(c)]->MIN.Value, mn[size_t(c)]) << c;
            EXPECT_EQ(t.SEN[size_t(c)]->MIN.Time, mnT[size_t(c)]) << c;
            EXPECT_EQ(t.SEN[size_t(c)]->MAX.Value, mx[size_t(c)]) << c;
            EXPECT_EQ(t.SEN[size_t(c)]->MAX.Time, mxT[size_t(c)]) << c;
        }
    }
}

TEST(Target, EffectiveControlTimes) {
    TKVTarget t;
    t.Time.iFirst = 5000;
    t.READ.iNumOfCtrl = 3;
    t.READ.CTRL[0].Start = 0;
    t.READ.CTRL[0].Stop = kCtrlOpenEnd;
    t.READ.CTRL[1].Start = 9000;
    t.READ.CTRL[1].Stop = kCtrlOpenEnd;
    t.READ.CTRL[2].Start = 0;
    t.READ.CTRL[2].Stop = 20000;
    t.CalculateCtrlTimes();
    // A start of 0 means "not set", so the first time, 5000, takes its place. The open end is
    // closed one second before the next start: 9000 - 1 = 8999.
    EXPECT_EQ(t.READ.CTRL[0].StartIs, 5000u);
    EXPECT_EQ(t.READ.CTRL[0].StopIs, 8999u);
    EXPECT_EQ(t.READ.CTRL[1].StartIs, 9000u);
    EXPECT_EQ(t.READ.CTRL[1].StopIs, kCtrlOpenEnd); // next one has no start
    // A stop that was set explicitly is taken over unchanged.
    EXPECT_EQ(t.READ.CTRL[2].StopIs, 20000u);
}

TEST(Target, StatusBitString) {
    TStatus s;
    s.iRecStatus = 5;
    s.iSenStatus = 3;
    // Each field prints eight binary digits, highest bit first and with leading zeros; the error
    // status was not touched and is 0.
    EXPECT_EQ(s.GetStatusBitString(), QStringLiteral("REC=00000101 ERR=00000000 SEN=00000011"));
}
