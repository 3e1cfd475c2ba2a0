/*
 * Turns the host's list of model maps into rows with ready-made texts, and works out which row
 * stands for the menu as a whole. That face depends on the rows and on the selected id, so a
 * change of either one emits faceChanged. A row that is not available is listed but never counts
 * as chosen.
 */
#include "ZenthModelRow.h"

#include <QCoreApplication>
#include <QStringList>

namespace keltoui {

std::optional<QString> ZenthModelRow::regionText() const {
    if (!region || region->isEmpty()) return std::nullopt;
    const QString lower = region->toLower();
    if (lower == QLatin1String("eu")) return QStringLiteral("EU");
    if (lower == QLatin1String("us") || lower == QLatin1String("usa") || lower == QLatin1String("global"))
        return QStringLiteral("USA");
    return region->toUpper();
}

QString ZenthModelRow::label() const {
    if (!available) return QCoreApplication::translate("ZenthModel", "%1 · kommt bald").arg(name);
    QStringList details;
    if (via) details.append(*via);
    if (const auto text = regionText()) details.append(*text);
    // With name "M", via "Host" and region "eu" this gives "M · Host, EU"; without via it is "M ·
    // EU".
    return details.isEmpty() ? name : name + QStringLiteral(" · ") + details.join(QStringLiteral(", "));
}

std::optional<QString> ZenthModelRow::logo() const {
    // A vendor that is present decides alone: vendor "acme" with id "gpt-x" gets no logo, while
    // the same id without a vendor gets "openai".
    const QString key = vendor.value_or(id).toLower();
    const auto has = [&key](const char* word) { return key.contains(QLatin1String(word)); };
    if (has("anthropic") || has("claude")) return QStringLiteral("claude");
    if (has("openai") || has("gpt")) return QStringLiteral("openai");
    if (has("google") || has("gemini")) return QStringLiteral("gemini");
    return std::nullopt;
}

ZenthModelRow ZenthModelRow::fromMap(const QVariantMap& map) {
    const auto text = [&map](const char* key) -> std::optional<QString> {
        const QString value = map.value(QLatin1String(key)).toString();
        return value.isEmpty() ? std::nullopt : std::optional(value);
    };
    // The values are matched by position, so their order has to follow the members of
    // ZenthModelRow. A missing "available" reads as false.
    return {map.value(QStringLiteral("id")).toString(),
            map.value(QStringLiteral("name")).toString(),
            text("vendor"),
            text("via"),
            text("region"),
            map.value(QStringLiteral("available")).toBool()};
}

ZenthModelRows::ZenthModelRows(QObject* parent) : QAbstractListModel(parent) {}

void ZenthModelRows::setSource(const QVariantList& source) {
    if (source_ == source) return;
    source_ = source;
    QList<ZenthModelRow> next;
    for (const QVariant& entry : source)
        next.append(ZenthModelRow::fromMap(entry.toMap()));
    beginResetModel();
    rows_ = next;
    endResetModel();
    emit sourceChanged();
    emit faceChanged();
}

void ZenthModelRows::setSelected(const QString& id) {
    if (selected_ == id) return;
    selected_ = id;
    // The check mark leaves one row and lands on another, so the whole range is reported, but for
    // this role only.
    if (!rows_.isEmpty()) emit dataChanged(index(0), index(int(rows_.size()) - 1), {CheckedRole});
    emit selectedChanged();
    emit faceChanged();
}

int ZenthModelRows::availableCount() const {
    return int(std::count_if(rows_.begin(), rows_.end(), [](const auto& row) { return row.available; }));
}

// The pointer leads into rows_ and holds only until setSource() replaces them, so callers use it
// at once. With duplicate ids the first available row wins.
const ZenthModelRow* ZenthModelRows::face() const {
    for (const auto& row : rows_)
        if (row.available && row.id == selected_) return &row;
    return nullptr;
}

QString ZenthModelRows::faceLabel() const {
    const auto* row = face();
    return row ? row->label() : QString();
}

QString ZenthModelRows::faceLogo() const {
    const auto* row = face();
    return row ? row->logo().value_or(QString()) : QString();
}

int ZenthModelRows::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant ZenthModelRows::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_.size()) return {};
    const auto& row = rows_[index.row()];
    switch (role) {
    case IdRole: return row.id;
    case LabelRole: return row.label();
    case LogoRole: return row.logo().value_or(QString());
    case AvailableRole: return row.available;
    // Same condition as face(), so the checked row and the menu's face agree.
    case CheckedRole: return row.available && row.id == selected_;
    default: return {};
    }
}

QHash<int, QByteArray> ZenthModelRows::roleNames() const {
    return {{IdRole, "modelId"}, {LabelRole, "label"}, {LogoRole, "logo"}, {AvailableRole, "available"},
            {CheckedRole, "chosen"}};
}

QString ZenthModelRows::choice(int index) const {
    // An index outside the rows, such as -1, also leaves the choice as it is.
    if (index < 0 || index >= rows_.size() || !rows_[index].available) return selected_;
    return rows_[index].id;
}

} // namespace keltoui
