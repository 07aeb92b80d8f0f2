/*
 * Fills the measurement table's column list and ties value columns to their place in an unpacked
 * record. AddRecordedValueColumnsMDL picks channels by the image's masks; MakeValuePadItemMDL
 * builds each column, taking its index from ValueRecIndexMDL, and Add stores it. Columns and
 * record values run in different orders, so RecIdx, not the column's position, finds a value.
 */
#include "views/KVPad_MDLV2.h"

#include "mdl/KVTarget_MDLV2.h"

#include <algorithm>

bool TKVPad_MDLV2::Add(const TKVPadItemMDL &aItem) {
    // NumOfItem is public, so a negative count is reset before it serves as an index.
    if (NumOfItem < 0)
        NumOfItem = 0;
    if (NumOfItem >= kPadItemsMDL)
        return false;
    Items[size_t(NumOfItem++)] = aItem;
    return true;
}

int32_t TKVPad_MDLV2::Count() const { return std::clamp(NumOfItem, 0, kPadItemsMDL); }

int32_t ValueRecIndexMDL(const TKVTarget_MDLV2 &aTarget, const TSenMDL *aSensor) {
    // ValueOffset counts 16-bit words of the stored record (all digital
    // inputs share one or two words), while the unpacked record holds one
    // value per recorded input: walk the channels in record order.
    if (!aSensor || aSensor->ValueOffset < 0)
        return -1;
    int32_t k = 0;
    for (const TSenMDL &d : aTarget.DI) {
        if (d.ValueOffset < 0)
            continue;
        // Matched by address: aSensor must point into aTarget itself, a copy gives -1.
        if (&d == aSensor)
            return k;
        // DI offsets 0, -1, 0 and a first AI offset of 1 give indexes 0, none, 1 and 2.
        ++k;
    }
    for (const TSenMDL &a : aTarget.AI) {
        if (a.ValueOffset < 0)
            continue;
        if (&a == aSensor)
            return k;
        ++k;
    }
    for (const TPbMDL &pb : aTarget.PB)
        for (const TSenMDL &s : pb.SEN) {
            if (s.ValueOffset < 0)
                continue;
            if (&s == aSensor)
                return k;
            ++k;
        }
    return -1;
}

TKVPadItemMDL MakeValuePadItemMDL(TKVTarget_MDLV2 &aTarget, int32_t aGroup, int32_t aIdx, int32_t aSubIdx,
                                  int32_t aWhat) {
    TKVPadItemMDL c;
    c.What = aWhat;
    c.Group = uint8_t(aGroup);
    c.GroupIdx = aIdx;
    c.GroupSubIdx = aSubIdx;
    c.Sensor = aTarget.GetSensorByGroup(aGroup, aIdx, aSubIdx);
    if (c.Sensor) {
        c.RecIdx = ValueRecIndexMDL(aTarget, c.Sensor);
        c.ModeID = c.Sensor->READ.iModeID;
        c.UnitID = c.Sensor->READ.iUnitID;
        // Clamped before narrowing: 300 becomes 255 instead of wrapping to 44.
        c.Len = uint8_t(std::clamp(c.Sensor->READ.iLen, 0, 255));
        c.Prec = uint8_t(std::clamp(c.Sensor->READ.iPrec, 0, 255));
    }
    return c;
}

// Appends to what aPad already holds; columns past its capacity are dropped.
void AddRecordedValueColumnsMDL(TKVTarget_MDLV2 &aTarget, TKVPad_MDLV2 &aPad) {
    for (int32_t slot = 0; slot < aTarget.NumPB(); ++slot) {
        // Bit n stands for slot n: mask 5 picks slots 0 and 2.
        if (!(aTarget.READ.iMaskPB & (1u << slot)))
            continue;
        for (int32_t j = 0; j < aTarget.PB[size_t(slot)].NumOfSen; ++j)
            aPad.Add(MakeValuePadItemMDL(aTarget, kGroupPB, slot, j));
    }
    for (int32_t n = 0; n < aTarget.NumAI(); ++n)
        if (aTarget.READ.iMaskAI & (1u << n))
            aPad.Add(MakeValuePadItemMDL(aTarget, kGroupAI, n, 0));
    for (int32_t n = 0; n < aTarget.NumDI(); ++n)
        if (aTarget.READ.iMaskDI & (1u << n))
            aPad.Add(MakeValuePadItemMDL(aTarget, kGroupDI, n, 0));
}
