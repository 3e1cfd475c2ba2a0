#include "App/Sources/Sidebar/SidebarRows.h"

namespace app {

int SidebarRows::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant SidebarRows::data(const QModelIndex& index, int role) const {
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
    }
    return {};
}

QHash<int, QByteArray> SidebarRows::roleNames() const {
    return {{KindRole, "kind"},         {RowIdRole, "rowId"},       {TitleRole, "title"},
            {SymbolRole, "symbol"},     {TintRole, "tint"},         {TrailingRole, "trailing"},
            {TagsRole, "tags"},         {WarningRole, "warning"},   {MutedRole, "muted"},
            {BadgeRole, "badge"},       {SelectedRole, "selected"}, {DisclosureRole, "disclosure"},
            {HelpRole, "help"},         {PinnedRole, "pinned"}};
}

void SidebarRows::setRows(QList<SidebarRowData> rows) {
    const bool sameIdentities = rows.size() == rows_.size() && [&] {
        for (qsizetype i = 0; i < rows.size(); ++i)
            if (rows[i].kind != rows_[i].kind || rows[i].id != rows_[i].id) return false;
        return true;
    }();
    if (!sameIdentities) {
        const bool countChanges = rows.size() != rows_.size();
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
        if (countChanges) emit countChanged();
        return;
    }
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows[i] == rows_[i]) continue;
        rows_[i] = std::move(rows[i]);
        emit dataChanged(index(int(i)), index(int(i)));
    }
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
