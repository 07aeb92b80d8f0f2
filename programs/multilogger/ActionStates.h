#pragma once
// Which recording actions the main window shows and enables for a
// recording status, and the other small rules of the window that need no
// display: the battery state of a Pellam-line probe and the tool-bar
// variants of the shared settings.

#include "device/KVBattery.h"

#include <cstdint>
#include <vector>

namespace MultiV2 {

struct TActionState {
    bool Visible = false;
    bool Enabled = false;
    bool operator==(const TActionState &) const = default;
};

struct TRecActionStates {
    TActionState RecWrite, RecPause, RecStart, RecControlNew, RecControlErase, RecErase, WriteTxt;
    TActionState RecRead, OptionsTab;
    // Caption of the erase action: "&Delete", else "&Reset".
    bool EraseIsDelete = true;
};

// aCanResume: the READ set has control items and an active one.
TRecActionStates RecStatusActions(int32_t aStatus, int32_t aFlags, bool aCanResume, bool aAdmin);

// Edge length in pixels of the tool-bar variant for a size setting (1, 2, 3
// = 24, 32, 48; the graph bars know only 24 and 32); 0: no bar shown.
int ToolBarPixels(int32_t aSize, bool aGraphBar);

// Pages whose keys the window registers while it is active.
enum class THotKeyPage { Other, Probes, Sensors, Graph };
// The base keys a page acts on (hot key values: virtual key | 0x2000 Shift,
// 0x4000 Ctrl, 0x8000 Alt): on the probes page Ctrl+Down and Ctrl+Up, on a
// sensor page Ctrl+N, Ctrl+M, Ctrl+A and Ctrl+S, on the graph page its
// scrolling, list and element keys, elsewhere none.
std::vector<uint32_t> BaseHotKeysOf(THotKeyPage aPage);

inline constexpr uint32_t kHotKeyCtrlDown = 0x4000 | 0x28;
inline constexpr uint32_t kHotKeyCtrlUp = 0x4000 | 0x26;

} // namespace MultiV2
