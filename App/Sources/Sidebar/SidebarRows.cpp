/*
 * Serves the rows of a sidebar list to Qt views and turns each full replacement list into a small
 * edit of the current one. setRows is the only writer of rows_: it matches old and new rows by
 * kind and id, then signals changes, one removal and one insertion at most. data returns one field
 * per role and roleNames names the same roles for QML, so a new field needs an entry in both.
 */
#include "App/Sources/Sidebar/SidebarRows.h"

namespace app {

int SidebarRows::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant SidebarRows::data(const QModelIndex& index, int role) const {
    // An index kept from a longer list gives an empty value instead of reading past the end of
    // rows_.
    if (!index.isValid() || index.row() >= rows_.size()) return {};
    const SidebarRowData& row = rows_[index.row()];
    switch (role) {
    case KindRole:
        return row.kind;
    case RowIdRole:
        return row.id;
    case TitleRole:
        return row.title;
    case SymbolRole:
        return row.symbol;
    case TintRole:
        return row.tint;
    case TrailingRole:
        return row.trailing;
    case TagsRole:
        return row.tags;
    case WarningRole:
        return row.warning;
    case MutedRole:
        return row.muted;
    case BadgeRole:
        return row.badge;
    case SelectedRole:
        return row.selected;
    case DisclosureRole:
        return row.disclosure;
    case HelpRole:
        return row.help;
    case PinnedRole:
        return row.pinned;
    case TrailingNameRole:
        return row.trailingName.isEmpty() ? row.trailing : row.trailingName;
    }
    return {};
}

QHash<int, QByteArray> SidebarRows::roleNames() const {
    return {{KindRole, "kind"},         {RowIdRole, "rowId"},       {TitleRole, "title"},
            {SymbolRole, "symbol"},     {TintRole, "tint"},         {TrailingRole, "trailing"},
            {TagsRole, "tags"},         {WarningRole, "warning"},   {MutedRole, "muted"},
            {BadgeRole, "badge"},       {SelectedRole, "selected"}, {DisclosureRole, "disclosure"},
            {HelpRole, "help"},         {PinnedRole, "pinned"},     {TrailingNameRole, "trailingName"}};
}

// For old ids A B C D and new ids A X D, head and tail are both 1, which leaves two old rows and
// one new one in the middle: rows 1 to 2 go, then one comes in at 1.
void SidebarRows::setRows(QList<SidebarRowData> rows) {
    // Rows keep their place where the identities agree at both ends; only the middle is removed
    // or inserted, so views keep their delegates and a new search answer is not a model reset.
    const auto same = [](const SidebarRowData& a, const SidebarRowData& b) { return a.kind == b.kind && a.id == b.id; };
    const qsizetype oldCount = rows_.size(), newCount = rows.size();
    qsizetype head = 0;
    while (head < oldCount && head < newCount && same(rows_[head], rows[head]))
        ++head;
    // Bounding tail by what head left keeps a row from counting at both ends: from A to A A, head
    // is 1 and tail stays 0, so one row is inserted.
    qsizetype tail = 0;
    while (tail < oldCount - head && tail < newCount - head &&
           same(rows_[oldCount - 1 - tail], rows[newCount - 1 - tail]))
        ++tail;
    const qsizetype oldMiddle = oldCount - head - tail, newMiddle = newCount - head - tail;
    const auto update = [&](qsizetype at, SidebarRowData& row) {
        if (rows_[at] == row) return;
        rows_[at] = std::move(row);
        emit dataChanged(index(int(at)), index(int(at)));
    };
    // Head rows have the same position in both lists already; tail rows have it only after the
    // removal and insertion, at head + newMiddle, and so are updated last.
    for (qsizetype i = 0; i < head; ++i)
        update(i, rows[i]);
    if (oldMiddle > 0) {
        beginRemoveRows({}, int(head), int(head + oldMiddle - 1));
        rows_.remove(head, oldMiddle);
        endRemoveRows();
    }
    if (newMiddle > 0) {
        beginInsertRows({}, int(head), int(head + newMiddle - 1));
        rows_.insert(head, newMiddle, SidebarRowData{});
        for (qsizetype i = 0; i < newMiddle; ++i)
            rows_[head + i] = std::move(rows[head + i]);
        endInsertRows();
    }
    for (qsizetype i = 0; i < tail; ++i)
        update(head + newMiddle + i, rows[head + newMiddle + i]);
    if (oldCount != newCount) emit countChanged();
}

QStringList SidebarRows::titles() const {
    QStringList result;
    for (const auto& row : rows_)
        result << row.title;
    return result;
}

QVariantMap SidebarRows::row(int index) const {
    if (index < 0 || index >= rows_.size()) return {};
    QVariantMap result;
    const auto names = roleNames();
    for (auto it = names.begin(); it != names.end(); ++it)
        result.insert(QString::fromUtf8(it.value()), data(this->index(index), it.key()));
    return result;
}

} // namespace app
