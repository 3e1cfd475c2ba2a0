/*
 * Cleans stored segment texts and folds duplicate speakers, mixing SQL with C++ logic. Both
 * functions collect their rows in memory first and write afterwards, so no query is still stepping
 * through a table being changed.
 */
#include "Storage/Database/MigrationFixes.h"

#include "Sql/Connection.h"
#include "Storage/Database/FillerFilter.h"

#include <vector>

namespace storage::migrationfixes {

// Ids are bound as read, so a row whose id another writer stored as text is still found.
void removeFillerWords(sql::Connection& c) {
    struct Segment {
        sql::Value id;
        QString text;
    };
    std::vector<Segment> segments;
    c.query(QStringLiteral("SELECT id, text FROM segment"), {}, [&](const sql::Row& row) {
        segments.push_back({row.value(0), row.get<QString>(1)});
    });
    for (const Segment& segment : segments) {
        // No language is passed, so the sounds of all languages are removed, whatever the
        // segment's own language column says.
        const QString cleaned = FillerFilter::apply(segment.text);
        if (cleaned == segment.text) continue;
        c.execute(QStringLiteral("UPDATE segment SET text = ? WHERE id = ?"), {cleaned, segment.id});
    }
}

// All groups are read before any row changes, since the changes alter the groups.
void mergeSameSpeakers(sql::Connection& c) {
    std::vector<sql::Arguments> groups;
    c.query(QStringLiteral("SELECT meetingId, trackKind, contactId FROM speaker WHERE contactId IS NOT NULL\n"
                           "GROUP BY meetingId, trackKind, contactId HAVING COUNT(*) > 1"),
            {}, [&](const sql::Row& row) {
                groups.push_back({row.value(0), row.value(1), row.value(2)});
            });
    for (const sql::Arguments& group : groups) {
        const QList<sql::Value> ids = c.fetchColumn<sql::Value>(
            QStringLiteral("SELECT id FROM speaker WHERE meetingId = ? AND trackKind = ? AND contactId = ? "
                           "ORDER BY label"),
            group);
        // Starts at 1 because the first id is kept: with labels A, B and C, the segments of B and
        // C move to A.
        for (qsizetype i = 1; i < ids.size(); ++i) {
            // Segments move before the delete: under enforced foreign keys, ON DELETE SET NULL
            // would clear speakerId and leave this update nothing to match.
            c.execute(QStringLiteral("UPDATE segment SET speakerId = ? WHERE speakerId = ?"),
                      {ids.first(), ids[i]});
            c.execute(QStringLiteral("DELETE FROM speaker WHERE id = ?"), {ids[i]});
        }
    }
}

} // namespace storage::migrationfixes
