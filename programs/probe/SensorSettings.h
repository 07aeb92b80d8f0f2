#pragma once
// Plain rules of the sensor and measurement-point settings: metres of a
// datum into the units the probe stores, a normalisation zero into the
// pending calculation set, the datum's need of a present pressure value, and
// the measurement-point answer taken into the image.
//
// Metres become millimetres or base units by rounding, never by truncation:
// 2.01 m is 2010 mm although 2.01 * 1000 computes as 2009.999...

#include <cstdint>

class TKVPktIN;
class TKVTarget;
class TSensor;
struct TSensorData;

namespace Probe {

inline constexpr uint8_t kUnitScale1000 = 4; // the analog inputs' parameter unit
inline constexpr uint8_t kUnitMillimetre = 33;
inline constexpr uint8_t kUnitMetres = 36;

// A datum in m as mm, rounded (job 10 and the datum of an analog input).
int32_t DatumMetresToMM(double aMetres);
// A value of unit aUnitID in its base unit, rounded to 32 bits.
int32_t RoundedBaseValue(uint8_t aUnitID, double aValue);

// The pending calculation set of an analog input used as datum: the depth in
// m as mm.
void SetAnalogDatum(TSensorData &aWrite, double aMetres);
// The pending calculation set of a normalisation zero entered in the
// sensor's output unit (an analog input's in its alias value, unit id 4).
void SetNormalisationZero(const TSensor &aSensor, TSensorData &aWrite, double aValue);
// The pending calculation set and the parameters of a datum of the pressure
// sensor in m (the normalisation and datum dialog).
void SetPressureDatum(TSensorData &aWrite, double aMetres);

// Whether the pressure sensor aIndex has a present value to refer a datum
// to: job 10 sends the present pressure with the datum, and a missing value
// (digits 0xFFF0 and above) would send a pressure made from those digits.
bool HasPresentPressure(const TKVTarget &aTarget, int aIndex);

// The measurement-point answer (command 112) into READ.INFO and WRITE.INFO
// with the heights in the base unit, as the connection's query takes it; an
// inclination above the device limit counts as 0, so no level is divided by
// the cosine of a right angle. False, with nothing changed, for a reply too
// short for its layout.
bool TakeLocationAnswer(TKVTarget &aTarget, const TKVPktIN &aPkt);

} // namespace Probe
