/*
 * Builds error entries and keeps them in a list that Add fills to 16 at most; Item answers a bad
 * index with nullptr.
 */
#include "mdl/KVErrorHandlerMDL.h"

TKVErrorMDL::TKVErrorMDL(uint8_t aDTC, TKVErrorStatus aStatus, TKVErrorPrio aPriority, uint8_t aSPN)
    : iDTC(aDTC), iSPN(aSPN), Priority(aPriority), Status(aStatus) {}

void TKVErrorMDL::Clear() {
    iDTC = 0;
    iSPN = 0;
    Priority = epINFO;
    Status = esINACTIVE;
}

void TKVErrorHandlerMDL::Add(uint8_t aDTC, uint8_t aSPN, TKVErrorStatus aStatus, TKVErrorPrio aPriority) {
    if (fList.size() >= size_t(kMaxErrors))
        return;
    // Each entry is its own heap object, so a pointer from Item outlives growth of the list, but
    // not Clear.
    fList.push_back(std::make_unique<TKVErrorMDL>(aDTC, aStatus, aPriority, aSPN));
}

const TKVErrorMDL *TKVErrorHandlerMDL::Item(int32_t aIndex) const {
    return aIndex >= 0 && aIndex < Count() ? fList[size_t(aIndex)].get() : nullptr;
}
