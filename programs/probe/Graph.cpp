/*
 * Supplies the fixed table that ties key values to the actions of the graph page. Each entry joins
 * a virtual key with at most one modifier bit.
 */
#include "programs/probe/Graph.h"

#include "base/KVHotKeyManager.h"

namespace Probe {

const std::vector<TGraphHotKey> &GraphHotKeys()
{
    // Virtual keys of the hot-key values.
    constexpr quint32 kEnd = 0x23, kHome = 0x24, kLeft = 0x25, kUp = 0x26, kRight = 0x27, kDown = 0x28;
    // The letter's virtual key equals its ASCII code, so 0x42 is B.
    constexpr quint32 kSpace = 0x20, kB = 0x42;
    // Built on the first call and shared by later ones, so the returned reference stays valid.
    // Plain arrows scroll fast and Shift makes them slow; Home and End act on X, with Shift on Y.
    static const std::vector<TGraphHotKey> keys = {
        {kHotKeyShift | kUp, TGraphKey::ScrollUp},        {kHotKeyShift | kDown, TGraphKey::ScrollDown},
        {kHotKeyShift | kLeft, TGraphKey::ScrollLeft},    {kHotKeyShift | kRight, TGraphKey::ScrollRight},
        {kUp, TGraphKey::ScrollUpFast},                   {kDown, TGraphKey::ScrollDownFast},
        {kLeft, TGraphKey::ScrollLeftFast},               {kRight, TGraphKey::ScrollRightFast},
        {kHotKeyCtrl | kDown, TGraphKey::NextElement},    {kHotKeyCtrl | kUp, TGraphKey::PreviousElement},
        {kHome, TGraphKey::HomeX},                        {kEnd, TGraphKey::EndX},
        {kHotKeyShift | kHome, TGraphKey::HomeY},         {kHotKeyShift | kEnd, TGraphKey::EndY},
        {kHotKeyAlt | kUp, TGraphKey::ListUp},            {kHotKeyAlt | kDown, TGraphKey::ListDown},
        {kHotKeyCtrl | kSpace, TGraphKey::ToggleElement}, {kHotKeyCtrl | kB, TGraphKey::EditElement},
    };
    return keys;
}

} // namespace Probe
