/*
 * Keeps a trash of meetings, where a meeting is in the trash exactly while its deletedAt is not
 * NULL. Moving and restoring only set or clear that date and leave the row in place. Purging and
 * permanent deletion remove rows, and both return the meetings as they were read just before,
 * within the same write.
 */
#include "Sql/Record.h"
#include "Sql/ValueObservation.h"
#include "Storage/Database/AppDatabase.h"

namespace storage {

namespace {

// Shared by the one-time read and the observation, so both give the same list: latest deletion
// first.
QList<Meeting> trashed(sql::Connection& db) {
    return sql::fetchAll<Meeting>(
        db, QStringLiteral("SELECT * FROM meeting WHERE deletedAt IS NOT NULL ORDER BY deletedAt DESC"));
}

} // namespace

// Calling this for a meeting already in the trash replaces its date, so its retention period
// starts again. An unknown id matches no row and changes nothing.
void AppDatabase::moveToTrash(const QUuid& meetingId, const QDateTime& at) {
    writer().write([&](sql::Connection& db) {
        db.execute(QStringLiteral("UPDATE meeting SET deletedAt = ? WHERE id = ?"), sql::args(at, meetingId));
    });
}

void AppDatabase::restoreFromTrash(const QUuid& meetingId) {
    writer().write([&](sql::Connection& db) {
        db.execute(QStringLiteral("UPDATE meeting SET deletedAt = NULL WHERE id = ?"), sql::args(meetingId));
    });
}

QList<Meeting> AppDatabase::trashedMeetings() {
    return writer().read([](sql::Connection& db) { return trashed(db); });
}

std::unique_ptr<sql::Observation>
AppDatabase::observeTrash(std::function<void(const QList<Meeting>&)> onValue, sql::Scheduler scheduler,
                          std::function<void(std::exception_ptr)> onError) {
    return sql::observeDistinct<QList<Meeting>>(
        sharedWriter(), [](sql::Connection& db) { return trashed(db); }, std::move(scheduler),
        std::move(onValue), std::move(onError));
}

QList<Meeting> AppDatabase::purgeTrash(bool everything, const QDateTime& now) {
    // 86'400 is the seconds of a day. Widening to qint64 first keeps the product out of int range
    // limits. The comparison below is strict, so a meeting deleted exactly at the cutoff stays;
    // with `everything` the cutoff is not used.
    const QDateTime cutoff = now.addSecs(-qint64(trashRetentionDays) * 86'400);
    return writer().write([&](sql::Connection& db) {
        // Stored dates are fixed-width UTC text, so the text comparison orders by time.
        const QList<Meeting> expired =
            everything
                ? sql::fetchAll<Meeting>(db,
                                         QStringLiteral("SELECT * FROM meeting WHERE deletedAt IS NOT NULL"))
                : sql::fetchAll<Meeting>(
                      db,
                      QStringLiteral("SELECT * FROM meeting WHERE deletedAt IS NOT NULL AND deletedAt < ?"),
                      sql::args(cutoff));
        // Deletes by the ids just read rather than by repeating the condition, so the returned
        // list names the very rows that were removed.
        for (const Meeting& meeting : expired)
            db.execute(QStringLiteral("DELETE FROM meeting WHERE id = ?"), sql::args(meeting.id));
        return expired;
    });
}

// Does not look at deletedAt, so it also removes a meeting that was never in the trash. An unknown
// id gives nothing.
std::optional<Meeting> AppDatabase::deletePermanently(const QUuid& meetingId) {
    return writer().write([&](sql::Connection& db) {
        const std::optional<Meeting> meeting = sql::fetchOne<Meeting>(
            db, QStringLiteral("SELECT * FROM meeting WHERE id = ?"), sql::args(meetingId));
        if (meeting) db.execute(QStringLiteral("DELETE FROM meeting WHERE id = ?"), sql::args(meetingId));
        return meeting;
    });
}

} // namespace storage
