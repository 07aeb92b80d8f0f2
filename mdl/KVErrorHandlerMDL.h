#pragma once
// The error entries a logger reports (firmware with the error list): a
// bounded list, since the count comes from the logger.

#include <cstdint>
#include <memory>
#include <vector>

enum TKVErrorPrio : uint8_t { epNONE = 0, epINFO = 1, epWARNING = 2, epNORMALERR = 3, epFATALERR = 4 };
enum TKVErrorStatus : uint8_t { esNONE = 0, esACTIVE = 1, esINACTIVE = 2 };

class TKVErrorMDL {
public:
    TKVErrorMDL() { Clear(); }
    TKVErrorMDL(uint8_t aDTC, TKVErrorStatus aStatus, TKVErrorPrio aPriority, uint8_t aSPN);

    uint8_t iDTC = 0; // error code
    uint8_t iSPN = 0; // error parameter number
    TKVErrorPrio Priority = epINFO;
    TKVErrorStatus Status = esINACTIVE;

    void Clear();
    void SetInactive() { Status = esINACTIVE; }
    uint16_t GetCode() const { return uint16_t(iDTC * 256 + iSPN); }
};

class TKVErrorHandlerMDL {
public:
    static constexpr int kMaxErrors = 16;

    // Appends while fewer than 16 entries are held; further ones are dropped.
    void Add(uint8_t aDTC, uint8_t aSPN, TKVErrorStatus aStatus, TKVErrorPrio aPriority);
    void Clear() { fList.clear(); }
    int32_t Count() const { return int32_t(fList.size()); }
    // Entry aIndex, nullptr outside the list.
    const TKVErrorMDL *Item(int32_t aIndex) const;

    std::vector<std::unique_ptr<TKVErrorMDL>> fList;
};
