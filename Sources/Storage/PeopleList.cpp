/*
 * Builds the list of contacts with their meeting count, open task count and latest meeting date,
 * either once or as an observation. Both entry points run the same query function, so they agree
 * on content and order. Meetings in the trash are left out of all three figures. The figures are
 * computed in memory from several queries on the connection passed in, then the list is sorted.
 */
#include "AppDatabase.h"
#include "Sql/Record.h"
#include "Sql/ValueObservation.h"

#include <QHash>
#include <algorithm>

namespace storage {

// The presence of the date is hashed next to its value, so a missing date and a present but
// default-constructed one feed different input.
size_t qHash(const PersonListItem& item, size_t seed) {
    return qHashMulti(seed, item.contact, item.meetingCount, item.openTaskCount,
                      item.lastMeetingAt.has_value(), item.lastMeetingAt.value_or(QDateTime()));
}

namespace {

QSet<QUuid> trashedMeetingIDs(sql::Connection& db) {
    const QList<QUuid> ids =
        db.fetchColumn<QUuid>(QStringLiteral("SELECT id FROM meeting WHERE deletedAt IS NOT NULL"));
    return QSet<QUuid>(ids.begin(), ids.end());
}

// Ordinal order of the Unicode scalar values of the NFC forms: locale- and case-sensitive by
// design (UTF-16 order would misplace characters beyond the BMP).
bool nameLess(const QString& a, const QString& b) {
    const QList<uint> x = a.normalized(QString::NormalizationForm_C).toUcs4();
    const QList<uint> y = b.normalized(QString::NormalizationForm_C).toUcs4();
    return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end());
}

} // namespace

// A set unites the four kinds of link, so a contact who both took part and spoke in a meeting
// counts it once.
QSet<QUuid> AppDatabase::meetingIDs(const QUuid& contactId, sql::Connection& db) {
    QSet<QUuid> ids;
    for (const char* query : {"SELECT meetingId FROM participant WHERE contactId = ?",
                              "SELECT meetingId FROM speaker WHERE contactId = ?",
                              "SELECT meetingId FROM mention WHERE contactId = ?",
                              "SELECT meetingId FROM actionItem WHERE assigneeContactId = ?"})
        for (const QUuid& id : db.fetchColumn<QUuid>(QString::fromLatin1(query), sql::args(contactId)))
            ids.insert(id);
    ids.subtract(trashedMeetingIDs(db));
    return ids;
}

QList<PersonListItem> AppDatabase::people(sql::Connection& db) {
    QHash<QUuid, QDateTime> startedAt;
    db.query(QStringLiteral("SELECT id, startedAt FROM meeting"), {}, [&](const sql::Row& row) {
        startedAt.insert(row.get<QUuid>(QStringLiteral("id")),
                         row.get<QDateTime>(QStringLiteral("startedAt")));
    });
    const QSet<QUuid> trashed = trashedMeetingIDs(db);

    QHash<QUuid, qint64> openTasks;
    db.query(QStringLiteral("SELECT meetingId, assigneeContactId FROM actionItem WHERE done = 0"), {},
             [&](const sql::Row& row) {
                 // Tasks of trashed meetings are skipped here because this count does not go
                 // through meetingIDs().
                 if (trashed.contains(row.get<QUuid>(QStringLiteral("meetingId")))) return;
                 // Unassigned tasks count for nobody. A first task creates its entry at 0 before
                 // the increment.
                 if (const auto assignee = row.get<std::optional<QUuid>>(QStringLiteral("assigneeContactId")))
                     ++openTasks[*assignee];
             });

    QList<PersonListItem> items;
    for (const Contact& contact : sql::fetchAllOf<Contact>(db)) {
        const QSet<QUuid> meetings = meetingIDs(contact.id, db);
        PersonListItem item{.contact = contact,
                            .meetingCount = meetings.size(),
                            .openTaskCount = openTasks.value(contact.id, 0),
                            .lastMeetingAt = std::nullopt};
        for (const QUuid& meeting : meetings) {
            const auto it = startedAt.constFind(meeting);
            // Keeps the maximum start: the set has no useful order, so each meeting is compared
            // with the best so far.
            if (it != startedAt.cend() && (!item.lastMeetingAt || *it > *item.lastMeetingAt))
                item.lastMeetingAt = *it;
        }
        items.append(std::move(item));
    }

    std::stable_sort(items.begin(), items.end(), [](const PersonListItem& a, const PersonListItem& b) {
        // True only when b alone is the user's own contact, which puts that contact last whatever
        // its dates.
        if (a.contact.isSelf != b.contact.isSelf) return b.contact.isSelf;
        // Latest meeting first, contacts without one after those with one: 3 May, 1 May, none.
        // Equal or both missing dates fall through to the name.
        if (a.lastMeetingAt != b.lastMeetingAt) {
            if (!a.lastMeetingAt) return false;
            if (!b.lastMeetingAt) return true;
            return *a.lastMeetingAt > *b.lastMeetingAt;
        }
        return nameLess(a.contact.name, b.contact.name);
    });
    return items;
}

QList<PersonListItem> AppDatabase::peopleList() {
    return writer().read([](sql::Connection& db) { return people(db); });
}

std::unique_ptr<sql::Observation>
AppDatabase::observePeople(std::function<void(const QList<PersonListItem>&)> onValue,
                           sql::Scheduler scheduler, std::function<void(std::exception_ptr)> onError) {
    return sql::observeDistinct<QList<PersonListItem>>(
        sharedWriter(), [](sql::Connection& db) { return people(db); }, std::move(scheduler),
        std::move(onValue), std::move(onError));
}

} // namespace storage
