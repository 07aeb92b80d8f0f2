#include "conversion/KVPad_MDLV2.h"

#include "mdl/KVTarget_MDLV2.h"

void TKVCnvPad_MDLV2::Clear() {
    for (TKVCnvPadItemMDL &item : Items)
        item = TKVCnvPadItemMDL{};
    NumOfItem = 0;
}

TKVCnvPadItemMDL &TKVCnvPad_MDLV2::Add() {
    // The list is sized for the largest logger; a longer one would be a
    // corrupt image, whose surplus columns share the last item.
    if (NumOfItem < kMaxPadItemsMDL)
        Items[size_t(NumOfItem++)] = TKVCnvPadItemMDL{};
    return Items[size_t(NumOfItem - 1)];
}

namespace KVPadMDL {

int32_t RecordedDI(const TKVTarget_MDLV2 &ATarget) {
    int32_t n = 0;
    for (int32_t i = 0; i < ATarget.NumDI(); ++i)
        n += ATarget.DI[size_t(i)].IsRec ? 1 : 0;
    return n;
}

int32_t RecordedAI(const TKVTarget_MDLV2 &ATarget) {
    int32_t n = 0;
    for (int32_t i = 0; i < ATarget.NumAI(); ++i)
        n += ATarget.AI[size_t(i)].IsRec ? 1 : 0;
    return n;
}

} // namespace KVPadMDL
