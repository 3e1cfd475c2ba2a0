#include "Storage/Database/AppDatabase.h"

namespace storage {

namespace {

// Hides the listed segments of the meeting that are not echo yet, remembering each as the
// user's exclusion. The ids travel as one bound JSON array.
void exclude(sql::Connection& db, const QList<QUuid>& segmentIds, const QUuid& meetingId) {
    const QList<QUuid> selected = db.fetchColumn<QUuid>(
        QStringLiteral("SELECT id FROM segment WHERE id IN (SELECT uuid_blob(value) FROM json_each(?)) "
                       "AND meetingId = ? AND isEcho = 0"),
        sql::args(sql::uuidList(segmentIds), meetingId));
    if (selected.isEmpty()) return;
    for (const QUuid& segmentId : selected)
        db.execute(
            QStringLiteral("INSERT OR IGNORE INTO excludedSegment (segmentId, meetingId) VALUES (?, ?)"),
            sql::args(segmentId, meetingId));
    db.execute(QStringLiteral(
                   "UPDATE segment SET isEcho = 1 WHERE id IN (SELECT uuid_blob(value) FROM json_each(?))"),
               sql::args(sql::uuidList(selected)));
}

} // namespace

void AppDatabase::excludeSegments(const QList<QUuid>& segmentIds, const QUuid& meetingId) {
    if (segmentIds.isEmpty()) return;
    writer().write([&](sql::Connection& db) { exclude(db, segmentIds, meetingId); });
}

void AppDatabase::excludeSpeaker(const QUuid& speakerId) {
    // One transaction, so the speaker never keeps its contact while its segments are hidden.
    writer().write([&](sql::Connection& db) {
        const std::optional<QUuid> meetingId = db.fetchValue<QUuid>(
            QStringLiteral("SELECT meetingId FROM speaker WHERE id = ?"), sql::args(speakerId));
        if (!meetingId) return;
        const QList<QUuid> segmentIds =
            db.fetchColumn<QUuid>(QStringLiteral("SELECT id FROM segment WHERE speakerId = ? AND isEcho = 0"),
                                  sql::args(speakerId));
        if (!segmentIds.isEmpty()) exclude(db, segmentIds, *meetingId);
        markSpeakerUnknown(speakerId, db);
    });
}

qint64 AppDatabase::excludedSegmentCount(const QUuid& meetingId) {
    return writer().read([&](sql::Connection& db) {
        // Joined with segment: a row whose segment is gone, or shown again by other means, is not counted.
        return db
            .fetchValue<qint64>(
                QStringLiteral("SELECT count(*) FROM excludedSegment e JOIN segment s ON s.id = "
                               "e.segmentId WHERE e.meetingId = ? AND s.isEcho = 1"),
                sql::args(meetingId))
            .value_or(0);
    });
}

void AppDatabase::includeExcludedSegments(const QUuid& meetingId) {
    writer().write([&](sql::Connection& db) {
        db.execute(QStringLiteral("UPDATE segment SET isEcho = 0 WHERE id IN "
                                  "(SELECT segmentId FROM excludedSegment WHERE meetingId = ?)"),
                   sql::args(meetingId));
        db.execute(QStringLiteral("DELETE FROM excludedSegment WHERE meetingId = ?"), sql::args(meetingId));
    });
}

} // namespace storage
