#include "Storage/Library/TextRevisions.h"

#include "Sql/Value.h"

namespace storage {

TextRevisions::TextRevisions(sql::Connection& db, QString cause, QDateTime now)
    : db_(db), cause_(std::move(cause)), now_(std::move(now)) {}

void TextRevisions::add(const QString& table, const QUuid& rowId, const QUuid& meetingId, const QString& column,
                        const std::optional<QString>& before, const std::optional<QString>& after) {
    db_.execute(QStringLiteral(R"(INSERT INTO "textRevision" ("cause", "meetingId", "tableName", "rowId", "columnName",
                                  "before", "after", "createdAt") VALUES (?, ?, ?, ?, ?, ?, ?, ?))"),
                sql::args(cause_, meetingId, table, rowId, column, before, after, now_));
    ++rows_;
}

} // namespace storage
