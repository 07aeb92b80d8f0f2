/*
 * Turns numeric tool bar settings into names, icon sizes and sides, and lists the actions of the
 * graph bars. A name joins family prefix, icon size and colour group: Main with size setting 2 and
 * group 2 gives ToolBarMain32Gn. ToolBarNames lists every such name and ShownToolBar picks one;
 * both join the parts in the same order and have to stay in step.
 */
#include "views/KVProbeActions.h"

namespace ProbeToolBars {

QString ToolBarPrefix(TToolBarFamily aFamily) {
    switch (aFamily) {
    case TToolBarFamily::Main: return QStringLiteral("ToolBarMain");
    case TToolBarFamily::Graph: return QStringLiteral("GraphBar");
    case TToolBarFamily::GraphList: return QStringLiteral("GraphListBar");
    }
    return QString();
}

QList<int> ToolBarSizes(TToolBarFamily aFamily) {
    if (aFamily == TToolBarFamily::Main)
        return {24, 32, 48};
    return {24, 32};
}

// Any number other than 0 and 2 gives Bl, so a stray setting still leads to a name that
// ToolBarNames lists.
QString ToolBarGroup(int aColorGroup) {
    switch (aColorGroup) {
    case 0: return QStringLiteral("Or");
    case 2: return QStringLiteral("Gn");
    default: return QStringLiteral("Bl");
    }
}

QStringList ToolBarNames(TToolBarFamily aFamily) {
    QStringList names;
    for (int group : {0, 1, 2})
        for (int size : ToolBarSizes(aFamily))
            names << ToolBarPrefix(aFamily) + QString::number(size) + ToolBarGroup(group);
    return names;
}

// Settings count from 1: 3 gives 48 for Main but 0 for the other families, which have two sizes.
// ShownToolBar turns that 0 into an empty name.
int ToolBarIconSize(TToolBarFamily aFamily, int aSizeSetting) {
    const QList<int> sizes = ToolBarSizes(aFamily);
    if (aSizeSetting < 1 || aSizeSetting > sizes.size())
        return 0;
    return sizes[aSizeSetting - 1];
}

QString ShownToolBar(TToolBarFamily aFamily, int aSizeSetting, int aColorGroup) {
    const int size = ToolBarIconSize(aFamily, aSizeSetting);
    if (size == 0)
        return QString();
    return ToolBarPrefix(aFamily) + QString::number(size) + ToolBarGroup(aColorGroup);
}

// A position outside 0 to 3 gives no side, so the caller has to test the result before using it.
std::optional<TToolBarSide> ToolBarSide(int aPosition) {
    switch (aPosition) {
    case 0: return TToolBarSide::Left;
    case 1: return TToolBarSide::Top;
    case 2: return TToolBarSide::Right;
    case 3: return TToolBarSide::Bottom;
    default: return std::nullopt;
    }
}

QStringList GraphToolBarActions(TToolBarFamily aFamily) {
    switch (aFamily) {
    case TToolBarFamily::Main: return {};
    case TToolBarFamily::Graph:
        // The "-" entries stand between groups of names and name no action themselves.
        return {QStringLiteral("GraphZoomAll"),    QStringLiteral("GraphZoomLast"),
                QStringLiteral("GraphAllInOne"),   QStringLiteral("-"),
                QStringLiteral("GraphZoomAllX"),   QStringLiteral("GraphZoomInX"),
                QStringLiteral("GraphZoomOutX"),   QStringLiteral("GraphScrollHomeX"),
                QStringLiteral("GraphScrollEndX"), QStringLiteral("-"),
                QStringLiteral("GraphZoomAllY"),   QStringLiteral("GraphZoomInY"),
                QStringLiteral("GraphZoomOutY"),   QStringLiteral("GraphScrollHomeY"),
                QStringLiteral("GraphScrollEndY"), QStringLiteral("-"),
                QStringLiteral("GraphLogX"),       QStringLiteral("GraphInvertColor")};
    case TToolBarFamily::GraphList:
        return {QStringLiteral("GraphEdit"), QStringLiteral("GraphListUp"), QStringLiteral("GraphListDown"),
                QStringLiteral("-"), QStringLiteral("ShowInfos")};
    }
    return {};
}

} // namespace ProbeToolBars
