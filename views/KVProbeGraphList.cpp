/*
 * Maintains three lists that belong together by position: the curves of the graph, the main list
 * in the device image and the rows of the list box. Row n of the box, element n of the main list
 * and curve n are the same thing, so functions that add or remove work on all three. Loading fills
 * the main list and the box, ShowGraph then scales the axes over the data file, and saving writes
 * the main list back. The hot-key functions translate a registration index into an entry of the
 * key table and act on the current row.
 */
#include "views/KVProbeGraphList.h"

#include "base/KVHotKeyManager.h"
#include "base/KVTrace.h"
#include "base/KVXMLParser.h"
#include "device/KVFiles.h"
#include "device/KVGraphElements.h"
#include "device/KVSensor.h"
#include "device/KVTarget.h"
#include "platform/KVRegistry.h"
#include "views/KVGraphKVL.h"

#include <QFileInfo>
#include <QListWidget>
#include <QSignalBlocker>

#include <exception>

namespace ProbeGraph {

void ClearGraph(TKVGraphKVL &aGraph, TKVTarget &aTarget, QListWidget &aList) {
    aGraph.Clear();
    aTarget.GRAPHIC.ClearMainList();
    aList.clear();
}

void RemoveAllGraphElements(TKVGraphKVL &aGraph, TKVTarget &aTarget, QListWidget &aList) {
    // Runs from the last element to the first, because removing one moves the later ones down; the
    // indexes still to come stay right in all three lists.
    for (int i = aTarget.GRAPHIC.GetNumOfItems() - 1; i >= 0; --i) {
        aTarget.GRAPHIC.Delete(i);
        aGraph.RemoveSensor(i);
        delete aList.takeItem(i);
    }
    aGraph.Lock();
    aGraph.update();
    // Makes the next ShowGraph take its first-time branch, which initialises the graph and zooms
    // to all data.
    aGraph.bIsInitDone = false;
}

void AddGraphElement(TKVGraphKVL &aGraph, TKVTarget &aTarget, QListWidget &aList, const TKVGraphElemKVL &e) {
    TSensor *s = aTarget.Sen(e.iSensorIdx);
    if (!s)
        return;
    aGraph.AddSensor(s, GraphElementAxisText(e.iSensorIdx, s, e.iUnitID, e.iModeID),
                     GraphElementHint(e.iSensorIdx, s, e.iModeID), e.iDotID, e.iLineID, e.iOptions, e.iColor, e.iUnitID,
                     e.iModeID, s->READ.PARAM);
    auto *item = new QListWidgetItem(GraphElementCaption(e.iSensorIdx, s, e.iModeID));
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState((e.iOptions & 0x02) ? Qt::Checked : Qt::Unchecked);
    // The check mark is set before the row joins the list, and the list's signals are held while
    // it joins, so that no slot takes the new row for a change made by the user.
    const QSignalBlocker block(&aList);
    aList.addItem(item);
}

// Empties only the list box; curves are added to whatever the graph already holds. LoadGraphList
// therefore calls it only while the graph has no axes.
void FillGraphList(TKVGraphKVL &aGraph, TKVTarget &aTarget, QListWidget &aList) {
    aList.clear();
    for (const TKVGraphElemKVL &e : aTarget.GRAPHIC.MainList())
        AddGraphElement(aGraph, aTarget, aList, e);
    if (aList.count() > 0)
        aList.setCurrentRow(0);
}

void AddMissingGraphElements(TKVGraphKVL &aGraph, TKVTarget &aTarget, QListWidget &aList) {
    for (const TKVGraphElemKVL &e : MissingGraphElements(aTarget, aTarget.GRAPHIC)) {
        // Both calls append at the end, so the new element gets the same index in the main list as
        // its curve and its row.
        aTarget.GRAPHIC.AddToMainList(e);
        AddGraphElement(aGraph, aTarget, aList, e);
    }
}

bool ShowGraph(TKVGraphKVL &aGraph, TKVTarget &aTarget, bool aDataReady, const QString &aDataPath) {
    bool first = false;
    // Data, at least one value axis and at least one element are all needed; if one is missing the
    // graph is locked and the caller gets false.
    if (aDataReady && !aGraph.AxisYList.empty() && aTarget.GRAPHIC.GetNumOfItems() > 0) {
        if (aGraph.bIsInitDone) {
            aTarget.FindMinAndMaxValues(aDataPath);
            aGraph.InitAxis();
            aGraph.InitialZoom();
        } else {
            // The graph's own opening scan is used only when the graph has this very file and this
            // target; otherwise the target searches the file for its ranges. Either way the ranges
            // must be known before InitAxis.
            aGraph.Init();
            // The scan also gathers what the first frame draws.
            if (aGraph.fFileDTA && aGraph.fFileDTA->Path() == aDataPath && aGraph.fTarget == &aTarget)
                aGraph.OpeningScan();
            else
                aTarget.FindMinAndMaxValues(aDataPath);
            aGraph.InitAxis();
            aGraph.ZoomAll();
            first = true;
        }
        aGraph.update();
    } else {
        aGraph.Lock();
    }
    return first;
}

void LoadGraphList(TKVGraphKVL &aGraph, TKVTarget &aTarget, QListWidget &aList, TKVXMLParser &aXML,
                   const QString &aPath, TKVLog &aLog) {
    aTarget.GRAPHIC.ClearInitList();
    std::vector<TKVGraphElemKVL> init;
    if (QFileInfo::exists(aPath)) {
        QString error;
        if (!LoadGraphListFile(aXML, aPath, init, &error))
            aLog.LogIt(svWARNING, QStringLiteral("Graph list %1 not read (%2): defaults used").arg(aPath, error));
    }
    // Reached with an empty list when there is no file, when it could not be read and when it held
    // no elements; the device's defaults serve all three cases.
    if (init.empty())
        init = GraphDefaultElements(aTarget);
    for (const TKVGraphElemKVL &e : init)
        aTarget.GRAPHIC.AddToInitList(e);
    // A graph that already has axes keeps its curves; then only the init list is renewed.
    if (aGraph.AxisYList.empty() && aTarget.GRAPHIC.GetNumOfInitItems() > 0) {
        MoveInitListToMainList(aTarget, aTarget.GRAPHIC);
        if (aTarget.GRAPHIC.GetNumOfItems() > 0)
            FillGraphList(aGraph, aTarget, aList);
    }
}

void SaveGraphList(TKVTarget &aTarget, TKVXMLParser &aXML, const QString &aPath, TKVLog &aLog) {
    if (aPath.isEmpty())
        return;
    try {
        SaveGraphListFile(aXML, aPath, aTarget.GRAPHIC.MainList());
    } catch (const std::exception &e) {
        aLog.LogIt(svWARNING,
                   QStringLiteral("Graph list %1 not written: %2").arg(aPath, QString::fromLocal8Bit(e.what())));
    }
}

TSensor *TakeEditedGraphElement(TKVGraphKVL &aGraph, TKVTarget &aTarget, QListWidget &aList, int aRow,
                                const TKVGraphElemKVL &aEdited, const QString &aDataPath, bool aSetCheckMark) {
    TKVGraphElemKVL *e = aTarget.GRAPHIC.MainItem(aRow);
    if (!e)
        return nullptr;
    // Compared before the element is overwritten, since afterwards the old unit is gone. A new
    // unit means new ranges and new axes; other edits leave both as they are.
    const bool unitChanged = aEdited.iUnitID != e->iUnitID;
    *e = aEdited;
    TSensor *s = aTarget.Sen(e->iSensorIdx);
    if (!s)
        return nullptr;
    aGraph.UpdateSensor(aRow, e->iDotID, e->iLineID, e->iOptions, e->iColor, e->iUnitID, e->iModeID,
                        GraphElementAxisText(e->iSensorIdx, s, e->iUnitID, e->iModeID),
                        GraphElementHint(e->iSensorIdx, s, e->iModeID), unitChanged, false, s->READ.PARAM);
    if (unitChanged) {
        aTarget.FindMinAndMaxValues(aDataPath);
        aGraph.InitAxis();
    }
    if (aSetCheckMark)
        if (QListWidgetItem *item = aList.item(aRow)) {
            const QSignalBlocker block(&aList);
            item->setCheckState((e->iOptions & 0x02) ? Qt::Checked : Qt::Unchecked);
        }
    return s;
}

void SaveGraphElementDefault(const TSensor &aSensor, const TKVGraphElemKVL &aElem, TKVLog &aLog) {
    // The leading colons call the global function of the same name; without them this function
    // would be looked up instead. A registry error ends in the log and not at the caller.
    try {
        ::SaveGraphElementDefault(aSensor.iSensorID, aElem.iModeID, aElem);
    } catch (const kvplatform::ERegistryException &x) {
        aLog.LogIt(svERROR, QString::fromLocal8Bit(x.what()));
    }
}

void SelectGraphElement(TKVGraphKVL &aGraph, QListWidget &aList, int aRow) {
    if (aRow < 0 || aRow >= aList.count())
        return;
    aList.setCurrentRow(aRow);
    aGraph.SetSenAsActive(aRow, aList.item(aRow)->checkState() == Qt::Checked);
}

void RegisterGraphHotKeys(TKVHotKeyManager &aManager, std::map<quint16, int> &aIndex, bool &aOn) {
    if (aOn)
        return;
    aManager.ClearHotKeys();
    aIndex.clear();
    const std::vector<TGraphHotKey> &keys = GraphHotKeys();
    // A key for which AddHotKey returns 0 is left out of the map, so the map holds only indexes
    // that were handed out.
    for (size_t i = 0; i < keys.size(); ++i)
        if (const quint16 index = aManager.AddHotKey(keys[i].HotKey))
            aIndex[index] = int(i);
    aOn = true;
}

void ReleaseGraphHotKeys(TKVHotKeyManager &aManager, std::map<quint16, int> &aIndex, bool &aOn) {
    if (!aOn)
        return;
    aManager.ClearHotKeys();
    aIndex.clear();
    aOn = false;
}

void GraphHotKeyPressed(TKVGraphKVL &aGraph, QListWidget &aList, const std::map<quint16, int> &aIndex, quint16 aKey,
                        const TGraphListKeys &aKeys) {
    const auto it = aIndex.find(aKey);
    if (it == aIndex.end())
        return;
    const int row = aList.currentRow();
    const TGraphKey key = GraphHotKeys()[size_t(it->second)].Key;
    // Scrolling keys are finished here and never reach the switch, whose remaining cases act on
    // the list.
    if (ScrollGraphByKey(aGraph, key))
        return;
    switch (key) {
    case TGraphKey::NextElement: SelectGraphElement(aGraph, aList, row + 1); break;
    case TGraphKey::PreviousElement: SelectGraphElement(aGraph, aList, row - 1); break;
    case TGraphKey::ListUp: aKeys.Move(-1); break;
    case TGraphKey::ListDown: aKeys.Move(1); break;
    // Changing the mark sends the list's itemChanged signal, which is not blocked here; the
    // program's slot for it shows or hides the curve.
    case TGraphKey::ToggleElement:
        if (QListWidgetItem *item = aList.currentItem())
            item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        break;
    case TGraphKey::EditElement: aKeys.Edit(); break;
    default: break; // scrolling, above
    }
}

} // namespace ProbeGraph
