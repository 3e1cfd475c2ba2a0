#include "Sql/Record.h"
#include "Storage/Database/AppDatabase.h"
#include "Support/TextBounds.h"

namespace storage {

void AppDatabase::saveSummary(const QString& markdown, const std::optional<QUuid>& templateId,
                              const QUuid& meetingId, const std::optional<SummaryItems>& items,
                              const support::Clock& clock) {
    writer().write([&](sql::Connection& db) {
        // A summary that finds no meeting would be lost without a word; the caller must learn it.
        keepReplacedSummary(markdown, meetingId, clock.now(), db);
        // A freshly written summary is never marked as edited, and a missing template unlinks.
        db.execute(
            QStringLiteral("UPDATE meeting SET summaryMarkdown = ?, templateId = ?, summaryEditedAt = NULL "
                           "WHERE id = ?"),
            sql::args(markdown, templateId, meetingId));
        replaceMentions(meetingId, Mention::Target::summary, markdown, db);
        if (items) replaceSummaryItems(*items, meetingId, db);
    });
}

void AppDatabase::saveGeneratedSummary(const QString& markdown, const std::optional<QUuid>& templateId,
                                       const QUuid& meetingId, const SummaryItems& items,
                                       const QString& detail, const std::optional<QString>& title,
                                       const support::Clock& clock) {
    writer().write([&](sql::Connection& db) {
        // One transaction, so that a stored summary always comes with its level and title and a
        // caller that learns of a failure finds the meeting as it was.
        keepReplacedSummary(markdown, meetingId, clock.now(), db);
        db.execute(
            QStringLiteral("UPDATE meeting SET summaryMarkdown = ?, templateId = ?, summaryEditedAt = NULL, "
                           "summaryDetail = ? WHERE id = ?"),
            sql::args(markdown, templateId, detail, meetingId));
        replaceMentions(meetingId, Mention::Target::summary, markdown, db);
        replaceSummaryItems(items, meetingId, db);
        if (!title) return;
        const std::optional<Meeting> meeting = sql::fetchOne<Meeting>(
            db, QStringLiteral("SELECT * FROM meeting WHERE id = ?"), sql::args(meetingId));
        if (meeting && (meeting->titleGenerated || meeting->title.trimmed().isEmpty()))
            db.execute(QStringLiteral("UPDATE meeting SET title = ?, titleGenerated = 1 WHERE id = ?"),
                       sql::args(support::oneLine(*title), meetingId));
    });
}

void AppDatabase::assignToProject(const QUuid& meetingId, const std::optional<QUuid>& toProject) {
    writer().write([&](sql::Connection& db) {
        // The area is copied now; moving the project later carries its meetings along.
        std::optional<QUuid> areaId;
        if (toProject)
            areaId = db.fetchValue<QUuid>(QStringLiteral("SELECT areaId FROM project WHERE id = ?"),
                                          sql::args(*toProject));
        db.execute(QStringLiteral("UPDATE meeting SET projectId = ?, areaId = ? WHERE id = ?"),
                   sql::args(toProject, areaId, meetingId));
    });
}

void AppDatabase::assignToArea(const QUuid& meetingId, const QUuid& toArea) {
    writer().write([&](sql::Connection& db) {
        db.execute(QStringLiteral("UPDATE meeting SET projectId = NULL, areaId = ? WHERE id = ?"),
                   sql::args(toArea, meetingId));
    });
}

void AppDatabase::save(const Area& entered) {
    Area area = entered;
    area.name = support::oneLine(area.name);
    writer().write([&](sql::Connection& db) { sql::save(db, area); });
}

void AppDatabase::save(const Project& entered) {
    Project project = entered;
    project.name = support::oneLine(project.name);
    writer().write([&](sql::Connection& db) { sql::save(db, project); });
}

void AppDatabase::save(const Tag& entered) {
    Tag tag = entered;
    tag.name = support::oneLine(tag.name);
    writer().write([&](sql::Connection& db) { sql::save(db, tag); });
}

} // namespace storage
