/*
 * Converts a channel's raw digits to displayed values and back, and builds the texts that describe
 * the channel. Init stores the range and derives two factors from it; DigVal2EndVal first sorts
 * out digits without a value, then runs the chain that ResolveChain fills from the range, the
 * units and READ. READ therefore has to be filled before values are shown. A 4-20 mA input takes
 * its own branch in several steps, because its digits count from 0 and not from RangeMin.
 */
#include "mdl/KVSen_MDLV2.h"

#include "base/KVLocalization.h"
#include "base/KVValue.h"
#include "platform/KVFormat.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The header's IsPrsSensor, IsLevelSensor and IsAI test the same ids as plain numbers, so a change
// here has to be made there too.
constexpr int32_t kSenRelPressure = 16;
constexpr int32_t kSenAbsPressure = 17;
constexpr int32_t kSenLevel = 32;
constexpr int32_t kSenTemperature = 48;
constexpr int32_t kSenConductivity = 64;
constexpr int32_t kSenPH = 80;
constexpr int32_t kSenRedox = 96;
constexpr int32_t kSenVoltage = 208;
constexpr int32_t kSenAI_0_20mA = 224;
constexpr int32_t kSenAI_4_20mA = 225;
constexpr int32_t kSenAI_0_10V = 232;

// A 4-20 mA loop reads below a tenth of its digit scale only when broken.
constexpr double kBrokenLoopFraction = 10.0;

// The unit ids the logger's value chain knows; any other id converts to 0.
bool IsChainUnit(int32_t id) {
    return (id >= 16 && id <= 21) || (id >= 32 && id <= 43) || (id >= 48 && id <= 59) || (id >= 64 && id <= 68) ||
           (id >= 80 && id <= 83) || (id >= 145 && id <= 148) || (id >= 152 && id <= 155) || (id >= 245 && id <= 248);
}

double ToBase(int32_t aUnitID, double x) { return IsChainUnit(aUnitID) ? ValToBaseUnit(aUnitID, x) : 0.0; }
double FromBase(int32_t aUnitID, double b) { return IsChainUnit(aUnitID) ? ValFromBaseUnit(aUnitID, b) : 0.0; }

int32_t RoundToInt(double v) {
    // Infinity and NaN have no integer form; casting them would be undefined behaviour.
    if (!std::isfinite(v))
        return 0;
    // In the default rounding mode halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4.
    const double r = std::nearbyint(v);
    // Limits are tested on the double, before the cast, since casting a number outside int32 is
    // undefined.
    if (r >= double(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (r <= double(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return int32_t(r);
}

// Display unit by sensor id, 0 for ids without one.
int32_t DefaultViewUnitOf(int32_t aSensorID) {
    switch (aSensorID) {
    case kSenRelPressure:
    case kSenAbsPressure:
    case kSenLevel: return 36;
    case kSenTemperature: return 51;
    case kSenConductivity: return 67;
    case kSenPH: return 83;
    case kSenRedox: return 145;
    case kSenVoltage:
    case kSenAI_0_10V: return 148;
    case kSenAI_0_20mA:
    case kSenAI_4_20mA: return 153;
    default: return 0;
    }
}

// Unit of the range texts: pressures in kPa, the rest in their display unit.
int32_t RangeUnitOf(int32_t aSensorID) {
    return aSensorID == kSenRelPressure || aSensorID == kSenAbsPressure ? 18 : DefaultViewUnitOf(aSensorID);
}

// Whole numbers for the range texts; a value that rounds to zero from below
// reads "0", not "-0".
QString Num0(double v) {
    const QString text = QString::number(v, 'f', 0);
    return text == QStringLiteral("-0") ? QStringLiteral("0") : text;
}

} // namespace

// --- TCustomSenMDL ---------------------------------------------------------

void TCustomSenMDL::Init(int32_t aTypeID, int32_t aSensorID, int32_t aUnitID, int32_t aDigits, int32_t aRangeMin,
                         int32_t aRangeMax, int32_t aGroup, int32_t aGroupIdx, int32_t aGroupSubIdx,
                         int32_t aByteOffset) {
    // IsRec, ValueOffset, ValueDig and the user rights aren't parameters and keep what they held.
    iTypeID = aTypeID;
    SensorID = aSensorID;
    UnitID = aUnitID;
    Digits = aDigits;
    RangeMin = aRangeMin;
    RangeMax = aRangeMax;
    Group = aGroup;
    GroupIdx = aGroupIdx;
    GroupSubIdx = aGroupSubIdx;
    ByteOffset = aByteOffset;
    FactorBase2Dig = 0;
    FactorDig2Base = 0;
    // Comes last because it reads Digits and both limits. Whoever changes one of those later has
    // to call it again, or the factors go stale.
    CalcFactor();
}

// ValueDig keeps its last reading. The method isn't virtual, so a call through the base type
// leaves READ and WRITE of a TSenMDL untouched.
void TCustomSenMDL::Clear() {
    iTypeID = SensorID = UnitID = Digits = RangeMin = RangeMax = 0;
    FactorBase2Dig = FactorDig2Base = 0;
    IsRec = false;
    Group = GroupIdx = GroupSubIdx = 0;
    ui8UserRights = 0;
    ByteOffset = -1;
    ValueOffset = -1;
}

void TCustomSenMDL::CalcFactor() {
    // The range difference in 64 bits: both limits come from outside.
    const int64_t d = int64_t(RangeMax) - int64_t(RangeMin);
    // Either zero would end up as a divisor below. With both factors at 0, the linear conversion
    // gives RangeMin for any digits and digit 0 for any finite sensor value.
    if (d == 0 || Digits == 0) {
        FactorBase2Dig = FactorDig2Base = 0;
        return;
    }
    // For a range of 0..1000 over 50000 digits this gives 50 digits per unit and 0.02 units per
    // digit, so 25000 digits read as 500.
    FactorBase2Dig = double(Digits) / double(d);
    FactorDig2Base = double(d) / double(Digits);
}

bool TCustomSenMDL::IsNoValue(int32_t AValue) const {
    if (AValue >= int32_t(kNoValueMDL))
        return true;
    // The limit is a fraction, not an integer division: with Digits 50005, 5000 is still below it
    // and 5001 is a reading.
    return SensorID == kSenAI_4_20mA && AValue < Digits / kBrokenLoopFraction;
}

double TCustomSenMDL::DigVal2SenVal(int32_t AValue) const {
    // No marker test on this path: 65520 would be scaled like a reading, which is why
    // DigVal2EndVal asks IsNoValue first.
    if (SensorID != kSenAI_4_20mA)
        return RangeMin + AValue * FactorDig2Base;
    // With 50000 digits and a range of 4..20, 4999 gives the marker, 5000 works out as 2 and is
    // lifted to 4, and 25000 gives 10.
    if (IsNoValue(AValue))
        return kNoValueMDL;
    // The digits span 0..RangeMax; readings between a tenth of the scale and
    // RangeMin show as RangeMin.
    return std::max(DivValue(double(RangeMax) * AValue, Digits), double(RangeMin));
}

int32_t TCustomSenMDL::SenVal2DigVal(double AValue) const {
    if (SensorID != kSenAI_4_20mA)
        return RoundToInt((AValue - RangeMin) * FactorBase2Dig);
    // The marker goes back as the marker instead of being scaled. Readings that were lifted to
    // RangeMin don't return to their old digits: 5000 read as 4, and 4 becomes 10000.
    if (AValue >= kNoValueMDL)
        return kNoValueMDL;
    return RoundToInt(DivValue(AValue * Digits, RangeMax));
}

// --- TSenMDL ---------------------------------------------------------------

void TSenMDL::Clear() {
    TCustomSenMDL::Clear();
    ClearParam(READ);
    ClearParam(WRITE);
}

void TSenMDL::ClearParam(TSenMDLParam &aData) {
    aData.sAlias.clear();
    aData.sAliasUnit.clear();
    aData.sAliasOFF.clear();
    aData.sAliasON.clear();
    // The alias scale starts as 0..1 because a span of zero makes SenVal2EndValAI return 0 for any
    // value.
    aData.dRangeMin = 0;
    aData.dRangeMax = 1.0;
    aData.iModeID = 0;
    aData.iUnitID = 0;
    aData.iPrec = 2;
    aData.iLen = 6;
    aData.dParam1 = 0;
    aData.dParam2 = 0;
    aData.iParamUnitID = 0;
    aData.bParamExist = false;
    aData.iMin = 0;
    aData.iMax = 1;
    aData.dMin = 0;
    aData.dMax = 1.0;
}

// Sets unit, length and precision by sensor id. Analog inputs also get an alias scale equal to
// their electrical range, so an alias without a scale of its own shows the plain signal: with
// 4..20 on both sides, 12 stays 12. An id that isn't listed leaves aData as it was.
void TSenMDL::SetParamDefaults(TSenMDLParam &aData) const {
    auto set = [&aData](int32_t unit, int32_t len, int32_t prec) {
        aData.iUnitID = unit;
        aData.iLen = len;
        aData.iPrec = prec;
    };
    auto range = [&aData](double lo, double hi) {
        aData.dRangeMin = lo;
        aData.dRangeMax = hi;
    };
    switch (SensorID) {
    case kSenRelPressure:
    case kSenAbsPressure:
    case kSenLevel: set(36, 7, 2); break;
    case kSenTemperature: set(51, 5, 2); break;
    case kSenConductivity: set(67, 6, 0); break;
    case kSenPH: set(83, 4, 2); break;
    case kSenRedox: set(145, 5, 0); break;
    case kSenVoltage: set(148, 3, 1); break;
    case kSenAI_0_20mA:
        set(153, 5, 2);
        range(0, 20);
        break;
    case kSenAI_4_20mA:
        set(153, 5, 2);
        range(4, 20);
        break;
    case kSenAI_0_10V:
        set(148, 5, 2);
        range(0, 10);
        break;
    default: break;
    }
}

int32_t TSenMDL::GetDefaultViewUnit() const { return DefaultViewUnitOf(SensorID); }

int32_t TSenMDL::GetDefaultViewPrec() const {
    switch (SensorID) {
    case kSenConductivity:
    case kSenRedox: return 0;
    case kSenRelPressure:
    case kSenAbsPressure:
    case kSenLevel:
    case kSenTemperature:
    case kSenPH:
    case kSenVoltage:
    case kSenAI_0_20mA:
    case kSenAI_4_20mA:
    case kSenAI_0_10V: return 2;
    default: return 0;
    }
}

double TSenMDL::SenVal2BasVal(int32_t aUnitID, double AValue) const { return ToBase(aUnitID, AValue); }

double TSenMDL::BasVal2SenVal(double AValue) const { return FromBase(UnitID, AValue); }

double TSenMDL::EndVal2BasVal(int32_t aUnitID, double AValue) const {
    // With an alias the unit asked for is ignored: the value is undone from the alias scale to the
    // sensor's unit, and from there goes to the base unit.
    if (usesAlias())
        return SenVal2BasVal(UnitID, EndVal2SenValAI(AValue, READ.dRangeMin, READ.dRangeMax));
    // Unit 0 asks an analog input for its own display unit. BasVal2EndVal resolves it in the same
    // way, so the two stay inverse to each other.
    if (IsAI() && aUnitID == 0)
        aUnitID = READ.iUnitID != 0 ? READ.iUnitID : UnitID;
    return ToBase(aUnitID, AValue);
}

double TSenMDL::BasVal2EndVal(int32_t aUnitID, double AValue) const {
    if (usesAlias())
        return SenVal2EndValAI(BasVal2SenVal(AValue), READ.dRangeMin, READ.dRangeMax);
    if (IsAI() && aUnitID == 0)
        aUnitID = READ.iUnitID != 0 ? READ.iUnitID : UnitID;
    return FromBase(aUnitID, AValue);
}

double TSenMDL::SenVal2EndValAI(double AValue, double aRangeMin, double aRangeMax) const {
    const double s = double(RangeMax) - double(RangeMin);
    const double a = aRangeMax - aRangeMin;
    // A zero span on either side has no usable scale; EndVal2SenValAI would even divide by a.
    if (s == 0 || a == 0)
        return 0;
    // The 4-20 mA signal is first moved to start at 0. With 4..20 mapped onto 0..100, 12 becomes
    // 8, and 8 x 100 / 16 gives 50. Other inputs go in unshifted: 5 of 0..10 also gives 50.
    const double v = SensorID == kSenAI_4_20mA ? AValue - RangeMin : AValue;
    return aRangeMin + DivValue(v * a, s);
}

double TSenMDL::EndVal2SenValAI(double AValue, double aRangeMin, double aRangeMax) const {
    const double s = double(RangeMax) - double(RangeMin);
    const double a = aRangeMax - aRangeMin;
    if (s == 0 || a == 0)
        return 0;
    const double v = DivValue((AValue - aRangeMin) * s, a);
    // Puts back the offset that SenVal2EndValAI took off: 50 of 0..100 becomes 8, then 12.
    return SensorID == kSenAI_4_20mA ? v + RangeMin : v;
}

double TSenMDL::BasVal2OptVal(int32_t AModeID, double AValue, double AParamOne, double AParamTwo, double AROK,
                              double AGOK) {
    return CalcOptionVal(AModeID, AValue, AParamOne, AParamTwo, AROK, AGOK);
}

double TSenMDL::OptVal2BasVal(int32_t AModeID, double AValue, double AParamOne, double AParamTwo, double AROK,
                              double AGOK) {
    return CalcUnitVal(AModeID, AValue, AParamOne, AParamTwo, AROK, AGOK);
}

double TSenMDL::DigVal2EndVal(int32_t AModeID, int32_t aUnitID, int32_t AValue) const {
    // Tested before the chain, which has no marker check of its own.
    if (IsNoValue(AValue))
        return kNoValueMDL;
    return ResolveChain(AModeID, aUnitID).DigVal2EndVal(AValue);
}

TSenChainMDL TSenMDL::ResolveChain(int32_t AModeID, int32_t aUnitID) const {
    // The steps of DigVal2SenVal, SenVal2BasVal, BasVal2OptVal and
    // BasVal2EndVal, each unit looked up here instead of per value.
    TSenChainMDL c;
    // AliasScale calls back through this pointer, so the channel has to outlive the chain and stay
    // at its address.
    c.Sen = this;
    c.Loop420 = SensorID == kSenAI_4_20mA;
    c.RangeMin = RangeMin;
    c.RangeMax = RangeMax;
    c.Digits = Digits;
    c.FactorDig2Base = FactorDig2Base;
    // Ids outside IsChainUnit aren't looked up; they get a default-constructed conversion.
    auto conversion = [](int32_t id) { return IsChainUnit(id) ? UnitConversionOf(id) : TUnitConversion{}; };
    c.ToBase = conversion(UnitID);
    // Modes 3 and 4 need the real references: with zeros, mode 3 would read
    // as mode 2 and mode 4 as its negation.
    c.ModeID = AModeID;
    c.Param1 = READ.dParam1;
    c.Param2 = READ.dParam2;
    c.ROK = READ.dROK;
    c.GOK = READ.dGOK;
    c.Alias = usesAlias();
    if (c.Alias) {
        // The alias scale is laid over the sensor's own range, so the base value has to return to
        // UnitID first and aUnitID plays no part.
        c.FromBase = conversion(UnitID);
        c.AliasMin = READ.dRangeMin;
        c.AliasMax = READ.dRangeMax;
    } else {
        if (IsAI() && aUnitID == 0)
            aUnitID = READ.iUnitID != 0 ? READ.iUnitID : UnitID;
        c.FromBase = conversion(aUnitID);
    }
    return c;
}

// Defined here because TSenMDL is only forward declared where the header defines the struct.
double TSenChainMDL::AliasScale(double AValue) const { return Sen->SenVal2EndValAI(AValue, AliasMin, AliasMax); }

double TSenMDL::limitInRangeUnit(int32_t aSenVal) const {
    // The limits are held in UnitID and the texts want another unit, so the way leads through the
    // base unit.
    return BasVal2EndVal(RangeUnitOf(SensorID), SenVal2BasVal(UnitID, aSenVal));
}

QString TSenMDL::RangeStr() const {
    return QStringLiteral("%1 .. %2 %3")
        .arg(Num0(limitInRangeUnit(RangeMin)), Num0(limitInRangeUnit(RangeMax)), UnitIDToSymbol(RangeUnitOf(SensorID)));
}

QString TSenMDL::GetShortRangeStr() const {
    const QString unit = UnitIDToSymbol(RangeUnitOf(SensorID));
    // Pressure, level and conductivity show just the upper limit; the other known sensors show
    // both ends.
    switch (SensorID) {
    case kSenRelPressure:
    case kSenAbsPressure:
    case kSenLevel: return QStringLiteral("%1 %2").arg(Num0(limitInRangeUnit(RangeMax)), unit);
    case kSenConductivity: return QStringLiteral("%1\r\n%2").arg(Num0(limitInRangeUnit(RangeMax)), unit);
    case kSenTemperature:
    case kSenPH:
    case kSenRedox:
    case kSenVoltage:
    case kSenAI_0_20mA:
    case kSenAI_4_20mA:
    case kSenAI_0_10V:
        return QStringLiteral("%1..%2 %3")
            .arg(Num0(limitInRangeUnit(RangeMin)), Num0(limitInRangeUnit(RangeMax)), unit);
    default: return LangText(QStringLiteral("unbekannt"), QStringLiteral("unknown"));
    }
}

QString TSenMDL::GetSensorStr() const {
    // Inputs go by the alias a user gave them; probe sensors keep their type name even when an
    // alias is stored.
    if (IsAI() || IsDI())
        return READ.sAlias.isEmpty() ? SensorIDToSignalName(SensorID) : READ.sAlias;
    return SensorIDToName(SensorID);
}

QString TSenMDL::GetUnitStr() const {
    // The alias unit counts on its own, whether or not the input also has an alias name.
    if (IsAI() && !READ.sAliasUnit.isEmpty())
        return READ.sAliasUnit;
    if (IsDI())
        return QString();
    return UnitIDToSymbol(READ.iUnitID);
}

QString TSenMDL::GetValueStr(int32_t AValue) const {
    // Has to come before the marker test and the chain: a digital state has no scale. Anything
    // other than 1 shows the text for state 0.
    if (IsDI())
        return AValue == 1 ? READ.sAliasON : READ.sAliasOFF;
    if (IsNoValue(AValue))
        return QStringLiteral("-");
    return kvplatform::FloatToStrFixed(DigVal2EndVal(READ.iModeID, READ.iUnitID, AValue), READ.iLen, READ.iPrec);
}
