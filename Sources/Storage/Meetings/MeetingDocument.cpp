#include "Storage/Meetings/MeetingDocument.h"

#include "Sql/Record.h"
#include "Storage/Database/AppDatabase.h"
#include "Storage/Database/RecordReader.h"
#include "Support/Graphemes.h"

#include <QCoreApplication>
#include <QHash>
#include <algorithm>

namespace storage {

namespace {

// Plain Unicode order of code points, the order SQLite's BINARY gives UTF-8 text.
bool codePointLess(const QString& a, const QString& b) {
    return a.toUtf8() < b.toUtf8();
}

// Unicode scalar values of the NFC forms: case-sensitive, not locale-aware.
bool plainTextLess(const QString& a, const QString& b) {
    const QList<uint> x = a.normalized(QString::NormalizationForm_C).toUcs4();
    const QList<uint> y = b.normalized(QString::NormalizationForm_C).toUcs4();
    return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end());
}

template <class R> QHash<QUuid, R> byId(const QList<R>& records) {
    QHash<QUuid, R> index;
    index.reserve(records.size());
    for (const R& record : records)
        index.insert(record.id, record);
    return index;
}

} // namespace

std::optional<MeetingDocument> AppDatabase::document(const QUuid& id, sql::Connection& db) {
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
    RecordReader<Segment> segmentReader;
    const auto addLine = [&](const sql::Row& row) {
        Segment segment = segmentReader.read(row);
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
        QString displayName = fallbackName(segment.trackKind, label, true);
        if (speaker && speaker->isUnknown)
            displayName = QCoreApplication::translate("storage", "%1 (unbekannt)").arg(displayName);
        const bool isSelf = segment.trackKind == QLatin1String("mic") && micIsUsers;
        QString speakerName = fallbackName(segment.trackKind, label, false);
        document.lines.append(MeetingDocument::Line(std::move(segment), std::move(speakerName), isSelf,
                                                    std::move(displayName)));
    };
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
    document.invitees =
        byMeeting(std::type_identity<Invitee>{},
                  QStringLiteral("SELECT * FROM invitee WHERE meetingId = ? ORDER BY name, rowid"));
    return document;
}

namespace {

// Which link rows the list reads: those of the given meetings, bound as one id list, or every
// row, of which those of the given meetings are kept (cheaper when they are the whole library).
enum class LinkRows { ofMeetings, all };

QList<MeetingListItem> buildItems(QList<Meeting> meetings, sql::Connection& db, LinkRows linkRows) {
    QList<MeetingListItem> items;
    if (meetings.isEmpty()) return items;
    // A link row belongs to a meeting when its meetingId holds the id's 16 bytes, as the bound
    // list compares them. A meeting listed twice takes the links of its first place.
    QHash<QByteArray, qsizetype> firstPlace;
    firstPlace.reserve(meetings.size());
    QList<QUuid> meetingIds;
    QSet<QUuid> projectIds;
    meetingIds.reserve(meetings.size());
    for (qsizetype i = 0; i < meetings.size(); ++i) {
        const Meeting& meeting = meetings[i];
        meetingIds.append(meeting.id);
        const QByteArray key = meeting.id.toRfc4122();
        if (!firstPlace.contains(key)) firstPlace.insert(key, i);
        if (meeting.projectId) projectIds.insert(*meeting.projectId);
    }
    const auto placeOf = [&firstPlace](const sql::Value& meetingId) -> std::optional<qsizetype> {
        const QByteArray* bytes = std::get_if<QByteArray>(&meetingId);
        if (!bytes) return std::nullopt;
        const auto found = firstPlace.constFind(*bytes);
        if (found == firstPlace.cend()) return std::nullopt;
        return *found;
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
    for (const Meeting& meeting : meetings)
        if (const std::optional<QUuid> areaId = areaIdOf(meeting)) areaIds.insert(*areaId);
    const QHash<QUuid, Area> areas = byId(sql::fetchAll<Area>(
        db, QStringLiteral("SELECT * FROM area WHERE id IN (SELECT uuid_blob(value) FROM json_each(?))"),
        {sql::uuidList(areaIds.values())}));

    QList<QList<Tag>> tags(meetings.size());
    RecordReader<Tag> tagReader;
    db.query(QStringLiteral("SELECT meetingTag.meetingId AS taggedMeetingId, tag.* FROM meetingTag "
                            "JOIN tag ON tag.id = meetingTag.tagId ") +
                 (all ? QString() : QStringLiteral("WHERE meetingTag.") + ofMeetings.trimmed()) +
                 QStringLiteral(" ORDER BY meetingTag.rowid"),
             forMeetings, [&](const sql::Row& row) {
                 if (const std::optional<qsizetype> place = placeOf(row.value(0)))
                     tags[*place].append(tagReader.read(row));
             });
    // Lists sort tags in plain text order, not by the column's collation: "Ärger" after "beta".
    for (QList<Tag>& meetingTags : tags)
        if (meetingTags.size() > 1)
            std::stable_sort(meetingTags.begin(), meetingTags.end(),
                             [](const Tag& a, const Tag& b) { return plainTextLess(a.name, b.name); });

    QList<QSet<QUuid>> participants(meetings.size());
    const auto collect = [&](const QString& query) {
        db.query(query, forMeetings, [&](const sql::Row& row) {
            if (const std::optional<qsizetype> place = placeOf(row.value(0)))
                participants[*place].insert(row.get<QUuid>(1));
        });
    };
    collect(QStringLiteral("SELECT meetingId, contactId FROM participant") +
            (all ? QString() : QStringLiteral(" WHERE") + ofMeetings));
    collect(QStringLiteral("SELECT meetingId, contactId FROM speaker WHERE contactId IS NOT NULL") +
            (all ? QString() : QStringLiteral(" AND") + ofMeetings));

    items.reserve(meetings.size());
    for (qsizetype i = 0; i < meetings.size(); ++i) {
        Meeting& meeting = meetings[i];
        const qsizetype place = firstPlace.value(meeting.id.toRfc4122());
        MeetingListItem item;
        if (meeting.projectId) {
            const auto project = projects.constFind(*meeting.projectId);
            if (project != projects.cend()) item.projectName = project->name;
        }
        if (const std::optional<QUuid> areaId = areaIdOf(meeting)) {
            const auto area = areas.constFind(*areaId);
            if (area != areas.cend()) item.areaName = area->name;
        }
        item.tags = tags[place];
        item.participantIDs = participants[place];
        item.meeting = std::move(meeting);
        items.append(std::move(item));
    }
    return items;
}

} // namespace

QList<MeetingListItem> AppDatabase::listItems(const QList<Meeting>& meetings, sql::Connection& db) {
    return buildItems(meetings, db, LinkRows::ofMeetings);
}

QList<MeetingListItem> AppDatabase::meetingList(sql::Connection& db) {
    // Equal starts keep the database's order; rowid makes that order the insertion order.
    QList<Meeting> meetings = fetchRecords<Meeting>(
        db, QStringLiteral("SELECT * FROM meeting WHERE deletedAt IS NULL ORDER BY startedAt DESC, rowid"));
    return buildItems(std::move(meetings), db, LinkRows::all);
}

std::optional<MeetingDocument> AppDatabase::meetingDocument(const QUuid& id) {
    return writer().read([&](sql::Connection& db) { return document(id, db); });
}

QList<MeetingListItem> AppDatabase::meetingList() {
    return writer().read([](sql::Connection& db) { return meetingList(db); });
}

std::unique_ptr<sql::Observation>
AppDatabase::observeMeetingDocument(const QUuid& id, QObject* context,
                                    std::function<void(const std::optional<MeetingDocument>&)> onValue,
                                    std::function<void(std::exception_ptr)> onError) {
    return sql::observeDistinct<std::optional<MeetingDocument>>(
        sharedWriter(), [id](sql::Connection& db) { return document(id, db); }, sql::Scheduler::on(context),
        std::move(onValue), std::move(onError));
}

std::unique_ptr<sql::Observation>
AppDatabase::observeMeetingList(QObject* context, std::function<void(const QList<MeetingListItem>&)> onValue,
                                std::function<void(std::exception_ptr)> onError) {
    return sql::observeDistinct<QList<MeetingListItem>>(
        sharedWriter(), [](sql::Connection& db) { return meetingList(db); }, sql::Scheduler::on(context),
        std::move(onValue), std::move(onError));
}

} // namespace storage
