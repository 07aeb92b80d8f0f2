#pragma once
// Layout of the measurement table: which time columns it shows (kept under
// the program's key) and the column list built from it and the recorded
// channels of the logger.

#include "platform/KVRegistry.h"
#include "views/KVPad_MDLV2.h"

#include <QString>
#include <cstdint>

class TKVTarget_MDLV2;

namespace MultiV2 {

struct TTableOptions {
    bool InsIndex = false;
    bool InsDate = true;
    bool InsTime = true;
    bool InsTimeDiff = false;
    bool InsTimeOffs = false;
    int32_t UnitOfTimeDiff = 0; // item of the time units: 0 s, 1 min, 2 h, 3 d
    int32_t UnitOfTimeOffs = 1;
    int32_t DigitsOfTimeDiff = 0;
    int32_t DigitsOfTimeOffs = 2;

    void SetDefaults() { *this = TTableOptions(); }
    void LoadFromRegistry(kvplatform::TKVRootKey aRoot, const QString &aPath);
    void SaveToRegistry(kvplatform::TKVRootKey aRoot, const QString &aPath) const;
    // The time columns: record number, then (admin only) the raw time, date,
    // time, interval since the previous and time since the first record.
    void OptionsToPad(bool aAdmin, TKVPad_MDLV2 &aPad) const;
};

// The whole column list: the time columns, one value column per recorded
// probe sensor, analog input and digital input (in this order), then the
// two spare columns.
TKVPad_MDLV2 TablePad(TKVTarget_MDLV2 &aTarget, const TTableOptions &aOptions, bool aAdmin);

} // namespace MultiV2
