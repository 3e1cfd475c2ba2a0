#include "Storage/Meetings/MeetingDocument.h"

#include "Sql/Record.h"
#include "Storage/Database/AppDatabase.h"
#include "Storage/Database/ListCaches.h"
#include "Storage/Database/RecordReader.h"
#include "Support/Graphemes.h"
#include "Support/TextBounds.h"

#include <QCoreApplication>
#include <QHash>
#include <algorithm>

namespace storage {

namespace {

// Plain Unicode order of code points, the order SQLite's BINARY gives UTF-8 text.
bool codePointLess(const QString& a, const QString& b) {
    return a.toUtf8() < b.toUtf8();
}

template <class R> QHash<QUuid, R> byId(const QList<R>& records) {
    QHash<QUuid, R> index;
    index.reserve(records.size());
    for (const R& record : records)
        index.insert(record.id, record);
    return index;
}

// The document; with `caches`, segments stored as at the last read of the same meeting reuse the
// records decoded then.
std::optional<MeetingDocument> buildDocument(const QUuid& id, sql::Connection& db, ListCaches* caches) {
    const auto byMeeting = [&db, &id]<class R>(std::type_identity<R>, const QString& sql) {
        return sql::fetchAll<R>(db, sql, sql::args(id));
    };
    const std::optional<Meeting> meeting =
        sql::fetchOne<Meeting>(db, QStringLiteral("SELECT * FROM meeting WHERE id = ?"), sql::args(id));
    if (!meeting) return std::nullopt;

    MeetingDocument document{.meeting = *meeting};
    if (meeting->projectId)
        document.project = sql::fetchOne<Project>(db, QStringLiteral("SELECT * FROM project WHERE id = ?"),
                                                  sql::args(*meeting->projectId));
    // No second try with the project's area when the meeting's own area row is missing.
    std::optional<QUuid> areaId = meeting->areaId;
    if (!areaId && document.project) areaId = document.project->areaId;
    if (areaId)
        document.area =
            sql::fetchOne<Area>(db, QStringLiteral("SELECT * FROM area WHERE id = ?"), sql::args(*areaId));

    // ORDER BY the column uses its own collation, the tag names' German case-insensitive one.
    document.tags =
        byMeeting(std::type_identity<Tag>{},
                  QStringLiteral("SELECT * FROM tag WHERE id IN "
                                 "(SELECT tagId FROM meetingTag WHERE meetingId = ?) ORDER BY name"));

    const QHash<QUuid, Speaker> speakers =
        byId(byMeeting(std::type_identity<Speaker>{},
                       QStringLiteral("SELECT * FROM speaker WHERE meetingId = ? ORDER BY rowid")));
    const QList<Contact> contactList =
        sql::fetchAll<Contact>(db, QStringLiteral("SELECT * FROM contact ORDER BY rowid"));
    const QHash<QUuid, Contact> contacts = byId(contactList);

    QSet<QUuid> participantIds;
    for (const QUuid& contactId : db.fetchColumn<QUuid>(
             QStringLiteral("SELECT contactId FROM participant WHERE meetingId = ?"), sql::args(id)))
        participantIds.insert(contactId);
    for (const Speaker& speaker : speakers)
        if (speaker.contactId) participantIds.insert(*speaker.contactId);

    const auto contactOf = [&](const Segment& segment) -> const Contact* {
        if (!segment.speakerId) return nullptr;
        const auto speaker = speakers.constFind(*segment.speakerId);
        if (speaker == speakers.cend() || !speaker->contactId) return nullptr;
        const auto contact = contacts.constFind(*speaker->contactId);
        return contact == contacts.cend() ? nullptr : &*contact;
    };

    // One pass over the transcript: each segment counts for its speaker's talk and moves into
    // its line, so a long meeting's texts are neither kept twice nor copied.
    const bool micIsUsers = micBelongsToUser(db, id);
    QHash<QUuid, qint64> talk;
    ListCaches uncached;
    sql::RecordCache<Segment>::Pass segmentRows(caches ? caches->documentSegments
                                                       : uncached.documentSegments);
    const auto addLine = [&](const sql::Row& row) {
        Segment segment = *segmentRows.read(row);
        const Contact* contact = contactOf(segment);
        if (contact) talk[contact->id] += support::graphemeCount(segment.text);
        if (segment.provider == Segment::gapProvider) {
            document.lines.append(MeetingDocument::Line(std::move(segment), QStringLiteral("Hinweis"), false,
                                                        QCoreApplication::translate("storage", "Hinweis")));
            return;
        }
        if (contact) {
            document.lines.append(MeetingDocument::Line(std::move(segment), contact->name, contact->isSelf));
            return;
        }
        const Speaker* speaker = nullptr;
        if (segment.speakerId) {
            const auto found = speakers.constFind(*segment.speakerId);
            if (found != speakers.cend()) speaker = &*found;
        }
        const QString label = speaker ? speaker->label : QString();
        QString displayName = AppDatabase::fallbackName(segment.trackKind, label, true);
        if (speaker && speaker->isUnknown)
            displayName = QCoreApplication::translate("storage", "%1 (unbekannt)").arg(displayName);
        const bool isSelf = segment.trackKind == QLatin1String("mic") && micIsUsers;
        QString speakerName = AppDatabase::fallbackName(segment.trackKind, label, false);
        document.lines.append(MeetingDocument::Line(std::move(segment), std::move(speakerName), isSelf,
                                                    std::move(displayName)));
    };
    // At most as many lines as the meeting has segments, counted on the meetingId index: the list
    // is made once instead of moved while it grows.
    document.lines.reserve(
        qsizetype(db.fetchValue<qint64>(QStringLiteral("SELECT count(*) FROM segment WHERE meetingId = ?"),
                                        sql::args(id))
                      .value_or(0)));
    db.query(
        QStringLiteral("SELECT * FROM segment WHERE meetingId = ? AND isEcho = 0 ORDER BY startMs, rowid"),
        sql::args(id), addLine);

    for (const Contact& contact : contactList)
        if (participantIds.contains(contact.id)) document.participants.append(contact);
    std::stable_sort(document.participants.begin(), document.participants.end(),
                     [&talk](const Contact& a, const Contact& b) {
                         const qint64 ta = talk.value(a.id), tb = talk.value(b.id);
                         if (ta != tb) return ta > tb;
                         return codePointLess(a.name, b.name);
                     });

    document.tracks = byMeeting(std::type_identity<AudioTrackRecord>{},
                                QStringLiteral("SELECT * FROM audioTrack WHERE meetingId = ? ORDER BY kind"));
    document.attachments =
        byMeeting(std::type_identity<Attachment>{},
                  QStringLiteral("SELECT * FROM attachment WHERE meetingId = ? ORDER BY addedAt, rowid"));
    // The mirror, the chat and the deliveries show the names as the meeting page does.
    for (Attachment& attachment : document.attachments)
        attachment.fileName = support::shownFileName(attachment.fileName);
    document.invitees =
        byMeeting(std::type_identity<Invitee>{},
                  QStringLiteral("SELECT * FROM invitee WHERE meetingId = ? ORDER BY name, rowid"));
    return document;
}

} // namespace

std::optional<MeetingDocument> AppDatabase::document(const QUuid& id, sql::Connection& db) {
    return buildDocument(id, db, nullptr);
}

namespace {

// Which link rows the list reads: those of the given meetings, bound as one id list, or every
// row, of which those of the given meetings are kept (cheaper when they are the whole library).
enum class LinkRows { ofMeetings, all };

// A stored id as a QUuid when it is the 16 bytes the meetings' ids are compared as.
std::optional<QUuid> idBytes(const sql::Row& row, int column) {
    const sql::Row::Cell cell = row.cell(column);
    if (cell.storageClass != sql::StorageClass::blob) return std::nullopt;
    const QByteArrayView bytes = cell.bytes();
    if (bytes.size() != 16) return std::nullopt;
    return QUuid::fromRfc4122(bytes);
}

// Equal values made once and shared by the items that hold them: many meetings have the same
// tags or the same people.
template <class Key, class Value> class Shared {
public:
    template <class Make> const Value& get(const Key& key, Make&& make) {
        auto found = values_.constFind(key);
        if (found == values_.cend()) found = values_.insert(key, make());
        return *found;
    }

private:
    QHash<Key, Value> values_;
};

// Fills in the names, tags and participants of items that hold their meetings.
void completeItems(QList<MeetingListItem>& items, sql::Connection& db, LinkRows linkRows,
                   bool markSpeakers = true) {
    if (items.isEmpty()) return;
    // A link row belongs to a meeting when its meetingId holds the id's 16 bytes, as the bound
    // list compares them. A meeting listed twice takes the links of its first place.
    QHash<QUuid, qsizetype> firstPlace;
    firstPlace.reserve(items.size());
    QList<QUuid> meetingIds;
    QSet<QUuid> projectIds;
    meetingIds.reserve(items.size());
    for (qsizetype i = 0; i < items.size(); ++i) {
        const Meeting& meeting = items[i].meeting;
        meetingIds.append(meeting.id);
        if (!firstPlace.contains(meeting.id)) firstPlace.insert(meeting.id, i);
        if (meeting.projectId) projectIds.insert(*meeting.projectId);
    }
    // The rows of one meeting mostly follow one another: the last answer is asked first.
    std::optional<QUuid> lastId;
    std::optional<qsizetype> lastPlace;
    const auto placeOf = [&](const sql::Row& row) -> std::optional<qsizetype> {
        const std::optional<QUuid> id = idBytes(row, 0);
        if (!id) return std::nullopt;
        if (id == lastId) return lastPlace;
        const auto found = firstPlace.constFind(*id);
        lastId = id;
        lastPlace = found == firstPlace.cend() ? std::nullopt : std::optional(*found);
        return lastPlace;
    };
    const bool all = linkRows == LinkRows::all;
    const sql::Arguments forMeetings = all ? sql::Arguments{} : sql::Arguments{sql::uuidList(meetingIds)};
    const QString ofMeetings =
        all ? QString() : QStringLiteral(" meetingId IN (SELECT uuid_blob(value) FROM json_each(?))");

    const QHash<QUuid, Project> projects = byId(sql::fetchAll<Project>(
        db, QStringLiteral("SELECT * FROM project WHERE id IN (SELECT uuid_blob(value) FROM json_each(?))"),
        {sql::uuidList(projectIds.values())}));
    const auto areaIdOf = [&projects](const Meeting& meeting) -> std::optional<QUuid> {
        if (meeting.areaId) return meeting.areaId;
        if (!meeting.projectId) return std::nullopt;
        const auto project = projects.constFind(*meeting.projectId);
        if (project == projects.cend()) return std::nullopt;
        return project->areaId;
    };
    QSet<QUuid> areaIds;
    for (const MeetingListItem& item : items)
        if (const std::optional<QUuid> areaId = areaIdOf(item.meeting)) areaIds.insert(*areaId);
    const QHash<QUuid, Area> areas = byId(sql::fetchAll<Area>(
        db, QStringLiteral("SELECT * FROM area WHERE id IN (SELECT uuid_blob(value) FROM json_each(?))"),
        {sql::uuidList(areaIds.values())}));

    // Each tag row decoded once, with its name's NFC code points for the order of the lists.
    struct TagEntry {
        Tag tag;
        QList<uint> key;
    };
    std::vector<TagEntry> tagEntries;
    QHash<qint64, qsizetype> tagEntryOfRow;
    std::vector<QList<qsizetype>> tagsOf(std::size_t(items.size()));
    RecordReader<Tag> tagReader;
    db.query(QStringLiteral("SELECT meetingTag.meetingId AS taggedMeetingId, tag.rowid AS tagRowid, tag.* "
                            "FROM meetingTag JOIN tag ON tag.id = meetingTag.tagId ") +
                 (all ? QString() : QStringLiteral("WHERE meetingTag.") + ofMeetings.trimmed()) +
                 QStringLiteral(" ORDER BY meetingTag.rowid"),
             forMeetings, [&](const sql::Row& row) {
                 const std::optional<qsizetype> place = placeOf(row);
                 if (!place) return;
                 const qint64 tagRow = row.get<qint64>(1);
                 auto entry = tagEntryOfRow.constFind(tagRow);
                 if (entry == tagEntryOfRow.cend()) {
                     Tag tag = tagReader.read(row);
                     QList<uint> key = tag.name.normalized(QString::NormalizationForm_C).toUcs4();
                     tagEntries.push_back({std::move(tag), std::move(key)});
                     entry = tagEntryOfRow.insert(tagRow, qsizetype(tagEntries.size()) - 1);
                 }
                 tagsOf[std::size_t(*place)].append(*entry);
             });

    std::vector<std::vector<QUuid>> participantsOf(std::size_t(items.size()));
    const auto collect = [&](const QString& query) {
        db.query(query, forMeetings, [&](const sql::Row& row) {
            if (const std::optional<qsizetype> place = placeOf(row))
                participantsOf[std::size_t(*place)].push_back(row.get<QUuid>(1));
        });
    };
    collect(QStringLiteral("SELECT meetingId, contactId FROM participant") +
            (all ? QString() : QStringLiteral(" WHERE") + ofMeetings));
    // Only a speaker with a line of its own counts: a blank meeting's row has nobody to assign.
    // Looked up only where speakers can still be waited for. The speakers come with the
    // participants' read of their table; a speaker's stored talk says it has such a line, so the
    // transcript is asked only about speakers without talk (a meeting not counted yet, lines
    // without text): a search of the segments for each speaker read pages all over the file.
    std::vector<bool> waiting(std::size_t(items.size()), false);
    if (markSpeakers) {
        if (all) {
            for (qsizetype i = 0; i < items.size(); ++i) {
                const Meeting& meeting = items[i].meeting;
                waiting[std::size_t(i)] = meeting.status == Meeting::Status::finished && !meeting.deletedAt &&
                                          !meeting.speakersConfirmedAt && !meeting.summaryMarkdown;
            }
        } else {
            // The ids lead ("+deletedAt"), not the list index, which begins with that column.
            db.query(QStringLiteral("SELECT id FROM meeting WHERE id IN (SELECT uuid_blob(value) FROM json_each(?)) "
                                    "AND status = 'finished' AND +deletedAt IS NULL AND speakersConfirmedAt IS NULL "
                                    "AND summaryMarkdown IS NULL"),
                     forMeetings, [&](const sql::Row& row) {
                         if (const std::optional<qsizetype> place = placeOf(row)) waiting[std::size_t(*place)] = true;
                     });
        }
    }
    std::vector<std::vector<QUuid>> speakersOf(std::size_t(items.size()));
    db.query(QStringLiteral("SELECT meetingId, contactId, id FROM speaker") +
                 (all ? QString() : QStringLiteral(" WHERE") + ofMeetings),
             forMeetings, [&](const sql::Row& row) {
                 const std::optional<qsizetype> place = placeOf(row);
                 if (!place) return;
                 if (const auto contact = row.get<std::optional<QUuid>>(1)) participantsOf[std::size_t(*place)].push_back(*contact);
                 if (waiting[std::size_t(*place)]) speakersOf[std::size_t(*place)].push_back(row.get<QUuid>(2));
             });
    std::vector<bool> speakersIn(std::size_t(items.size()), false);
    if (markSpeakers) {
        QList<QUuid> waitingIds;
        for (qsizetype i = 0; i < items.size(); ++i)
            if (waiting[std::size_t(i)] && !speakersOf[std::size_t(i)].empty()) waitingIds.append(items[i].meeting->id);
        // Talk rows hold more than nothing (the counts drop a row that falls to nothing). Changes not
        // folded yet (another program wrote lines) may take talk away: then the lines alone.
        const bool counted =
            !waitingIds.isEmpty() &&
            db.exists(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'speakerTalk'")) &&
            !db.exists(QStringLiteral("SELECT 1 FROM speakerTalkChange LIMIT 1"));
        QSet<std::pair<QUuid, QUuid>> talked;
        if (counted)
            db.query(QStringLiteral("SELECT meetingId, speakerId FROM speakerTalk WHERE meetingId IN "
                                    "(SELECT uuid_blob(value) FROM json_each(?))"),
                     {sql::uuidList(waitingIds)},
                     [&](const sql::Row& row) { talked.insert({row.get<QUuid>(0), row.get<QUuid>(1)}); });
        QList<QUuid> unknown;
        for (qsizetype i = 0; i < items.size(); ++i) {
            const QUuid& meetingId = items[i].meeting->id;
            for (const QUuid& speaker : speakersOf[std::size_t(i)]) {
                if (talked.contains({meetingId, speaker})) {
                    speakersIn[std::size_t(i)] = true;
                    break;
                }
                unknown.append(speaker);
            }
        }
        if (!unknown.isEmpty())
            db.query(QStringLiteral("SELECT DISTINCT meetingId FROM speaker WHERE id IN (SELECT uuid_blob(value) FROM "
                                    "json_each(?)) AND EXISTS (SELECT 1 FROM segment WHERE segment.speakerId = "
                                    "speaker.id AND segment.isEcho = 0)"),
                     {sql::uuidList(unknown)}, [&](const sql::Row& row) {
                         if (const std::optional<qsizetype> place = placeOf(row)) speakersIn[std::size_t(*place)] = true;
                     });
    }

    Shared<QList<qsizetype>, QList<Tag>> tagLists;
    Shared<QList<QUuid>, QSet<QUuid>> participantSets;
    for (qsizetype i = 0; i < items.size(); ++i) {
        MeetingListItem& item = items[i];
        const Meeting& meeting = item.meeting;
        const std::size_t place = std::size_t(firstPlace.value(meeting.id));
        if (meeting.projectId) {
            const auto project = projects.constFind(*meeting.projectId);
            if (project != projects.cend()) item.projectName = project->name;
        }
        if (const std::optional<QUuid> areaId = areaIdOf(meeting)) {
            const auto area = areas.constFind(*areaId);
            if (area != areas.cend()) item.areaName = area->name;
        }
        // Lists sort tags in plain text order (NFC code points), not by the column's collation:
        // "Ärger" after "beta". Equal names keep the order of the link rows.
        QList<qsizetype>& tags = tagsOf[place];
        std::stable_sort(tags.begin(), tags.end(), [&tagEntries](qsizetype a, qsizetype b) {
            const QList<uint>& x = tagEntries[std::size_t(a)].key;
            const QList<uint>& y = tagEntries[std::size_t(b)].key;
            return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end());
        });
        item.tags = tagLists.get(tags, [&] {
            QList<Tag> list;
            list.reserve(tags.size());
            for (const qsizetype entry : tags)
                list.append(tagEntries[std::size_t(entry)].tag);
            return list;
        });
        std::vector<QUuid>& people = participantsOf[place];
        std::sort(people.begin(), people.end());
        people.erase(std::unique(people.begin(), people.end()), people.end());
        const QList<QUuid> key(people.begin(), people.end());
        item.participantIDs =
            participantSets.get(key, [&key] { return QSet<QUuid>(key.begin(), key.end()); });
        item.hasSpeakers = speakersIn[place];
    }
}

} // namespace

QList<MeetingListItem> AppDatabase::listItems(const QList<Meeting>& meetings, sql::Connection& db,
                                              bool markSpeakers) {
    QList<MeetingListItem> items;
    items.reserve(meetings.size());
    for (const Meeting& meeting : meetings)
        items.append(MeetingListItem{.meeting = meeting});
    completeItems(items, db, LinkRows::ofMeetings, markSpeakers);
    return items;
}

QList<MeetingListItem> AppDatabase::meetingList(sql::Connection& db, ListCaches* caches) {
    // Equal starts keep the database's order; rowid makes that order the insertion order.
    const QString query = QStringLiteral("SELECT ") + listedMeetingColumns() +
                          QStringLiteral(" FROM meeting WHERE deletedAt IS NULL ORDER BY startedAt DESC, rowid");
    QList<MeetingListItem> items;
    if (caches) {
        sql::RecordCache<Meeting>::Pass rows(caches->listedMeetings);
        // The count of the last read, or at first an upper bound by an index: the list is made
        // in one allocation rather than grown (which leaves up to twice its size behind).
        qsizetype count = rows.previousCount();
        if (count == 0) count = qsizetype(db.fetchValue<qint64>(QStringLiteral("SELECT count(*) FROM meeting")).value_or(0));
        items.reserve(count);
        rows.expect(count);
        db.query(query, {}, [&](const sql::Row& row) { items.append(MeetingListItem{.meeting = SharedRecord<Meeting>(rows.read(row))}); });
    } else {
        RecordReader<Meeting> reader;
        db.query(query, {}, [&](const sql::Row& row) { items.append(MeetingListItem{.meeting = reader.read(row)}); });
    }
    completeItems(items, db, LinkRows::all);
    if (caches) {
        std::lock_guard lock(caches->lastListMutex);
        if (caches->lastList == items) return caches->lastList;
        caches->lastList = items;
    }
    return items;
}

AppDatabase::MeetingListHead AppDatabase::meetingListHead(sql::Connection& db, int rows, const QDateTime& since) {
    MeetingListHead head;
    head.since = since;
    QList<Meeting> meetings;
    RecordReader<Meeting> reader;
    const auto add = [&](const sql::Row& row) { meetings.append(reader.read(row)); };
    // The list's own filter and order, so the head is a prefix of the list: read from the list
    // index, which stops after `rows` entries.
    db.query(QStringLiteral("SELECT ") + listedMeetingColumns() +
                 QStringLiteral(" FROM meeting WHERE deletedAt IS NULL ORDER BY startedAt DESC, rowid LIMIT ?"),
             {qint64(rows)}, add);
    head.whole = meetings.size() < rows;
    if (!head.whole) {
        // Pinned meetings beyond the head come after all of it, in the list's order; found by
        // their own index ("+": not by the list index or the start's, which would be read whole).
        QSet<QUuid> inHead;
        for (const Meeting& meeting : meetings)
            inHead.insert(meeting.id);
        QList<Meeting> pinned;
        db.query(QStringLiteral("SELECT ") + listedMeetingColumns() +
                     QStringLiteral(" FROM meeting WHERE pinnedAt IS NOT NULL AND +deletedAt IS NULL "
                                    "ORDER BY +startedAt DESC, rowid"),
                 {}, [&](const sql::Row& row) {
                     Meeting meeting = reader.read(row);
                     if (!inHead.contains(meeting.id)) pinned.append(std::move(meeting));
                 });
        meetings += pinned;
    }
    // Counted by the narrowest index and the trash's part of the list index, not by the list
    // index whole.
    head.listed = db.fetchValue<qint64>(QStringLiteral("SELECT (SELECT count(*) FROM meeting) - "
                                                       "(SELECT count(*) FROM meeting WHERE deletedAt IS NOT NULL)"))
                      .value_or(0);
    // The list index's range of the recent meetings.
    head.listedSince = db.fetchValue<qint64>(QStringLiteral("SELECT count(*) FROM meeting WHERE deletedAt IS NULL "
                                                            "AND startedAt >= ?"),
                                             sql::args(since))
                           .value_or(0);
    head.items = listItems(meetings, db);
    return head;
}

AppDatabase::MeetingListHead AppDatabase::meetingListHead(int rows, const QDateTime& since) {
    return writer().read([&](sql::Connection& db) { return meetingListHead(db, rows, since); });
}

std::optional<MeetingDocument> AppDatabase::meetingDocument(const QUuid& id) {
    return writer().read([&](sql::Connection& db) { return buildDocument(id, db, listCaches_.get()); });
}

QList<MeetingListItem> AppDatabase::meetingList() {
    return writer().read([this](sql::Connection& db) { return meetingList(db, listCaches_.get()); });
}

std::unique_ptr<sql::Observation>
AppDatabase::observeMeetingDocument(const QUuid& id, QObject* context,
                                    std::function<void(const std::optional<MeetingDocument>&)> onValue,
                                    std::function<void(std::exception_ptr)> onError) {
    return sql::observeDistinct<std::optional<MeetingDocument>>(
        sharedWriter(),
        [id, caches = listCaches_](sql::Connection& db) { return buildDocument(id, db, caches.get()); },
        sql::Scheduler::on(context), std::move(onValue), std::move(onError));
}

std::unique_ptr<sql::Observation>
AppDatabase::observeMeetingList(QObject* context, std::function<void(const QList<MeetingListItem>&)> onValue,
                                std::function<void(std::exception_ptr)> onError) {
    return sql::observeDistinct<QList<MeetingListItem>>(
        sharedWriter(), [caches = listCaches_](sql::Connection& db) { return meetingList(db, caches.get()); },
        sql::Scheduler::on(context), std::move(onValue), std::move(onError));
}

std::unique_ptr<sql::Observation>
AppDatabase::observeMeetingList(sql::Scheduler scheduler, std::function<void(const QList<MeetingListItem>&)> onValue,
                                std::function<void(std::exception_ptr)> onError) {
    return sql::observeDistinct<QList<MeetingListItem>>(
        sharedWriter(), [caches = listCaches_](sql::Connection& db) { return meetingList(db, caches.get()); },
        std::move(scheduler), std::move(onValue), std::move(onError));
}

} // namespace storage
