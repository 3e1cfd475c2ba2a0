/*
 * Turns the list of loaded meetings into a flat row list for QML, with all texts built in advance.
 * set() groups the meetings by month title, then compares the result with the rows on display: it
 * either appends the new rows or resets the model. rowOf() makes each row, data() only hands out
 * what was stored, and groups() rebuilds the sections from the finished rows. Both rely on set()
 * as the one place where rows_ and lastLoaded_ change, so that a section's rows stay next to each
 * other.
 */
#include "App/Sources/History/HistoryItemsModel.h"

#include "App/Sources/History/HistoryRowText.h"
#include "App/Sources/LibraryViews/MeetingFormat.h"

namespace app {

int HistoryItemsModel::rowCount(const QModelIndex& parent) const {
    // A flat list: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant HistoryItemsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_.size()) return {};
    const Row& row = rows_.at(index.row());
    switch (role) {
    case meetingIdRole:
        return row.id.toString(QUuid::WithoutBraces);
    case sectionRole:
        return row.section;
    case dayRole:
        return row.day;
    case titleRole:
        return row.title;
    case detailRole:
        return row.detail;
    case hasSnippetRole:
        return row.hasSnippet;
    case runsRole:
        return row.runs;
    case tagsRole:
        return row.tags;
    case lastRole:
        // Compared on request rather than stored in the row, because the answer moves to another
        // row whenever a page is added.
        return row.id == lastLoaded_;
    default:
        return {};
    }
}

QHash<int, QByteArray> HistoryItemsModel::roleNames() const {
    return {{meetingIdRole, "meetingId"}, {sectionRole, "section"},   {dayRole, "day"},
            {titleRole, "title"},         {detailRole, "detail"},     {hasSnippetRole, "hasSnippet"},
            {runsRole, "runs"},           {tagsRole, "tags"},         {lastRole, "isLastLoaded"}};
}

HistoryItemsModel::Row HistoryItemsModel::rowOf(const storage::MeetingListItem& item, const QString& section,
                                                const QHash<QUuid, QString>& snippets) const {
    Row row;
    row.id = item.meeting->id;
    row.section = section;
    row.day = MeetingFormat::day(item.meeting->startedAt);
    row.title = HistoryRowText::title(item.meeting->title);
    row.detail = HistoryRowText::detail(item);
    // An id without an entry leaves hasSnippet false and runs empty; an entry with an empty text
    // still sets hasSnippet.
    if (const auto it = snippets.constFind(item.meeting->id); it != snippets.constEnd()) {
        row.hasSnippet = true;
        for (const auto& run : HistoryRowText::highlighted(*it))
            row.runs.append(QVariantMap{{QStringLiteral("text"), run.text}, {QStringLiteral("hit"), run.hit}});
    }
    for (const auto& tag : item.tags)
        row.tags.append(QVariantMap{{QStringLiteral("name"), tag.name}, {QStringLiteral("colorIndex"), tag.colorIndex}});
    return row;
}

void HistoryItemsModel::set(const QList<storage::MeetingListItem>& items, const QHash<QUuid, QString>& snippets,
                            bool grown) {
    // Sections in the order their titles first occur; each keeps its meetings in list order.
    QList<QString> order;
    // Holds indices into `items`, not copies. With the months May, April, May, `order` becomes
    // [May, April] and `placed` becomes (May, 0), (May, 2), (April, 1).
    QHash<QString, QList<qsizetype>> members;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QString title = MeetingFormat::monthYear(items.at(i).meeting->startedAt);
        auto it = members.find(title);
        if (it == members.end()) {
            order.append(title);
            // insert() returns the iterator to the new entry, so the append below works for found
            // and new titles alike.
            it = members.insert(title, {});
        }
        it->append(i);
    }
    QList<QPair<QString, qsizetype>> placed;
    placed.reserve(items.size());
    for (const QString& title : order)
        for (const qsizetype i : members.value(title))
            placed.append({title, i});

    const QUuid previousLast = lastLoaded_;
    // The last meeting in list order, which grouping may place above the last row: in the example
    // May, April, May it is item 2, shown in row 1. Set before any model signal, since a view may
    // read lastRole while it handles one.
    lastLoaded_ = items.isEmpty() ? QUuid() : items.constLast().meeting->id;

    // Rows already shown stay when the new list only adds rows after them (the next page).
    bool extends = grown && !rows_.isEmpty() && placed.size() >= rows_.size();
    // Each old row must keep its position, id and section. With May and April shown, a further May
    // meeting would land in row 1 where April is, so the rows are reset instead.
    for (qsizetype i = 0; extends && i < rows_.size(); ++i)
        extends = rows_.at(i).id == items.at(placed.at(i).second).meeting->id &&
                  rows_.at(i).section == placed.at(i).first;
    if (extends) {
        if (placed.size() > rows_.size()) {
            // The last row number is inclusive: growing from 3 to 5 rows announces 3 to 4.
            beginInsertRows({}, int(rows_.size()), int(placed.size() - 1));
            for (qsizetype i = rows_.size(); i < placed.size(); ++i)
                rows_.append(rowOf(items.at(placed.at(i).second), placed.at(i).first, snippets));
            endInsertRows();
        }
        // The row that was last keeps its stored values but its lastRole turns false, which a view
        // learns only through dataChanged.
        for (qsizetype i = 0; i < rows_.size(); ++i)
            if (rows_.at(i).id == previousLast && previousLast != lastLoaded_)
                emit dataChanged(index(int(i)), index(int(i)), {lastRole});
        return;
    }
    beginResetModel();
    rows_.clear();
    rows_.reserve(placed.size());
    for (const auto& [title, i] : placed)
        rows_.append(rowOf(items.at(i), title, snippets));
    endResetModel();
}

QList<QPair<QString, QList<QUuid>>> HistoryItemsModel::groups() const {
    QList<QPair<QString, QList<QUuid>>> out;
    for (const Row& row : rows_) {
        // Looking at the last group alone is enough, because set() places a section's rows one
        // after another.
        if (out.isEmpty() || out.constLast().first != row.section) out.append({row.section, {}});
        out.last().second.append(row.id);
    }
    return out;
}

} // namespace app
