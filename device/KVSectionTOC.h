#pragma once
// Datum sections of a recording: every datum item of the log (the rest water
// level set by hand against the level over the sensor measured at the same
// moment) starts a section that is valid until the next one.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

class TKVFileLOG;

struct TTOCSectionItem {
    uint32_t Time = 0;   // device time of the datum setting
    double ParamTOC = 0; // datum (rest water level), 1/10 mm
    double ParamPUS = 0; // level over the sensor at that time, 1/10 mm
};
using PTOCSectionItem = TTOCSectionItem *;

// Log action code of a datum item.
constexpr uint16_t kLogActionDatum = 67;

class TKVTOCSectionList {
public:
    // Log file to read; not owned.
    TKVFileLOG *FileLOG = nullptr;

    void Init() {}
    void FreeList() { fList.clear(); }
    void Clear() { fList.clear(); }
    void AddSection(const TTOCSectionItem &aSection);
    // Rebuilds the list from FileLOG (items of ARecSizeWithT = 32 bytes).
    void ReadFromFile(int32_t ARecSizeWithT);
    // The section valid at aTime (bit 31 cleared); nullptr when every section
    // starts later.
    PTOCSectionItem FindSection(uint32_t aTime) const;
    PTOCSectionItem FindMax() const;
    PTOCSectionItem FindMin() const;
    // One line per section: date, time and " RWL=%.2fm LoS=%.2fm".
    void ListToStrings(QStringList &aStrings) const;

    int Count() const { return int(fList.size()); }
    PTOCSectionItem Item(int aIndex) const;

private:
    std::vector<std::unique_ptr<TTOCSectionItem>> fList;
};
