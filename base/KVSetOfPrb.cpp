/*
 * Translates between unit ids and positions in the list of units offered for a sensor, with a
 * separate fixed range for time units. Filling a sensor's list and converting in either direction
 * use the same ranges, so they must change together. The fill functions append, so positions match
 * only when the list was empty beforehand.
 */
#include "base/KVSetOfPrb.h"

#include "base/KVDecl_MDLV2.h"

namespace {

// Pressure sensors offer the pressure units and then the length units; the
// list is 16..21 followed by 32..43.
constexpr int32_t kPressureFirst = 16, kPressureLast = 21;
constexpr int32_t kLengthFirst = 32, kLengthLast = 43;
// 21 - 16 + 1 = 6 entries, so the first length unit, id 32, stands at position 6 of a pressure
// sensor's list.
constexpr int32_t kPressureEntries = kPressureLast - kPressureFirst + 1;
constexpr int32_t kTimeFirst = 245, kTimeLast = 248;

bool IsPressureSensor(int32_t id) { return id == 16 || id == 17; }

// First and last unit id of a sensor's contiguous list; false without one.
bool ContiguousRange(int32_t aSensorID, int32_t &first, int32_t &last) {
    switch (aSensorID) {
    case 32:
        first = kLengthFirst;
        last = kLengthLast;
        return true;
    case 48:
        first = 48;
        last = 59;
        return true;
    case 64:
        first = 64;
        last = 68;
        return true;
    case 80:
        first = 80;
        last = 83;
        return true;
    case 96:
    case 208:
    case 232:
        first = 145;
        last = 149;
        return true;
    case 224:
    case 225:
        first = 152;
        last = 155;
        return true;
    default: return false;
    }
}

} // namespace

void FillUnitList(int32_t aSensorID, QStringList &aList) {
    int32_t first = 0, last = 0;
    if (IsPressureSensor(aSensorID)) {
        for (int32_t id = kPressureFirst; id <= kPressureLast; ++id)
            aList << UnitIDToSymbol(id);
        for (int32_t id = kLengthFirst; id <= kLengthLast; ++id)
            aList << UnitIDToSymbol(id);
    } else if (ContiguousRange(aSensorID, first, last)) {
        for (int32_t id = first; id <= last; ++id)
            aList << UnitIDToSymbol(id);
    }
}

int32_t UnitListIndexToUnitID(int32_t aSensorID, uint8_t aIndex) {
    int32_t first = 0, last = 0;
    // Position 5 gives id 21 and position 6 gives 6 - 6 + 32 = 32. The upper end is not checked,
    // so the index must come from the filled list, here at most 17.
    if (IsPressureSensor(aSensorID))
        return aIndex < kPressureEntries ? aIndex + kPressureFirst : aIndex - kPressureEntries + kLengthFirst;
    if (ContiguousRange(aSensorID, first, last))
        return aIndex + first;
    return 0;
}

int32_t UnitIDToUnitListIndex(int32_t aSensorID, int32_t aUnitID) {
    int32_t first = 0, last = 0;
    if (IsPressureSensor(aSensorID)) {
        if (aUnitID >= kPressureFirst && aUnitID <= kPressureLast)
            return aUnitID - kPressureFirst;
        if (aUnitID >= kLengthFirst && aUnitID <= kLengthLast)
            return aUnitID - kLengthFirst + kPressureEntries;
        // A unit outside the sensor's list selects the first entry, so a result of 0 does not
        // prove that the unit was found.
        return 0;
    }
    if (ContiguousRange(aSensorID, first, last) && aUnitID >= first && aUnitID <= last)
        return aUnitID - first;
    return 0;
}

void FillTimeUnitList(QStringList &aList) {
    for (int32_t id = kTimeFirst; id <= kTimeLast; ++id)
        aList << UnitIDToName(id);
}

int32_t TimeUnitListIndexToUnitID(int32_t aIndex) { return aIndex + kTimeFirst; }

// Id 247 gives 2; an id outside 245..248 gives 0, just as 245 does.
int32_t TimeUnitToIndex(int32_t aUnitID) {
    return aUnitID >= kTimeFirst && aUnitID <= kTimeLast ? aUnitID - kTimeFirst : 0;
}
