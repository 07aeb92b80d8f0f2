#include "programs/multilogger/ActionStates.h"

#include <cmath>

namespace MultiV2 {

namespace {
constexpr TActionState kShown{true, true};
constexpr TActionState kHidden{false, false};
} // namespace

TRecActionStates RecStatusActions(int32_t aStatus, int32_t aFlags, bool aCanResume, bool aAdmin)
{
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
        s.RecPause = kShown;
        s.RecControlNew = s.RecControlErase = kShown;
        s.RecErase = kShown;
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
    default:
        s.RecWrite = kShown;
        s.RecErase = kShown;
        s.EraseIsDelete = false;
        break;
    }
    s.RecRead = s.OptionsTab = (aFlags & 1) ? kShown : kHidden;
    if (aAdmin) {
        s.RecErase = kShown;
        s.EraseIsDelete = true;
    }
    return s;
}

int BatteryPercent(int32_t aBattery)
{
    const double x = aBattery * 1.35135 - 35.135135;
    if (x <= 0)
        return 0;
    if (x >= 97)
        return 100;
    return int(std::nearbyint(x));
}

int ToolBarPixels(int32_t aSize, bool aGraphBar)
{
    switch (aSize) {
    case 1: return 24;
    case 2: return 32;
    case 3: return aGraphBar ? 0 : 48;
    default: return 0;
    }
}

std::vector<uint32_t> BaseHotKeysOf(THotKeyPage aPage)
{
    constexpr uint32_t ctrl = 0x4000;
    switch (aPage) {
    case THotKeyPage::Probes: return {kHotKeyCtrlDown, kHotKeyCtrlUp};
    case THotKeyPage::Sensors: return {ctrl | 'N', ctrl | 'M', ctrl | 'A', ctrl | 'S'};
    default: return {};
    }
}

} // namespace MultiV2
