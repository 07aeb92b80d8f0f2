#pragma once
// Hot keys of the graph page; its curves come from device/KVGraphElements.

#include "device/KVGraphElements.h"

#include <QtGlobal>
#include <vector>

namespace Probe {

// What a hot key of the graph page does.
enum class TGraphKey {
    ScrollUp, ScrollDown, ScrollLeft, ScrollRight,
    ScrollUpFast, ScrollDownFast, ScrollLeftFast, ScrollRightFast,
    NextElement, PreviousElement, HomeX, EndX, HomeY, EndY,
    ListUp, ListDown, ToggleElement, EditElement,
};
struct TGraphHotKey {
    quint32 HotKey; // key value of the hot-key manager (virtual key and modifier bits)
    TGraphKey Key;
};
// The hot keys of the graph page, registered only while the main window
// itself is active on the graph page (dialogs keep their arrow and
// Home/End keys). No keys are held while the graph is not in use.
const std::vector<TGraphHotKey> &GraphHotKeys();

} // namespace Probe
