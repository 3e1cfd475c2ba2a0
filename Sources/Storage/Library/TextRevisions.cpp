#include "Storage/Library/TextRevisions.h"

#include "Sql/Value.h"

#include <QList>

namespace storage {

namespace {

struct Kept {
    qint64 id = 0;
    QString cause;
    std::optional<QString> before, after;
};

} // namespace

TextRevisions::TextRevisions(sql::Connection& db, QString cause, QDateTime now)
    : db_(db), cause_(std::move(cause)), now_(std::move(now)) {
    lastEarlierId_ = db_.fetchValue<qint64>(QStringLiteral(R"(SELECT coalesce(max("id"), 0) FROM "textRevision")"))
                         .value_or(0);
}

void TextRevisions::add(const QString& table, const QUuid& rowId, const QUuid& meetingId, const QString& column,
                        const std::optional<QString>& before, const std::optional<QString>& after) {
    db_.execute(QStringLiteral(R"(INSERT INTO "textRevision" ("cause", "meetingId", "tableName", "rowId", "columnName",
                                  "before", "after", "createdAt") VALUES (?, ?, ?, ?, ?, ?, ?, ?))"),
                sql::args(cause_, meetingId, table, rowId, column, before, after, now_));
    ++rows_;
    if (lastEarlierId_ > 0) meetings_.insert(meetingId);
}

void TextRevisions::finish() {
    if (lastEarlierId_ == 0 || meetings_.isEmpty()) return;
    QList<qint64> drop;
    for (const QUuid& meeting : std::as_const(meetings_)) {
        // Every kept copy of the meeting's lines, by line, oldest first: the earlier ones and the
        // one this correction added.
        QHash<QString, QList<Kept>> lines;
        db_.query(QStringLiteral(R"(SELECT "id", "cause", "tableName" || '.' || "columnName" || '.' || "rowId", "before",
                                    "after" FROM "textRevision" WHERE "meetingId" = ? ORDER BY "id")"),
                  sql::args(meeting), [&](const sql::Row& row) {
                      lines[row.get<QString>(2)].append({row.get<qint64>(0), row.get<QString>(1),
                                                         row.get<std::optional<QString>>(3),
                                                         row.get<std::optional<QString>>(4)});
                  });
        for (const QList<Kept>& line : std::as_const(lines)) {
            const Kept& added = line.last();
            if (added.id <= lastEarlierId_ || added.cause != cause_ || line.size() < 2) continue;
            // The line reads now as the added copy's former text said before this correction.
            for (qsizetype i = 0; i + 1 < line.size(); ++i) {
                const Kept& earlier = line[i];
                if (earlier.id > lastEarlierId_) continue;
                // A take-back goes newest first: once the added copy has turned the line back (or
                // found it changed), it never reads as their common corrected text again.
                const bool repeated = earlier.cause == cause_ && earlier.after == added.after;
                bool reachable = earlier.after == added.before;
                for (qsizetype j = 0; !reachable && j < line.size(); ++j)
                    reachable = j != i && line[j].before == earlier.after;
                if (repeated || !reachable) drop << earlier.id;
            }
        }
    }
    for (const qint64 id : std::as_const(drop))
        db_.execute(QStringLiteral(R"(DELETE FROM "textRevision" WHERE "id" = ?)"), sql::args(id));
    dropped_ += drop.size();
}

} // namespace storage
