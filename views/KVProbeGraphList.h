#pragma once
// The curve list beside the graph page of the probe programs (the probe
// program and Pellam): the list box, the graph's curves and the device
// image's graph desktop kept in step, and the graph page's hot keys on the
// program's hot-key manager.

#include "device/KVGraphDeclKVL.h"
#include "views/KVGraphHotKeys.h"

#include <QString>
#include <QtGlobal>
#include <functional>
#include <map>

class QListWidget;
class TKVGraphKVL;
class TKVHotKeyManager;
class TKVLog;
class TKVTarget;
class TKVXMLParser;
class TSensor;

namespace ProbeGraph {

// The graph, the desktop's main list and the list box emptied.
void ClearGraph(TKVGraphKVL &aGraph, TKVTarget &aTarget, QListWidget &aList);
// Every element taken from the three, the graph locked and to be set up anew.
void RemoveAllGraphElements(TKVGraphKVL &aGraph, TKVTarget &aTarget, QListWidget &aList);
// One element as a curve and a list entry (checked while shown); nothing
// for an element whose sensor the device does not have.
void AddGraphElement(TKVGraphKVL &aGraph, TKVTarget &aTarget, QListWidget &aList, const TKVGraphElemKVL &aElem);
// The list box anew from the desktop's main list, the first entry current.
void FillGraphList(TKVGraphKVL &aGraph, TKVTarget &aTarget, QListWidget &aList);
// The recorded sensors the main list lacks appended to it and the graph.
void AddMissingGraphElements(TKVGraphKVL &aGraph, TKVTarget &aTarget, QListWidget &aList);
// Draws the graph over the data file aDataPath (without data or curves the
// graph is locked). True when the graph was set up for the first time,
// zoomed to all; later calls keep the zoom.
bool ShowGraph(TKVGraphKVL &aGraph, TKVTarget &aTarget, bool aDataReady, const QString &aDataPath);
// The desktop's first list, into the list box when the graph has no curves
// yet: the graph-list file aPath (a file that cannot be read is logged and
// passed over), else the device's defaults.
void LoadGraphList(TKVGraphKVL &aGraph, TKVTarget &aTarget, QListWidget &aList, TKVXMLParser &aXML,
                   const QString &aPath, TKVLog &aLog);
// Writes the main list to the graph-list file aPath (empty: nothing); a
// failure is logged.
void SaveGraphList(TKVTarget &aTarget, TKVXMLParser &aXML, const QString &aPath, TKVLog &aLog);
// Takes the curve dialog's element aEdited into row aRow of the main list.
// With the element's sensor the graph's curve follows (its value ranges
// found anew over aDataPath after a change of unit) and, with
// aSetCheckMark, the list entry's check mark follows the shown bit. The
// element's sensor, or nullptr (only the element changed).
TSensor *TakeEditedGraphElement(TKVGraphKVL &aGraph, TKVTarget &aTarget, QListWidget &aList, int aRow,
                                const TKVGraphElemKVL &aEdited, const QString &aDataPath, bool aSetCheckMark);
// Stores aElem as the default look of curves of its sensor type and mode;
// a failure is logged.
void SaveGraphElementDefault(const TSensor &aSensor, const TKVGraphElemKVL &aElem, TKVLog &aLog);
// Makes row aRow current and the graph's active curve (rows outside the
// list: nothing).
void SelectGraphElement(TKVGraphKVL &aGraph, QListWidget &aList, int aRow);

// Hot keys: aIndex maps each registration index to its entry of
// GraphHotKeys(), aOn tells whether they are held. Registering twice or
// releasing keys not held does nothing.
void RegisterGraphHotKeys(TKVHotKeyManager &aManager, std::map<quint16, int> &aIndex, bool &aOn);
void ReleaseGraphHotKeys(TKVHotKeyManager &aManager, std::map<quint16, int> &aIndex, bool &aOn);

// What the curve-list keys do in a program.
struct TGraphListKeys {
    std::function<void(int)> Move; // the current entry one step up (-1) or down (1)
    std::function<void()> Edit;    // the current entry's dialog
};
// Runs the hot key registered as aIndex: scrolling keys scroll the graph,
// the others act on the list (next/previous entry, toggling the current
// entry's check mark, moving and editing it through aKeys). A key not
// registered in aIndex does nothing.
void GraphHotKeyPressed(TKVGraphKVL &aGraph, QListWidget &aList, const std::map<quint16, int> &aIndex, quint16 aKey,
                        const TGraphListKeys &aKeys);

} // namespace ProbeGraph
