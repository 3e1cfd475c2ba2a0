#include "SettingsSidebarModel.h"

#include "SettingsHighlight.h"
#include "SettingsPanes.h"
#include "Support/TextTrimming.h"

namespace keltoui {

SettingsSidebarModel::SettingsSidebarModel(QObject* parent) : QAbstractListModel(parent) {
    setPanes(&SettingsPanes::shared());
}

void SettingsSidebarModel::setPanes(SettingsPanes* panes) {
    if (panes_) disconnect(panes_, nullptr, this, nullptr);
    panes_ = panes;
    if (panes_) connect(panes_, &SettingsPanes::changed, this, &SettingsSidebarModel::rebuild);
    rebuild();
}

SettingsHighlight& SettingsSidebarModel::highlight() const {
    return highlight_ ? *highlight_ : SettingsHighlight::shared();
}

SettingsAreaNames SettingsSidebarModel::names() const {
    return panes_ ? panes_->names() : SettingsAreaNames::veskara();
}

void SettingsSidebarModel::setQuery(const QString& query) {
    if (query_ == query) return;
    query_ = query;
    rebuild();
    emit queryChanged();
}

void SettingsSidebarModel::setSelection(std::optional<SettingsArea> area) {
    if (selection_ == area) return;
    selection_ = area;
    if (!rows_.isEmpty()) emit dataChanged(index(0), index(int(rows_.size()) - 1), {SelectedRole});
    emit selectionChanged();
}

void SettingsSidebarModel::setSelectionText(const QString& raw) {
    setSelection(fromString(raw, std::type_identity<SettingsArea>{}));
}

void SettingsSidebarModel::setHasFooter(bool hasFooter) {
    if (hasFooter_ == hasFooter) return;
    hasFooter_ = hasFooter;
    rebuild();
    emit hasFooterChanged();
}

bool SettingsSidebarModel::searching() const {
    return !support::trimmedBlanks(query_).isEmpty();
}

QList<QList<SettingsArea>> SettingsSidebarModel::visibleGroups() const {
    QList<QList<SettingsArea>> groups;
    for (const auto& group : settingsAreaGroups()) {
        QList<SettingsArea> shown;
        for (const SettingsArea area : group)
            if (!(hasFooter_ && area == SettingsArea::account)) shown << area;
        if (!shown.isEmpty()) groups << shown;
    }
    return groups;
}

QList<SettingsSearchEntry> SettingsSidebarModel::results() const {
    QList<SettingsSearchEntry> entries = SettingsSearchEntry::shared();
    if (panes_) entries << panes_->entries();
    // The untrimmed query: only its words count.
    QList<SettingsSearchEntry> found = SettingsSearchEntry::results(query_, entries, names());
    // Until a pane holds the row an entry names, the entry leads nowhere.
    if (panes_) found.removeIf([this](const SettingsSearchEntry& entry) { return !panes_->reaches(entry); });
    return found;
}

void SettingsSidebarModel::rebuild() {
    const SettingsAreaNames names = this->names();
    beginResetModel();
    rows_.clear();
    results_.clear();
    if (!searching()) {
        bool first = true;
        for (const auto& group : visibleGroups()) {
            for (qsizetype i = 0; i < group.size(); ++i)
                rows_ << Row{false,
                             group[i],
                             names.title(group[i]),
                             QString(),
                             names.symbol(group[i]),
                             !first && i == 0,
                             std::nullopt};
            first = false;
        }
    } else {
        results_ = results();
        for (const auto& entry : results_) {
            const QString areaTitle = names.title(entry.area);
            rows_ << Row{true,
                         entry.area,
                         entry.title,
                         areaTitle != entry.title ? areaTitle : QString(),
                         names.symbol(entry.area),
                         false,
                         entry.anchor};
        }
    }
    endResetModel();
    emit rowsChanged();
}

void SettingsSidebarModel::move(int step) {
    if (!selection_) return;
    QList<SettingsArea> all;
    for (const auto& group : settingsAreaGroups())
        all << group;
    const qsizetype at = all.indexOf(*selection_);
    if (at < 0) return;
    setSelection(all[std::clamp<qsizetype>(at + step, 0, all.size() - 1)]);
}

void SettingsSidebarModel::jump(const SettingsSearchEntry& entry) {
    setSelection(entry.area);
    highlight().flash(entry.anchor);
}

void SettingsSidebarModel::submitQuery() {
    // Computed anew, as the list is, so Return always answers the text in the field.
    const QList<SettingsSearchEntry> found = results();
    if (found.isEmpty()) return;
    jump(found.front());
}

void SettingsSidebarModel::activate(int row) {
    if (row < 0 || row >= rows_.size()) return;
    const Row& chosen = rows_[row];
    if (!chosen.result) {
        setSelection(chosen.area);
        return;
    }
    jump(results_[row]);
}

int SettingsSidebarModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant SettingsSidebarModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_.size()) return {};
    const Row& row = rows_[index.row()];
    switch (role) {
    case KindRole:
        return row.result ? QStringLiteral("result") : QStringLiteral("area");
    case AreaRole:
        return toString(row.area);
    case Qt::DisplayRole:
    case TitleRole:
        return row.title;
    case SubtitleRole:
        return row.subtitle;
    case SymbolRole:
        return row.symbol;
    case SelectedRole:
        return selection_ == row.area;
    case GapBeforeRole:
        return row.gapBefore;
    case AnchorRole:
        return row.anchor.value_or(QString());
    }
    return {};
}

QHash<int, QByteArray> SettingsSidebarModel::roleNames() const {
    return {{KindRole, "kind"},           {AreaRole, "area"},     {TitleRole, "title"},
            {SubtitleRole, "subtitle"},   {SymbolRole, "symbol"}, {SelectedRole, "selected"},
            {GapBeforeRole, "gapBefore"}, {AnchorRole, "anchor"}};
}

} // namespace keltoui
