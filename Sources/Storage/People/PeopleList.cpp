/*
 * Builds the list of people with their meeting count, open tasks and latest meeting. Each meeting
 * gets a small number, each contact collects the numbers of the meetings that refer to it, and
 * these lists are then reduced to counts and dates before sorting. Trashed meetings are left out
 * throughout. The one-off read and the observation run the same query function, so they agree on
 * content and order. The lookup of a single contact's meetings follows the same counting rules
 * with its own queries.
 */
#include "Sql/Record.h"
#include "Sql/ValueObservation.h"
#include "Storage/Database/AppDatabase.h"

#include <QHash>
#include <algorithm>
#include <numeric>

namespace storage {

// Hashing has_value() as well tells a missing date from one that holds a default QDateTime.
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
    // A set, because one meeting can refer to the contact as participant, speaker, mention and
    // assignee at once. Finished tasks count here too.
    for (const char* query : {"SELECT meetingId FROM participant WHERE contactId = ?",
                              "SELECT meetingId FROM speaker WHERE contactId = ?",
                              "SELECT meetingId FROM mention WHERE contactId = ?",
                              "SELECT meetingId FROM actionItem WHERE assigneeContactId = ?"})
        for (const QUuid& id : db.fetchColumn<QUuid>(QString::fromLatin1(query), sql::args(contactId)))
            ids.insert(id);
    // Takes away trashed meetings rather than keeping known ones, so an id without a meeting row
    // stays in, as it does in people().
    ids.subtract(trashedMeetingIDs(db));
    return ids;
}

QList<PersonListItem> AppDatabase::people(sql::Connection& db) {
    // Every meeting once, by a small number: its start and whether it is in the trash. A meeting
    // id that a link row names but no meeting has gets a number too, without start.
    QHash<QUuid, qsizetype> meetingNumber;
    // Runs in parallel with the trash flags: a meeting's number is its index in both, so the two
    // must grow together.
    std::vector<std::optional<QDateTime>> starts;
    std::vector<bool> trashed;
    db.query(QStringLiteral("SELECT id, startedAt, deletedAt IS NOT NULL FROM meeting"), {},
             [&](const sql::Row& row) {
                 // The current size is the index of the entry about to be added, so this has to
                 // come before the push.
                 meetingNumber.insert(row.get<QUuid>(0), qsizetype(starts.size()));
                 starts.push_back(row.get<QDateTime>(1));
                 trashed.push_back(row.get<bool>(2));
             });
    // Gives an unknown meeting the next number on first sight, neither trashed nor with a start,
    // so it adds to the count but not to the latest date.
    const auto numberOf = [&](const QUuid& meeting) {
        const auto found = meetingNumber.constFind(meeting);
        if (found != meetingNumber.cend()) return *found;
        const qsizetype number = qsizetype(starts.size());
        meetingNumber.insert(meeting, number);
        starts.emplace_back();
        trashed.push_back(false);
        return number;
    };
    // Looks up without numbering, so an unknown meeting counts as not in the trash.
    const auto inTrash = [&](const QUuid& meeting) {
        const auto found = meetingNumber.constFind(meeting);
        return found != meetingNumber.cend() && trashed[std::size_t(*found)];
    };

    QHash<QUuid, qint64> openTasks;
    db.query(QStringLiteral("SELECT meetingId, assigneeContactId FROM actionItem WHERE done = 0"), {},
             [&](const sql::Row& row) {
                 if (inTrash(row.get<QUuid>(0))) return;
                 // Unassigned tasks belong to nobody and are dropped; a new entry starts at 0.
                 if (const auto assignee = row.get<std::optional<QUuid>>(1)) ++openTasks[*assignee];
             });

    const QList<Contact> contacts = sql::fetchAllOf<Contact>(db);
    // Everyone's meetings in one pass over each table, not four reads per person. A reference
    // counts for a contact only when it holds the contact's id as the same 16 bytes, as the
    // lookup by bound id in meetingIDs() does.
    QHash<QUuid, qsizetype> contactNumber;
    contactNumber.reserve(contacts.size());
    for (qsizetype i = 0; i < contacts.size(); ++i)
        contactNumber.insert(contacts[i].id, i);
    std::vector<std::vector<qsizetype>> meetingsOf(std::size_t(contacts.size()));
    for (const char* query : {"SELECT contactId, meetingId FROM participant",
                              "SELECT contactId, meetingId FROM speaker WHERE contactId IS NOT NULL",
                              "SELECT contactId, meetingId FROM mention",
                              "SELECT assigneeContactId, meetingId FROM actionItem "
                              "WHERE assigneeContactId IS NOT NULL"})
        db.query(QString::fromLatin1(query), {}, [&](const sql::Row& row) {
            if (row.storageClass(0) != sql::StorageClass::blob) return;
            const QByteArrayView bytes = row.bytes(0);
            // fromRfc4122 needs the 16 bytes of an id; a blob of another length names no contact.
            if (bytes.size() != 16) return;
            const auto contact = contactNumber.constFind(QUuid::fromRfc4122(bytes));
            if (contact == contactNumber.cend()) return;
            const qsizetype meeting = numberOf(row.get<QUuid>(1));
            // numberOf has already extended the flags for a new meeting, so the index is in range.
            if (!trashed[std::size_t(meeting)]) meetingsOf[std::size_t(*contact)].push_back(meeting);
        });

    QList<PersonListItem> items;
    items.reserve(contacts.size());
    for (qsizetype i = 0; i < contacts.size(); ++i) {
        std::vector<qsizetype>& meetings = meetingsOf[std::size_t(i)];
        // unique removes just neighbouring repeats, so the numbers must be sorted first: 4, 4, 2,
        // 4 becomes 2, 4 and a count of 2.
        std::sort(meetings.begin(), meetings.end());
        meetings.erase(std::unique(meetings.begin(), meetings.end()), meetings.end());
        const Contact& contact = contacts[i];
        PersonListItem item{.contact = contact,
                            .meetingCount = qint64(meetings.size()),
                            .openTaskCount = openTasks.value(contact.id, 0),
                            .lastMeetingAt = std::nullopt};
        for (const qsizetype meeting : meetings) {
            const std::optional<QDateTime>& start = starts[std::size_t(meeting)];
            // Keeps the latest start; a person whose meetings all lack one stays without a date.
            if (start && (!item.lastMeetingAt || *start > *item.lastMeetingAt)) item.lastMeetingAt = *start;
        }
        items.append(std::move(item));
    }

    // The NFC code points of every name once, not twice per comparison.
    QList<QList<uint>> keys;
    keys.reserve(items.size());
    for (const PersonListItem& item : items)
        keys.append(item.contact.name.normalized(QString::NormalizationForm_C).toUcs4());
    // Positions are sorted instead of the items, because keys[i] belongs to items[i] and moving
    // the items would break that pairing.
    QList<qsizetype> order(items.size());
    std::iota(order.begin(), order.end(), 0);
    // The order must stay a strict weak one. Being stable, the sort leaves people who tie on
    // everything in the order they were read.
    std::stable_sort(order.begin(), order.end(), [&](qsizetype i, qsizetype j) {
        const PersonListItem& a = items[i];
        const PersonListItem& b = items[j];
        // Puts the contact marked as self behind all others.
        if (a.contact.isSelf != b.contact.isSelf) return b.contact.isSelf;
        // People with a dated meeting come first, the most recent at the top; those without one
        // follow.
        if (a.lastMeetingAt != b.lastMeetingAt) {
            if (!a.lastMeetingAt) return false;
            if (!b.lastMeetingAt) return true;
            return *a.lastMeetingAt > *b.lastMeetingAt;
        }
        // Compares plain code points, not by language rules: "Z" sorts before "a", and "Ä" after
        // both.
        return std::lexicographical_compare(keys[i].begin(), keys[i].end(), keys[j].begin(), keys[j].end());
    });
    QList<PersonListItem> sorted;
    sorted.reserve(items.size());
    // Each position occurs once in the order, so no item is moved from twice.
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
    // Takes the same people() as peopleList(), on whichever connection the observation passes in.
    return sql::observeDistinct<QList<PersonListItem>>(
        sharedWriter(), [](sql::Connection& db) { return people(db); }, std::move(scheduler),
        std::move(onValue), std::move(onError));
}

} // namespace storage
