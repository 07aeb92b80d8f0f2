#pragma once
// The graph desktop a logger keeps: up to 16 graph items (which channels the
// graph shows and how). The init list mirrors the last read from the logger,
// the main list is what the program shows and edits.
//
// Graph desktop image (answer to command 212, written with command 213),
// 12 bytes per item from payload offset 12 i:
//   0 u8 iGroup   1 u8 iGroupIdx (255 = -1)   2 u8 iGroupSubIdx (255 = -1)
//   3 u8 iOptions 4 u8 iUnitID   5 u8 iModeID  6 u8 iDotID  7 u8 iLineID
//   8 u32 iColor ($00BBGGRR)

#include <cstdint>
#include <memory>
#include <vector>

class TKVPkt;
class TKVPktOUT;

inline constexpr int kGraphItemSize = 12;
inline constexpr int kMaxGraphItems = 16;
inline constexpr uint8_t kCmdGraphDesktopWrite = 213;

struct TKVGraphElemMDL {
    int32_t iGroup = 0;
    int32_t iGroupIdx = -1;
    int32_t iGroupSubIdx = -1;
    int32_t iModeID = 0;
    int32_t iUnitID = 0;
    int32_t iColor = 0;
    int32_t iLineID = 0;  // line width - 1
    int32_t iDotID = 0;   // symbol 1..10
    int32_t iOptions = 0; // bit 0 lines, bit 1 shown, bit 2 large symbols
    bool operator==(const TKVGraphElemMDL &o) const = default;
};

class TKVGraphDesktopMDL {
public:
    void ClearMainList() { fMainList.clear(); }
    void ClearInitList() { fInitList.clear(); }
    int32_t GetNumOfItems() const { return int32_t(fMainList.size()); }
    void Add(const TKVGraphElemMDL &aRec) { fMainList.push_back(std::make_unique<TKVGraphElemMDL>(aRec)); }
    void AddToInitList(const TKVGraphElemMDL &aRec) { fInitList.push_back(std::make_unique<TKVGraphElemMDL>(aRec)); }
    // An index outside the main list is ignored.
    void Delete(int32_t aIndex);

    // The write request (command 213) of the main list, with its checksum.
    void ListToPkt(TKVPktOUT &aPkt) const;
    // The init list anew from an answer: one item per whole 12 bytes of the
    // payload, at most 16.
    void PktToList(const TKVPkt &aPkt);

    std::vector<std::unique_ptr<TKVGraphElemMDL>> fMainList;
    std::vector<std::unique_ptr<TKVGraphElemMDL>> fInitList;
};
