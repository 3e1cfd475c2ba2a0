#include "RowsModel.h"

namespace speakerassignment {

RowsModel::RowsModel(QStringList roles, QObject* parent)
    : QAbstractListModel(parent), roles_(std::move(roles)) {}

void RowsModel::setRows(const QList<QVariantMap>& rows) {
    if (rows == rows_) return;
    const bool resized = rows.size() != rows_.size();
    beginResetModel();
    rows_ = rows;
    endResetModel();
    if (resized) emit countChanged();
}

QVariant RowsModel::get(int row, const QString& role) const {
    if (row < 0 || row >= rows_.size()) return {};
    return rows_[row].value(role);
}

int RowsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant RowsModel::data(const QModelIndex& index, int role) const {
    const int key = role - Qt::UserRole - 1;
    if (!index.isValid() || index.row() >= rows_.size() || key < 0 || key >= roles_.size()) return {};
    return rows_[index.row()].value(roles_[key]);
}

QHash<int, QByteArray> RowsModel::roleNames() const {
    QHash<int, QByteArray> names;
    for (int i = 0; i < roles_.size(); ++i)
        names.insert(Qt::UserRole + 1 + i, roles_[i].toUtf8());
    return names;
}

} // namespace speakerassignment
