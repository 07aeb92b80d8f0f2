#pragma once
// Graph page of the multi-data-logger program: the recorded data of the
// main data file drawn by the logger graph, beside the check list of the
// logger's graph list (one entry per element; the check mark is the
// element's visible bit). The element list itself is the main list of the
// logger's graph desktop, so what is shown is what job 65 sends back.

#include "mdl/KVGraphDesktop_MDLV2.h"

#include <QList>
#include <QWidget>

class QBoxLayout;
class QListWidget;
class QMenu;
class QToolBar;
class TKVFileDTA;
class TKVGraphMDL;
class TKVTarget_MDLV2;

namespace MultiV2 {

struct TMainActions;

class TGraphPage : public QWidget {
public:
    TGraphPage(TKVTarget_MDLV2 &aTarget, TKVFileDTA &aMainDTA, QWidget *parent = nullptr);

    TKVGraphMDL *GRP;
    QListWidget *ListBoxGrp;
    QBoxLayout *GraphBarBox = nullptr, *ListBarBox = nullptr;

    // Takes the window's graph bars over the graph and its graph-list bars
    // over the list.
    void HostToolBars(const QList<QToolBar *> &aGraphBars, const QList<QToolBar *> &aListBars);
    // The list as wide as its tool bar when the bar lies above or below it.
    void FitListToBars(const QList<QToolBar *> &aListBars);
    QMenu *MenuGraphic = nullptr; // the page's pop-up menu, set by the owner
    bool IsGraphView = false;     // the view was set up once

    int NumOfElements() const;
    TKVGraphElemMDL *Element(int aIndex);

    // On disconnect: graph, the desktop's main list and the check list.
    void ClearGraphPage();
    // Builds the list from the logger's init list once, then sets the view
    // up (first time) or recomputes the ranges (later times).
    void ShowGraphPage();
    // Adds one element to graph and check list; with aAddToDesktop also to
    // the desktop's main list, as the active sensor. False when its sensor
    // does not exist or the graph is full.
    bool AddGraphElement(const TKVGraphElemMDL &aElem, bool aAddToDesktop);
    void DeleteGraphElement(int aIndex);
    void RemoveAllGraphElements();
    // The list anew from every recorded sensor (at most 16); the number of
    // recorded sensors found.
    int ScanRecordedSensors();
    void MoveGraphElementUp();
    void MoveGraphElementDown();
    // Takes back an edited element at aIndex.
    void UpdateGraphElement(int aIndex, const TKVGraphElemMDL &aElem);
    void RecalcGraphRanges();
    // A check-list click: the element's visible bit from the check mark.
    void ListBoxGrpClick();
    // The zoom and scroll actions move the graph.
    void ConnectViewActions(const TMainActions &aActs);
    // A key of the page (hot key value: virtual key | 0x2000 Shift, 0x4000
    // Ctrl, 0x8000 Alt): scrolling, list moves and the list's commands.
    void HotKey(uint32_t aKey, const TMainActions &aActs);

private:
    void CalcAxisScroll(int aAxis);
    void RenewListTexts();
    void AppendListItem(const TKVGraphElemMDL &aElem);
    bool DataReady() const;
    void SetUpView();

    TKVTarget_MDLV2 &fTarget;
    TKVFileDTA &fMainDTA;
};

} // namespace MultiV2
