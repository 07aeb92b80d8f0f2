#pragma once
// One measuring channel of a multi data logger: an analog input, a digital
// input or one sensor of a probe on a probe-bus slot. The value chain turns
// the 16-bit digits of a record into a value in any display unit and mode:
//   digits -> sensor value (UnitID) -> base value (base unit of the group)
//          -> option value (value mode) -> end value (display unit).
// Conversions never raise: a fault or an unknown unit gives 0.

#include "base/KVDecl_MDLV2.h"
#include "base/KVValue.h"

#include <QString>
#include <algorithm>
#include <cstdint>

// Channel groups.
inline constexpr int32_t kGroupAI = 1;
inline constexpr int32_t kGroupDI = 2;
inline constexpr int32_t kGroupPB = 4;

class TCustomSenMDL {
public:
    virtual ~TCustomSenMDL() = default;

    int32_t iTypeID = 0;
    int32_t SensorID = 0;
    int32_t UnitID = 0;
    int32_t Digits = 0;
    int32_t RangeMin = 0;
    int32_t RangeMax = 0;
    double FactorBase2Dig = 0;
    double FactorDig2Base = 0;
    int32_t ValueDig = 0;
    bool IsRec = false;
    int32_t GroupSubIdx = 0;
    int32_t GroupIdx = 0;
    int32_t Group = 0;
    int32_t ByteOffset = -1;
    int32_t ValueOffset = -1;
    uint8_t ui8UserRights = 0;

    void Init(int32_t aTypeID, int32_t aSensorID, int32_t aUnitID, int32_t aDigits, int32_t aRangeMin,
              int32_t aRangeMax, int32_t aGroup, int32_t aGroupIdx, int32_t aGroupSubIdx, int32_t aByteOffset);
    void Clear();
    void CalcFactor();

    // A 4-20 mA input (225) below a tenth of its digit scale has a broken
    // loop: it gives the no-value marker 65520, which the chain passes on
    // unchanged. Otherwise 225 maps the digits onto 0..RangeMax, never below
    // RangeMin; every other kind RangeMin + digits x FactorDig2Base.
    virtual double DigVal2SenVal(int32_t AValue) const;
    // The inverse of DigVal2SenVal, rounded (halves to even).
    virtual int32_t SenVal2DigVal(double AValue) const;

    // Digits that carry no value: 65520 and above, and for a 4-20 mA input
    // anything below a tenth of its scale.
    bool IsNoValue(int32_t AValue) const;
};

class TSenMDL;

// The value chain of one channel for one value mode and display unit, with
// its units looked up once, so that a whole column of digits converts
// without a lookup per value. Gives exactly what DigVal2EndVal gives for
// digits that carry a value (the caller sorts out IsNoValue first). It
// reads the channel as it was when resolved: resolve again after changing
// the channel's range, units, alias or references.
struct TSenChainMDL {
    const TSenMDL *Sen = nullptr; // not owned
    bool Loop420 = false;         // a 4-20 mA input
    int32_t RangeMin = 0;
    int32_t RangeMax = 0;
    int32_t Digits = 0;
    double FactorDig2Base = 0;
    TUnitConversion ToBase; // sensor value -> base value
    int32_t ModeID = 0;
    double Param1 = 0, Param2 = 0, ROK = 0, GOK = 0;
    // An analog input with an alias: the base value back to the sensor's
    // unit, then onto the alias scale; else the base value in the display
    // unit.
    bool Alias = false;
    TUnitConversion FromBase; // base value -> display unit, or -> sensor value
    double AliasMin = 0, AliasMax = 0;

    double DigVal2EndVal(int32_t AValue) const {
        const double sen = Loop420 ? std::max(DivValue(double(RangeMax) * AValue, Digits), double(RangeMin))
                                   : RangeMin + AValue * FactorDig2Base;
        double v = ToBase.ToBase(sen);
        if (ModeID != 0)
            v = CalcOptionVal(ModeID, v, Param1, Param2, ROK, GOK);
        return Alias ? AliasScale(FromBase.FromBase(v)) : FromBase.FromBase(v);
    }

private:
    double AliasScale(double AValue) const;
};

// Display settings of a channel (as read from the logger, or to be written).
struct TSenMDLParam {
    QString sAlias;
    QString sAliasUnit;
    QString sAliasOFF;
    QString sAliasON;
    double dRangeMin = 0;
    double dRangeMax = 1.0;
    int32_t iModeID = 0;
    int32_t iUnitID = 0;
    int32_t iPrec = 2;
    int32_t iLen = 6;
    double dParam1 = 0;
    double dParam2 = 0;
    double dROK = 0;
    double dGOK = 0;
    int32_t iParamUnitID = 0;
    bool bParamExist = false;
    int32_t iMin = 0;
    int32_t iMax = 1;
    double dMin = 0;
    double dMax = 1.0;
    int32_t iMedian = 0;
};

class TSenMDL : public TCustomSenMDL {
public:
    TSenMDL() { Clear(); }

    TSenMDLParam READ;
    TSenMDLParam WRITE;

    void Clear();
    // dROK, dGOK and iMedian keep their values.
    static void ClearParam(TSenMDLParam &aData);
    void SetParamDefaults(TSenMDLParam &aData) const;
    int32_t GetDefaultViewUnit() const;
    int32_t GetDefaultViewPrec() const;

    double SenVal2BasVal(int32_t aUnitID, double AValue) const;
    double EndVal2BasVal(int32_t aUnitID, double AValue) const;
    // An analog input with an alias shows its alias scale whatever unit is
    // asked for; one without an alias asked for unit 0 shows its display
    // unit (READ.iUnitID, else its own unit).
    double BasVal2EndVal(int32_t aUnitID, double AValue) const;
    double BasVal2SenVal(double AValue) const;
    double SenVal2EndValAI(double AValue, double aRangeMin, double aRangeMax) const;
    double EndVal2SenValAI(double AValue, double aRangeMin, double aRangeMax) const;
    static double BasVal2OptVal(int32_t AModeID, double AValue, double AParamOne, double AParamTwo, double AROK,
                                double AGOK);
    static double OptVal2BasVal(int32_t AModeID, double AValue, double AParamOne, double AParamTwo, double AROK,
                                double AGOK);
    // The whole chain with READ's parameters and references. Digits without
    // a value (IsNoValue) give the marker 65520.
    double DigVal2EndVal(int32_t AModeID, int32_t aUnitID, int32_t AValue) const;
    // That chain resolved for a column of values.
    TSenChainMDL ResolveChain(int32_t AModeID, int32_t aUnitID) const;

    QString RangeStr() const;
    QString GetShortRangeStr() const;
    QString GetSensorStr() const;
    QString GetUnitStr() const;
    // "-" for digits without a value.
    QString GetValueStr(int32_t AValue) const;

    bool IsPrsSensor() const { return SensorID == 16 || SensorID == 17 || SensorID == 32; }
    bool IsLevelSensor() const { return SensorID == 16 || SensorID == 32; }
    bool IsAI() const { return SensorID == 224 || SensorID == 225 || SensorID == 232; }
    bool IsDI() const { return SensorID == 240; }
    bool IsParamDefined() const { return READ.bParamExist; }

private:
    bool usesAlias() const { return IsAI() && !READ.sAlias.isEmpty(); }
    double limitInRangeUnit(int32_t aSenVal) const;
};
