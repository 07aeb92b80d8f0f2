/*
 * Keeps base values apart from the shown ones: the Init methods here write the base side, so the
 * getters return the old numbers until a Convert method runs.
 */
#include "device/KVParamSet.h"

#include "base/KVValue.h"

void TParamSet::InitONEandTWO(double aONE, double aTWO) {
    dParamONEbase = aONE;
    dParamTWObase = aTWO;
}

void TParamSet::InitROKandGOK(double aROK, double aGOK) {
    dParamROKbase = aROK;
    dParamGOKbase = aGOK;
}

// Starts from the base values each time, so repeated unit changes add up no rounding errors.
void TParamSet::ConvertToUnitID(uint8_t aUnitID) {
    iActualUnitID = aUnitID;
    dParamONE = ValFromBaseUnit(aUnitID, dParamONEbase);
    dParamTWO = ValFromBaseUnit(aUnitID, dParamTWObase);
    dParamROK = ValFromBaseUnit(aUnitID, dParamROKbase);
    dParamGOK = ValFromBaseUnit(aUnitID, dParamGOKbase);
}

void TParamSet::ConvertToAI() {
    iActualUnitID = 0;
    dParamONE = dParamONEbase;
    dParamTWO = dParamTWObase;
    dParamROK = dParamROKbase;
    dParamGOK = dParamGOKbase;
}
