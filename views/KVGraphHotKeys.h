#pragma once
// Hot keys of the graph page of the probe programs (the probe program and
// Pellam); the page's curves come from device/KVGraphElements.

#include "device/KVGraphElements.h"

#include <QtGlobal>
#include <vector>

// What a hot key of the graph page does.
enum class TGraphKey {
    ScrollUp,
    ScrollDown,
    ScrollLeft,
    ScrollRight,
    ScrollUpFast,
    ScrollDownFast,
    ScrollLeftFast,
    ScrollRightFast,
    NextElement,
    PreviousElement,
    HomeX,
    EndX,
    HomeY,
    EndY,
    ListUp,
    ListDown,
    ToggleElement,
    EditElement,
};
struct TGraphHotKey {
    quint32 HotKey; // key value of the hot-key manager (virtual key and modifier bits)
    TGraphKey Key;
};
// The hot keys of the graph page, registered only while the main window
// itself is active on the graph page (dialogs keep their arrow and
// Home/End keys). No keys are held while the graph is not in use.
const std::vector<TGraphHotKey> &GraphHotKeys();

// The commands of the graph page: action name, German and English caption,
// icon name and shortcut (nullptr: none).
struct TGraphCommand {
    const char *Name, *German, *English, *Icon, *Shortcut;
};
const std::vector<TGraphCommand> &GraphCommands();
// The commands a logarithmic time axis disables.
inline constexpr const char *kGraphLinearXCommands[] = {"GraphZoomAllX", "GraphZoomAll", "GraphScrollHomeX",
                                                        "GraphScrollEndX", "GraphZoomLast"};

class TKVGraphKVL;
// Scrolls aGraph for a scrolling or home/end key; false for the keys that
// act on the curve list, which each program handles itself.
bool ScrollGraphByKey(TKVGraphKVL &aGraph, TGraphKey aKey);
