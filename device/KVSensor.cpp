/*
 * Turns the raw 16-bit digits of a probe channel into the value to display, and converts values
 * and parameters between the scales on that path. Digits become a sensor value through the factors
 * of CalcFactor, then a base value, then an alias value for analog inputs or a value in the output
 * unit; the display mode is applied last. Init must come before these conversions, and
 * ConvertPARAMtoOUTPUT must have matched the parameters to the output. The digit conversion leaves
 * its verdict in bIsError, which the mode conversions read. A table column keeps its own converted
 * parameters.
 */
#include "device/KVSensor.h"

#include "base/KVDecl_MDLV2.h"
#include "base/KVPad.h"
#include "base/KVSetOfPrb.h"
#include "base/KVValue.h"
#include "device/KVFileDecl.h"

#include <cmath>

namespace {

// Unit of 1/1000 parameters stored for analog inputs, and the stored value
// that marks an unset parameter TWO.
constexpr uint8_t kUnitThousandths = 4;
constexpr int32_t kParamUnset = 65520;
// Plexa firmware writes the unset parameter also as a tenth of that value.
constexpr int32_t kParamUnsetPlexa = 6552;
constexpr uint8_t kUnitMetre = 36;

// Keeps infinities and NaN from a division out of the displayed values by turning them into 0.
double finiteOrZero(double v) { return std::isfinite(v) ? v : 0.0; }

} // namespace

void TSensorAliasSet::Clear() {
    sAlias.clear();
    sAliasUnit.clear();
    sAliasOFF.clear();
    sAliasON.clear();
    dAliasMin = 0;
    dAliasMax = 10;
    bIsChanged = false;
    bIsDefault = true;
}

// Touches the scale limits alone; names and units stay, which is why Init calls Clear first.
void TSensorAliasSet::SetDefaults(uint8_t aSensorID) {
    dAliasMin = 0;
    dAliasMax = 10;
    switch (aSensorID) {
    case kSenAI_0_20mA:
        dAliasMin = 0;
        dAliasMax = 20;
        break;
    case kSenAI_4_20mA:
        dAliasMin = 4;
        dAliasMax = 20;
        break;
    case kSenAI_0_10V:
        dAliasMin = 0;
        dAliasMax = 5;
        break;
    default: break;
    }
}

// Sets up the channel from its description. The digit limits must be final before CalcFactor runs,
// and the Plexa correction must precede the limits, because it replaces iDigits. READ.OUTPUT is
// left as it was, and ClearALARM takes the alarm unit from there.
void TSensor::Init(uint8_t ATypeID, uint8_t aSensorID, uint8_t AUnitID, uint8_t ASize, uint16_t AID,
                   uint8_t ASenOptions, uint8_t AValOptions, uint16_t ABaseCalDate, uint16_t AUserCalDate,
                   uint32_t ADigits, int32_t ARangeMin, int32_t ARangeMax, bool APlexaV1100) {
    iTypeID = ATypeID;
    iSensorID = aSensorID;
    iSensorUnitID = AUnitID;
    // A size of 0 means the usual two bytes of a digit value.
    iSize = ASize == 0 ? 2 : ASize;
    iSerialID = AID;
    iSenOptions = ASenOptions;
    iValOptions = AValOptions;
    iBaseCalDate = ABaseCalDate;
    iUserCalDate = AUserCalDate;
    iDigits = ADigits;
    iRangeMin = ARangeMin;
    iRangeMax = ARangeMax;
    dFactorBase2Dig = 0;
    dFactorDig2Base = 0;
    bIsLF20 = false;
    iMedian = 0;
    bIsError = false;
    bIsParamError = false;
    bAI420Adjust = false;
    bPlexaV1100 = APlexaV1100;
    if (APlexaV1100 && aSensorID == kSenAI_4_20mA) {
        // Older Plexa firmware scales its 4-20 mA inputs to 20000 digits.
        bAI420Adjust = true;
        iDigits = 20000;
        iSenOptions |= 0x80;
    }
    if (aSensorID == kSenAI_4_20mA) {
        iDigitsMax = iDigits;
        // With 20000 digits for 20 mA, the range starts at digit 4000.
        iDigitsMin = iDigits / 5; // 4 mA of 20 mA
    } else {
        iDigitsMax = iDigits;
        iDigitsMin = 0;
    }
    CalcFactor();
    READ.ALIAS.Clear();
    READ.ALIAS.SetDefaults(aSensorID);
    WRITE.ALIAS.Clear();
    ClearCALC(READ.CALC);
    ClearCALC(WRITE.CALC);
    ClearALARM(READ.ALARM);
    ClearALARM(WRITE.ALARM);
}

// Resets the channel's description and factors. The READ and WRITE sets, MIN, MAX and the error
// flags keep their contents.
void TSensor::Clear() {
    iSensorID = 0;
    iSensorUnitID = 0;
    iTypeID = 0;
    iSerialID = 0;
    iSize = 0;
    iSenOptions = 0;
    iValOptions = 0;
    iBaseCalDate = 0;
    iUserCalDate = 0;
    iDigits = 0;
    iDigitsMax = 0;
    iDigitsMin = 0;
    iRangeMin = 0;
    iRangeMax = 0;
    dFactorBase2Dig = 0;
    dFactorDig2Base = 0;
    bIsRec = false;
    bIsLF20 = false;
    iMedian = 0;
    bAI420Adjust = false;
    iValueOffset = -1;
}

// Derives both scale factors from the digit and range limits, so it has to run again when one of
// these changes. 50000 digits over a range of 0 to 1000 give 50 digits per unit and 0.02 units per
// digit.
void TSensor::CalcFactor() {
    const uint32_t digitSpan = iDigitsMax - iDigitsMin;
    // Widened to 64 bits because the difference of two 32-bit limits can overflow.
    const int64_t rangeSpan = int64_t(iRangeMax) - int64_t(iRangeMin);
    // An empty span would divide by zero. With both factors 0, valid digits convert to iRangeMin
    // and sensor values to iDigitsMin.
    if (digitSpan == 0 || rangeSpan == 0) {
        dFactorBase2Dig = 0;
        dFactorDig2Base = 0;
        return;
    }
    dFactorBase2Dig = double(digitSpan) / double(rangeSpan);
    dFactorDig2Base = double(rangeSpan) / double(digitSpan);
}

void TSensor::ClearCALC(TSensorCalcSet &ACalc) { ACalc = TSensorCalcSet{}; }

// Resets the alarm settings but carries Status and StatusTime over, as they describe what has
// happened and not what is configured.
void TSensor::ClearALARM(TSensorAlarmSet &AAlarm) {
    const uint8_t status = AAlarm.Status;
    const uint32_t statusTime = AAlarm.StatusTime;
    AAlarm = TSensorAlarmSet{};
    AAlarm.iUnitID = READ.OUTPUT.iUnitID;
    AAlarm.Status = status;
    AAlarm.StatusTime = statusTime;
}

// The limits start crossed, the minimum at the top and the maximum at 0, so that a plain
// comparison lets the first reading replace both.
void TSensor::ClearMinAndMax() {
    MIN.Time = 0xFFFFFFFFu;
    MIN.Value = 0xFFFF;
    MAX.Time = 0;
    MAX.Value = 0;
}

bool TSensor::IsPrsSensor() const {
    return iSensorID == kSenRelPressure || iSensorID == kSenAbsPressure || iSensorID == kSenLevel;
}
// Unlike IsPrsSensor this leaves out absolute pressure.
bool TSensor::IsLevelSensor() const { return iSensorID == kSenRelPressure || iSensorID == kSenLevel; }
bool TSensor::IsAI() const {
    return iSensorID == kSenAI_0_20mA || iSensorID == kSenAI_4_20mA || iSensorID == kSenAI_0_10V;
}
bool TSensor::IsAImA() const { return iSensorID == kSenAI_0_20mA || iSensorID == kSenAI_4_20mA; }
bool TSensor::IsDI() const { return iSensorID == kSenDigitalInput; }
bool TSensor::IsCalcDefined() const { return READ.CALC.iUnitID[0] != 0; }
bool TSensor::IsAlarmDefined() const { return READ.ALARM.bIsLowDefined || READ.ALARM.bIsHighDefined; }
bool TSensor::IsAI_asAbstich() const { return IsAI() && READ.OUTPUT.bIsAbstich; }
bool TSensor::IsSenOfKVM50() const { return iTypeID == kTypeIDKVM50; }
bool TSensor::IsAliasUnit() const { return !READ.ALIAS.sAliasUnit.isEmpty(); }
bool TSensor::IsAlias() const { return !READ.ALIAS.sAlias.isEmpty(); }
// Init and Clear reset bIsLF20, so the flag has to be set after them.
bool TSensor::IsLF20() const { return iSensorID == kSenConductivity && bIsLF20; }

// Returns 0 for a sensor without a preferred unit.
uint8_t TSensor::GetDefaultViewUnit() const {
    switch (iSensorID) {
    case 16:
    case 17:
    case 32: return 36;
    case 48: return 51;
    case 64: return 67;
    case 80: return 83;
    case 96: return 145;
    case 208:
    case 232: return 148;
    case 224:
    case 225: return 153;
    default: return 0;
    }
}

uint8_t TSensor::GetRangeViewUnit() const {
    if (iSensorID == kSenRelPressure || iSensorID == kSenAbsPressure)
        return 18; // kPa
    return GetDefaultViewUnit();
}

// The limits go from the sensor's unit to the base unit and from there to the view unit, as there
// is no direct conversion between two units.
QString TSensor::GetBaseRangeStr() const {
    const uint8_t u = GetRangeViewUnit();
    const double lo = ValFromBaseUnit(u, ValToBaseUnit(iSensorUnitID, iRangeMin));
    const double hi = ValFromBaseUnit(u, ValToBaseUnit(iSensorUnitID, iRangeMax));
    return QString::asprintf("%.0f .. %.0f ", lo, hi) + UnitIDToSymbol(u);
}

// Same path as GetBaseRangeStr, without spaces. Rounding to an integer also avoids the "-0" that
// %.0f prints for a value such as -0.3.
QString TSensor::GetBaseRangeStrShort() const {
    const uint8_t u = GetRangeViewUnit();
    const double lo = ValFromBaseUnit(u, ValToBaseUnit(iSensorUnitID, iRangeMin));
    const double hi = ValFromBaseUnit(u, ValToBaseUnit(iSensorUnitID, iRangeMax));
    return QString::asprintf("%lld..%lld", (long long)std::nearbyint(lo), (long long)std::nearbyint(hi)) +
           UnitIDToSymbol(u);
}

// Converts digits to the sensor's own unit and renews bIsError on each call. A 4-20 mA input with
// digits and range both 4000 to 20000 gives an error for 1500, the minimum 4000 for 3000, and
// 12000 for 12000. A returned 0 can be a real value, so check the flag.
double TSensor::DigitValToSensorVal(uint16_t aValueDig) {
    bIsError = false;
    if (aValueDig >= kNoValueDigits) {
        bIsError = true;
        return 0;
    }
    double x;
    if (iSensorID == kSenAI_4_20mA) {
        // Below 2 mA the loop is broken; between 2 and 4 mA the input sits at
        // its minimum.
        if (aValueDig < iDigitsMin / 2) {
            bIsError = true;
            return 0;
        }
        const uint32_t d = aValueDig <= iDigitsMin ? iDigitsMin : aValueDig;
        x = double(d) - double(iDigitsMin);
    } else {
        x = double(aValueDig) - double(iDigitsMin);
    }
    return x * dFactorDig2Base + iRangeMin;
}

uint16_t TSensor::SensorValToDigitVal(double aValue) {
    return RoundToWord((aValue - iRangeMin) * dFactorBase2Dig + iDigitsMin);
}

// Collapses the whole band of special digits into the one marker kNoValueDigits.
void TSensor::SetDigitVal(uint16_t aValueDig) { iValueDig = aValueDig >= kNoValueDigits ? kNoValueDigits : aValueDig; }

// Applies the correction for older Plexa firmware. DigitValToSensorVal and DigitValToOutputVal use
// their digits as passed and do not apply it themselves.
uint16_t TSensor::GetDigitVal(uint16_t aValueDig) const {
    return bAI420Adjust ? PlexaAI420Adjustment(aValueDig) : aValueDig;
}

double TSensor::SensorValToBaseVal(uint8_t AUnitID, double aValue) const { return ValToBaseUnit(AUnitID, aValue); }

double TSensor::BaseValToUnitVal(uint8_t AUnitID, double aValue) const { return ValFromBaseUnit(AUnitID, aValue); }

// The value scaled here is a base value (uA, mV); the range comes in the
// sensor's own unit. A current input reports its range in uA (4000..20000
// for 4-20 mA), where both agree, but a range given in mA or V is brought to
// the base unit first, so the scale never mixes mA with uA. A range without
// a unit of a group is taken as it stands.
double TSensor::BaseRangeMin() const {
    return BaseUnitIDOf(iSensorUnitID) ? ValToBaseUnit(iSensorUnitID, iRangeMin) : double(iRangeMin);
}

double TSensor::BaseRangeMax() const {
    return BaseUnitIDOf(iSensorUnitID) ? ValToBaseUnit(iSensorUnitID, iRangeMax) : double(iRangeMax);
}

// Maps a base value onto the alias scale. With a range of 4000 to 20000 uA and an alias of 0 to
// 10, 12000 uA gives 8000 * 10 / 16000 = 5.
double TSensor::BaseValToAnalogVal(double aValue, double ARangeMin, double ARangeMax) const {
    const double lo = BaseRangeMin();
    const double span = BaseRangeMax() - lo;
    const double aliasSpan = ARangeMax - ARangeMin;
    if (span == 0)
        return 0;
    if (iSensorID == kSenAI_4_20mA)
        return finiteOrZero((aValue - lo) * aliasSpan / span + ARangeMin);
    // The lower range limit is not subtracted here, so this branch presumes a range that starts at
    // 0.
    return finiteOrZero(aValue * aliasSpan / span + ARangeMin);
}

// Inverse of BaseValToAnalogVal: in the same example, 5 gives 5 * 16000 / 10 + 4000 = 12000 uA. An
// empty alias scale has no inverse and yields 0.
double TSensor::AnalogValToBaseVal(double aValue, double ARangeMin, double ARangeMax) const {
    const double lo = BaseRangeMin();
    const double span = BaseRangeMax() - lo;
    const double aliasSpan = ARangeMax - ARangeMin;
    if (aliasSpan == 0)
        return 0;
    if (iSensorID == kSenAI_4_20mA)
        return finiteOrZero((aValue - ARangeMin) * span / aliasSpan + lo);
    return finiteOrZero(span / aliasSpan * (aValue - ARangeMin));
}

// After a failed digit conversion the value passes through unchanged. The flag belongs to the
// latest reading, so it also affects values that did not come from that reading.
double TSensor::UnitValToOptionVal(uint8_t aModeID, double aValue, double aParamOne, double aParamTwo, double aROK,
                                   double aGOK) const {
    if (bIsError)
        return aValue;
    return CalcOptionVal(aModeID, aValue, aParamOne, aParamTwo, aROK, aGOK);
}

double TSensor::OptionValToUnitVal(uint8_t aModeID, double aValue, double aParamOne, double aParamTwo, double aROK,
                                   double aGOK) const {
    if (bIsError)
        return aValue;
    return CalcUnitVal(aModeID, aValue, aParamOne, aParamTwo, aROK, aGOK);
}

// Mode 1 measures from parameter ONE, mode 2 turns the direction round. With ONE = 10 and TWO = 3,
// a value of 4 becomes 9 in mode 2.
double TSensor::UnitValToOptionValAI(uint8_t aModeID, double aValue, double aParamOne, double aParamTwo) const {
    if (bIsError)
        return aValue;
    switch (aModeID) {
    case 1: return aValue - aParamOne;
    case 2: return aParamOne + aParamTwo - aValue;
    default: return aValue;
    }
}

double TSensor::OptionValToUnitValAI(uint8_t aModeID, double aValue, double aParamOne, double aParamTwo) const {
    if (bIsError)
        return aValue;
    switch (aModeID) {
    case 1: return aValue + aParamOne;
    // Mode 2 is its own inverse: with ONE = 10 and TWO = 3, 9 leads back to 4.
    case 2: return aParamOne + aParamTwo - aValue;
    default: return aValue;
    }
}

double TSensor::UnitValToLF20Val(double aValue) const { return IsLF20() ? CondToLF20(aValue) : aValue; }

double TSensor::LF20ValToUnitVal(double aValue) const { return IsLF20() ? LF20ToCond(aValue) : aValue; }

bool TSensor::PlexaAIValidation_ABSTICH_ROK() const {
    const double two = READ.PARAM.GetTWO();
    if (iSensorID == kSenAI_4_20mA)
        return two < double(kParamUnset);
    return two < double(kParamUnset) * 1000.0;
}

// Brings a stored parameter ONE to the scale its users calculate in. For an analog input used as
// Abstich that is metres, so 250 cm becomes 2.5; for other sensors it is the base unit.
double TSensor::GetBaseParamONE(uint8_t AUnitID, int32_t aParam) const {
    if (!IsAI())
        return ValToBaseUnit(AUnitID, aParam);
    if (AUnitID < 16)
        return ValFromBaseUnit(AUnitID, aParam);
    const double v = ValToBaseUnit(AUnitID, aParam);
    return IsAI_asAbstich() ? ValFromBaseUnit(kUnitMetre, v) : v;
}

// Not const, because it reports an unset Plexa parameter through bIsParamError. The flag is
// cleared on entry, so read it before the next call.
double TSensor::GetBaseParamTWO(uint8_t AUnitID, int32_t aParam) {
    bIsParamError = false;
    if (!IsAI())
        return ValToBaseUnit(AUnitID, aParam);
    // Here the unset marker quietly becomes 0, without setting bIsParamError.
    if (!IsAI_asAbstich())
        return aParam == kParamUnset ? 0.0 : double(aParam);
    if (bPlexaV1100) {
        if (iSensorID == kSenAI_4_20mA) {
            if (aParam == kParamUnsetPlexa || aParam == kParamUnset) {
                bIsParamError = true;
                return 0;
            }
            // Stored in hundredths: 1234 stands for 12.34.
            return aParam / 100.0;
        }
        return BaseValToAnalogVal(aParam / 100.0, READ.ALIAS.dAliasMin, READ.ALIAS.dAliasMax);
    }
    if (AUnitID < 16)
        return ValFromBaseUnit(AUnitID, aParam);
    return ValToBaseUnit(AUnitID, aParam);
}

void TSensor::ConvertPARAMtoUnitID(uint8_t AUnitID) { READ.PARAM.ConvertToUnitID(AUnitID); }

// Converts the unit to its list index and back; a unit missing from the sensor's list does not
// survive the round trip. A sensor without a list has nothing to check against and passes.
bool TSensor::IsOutputUnitKnown() const {
    QStringList units;
    FillUnitList(iSensorID, units);
    if (units.isEmpty())
        return true;
    const int32_t unit = READ.OUTPUT.iUnitID;
    return UnitListIndexToUnitID(iSensorID, uint8_t(UnitIDToUnitListIndex(iSensorID, unit))) == unit;
}

// The unit check comes first, since the conversion below would otherwise use a unit the sensor
// does not offer. Call this again after the output unit changes, or DigitValToOutputVal mixes
// values and parameters of different units.
void TSensor::ConvertPARAMtoOUTPUT() {
    if (!IsOutputUnitKnown())
        READ.OUTPUT.SetDefaults(iSensorID);
    if (IsAI())
        READ.PARAM.ConvertToAI();
    else
        READ.PARAM.ConvertToUnitID(READ.OUTPUT.iUnitID);
}

// Runs the whole path from digits to display value. aValid may be null; it becomes true only at
// the very end, which tells a measured 0 from a failure. With an alias value of 5 and ONE = 2,
// mode 1 yields 3.
double TSensor::DigitValToOutputVal(uint16_t aValueDig, uint8_t aModeID, bool *aValid) {
    if (aValid)
        *aValid = false;
    if (aValueDig >= kNoValueDigits) {
        bIsError = true;
        return 0;
    }
    const double sensorVal = DigitValToSensorVal(aValueDig);
    if (bIsError)
        return 0;
    const double base = SensorValToBaseVal(iSensorUnitID, sensorVal);
    double v;
    if (IsAI()) {
        const double alias = BaseValToAnalogVal(base, READ.ALIAS.dAliasMin, READ.ALIAS.dAliasMax);
        v = UnitValToOptionValAI(aModeID, alias, READ.PARAM.GetONE(), READ.PARAM.GetTWO());
    } else {
        // The LF20 correction works on the base value, so it has to come before the change to the
        // output unit.
        const double out = BaseValToUnitVal(READ.OUTPUT.iUnitID, UnitValToLF20Val(base));
        v = UnitValToOptionVal(aModeID, out, READ.PARAM.GetONE(), READ.PARAM.GetTWO(), READ.PARAM.GetROK(),
                               READ.PARAM.GetGOK());
    }
    if (aValid)
        *aValid = true;
    return v;
}

// --- Column of a probe-data table (declared with the column records) -------

TKVPadListItem::TKVPadListItem(uint8_t aWhat, uint8_t aUnitID, uint8_t aModeID, uint8_t aLen, uint8_t aPrec,
                               uint8_t aAlign, const QString &aFormat, int16_t aSenChn, int16_t aRecChn,
                               TSensor *aSensor, const TParamSet *aParam)
    : iWhat(aWhat), iSenChn(aSenChn), iRecChn(aRecChn), sFormat(aFormat), pSensor(aSensor),
      PARAM(std::make_unique<TParamSet>()), OUTPUT(std::make_unique<TOutputSet>()) {
    OUTPUT->Init(aUnitID, aModeID, aLen, aPrec, aAlign);
    if (aParam) {
        // The base values are copied first because the conversion below starts from them. The
        // column has its own set, so converting it leaves aParam as it was.
        PARAM->InitONEandTWO(aParam->dParamONEbase, aParam->dParamTWObase);
        PARAM->InitROKandGOK(aParam->dParamROKbase, aParam->dParamGOKbase);
        PARAM->InitAngle(aParam->dAngle);
        // A column without a sensor is converted by unit, like one of a sensor that is not an
        // analog input.
        if (pSensor && pSensor->IsAI())
            PARAM->ConvertToAI();
        else
            PARAM->ConvertToUnitID(aUnitID);
    }
}

// Defined here, where the parameter and output types are complete, as unique_ptr needs that to
// delete them.
TKVPadListItem::~TKVPadListItem() = default;
