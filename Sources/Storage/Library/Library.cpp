/*
 * Builds the tree of areas, projects and tags with their meeting counts, and holds the writes that
 * change it. The one-off read and the observation both run the same free function, so they agree
 * on order and counts. Names pass through checkedName before a write starts, and the value it
 * returns is what gets stored. Siblings are ordered by sortIndex: creating an area or project
 * appends after the largest index, while a move renumbers the whole list from 0.
 */
#include "Storage/Library/Library.h"

#include "Sql/Record.h"
#include "Storage/Database/AppDatabase.h"
#include "Storage/Database/LibraryCollation.h"
#include "Storage/Database/NameCheck.h"

#include <QHash>
#include <QSet>
#include <mutex>

namespace storage {

namespace {

// scopeTitle in ScopeTemplate.cpp spells out the same separator itself, so both must change
// together for the titles to keep matching.
const QString pathSeparator = QStringLiteral(" \u203A ");

// Counts per key; meetings without the key are skipped.
void countInto(QHash<QUuid, qint64>& counts, const std::optional<QUuid>& key) {
    // A key seen for the first time starts at 0, because QHash value-initialises the entry that
    // operator[] creates.
    if (key) ++counts[*key];
}

// Five queries in the caller's read transaction; counting is done here so that ids stored in
// either UUID form compare alike.
LibraryStructure structure(sql::Connection& db) {
    QSet<QUuid> live;
    QHash<QUuid, qint64> perProject;
    QHash<QUuid, qint64> perArea;
    // Only the columns that count: an edit of a meeting's text does not rebuild the structure.
    db.query(QStringLiteral("SELECT id, projectId, areaId FROM meeting WHERE deletedAt IS NULL"), {},
             [&](const sql::Row& row) {
                 // The live ids are kept because a tag link says nothing about whether its meeting
                 // is in the trash. A meeting with both a project and an area is counted once in
                 // each of the two hashes.
                 live.insert(row.get<QUuid>(0));
                 countInto(perProject, row.get<std::optional<QUuid>>(1));
                 countInto(perArea, row.get<std::optional<QUuid>>(2));
             });

    QHash<QUuid, qint64> perTag;
    // Links of trashed meetings are still in the table, so they are left out here rather than in
    // the query.
    for (const MeetingTag& link : sql::fetchAllOf<MeetingTag>(db))
        if (live.contains(link.meetingId)) ++perTag[link.tagId];

    QHash<QUuid, QList<LibraryStructure::ProjectCount>> projectsOfArea;
    // The rows arrive sorted across all areas, and appending keeps that order within each area's
    // list.
    for (const Project& project :
         sql::fetchAll<Project>(db, QStringLiteral("SELECT * FROM project ORDER BY sortIndex, name")))
        projectsOfArea[project.areaId].append({project, perProject.value(project.id)});

    LibraryStructure result;
    // value() gives an empty list and 0 for an area that has no entry, so an area without projects
    // or meetings still gets its node.
    for (const Area& area :
         sql::fetchAll<Area>(db, QStringLiteral("SELECT * FROM area ORDER BY sortIndex, name")))
        result.areas.append({area, projectsOfArea.value(area.id), perArea.value(area.id)});

    // ORDER BY on the column uses the collation the column declares.
    for (const Tag& tag : sql::fetchAll<Tag>(db, QStringLiteral("SELECT * FROM tag ORDER BY name")))
        result.tags.append({tag, perTag.value(tag.id)});
    return result;
}

// `ids` with `moved` taken out and put before `before` (absent or not in the list: at the end).
QList<QUuid> reordered(QList<QUuid> ids, const QUuid& moved, const std::optional<QUuid>& before) {
    // Taking the id out first makes the position refer to the shortened list: with [A, B, C],
    // moving C before A leaves [A, B], finds A at 0 and gives [C, A, B]. If `before` is the moved
    // id itself, it is no longer found and the id goes to the end. An id that was not in the list
    // is inserted all the same.
    ids.removeAll(moved);
    const qsizetype position = before ? ids.indexOf(*before) : -1;
    ids.insert(position < 0 ? ids.size() : position, moved);
    return ids;
}

// Writes the positions 0 to n-1 in list order, which also removes gaps and ties left by earlier
// changes. It opens no write of its own, so callers run it in the same write that read the ids.
// The table name goes into the SQL text unquoted and has to be a fixed name, as it is in both
// callers.
void renumber(sql::Connection& db, const QString& table, const QList<QUuid>& ids) {
    const QString update = QStringLiteral("UPDATE %1 SET sortIndex = ? WHERE id = ?").arg(table);
    for (qsizetype i = 0; i < ids.size(); ++i)
        db.execute(update, sql::args(qint64(i), ids[i]));
}

// Shared by areas, projects and tags. An id without a row matches nothing in the UPDATE, which SQL
// does not treat as an error.
void rename(sql::DatabaseWriter& writer, const QString& table, const QUuid& id, const QString& to) {
    const QString name = checkedName(to);
    writer.write([&](sql::Connection& db) {
        db.execute(QStringLiteral("UPDATE %1 SET name = ? WHERE id = ?").arg(table), sql::args(name, id));
    });
}

// Issues only this one DELETE; rows that depend on the deleted one, such as an area's projects or
// a tag's links, are left to the database's own rules.
void deleteRow(sql::DatabaseWriter& writer, const QString& table, const QUuid& id) {
    writer.write([&](sql::Connection& db) {
        db.execute(QStringLiteral("DELETE FROM %1 WHERE id = ?").arg(table), sql::args(id));
    });
}

void setPinned(sql::DatabaseWriter& writer, const QString& table, bool pinned, const QUuid& id,
               const support::Clock& clock) {
    // An empty value is stored as NULL, which means not pinned. Pinning something already pinned
    // replaces the old time with the current one.
    const std::optional<QDateTime> pinnedAt = pinned ? std::optional(clock.now()) : std::nullopt;
    writer.write([&](sql::Connection& db) {
        db.execute(QStringLiteral("UPDATE %1 SET pinnedAt = ? WHERE id = ?").arg(table),
                   sql::args(pinnedAt, id));
    });
}

} // namespace

std::optional<QString> LibraryStructure::path(const QUuid& of) const {
    for (const AreaNode& node : areas)
        for (const ProjectCount& entry : node.projects)
            if (entry.project.id == of) return node.area.name + pathSeparator + entry.project.name;
    return std::nullopt;
}

std::optional<QString> LibraryStructure::path(const std::optional<QUuid>& project,
                                              const std::optional<QUuid>& area) const {
    // A project id that no area lists does not end the search: the lookup goes on to the area, so
    // a usable title can still come out.
    if (project)
        if (std::optional<QString> found = path(*project)) return found;
    if (area)
        for (const AreaNode& node : areas)
            if (node.area.id == *area) return node.area.name;
    return std::nullopt;
}

LibraryStructure AppDatabase::libraryStructure() {
    return writer().read(structure);
}

std::unique_ptr<sql::Observation>
AppDatabase::observeLibraryStructure(std::function<void(const LibraryStructure&)> onValue,
                                     sql::Scheduler scheduler,
                                     std::function<void(std::exception_ptr)> onError) {
    // Uses the same function as libraryStructure, so a subscriber sees the same order and counts
    // as a direct read.
    return sql::observeDistinct<LibraryStructure>(sharedWriter(), structure, std::move(scheduler),
                                                  std::move(onValue), std::move(onError));
}

Area AppDatabase::createArea(const QString& name) {
    // The index 0 is only a placeholder until the write below knows the largest one in use.
    Area area{
        .id = QUuid::createUuid(), .name = checkedName(name), .sortIndex = 0, .colorIndex = std::nullopt};
    return writer().write([&](sql::Connection& db) {
        // MAX over an empty table yields one row holding NULL, hence two layers of optional: the
        // first value_or covers no row, the second covers NULL. An empty table gives -1 + 1 = 0,
        // and indexes 0, 1 and 5 give 6. Reading and inserting in one write keeps another write
        // from taking the same index in between.
        area.sortIndex =
            db.fetchValue<std::optional<qint64>>(QStringLiteral("SELECT MAX(sortIndex) FROM area"))
                .value_or(std::nullopt)
                .value_or(-1) +
            1;
        sql::insert(db, area);
        return area;
    });
}

Project AppDatabase::createProject(const QString& name, const QUuid& areaId) {
    Project project{.id = QUuid::createUuid(),
                    .areaId = areaId,
                    .name = checkedName(name),
                    .sortIndex = 0,
                    .pinnedAt = std::nullopt};
    return writer().write([&](sql::Connection& db) {
        // Numbered within the area only, so the first project of each area gets 0 whatever the
        // other areas hold.
        project.sortIndex =
            db.fetchValue<std::optional<qint64>>(
                  QStringLiteral("SELECT MAX(sortIndex) FROM project WHERE areaId = ?"), sql::args(areaId))
                .value_or(std::nullopt)
                .value_or(-1) +
            1;
        sql::insert(db, project);
        return project;
    });
}

Tag AppDatabase::tag(const QString& named) {
    const QString name = checkedName(named);
    // Lookup and insert share one write, so two calls with the same name cannot both find nothing
    // and then both insert.
    return writer().write([&](sql::Connection& db) {
        // The column's own collation: a lookup that folds only ASCII would miss "Über" for
        // "über", and the insert would then fail on the unique index.
        const QString lookup = QStringLiteral("SELECT * FROM tag WHERE name = ? COLLATE %1")
                                   .arg(QLatin1String(LibraryCollation::name));
        if (std::optional<Tag> found = sql::fetchOne<Tag>(db, lookup, sql::args(name))) return *found;
        // The tenth tag is created when nine exist and gets 9 % 8 = 1. Deleting tags lowers the
        // count, so neighbouring tags may end up with the same colour.
        const qint64 count = db.fetchValue<qint64>(QStringLiteral("SELECT COUNT(*) FROM tag")).value_or(0);
        const Tag created{.id = QUuid::createUuid(), .name = name, .colorIndex = count % tagPaletteSize};
        sql::insert(db, created);
        return created;
    });
}

void AppDatabase::renameArea(const QUuid& areaId, const QString& to) {
    rename(writer(), QStringLiteral("area"), areaId, to);
}

void AppDatabase::renameProject(const QUuid& projectId, const QString& to) {
    rename(writer(), QStringLiteral("project"), projectId, to);
}

void AppDatabase::renameTag(const QUuid& tagId, const QString& to) {
    rename(writer(), QStringLiteral("tag"), tagId, to);
}

void AppDatabase::deleteArea(const QUuid& id) {
    deleteRow(writer(), QStringLiteral("area"), id);
}

void AppDatabase::deleteProject(const QUuid& id) {
    deleteRow(writer(), QStringLiteral("project"), id);
}

void AppDatabase::deleteTag(const QUuid& id) {
    deleteRow(writer(), QStringLiteral("tag"), id);
}

void AppDatabase::moveArea(const QUuid& id, const std::optional<QUuid>& before) {
    writer().write([&](sql::Connection& db) {
        const QList<QUuid> ids =
            db.fetchColumn<QUuid>(QStringLiteral("SELECT id FROM area ORDER BY sortIndex, name"));
        // An id that is not an area still takes a place in the list, but its UPDATE matches no
        // row; the other areas keep their order with a gap in the numbers.
        renumber(db, QStringLiteral("area"), reordered(ids, id, before));
    });
}

void AppDatabase::moveProject(const QUuid& id, const QUuid& toArea, const std::optional<QUuid>& before) {
    writer().write([&](sql::Connection& db) {
        db.execute(QStringLiteral("UPDATE project SET areaId = ? WHERE id = ?"), sql::args(toArea, id));
        // A meeting stores its own areaId beside its projectId, so it has to follow the project;
        // otherwise the area counts would still place it in the old area. Trashed meetings are
        // moved too, as the statement does not look at deletedAt.
        db.execute(QStringLiteral("UPDATE meeting SET areaId = ? WHERE projectId = ?"),
                   sql::args(toArea, id));
        // Only the target area is renumbered. The area the project left keeps its indexes with a
        // gap, which does not affect sorting.
        const QList<QUuid> ids = db.fetchColumn<QUuid>(
            QStringLiteral("SELECT id FROM project WHERE areaId = ? ORDER BY sortIndex, name"),
            sql::args(toArea));
        renumber(db, QStringLiteral("project"), reordered(ids, id, before));
    });
}

void AppDatabase::removeTag(const QUuid& tagId, const QUuid& meetingId) {
    writer().write([&](sql::Connection& db) {
        // Removes the link alone; the tag and the meeting stay, and a link that does not exist is
        // no error.
        db.execute(QStringLiteral("DELETE FROM meetingTag WHERE meetingId = ? AND tagId = ?"),
                   sql::args(meetingId, tagId));
    });
}

void AppDatabase::setPinnedOfMeeting(bool pinned, const QUuid& meetingId, const support::Clock& clock) {
    setPinned(writer(), QStringLiteral("meeting"), pinned, meetingId, clock);
}

void AppDatabase::setPinnedOfProject(bool pinned, const QUuid& projectId, const support::Clock& clock) {
    // pinnedAt is a field of Project and so part of LibraryStructure: pinning a project changes
    // the observed value, while pinning a meeting does not.
    setPinned(writer(), QStringLiteral("project"), pinned, projectId, clock);
}

QString AppDatabase::validName(const QString& name) {
    // The same check that creating and renaming apply, available without starting a write.
    return checkedName(name);
}

} // namespace storage
