#pragma once
// Table model over a client dataset: the rows of the dataset's current view
// (filter, master-detail link, index order), one column per configured field.

#include "platform/KVClientDataSet.h"

#include <QAbstractTableModel>
#include <QVector>

namespace kvplatform {

struct TKVGridColumn {
    QString FieldName;
    QString Title;
    int Width = 64;          // pixels
    bool Emphasised = false; // bold on the information background
};

class TKVDataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TKVDataSetModel(QObject *parent = nullptr);
    void SetDataSet(TClientDataSet *ds);
    TClientDataSet *DataSet() const { return ds_; }
    void SetColumns(const QVector<TKVGridColumn> &columns);
    const QVector<TKVGridColumn> &Columns() const { return columns_; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

private:
    void reset();
    TClientDataSet *ds_ = nullptr;
    QVector<TKVGridColumn> columns_;
    QVector<int> fieldNos_;
    QMetaObject::Connection conn_;
};

} // namespace kvplatform
