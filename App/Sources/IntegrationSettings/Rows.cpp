/*
 * Serves a list of string-keyed maps to item views, with the role names given at construction
 * doubling as the map keys. Replacing the rows compares old and new content first, so views hear
 * nothing, a changed range or a full reset.
 */
#include "App/Sources/IntegrationSettings/Rows.h"

namespace integrationsettings {

Rows::Rows(QList<QByteArray> roles, QObject* parent) : QAbstractListModel(parent), roles_(std::move(roles)) {
}

int Rows::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant Rows::data(const QModelIndex& index, int role) const {
    // Undoes the numbering of roleNames(): Qt::UserRole + 1 is key 0, so built-in roles such as
    // Qt::DisplayRole turn negative and yield an empty value.
    const int key = role - Qt::UserRole - 1;
    if (!index.isValid() || index.row() >= rows_.size() || key < 0 || key >= roles_.size()) return {};
    return rows_.at(index.row()).value(QString::fromLatin1(roles_.at(key)));
}

QHash<int, QByteArray> Rows::roleNames() const {
    QHash<int, QByteArray> names;
    for (int i = 0; i < roles_.size(); ++i) names.insert(Qt::UserRole + 1 + i, roles_.at(i));
    return names;
}

void Rows::setRows(QList<QVariantMap> rows) {
    if (rows == rows_) return;
    if (rows.size() == rows_.size()) {
        // The same number of rows: the views keep their delegates and only rebind the changed ones.
        qsizetype first = 0;
        while (rows.at(first) == rows_.at(first)) ++first;
        // Both scans stop without a bounds check because the lists have equal size and differ
        // somewhere; if only row 2 of 4 changed, first and last are both 2.
        qsizetype last = rows.size() - 1;
        while (rows.at(last) == rows_.at(last)) --last;
        rows_ = std::move(rows);
        emit dataChanged(index(int(first)), index(int(last)));
        return;
    }
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
    emit countChanged();
}

QVariantMap Rows::get(int row) const {
    return row >= 0 && row < rows_.size() ? rows_.at(row) : QVariantMap();
}

} // namespace integrationsettings
