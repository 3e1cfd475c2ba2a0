/*
 * Decides how a meeting was held, stores that kind, and keeps the user's link to a microphone
 * speaker in step with it. Detection sums the system track's speech in a read, combines it with
 * two calendar hints, and then stores the result in a write unless a manual kind is already there.
 * Detected and explicitly set kinds both go through applyMeetingKind, so the kind and the speaker
 * assignment change inside the same write.
 */
#include "Storage/Meetings/MeetingKind.h"

#include "Sql/Record.h"
#include "Storage/Database/AppDatabase.h"

namespace storage {

QString toString(MeetingKind kind) {
    switch (kind) {
    case MeetingKind::online:
        return QStringLiteral("online");
    case MeetingKind::onSite:
        return QStringLiteral("onSite");
    case MeetingKind::hybrid:
        return QStringLiteral("hybrid");
    }
    return {};
}

// The unused second parameter only selects this overload by type. Matching is exact and
// case-sensitive, and unknown text gives nullopt.
std::optional<MeetingKind> fromString(const QString& text, std::type_identity<MeetingKind>) {
    for (MeetingKind kind : allMeetingKinds)
        if (text == toString(kind)) return kind;
    return std::nullopt;
}

// A call link rules out onSite: it gives online, or hybrid when a place is set and remote speech
// reaches the threshold. Without a link, speech below the threshold gives onSite even if a place
// is set; exactly at the threshold it counts as heard, giving hybrid with a place and online
// without.
MeetingKind detectMeetingKind(qint64 systemSpeechMs, bool calendarCallLink, bool calendarPlace) {
    const bool remoteHeard = systemSpeechMs >= remoteSpeechMs;
    if (calendarCallLink) return calendarPlace && remoteHeard ? MeetingKind::hybrid : MeetingKind::online;
    if (!remoteHeard) return MeetingKind::onSite;
    return calendarPlace ? MeetingKind::hybrid : MeetingKind::online;
}

std::optional<MeetingKindRecord> MeetingKindRecord::fetch(sql::Connection& db, const QUuid& meetingId) {
    return sql::fetchOne<MeetingKindRecord>(
        db, QStringLiteral("SELECT * FROM meetingKind WHERE meetingId = ?"), sql::args(meetingId));
}

// A meeting with no stored kind counts as one where the microphone is the user's.
bool micBelongsToUser(sql::Connection& db, const QUuid& meetingId) {
    const std::optional<MeetingKindRecord> record = MeetingKindRecord::fetch(db, meetingId);
    return !record || micIsSelf(record->kind);
}

namespace {

// Stores the kind and re-decides the user's microphone speaker, inside the caller's write.
void applyMeetingKind(sql::Connection& db, MeetingKind kind, const QUuid& meetingId, bool manual) {
    // An unknown meeting is skipped silently, so callers get no sign that nothing was stored.
    if (!db.exists(QStringLiteral("SELECT 1 FROM meeting WHERE id = ?"), sql::args(meetingId))) return;
    sql::upsert(db, MeetingKindRecord{.meetingId = meetingId, .kind = kind, .manual = manual});

    const std::optional<QUuid> self =
        db.fetchValue<QUuid>(QStringLiteral("SELECT id FROM contact WHERE isSelf = 1 LIMIT 1"));
    // Without a self contact the kind stays stored, but no speaker is touched.
    if (!self) return;
    // Label order makes the choice between equally busy voices the same on every run.
    const QList<Speaker> micSpeakers = sql::fetchAll<Speaker>(
        db,
        QStringLiteral(
            "SELECT * FROM speaker WHERE meetingId = ? AND trackKind = 'mic' ORDER BY label, rowid"),
        sql::args(meetingId));

    if (!micIsSelf(kind)) {
        bool changed = false;
        // Iterates by value because each matching speaker is edited before being written back.
        for (Speaker speaker : micSpeakers) {
            if (speaker.contactId != self) continue;
            speaker.contactId.reset();
            sql::update(db, speaker);
            changed = true;
        }
        // Participant rows of source "speaker" follow the assignment: once no speaker of the
        // meeting carries the user, the user no longer took part through a voice.
        if (changed &&
            !db.exists(QStringLiteral("SELECT 1 FROM speaker WHERE meetingId = ? AND contactId = ?"),
                       sql::args(meetingId, *self)))
            db.execute(QStringLiteral(
                           "DELETE FROM participant WHERE meetingId = ? AND contactId = ? AND source = ?"),
                       sql::args(meetingId, *self, Participant::Source::speaker));
        return;
    }

    // An existing assignment wins, even if another microphone speaker has more segments.
    for (const Speaker& speaker : micSpeakers)
        if (speaker.contactId == self) return;
    const Speaker* busiest = nullptr;
    // Starting below zero lets a speaker without segments still be chosen.
    qint64 busiestCount = -1;
    for (const Speaker& speaker : micSpeakers) {
        // Speakers already linked to another contact are never reassigned.
        if (speaker.contactId) continue;
        // Every segment counts here, echoes and markers included.
        const qint64 count =
            db.fetchValue<qint64>(QStringLiteral("SELECT COUNT(*) FROM segment WHERE speakerId = ?"),
                                  sql::args(speaker.id))
                .value_or(0);
        // Ties keep the earlier speaker: counts of 4, 7 and 7 choose the second.
        if (count <= busiestCount) continue;
        busiest = &speaker;
        busiestCount = count;
    }
    if (!busiest) return;
    Speaker chosen = *busiest;
    chosen.contactId = self;
    sql::update(db, chosen);
}

} // namespace

std::optional<MeetingKind> AppDatabase::meetingKind(const QUuid& meetingId) {
    const std::optional<MeetingKindRecord> record =
        writer().read([&](sql::Connection& db) { return MeetingKindRecord::fetch(db, meetingId); });
    if (!record) return std::nullopt;
    return record->kind;
}

MeetingKind AppDatabase::detectMeetingKind(const QUuid& meetingId, bool calendarCallLink,
                                           bool calendarPlace) {
    // Every non-echo segment of the track counts, gap and resume markers included.
    const qint64 systemSpeech = writer().read([&](sql::Connection& db) {
        return db
            .fetchValue<qint64>(QStringLiteral("SELECT COALESCE(SUM(endMs - startMs), 0) FROM segment "
                                               "WHERE meetingId = ? AND trackKind = 'system' AND isEcho = 0"),
                                sql::args(meetingId))
            .value_or(0);
    });
    // The qualifier is needed because the member function of the same name hides the free one.
    const MeetingKind detected = storage::detectMeetingKind(systemSpeech, calendarCallLink, calendarPlace);
    return writer().write([&](sql::Connection& db) {
        // Checked inside the write, so a kind the user chose meanwhile is never replaced.
        const std::optional<MeetingKindRecord> stored = MeetingKindRecord::fetch(db, meetingId);
        // Returns the kind in force, which may differ from the one just detected.
        if (stored && stored->manual) return stored->kind;
        applyMeetingKind(db, detected, meetingId, false);
        return detected;
    });
}

// Does not consult the stored manual flag, unlike detection, so even a call with manual false
// applies over a kind the user chose.
void AppDatabase::setMeetingKind(MeetingKind kind, const QUuid& meetingId, bool manual) {
    writer().write([&](sql::Connection& db) { applyMeetingKind(db, kind, meetingId, manual); });
}

} // namespace storage
