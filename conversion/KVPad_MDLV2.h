#pragma once
// The column list of an MDL conversion: one item per output column, in
// output order. Built from an option record and a logger image by the
// OptionsToPad of the three MDL option units and walked by the engines.
//
// RecIdx indexes the values of a decoded data record (TValueRecMDL): first
// the recorded digital inputs in channel order, then the recorded analog
// inputs, then the sensors of the recorded probe-bus slots (slot order,
// sensor order inside a slot).

#include "base/KVDecl.h"
#include "mdl/KVSen_MDLV2.h"
#include "mdl/KVTarget_MDLV2.h"

#include <QString>
#include <algorithm>
#include <array>
#include <cstdint>

// Column kinds.
inline constexpr int32_t kPadLineNumber = 16;
inline constexpr int32_t kPadDate = 32;
inline constexpr int32_t kPadTime = 33;
inline constexpr int32_t kPadTimeOffset = 34; // since the first line
inline constexpr int32_t kPadTimeDiff = 35;   // to the previous line
inline constexpr int32_t kPadValue = 48;

// 32 analog + 32 digital inputs + 8 x 8 probe-bus sensors + 5 time columns
// fit in 133.
inline constexpr int kMaxPadItemsMDL = 136;

struct TKVCnvPadItemMDL {
    int32_t What = 0;
    uint8_t Group = 0; // kGroupAI, kGroupDI, kGroupPB
    int32_t GroupIdx = 0;
    int32_t GroupSubIdx = 0;
    int32_t RecIdx = 0;
    int32_t ModeID = 0;
    int32_t UnitID = 0;
    uint8_t Len = 0;
    uint8_t Prec = 0;
    TStrAlignment Alignment = saNone;
    QChar Dot;
    QString FormatStr;
    TSenMDL *Sensor = nullptr; // not owned
    int32_t SenTypeIdx = 0;
};

struct TKVCnvPad_MDLV2 {
    int32_t NumOfItem = 0;
    std::array<TKVCnvPadItemMDL, kMaxPadItemsMDL> Items;

    // Empty list of fresh items: a list is always rebuilt from scratch, so
    // nothing of a previous recording's columns survives into the next.
    void Clear();
    // Appends a fresh item and returns it.
    TKVCnvPadItemMDL &Add();
};

namespace KVPadMDL {

// Calls AFn(slot, sensor index, sensor) for every sensor of every recorded
// probe-bus slot, in the order of a data record.
template <typename F> void ForEachSlotSensor(TKVTarget_MDLV2 &ATarget, F AFn) {
    for (int32_t slot = 0; slot < ATarget.NumPB(); ++slot) {
        TPbMDL &pb = ATarget.PB[size_t(slot)];
        if (!pb.IsRec)
            continue;
        for (int32_t j = 0; j < std::clamp(pb.NumOfSen, 0, kMaxSenPerPB); ++j)
            AFn(slot, j, pb.SEN[size_t(j)]);
    }
}

// Number of recorded digital and analog inputs of an image.
int32_t RecordedDI(const TKVTarget_MDLV2 &ATarget);
int32_t RecordedAI(const TKVTarget_MDLV2 &ATarget);

} // namespace KVPadMDL
