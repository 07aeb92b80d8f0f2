#include "MdlTestUtil.h"
#include "mdl/KVSen_MDLV2.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct SenKind {
    int32_t sensorID, unitID, digits, lo, hi, group;
};

TSenMDL makeSensor(const SenKind &s) {
    TSenMDL x;
    x.Init(0, s.sensorID, s.unitID, s.digits, s.lo, s.hi, s.group, 0, 0, 4);
    return x;
}

constexpr SenKind k420mA{225, 153, 10000, 4, 20, kGroupAI};
constexpr SenKind k020mA{224, 153, 10000, 0, 20, kGroupAI};
constexpr SenKind kLevelMM{32, 33, 10000, 0, 10000, kGroupPB};

} // namespace

// Digits to sensor value of the 4-20 mA input, with the broken loop below a
// tenth of the scale reported as no value instead of being scaled to 131.04.
TEST(SenMDLChain, FourToTwentyMilliampDigits) {
    const TSenMDL s = makeSensor(k420mA);
    struct Case {
        int32_t digits;
        double senVal;
        bool noValue;
    };
    const Case cases[] = {
        {5000, 10.0, false}, // RangeMax x digits / Digits
        {1500, 4.0, false},  // 3 mA shows as RangeMin
        {1000, 4.0, false},  // exactly a tenth still reads
        {10000, 20.0, false}, {999, kNoValueMDL, true}, {0, kNoValueMDL, true}, {65520, kNoValueMDL, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.digits);
        EXPECT_EQ(s.IsNoValue(c.digits), c.noValue);
        EXPECT_DOUBLE_EQ(s.DigVal2SenVal(c.digits), c.senVal);
        if (c.noValue) {
            EXPECT_DOUBLE_EQ(s.DigVal2EndVal(0, 153, c.digits), kNoValueMDL);
            EXPECT_EQ(s.GetValueStr(c.digits), QStringLiteral("-"));
        }
    }
    // Any digit value at or above RangeMin comes back unchanged.
    for (int32_t d : {2000, 5000, 7777, 10000})
        EXPECT_EQ(s.SenVal2DigVal(s.DigVal2SenVal(d)), d) << d;
}

// The other kinds are linear both ways; a flat range gives zero factors.
TEST(SenMDLChain, LinearDigitsAndFlatRange) {
    const TSenMDL lin = makeSensor({48, 48, 50000, -5000, 45000, kGroupPB});
    EXPECT_DOUBLE_EQ(lin.DigVal2SenVal(0), -5000);
    EXPECT_DOUBLE_EQ(lin.DigVal2SenVal(25000), 20000);
    EXPECT_EQ(lin.SenVal2DigVal(20000), 25000);
    EXPECT_EQ(lin.SenVal2DigVal(lin.DigVal2SenVal(12345)), 12345);

    const TSenMDL flat = makeSensor({48, 48, 50000, 300, 300, kGroupPB});
    EXPECT_EQ(flat.FactorBase2Dig, 0.0);
    EXPECT_EQ(flat.FactorDig2Base, 0.0);
    EXPECT_DOUBLE_EQ(flat.DigVal2SenVal(40000), 300);
    EXPECT_EQ(flat.SenVal2DigVal(1234), 0);
}

// Unit steps of the chain: value in a unit to the base unit and back.
TEST(SenMDLChain, UnitTable) {
    const TSenMDL s = makeSensor(kLevelMM);
    struct Case {
        int32_t unit;
        double value, base;
    };
    const Case toBase[] = {
        {33, 1234, 12340},
        {36, 1.234, 12340},
        {41, 1, 3048},
        {18, 9.807, 10002.0004},
        {59, 212, 100000},
        {55, 273.15, 0},
        {52, 273150, 0},
        {53, 27315, 0},
        {57, 3200, 0},
        {68, 1, 1000000},
        {155, 1, 1000000000},
        {248, 1, 86400},
        {149, 1, 0},
        {249, 1, 0},
        {0, 5, 0},
        {1, 5, 0},
        {240, 5, 0},
    };
    for (const Case &c : toBase) {
        SCOPED_TRACE(c.unit);
        EXPECT_NEAR(s.SenVal2BasVal(c.unit, c.value), c.base, 1e-6);
    }
    const Case fromBase[] = {
        {59, 32, 0},  {56, 32000, 0},     {55, 273.15, 0}, {54, 2731.5, 0},
        {58, 320, 0}, {36, 1.234, 12340}, {149, 0, 5},     {249, 0, 604800},
    };
    for (const Case &c : fromBase) {
        SCOPED_TRACE(c.unit);
        EXPECT_NEAR(s.BasVal2EndVal(c.unit, c.base), c.value, 1e-9);
    }
}

// The whole chain of a level sensor in mm shown in m, in every value mode
// with top of casing 1.2 m and ground level 0.2 m (1/10 mm).
TEST(SenMDLChain, LevelSensorModes) {
    TSenMDL s = makeSensor(kLevelMM);
    s.READ.dParam1 = 50000;
    s.READ.dParam2 = 0;
    s.READ.dROK = 12000;
    s.READ.dGOK = 2000;
    struct Case {
        int32_t mode;
        double metres;
    };
    const Case cases[] = {
        {0, 1.234},
        {1, (12340 - 50000) / 10000.0},
        {2, (50000 - 12340) / 10000.0},           // 3.766
        {3, (50000 - 12340 - 10000) / 10000.0},   // 2.766: below ground level
        {4, (12000 - (50000 - 12340)) / 10000.0}, // -2.566: above the datum
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        EXPECT_NEAR(s.DigVal2EndVal(c.mode, 36, 1234), c.metres, 1e-9);
        // Each mode turns back into the base value it came from.
        const double opt = TSenMDL::BasVal2OptVal(c.mode, 12340, 50000, 0, 12000, 2000);
        EXPECT_NEAR(TSenMDL::OptVal2BasVal(c.mode, opt, 50000, 0, 12000, 2000), 12340, 1e-9);
    }
    s.READ.iModeID = 2;
    s.READ.iUnitID = 36;
    s.READ.iLen = 6;
    s.READ.iPrec = 3;
    const mdltest::LanguageScope english(kLangEnglish);
    EXPECT_EQ(s.GetValueStr(1234), QStringLiteral("3.766"));
}

// Analog inputs: the alias scale wins over any unit; without an alias,
// unit 0 means the input's display unit, else its own unit.
TEST(SenMDLChain, AnalogInputAliasAndUnitZero) {
    TSenMDL s = makeSensor(k020mA);
    const double base = s.SenVal2BasVal(153, 10); // 10 mA
    s.READ.sAlias = QStringLiteral("Flow");
    s.READ.dRangeMin = 0;
    s.READ.dRangeMax = 500;
    for (int32_t unit : {0, 152, 153, 36})
        EXPECT_DOUBLE_EQ(s.BasVal2EndVal(unit, base), 250) << unit;
    EXPECT_NEAR(s.EndVal2BasVal(0, 250), base, 1e-9);

    s.READ.sAlias.clear();
    EXPECT_DOUBLE_EQ(s.BasVal2EndVal(152, base), 10000);
    EXPECT_DOUBLE_EQ(s.BasVal2EndVal(0, base), 10); // its own unit, mA
    EXPECT_DOUBLE_EQ(s.DigVal2EndVal(0, 0, 5000), 10);
    s.READ.iUnitID = 152;
    EXPECT_DOUBLE_EQ(s.BasVal2EndVal(0, base), 10000); // its display unit
    EXPECT_DOUBLE_EQ(s.EndVal2BasVal(0, 10000), base);

    // The 4-20 mA alias scale starts at RangeMin.
    TSenMDL f = makeSensor(k420mA);
    f.READ.sAlias = QStringLiteral("Level");
    f.READ.dRangeMin = 0;
    f.READ.dRangeMax = 16;
    EXPECT_DOUBLE_EQ(f.SenVal2EndValAI(12, 0, 16), 8);
    EXPECT_DOUBLE_EQ(f.EndVal2SenValAI(8, 0, 16), 12);
    EXPECT_DOUBLE_EQ(f.SenVal2EndValAI(12, 5, 5), 0); // empty alias range
}

// A chain resolved once for a column gives, value by value, exactly the
// number the single steps give (conversion files must not change by a bit),
// for every kind of channel: scaled, 4-20 mA, alias, unit 0, datum modes,
// pressure through the density, and a unit outside the chain (0).
TEST(SenMDLChain, ResolvedChainEqualsTheSteps) {
    struct Case {
        const char *what;
        SenKind kind;
        int32_t mode, unit;
        const char *alias;
    };
    constexpr SenKind k010V{232, 148, 10000, 0, 10, kGroupAI};
    constexpr SenKind kPressure{16, 18, 20000, 0, 200, kGroupPB};
    const Case cases[] = {
        {"0-10 V in V", k010V, 0, 148, ""},
        {"0-10 V, unit 0", k010V, 0, 0, ""},
        {"0-10 V, alias", k010V, 0, 148, "Flow"},
        {"4-20 mA in mA", k420mA, 0, 153, ""},
        {"4-20 mA, alias", k420mA, 0, 0, "Level"},
        {"level in m, mode 2", kLevelMM, 2, 36, ""},
        {"level in cm, mode 3", kLevelMM, 3, 34, ""},
        {"level, mode 4", kLevelMM, 4, 36, ""},
        {"pressure in mbar, mode 1", kPressure, 1, 20, ""},
        {"pressure as level", kPressure, 0, 36, ""},
        {"unknown unit", k010V, 0, 7, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TSenMDL s = makeSensor(c.kind);
        s.READ.sAlias = QString::fromLatin1(c.alias);
        s.READ.dRangeMin = 2.5;
        s.READ.dRangeMax = 750;
        s.READ.dParam1 = 50000;
        s.READ.dParam2 = 1234;
        s.READ.dROK = 12000;
        s.READ.dGOK = 2000;
        const TSenChainMDL chain = s.ResolveChain(c.mode, c.unit);
        for (int32_t d = 0; d <= c.kind.digits; d += 7) {
            if (s.IsNoValue(d))
                continue;
            const double steps = s.BasVal2EndVal(
                c.unit, TSenMDL::BasVal2OptVal(c.mode, s.SenVal2BasVal(s.UnitID, s.DigVal2SenVal(d)), s.READ.dParam1,
                                               s.READ.dParam2, s.READ.dROK, s.READ.dGOK));
            ASSERT_EQ(chain.DigVal2EndVal(d), steps) << d;
            ASSERT_EQ(s.DigVal2EndVal(c.mode, c.unit, d), steps) << d;
        }
    }
}

// Texts of the channel kinds.
TEST(SenMDLTexts, NamesUnitsRangesAndValues) {
    const mdltest::LanguageScope english(kLangEnglish);
    TSenMDL di = makeSensor({240, 0, 1, 0, 1, kGroupDI});
    di.READ.sAliasON = QStringLiteral("open");
    di.READ.sAliasOFF = QStringLiteral("closed");
    EXPECT_EQ(di.GetValueStr(1), QStringLiteral("open"));
    EXPECT_EQ(di.GetValueStr(0), QStringLiteral("closed"));
    EXPECT_EQ(di.GetValueStr(2), QStringLiteral("closed"));
    EXPECT_EQ(di.GetUnitStr(), QString());
    EXPECT_EQ(di.GetSensorStr(), QStringLiteral("unknown"));
    di.READ.sAlias = QStringLiteral("Door");
    EXPECT_EQ(di.GetSensorStr(), QStringLiteral("Door"));

    TSenMDL ai = makeSensor(k420mA);
    EXPECT_EQ(ai.GetSensorStr(), QStringLiteral("4-20mA"));
    EXPECT_EQ(ai.RangeStr(), QStringLiteral("4 .. 20 mA"));
    EXPECT_EQ(ai.GetShortRangeStr(), QStringLiteral("4..20 mA"));
    ai.READ.iUnitID = 153;
    EXPECT_EQ(ai.GetUnitStr(), QStringLiteral("mA"));
    ai.READ.sAliasUnit = QStringLiteral("l/s");
    EXPECT_EQ(ai.GetUnitStr(), QStringLiteral("l/s"));

    const TSenMDL lvl = makeSensor({32, 32, 65000, 0, 100000, kGroupPB}); // 0..10 m in 1/10 mm
    EXPECT_EQ(lvl.GetSensorStr(), QStringLiteral("Level"));
    EXPECT_EQ(lvl.RangeStr(), QStringLiteral("0 .. 10 m"));
    EXPECT_EQ(lvl.GetShortRangeStr(), QStringLiteral("10 m"));
    const TSenMDL cnd = makeSensor({64, 64, 50000, 0, 100000000, kGroupPB});
    EXPECT_EQ(cnd.GetShortRangeStr(), QStringLiteral("100000\r\nuS/cm"));
    const TSenMDL none = makeSensor({0, 0, 0, 0, 0, 0});
    EXPECT_EQ(none.GetShortRangeStr(), QStringLiteral("unknown"));
}

// A lower limit just below zero rounds to "0", never to "-0".
TEST(SenMDLTexts, RangeHasNoNegativeZero) {
    const mdltest::LanguageScope english(kLangEnglish);
    for (const int32_t lo : {-400, -1, 0}) { // 1/1000 degree
        const TSenMDL tmp = makeSensor({48, 48, 5000, lo, 100000, kGroupPB});
        EXPECT_TRUE(tmp.RangeStr().startsWith(QStringLiteral("0 .. 100 ")))
            << lo << " " << tmp.RangeStr().toStdString();
        EXPECT_TRUE(tmp.GetShortRangeStr().startsWith(QStringLiteral("0..100 "))) << lo;
    }
    const TSenMDL cold = makeSensor({48, 48, 5000, -20000, 100000, kGroupPB});
    EXPECT_TRUE(cold.RangeStr().startsWith(QStringLiteral("-20 .. 100 "))) << cold.RangeStr().toStdString();
}

// Display defaults by sensor id; ids without a row leave the record alone.
TEST(SenMDLTexts, Defaults) {
    struct Case {
        int32_t id, unit, len, prec, viewPrec;
        double lo, hi;
    };
    const Case cases[] = {
        {32, 36, 7, 2, 2, 0, 1},    {48, 51, 5, 2, 2, 0, 1},    {64, 67, 6, 0, 0, 0, 1},
        {80, 83, 4, 2, 2, 0, 1},    {96, 145, 5, 0, 0, 0, 1},   {208, 148, 3, 1, 2, 0, 1},
        {224, 153, 5, 2, 2, 0, 20}, {225, 153, 5, 2, 2, 4, 20}, {232, 148, 5, 2, 2, 0, 10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        const TSenMDL s = makeSensor({c.id, 0, 1, 0, 1, kGroupAI});
        TSenMDLParam p;
        s.SetParamDefaults(p);
        EXPECT_EQ(p.iUnitID, c.unit);
        EXPECT_EQ(p.iLen, c.len);
        EXPECT_EQ(p.iPrec, c.prec);
        EXPECT_EQ(p.dRangeMin, c.lo);
        EXPECT_EQ(p.dRangeMax, c.hi);
        EXPECT_EQ(s.GetDefaultViewUnit(), c.unit);
        EXPECT_EQ(s.GetDefaultViewPrec(), c.viewPrec);
    }
    const TSenMDL other = makeSensor({240, 0, 1, 0, 1, kGroupDI});
    TSenMDLParam p;
    p.iUnitID = 99;
    other.SetParamDefaults(p);
    EXPECT_EQ(p.iUnitID, 99);
    EXPECT_EQ(other.GetDefaultViewUnit(), 0);
}
