#pragma once
// The actions of the probe programs' windows without a window: the states
// the enabling rules set, and which tool bar the environment's settings
// show. Each bar exists in every size and colour group ("ToolBarMain32Bl",
// "GraphBar24Or", "GraphListBar32Gn", ...), and exactly the one the settings
// name is shown, on the side they name.

#include <QString>
#include <QStringList>
#include <array>
#include <map>
#include <optional>

// Visibility and enabled state an action is set to; an empty part leaves
// that part of the action as it is.
struct TActionState {
    std::optional<bool> Visible;
    std::optional<bool> Enabled;
};
using TActionStates = std::map<QString, TActionState>;

// What the programs' rules of a recording status look at; each program
// reads the fields its rules know.
struct TKVRecStatusInput {
    int RecStatus = 0;
    int Flags = 0;
    int Battery = 0; // per cent
    bool IsPlexa = false;
    bool IsAdmin = false;
    int NumOfSen = 0;
    int PrsSensor = -1; // pressure channel, -1: none
    std::array<bool, 8> HasCalc{};
    bool CtrlFixedInterval = false; // active control entry of the fixed-interval kind
    bool MainDataReady = false;     // main data file exists and is initialised
};

namespace ProbeToolBars {

// Bar families: the main bar (24, 32 and 48 pixels), the graph bar and the
// bar of the graph list (24 and 32 pixels).
enum class TToolBarFamily { Main, Graph, GraphList };

// Object-name prefix of a family: "ToolBarMain", "GraphBar", "GraphListBar".
QString ToolBarPrefix(TToolBarFamily aFamily);
// Icon sizes a family comes in.
QList<int> ToolBarSizes(TToolBarFamily aFamily);
// Colour group suffix: 0 "Or", 2 "Gn", any other "Bl".
QString ToolBarGroup(int aColorGroup);
// Every bar of a family, sizes first, then the groups Or, Bl, Gn.
QStringList ToolBarNames(TToolBarFamily aFamily);
// Icon size of a size setting: 1, 2, 3 give 24, 32, 48 (3 only for the
// main bar); 0 for any other setting, which shows no bar.
int ToolBarIconSize(TToolBarFamily aFamily, int aSizeSetting);
// The bar the settings show; empty when none.
QString ShownToolBar(TToolBarFamily aFamily, int aSizeSetting, int aColorGroup);

// The side of a position setting: 0 left, 1 top, 2 right, 3 bottom; any
// other value leaves the bars where they are.
enum class TToolBarSide { Left, Top, Right, Bottom };
std::optional<TToolBarSide> ToolBarSide(int aPosition);

// The graph bar's and the graph-list bar's actions, in order; "-" a
// separator. The main bar's are each program's.
QStringList GraphToolBarActions(TToolBarFamily aFamily);

} // namespace ProbeToolBars

using namespace ProbeToolBars;
