/*
 * Holds the rows as maps and tells attached views about each change in the form chosen at
 * construction. setRows() compares first, then either resets the model or lets changeInPlace()
 * report the smallest tail and row changes. Views read back through data(), whose role numbers
 * come from roleNames().
 */
#include "RowsModel.h"

namespace keltoui {

RowsModel::RowsModel(QStringList roles, Changes changes, QObject* parent)
    : QAbstractListModel(parent), roles_(std::move(roles)), changes_(changes) {}

bool RowsModel::setRows(const QList<QVariantMap>& rows) {
    if (rows == rows_) return false;
    const bool countChanges = rows.size() != rows_.size();
    if (changes_ == Changes::inPlace || (changes_ == Changes::inPlaceWhileTheLengthStays && !countChanges)) {
        changeInPlace(rows);
    } else {
        beginResetModel();
        rows_ = rows;
        endResetModel();
    }
    // Sent after the model's own signals, so a handler finds the new rows already in place.
    if (countChanges) emit countChanged();
    return true;
}

void RowsModel::changeInPlace(const QList<QVariantMap>& rows) {
    // Going from 5 rows to 3, common is 3 and rows 3 to 4 are removed; from 3 to 5, rows 3 to 4
    // are inserted.
    const qsizetype common = std::min(rows.size(), rows_.size());
    if (rows.size() < rows_.size()) {
        beginRemoveRows({}, int(common), int(rows_.size() - 1));
        rows_.resize(common);
        endRemoveRows();
    }
    for (qsizetype i = 0; i < common; ++i)
        if (rows_.at(i) != rows.at(i)) {
            rows_[i] = rows.at(i);
            emit dataChanged(index(int(i)), index(int(i)));
        }
    if (rows.size() > rows_.size()) {
        beginInsertRows({}, int(common), int(rows.size() - 1));
        rows_.append(rows.mid(common));
        endInsertRows();
    }
}

QVariant RowsModel::get(int row, const QString& role) const {
    if (row < 0 || row >= rows_.size()) return {};
    return rows_.at(row).value(role);
}

QVariantMap RowsModel::get(int row) const {
    return row >= 0 && row < rows_.size() ? rows_.at(row) : QVariantMap();
}

int RowsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant RowsModel::data(const QModelIndex& index, int role) const {
    // Undoes the numbering of roleNames(): Qt::UserRole + 1 is column 0, while built-in roles such
    // as Qt::DisplayRole turn negative and get an empty value.
    const int column = role - Qt::UserRole - 1;
    if (!index.isValid() || index.row() >= rows_.size() || column < 0 || column >= roles_.size()) return {};
    return rows_.at(index.row()).value(roles_.at(column));
}

QHash<int, QByteArray> RowsModel::roleNames() const {
    QHash<int, QByteArray> names;
    for (int i = 0; i < roles_.size(); ++i)
        names.insert(Qt::UserRole + 1 + i, roles_.at(i).toUtf8());
    return names;
}

} // namespace keltoui
