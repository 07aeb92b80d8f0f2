/*
 * Qt widgets bound to a client data set through a data source: a table grid, a four-button record
 * navigator and a one-field text label. The data set's cursor is the shared state: moving it by a
 * grid row or a navigator button raises its Scrolled signal, on which the widgets update
 * themselves. The grid works in both directions and uses syncing_ to stop its own changes from
 * coming back as new ones. Each widget needs SetDataSource before it shows data, and copes with a
 * missing or inactive data set.
 */
#include "devicedb/KVDBControls.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QStyle>

namespace kvplatform {

TKVDBGrid::TKVDBGrid(QWidget *parent) : QTableView(parent), model_(new TKVDataSetModel(this)) {
    // Must come before the connections below: setModel gives the view a new selection model, and
    // handlers attached to the earlier one would stay silent.
    setModel(model_);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setWordWrap(false);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setFixedWidth(14); // the row indicator column
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setStretchLastSection(true);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int section) { emit TitleClick(ColumnFieldName(section)); });
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current, const QModelIndex &) { rowActivated(current); });
    // Keeps order_ as the rows in the order they were selected, which the selection model itself
    // does not record. A selected row reports one index per column, so only column 0 is taken.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection &selected, const QItemSelection &deselected) {
                for (const QModelIndex &i : deselected.indexes())
                    order_.removeAll(i.row());
                for (const QModelIndex &i : selected.indexes())
                    if (i.column() == 0 && !order_.contains(i.row()))
                        order_.push_back(i.row());
            });
    // A reset drops the selection without emitting selectionChanged, so order_ has to be emptied
    // here or it would keep row numbers of the old contents.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        order_.clear();
        followCursor();
    });
}

void TKVDBGrid::SetDataSource(TDataSource *source) {
    if (conn_)
        disconnect(conn_);
    // The data set is taken from the source at this moment, and the scroll connection belongs to
    // that data set.
    source_ = source;
    TClientDataSet *ds = source ? source->DataSet() : nullptr;
    model_->SetDataSet(ds);
    if (ds)
        conn_ = connect(ds, &TClientDataSet::Scrolled, this, &TKVDBGrid::followCursor);
    followCursor();
}

void TKVDBGrid::SetColumns(const QVector<TKVGridColumn> &columns) {
    // The model gets the columns first, so that the sections exist when their widths are set. The
    // last section stretches, so its Width gives way to the free space.
    model_->SetColumns(columns);
    for (int i = 0; i < columns.size(); ++i)
        setColumnWidth(i, columns[i].Width);
}

QString TKVDBGrid::ColumnFieldName(int column) const {
    const auto &cols = model_->Columns();
    return column >= 0 && column < cols.size() ? cols[column].FieldName : QString();
}

void TKVDBGrid::SetMultiSelect(bool multi) {
    setSelectionMode(multi ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

// Returns the bookmarks in selection order, for example rows 4, 1, 2 if they were clicked that
// way. A bookmark can only be had for the current record, so the cursor visits the rows in turn
// and then goes back.
QVector<TBookmark> TKVDBGrid::SelectedRows() const {
    QVector<TBookmark> out;
    TClientDataSet *ds = model_->DataSet();
    if (!ds)
        return out;
    const QModelIndexList rows = selectionModel()->selectedRows();
    QVector<int> order = order_;
    // Selected rows that order_ missed go to the end.
    for (const QModelIndex &i : rows)
        if (!order.contains(i.row()))
            order.push_back(i.row());
    // Bookmarks come from the rows without moving the cursor for good.
    auto *self = const_cast<TKVDBGrid *>(this);
    const TBookmark keep = ds->GetBookmark();
    // Keeps followCursor from moving the grid's current row along with the temporary cursor moves.
    self->syncing_ = true;
    for (int row : order) {
        bool selected = false;
        for (const QModelIndex &i : rows)
            selected = selected || i.row() == row;
        if (!selected || row >= ds->RecordCount())
            continue;
        // Record numbers start at 1, grid rows at 0.
        ds->SetRecNo(row + 1);
        out.push_back(ds->GetBookmark());
    }
    if (ds->BookmarkValid(keep))
        ds->GotoBookmark(keep);
    self->syncing_ = false;
    return out;
}

int TKVDBGrid::SelectedCount() const { return int(selectionModel()->selectedRows().size()); }

void TKVDBGrid::SelectCurrentRow() {
    TClientDataSet *ds = model_->DataSet();
    if (!ds || !ds->Active() || ds->RecNo() <= 0)
        return;
    // Select without Clear adds the row to the existing selection. In multi-select mode this is
    // needed because followCursor leaves the selection alone.
    selectionModel()->select(model_->index(ds->RecNo() - 1, 0),
                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// Data set to grid: makes the cursor's record the current row. The row count check covers a model
// that has fewer rows than the data set has records.
void TKVDBGrid::followCursor() {
    if (syncing_)
        return;
    TClientDataSet *ds = model_->DataSet();
    if (!ds || !ds->Active() || ds->RecNo() <= 0 || ds->RecNo() > model_->rowCount())
        return;
    const QModelIndex want = model_->index(ds->RecNo() - 1, 0);
    if (selectionModel()->currentIndex().row() == want.row())
        return;
    syncing_ = true;
    // In single selection the highlight moves with the cursor. In multi-select, NoUpdate moves
    // just the current row, so scrolling does not destroy the user's selection.
    const auto flags = selectionMode() == QAbstractItemView::SingleSelection
                           ? QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows
                           : QItemSelectionModel::NoUpdate;
    selectionModel()->setCurrentIndex(want, flags);
    scrollTo(want);
    syncing_ = false;
}

// Grid to data set, the counterpart of followCursor. Row 0 becomes record 1; if the cursor is
// already there, nothing is moved.
void TKVDBGrid::rowActivated(const QModelIndex &current) {
    if (syncing_ || !current.isValid())
        return;
    TClientDataSet *ds = model_->DataSet();
    if (!ds || !ds->Active() || ds->RecNo() == current.row() + 1)
        return;
    syncing_ = true;
    ds->SetRecNo(current.row() + 1);
    syncing_ = false;
}

void TKVDBGrid::mouseDoubleClickEvent(QMouseEvent *event) {
    QTableView::mouseDoubleClickEvent(event);
    // Emitted for a left double click anywhere in the table area, also below the last row, so a
    // receiver should not assume that a record was hit.
    if (event->button() == Qt::LeftButton)
        emit DblClick();
}

// ---------------------------------------------------------------------------

TKVDBNavigator::TKVDBNavigator(QWidget *parent) : QWidget(parent) {
    auto *lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    // The order is fixed: the index of an icon is also the case in the click handler and the
    // button number in refresh.
    const QStyle::StandardPixmap icons[4] = {QStyle::SP_MediaSkipBackward, QStyle::SP_MediaSeekBackward,
                                             QStyle::SP_MediaSeekForward, QStyle::SP_MediaSkipForward};
    for (int i = 0; i < 4; ++i) {
        buttons_[i] = new QToolButton(this);
        buttons_[i]->setIcon(style()->standardIcon(icons[i]));
        buttons_[i]->setAutoRaise(false);
        buttons_[i]->setMinimumSize(28, 24);
        // A click leaves the keyboard focus where it was.
        buttons_[i]->setFocusPolicy(Qt::NoFocus);
        lay->addWidget(buttons_[i]);
        connect(buttons_[i], &QToolButton::clicked, this, [this, i] {
            // Looked up at each click, so the handlers need no reconnecting when the source
            // changes.
            TClientDataSet *ds = source_ ? source_->DataSet() : nullptr;
            if (!ds || !ds->Active())
                return;
            switch (i) {
            case 0: ds->First(); break;
            case 1: ds->Prior(); break;
            case 2: ds->Next(); break;
            default: ds->Last(); break;
            }
        });
    }
    refresh();
}

void TKVDBNavigator::SetDataSource(TDataSource *source) {
    // The old connections are cut first; otherwise the previous data set would go on triggering
    // refresh.
    if (c1_)
        disconnect(c1_);
    if (c2_)
        disconnect(c2_);
    source_ = source;
    if (TClientDataSet *ds = source ? source->DataSet() : nullptr) {
        c1_ = connect(ds, &TClientDataSet::Scrolled, this, &TKVDBNavigator::refresh);
        c2_ = connect(ds, &TClientDataSet::DataChanged, this, &TKVDBNavigator::refresh);
    }
    refresh();
}

void TKVDBNavigator::SetHints(const QStringList &hints) {
    for (int i = 0; i < 4 && i < hints.size(); ++i)
        buttons_[i]->setToolTip(hints[i]);
}

// Enables the buttons by position. With 5 records, record 1 allows only next and last, record 5
// only first and previous, record 3 all four; a single record or an empty set disables them all.
void TKVDBNavigator::refresh() {
    TClientDataSet *ds = source_ ? source_->DataSet() : nullptr;
    const int n = ds && ds->Active() ? ds->RecordCount() : 0;
    const int r = ds && ds->Active() ? ds->RecNo() : 0;
    buttons_[0]->setEnabled(n > 0 && r > 1);
    buttons_[1]->setEnabled(n > 0 && r > 1);
    buttons_[2]->setEnabled(n > 0 && r < n);
    buttons_[3]->setEnabled(n > 0 && r < n);
}

// ---------------------------------------------------------------------------

TKVDBText::TKVDBText(QWidget *parent) : QLabel(parent) { setTextFormat(Qt::PlainText); }

void TKVDBText::SetDataSource(TDataSource *source, const QString &fieldName) {
    if (c1_)
        disconnect(c1_);
    if (c2_)
        disconnect(c2_);
    source_ = source;
    field_ = fieldName;
    if (TClientDataSet *ds = source ? source->DataSet() : nullptr) {
        c1_ = connect(ds, &TClientDataSet::Scrolled, this, &TKVDBText::refresh);
        c2_ = connect(ds, &TClientDataSet::DataChanged, this, &TKVDBText::refresh);
    }
    refresh();
}

void TKVDBText::refresh() {
    TClientDataSet *ds = source_ ? source_->DataSet() : nullptr;
    // The field is looked up by name on each refresh; without an active data set or a field of
    // that name the label is emptied instead of keeping the old value.
    const TField *f = ds && ds->Active() ? ds->FindField(field_) : nullptr;
    setText(f ? f->AsString() : QString());
}

} // namespace kvplatform
