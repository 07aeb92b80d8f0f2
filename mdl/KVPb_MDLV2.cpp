/*
 * Keeps one slot's state and works out what its sensors and references permit. The sensor searches
 * and Sen() take their limit from usedSensors(), so a count outside 0..8 can't index past SEN. The
 * CanDo tests build on one another, starting from Sen() and the READ settings, and GetNextModeID
 * picks the next value mode by them. FirstPrsSensor changes nothing, while its non-const callers
 * also store the index it finds.
 */
#include "mdl/KVPb_MDLV2.h"

#include <algorithm>

void TPbMDL::Clear() {
    NumOfSen = 0;
    // Just the ids go here; range, units, READ and WRITE of the sensors stay until their own
    // Clear() runs, as in TKVTarget_MDLV2::resetForRead.
    for (auto &s : SEN)
        s.SensorID = 0;
    iTypeID = 0;
    iSerialID = 0;
    Battery = 0;
    BatteryVolt = 0;
    PrsSenIdx = -1;
    PrsExist = false;
    ValueOffset = -1;
    IsRec = false;
    ClearParam(READ);
    ClearParam(WRITE);
    ui8ChangeMask = 0;
}

void TPbMDL::ClearParam(TPbMDLParam &aData) {
    aData.GOKUnit = 0;
    aData.ROKUnit = 0;
    aData.MediaDensity = 999800;
    aData.TS_Name.clear();
    aData.TS_NameLong.clear();
    aData.MP_Name.clear();
    aData.MP_NameLong.clear();
    aData.Name.clear();
}

void TPbMDL::SetAsRemoved() {
    Clear();
    // Set after Clear(), which zeroes the mask and would wipe the bit.
    ui8ChangeMask = kPBRemoved;
}

uint8_t TPbMDL::GetAndClearChanges() {
    const uint8_t m = ui8ChangeMask;
    ui8ChangeMask = 0;
    return m;
}

// NumOfSen comes from the logger or a file: never trust it beyond the 8
// sensors a slot holds.
int32_t TPbMDL::usedSensors() const { return std::clamp(NumOfSen, 0, kMaxSenPerPB); }

TSenMDL *TPbMDL::Sen(int32_t aChn) { return aChn >= 0 && aChn < usedSensors() ? &SEN[size_t(aChn)] : nullptr; }

const TSenMDL *TPbMDL::Sen(int32_t aChn) const {
    return aChn >= 0 && aChn < usedSensors() ? &SEN[size_t(aChn)] : nullptr;
}

int32_t TPbMDL::FirstPrsSensor() const {
    for (int32_t i = 0; i < usedSensors(); ++i)
        if (SEN[size_t(i)].IsPrsSensor())
            return i;
    return -1;
}

bool TPbMDL::ExistPrsSensor() {
    const int32_t i = FirstPrsSensor();
    // Without a pressure sensor the old index stays, whereas GetPrsSensor stores -1.
    if (i >= 0)
        PrsSenIdx = i;
    return i >= 0;
}

int32_t TPbMDL::GetPrsSensor() {
    PrsSenIdx = FirstPrsSensor();
    return PrsSenIdx;
}

void TPbMDL::NotePrsSensor() { PrsExist = GetPrsSensor() >= 0; }

int32_t TPbMDL::CountOfPrsSensor() const {
    int32_t n = 0;
    for (int32_t i = 0; i < usedSensors(); ++i)
        n += SEN[size_t(i)].IsPrsSensor() ? 1 : 0;
    return n;
}

bool TPbMDL::ExistNormalSensor() const {
    for (int32_t i = 0; i < usedSensors(); ++i)
        if (!SEN[size_t(i)].IsPrsSensor())
            return true;
    return false;
}

int32_t TPbMDL::GetIndexOfSensor(int32_t ASensorID) const {
    for (int32_t i = 0; i < usedSensors(); ++i)
        if (SEN[size_t(i)].SensorID == ASensorID)
            return i;
    return -1;
}

bool TPbMDL::IsTOCDefined() const {
    const int32_t i = FirstPrsSensor();
    return i >= 0 && SEN[size_t(i)].IsParamDefined();
}

bool TPbMDL::CanDoROK(int32_t AChn) const {
    const TSenMDL *s = Sen(AChn);
    return s && s->IsPrsSensor() && s->IsParamDefined();
}

bool TPbMDL::CanDoGOK(int32_t AChn) const { return CanDoROK(AChn) && IsGOKDefined() && IsROKDefined(); }

bool TPbMDL::CanDoNN(int32_t AChn) const { return CanDoROK(AChn) && IsROKDefined(); }

bool TPbMDL::CanDoREL(int32_t AChn) const {
    const TSenMDL *s = Sen(AChn);
    return s && !s->IsPrsSensor() && s->IsParamDefined();
}

int32_t TPbMDL::GetNextModeID(int32_t AChn, int32_t AModeID) const {
    const TSenMDL *s = Sen(AChn);
    if (s && s->IsPrsSensor()) {
        // With parameters and ROK but no GOK, the modes run 0, 2, 4, 0: mode 2 fails CanDoGOK and
        // falls through to the test for 4. Without ROK, 2 goes back to 0.
        switch (AModeID) {
        case 0: return CanDoROK(AChn) ? 2 : 0;
        case 2:
            if (CanDoGOK(AChn))
                return 3;
            [[fallthrough]];
        case 3: return CanDoNN(AChn) ? 4 : 0;
        case 4: return 0;
        default: return AModeID;
        }
    }
    // An unused channel also lands here; CanDoREL refuses it, so mode 0 stays 0.
    switch (AModeID) {
    case 0: return CanDoREL(AChn) ? 1 : 0;
    case 1: return 0;
    default: return AModeID;
    }
}
