#include "Sql/Record.h"
#include "Sql/ValueObservation.h"
#include "Storage/Database/AppDatabase.h"

#include <QHash>
#include <algorithm>
#include <numeric>

namespace storage {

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

} // namespace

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
    db.query(QStringLiteral("SELECT id, startedAt FROM meeting"), {},
             [&](const sql::Row& row) { startedAt.insert(row.get<QUuid>(0), row.get<QDateTime>(1)); });
    const QSet<QUuid> trashed = trashedMeetingIDs(db);

    QHash<QUuid, qint64> openTasks;
    db.query(QStringLiteral("SELECT meetingId, assigneeContactId FROM actionItem WHERE done = 0"), {},
             [&](const sql::Row& row) {
                 if (trashed.contains(row.get<QUuid>(0))) return;
                 if (const auto assignee = row.get<std::optional<QUuid>>(1)) ++openTasks[*assignee];
             });

    const QList<Contact> contacts = sql::fetchAllOf<Contact>(db);
    // Everyone's meetings in one pass over each table, not four reads per person. A reference
    // counts for a contact only when it holds the contact's id as the same 16 bytes, as the
    // lookup by bound id in meetingIDs() does.
    QHash<QByteArray, QSet<QUuid>> meetingsOf;
    meetingsOf.reserve(contacts.size());
    for (const Contact& contact : contacts)
        meetingsOf.insert(contact.id.toRfc4122(), {});
    for (const char* query : {"SELECT contactId, meetingId FROM participant",
                              "SELECT contactId, meetingId FROM speaker WHERE contactId IS NOT NULL",
                              "SELECT contactId, meetingId FROM mention",
                              "SELECT assigneeContactId, meetingId FROM actionItem "
                              "WHERE assigneeContactId IS NOT NULL"})
        db.query(QString::fromLatin1(query), {}, [&](const sql::Row& row) {
            const sql::Value contactId = row.value(0);
            const QByteArray* bytes = std::get_if<QByteArray>(&contactId);
            if (!bytes) return;
            const auto meetings = meetingsOf.find(*bytes);
            if (meetings == meetingsOf.end()) return;
            const QUuid meeting = row.get<QUuid>(1);
            if (!trashed.contains(meeting)) meetings->insert(meeting);
        });

    QList<PersonListItem> items;
    items.reserve(contacts.size());
    for (const Contact& contact : contacts) {
        const QSet<QUuid>& meetings = *meetingsOf.constFind(contact.id.toRfc4122());
        PersonListItem item{.contact = contact,
                            .meetingCount = meetings.size(),
                            .openTaskCount = openTasks.value(contact.id, 0),
                            .lastMeetingAt = std::nullopt};
        for (const QUuid& meeting : meetings) {
            const auto it = startedAt.constFind(meeting);
            if (it != startedAt.cend() && (!item.lastMeetingAt || *it > *item.lastMeetingAt))
                item.lastMeetingAt = *it;
        }
        items.append(std::move(item));
    }

    // The NFC code points of every name once, not twice per comparison.
    QList<QList<uint>> keys;
    keys.reserve(items.size());
    for (const PersonListItem& item : items)
        keys.append(item.contact.name.normalized(QString::NormalizationForm_C).toUcs4());
    QList<qsizetype> order(items.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](qsizetype i, qsizetype j) {
        const PersonListItem& a = items[i];
        const PersonListItem& b = items[j];
        if (a.contact.isSelf != b.contact.isSelf) return b.contact.isSelf;
        if (a.lastMeetingAt != b.lastMeetingAt) {
            if (!a.lastMeetingAt) return false;
            if (!b.lastMeetingAt) return true;
            return *a.lastMeetingAt > *b.lastMeetingAt;
        }
        return std::lexicographical_compare(keys[i].begin(), keys[i].end(), keys[j].begin(), keys[j].end());
    });
    QList<PersonListItem> sorted;
    sorted.reserve(items.size());
    for (const qsizetype i : order)
        sorted.append(std::move(items[i]));
    return sorted;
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
