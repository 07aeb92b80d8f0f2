// The calibration tool's own probe actions fed with hand-made replies: the
// sensor list and the value reply are checked against their counts before
// anything indexes the image's eight sensor slots.

#include "programs/tools/calib/KVActionPBB.h"
#include "programs/tools/calib/MainUnit.h"

#include "device/KVMakePBB.h"
#include "tests/sim/SimProbe.h"

#include <gtest/gtest.h>

#include <QLocale>

namespace {

// Feeds one framed reply, byte by byte, through a packet detector into a single step of a probe
// action, then checks what the action left in its TKVTarget. Replier owns the packets, timer and
// detector the action points to, so it must outlive the run of that step. Its result stays -1 when
// neither callback fires, which matches no expected outcome. SensorList builds the bytes for the
// sensor query, with the announced count independent of the records really present. The last two
// tests need no reply: they call the calibration predicate and the value formatter directly.
struct Replier {
    TKVDetect detect;
    TKVPktIN rpkt;
    TKVPktOUT spkt;
    QTimer timer;
    limnoro::sim::SimProbe probe;
    int result = -1; // 0 OK, 1 error

    Replier() {
        spkt.UseChecksum = rpkt.UseChecksum = true;
        spkt.STXByte = 2;
        detect.ReceivePkt = &rpkt;
    }
    // Runs step aStep of the action with aCmd as the request last sent and
    // the probe's reply aData.
    void Answer(TKVAction &a, int aStep, uint8_t aCmd, const std::vector<uint8_t> &aData) {
        a.SPkt = &spkt;
        a.RPkt = &rpkt;
        a.Timer = &timer;
        a.Detect = &detect;
        a.OnActionOK = [this](TKVAction *, int, int) { result = 0; };
        a.OnActionError = [this](TKVAction *, int, int) { result = 1; };
        a.Enabled = true;
        a.IsCredit = 0;
        a.Action = aStep;
        MakeCmdPBB(spkt, aCmd);
        // The action is entered only from here, when the detector has completed a packet. The
        // tests read result right after the loop with no event loop in between, so this path has
        // to stay synchronous.
        detect.OnRsComPkt = [&a](TKVDetect *) { a.ExeHandler(kEvPacket); };
        for (uint8_t b : probe.MakeFrame(aCmd, aData))
            detect.Detect(b);
    }
};

// Returns a 2-byte header, whose first byte is the count, followed by 24 bytes per record. The
// size follows aRecords alone: count 3 with 2 records gives 50 bytes where 74 would be needed.
std::vector<uint8_t> SensorList(int aCount, int aRecords) {
    std::vector<uint8_t> d(2 + 24 * static_cast<size_t>(aRecords), 0);
    d[0] = static_cast<uint8_t>(aCount);
    for (int i = 0; i < aRecords; ++i) {
        uint8_t *r = d.data() + 2 + 24 * i;
        r[0] = 20;                          // type id
        // Only the second record differs, so records stored in the wrong order or at the wrong
        // offset show up in the checks.
        r[1] = i == 1 ? 48 : 64;            // sensor id
        r[2] = i == 1 ? 51 : 67;            // unit id
        r[4] = static_cast<uint8_t>(i + 1); // id
        r[6] = 2;                           // value size 2
        // Numbers go in low byte first: 0x60, 0xEA reads as 0xEA60 = 60000, and 0xD0, 0x07 further
        // down as 0x07D0 = 2000.
        r[12] = 0x60;
        r[13] = 0xEA; // 60000 digits
        r[20] = 0xD0;
        r[21] = 0x07; // range maximum 2000
    }
    return d;
}

TEST(CalibQueryAction, SensorListIsCheckedAgainstItsCount) {
    struct Case {
        const char *name;
        int count, records;
        int result, sensors;
    };
    // Eight is the largest count accepted. Nine is refused although its reply is complete, and the
    // two short replies are refused although their first records are intact, so a refusal must
    // leave the sensor number at 0.
    const Case cases[] = {
        {"two sensors", 2, 2, 0, 2},
        {"none", 0, 0, 0, 0},
        {"eight sensors", 8, 8, 0, 8},
        {"nine sensors", 9, 9, 1, 0},
        {"reply shorter than its count", 3, 2, 1, 0},
        {"count far beyond the reply", 255, 1, 1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TKVTarget target;
        Calib::TKVQuerySenPBB q;
        q.Target = &target;
        Replier r;
        r.Answer(q, Calib::TKVQuerySenPBB::stSensorsReply, PBB::kCmdSensors, SensorList(c.count, c.records));
        EXPECT_EQ(r.result, c.result);
        EXPECT_EQ(target.iNumOfSen, c.sensors);
        if (c.sensors >= 2) {
            EXPECT_EQ(target.Sen(0)->iSensorID, 64);
            EXPECT_EQ(target.Sen(1)->iSensorID, 48);
            EXPECT_EQ(target.Sen(1)->iSensorUnitID, 51);
            EXPECT_EQ(target.Sen(0)->iRangeMax, 2000);
            EXPECT_EQ(target.Sen(0)->iDigits, 60000u);
        }
    }
}

TEST(CalibValueAction, RawValuesAreStoredOnlyFromAReplyThatHoldsThemAll) {
    // Appends v as four bytes, low byte first: 1234 = 0x04D2 becomes D2 04 00 00.
    auto u32 = [](std::vector<uint8_t> &d, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            d.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    struct Case {
        const char *name;
        std::vector<uint32_t> values;
        int result;
        std::vector<uint16_t> stored;
    };
    // 70000 does not fit 16 bits and has to be stored as 65535; plain truncation would leave 4464.
    // Two values make 8 bytes where three sensors need 12, and then not even the first two may be
    // stored.
    const Case cases[] = {
        {"three values, one out of range", {1234, 70000, 65535}, 0, {1234, 65535, 65535}},
        {"reply one value short", {1234, 4321}, 1, {7, 7, 7}},
        {"empty reply", {}, 1, {7, 7, 7}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TKVTarget target;
        for (int i = 0; i < 3; ++i) {
            target.InsertSenPrb(20, 64, 67, 2, static_cast<uint16_t>(i), 2, 0, 0, 0, 60000, 0, 2000, false);
            // 7 marks a slot nobody wrote to; it occurs in none of the replies.
            target.Sen(i)->iValueDig = 7;
        }
        Calib::TKVValueSenPBB v;
        v.Target = &target;
        int fired = 0;
        v.OnValue = [&](TKVAction *, int, int) { ++fired; };
        std::vector<uint8_t> data;
        for (uint32_t x : c.values)
            u32(data, x);
        Replier r;
        r.Answer(v, Calib::TKVValueSenPBB::stValuesReply, PBB::kCmdValues, data);
        EXPECT_EQ(r.result, c.result);
        // OnValue fires once per complete reply, not once per sensor.
        EXPECT_EQ(fired, c.result == 0 ? 1 : 0);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(target.Sen(i)->iValueDig, c.stored[i]) << i;
    }
}

TEST(CalibPredicate, OneRuleForTheFitnessCheckAndTheButtons) {
    for (int type : {20, 22, 23, 24, 26, 27, 28, 31}) {
        EXPECT_TRUE(Calib::IsCalibratableSensor(type, 64)) << type;
        EXPECT_FALSE(Calib::IsCalibratableSensor(type, 48)) << type;
    }
    // These are the neighbours and gaps of the accepted list, with a sensor id other than the
    // refused 48, so the type alone decides.
    for (int type : {0, 19, 21, 25, 29, 30, 32})
        EXPECT_FALSE(Calib::IsCalibratableSensor(type, 16)) << type;
}

TEST(CalibValueText, LiveValuesInTheDisplayUnitOfTheirKind) {
    struct Case {
        const char *name;
        uint8_t sensorId, unitId;
        int32_t rangeMax;
        double value; // in the sensor's unit
        const char *english, *german;
    };
    const Case cases[] = {
        {"pressure in hPa shows kPa", 16, 17, 1000, 500, "50.00", "50,00"},
        {"level in m shows kPa", 32, 36, 10, 2, "19.61", "19,61"},
        {"temperature in 1/10 C shows C", 48, 50, 500, 235, "23.50", "23,50"},
        {"conductivity in mS/cm shows uS/cm", 64, 68, 10, 1.5, "1500.0", "1500,0"},
        {"pH in 1/10 pH shows pH", 80, 82, 140, 70, "7.000", "7,000"},
        {"other kind shows 0", 96, 0, 100, 50, "0", "0"},
    };
    // A default-constructed QLocale copies the current default, which is process-wide and has to
    // be put back for the tests that run later.
    const QLocale saved;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TSensor s;
        s.Init(20, c.sensorId, c.unitId, 2, 1, 2, 0, 0, 0, 60000, 0, c.rangeMax, false);
        // The value goes to digits and back through ValueText, so both directions of the scaling
        // are covered. For the level, 2 m of water at 9.80665 kPa per metre gives 19.61.
        s.iValueDig = s.SensorValToDigitVal(c.value);
        // The default changes between two calls on the same sensor, so ValueText must look up the
        // locale at each call. The 1500.0 case also shows that no thousands separator is inserted.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        EXPECT_EQ(Calib::ValueText(s).toStdString(), c.english);
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        EXPECT_EQ(Calib::ValueText(s).toStdString(), c.german);
        s.iValueDig = Calib::kNoValueDigit;
        EXPECT_TRUE(Calib::ValueText(s).isEmpty());
    }
    QLocale::setDefault(saved);
}

} // namespace
