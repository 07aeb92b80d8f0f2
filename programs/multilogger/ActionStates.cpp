/*
 * Turns status numbers, flags and settings into what the window shows, sizes and registers. The
 * functions keep no state and touch no widget: each result depends on the arguments alone, and the
 * caller applies it.
 */
#include "programs/multilogger/ActionStates.h"

#include <cmath>

namespace MultiV2 {

namespace {
// Visible and Enabled are set together, so an action here is either usable or gone, not greyed
// out.
constexpr TActionState kShown{true, true};
constexpr TActionState kHidden{false, false};
} // namespace

TRecActionStates RecStatusActions(int32_t aStatus, int32_t aFlags, bool aCanResume, bool aAdmin) {
    // Everything starts hidden with the caption flag for delete set; the cases below name only
    // what differs.
    TRecActionStates s;
    switch (aStatus) {
    case 2:
    case 3:
        s.RecWrite = kShown;
        s.RecErase = kShown;
        break;
    case 4:
        s.RecControlNew = s.RecControlErase = kShown;
        s.RecErase = kShown;
        s.WriteTxt = kShown;
        break;
    case 5:
        // No erase while the logger records: pause first.
        s.RecPause = kShown;
        s.RecControlNew = s.RecControlErase = kShown;
        s.WriteTxt = kShown;
        break;
    case 6:
        s.RecStart = aCanResume ? kShown : kHidden;
        s.RecControlNew = s.RecControlErase = kShown;
        s.RecErase = kShown;
        s.WriteTxt = kShown;
        break;
    case 7:
        s.RecErase = kShown;
        s.WriteTxt = kShown;
        break;
    // A status without a case of its own still offers writing and erasing, but with the reset
    // caption.
    default:
        s.RecWrite = kShown;
        s.RecErase = kShown;
        s.EraseIsDelete = false;
        break;
    }
    // Only bit 0 counts: flags of 3 show both, flags of 2 hide both.
    s.RecRead = s.OptionsTab = (aFlags & 1) ? kShown : kHidden;
    // This must follow the switch, because it overrides it: in status 5 an administrator gets the
    // erase action that the case left hidden.
    if (aAdmin) {
        s.RecErase = kShown;
        s.EraseIsDelete = true;
    }
    return s;
}

int ToolBarPixels(int32_t aSize, bool aGraphBar) {
    switch (aSize) {
    case 1: return 24;
    case 2: return 32;
    case 3: return aGraphBar ? 0 : 48;
    default: return 0;
    }
}

std::vector<uint32_t> BaseHotKeysOf(THotKeyPage aPage) {
    constexpr uint32_t ctrl = 0x4000;
    switch (aPage) {
    case THotKeyPage::Probes: return {kHotKeyCtrlDown, kHotKeyCtrlUp};
    // Letter keys have their upper-case ASCII code as virtual key, so Ctrl+N is 0x4000 | 0x4E =
    // 0x404E.
    case THotKeyPage::Sensors: return {ctrl | 'N', ctrl | 'M', ctrl | 'A', ctrl | 'S'};
    case THotKeyPage::Graph: {
        constexpr uint32_t shift = 0x2000, alt = 0x8000;
        constexpr uint32_t up = 0x26, down = 0x28, left = 0x25, right = 0x27, home = 0x24, end = 0x23, space = 0x20;
        return {shift | up, shift | down, shift | left, shift | right, up,           down,
                left,       right,        home,         end,           shift | home, shift | end,
                alt | up,   alt | down,   ctrl | space, ctrl | down,   ctrl | up,    ctrl | 'N',
                ctrl | 'B', ctrl | 'E',   ctrl | 'S',   ctrl | 'I'};
    }
    default: return {};
    }
}

} // namespace MultiV2
