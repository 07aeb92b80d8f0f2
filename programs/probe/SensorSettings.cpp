#include "programs/probe/SensorSettings.h"

#include "base/KVValue.h"
#include "device/KVActionPBB.h"
#include "device/KVPkt.h"
#include "device/KVSensor.h"
#include "device/KVTarget.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Probe {

namespace {
int32_t RoundTo32(double aValue) {
    const double r = std::nearbyint(aValue);
    if (!std::isfinite(r))
        return 0;
    return int32_t(std::clamp(r, double(std::numeric_limits<int32_t>::min()),
                              double(std::numeric_limits<int32_t>::max())));
}
} // namespace

int32_t DatumMetresToMM(double aMetres) {
    return RoundTo32(ValFromBaseUnit(kUnitMillimetre, ValToBaseUnit(kUnitMetres, aMetres)));
}

int32_t RoundedBaseValue(uint8_t aUnitID, double aValue) { return RoundTo32(ValToBaseUnit(aUnitID, aValue)); }

void SetAnalogDatum(TSensorData &aWrite, double aMetres) {
    aWrite.CALC.iParam[0] = DatumMetresToMM(aMetres);
    aWrite.CALC.iUnitID[0] = kUnitMillimetre;
    aWrite.CALC.iUnitID[1] = 0;
    aWrite.CALC.iParam[1] = 0;
}

void SetNormalisationZero(const TSensor &aSensor, TSensorData &aWrite, double aValue) {
    if (aSensor.IsAI()) {
        aWrite.CALC.iParam[0] = RoundedBaseValue(kUnitScale1000, aValue);
        aWrite.CALC.iUnitID[0] = kUnitScale1000;
    } else {
        const uint8_t out = aSensor.READ.OUTPUT.iUnitID;
        aWrite.CALC.iParam[0] = RoundTo32(aSensor.SensorValToBaseVal(out, aValue));
        aWrite.CALC.iUnitID[0] = uint8_t(BaseUnitIDOf(out));
    }
    aWrite.CALC.iUnitID[1] = 0;
    aWrite.CALC.iParam[1] = 0;
}

void SetPressureDatum(TSensorData &aWrite, double aMetres) {
    const int32_t mm = DatumMetresToMM(aMetres);
    aWrite.CALC.iParam[0] = mm;
    aWrite.CALC.iUnitID[0] = kUnitMillimetre;
    aWrite.PARAM.dParamONEbase = ValToBaseUnit(kUnitMillimetre, mm);
    aWrite.PARAM.dParamTWObase = ValToBaseUnit(aWrite.CALC.iUnitID[1], aWrite.CALC.iParam[1]);
}

bool HasPresentPressure(const TKVTarget &aTarget, int aIndex) {
    const TSensor *s = aTarget.Sen(aIndex);
    return s && s->iValueDig < kNoValueDigits;
}

bool TakeLocationAnswer(TKVTarget &aTarget, const TKVPktIN &aPkt) {
    if (!ApplyRecInfoPBB(aTarget, aPkt))
        return false;
    TInfo &r = aTarget.READ.INFO;
    if (r.iAngle > kMaxAngle || r.iAngle < 0) {
        r.iAngle = 0;
        r.dAngle = 0;
        aTarget.AssignAngle(0);
    }
    // The device file written next takes its heights from the pending set.
    aTarget.WRITE.INFO = r;
    return true;
}

} // namespace Probe
