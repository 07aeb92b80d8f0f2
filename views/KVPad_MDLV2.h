#pragma once
// Column list of the logger's measurement table: which columns it shows,
// in which order, and for a value column the channel and its display
// settings. The program builds it from its table options.

#include "base/KVDecl.h"

#include <QChar>
#include <QString>
#include <array>
#include <cstdint>

class TSenMDL;
class TKVTarget_MDLV2;

// Column kinds.
inline constexpr int32_t kColRowMDL = 16;
inline constexpr int32_t kColDateMDL = 32;
inline constexpr int32_t kColTimeMDL = 33;
inline constexpr int32_t kColSinceFirstMDL = 34;
inline constexpr int32_t kColSincePrevMDL = 35;
inline constexpr int32_t kColSecondsMDL = 36;
inline constexpr int32_t kColValueMDL = 48;
inline constexpr int32_t kColDigitsMDL = 49;
inline constexpr int32_t kColSpareWideMDL = 64;
inline constexpr int32_t kColSpareMDL = 65;

struct TKVPadItemMDL {
    int32_t What = 0;
    uint8_t Group = 0; // 1 analog input, 2 digital input, 4 probe-bus sensor
    int32_t GroupIdx = 0;
    int32_t GroupSubIdx = 0;
    int32_t RecIdx = -1; // index of the channel in an unpacked value record
    int32_t ModeID = 0;
    int32_t UnitID = 0;
    uint8_t Len = 6;
    uint8_t Prec = 2;
    TStrAlignment Alignment = saNone;
    QChar Dot = QLatin1Char('.');
    QString FormatStr;         // a digital input with a format shows its number
    TSenMDL *Sensor = nullptr; // not owned
    int32_t SenTypeIdx = 0;
};

inline constexpr int32_t kPadItemsMDL = 136;

class TKVPad_MDLV2 {
public:
    int32_t NumOfItem = 0;
    std::array<TKVPadItemMDL, kPadItemsMDL> Items{};

    void Clear() { NumOfItem = 0; }
    // Appends a column; false (and nothing added) when the list is full.
    bool Add(const TKVPadItemMDL &aItem);
    // The number of columns in use, never more than the list holds.
    int32_t Count() const;
};

// Index of a channel in the value record the image unpacks from a data
// record: the recorded digital inputs come one value each, then the
// recorded analog inputs, then the sensors of the recorded slots in slot
// order. -1 for a channel that is not recorded (or no channel).
int32_t ValueRecIndexMDL(const TKVTarget_MDLV2 &aTarget, const TSenMDL *aSensor);

// A value column for the channel (group, index, sub-index) of the image,
// with the channel's display settings; Sensor is null when the image has
// no such channel.
TKVPadItemMDL MakeValuePadItemMDL(TKVTarget_MDLV2 &aTarget, int32_t aGroup, int32_t aIdx, int32_t aSubIdx,
                                  int32_t aWhat = kColValueMDL);
// A value column for every recorded channel: the sensors of every
// recorded slot, then the recorded analog inputs, then the recorded
// digital inputs.
void AddRecordedValueColumnsMDL(TKVTarget_MDLV2 &aTarget, TKVPad_MDLV2 &aPad);
