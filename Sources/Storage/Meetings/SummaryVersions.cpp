/*
 * Stores a summary edited by the user and keeps each differing text it replaces as a version,
 * listed newest first. Saving a written summary goes through keepReplacedSummary as well, which
 * has to run before the meeting's UPDATE because it reads the old text and its edit mark from that
 * row.
 */
#include "Storage/Database/AppDatabase.h"
#include "Sql/Record.h"
#include "Support/TextBounds.h"

namespace storage {

void AppDatabase::editSummary(const QString& edited, const QUuid& meetingId,
                              const std::optional<SummaryItems>& items, const support::Clock& clock) {
    // Done once up front, so that the comparison with the old text, the stored row and the
    // mentions all use the same string.
    const QString markdown = support::longText(edited);
    const QDateTime now = clock.now();
    writer().write([&](sql::Connection& db) {
        // The user's text must not vanish unnoticed when the meeting was deleted meanwhile.
        keepReplacedSummary(markdown, meetingId, now, db);
        // Also for an unchanged text: saving marks the summary as the user's.
        db.execute(QStringLiteral("UPDATE meeting SET summaryMarkdown = ?, summaryEditedAt = ? WHERE id = ?"),
                   sql::args(markdown, now, meetingId));
        replaceMentions(meetingId, Mention::Target::summary, markdown, db);
        if (items) replaceSummaryItems(*items, meetingId, db);
    });
}

// Throws when the meeting is gone, which ends the caller's write before its UPDATE could match no
// row.
void AppDatabase::keepReplacedSummary(const QString& markdown, const QUuid& meetingId, const QDateTime& now,
                                      sql::Connection& db) {
    const std::optional<Meeting> meeting =
        sql::fetchOne<Meeting>(db, QStringLiteral("SELECT * FROM meeting WHERE id = ?"), sql::args(meetingId));
    if (!meeting) throw StorageError::meetingNotFound();
    // A first summary or an unchanged text leaves no version, so saving the same text twice adds
    // nothing. wasEdited describes the replaced text, not the new one.
    if (meeting->summaryMarkdown && *meeting->summaryMarkdown != markdown)
        sql::insert(db, SummaryVersion{.id = QUuid::createUuid(),
                                       .meetingId = meetingId,
                                       .markdown = *meeting->summaryMarkdown,
                                       .createdAt = now,
                                       .wasEdited = meeting->summaryEditedAt.has_value()});
}

QList<SummaryVersion> AppDatabase::summaryVersions(const QUuid& meetingId) {
    return writer().read([&](sql::Connection& db) {
        return sql::fetchAll<SummaryVersion>(
            db, QStringLiteral("SELECT * FROM summaryVersion WHERE meetingId = ? ORDER BY createdAt DESC"),
            sql::args(meetingId));
    });
}

} // namespace storage
