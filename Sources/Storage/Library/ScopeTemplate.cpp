/*
 * Finds the template that applies to a meeting, and the meetings and title that belong to a scope.
 * A scope is passed as a bare id that may be an area's or a project's, so the queries try both
 * kinds instead of asking which it is. Each public method does its work in one read or write,
 * handing the connection on to helpers so that they see the same state.
 */
#include "Storage/Library/ScopeTemplate.h"

#include "Sql/Record.h"
#include "Storage/Database/AppDatabase.h"

namespace storage {

namespace {

// Empty when the scope has no preset row.
std::optional<QUuid> presetOf(sql::Connection& db, const QUuid& scopeId) {
    return db.fetchValue<QUuid>(QStringLiteral("SELECT templateId FROM scopeTemplate WHERE scopeId = ?"),
                                sql::args(scopeId));
}

} // namespace

std::optional<QUuid> AppDatabase::scopeTemplateId(const QUuid& scopeId) {
    return writer().read([&](sql::Connection& db) { return presetOf(db, scopeId); });
}

void AppDatabase::setScopeTemplate(const std::optional<QUuid>& templateId, const QUuid& scopeId) {
    writer().write([&](sql::Connection& db) {
        // Without a template the row is deleted, so templateId goes on to the next scope in the
        // chain.
        if (templateId)
            sql::save(db, ScopeTemplate{.scopeId = scopeId, .templateId = *templateId});
        else
            db.execute(QStringLiteral("DELETE FROM scopeTemplate WHERE scopeId = ?"), sql::args(scopeId));
    });
}

std::optional<QUuid> AppDatabase::templateId(const QUuid& forMeeting) {
    return writer().read([&](sql::Connection& db) -> std::optional<QUuid> {
        const std::optional<Meeting> meeting = sql::fetchOne<Meeting>(
            db, QStringLiteral("SELECT * FROM meeting WHERE id = ?"), sql::args(forMeeting));
        if (!meeting) return std::nullopt;
        // A template set on the meeting itself beats any preset.
        if (meeting->templateId) return meeting->templateId;
        // The most specific preset wins: the project's before its area's.
        for (const QUuid& scopeId : chain(forMeeting, db))
            if (const std::optional<QUuid> preset = presetOf(db, scopeId)) return preset;
        return std::nullopt;
    });
}

QList<QUuid> AppDatabase::meetingIdsWithContact(const QUuid& contactId) {
    return writer().read([&](sql::Connection& db) {
        // EXISTS rather than a join returns a meeting once, even if the contact is both a
        // participant and a speaker in it. The id is bound twice, once for each placeholder.
        return db.fetchColumn<QUuid>(
            QStringLiteral(
                "SELECT m.id FROM meeting m WHERE m.deletedAt IS NULL AND (\n"
                "    EXISTS (SELECT 1 FROM participant p WHERE p.meetingId = m.id AND p.contactId = ?)\n"
                "    OR EXISTS (SELECT 1 FROM speaker s WHERE s.meetingId = m.id AND s.contactId = ?))\n"
                "ORDER BY m.startedAt DESC"),
            sql::args(contactId, contactId));
    });
}

QSet<QUuid> AppDatabase::meetingIdsInScope(const QUuid& scopeId) {
    // A scope is always given here, so the result is always present and value_or merely unwraps
    // it.
    return writer().read(
        [&](sql::Connection& db) { return meetingIdsInScope(scopeId, db).value_or(QSet<QUuid>{}); });
}

std::optional<QSet<QUuid>> AppDatabase::meetingIdsInScope(const std::optional<QUuid>& scopeId,
                                                          sql::Connection& db) {
    // No scope gives no set at all, which differs from an empty set: that one means the scope
    // holds no meetings.
    if (!scopeId) return std::nullopt;
    // For an area, this adds meetings filed under its projects even if their own areaId says
    // otherwise. For a project's id the list is empty and the projectId comparison finds the
    // meetings.
    const QList<QUuid> projectIds =
        db.fetchColumn<QUuid>(QStringLiteral("SELECT id FROM project WHERE areaId = ?"), sql::args(*scopeId));
    // Trashed meetings count: callers that care filter them themselves.
    const QList<QUuid> ids =
        db.fetchColumn<QUuid>(QStringLiteral("SELECT id FROM meeting WHERE projectId = ? OR areaId = ? "
                                             "OR projectId IN (SELECT uuid_blob(value) FROM json_each(?))"),
                              sql::args(*scopeId, *scopeId, sql::uuidList(projectIds)));
    return QSet<QUuid>(ids.begin(), ids.end());
}

std::optional<QString> AppDatabase::scopeTitle(const QUuid& scopeId) {
    return writer().read([&](sql::Connection& db) -> std::optional<QString> {
        if (const std::optional<QString> area = db.fetchValue<QString>(
                QStringLiteral("SELECT name FROM area WHERE id = ?"), sql::args(scopeId)))
            return area;
        const std::optional<Project> project = sql::fetchOne<Project>(
            db, QStringLiteral("SELECT * FROM project WHERE id = ?"), sql::args(scopeId));
        // The id belongs to neither an area nor a project.
        if (!project) return std::nullopt;
        const std::optional<QString> areaName = db.fetchValue<QString>(
            QStringLiteral("SELECT name FROM area WHERE id = ?"), sql::args(project->areaId));
        // Matches the form of LibraryStructure::path, such as "Work › Budget", but falls back to
        // the project's name alone if its area has no row.
        return areaName ? *areaName + QStringLiteral(" \u203A ") + project->name : project->name;
    });
}

} // namespace storage
