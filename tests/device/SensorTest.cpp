/*
 * Follows a measured value through TSensor: raw 16-bit digits become a sensor value, then a base
 * value, then a value in the output unit and mode, with the reverse steps checked beside them.
 * Init fixes the scale from digit count and range, while unit, parameters and alias range are set
 * afterwards in READ. ConvertPARAMtoOUTPUT follows those settings, as the output steps work with
 * the converted parameters. DigitValToSensorVal leaves its verdict in bIsError, which the mode
 * steps consult, so the order of calls matters.
 */
#include "DeviceTestUtil.h"
#include "base/KVValue.h"
#include "device/KVSensor.h"

#include <gtest/gtest.h>

namespace {

// Varies just what the scaling depends on: digits is the count that stands for the upper end hi,
// and lo is the lower end. The remaining arguments are fixed.
TSensor make(uint8_t sensorID, uint8_t unit, uint32_t digits, int32_t lo, int32_t hi, bool plexa = false) {
    TSensor s;
    s.Init(16, sensorID, unit, 2, 1, 0, 0, 0, 0, digits, lo, hi, plexa);
    return s;
}

} // namespace

TEST(Sensor, DigitsToSensorValueOverTheRange) {
    struct Case {
        uint8_t sensor, unit;
        uint32_t digits;
        int32_t lo, hi;
        uint16_t in;
        double out;
    };
    // The value is lo + in * (hi - lo) / digits. For 25000 of 50000 digits over -5000..45000 that
    // is -5000 + 25000 = 20000, which is 20 °C in thousandths of a degree.
    const Case cases[] = {
        {32, 32, 65000, 0, 100000, 0, 0},
        {32, 32, 65000, 0, 100000, 65000, 100000},
        {32, 32, 65000, 0, 100000, 32500, 50000},
        {48, 48, 50000, -5000, 45000, 25000, 20000},
        {64, 64, 50000, 0, 100000000, 1000, 2000000},
        {232, 145, 10000, 0, 10000, 2500, 2500},
    };
    for (const auto &c : cases) {
        TSensor s = make(c.sensor, c.unit, c.digits, c.lo, c.hi);
        EXPECT_DOUBLE_EQ(s.DigitValToSensorVal(c.in), c.out) << int(c.sensor) << " " << c.in;
        EXPECT_FALSE(s.bIsError);
    }
}

TEST(Sensor, MissingValuesAreErrorsAndPassThroughTheModes) {
    TSensor s = make(32, 32, 65000, 0, 100000);
    // Digits from 0xFFF0 up mean "no value". The largest real reading is 0xFFEF, which is checked
    // after the loop.
    for (uint16_t d : {uint16_t(0xFFF0), uint16_t(0xFFF5), uint16_t(0xFFFF)}) {
        EXPECT_DOUBLE_EQ(s.DigitValToSensorVal(d), 0) << d;
        EXPECT_TRUE(s.bIsError);
        // While the error is set the mode steps give their input back.
        EXPECT_DOUBLE_EQ(s.UnitValToOptionVal(2, 7.5, 1, 2, 3, 4), 7.5);
        EXPECT_DOUBLE_EQ(s.UnitValToOptionValAI(1, 7.5, 1, 2), 7.5);
        // Starts as true so that the check proves the call wrote false.
        bool valid = true;
        EXPECT_DOUBLE_EQ(s.DigitValToOutputVal(d, 0, &valid), 0);
        EXPECT_FALSE(valid);
    }
    // One good conversion clears the error left by the loop; it does not stick.
    EXPECT_DOUBLE_EQ(s.DigitValToSensorVal(0xFFEF), 0xFFEF * 100000.0 / 65000.0);
    EXPECT_FALSE(s.bIsError);
    // Storing a digit value folds the different "no value" marks into 0xFFF0.
    s.SetDigitVal(0xFFF7);
    EXPECT_EQ(s.iValueDig, 0xFFF0);
}

TEST(Sensor, FourToTwentyMilliampereThresholds) {
    // The digits cover 0..20 mA, not 4..20, so the lower mark is 20000 * 4 / 20 = 4000 digits.
    TSensor s = make(225, 152, 20000, 4000, 20000);
    EXPECT_EQ(s.iDigitsMin, 4000u);
    EXPECT_EQ(s.iDigitsMax, 20000u);
    struct Case {
        uint16_t in;
        bool error;
        double out;
    };
    // Below half the lower mark (2000) the loop counts as broken and gives an error. From 2000 to
    // 4000 the reading is raised to 4000, so a current slightly under 4 mA is still valid.
    const Case cases[] = {{0, true, 0},        {1999, true, 0},       {2000, false, 4000},  {3000, false, 4000},
                          {4000, false, 4000}, {12000, false, 12000}, {20000, false, 20000}};
    for (const auto &c : cases) {
        EXPECT_DOUBLE_EQ(s.DigitValToSensorVal(c.in), c.out) << c.in;
        EXPECT_EQ(s.bIsError, c.error) << c.in;
    }
    // Plexa devices of the older firmware scale the input to 20000 digits.
    TSensor plexa = make(225, 152, 4096, 4000, 20000, true);
    // The 4096 digits passed in give way to 20000, which puts the lower mark back at 4000. Init
    // sets the option bit 0x80 itself, as make passes none.
    EXPECT_TRUE(plexa.bAI420Adjust);
    EXPECT_EQ(plexa.iDigits, 20000u);
    EXPECT_EQ(plexa.iDigitsMin, 4000u);
    EXPECT_TRUE(plexa.iSenOptions & 0x80);
}

TEST(Sensor, SensorValueToDigitsIsLimitedToAWord) {
    TSensor s = make(32, 32, 65000, 0, 100000);
    // The reverse scale: 50000 / 100000 * 65000 = 32500. 200000 would need 130000 digits, which no
    // longer fits 16 bits, so the result stops at 65535 instead of wrapping.
    EXPECT_EQ(s.SensorValToDigitVal(50000), 32500);
    EXPECT_EQ(s.SensorValToDigitVal(-10), 0);
    EXPECT_EQ(s.SensorValToDigitVal(200000), 65535);
    // A zero range gives zero factors, no fault.
    TSensor flat = make(32, 32, 65000, 5, 5);
    // With equal range ends there is nothing to divide by. The factor stays 0, and any digits then
    // give the lower end, 5.
    EXPECT_DOUBLE_EQ(flat.dFactorDig2Base, 0);
    EXPECT_DOUBLE_EQ(flat.DigitValToSensorVal(1000), 5);
    EXPECT_DOUBLE_EQ(flat.BaseValToAnalogVal(3, 0, 10), 0);
}

TEST(Sensor, ValueChainToOutputUnitAndMode) {
    // Level 0..10 m with ONE 1.2345 m and TWO 2 m below the top of casing,
    // top of casing at 103.2 m and ground at 102.5 m.
    TSensor level = make(32, 32, 65000, 0, 100000);
    // The output set comes first, then the parameters in 0.1 mm (12345 is 1.2345 m), then the
    // conversion into the output unit. Parameters changed later need another conversion.
    level.READ.OUTPUT.SetDefaults(32);
    level.READ.PARAM.InitONEandTWO(12345, 20000);
    level.READ.PARAM.InitROKandGOK(1032000, 1025000);
    level.ConvertPARAMtoOUTPUT();
    struct Case {
        uint8_t mode;
        double out;
    };
    // 32500 digits are 5 m. Mode 1 subtracts ONE. Mode 2 is ONE + TWO - 5 = -1.7655, the depth
    // below the top of casing. Mode 3 takes off the 0.7 m between casing top and ground, giving
    // -2.4655. Mode 4 subtracts the depth from the casing height: 103.2 + 1.7655 = 104.9655.
    const Case cases[] = {
        {0, 5.0}, {1, 5.0 - 1.2345}, {2, 1.2345 + 2.0 - 5.0}, {3, -1.7655 - 0.7}, {4, 103.2 + 1.7655}};
    for (const auto &c : cases) {
        bool valid = false;
        EXPECT_NEAR(level.DigitValToOutputVal(32500, c.mode, &valid), c.out, 1e-9) << int(c.mode);
        EXPECT_TRUE(valid);
    }

    // Conductivity referred to 20 °C: nS/cm * 0.896, shown in uS/cm.
    TSensor cond = make(64, 64, 50000, 0, 100000000);
    cond.READ.OUTPUT.SetDefaults(64);
    cond.bIsLF20 = true;
    // 1000 of 50000 digits over 100000000 nS/cm are 2000000 nS/cm, or 2000 uS/cm; times 0.896
    // gives 1792.
    EXPECT_NEAR(cond.DigitValToOutputVal(1000, 0), 1792, 1e-9);
    cond.bIsLF20 = false;
    EXPECT_NEAR(cond.DigitValToOutputVal(1000, 0), 2000, 1e-9);

    TSensor temp = make(48, 48, 50000, -5000, 45000);
    temp.READ.OUTPUT.SetDefaults(48);
    EXPECT_NEAR(temp.DigitValToOutputVal(25000, 0), 20, 1e-9);
    temp.READ.OUTPUT.iUnitID = 59; // °F
    EXPECT_NEAR(temp.DigitValToOutputVal(25000, 0), 68, 1e-9);
}

// An output unit of 0 (a probe that lost its settings) showed every value
// as a bare "0": a unit outside the sensor's list gives way to its default.
TEST(Sensor, AnOutputUnitTheSensorDoesNotOfferFallsBackToItsDefault) {
    struct Case {
        uint8_t sensor, unit;
        uint8_t kept; // the unit afterwards
    } cases[] = {
        {32, 0, 36},  {32, 255, 36}, {32, 51, 36},  {32, 34, 34}, // level: length units only
        {16, 18, 18}, {16, 36, 36},  {16, 0, 36},                 // pressure: pressure and length
        {48, 0, 51},  {48, 59, 59},  {64, 36, 67},  {80, 0, 83},
        {96, 0, 145}, {225, 0, 153}, {232, 0, 148}, {240, 0, 0}, // a digital input has no list
    };
    for (const Case &c : cases) {
        TSensor s = make(c.sensor, c.sensor == 32 ? 32 : c.unit, 60000, 0, 100000);
        s.READ.OUTPUT.iUnitID = c.unit;
        // 7 and 15 serve as marks of the sensor's own settings: if they survive, the set was kept,
        // otherwise the default set came in.
        s.READ.OUTPUT.iPrec = 7;
        s.READ.OUTPUT.iLen = 15;
        s.ConvertPARAMtoOUTPUT();
        EXPECT_EQ(s.READ.OUTPUT.iUnitID, c.kept) << int(c.sensor) << " " << int(c.unit);
        TOutputSet defaults;
        defaults.SetDefaults(c.sensor);
        // The whole default output set replaces the unknown one; a known unit
        // keeps its own length and decimals.
        EXPECT_EQ(s.READ.OUTPUT.iPrec, c.kept != c.unit ? defaults.iPrec : 7) << int(c.sensor);
        EXPECT_EQ(s.READ.OUTPUT.iLen, c.kept != c.unit ? defaults.iLen : 15) << int(c.sensor);
    }
    // Mode and depth-to-water flag are the sensor's own and stay.
    TSensor level = make(32, 32, 65000, 0, 100000);
    level.READ.OUTPUT.iModeID = 2;
    level.ConvertPARAMtoOUTPUT();
    EXPECT_EQ(level.READ.OUTPUT.iModeID, 2);
    // The mode handed in counts, not the stored 2; with ONE and TWO unset, mode 2 would give -5.
    EXPECT_NEAR(level.DigitValToOutputVal(32500, 0), 5.0, 1e-9);
}

TEST(Sensor, AnalogInputsScaleToTheirAliasRange) {
    // 4-20 mA over 0..10 m of depth to water, ONE 1.5, TWO 2.5.
    TSensor ai = make(225, 152, 20000, 4000, 20000);
    // The 4..20 mA span is stretched over the alias range: 12000 digits are (12000 - 4000) / 16000
    // * 10 = 5. ONE and TWO are in alias units here, not in 0.1 mm, so mode 1 gives 5 - 1.5 and
    // mode 2 gives 1.5 + 2.5 - 5 = -1.
    ai.READ.ALIAS.dAliasMin = 0;
    ai.READ.ALIAS.dAliasMax = 10;
    ai.READ.OUTPUT.bIsAbstich = true;
    ai.READ.PARAM.InitONEandTWO(1.5, 2.5);
    ai.ConvertPARAMtoOUTPUT();
    EXPECT_NEAR(ai.DigitValToOutputVal(20000, 0), 10, 1e-9);
    EXPECT_NEAR(ai.DigitValToOutputVal(12000, 0), 5, 1e-9);
    EXPECT_NEAR(ai.DigitValToOutputVal(12000, 1), 3.5, 1e-9);
    EXPECT_NEAR(ai.DigitValToOutputVal(12000, 2), -1, 1e-9);
    EXPECT_NEAR(ai.AnalogValToBaseVal(5, 0, 10), 12000, 1e-9);

    // 0-10 V input over its default alias range 0..5.
    TSensor volt = make(232, 145, 10000, 0, 10000);
    // Nothing above sets an alias, so these limits come from Init. Half the digits then give half
    // of 5.
    EXPECT_DOUBLE_EQ(volt.READ.ALIAS.dAliasMin, 0);
    EXPECT_DOUBLE_EQ(volt.READ.ALIAS.dAliasMax, 5);
    EXPECT_NEAR(volt.DigitValToOutputVal(5000, 0), 2.5, 1e-9);
    EXPECT_NEAR(volt.AnalogValToBaseVal(2.5, 0, 5), 5000, 1e-9);

    TSensorAliasSet alias;
    for (auto [id, lo, hi] : {std::tuple{224, 0.0, 20.0}, std::tuple{225, 4.0, 20.0}, std::tuple{232, 0.0, 5.0},
                              std::tuple{48, 0.0, 10.0}}) {
        alias.SetDefaults(uint8_t(id));
        EXPECT_DOUBLE_EQ(alias.dAliasMin, lo) << id;
        EXPECT_DOUBLE_EQ(alias.dAliasMax, hi) << id;
    }
}

// A current input's range in uA (what a probe reports) or in mA, a voltage
// input's in mV or V: the scale works on base values (uA, mV), so 12 mA is
// 12 mA and the alias value the same either way.
TEST(Sensor, AnalogScaleTakesTheRangeInItsOwnUnit) {
    struct Case {
        uint8_t sensor, unit;
        int32_t lo, hi;
        double aliasMin, aliasMax;
        uint16_t digits;
        double alias;   // the value in its alias range
        double current; // the base value shown in mA or V
        uint8_t shownUnit;
    };
    // Digits again start at zero current: 36000 of 60000 is 0.6 * 20 = 12 mA. That lies halfway
    // between 4 and 20, so an alias of 0..5 reads 2.5. For the voltage input 0.6 * 10 V is 6 V,
    // and 0.6 * 5 gives 3.
    const Case cases[] = {
        {225, 152, 4000, 20000, 4, 20, 36000, 12, 12, 153}, // default alias: the current itself
        {225, 153, 4, 20, 4, 20, 36000, 12, 12, 153},
        {225, 152, 4000, 20000, 0, 5, 36000, 2.5, 12, 153}, // 0..5 m3/h
        {225, 153, 4, 20, 0, 5, 36000, 2.5, 12, 153},
        {224, 152, 0, 20000, 0, 20, 30600, 10.2, 10.2, 153},
        {232, 145, 0, 10000, 0, 5, 36000, 3, 6, 148},
        {232, 148, 0, 10, 0, 5, 36000, 3, 6, 148},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.sensor) << " unit " << int(c.unit));
        TSensor s = make(c.sensor, c.unit, 60000, c.lo, c.hi);
        s.READ.ALIAS.dAliasMin = c.aliasMin;
        s.READ.ALIAS.dAliasMax = c.aliasMax;
        EXPECT_NEAR(s.DigitValToOutputVal(c.digits, 0), c.alias, 1e-9);
        // The sensor value is still in the unit of its range, 12 or 12000. This step brings both
        // to 12000 uA, so rows that differ just in unit must agree from here on.
        const double base = s.SensorValToBaseVal(s.iSensorUnitID, s.DigitValToSensorVal(c.digits));
        EXPECT_NEAR(s.BaseValToUnitVal(c.shownUnit, base), c.current, 1e-9);
        EXPECT_NEAR(s.BaseValToAnalogVal(base, c.aliasMin, c.aliasMax), c.alias, 1e-9);
        EXPECT_NEAR(s.AnalogValToBaseVal(c.alias, c.aliasMin, c.aliasMax), base, 1e-6);
    }
}

TEST(Sensor, StoredParametersToBaseParameters) {
    TSensor level = make(32, 32, 65000, 0, 100000);
    // Unit 34 is centimetres and unit 36 metres, and the base is 0.1 mm: 150 * 100 = 15000 and 2 *
    // 10000 = 20000.
    EXPECT_DOUBLE_EQ(level.GetBaseParamONE(34, 150), 15000);
    EXPECT_DOUBLE_EQ(level.GetBaseParamTWO(36, 2), 20000);

    TSensor ai = make(224, 152, 20000, 0, 20000);
    // For an analog input ONE in unit 4 is stored in thousandths. TWO is taken as it stands until
    // the input measures depth to water, and from then on 2500 also means 2.5. 65520 is 0xFFF0,
    // the "no value" mark, and gives 0.
    EXPECT_DOUBLE_EQ(ai.GetBaseParamONE(4, 1500), 1.5);
    EXPECT_DOUBLE_EQ(ai.GetBaseParamTWO(4, 65520), 0);
    EXPECT_DOUBLE_EQ(ai.GetBaseParamTWO(4, 1234), 1234);
    ai.READ.OUTPUT.bIsAbstich = true;
    EXPECT_DOUBLE_EQ(ai.GetBaseParamONE(36, 2), 2);
    EXPECT_DOUBLE_EQ(ai.GetBaseParamTWO(4, 2500), 2.5);

    TSensor plexa = make(225, 152, 20000, 4000, 20000, true);
    plexa.READ.OUTPUT.bIsAbstich = true;
    // Plexa devices have two marks for an unset TWO. Both give 0 and raise bIsParamError, which
    // separates "unset" from a real 0.
    for (int32_t unset : {6552, 65520}) {
        EXPECT_DOUBLE_EQ(plexa.GetBaseParamTWO(4, unset), 0);
        EXPECT_TRUE(plexa.bIsParamError);
    }
    // Stored in hundredths here, not thousandths, and a usable value clears the parameter error
    // again.
    EXPECT_DOUBLE_EQ(plexa.GetBaseParamTWO(4, 250), 2.5);
    EXPECT_FALSE(plexa.bIsParamError);
}

TEST(Sensor, KindsAndRangeTexts) {
    devtest::Language en(kLangEnglish);
    TSensor level = make(32, 32, 65000, 0, 100000);
    EXPECT_EQ(level.GetBaseRangeStrShort(), QStringLiteral("0..10m"));
    EXPECT_EQ(level.GetBaseRangeStr(), QStringLiteral("0 .. 10 m"));
    EXPECT_TRUE(level.IsPrsSensor());
    EXPECT_TRUE(level.IsLevelSensor());
    // This pressure sensor prints its range in its own unit, kPa, yet is shown by default in unit
    // 36, metres.
    TSensor abs = make(17, 18, 65000, 0, 200);
    EXPECT_EQ(abs.GetBaseRangeStrShort(), QStringLiteral("0..200kPa"));
    EXPECT_EQ(abs.GetDefaultViewUnit(), 36);
    EXPECT_FALSE(abs.IsLevelSensor());
    TSensor ai = make(224, 152, 20000, 0, 20000);
    EXPECT_TRUE(ai.IsAI());
    EXPECT_TRUE(ai.IsAImA());
    EXPECT_FALSE(ai.IsAI_asAbstich());
    ai.READ.OUTPUT.bIsAbstich = true;
    EXPECT_TRUE(ai.IsAI_asAbstich());
    EXPECT_FALSE(ai.IsCalcDefined());
    // A non-zero first unit is what marks the calculation as defined.
    ai.READ.CALC.iUnitID[0] = 4;
    EXPECT_TRUE(ai.IsCalcDefined());
    TSensor cond = make(64, 64, 50000, 0, 100000000);
    cond.bIsLF20 = true;
    EXPECT_TRUE(cond.IsLF20());
    // The flag alone is not enough: on a level sensor it is ignored.
    level.bIsLF20 = true;
    EXPECT_FALSE(level.IsLF20());
}

TEST(Sensor, ClearAlarmKeepsItsStatus) {
    TSensor s = make(32, 32, 65000, 0, 100000);
    s.READ.OUTPUT.iUnitID = 36;
    s.READ.ALARM.bIsHighDefined = true;
    s.READ.ALARM.iHigh = 5;
    s.READ.ALARM.Status = 0x30;
    s.READ.ALARM.StatusTime = 99;
    EXPECT_TRUE(s.IsAlarmDefined());
    s.ClearALARM(s.READ.ALARM);
    EXPECT_FALSE(s.IsAlarmDefined());
    EXPECT_EQ(s.READ.ALARM.iHigh, 0);
    // The cleared alarm has the output unit set above, so new limits start in the unit the user
    // sees.
    EXPECT_EQ(s.READ.ALARM.iUnitID, 36);
    EXPECT_EQ(s.READ.ALARM.Status, 0x30);
    EXPECT_EQ(s.READ.ALARM.StatusTime, 99u);
}
