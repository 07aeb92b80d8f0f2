#pragma once
// Reference values of a sensor's value modes (parameters ONE and TWO, top of
// casing ROK, ground level GOK) kept twice: in the base unit of the sensor's
// quantity, as the device and the DEV file give them, and in the unit the
// values are currently shown in, which the mode arithmetic uses.

#include <cstdint>

class TParamSet {
public:
    TParamSet() = default;

    // Only forgets the display unit; the values stay.
    void Clear() { iActualUnitID = 0; }
    void InitONEandTWO(double aONE, double aTWO);
    void InitROKandGOK(double aROK, double aGOK);
    void InitAngle(double aAngle) { dAngle = aAngle; }
    // The four values converted from the base unit into aUnitID.
    void ConvertToUnitID(uint8_t aUnitID);
    // Analog inputs keep their parameters in alias units: the four values are
    // the base values unchanged and the display unit is 0.
    void ConvertToAI();

    double GetONE() const { return dParamONE; }
    double GetTWO() const { return dParamTWO; }
    double GetROK() const { return dParamROK; }
    double GetGOK() const { return dParamGOK; }
    double GetAngle() const { return dAngle; }
    uint8_t GetUnitID() const { return iActualUnitID; }

    // Copies everything, the values in the display unit included.
    void Assign(const TParamSet &aOther) { *this = aOther; }

    double dParamONEbase = 0;
    double dParamTWObase = 0;
    double dParamROKbase = 0;
    double dParamGOKbase = 0;
    double dAngle = 0;

private:
    double dParamONE = 0;
    double dParamTWO = 0;
    double dParamROK = 0;
    double dParamGOK = 0;
    uint8_t iActualUnitID = 0;
};
