/*
 * Serves a flat list of maps to QML, with role numbers counted up from Qt::UserRole + 1 in the
 * order of the role names. setRows() chooses between changing rows in place and a full reset.
 */
#include "RowsModel.h"

namespace app {

RowsModel::RowsModel(QList<QByteArray> roles, QObject* parent) : QAbstractListModel(parent), roles_(std::move(roles)) {
}

int RowsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

// Undoes the numbering of roleNames(): with roles {"a", "b"}, Qt::UserRole + 2 gives key 1, so
// "b". Other roles and a key missing from the map give an invalid QVariant.
QVariant RowsModel::data(const QModelIndex& index, int role) const {
    const int key = role - Qt::UserRole - 1;
    if (!index.isValid() || index.row() >= rows_.size() || key < 0 || key >= roles_.size()) return {};
    return rows_.at(index.row()).value(QString::fromLatin1(roles_.at(key)));
}

QHash<int, QByteArray> RowsModel::roleNames() const {
    QHash<int, QByteArray> names;
    for (int i = 0; i < roles_.size(); ++i) names.insert(Qt::UserRole + 1 + i, roles_.at(i));
    return names;
}

void RowsModel::setRows(QList<QVariantMap> rows) {
    if (rows == rows_) return;
    // Same length: the rows change in place, so that their delegates (a switch with the keyboard
    // focus, an open menu's items) stay.
    if (rows.size() == rows_.size()) {
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (rows.at(i) == rows_.at(i)) continue;
            rows_[i] = rows.at(i);
            emit dataChanged(index(int(i)), index(int(i)));
        }
        return;
    }
    // Another length resets the whole model, so delegates are rebuilt. countChanged follows only
    // here, once the new count can be read.
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
    emit countChanged();
}

QVariantMap RowsModel::get(int row) const {
    return row >= 0 && row < rows_.size() ? rows_.at(row) : QVariantMap();
}

} // namespace app
