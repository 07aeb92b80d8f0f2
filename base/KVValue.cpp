/*
 * Converts measured values between units by way of one base unit per group, and moves levels
 * between the reference points of a measurement point. ConversionOf holds the unit table; the
 * ValToBaseUnit and ValFromBaseUnit pair and UnitConversionOf look up there and leave the
 * arithmetic to TUnitConversion, which calls back into PressureToLevel and LevelToPressure for
 * pressure units. Those two read MediumDensity at each call, so a new density also affects
 * conversions looked up before. CalcOptionVal and CalcUnitVal do not use the table and undo each
 * other.
 */
#include "base/KVValue.h"

#include <cmath>

double MediumDensity = kDefaultMediumDensity;

namespace {

constexpr int32_t kDensityLowerExclusive = 100000;   // g/m3
constexpr int32_t kDensityUpperExclusive = 10000000; // g/m3
constexpr double kGravity = 9.807;                   // m/s2
// Water column in 1/10 mm per Pa at density 1 g/m3 (10000 x 1000 / g).
constexpr double kLevelPerPressure = 10000000.0 / kGravity;

double Finite(double v) { return std::isfinite(v) ? v : 0.0; }

using Conversion = TUnitConversion;

// Linear entries work as base = (value - offset) * mul / div: 212000 in unit 56 gives (212000 -
// 32000) / 1.8 = 100000, and 293150 in unit 52 gives 20000. Pressure entries carry their factor to
// Pa. An id outside the table gets kind None, which yields 0 in both directions.
Conversion ConversionOf(int32_t id) {
    auto lin = [](double mul, double offset = 0.0, double div = 1.0) {
        return Conversion{Conversion::Linear, mul, offset, div};
    };
    auto prs = [](double toPa) { return Conversion{Conversion::Pressure, toPa, 0.0, 1.0}; };
    constexpr double kFahrenheitPerKelvin = 1.8;
    switch (id) {
    case 1:
    case 32:
    case 48:
    case 64:
    case 80:
    case 145:
    case 152:
    case 245: return lin(1);
    case 2: return lin(10);
    case 3: return lin(100);
    case 4: return lin(1000);
    case 5: return lin(10000);
    case 16: return prs(1);
    case 17: return prs(100);
    case 18: return prs(1000);
    case 19: return prs(1000000);
    case 20: return prs(100);
    case 21: return prs(100000);
    case 33: return lin(10);
    case 34: return lin(100);
    case 35: return lin(1000);
    case 36: return lin(10000);
    case 37: return lin(100000);
    case 38: return lin(1000000);
    case 39: return lin(10000000);
    case 40: return lin(254);
    case 41: return lin(3048);
    case 42: return lin(9144);
    case 43: return lin(16093440);
    case 49: return lin(10);
    case 50: return lin(100);
    case 51: return lin(1000);
    case 52: return lin(1, 273150);
    case 53: return lin(10, 27315);
    case 54: return lin(100, 2731.5);
    case 55: return lin(1000, 273.15);
    case 56: return lin(1, 32000, kFahrenheitPerKelvin);
    case 57: return lin(10, 3200, kFahrenheitPerKelvin);
    case 58: return lin(100, 320, kFahrenheitPerKelvin);
    case 59: return lin(1000, 32, kFahrenheitPerKelvin);
    case 65: return lin(10);
    case 66: return lin(100);
    case 67: return lin(1000);
    case 68: return lin(1000000);
    case 81: return lin(10);
    case 82: return lin(100);
    case 83: return lin(1000);
    case 146: return lin(10);
    case 147: return lin(100);
    case 148: return lin(1000);
    case 149: return lin(1000000);
    case 153: return lin(1000);
    case 154: return lin(1000000);
    case 155: return lin(1000000000);
    case 246: return lin(60);
    case 247: return lin(3600);
    case 248: return lin(86400);
    default: return {};
    }
}

} // namespace

// Both limits are exclusive: 100000 and 10000000 themselves already give the default.
double ValidDensity(int32_t density) {
    if (density > kDensityLowerExclusive && density < kDensityUpperExclusive)
        return density;
    return kDefaultMediumDensity;
}

double MulValue(double a, double b) { return a * b; }

double DivValue(double a, double b) { return b == 0.0 ? 0.0 : Finite(a / b); }

// 100 Pa at the default density gives 100 / 999800 * 1019679.8, about 101.99, which is 10.2 mm of
// water. A density of 0 gives 0 through DivValue.
double PressureToLevel(double pressure) { return Finite(DivValue(pressure, MediumDensity) * kLevelPerPressure); }

double LevelToPressure(double level) { return level / 10000000.0 * (MediumDensity * kGravity); }

// The ranges have to match the cases of ConversionOf, so a unit added there needs its id covered
// here. Pressure ids 16..21 share base 32 with the level units because they are converted to a
// water column. Ids 1..5 have a conversion but give 0 here.
int32_t BaseUnitIDOf(int32_t id) {
    if ((id >= 16 && id <= 21) || (id >= 32 && id <= 43))
        return 32;
    if (id >= 48 && id <= 59)
        return 48;
    if (id >= 64 && id <= 68)
        return 64;
    if (id >= 80 && id <= 83)
        return 80;
    if (id >= 145 && id <= 149)
        return 145;
    if (id >= 152 && id <= 155)
        return 152;
    if (id >= 245 && id <= 248)
        return 245;
    return 0;
}

TUnitConversion UnitConversionOf(int32_t aUnitID) { return ConversionOf(aUnitID); }

double ValToBaseUnit(int32_t aUnitID, double aValue) { return ConversionOf(aUnitID).ToBase(aValue); }

double ValFromBaseUnit(int32_t aUnitID, double aValue) { return ConversionOf(aUnitID).FromBase(aValue); }

// The caller must pass two units of one group, as this is not checked. 2500 in unit 34 becomes
// 250000 in the base unit and 250 in unit 35.
double ConvertUnit(int32_t aFromUnit, int32_t aToUnit, double aValue) {
    return ValFromBaseUnit(aToUnit, ValToBaseUnit(aFromUnit, aValue));
}

double CondToLF20(double aCond) { return aCond * 0.896; }
double LF20ToCond(double aValue) { return aValue / 0.896; }

// With ParamOne 5000, ParamTwo 12000, ROK 100000 and GOK 99000, a value of 5300 gives 300 in mode
// 1, 11700 in mode 2, 10700 in mode 3 and 88300 in mode 4.
double CalcOptionVal(int32_t aModeID, double aValue, double aParamOne, double aParamTwo, double aROK, double aGOK) {
    const double depthBelowROK = aParamOne + aParamTwo - aValue;
    switch (aModeID) {
    case 1: return aValue - aParamOne;
    case 2: return depthBelowROK;
    case 3: return depthBelowROK - (aROK - aGOK);
    case 4: return aROK - depthBelowROK;
    default: return aValue;
    }
}

// Takes a mode's value back to the measured one. Modes 2 and 3 subtract the value from a constant,
// so applying CalcOptionVal a second time undoes them: in mode 3 of the example there, 17000 -
// 10700 - 1000 = 5300.
double CalcUnitVal(int32_t aModeID, double aValue, double aParamOne, double aParamTwo, double aROK, double aGOK) {
    switch (aModeID) {
    case 1: return aValue + aParamOne;
    case 2:
    case 3: return CalcOptionVal(aModeID, aValue, aParamOne, aParamTwo, aROK, aGOK);
    case 4: return aValue - aROK + aParamOne + aParamTwo;
    default: return aValue;
    }
}
