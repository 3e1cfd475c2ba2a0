/*
 * Changes run inside writer().write and reads inside writer().read, with the helpers working on
 * the connection they are handed. Entered titles and notes are normalised before they are stored.
 * Mentions and tasks are derived from the notes, so updateNotes and merge both renew them after
 * writing the notes. startMeeting creates the microphone speaker that speaker() later finds by its
 * empty label. The updates by id do nothing when the meeting does not exist.
 */
#include "Sql/Record.h"
#include "Storage/Database/AppDatabase.h"
#include "Storage/Library/DictionaryCorrection.h"
#include "Storage/Meetings/MeetingKind.h"
#include "Support/TextBounds.h"
#include "Support/TextTrimming.h"

#include <QCoreApplication>
#include <QHash>

// The writes that carry a meeting through its life: start, live segments and speakers, end,
// continuation, notes and titles, and the merge of one meeting into another.

namespace storage {

namespace {

// startMeeting and speaker() have to agree on this text, or the speaker made at the start would
// not be found again.
const QString micTrack = QStringLiteral("mic");

// Takes the caller's connection, so a record can be read, changed and written back within one
// write. Meetings in the trash are found too.
std::optional<Meeting> fetchMeeting(sql::Connection& db, const QUuid& id) {
    return sql::fetchOne<Meeting>(db, QStringLiteral("SELECT * FROM meeting WHERE id = ?"), sql::args(id));
}

} // namespace

QString AppDatabase::MergeError::description() const {
    return QCoreApplication::translate("storage",
                                       "Ein Meeting kann nicht mit sich selbst zusammengeführt werden.");
}

// Stores the meeting first, because the track, speaker and kind rows all name its id.
void AppDatabase::startMeeting(const Meeting& started, const QList<AudioTrackRecord>& tracks,
                               bool micIsSelf) {
    Meeting meeting = started;
    meeting.title = support::oneLine(meeting.title);
    writer().write([&](sql::Connection& db) {
        sql::insert(db, meeting);
        for (const AudioTrackRecord& track : tracks)
            sql::insert(db, track);
        // The user's own contact is looked up only when the microphone carries the user alone;
        // otherwise the speaker starts without a contact.
        const std::optional<QUuid> self = micIsSelf ? AppDatabase::selfContactId(db) : std::nullopt;
        // The empty label is the one speaker() uses for the microphone track, so the first live
        // line finds this row instead of creating a second speaker.
        sql::insert(db, Speaker{.id = QUuid::createUuid(),
                                .meetingId = meeting.id,
                                .trackKind = micTrack,
                                .label = QString(),
                                .contactId = self,
                                .isUnknown = false});
        // An online start stores no row, since micBelongsToUser takes a missing kind as online.
        // `manual` is false so that detection may still replace the kind.
        if (!micIsSelf)
            sql::upsert(
                db, MeetingKindRecord{.meetingId = meeting.id, .kind = MeetingKind::onSite, .manual = false});
    });
}

// Finds the speaker or creates it, both in one write. `assumeSelf` matters only on creation: a row
// that already exists is returned with the contact it has.
Speaker AppDatabase::speaker(const QUuid& meetingId, const QString& trackKind, const QString& label,
                             bool assumeSelf) {
    return writer().write([&](sql::Connection& db) {
        // Live microphone speech is one voice, whatever label the recogniser gave it.
        const bool mic = trackKind == micTrack;
        // On the microphone track a label "S3" becomes the empty label, while on the system track
        // it stays "S3".
        const QString used = mic ? QString() : label;
        if (std::optional<Speaker> found = sql::fetchOne<Speaker>(
                db,
                QStringLiteral("SELECT * FROM speaker WHERE meetingId = ? AND trackKind = ? AND label = ?"),
                sql::args(meetingId, trackKind, used)))
            return *found;
        const Speaker created{.id = QUuid::createUuid(),
                              .meetingId = meetingId,
                              .trackKind = trackKind,
                              .label = used,
                              .contactId = mic && assumeSelf ? AppDatabase::selfContactId(db) : std::nullopt,
                              .isUnknown = false};
        sql::insert(db, created);
        return created;
    });
}

void AppDatabase::insert(const Segment& segment) {
    writer().write([&](sql::Connection& db) {
        // The correction goes into a copy, with the dictionary read over the same connection as
        // the insert; the caller's segment keeps its text.
        Segment corrected = segment;
        corrected.text = DictionaryCorrection::apply(dictionary(segment.meetingId, db), segment.text, true);
        sql::insert(db, corrected);
    });
}

void AppDatabase::insert(const QList<Segment>& segments, const QList<QUuid>& echoIds) {
    if (segments.isEmpty() && echoIds.isEmpty()) return;
    writer().write([&](sql::Connection& db) {
        // One dictionary per meeting for the whole batch: forty segments of two meetings load two
        // dictionaries, not forty.
        QHash<QUuid, QList<DictionaryTerm>> terms;
        for (const Segment& segment : segments) {
            auto found = terms.constFind(segment.meetingId);
            if (found == terms.cend()) found = terms.insert(segment.meetingId, dictionary(segment.meetingId, db));
            Segment corrected = segment;
            corrected.text = DictionaryCorrection::apply(*found, segment.text, true);
            sql::insert(db, corrected);
        }
        // Runs after the inserts, so `echoIds` may name segments of this very batch. The ids
        // travel as one JSON argument, which keeps their number independent of SQLite's limit on
        // bound parameters.
        if (!echoIds.isEmpty())
            db.execute(
                QStringLiteral(
                    "UPDATE segment SET isEcho = 1 WHERE id IN (SELECT uuid_blob(value) FROM json_each(?))"),
                {sql::uuidList(echoIds)});
    });
}

// Only ever sets the flag, so marking a segment twice changes nothing; ids without a segment are
// passed over.
void AppDatabase::markEcho(const QList<QUuid>& segmentIds) {
    if (segmentIds.isEmpty()) return;
    writer().write([&](sql::Connection& db) {
        db.execute(
            QStringLiteral(
                "UPDATE segment SET isEcho = 1 WHERE id IN (SELECT uuid_blob(value) FROM json_each(?))"),
            {sql::uuidList(segmentIds)});
    });
}

// The normalised text, not the entered one, goes to the column, the mentions and the tasks, so all
// three are based on the same characters.
void AppDatabase::updateNotes(const QString& edited, const QUuid& meetingId) {
    const QString notes = support::longText(edited);
    writer().write([&](sql::Connection& db) {
        // SQLite counts a matched row even when its value stays the same, so a change count of 0
        // means there is no such meeting. The count has to be read before another statement
        // changes it.
        db.execute(QStringLiteral("UPDATE meeting SET notes = ? WHERE id = ?"), sql::args(notes, meetingId));
        // A meeting that is gone (merged or deleted meanwhile) gets nothing, like the other
        // updates, instead of failing on the mentions' foreign key.
        if (db.changes() == 0) return;
        replaceMentions(meetingId, Mention::Target::notes, notes, db);
        syncNotesTasks(meetingId, notes, db);
    });
}

// Only the meeting that ended last is tested: if it is too old, so are the others. With `within`
// at 300, an end 299.5 seconds ago is returned and one 300.5 seconds ago is not.
std::optional<Meeting> AppDatabase::meetingEnded(double within, const QDateTime& now) {
    const std::optional<Meeting> latest = writer().read([&](sql::Connection& db) {
        return sql::fetchOne<Meeting>(db,
                                      QStringLiteral("SELECT * FROM meeting WHERE deletedAt IS NULL AND "
                                                     "endedAt IS NOT NULL ORDER BY endedAt DESC LIMIT 1"));
    });
    if (!latest) return std::nullopt;
    // An end later than `now` gives a negative number and so counts as within the span.
    const double secondsAgo = double(latest->endedAt->msecsTo(now)) / 1000.0;
    if (secondsAgo > within) return std::nullopt;
    return latest;
}

// Returns the mirror path of the meeting that was merged away. Nothing is returned when it had
// none, and also when either meeting is missing; in that case no row has been changed.
std::optional<QString> AppDatabase::merge(const QUuid& meetingId, const QUuid& into,
                                          const support::Clock& clock) {
    // Merging a meeting into itself would move its rows onto itself and then delete it.
    if (meetingId == into) throw MergeError();
    return writer().write([&](sql::Connection& db) -> std::optional<QString> {
        const std::optional<Meeting> merged = fetchMeeting(db, meetingId);
        if (!merged) return std::nullopt;
        std::optional<Meeting> target = fetchMeeting(db, into);
        if (!target) return std::nullopt;

        // Both starts carry whole milliseconds, so the difference is the truncated shift.
        const qint64 shift = target->startedAt.msecsTo(merged->startedAt);
        // Positions count from the start of their own meeting. If the target began at 10:00 and
        // the other at 10:30, the shift is 1800000 ms and a line at 5000 moves to 1805000.
        db.execute(
            QStringLiteral("UPDATE segment SET meetingId = ?, startMs = startMs + ?, endMs = endMs + ? "
                           "WHERE meetingId = ?"),
            sql::args(into, shift, shift, meetingId));
        // The suffix keeps moved speakers apart from the target's: "S1" becomes "S1·2" and the
        // microphone's empty label "·2", so speaker() goes on finding the target's own. OR IGNORE
        // covers a contact or tag that both meetings have: the row would break the table's key, so
        // it stays behind instead of failing the merge.
        for (const char* statement : {
                 "UPDATE speaker SET meetingId = ?, label = label || '\u00B72' WHERE meetingId = ?",
                 "UPDATE OR IGNORE participant SET meetingId = ? WHERE meetingId = ?",
                 "UPDATE OR IGNORE meetingTag SET meetingId = ? WHERE meetingId = ?",
                 "UPDATE actionItem SET meetingId = ? WHERE meetingId = ?",
                 "UPDATE decision SET meetingId = ? WHERE meetingId = ?",
                 "UPDATE summaryVersion SET meetingId = ? WHERE meetingId = ?",
                 "UPDATE usageRecord SET meetingId = ? WHERE meetingId = ?",
                 // Exclusions have no foreign key: left behind they would name a deleted
                 // meeting while still hiding the moved lines.
                 "UPDATE excludedSegment SET meetingId = ? WHERE meetingId = ?",
             })
            db.execute(QString::fromUtf8(statement), sql::args(into, meetingId));

        // The target keeps its own summary; the other one survives as a version of it.
        if (merged->summaryMarkdown)
            sql::insert(db, SummaryVersion{.id = QUuid::createUuid(),
                                           .meetingId = into,
                                           .markdown = *merged->summaryMarkdown,
                                           .createdAt = clock.now(),
                                           .wasEdited = merged->summaryEditedAt.has_value()});

        // Empty parts are left out, so "A" and "" give "A" without trailing blank lines, while "A"
        // and "B" are joined with one blank line between them, the target's first.
        QStringList notes;
        for (const QString& part : {target->notes.trimmed(), merged->notes.trimmed()})
            if (!part.isEmpty()) notes.append(part);
        target->notes = notes.join(QStringLiteral("\n\n"));
        // The later end wins, and a target without an end takes the merged one. If the merged
        // meeting has no end, the target's stays as it is.
        if (merged->endedAt)
            target->endedAt = std::max(target->endedAt.value_or(*merged->endedAt), *merged->endedAt);
        if (support::trimmedSpacesAndTabs(target->title).isEmpty()) target->title = merged->title;
        // The confirmation was given before the other meeting's speakers were added, so it no
        // longer covers them all.
        target->speakersConfirmedAt.reset();
        // Writes every column from the record read above. That loses nothing, because the
        // statements in between do not touch the target's meeting row.
        sql::update(db, *target);

        replaceMentions(into, Mention::Target::notes, target->notes, db);
        syncNotesTasks(into, target->notes, db);

        // Has to come after the moves, when the rows to be kept already name the target.
        db.execute(QStringLiteral("DELETE FROM meeting WHERE id = ?"), sql::args(meetingId));
        return merged->mirrorPath;
    });
}

// The title is reduced to one line first, so the comparison with the stored title is made on the
// normalised text. With "Planung" stored as generated, entering "Planung" leaves the flag at 1 and
// "Planung B" sets it to 0.
void AppDatabase::updateTitle(const QString& entered, const QUuid& meetingId, bool generated) {
    const QString title = support::oneLine(entered);
    writer().write([&](sql::Connection& db) {
        if (generated)
            db.execute(QStringLiteral("UPDATE meeting SET title = ?, titleGenerated = 1 WHERE id = ?"),
                       sql::args(title, meetingId));
        else
            // Both expressions see the old row: re-setting the stored title keeps the flag.
            db.execute(
                QStringLiteral("UPDATE meeting SET titleGenerated = CASE WHEN title = ? THEN titleGenerated "
                               "ELSE 0 END, title = ? WHERE id = ?"),
                sql::args(title, title, meetingId));
    });
}

// An absent path is stored as NULL and so clears the earlier one.
void AppDatabase::setMirrorPath(const std::optional<QString>& path, const QUuid& meetingId) {
    writer().write([&](sql::Connection& db) {
        db.execute(QStringLiteral("UPDATE meeting SET mirrorPath = ? WHERE id = ?"),
                   sql::args(path, meetingId));
    });
}

// Without its end the meeting is no longer a candidate for meetingEnded. The speaker confirmation
// goes too, as further speech can bring further speakers.
void AppDatabase::resumeMeeting(const QUuid& id) {
    writer().write([&](sql::Connection& db) {
        db.execute(QStringLiteral("UPDATE meeting SET status = ?, endedAt = NULL, speakersConfirmedAt = NULL "
                                  "WHERE id = ?"),
                   sql::args(Meeting::Status::recording, id));
    });
}

void AppDatabase::endMeeting(const QUuid& id, const QDateTime& endedAt, Meeting::Status status,
                             const QList<AudioTrackRecord>& tracks) {
    writer().write([&](sql::Connection& db) {
        // For a missing meeting the tracks are not written either, as they would belong to
        // nothing.
        std::optional<Meeting> meeting = fetchMeeting(db, id);
        if (!meeting) return;
        meeting->endedAt = endedAt;
        meeting->status = status;
        // Track rows may exist since startMeeting, and their key is meeting and kind, so the
        // upsert below replaces such a row where a plain insert would fail.
        sql::update(db, *meeting);
        for (const AudioTrackRecord& track : tracks)
            upsert(db, track);
    });
}

// Records only the time; the audio files and the track rows are not touched here.
void AppDatabase::markAudioDeleted(const QUuid& meetingId, const QDateTime& at) {
    writer().write([&](sql::Connection& db) {
        db.execute(QStringLiteral("UPDATE meeting SET audioDeletedAt = ? WHERE id = ?"),
                   sql::args(at, meetingId));
    });
}

std::optional<Meeting> AppDatabase::meeting(const QUuid& id) {
    return writer().read([&](sql::Connection& db) { return fetchMeeting(db, id); });
}

AppDatabase::MeetingIds AppDatabase::meetingIds(const QList<QUuid>& among) {
    // Only the ids asked about: the start asks for its sessions on disk, not the whole library.
    return writer().read([&](sql::Connection& db) {
        // An id without a meeting appears in neither set, and `recording` is always a part of
        // `all`. Meetings in the trash count as well.
        MeetingIds ids;
        // The comparison yields 0 or 1, read below as a bool. Its literal has to match what
        // toString gives for Meeting::Status::recording.
        db.query(QStringLiteral("SELECT id, status = 'recording' FROM meeting "
                                "WHERE id IN (SELECT uuid_blob(value) FROM json_each(?))"),
                 sql::Arguments{sql::uuidList(among)}, [&](const sql::Row& row) {
                     const QUuid id = row.get<QUuid>(0);
                     ids.all.insert(id);
                     if (row.get<bool>(1)) ids.recording.insert(id);
                 });
        return ids;
    });
}

} // namespace storage
