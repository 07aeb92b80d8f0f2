/*
 * Pins the arithmetic behind measured values: conversion between a unit and its group's base unit,
 * pressure to water level and back, and the display modes. Conversions are checked in both
 * directions, so a factor changed on one side alone fails. Pressure depends on the global
 * MediumDensity, which a test must restore after changing it. Results that cannot be computed are
 * expected as 0, not as infinity or NaN.
 */
#include "base/KVValue.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

// Remembers the global density on construction and restores it on leaving the scope, also when a
// test returns early, so later tests see the former value.
struct DensityGuard {
    double saved = MediumDensity;
    ~DensityGuard() { MediumDensity = saved; }
};

struct ConvCase {
    int unit;
    double value, base; // value in the unit <-> value in the base unit
};

// Each row is checked both ways: unit -> base and base -> unit.
const ConvCase kConversions[] = {
    {1, 7, 7},        {2, 7, 70},        {3, 7, 700},         {4, 7, 7000},         {5, 7, 70000},
    {32, 123, 123},   {33, 1, 10},       {34, 1, 100},        {35, 1, 1000},        {36, 1.5, 15000},
    {37, 1, 100000},  {38, 1, 1000000},  {39, 1, 10000000},   {40, 1, 254},         {41, 1, 3048},
    {42, 1, 9144},    {43, 1, 16093440}, {48, 5, 5},          {49, 1, 10},          {50, 1, 100},
    {51, 25, 25000},  {52, 273150, 0},   {53, 27315, 0},      {54, 2731.5, 0},      {55, 273.15, 0},
    {55, 300, 26850}, {56, 32000, 0},    {57, 21200, 100000}, {58, 2120, 100000},   {59, 212, 100000},
    {59, 32, 0},      {64, 9, 9},        {65, 1, 10},         {66, 1, 100},         {67, 1, 1000},
    {68, 1, 1000000}, {80, 7000, 7000},  {81, 1, 10},         {82, 1, 100},         {83, 7, 7000},
    {145, 3, 3},      {146, 1, 10},      {147, 1, 100},       {148, 1, 1000},       {149, 1.5, 1500000},
    {152, 4, 4},      {153, 1, 1000},    {154, 1, 1000000},   {155, 1, 1000000000}, {245, 9, 9},
    {246, 1, 60},     {247, 1, 3600},    {248, 1, 86400},
};

TEST(Value, EveryUnitConvertsToAndFromItsBaseUnit) {
    for (const auto &c : kConversions) {
        // The tolerance is relative for large values and absolute near zero: a base of 16093440
        // may be off by about 16, a base of 0 by 1e-6.
        EXPECT_NEAR(ValToBaseUnit(c.unit, c.value), c.base, 1e-6 * std::max(1.0, std::abs(c.base)))
            << "to base, unit " << c.unit;
        EXPECT_NEAR(ValFromBaseUnit(c.unit, c.base), c.value, 1e-6 * std::max(1.0, std::abs(c.value)))
            << "from base, unit " << c.unit;
    }
}

TEST(Value, UnitsWithoutAConversionGiveZero) {
    // These numbers lie in the gaps around the groups, such as 22 after the pressure units and 44
    // after the lengths.
    for (int unit : {0, 6, 7, 22, 44, 240, 244, 249, 250, 251, 255}) {
        EXPECT_EQ(ValToBaseUnit(unit, 1), 0.0) << unit;
        EXPECT_EQ(ValFromBaseUnit(unit, 1), 0.0) << unit;
    }
}

TEST(Value, PressureGoesThroughTheMediumDensity) {
    DensityGuard guard;
    MediumDensity = 999800;
    // The figures agree as 999.8 kg/m3 * 9.807 m/s2 * 1 m = 9805.04 Pa, with a level of 10000
    // standing for 1 m.
    EXPECT_NEAR(PressureToLevel(9805.04), 10000.0, 0.01); // 1 m of water
    EXPECT_NEAR(LevelToPressure(10000.0), 9805.04, 0.01);
    // The second number is how many pascals one unit holds: for unit 17 the same pressure is
    // 9805.04 / 100 = 98.0504.
    const std::pair<int, double> perPa[] = {{16, 1}, {17, 100}, {18, 1000}, {19, 1e6}, {20, 100}, {21, 1e5}};
    for (const auto &[unit, pa] : perPa) {
        EXPECT_NEAR(ValToBaseUnit(unit, 9805.04 / pa), 10000.0, 0.01) << unit;
        EXPECT_NEAR(ValFromBaseUnit(unit, 10000.0), 9805.04 / pa, 1e-6 * 9805.04 / pa) << unit;
    }
    // A denser medium gives a lower column for the same pressure.
    MediumDensity = 1999600;
    // Twice the density halves the column, from 10000 to 5000.
    EXPECT_NEAR(PressureToLevel(9805.04), 5000.0, 0.01);
    // A density of 0 cannot divide: the level is 0, not infinite.
    MediumDensity = 0;
    EXPECT_EQ(PressureToLevel(9805.04), 0.0);
    EXPECT_EQ(ValToBaseUnit(21, 1), 0.0);
}

// Both limits are exclusive: 100000 and 10000000 fall back to 999800, while their inner neighbours
// 100001 and 9999999 stay.
TEST(Value, DensityOutsideThePlausibleRangeFallsBackToWater) {
    const std::pair<int, double> cases[] = {
        {100000, 999800}, {100001, 100001}, {9999999, 9999999}, {10000000, 999800},
        {0, 999800},      {-5, 999800},     {1025000, 1025000},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(ValidDensity(in), out) << in;
}

TEST(Value, DivisionErrorsGiveZero) {
    EXPECT_EQ(DivValue(6, 3), 2.0);
    EXPECT_EQ(DivValue(1, 0), 0.0);
    EXPECT_EQ(DivValue(0, 0), 0.0);
    EXPECT_EQ(DivValue(std::numeric_limits<double>::max(), 1e-300), 0.0); // overflow
    EXPECT_EQ(MulValue(2.5, 4), 10.0);
    // The factor of 1e9 for unit 155 overflows here, so the zero rule covers multiplication too.
    EXPECT_EQ(ValToBaseUnit(155, std::numeric_limits<double>::max()), 0.0);
}

TEST(Value, BaseUnitOfEveryGroup) {
    // Pressure units 16 to 21 give 32, the base of the lengths, because a pressure is converted to
    // a level. Unit 1 has no base ID although it converts.
    const std::pair<int, int> cases[] = {
        {16, 32},   {20, 32}, {21, 32},   {22, 0},    {32, 32}, {43, 32},   {44, 0},    {48, 48},
        {59, 48},   {64, 64}, {68, 64},   {80, 80},   {83, 80}, {145, 145}, {149, 145}, {152, 152},
        {155, 152}, {244, 0}, {245, 245}, {248, 245}, {249, 0}, {1, 0},
    };
    for (const auto &[unit, base] : cases)
        EXPECT_EQ(BaseUnitIDOf(unit), base) << unit;
}

TEST(Value, ModesGiveLevelDatumAndSeaLevelAndInvert) {
    const double one = 5000, two = 20000, rok = 300000, gok = 299000, value = 4000;
    // Mode 1 is 4000 - 5000 = -1000. Mode 2 is 20000 - (-1000) = 21000. Mode 3 takes off the 1000
    // between rok and gok, giving 20000. Mode 4 is 300000 - 21000 = 279000. Modes 0 and 9 leave
    // the value alone.
    const std::pair<int, double> cases[] = {{0, 4000}, {1, -1000}, {2, 21000}, {3, 20000}, {4, 279000}, {9, 4000}};
    for (const auto &[mode, shown] : cases) {
        EXPECT_DOUBLE_EQ(CalcOptionVal(mode, value, one, two, rok, gok), shown) << mode;
        // The inverse gets the shown value and must return the 4000 it came from.
        EXPECT_DOUBLE_EQ(CalcUnitVal(mode, shown, one, two, rok, gok), value) << mode;
    }
}

TEST(Value, ConductivityReferredTo20C) {
    // The factor is 0.896, so 1000 gives 896 and dividing leads back.
    EXPECT_DOUBLE_EQ(CondToLF20(1000), 896);
    EXPECT_DOUBLE_EQ(LF20ToCond(896), 1000);
}

} // namespace
