/*
 * Keeps the two fixed tables behind the graph page's keyboard and menu handling and turns a
 * recognised key into a call on the graph. One table pairs hot-key values with TGraphKey actions,
 * the other describes the commands with captions, icon and shortcut. A key press is looked up by
 * its value in the first table, and the resulting action can be passed to ScrollGraphByKey. That
 * function drives the TKVGraphKVL it is given and keeps no state of its own.
 */
#include "views/KVGraphHotKeys.h"

#include "views/KVGraphKVL.h"

#include "base/KVHotKeyManager.h"

const std::vector<TGraphHotKey> &GraphHotKeys() {
    // Virtual keys of the hot-key values.
    constexpr quint32 kEnd = 0x23, kHome = 0x24, kLeft = 0x25, kUp = 0x26, kRight = 0x27, kDown = 0x28;
    constexpr quint32 kSpace = 0x20, kB = 0x42;
    // A hot-key value is the virtual key with the modifier bit OR-ed in, so the same arrow appears
    // several times with different actions. The plain arrow takes the fast step and Shift with the
    // arrow the normal one: Up gives ScrollUpFast, Shift+Up gives ScrollUp. The table is built on
    // the first call and lives until the program ends, so callers may keep the reference.
    static const std::vector<TGraphHotKey> keys = {
        {kHotKeyShift | kUp, TGraphKey::ScrollUp},
        {kHotKeyShift | kDown, TGraphKey::ScrollDown},
        {kHotKeyShift | kLeft, TGraphKey::ScrollLeft},
        {kHotKeyShift | kRight, TGraphKey::ScrollRight},
        {kUp, TGraphKey::ScrollUpFast},
        {kDown, TGraphKey::ScrollDownFast},
        {kLeft, TGraphKey::ScrollLeftFast},
        {kRight, TGraphKey::ScrollRightFast},
        {kHotKeyCtrl | kDown, TGraphKey::NextElement},
        {kHotKeyCtrl | kUp, TGraphKey::PreviousElement},
        {kHome, TGraphKey::HomeX},
        {kEnd, TGraphKey::EndX},
        {kHotKeyShift | kHome, TGraphKey::HomeY},
        {kHotKeyShift | kEnd, TGraphKey::EndY},
        {kHotKeyAlt | kUp, TGraphKey::ListUp},
        {kHotKeyAlt | kDown, TGraphKey::ListDown},
        {kHotKeyCtrl | kSpace, TGraphKey::ToggleElement},
        {kHotKeyCtrl | kB, TGraphKey::EditElement},
    };
    return keys;
}

const std::vector<TGraphCommand> &GraphCommands() {
    // kGraphLinearXCommands in the header repeats five of these names as plain strings, so a
    // renamed command must be changed in both places. An ampersand in a caption marks the letter
    // Qt underlines as mnemonic.
    static const std::vector<TGraphCommand> commands = {
        {"GraphAllInOne", "Alle in einem", "All in one", "graph", "Ctrl+F10"},
        {"GraphZoomAll", "Alles zeigen", "Zoom all", "zoom-all", "F10"},
        {"GraphZoomLast", "Letzte Ansicht", "Previous view", "zoom-all", "Shift+F10"},
        {"GraphZoomAllX", "Zeitachse ganz", "Whole time axis", "zoom-all", "Ctrl+F8"},
        {"GraphZoomInX", "Zeitachse vergrößern", "Zoom in time", "zoom-in", "F8"},
        {"GraphZoomOutX", "Zeitachse verkleinern", "Zoom out time", "zoom-out", "Shift+F8"},
        {"GraphScrollHomeX", "Zum Anfang", "To the start", "list-up", nullptr},
        {"GraphScrollEndX", "Zum Ende", "To the end", "list-down", nullptr},
        {"GraphZoomAllY", "Werteachse ganz", "Whole value axis", "zoom-all", "Ctrl+F9"},
        {"GraphZoomInY", "Werteachse vergrößern", "Zoom in values", "zoom-in", "F9"},
        {"GraphZoomOutY", "Werteachse verkleinern", "Zoom out values", "zoom-out", "Shift+F9"},
        {"GraphScrollHomeY", "Zum Nullpunkt", "To zero", "list-down", nullptr},
        {"GraphScrollEndY", "Zum Maximum", "To the maximum", "list-up", nullptr},
        {"GraphInvertColor", "&Hintergrund schwarz", "Black &background", "invert", "Ctrl+H"},
        {"GraphLogX", "Logarithmische Zeitachse", "Logarithmic time axis", "graph", "Ctrl+L"},
        {"GraphListUp", "Kurve nach oben", "Curve up", "list-up", nullptr},
        {"GraphListDown", "Kurve nach unten", "Curve down", "list-down", nullptr},
        {"GraphEdit", "Grafik b&earbeiten", "&Edit curve", "edit", nullptr},
    };
    return commands;
}

// True means the key belongs to the graph, not that the view moved: on a locked graph the called
// method returns without effect and the result is still true.
bool ScrollGraphByKey(TKVGraphKVL &g, TGraphKey aKey) {
    switch (aKey) {
    case TGraphKey::ScrollUp: g.ScrollUp(); return true;
    case TGraphKey::ScrollDown: g.ScrollDown(); return true;
    case TGraphKey::ScrollLeft: g.ScrollLeft(); return true;
    case TGraphKey::ScrollRight: g.ScrollRight(); return true;
    case TGraphKey::ScrollUpFast: g.ScrollUpFast(); return true;
    case TGraphKey::ScrollDownFast: g.ScrollDownFast(); return true;
    case TGraphKey::ScrollLeftFast: g.ScrollLeftFast(); return true;
    case TGraphKey::ScrollRightFast: g.ScrollRightFast(); return true;
    case TGraphKey::HomeX: g.ScrollHomeX(); return true;
    case TGraphKey::EndX: g.ScrollEndX(); return true;
    case TGraphKey::HomeY: g.ScrollHomeY(); return true;
    case TGraphKey::EndY: g.ScrollEndY(); return true;
    // NextElement, PreviousElement, ListUp, ListDown, ToggleElement and EditElement end here.
    default: return false;
    }
}
