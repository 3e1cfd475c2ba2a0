#include "Storage/Database/AppDatabase.h"
#include "Support/TextBounds.h"

namespace storage {

void AppDatabase::editSegmentText(const QUuid& segmentId, const QString& to) {
    // QString::trimmed drops every Unicode white space and line break; a segment is never emptied.
    const QString text = support::longText(to).trimmed();
    if (text.isEmpty()) return;
    writer().write([&](sql::Connection& db) {
        db.execute(QStringLiteral("UPDATE segment SET text = ? WHERE id = ?"), sql::args(text, segmentId));
    });
}

void AppDatabase::moveSegment(const QUuid& segmentId, const QUuid& toSpeaker) {
    writer().write([&](sql::Connection& db) {
        // Only a speaker of the segment's own meeting takes it; the tracks need not match. Named
        // parameters bind by first appearance: :speaker, then :segment.
        db.execute(QStringLiteral("UPDATE segment SET speakerId = :speaker WHERE id = :segment\n"
                                  "  AND meetingId = (SELECT meetingId FROM speaker WHERE id = :speaker)"),
                   sql::args(toSpeaker, segmentId));
    });
}

} // namespace storage
