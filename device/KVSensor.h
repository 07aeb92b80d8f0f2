#pragma once
// One sensor of a probe image and the value chain that turns the 16-bit
// digits of a data record into the value shown in a chosen unit and mode:
//   digits -> sensor value (range unit) -> base unit -> output unit and mode.
// Digits of 0xFFF0 and above are "no value": converting them gives 0 and
// sets bIsError, and the unit and mode steps then pass their input through.

#include "device/KVOutputSet.h"
#include "device/KVParamSet.h"

#include <QString>
#include <cstdint>

// Digits from this value up mark a missing value.
constexpr uint16_t kNoValueDigits = 0xFFF0;

// Sensor ids.
constexpr uint8_t kSenRelPressure = 16;
constexpr uint8_t kSenAbsPressure = 17;
constexpr uint8_t kSenLevel = 32;
constexpr uint8_t kSenTemperature = 48;
constexpr uint8_t kSenConductivity = 64;
constexpr uint8_t kSenPH = 80;
constexpr uint8_t kSenRedox = 96;
constexpr uint8_t kSenVoltage = 208;
constexpr uint8_t kSenAI_0_20mA = 224;
constexpr uint8_t kSenAI_4_20mA = 225;
constexpr uint8_t kSenAI_0_10V = 232;
constexpr uint8_t kSenDigitalInput = 240;

// Type id of the KVM50 sensor module.
constexpr uint8_t kTypeIDKVM50 = 31;

// Alias name, unit and scale of a sensor (used above all for analog inputs).
class TSensorAliasSet {
public:
    TSensorAliasSet() { Clear(); }
    // Texts empty, alias range 0..10, not changed, default.
    void Clear();
    // Alias range by sensor id: 0..10, 224 0..20, 225 4..20, 232 0..5.
    void SetDefaults(uint8_t aSensorID);

    QString sAlias;
    QString sAliasUnit;
    QString sAliasOFF;
    QString sAliasON;
    double dAliasMin = 0;
    double dAliasMax = 10;
    int32_t iAliasMin = 0;
    int32_t iAliasMax = 0;
    bool bIsDefault = true;
    bool bIsChanged = false;
};

// Calculation set as stored in the probe; iUnitID[0] == 0: none.
struct TSensorCalcSet {
    uint8_t iUnitID[2] = {0, 0};
    int32_t iParam[2] = {0, 0};
    bool bIsChanged = false;
};

// Alarm limits of a sensor; Status bits 4 and 5 mark an active alarm.
struct TSensorAlarmSet {
    uint8_t iUnitID = 0;
    uint8_t iModeID = 0;
    uint8_t iOptions = 0;
    int32_t iLow = 0;
    int32_t iHigh = 0;
    double dLow = 0;
    double dHigh = 0;
    bool bIsLowDefined = false;
    bool bIsHighDefined = false;
    bool bIsLowEnabled = false;
    bool bIsHighEnabled = false;
    uint8_t iRepMode = 0;
    uint8_t iRepOptions = 0;
    int32_t iRepTime = 0;
    int32_t iRepValue = 0;
    uint8_t Status = 0;
    uint32_t StatusTime = 0;
};

// Smallest or largest value of a data file with its record time.
struct TSensorLookUpData {
    uint32_t Time = 0;
    uint16_t Value = 0;
};

// One data set of a sensor (as read from the probe, or prepared for writing).
struct TSensorData {
    TSensorAliasSet ALIAS;
    TSensorCalcSet CALC;
    TSensorAlarmSet ALARM;
    TOutputSet OUTPUT;
    TParamSet PARAM;
};

class TSensor {
public:
    TSensor() { Clear(); }
    virtual ~TSensor() = default;

    void Init(uint8_t ATypeID, uint8_t aSensorID, uint8_t AUnitID, uint8_t ASize, uint16_t AID, uint8_t ASenOptions,
              uint8_t AValOptions, uint16_t ABaseCalDate, uint16_t AUserCalDate, uint32_t ADigits, int32_t ARangeMin,
              int32_t ARangeMax, bool APlexaV1100);
    void Clear();
    void CalcFactor();
    void ClearCALC(TSensorCalcSet &ACalc);
    void ClearALARM(TSensorAlarmSet &AAlarm);
    void ClearMinAndMax();

    // Kind tests.
    bool IsPrsSensor() const;
    bool IsLevelSensor() const;
    bool IsAI() const;
    bool IsAImA() const;
    bool IsDI() const;
    bool IsCalcDefined() const;
    bool IsAlarmDefined() const;
    bool IsAI_asAbstich() const;
    bool IsSenOfKVM50() const;
    bool IsAliasUnit() const;
    bool IsAlias() const;
    bool IsLF20() const;

    uint8_t GetDefaultViewUnit() const;
    // Unit in which the range texts show the range.
    uint8_t GetRangeViewUnit() const;
    // "%.0f .. %.0f %s" and "%d..%d%s" of the range in the display unit.
    QString GetBaseRangeStr() const;
    QString GetBaseRangeStrShort() const;

    // Digits to the value in the range unit; sets bIsError.
    virtual double DigitValToSensorVal(uint16_t aValueDig);
    // The inverse, rounded and limited to 0..65535.
    virtual uint16_t SensorValToDigitVal(double aValue);
    void SetDigitVal(uint16_t aValueDig);
    uint16_t GetDigitVal(uint16_t aValueDig) const;
    uint16_t PlexaAI420Adjustment(uint16_t aValue) const { return aValue; }

    double SensorValToBaseVal(uint8_t AUnitID, double aValue) const;
    double BaseValToUnitVal(uint8_t AUnitID, double aValue) const;
    double BaseValToAnalogVal(double aValue, double ARangeMin, double ARangeMax) const;
    double AnalogValToBaseVal(double aValue, double ARangeMin, double ARangeMax) const;
    // The measuring range in the base unit of the sensor's unit group.
    double BaseRangeMin() const;
    double BaseRangeMax() const;
    double UnitValToOptionVal(uint8_t aModeID, double aValue, double aParamOne, double aParamTwo, double aROK,
                              double aGOK) const;
    double OptionValToUnitVal(uint8_t aModeID, double aValue, double aParamOne, double aParamTwo, double aROK,
                              double aGOK) const;
    double UnitValToOptionValAI(uint8_t aModeID, double aValue, double aParamOne, double aParamTwo) const;
    double OptionValToUnitValAI(uint8_t aModeID, double aValue, double aParamOne, double aParamTwo) const;
    double UnitValToLF20Val(double aValue) const;
    double LF20ValToUnitVal(double aValue) const;
    bool PlexaAIValidation_ABSTICH_ROK() const;

    double GetBaseParamONE(uint8_t AUnitID, int32_t aParam) const;
    double GetBaseParamTWO(uint8_t AUnitID, int32_t aParam);
    void ConvertPARAMtoUnitID(uint8_t AUnitID);
    // Puts READ's parameters into the output unit. An output unit the
    // sensor's unit list does not hold (0 from a probe that lost its
    // settings, a damaged DEV file, a unit of another quantity) gives way to
    // the sensor's default output set first, so its values never come out as
    // a bare 0 without a unit.
    void ConvertPARAMtoOUTPUT();
    // True when READ's output unit is one the sensor's unit list offers; a
    // sensor without a list (digital inputs) takes any.
    bool IsOutputUnitKnown() const;

    // The whole chain for one recorded value in a mode, with the parameters of
    // READ (which ConvertPARAMtoOUTPUT has put into the output unit). Sets
    // aValid to false for a missing or invalid value (the result is then 0).
    double DigitValToOutputVal(uint16_t aValueDig, uint8_t aModeID, bool *aValid = nullptr);

    uint8_t iSensorID = 0;
    uint8_t iSensorUnitID = 0;
    uint8_t iTypeID = 0;
    uint16_t iSerialID = 0;
    uint8_t iSize = 0;
    uint8_t iSenOptions = 0;
    uint8_t iValOptions = 0;
    uint16_t iBaseCalDate = 0;
    uint16_t iUserCalDate = 0;
    uint32_t iDigits = 0;
    uint32_t iDigitsMax = 0;
    uint32_t iDigitsMin = 0;
    int32_t iRangeMin = 0;
    int32_t iRangeMax = 0;
    int32_t iOffset = 0;
    uint16_t iGain = 0;
    double dFactorBase2Dig = 0;
    double dFactorDig2Base = 0;
    uint16_t iValueDig = 0;
    bool bIsRec = false;
    int16_t iValueOffset = -1;
    bool bIsLF20 = false;
    int32_t iMedian = 0;
    bool bIsError = false;
    bool bIsParamError = false;
    bool bAI420Adjust = false;
    bool bPlexaV1100 = false;
    TSensorLookUpData MIN;
    TSensorLookUpData MAX;
    TSensorData READ;
    TSensorData WRITE;
};
