#pragma once
// String grids of the measurement tables. Row 0 is the fixed header row
// (shown as the grid's header); row r >= 1 is the widget's row r - 1, so the
// row numbers of Cells and RowCount count the header like the grids of the
// other views.

#include <QString>
#include <QTableWidget>
#include <cstdint>
#include <vector>

class TKVCtrlTableList;

// Duration text of a number of seconds that may exceed 2^31 (the run time of
// a long table): whole days, then the rest as SecondsToDurationStr writes it.
QString CtrlDurationText(uint64_t aSeconds);

class TKVCtrlStringGrid : public QTableWidget {
public:
    explicit TKVCtrlStringGrid(QWidget *parent = nullptr);

    // Columns with their design widths (widened to fit their caption) and
    // header texts.
    void SetColumns(const std::vector<int> &aWidths, const QStringList &aHeaders);
    // Rows including the header row; at least 1.
    int RowCount() const { return rowCount() + 1; }
    void SetRowCount(int aRows) { setRowCount(aRows > 1 ? aRows - 1 : 0); }
    QString Cells(int aCol, int aRow) const;
    // Widens the columns whose texts do not fit; narrower texts keep the width.
    void FitColumns();
    // Width that shows every column without scrolling.
    int FullWidth() const;
    void SetCells(int aCol, int aRow, const QString &aText);
    // Selected row in the grid's numbering (1 = first data row), 0 when none.
    int Row() const;
    void SetRow(int aRow);
    // Row under a viewport position, 0 when none.
    int RowAt(const QPoint &aViewportPos) const;
    // Viewport position of the middle of a row (for tests and drag feedback).
    QPoint RowCentre(int aRow) const;
};

// The tables of a folder: name, description, count, duration, file.
class TKVCtrlTablesGrid : public TKVCtrlStringGrid {
public:
    explicit TKVCtrlTablesGrid(QWidget *parent = nullptr);
    // Fills the grid from the list; a null list leaves it unchanged.
    void DrawList(const TKVCtrlTableList *aList);
};
