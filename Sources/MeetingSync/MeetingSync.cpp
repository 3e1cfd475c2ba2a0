/*
 * Describes the synchronised tables as data and turns each description into a TableStore. The
 * descriptions are built at the first call of tables() and shared; stores() copies each one into
 * its store, together with the database, the level and the tick. Link rows get their id from their
 * two values, which linkUUID first brings to one form with text(). Stamps come from a clock that
 * makeClock starts from the database and tickFrom wraps; copies of that tick share the one clock,
 * so it has to exist before the stores are made.
 */
#include "MeetingSync/MeetingSync.h"

#include "MeetingSync/TableStore.h"
#include "Sync/StableUUID.h"

#include <charconv>

namespace meetingsync {

using storage::SyncTable;

namespace {

SyncTable rowsTable(const char* collection, const char* table, QSet<QString> localOnly = {},
                    std::map<QString, QString> parents = {}, std::optional<QString> filter = {}) {
    SyncTable t;
    t.collection = QString::fromLatin1(collection);
    t.table = QString::fromLatin1(table);
    t.kind = SyncTable::Kind::rows;
    t.localOnly = std::move(localOnly);
    t.parents = std::move(parents);
    t.filter = std::move(filter);
    return t;
}

SyncTable linksTable(const char* table, const char* first, const char* second, std::map<QString, QString> parents) {
    SyncTable t;
    t.collection = QString::fromLatin1(table);
    // A link table's collection has the same name as its table; rowsTable takes the two apart, as
    // "task" over "actionItem" needs.
    t.table = t.collection;
    t.kind = SyncTable::Kind::links;
    t.linkKey = {QString::fromLatin1(first), QString::fromLatin1(second)};
    // Reads linkKey by index, so the key has to be filled first. The order of the two columns is
    // that of the values the id is made from.
    t.linkUUID = MeetingSync::linkUUID(t.table, t.linkKey[0], t.linkKey[1]);
    t.parents = std::move(parents);
    return t;
}

// QUuid prints lower case; upper case is the form the ids take in record keys and link ids here.
QString upperUuid(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces).toUpper();
}

} // namespace

const std::vector<MeetingSync::Entry>& MeetingSync::tables() {
    static const std::vector<Entry> list = [] {
        const auto s = [](const char* t) { return QString::fromLatin1(t); };
        SyncTable transcript;
        transcript.collection = s("transcript");
        transcript.table = s("segment");
        transcript.kind = SyncTable::Kind::transcript;
        // The first number is the level, one above the highest parent or more: project 1 and area
        // 0 put meeting at 2, and so participant at 3. The list is not sorted by it
        // (contactProject at 2 follows participant at 3), so the level counts, not the position.
        // Collection names are also compared in code: TableStore keeps losing notes and summaries
        // only for "meeting", and stores() looks for "attachment".
        return std::vector<Entry>{
            {0, rowsTable("area", "area")},
            {0, rowsTable("tag", "tag")},
            {0, rowsTable("template", "template")},
            {1, rowsTable("project", "project", {}, {{s("areaId"), s("area")}})},
            {1, rowsTable("contact", "contact", {s("systemContactId")})},
            {2, rowsTable("meeting", "meeting", {s("mirrorPath"), s("audioDeletedAt")},
                          {{s("projectId"), s("project")}, {s("areaId"), s("area")}, {s("templateId"), s("template")}},
                          s("status != 'recording'"))},
            {3, linksTable("meetingTag", "meetingId", "tagId", {{s("meetingId"), s("meeting")}, {s("tagId"), s("tag")}})},
            {3, linksTable("participant", "meetingId", "contactId",
                           {{s("meetingId"), s("meeting")}, {s("contactId"), s("contact")}})},
            {2, linksTable("contactProject", "contactId", "projectId",
                           {{s("contactId"), s("contact")}, {s("projectId"), s("project")}})},
            {2, linksTable("contactArea", "contactId", "areaId", {{s("contactId"), s("contact")}, {s("areaId"), s("area")}})},
            {3, rowsTable("attachment", "attachment", {s("storedPath")}, {{s("meetingId"), s("meeting")}})},
            {3, rowsTable("speaker", "speaker", {}, {{s("meetingId"), s("meeting")}, {s("contactId"), s("contact")}})},
            {4, transcript},
            {5, rowsTable("task", "actionItem", {}, {{s("meetingId"), s("meeting")}, {s("assigneeContactId"), s("contact")}})},
            {5, rowsTable("decision", "decision", {}, {{s("meetingId"), s("meeting")}, {s("contactId"), s("contact")}})},
            {5, rowsTable("dismissedTask", "dismissedTask", {}, {{s("meetingId"), s("meeting")}})},
        };
    }();
    return list;
}

QUuid MeetingSync::selfContactId(const QString& licenseId) {
    // Derived from the license id alone, so devices agree without asking each other; another
    // prefix or id text would make a second contact.
    return syncing::StableUUID::make({QStringLiteral("self"), licenseId});
}

std::vector<std::shared_ptr<syncing::SyncStore>> MeetingSync::stores(std::shared_ptr<storage::AppDatabase> database,
                                                                  storage::SyncTick tick, bool attachments,
                                                                  std::function<std::optional<QString>()> space) {
    std::vector<std::shared_ptr<syncing::SyncStore>> out;
    for (const Entry& entry : tables()) {
        // No entry names "attachment" as a parent, so leaving it out breaks no reference between
        // the rest.
        if (!attachments && entry.table.collection == QLatin1String("attachment")) continue;
        out.push_back(std::make_shared<TableStore>(database, entry.table, entry.order, tick, support::Clock::system(),
                                                   space));
    }
    return out;
}

QString MeetingSync::text(const std::optional<storage::SyncScalar>& value) {
    if (!value) return {};
    switch (value->kind) {
    case storage::SyncScalar::Kind::integer:
        return QString::number(value->integer);
    case storage::SyncScalar::Kind::real: {
        char digits[32];
        // Gives the shortest digits that read back as the same double, whatever the locale: 0.1
        // gives "0.1", and 2.0 gives "2" as the integer 2 does.
        const auto end = std::to_chars(digits, digits + sizeof digits, value->real).ptr;
        return QString::fromLatin1(digits, end - digits);
    }
    case storage::SyncScalar::Kind::text:
        if (auto uuid = storage::canonicalUuid(value->text)) return upperUuid(*uuid);
        return value->text;
    case storage::SyncScalar::Kind::blob:
        // Only 16 bytes can be an id; a blob of another length gives the empty text, as null does.
        return value->blob.size() == 16 ? upperUuid(QUuid::fromRfc4122(value->blob)) : QString();
    case storage::SyncScalar::Kind::null:
        break;
    }
    return {};
}

std::function<QString(const storage::SyncValues&)> MeetingSync::linkUUID(const QString& table, const QString& first,
                                                                         const QString& second) {
    // Captures copies of the names, since the function outlives this call inside the table
    // description.
    return [table, first, second](const storage::SyncValues& values) {
        const auto part = [&values](const QString& column) {
            const auto it = values.find(column);
            // A missing column counts as empty text, so an id comes out even for an incomplete
            // row.
            return text(it == values.end() ? std::nullopt : std::optional(it->second));
        };
        return upperUuid(syncing::StableUUID::make({table, part(first), part(second)}));
    };
}

std::shared_ptr<syncing::SyncClock> MeetingSync::makeClock(storage::AppDatabase& database, const QString& node) {
    return std::make_shared<syncing::SyncClock>(node, database.syncHighestStamp());
}

storage::SyncTick MeetingSync::tickFrom(std::shared_ptr<syncing::SyncClock> clock, const support::Clock& wall) {
    // The clock is shared and kept alive by the function, but wall is held by reference and must
    // outlive every copy of it.
    return [clock = std::move(clock), &wall](const QString& recorded) {
        const qint64 now = wall.now().toMSecsSinceEpoch();
        // An empty text means there is no earlier stamp to exceed, so the plain tick is enough.
        return recorded.isEmpty() ? clock->tick(now) : clock->tickAbove(recorded, now);
    };
}

} // namespace meetingsync
