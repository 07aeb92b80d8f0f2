#pragma once
// Value and level arithmetic: units to and from the base unit of their
// quantity, pressure to water column through the medium's density, and the
// value modes of a measurement point (level, normalised value, datum).
//
// Base units: level 32 (water column in 1/10 mm), temperature 48 (1/1000 C),
// conductivity 64 (nS/cm), pH 80 (1/1000 pH), voltage 145 (mV), current 152
// (uA), time 245 (s). Unit ids 1..5 are decimal scale steps of 10^(n-1).

#include <cmath>
#include <cstdint>

// Density of the medium above the pressure sensor in g/m3 (kg/m3 x 1000).
// One value for the whole process, used by every pressure-to-level
// conversion; set only on the main thread, always through ValidDensity.
inline constexpr double kDefaultMediumDensity = 999800.0; // water, 0.9998 g/cm3
extern double MediumDensity;

// The density when it lies in 100001..9999999, else the default.
double ValidDensity(int32_t density);

double MulValue(double a, double b);
// 0 when the quotient is not a finite number (division by zero, overflow).
double DivValue(double a, double b);

// Pressure in Pa -> water column in 1/10 mm, and back.
double PressureToLevel(double pressure);
double LevelToPressure(double level);

// Base unit id of a unit's group, 0 for an id outside every group.
int32_t BaseUnitIDOf(int32_t aUnitID);

// How a unit maps onto the base unit of its group: base = (value - offset)
// * mul / div for linear units (mul and div kept apart so that the
// arithmetic is the same both ways); pressure units scale to Pa first and
// then go through the density. Looked up once, it converts a whole column
// of values exactly as ValToBaseUnit and ValFromBaseUnit do.
struct TUnitConversion {
    enum Kind { None, Linear, Pressure } kind = None;
    double mul = 1.0;
    double offset = 0.0;
    double div = 1.0;

    static double Finite(double v) { return std::isfinite(v) ? v : 0.0; }
    double ToBase(double aValue) const {
        switch (kind) {
        case Linear: return Finite((aValue - offset) * mul / div);
        case Pressure: return Finite(PressureToLevel(aValue * mul));
        case None: break;
        }
        return 0.0;
    }
    double FromBase(double aValue) const {
        switch (kind) {
        case Linear: return Finite(aValue * div / mul + offset);
        case Pressure: return Finite(LevelToPressure(aValue) / mul);
        case None: break;
        }
        return 0.0;
    }
};
TUnitConversion UnitConversionOf(int32_t aUnitID);

// Unit -> base unit of its group and back; 0 for a unit id without a
// conversion and for a result that is not a finite number.
double ValToBaseUnit(int32_t aUnitID, double aValue);
double ValFromBaseUnit(int32_t aUnitID, double aValue);
// A value in unit aFromUnit expressed in aToUnit of the same group (through
// the base unit).
double ConvertUnit(int32_t aFromUnit, int32_t aToUnit, double aValue);

// Conductivity referred to 20 C.
double CondToLF20(double aCond);
double LF20ToCond(double aValue);

// Value modes: 0 as measured, 1 normalised, 2 datum below the top of casing
// (ROK), 3 datum below ground level (GOK), 4 level above mean sea level.
// All values in the same output unit; ParamOne is the sensor's level at the
// moment of reference, ParamTwo the depth to water below ROK at that moment.
double CalcOptionVal(int32_t aModeID, double aValue, double aParamOne, double aParamTwo, double aROK, double aGOK);
double CalcUnitVal(int32_t aModeID, double aValue, double aParamOne, double aParamTwo, double aROK, double aGOK);
