#pragma once
// Measurement control tables: a list of entries, each a number of
// measurements and the interval between them, run one after the other. Kept
// as JSON files ("*.kvxtab.json") in the setup folder:
//   { "sName": "...", "sNameLong": "...",
//     "MAP": [ { "ui32Count": n, "ui32Delta": s }, ... ] }
// and turned into the device form of a control program for a recording.

#include "device/KVTarget.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

// Limits of an entry in the editor.
constexpr uint32_t kCtrlTableMaxCount = 43200;
constexpr uint32_t kCtrlTableMaxDelta = 1209600; // 14 days in seconds
constexpr int kCtrlTableNameLen = 16;
constexpr int kCtrlTableNameLongLen = 48;

struct TKVCtrlTableItem {
    uint32_t ui32Count = 0;
    uint32_t ui32Delta = 0;
    bool operator==(const TKVCtrlTableItem &o) const = default;
};

class TKVCtrlTable {
public:
    TKVCtrlTable() { Clear(); }

    // Names empty, options 0; the items remain.
    void Clear();
    int16_t GetNumOfItems() const { return int16_t(Items.size()); }
    void AddItem(const TKVCtrlTableItem &aItem) { Items.push_back(aItem); }
    // Inserts before aIndex (at the end for aIndex >= count; nothing below 0).
    void InsertItem(int aIndex, const TKVCtrlTableItem &aItem);
    void DeleteItem(int aIndex);
    bool GetItem(int aIndex, TKVCtrlTableItem &aItem) const;
    // Count × delta of an entry, 0 outside the list.
    uint32_t GetItemTime(int aIndex) const;
    // Time from the start of the table to the start of entry aIndex.
    uint32_t GetTimeSum(int aIndex) const;
    // Measurements before entry aIndex.
    uint32_t GetCountSum(int aIndex) const;

    // The "MAP" array.
    QJsonArray CreateJSONObject() const;
    // The whole document.
    QJsonObject CreateJSONDocument() const;
    // Writes the document, replacing the file; false with LastError() on error.
    bool WriteToJSONFile(const QString &aPath);
    // False when the file is missing, not JSON, or has no "MAP".
    bool ReadFromJSONFile(const QString &aPath);
    // Replaces the items by the objects of the array; elements that are not
    // objects, or lack a member, are skipped. True when aROOT is an array.
    bool ReadFromJSON(const QJsonValue &aROOT);
    // Names cut to 16 and 48 characters, the first 16 entries.
    void ConvertToTableKDL(TCtrlTab &table) const;

    QString LastError() const { return fLastError; }

    std::vector<TKVCtrlTableItem> Items;
    QString sName;
    QString sNameLong;
    QString sFileName;
    uint8_t ui8Options = 0;

private:
    QString fLastError;
};

class TKVCtrlTableList {
public:
    void Clear() { Tables.clear(); }
    // Reads every "*.kvxtab.json" file of the folder aPath (ending in "/")
    // that is a table; the list is not cleared first.
    void ReadFromDirectory(const QString &aPath);

    std::vector<std::unique_ptr<TKVCtrlTable>> Tables;
};
