#pragma once
// The data tree of the hub as plain nodes: three roots that group the
// recordings by device, by measurement field and point, and by recording
// name; a node's kind decides which recordings the grid shows for it.

#include "programs/hub/RecordingList.h"

#include <QString>
#include <memory>
#include <vector>

namespace ManagerNG {

enum TNodeKind : int {
    nkRootLogger = 17,
    nkRootFields = 20,
    nkField = 21,
    nkPoint = 25,
    nkPointOfRec = 26,
    nkRootRecordings = 28,
    nkRecording = 29,
    nkDevRecording = 30,
};

struct TDataNode {
    QString Text;
    int Kind = 0;
    int LevelCode = 0;
    QString PictureCollapsed, PictureExpanded;
    TDataNode *Parent = nullptr;
    std::vector<std::unique_ptr<TDataNode>> Children;
    int Data() const { return Kind * 256 + LevelCode; }
};

using TDataTree = std::vector<std::unique_ptr<TDataNode>>;

// Rebuilds the three roots from all recordings of the project.
TDataTree BuildDataTree(const TRecordingList &aAll);

// Fills aView with the recordings the node lets through, in list order;
// no node gives an empty view.
void FilterRecordings(const TDataNode *aNode, const TRecordingList &aAll, TRecordingView &aView);

} // namespace ManagerNG
