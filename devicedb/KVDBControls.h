#pragma once
// Data-aware controls over a client dataset: a whole-row grid that follows
// and moves the dataset's cursor, a navigator (first, prior, next, last) and a
// label showing one field of the current row.

#include "devicedb/KVDataSetModel.h"
#include "platform/KVClientDataSet.h"

#include <QLabel>
#include <QTableView>
#include <QToolButton>
#include <QWidget>

namespace kvplatform {

class TKVDBGrid : public QTableView {
    Q_OBJECT
public:
    explicit TKVDBGrid(QWidget *parent = nullptr);
    void SetDataSource(TDataSource *source);
    TDataSource *DataSource() const { return source_; }
    void SetColumns(const QVector<TKVGridColumn> &columns);
    TKVDataSetModel *Model() const { return model_; }
    // Several rows selectable (ctrl- and shift-click); otherwise one.
    void SetMultiSelect(bool multi);
    // Bookmarks of the selected rows, in the order they were selected.
    QVector<TBookmark> SelectedRows() const;
    int SelectedCount() const;
    // Marks the dataset's current row as selected.
    void SelectCurrentRow();
    QString ColumnFieldName(int column) const;

signals:
    void TitleClick(const QString &fieldName);
    void DblClick();

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void followCursor();
    void rowActivated(const QModelIndex &current);
    TDataSource *source_ = nullptr;
    TKVDataSetModel *model_;
    bool syncing_ = false;
    QMetaObject::Connection conn_;
    QVector<int> order_; // selected rows in selection order
};

class TKVDBNavigator : public QWidget {
    Q_OBJECT
public:
    explicit TKVDBNavigator(QWidget *parent = nullptr);
    void SetDataSource(TDataSource *source);
    // Tool tips of the four buttons (first, prior, next, last).
    void SetHints(const QStringList &hints);
    QToolButton *Button(int i) const { return buttons_[i]; }

private:
    void refresh();
    TDataSource *source_ = nullptr;
    QToolButton *buttons_[4];
    QMetaObject::Connection c1_, c2_;
};

class TKVDBText : public QLabel {
    Q_OBJECT
public:
    explicit TKVDBText(QWidget *parent = nullptr);
    void SetDataSource(TDataSource *source, const QString &fieldName);

private:
    void refresh();
    TDataSource *source_ = nullptr;
    QString field_;
    QMetaObject::Connection c1_, c2_;
};

} // namespace kvplatform
