/*
 * Turns the main list of graph items into the write request, and the payload of an answer back
 * into the init list. Reading fills a list of its own, so it leaves the items being edited alone.
 * Both directions have to agree on the byte offsets within an item.
 */
#include "mdl/KVGraphDesktop_MDLV2.h"

#include "device/KVPkt.h"

#include <algorithm>

namespace {
constexpr uint8_t kNoIndexByte = 255;

// A negative index goes out as 255 and comes back as -1; 2 stays 2. An index of 255 would also
// come back as -1, so it cannot be told from none.
uint8_t IndexToByte(int32_t aIndex) { return aIndex < 0 ? kNoIndexByte : uint8_t(aIndex); }
int32_t ByteToIndex(uint8_t aByte) { return aByte == kNoIndexByte ? -1 : aByte; }
} // namespace

void TKVGraphDesktopMDL::Delete(int32_t aIndex) {
    if (aIndex >= 0 && aIndex < GetNumOfItems())
        fMainList.erase(fMainList.begin() + aIndex);
}

void TKVGraphDesktopMDL::ListToPkt(TKVPktOUT &aPkt) const {
    aPkt.CreatePkt(uint32_t(fMainList.size()) * kGraphItemSize);
    aPkt.InsertCommand(kCmdGraphDesktopWrite);
    uint32_t p = 0;
    for (const auto &e : fMainList) {
        aPkt.InsertUInt8(p + 0, uint8_t(e->iGroup));
        aPkt.InsertUInt8(p + 1, IndexToByte(e->iGroupIdx));
        aPkt.InsertUInt8(p + 2, IndexToByte(e->iGroupSubIdx));
        aPkt.InsertUInt8(p + 3, uint8_t(e->iOptions));
        aPkt.InsertUInt8(p + 4, uint8_t(e->iUnitID));
        aPkt.InsertUInt8(p + 5, uint8_t(e->iModeID));
        aPkt.InsertUInt8(p + 6, uint8_t(e->iDotID));
        aPkt.InsertUInt8(p + 7, uint8_t(e->iLineID));
        aPkt.InsertUInt32(p + 8, uint32_t(e->iColor));
        p += kGraphItemSize;
    }
    aPkt.InsertCheckSum();
}

void TKVGraphDesktopMDL::PktToList(const TKVPkt &aPkt) {
    ClearInitList();
    // The division drops an incomplete item at the end: 30 bytes give 30 / 12 = 2 items, an empty
    // payload none.
    const int n = std::min<int>(int(aPkt.iSizeUse / kGraphItemSize), kMaxGraphItems);
    for (int i = 0; i < n; ++i) {
        const uint32_t p = uint32_t(i) * kGraphItemSize;
        TKVGraphElemMDL e;
        e.iGroup = aPkt.GetUInt8(p + 0);
        e.iGroupIdx = ByteToIndex(aPkt.GetUInt8(p + 1));
        e.iGroupSubIdx = ByteToIndex(aPkt.GetUInt8(p + 2));
        e.iOptions = aPkt.GetUInt8(p + 3);
        e.iUnitID = aPkt.GetUInt8(p + 4);
        e.iModeID = aPkt.GetUInt8(p + 5);
        e.iDotID = aPkt.GetUInt8(p + 6);
        e.iLineID = aPkt.GetUInt8(p + 7);
        e.iColor = int32_t(aPkt.GetUInt32(p + 8));
        AddToInitList(e);
    }
}
