#pragma once
// The recordings of the active project: one item per device file found below
// the project folder, with the names from its header and the counts and
// times of its data file.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

namespace ManagerNG {

struct TRecordingItem {
    QString FileName; // device file name as found on disk, without folder
    int32_t DevFileSize = 0;
    QString FieldName; // upper case
    QString PointName;
    QString RecName;
    int32_t RecSize = 0;
    int32_t NumOfRecords = 0;
    int32_t FirstTime = 0; // device time, bit 31 cleared
    int32_t LastTime = 0;
};

using TRecordingList = std::vector<std::unique_ptr<TRecordingItem>>;
using TRecordingView = std::vector<TRecordingItem *>;

// Folders below a device-letter folder that are looked into at most: the
// suite writes letter/device/record, so this leaves room without letting a
// folder loop or a deep foreign tree stall the list.
inline constexpr int kMaxScanDepth = 8;

// Appends the items of every device file in aFolder and its subfolders (no
// symbolic link is followed; "NEW" folders are skipped). A device file that
// cannot be read adds one line naming it to aWarnings and is skipped.
void ReadRecordingList(const QString &aFolder, TRecordingList &aList, QStringList *aWarnings = nullptr, int aDepth = 0);

// The recordings of a project: the folders L, P, B, I, U and M in this order.
void CreateListOfAllFiles(const QString &aProjectPath, TRecordingList &aList, QStringList *aWarnings = nullptr);

// Device time of the last whole record of a data file (a trailing partial
// record is ignored; at 0 for a file of one record or less); 0 on error.
uint32_t ReadLastWholeRecTime(const QString &aPath, int32_t aRecSize);

// Next sort direction per grid column 1..8, all ascending at start.
struct TSortFlags {
    bool Up[9] = {true, true, true, true, true, true, true, true, true};
};

// Sorts the view by grid column 1..8 in the column's direction, then turns
// that direction round; other columns do nothing.
void SortRecordingView(TRecordingView &aView, int aColumn, TSortFlags &aFlags);

} // namespace ManagerNG
