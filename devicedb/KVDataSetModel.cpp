#include "devicedb/KVDataSetModel.h"

#include <QApplication>
#include <QFont>
#include <QPalette>

namespace kvplatform {

TKVDataSetModel::TKVDataSetModel(QObject *parent) : QAbstractTableModel(parent) {}

void TKVDataSetModel::SetDataSet(TClientDataSet *ds) {
    if (conn_)
        disconnect(conn_);
    ds_ = ds;
    if (ds_)
        conn_ = connect(ds_, &TClientDataSet::DataChanged, this, &TKVDataSetModel::reset);
    reset();
}

void TKVDataSetModel::SetColumns(const QVector<TKVGridColumn> &columns) {
    columns_ = columns;
    reset();
}

void TKVDataSetModel::reset() {
    beginResetModel();
    fieldNos_.clear();
    for (const auto &c : columns_) {
        const TField *f = ds_ ? ds_->FindField(c.FieldName) : nullptr;
        fieldNos_.push_back(f ? f->FieldNo() : -1);
    }
    endResetModel();
}

int TKVDataSetModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() || !ds_ ? 0 : ds_->RecordCount();
}

int TKVDataSetModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(columns_.size());
}

QVariant TKVDataSetModel::data(const QModelIndex &index, int role) const {
    if (!ds_ || !index.isValid() || index.column() >= fieldNos_.size())
        return {};
    const int fieldNo = fieldNos_[index.column()];
    if (fieldNo < 0)
        return {};
    const TField *f = ds_->Fields(fieldNo);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole: {
        const QVariant v = ds_->ViewValue(index.row(), fieldNo);
        if (!v.isValid())
            return QString();
        if (f->DataType() == TFieldType::ftBoolean)
            return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        return v.toString();
    }
    case Qt::TextAlignmentRole:
        if (f->DataType() != TFieldType::ftString && f->DataType() != TFieldType::ftBoolean)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::FontRole:
        if (columns_[index.column()].Emphasised) {
            QFont font = QApplication::font();
            font.setBold(true);
            return font;
        }
        return {};
    case Qt::BackgroundRole:
        if (columns_[index.column()].Emphasised)
            return QApplication::palette().color(QPalette::ToolTipBase);
        return {};
    case Qt::ForegroundRole:
        if (columns_[index.column()].Emphasised)
            return QApplication::palette().color(QPalette::ToolTipText);
        return {};
    default: return {};
    }
}

QVariant TKVDataSetModel::headerData(int section, Qt::Orientation o, int role) const {
    if (role != Qt::DisplayRole)
        return {};
    if (o == Qt::Horizontal)
        return section < columns_.size() ? columns_[section].Title : QVariant();
    return {};
}

} // namespace kvplatform
