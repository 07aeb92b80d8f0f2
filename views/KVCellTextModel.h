#pragma once
// A table model over a grid that works out its cell texts itself, row by
// row as they are shown: row 0 of the grid is the header, row r + 1 the
// model's row r. The grid supplies RowCount() (header row included),
// ColCount() and CellText(col, row).

#include <QAbstractTableModel>
#include <algorithm>

template <class TGrid> class TKVCellTextModel : public QAbstractTableModel {
public:
    explicit TKVCellTextModel(TGrid *aGrid) : QAbstractTableModel(aGrid), fGrid(aGrid) {}
    int rowCount(const QModelIndex &p = {}) const override {
        return p.isValid() ? 0 : std::max(0, fGrid->RowCount() - 1);
    }
    int columnCount(const QModelIndex &p = {}) const override { return p.isValid() ? 0 : fGrid->ColCount(); }
    QVariant data(const QModelIndex &i, int role) const override {
        if (role != Qt::DisplayRole || !i.isValid())
            return {};
        return fGrid->CellText(i.column(), i.row() + 1);
    }
    QVariant headerData(int s, Qt::Orientation o, int role) const override {
        if (role != Qt::DisplayRole || o != Qt::Horizontal)
            return {};
        return fGrid->CellText(s, 0);
    }
    void reset() {
        beginResetModel();
        endResetModel();
    }

private:
    TGrid *fGrid;
};
