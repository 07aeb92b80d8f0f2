#pragma once
// The actions of the main window, their menus and tool bars, and which of
// them are enabled and shown in each state of the connection.

#include "programs/multilogger/ActionStates.h"

#include <QList>

class QAction;
class QMainWindow;
class QMenu;
class QToolBar;

namespace MultiV2 {

struct TMainActions {
    QAction *Connect = nullptr, *EndProgram = nullptr, *RecRead = nullptr;
    // Recording commands.
    QAction *RecWrite = nullptr, *RecPause = nullptr, *RecStart = nullptr, *RecErase = nullptr;
    QAction *RecControlNew = nullptr, *RecControlErase = nullptr, *WriteTxt = nullptr;
    QAction *SetLocation = nullptr, *SetModeTOC = nullptr;
    QAction *LogFileRefresh = nullptr, *LogFileErase = nullptr;
    // Options.
    QAction *OptionsEnv = nullptr, *OptionsTarget = nullptr, *OptionsVal = nullptr, *OptionsTab = nullptr;
    QAction *OptionsAI = nullptr, *OptionsDI = nullptr, *OptionsSenGlobal = nullptr, *OptionsSenSelectPB = nullptr;
    QAction *ShowInfos = nullptr;
    // Sensor pages.
    QAction *TabMainNew = nullptr, *TabMainSave = nullptr, *TabMainManage = nullptr, *TabMainSnapToGrid = nullptr;
    QAction *TabMainSelectSen = nullptr, *TabMainDeleteSen = nullptr;
    // Graph.
    QAction *GraphNew = nullptr, *GraphEdit = nullptr, *GraphDelete = nullptr, *GraphSave = nullptr,
            *GraphScan = nullptr, *GraphListUp = nullptr, *GraphListDown = nullptr, *GraphLogX = nullptr,
            *GraphInvertColor = nullptr, *GraphAllInOne = nullptr, *GraphZoomAll = nullptr, *GraphZoomLast = nullptr,
            *GraphZoomAllX = nullptr, *GraphZoomInX = nullptr, *GraphZoomOutX = nullptr, *GraphScrollHomeX = nullptr,
            *GraphScrollEndX = nullptr, *GraphZoomAllY = nullptr, *GraphZoomInY = nullptr, *GraphZoomOutY = nullptr,
            *GraphScrollHomeY = nullptr, *GraphScrollEndY = nullptr;

    QMenu *MenuRecord = nullptr, *MenuGraph = nullptr;
    // Tool-bar variants of 24, 32 and 48 pixels; the graph bar and the
    // graph-list bar of 24 and 32 (hosted by the graph page).
    QList<QToolBar *> MainBars, GraphBars, GraphListBars;

    // Creates the actions (owned by aWindow), the menus and the tool bars.
    void Create(QMainWindow *aWindow);
    QList<QAction *> GraphActions() const;
    QList<QAction *> SensorPageActions() const;
    QList<QAction *> RecordingActions() const;
};

// Every command off while a command sequence runs.
void DisableAll(TMainActions &a);
void DisableGraphActions(TMainActions &a);
// Not connected: connect and the program options only.
void EnableUnConnected(TMainActions &a);
// The recording actions of a status (see RecStatusActions).
void EnableRecStatus(TMainActions &a, const TRecActionStates &aStates);
// Connected, no command running: the recording actions of the status,
// the input options when the logger has such inputs, and the commands of
// the connection.
void EnableConnected(TMainActions &a, const TRecActionStates &aStates, bool aHasAI, bool aHasDI);
// The graph actions once the main data file holds records; with
// logarithmic time the whole-range and X-end actions are off.
void EnableGraphActions(TMainActions &a, bool aDataReady, int aNumOfElements, bool aLogX);
// Tool-bar variant and side from the shared settings (size 1..3, colour
// group, position 0 left, 1 top, 2 right, 3 bottom).
void SetToolBars(QMainWindow *aWindow, const QList<QToolBar *> &aBars, bool aGraphBar, int aSize, int aColorGroup,
                 int aPosition);
// The same for bars that lie in a box layout of the page they serve (the
// graph page's bars): variant and icons, and the side of the page's part.
void PlaceToolBars(const QList<QToolBar *> &aBars, bool aMainBar, int aSize, int aColorGroup, int aPosition);

} // namespace MultiV2
