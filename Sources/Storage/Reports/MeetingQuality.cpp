/*
 * Measures how well a meeting was recorded and worked up, from its stored segments, audio tracks
 * and related tables. The segments are loaded once in start order and used for the figures of each
 * track, the speaker changes and the overlap between the tracks; the rest comes from counting
 * queries. Times are summed in milliseconds and cut to whole seconds at the end. Nothing is
 * written.
 */
#include "Storage/Reports/MeetingQuality.h"

#include "Storage/Database/AppDatabase.h"

#include <QSet>
#include <algorithm>
#include <cmath>

namespace storage {

namespace {

struct Row {
    QString trackKind;
    std::optional<QUuid> speakerId;
    qint64 startMs = 0;
    qint64 endMs = 0;
    bool isEcho = false;
};

// Expects `rows` in start order, since each pause runs from the previous segment's end. With
// 100000 ms of audio and segments 35000–40000 and 50000–90000, the pauses are 35000, 10000 and
// 10000: the longest gap is 35 s and one is over 30 s. Speech is 45 s, and one segment of 40 s
// counts as long.
MeetingQuality::Track measureTrack(const QString& kind, const QList<Row>& rows,
                                   const QList<std::pair<QString, qint64>>& audio) {
    MeetingQuality::Track track{.kind = kind};
    qint64 audioMs = 0;
    // A meeting can have several audio rows of one kind; their lengths add up.
    for (const auto& [k, ms] : audio)
        if (k == kind) audioMs += ms;
    track.audioSeconds = audioMs / 1000;

    qint64 longestGap = 0, speech = 0, longestSegment = 0;
    // The limit is strict: 30000 ms does not count, 30001 does. When segments overlap the gap is
    // negative and changes nothing, as the longest gap starts at 0.
    const auto pause = [&](qint64 gap) {
        longestGap = std::max(longestGap, gap);
        if (gap > 30000) ++track.gapsOver30s;
    };
    const Row* previous = nullptr;
    for (const Row& row : rows) {
        if (row.trackKind != kind) continue;
        ++track.segments;
        // With audio, the silence from its start to the first segment is a pause too: a track
        // of one segment would otherwise never have one.
        if (previous)
            pause(row.startMs - previous->endMs);
        else if (audioMs > 0)
            pause(row.startMs);
        const qint64 duration = row.endMs - row.startMs;
        speech += duration;
        if (duration > 30000) ++track.segmentsOver30s;
        longestSegment = track.segments == 1 ? duration : std::max(longestSegment, duration);
        if (row.isEcho) ++track.echoSegments;
        previous = &row;
    }
    // And the silence from the last segment to the end of the audio (all of it without speech).
    if (audioMs > 0) pause(audioMs - (previous ? previous->endMs : 0));
    // Whole seconds, rounded down: 1999 ms becomes 1. Dividing once at the end keeps the fractions
    // of the single segments from getting lost.
    track.longestGapSeconds = longestGap / 1000;
    track.speechSeconds = speech / 1000;
    track.longestSegmentSeconds = longestSegment / 1000;
    return track;
}

} // namespace

std::optional<MeetingQuality> MeetingQuality::measure(AppDatabase& database, const QUuid& meetingId) {
    // An unknown meeting gives no result, which differs from a known one without segments, whose
    // figures are zero.
    const std::optional<Meeting> meeting = database.meeting(meetingId);
    if (!meeting) return std::nullopt;

    return database.writer().read([&](sql::Connection& db) {
        const sql::Arguments id = sql::args(meetingId);
        QList<Row> rows;
        // The order matters for the pauses and for the speaker changes below.
        db.query(QStringLiteral("SELECT trackKind, speakerId, startMs, endMs, isEcho FROM segment "
                                "WHERE meetingId = ? ORDER BY startMs"),
                 id, [&](const sql::Row& r) {
                     rows.append({r.get<QString>(0), r.get<std::optional<QUuid>>(1), r.get<qint64>(2),
                                  r.get<qint64>(3), r.get<std::optional<bool>>(4).value_or(false)});
                 });
        QList<std::pair<QString, qint64>> audio;
        db.query(QStringLiteral("SELECT kind, durationMs FROM audioTrack WHERE meetingId = ?"), id,
                 [&](const sql::Row& r) {
                     audio.append({r.get<QString>(0), r.get<std::optional<qint64>>(1).value_or(0)});
                 });
        // Each query must have one placeholder, for the meeting id, and return one number. A
        // missing row and a NULL both count as 0.
        auto count = [&](const char* query) {
            return db.fetchValue<std::optional<qint64>>(QString::fromLatin1(query), id)
                .value_or(std::nullopt)
                .value_or(0);
        };

        MeetingQuality q;
        q.tracks = {measureTrack(QStringLiteral("mic"), rows, audio),
                    measureTrack(QStringLiteral("system"), rows, audio)};

        QList<std::optional<QUuid>> speakers;
        // These point into `rows`, so that list must not change from here on.
        QList<const Row*> mic, system;
        for (const Row& row : rows) {
            if (row.trackKind == QLatin1String("system")) {
                system.append(&row);
                speakers.append(row.speakerId);
            } else if (row.trackKind == QLatin1String("mic")) {
                mic.append(&row);
            }
        }
        qint64 changes = 0;
        // Speakers A, A, B, A give 2 changes over 3 steps, a rate of about 0.67. A segment without
        // a speaker counts as a change next to one that has a speaker, but is left out of the
        // distinct count below.
        for (qsizetype i = 1; i < speakers.size(); ++i)
            if (speakers[i] != speakers[i - 1]) ++changes;
        // Fewer than two segments have no step between them; the check also avoids dividing by
        // zero.
        q.speakerChangeRate = speakers.size() >= 2 ? double(changes) / double(speakers.size() - 1) : 0.0;
        QSet<QUuid> distinct;
        for (const auto& speaker : speakers)
            if (speaker) distinct.insert(*speaker);
        q.meetingTrackSpeakers = distinct.size();

        qint64 overlap = 0;
        // Compares each microphone segment with each system segment. 1000–5000 and 4000–9000 share
        // 1000 ms; segments that merely touch share nothing, as the comparison is strict.
        for (const Row* m : mic)
            for (const Row* y : system)
                if (m->startMs < y->endMs && y->startMs < m->endMs)
                    overlap += std::min(m->endMs, y->endMs) - std::max(m->startMs, y->startMs);
        q.overlapSeconds = overlap / 1000;

        // Both times are needed; otherwise the field keeps its default.
        if (meeting->endedAt && meeting->speakersConfirmedAt) {
            const double seconds = double(meeting->endedAt->msecsTo(*meeting->speakersConfirmedAt)) / 1000.0;
            // Cuts towards zero: 119 s gives 1 minute, and a confirmation 90 s before the end
            // gives -1.
            q.minutesToConfirmation = qint64(std::trunc(seconds / 60.0));
        }
        // An empty summary counts as present.
        q.hasSummary = meeting->summaryMarkdown.has_value();

        // The user's own contact is left out, so this counts the other people alone.
        q.otherParticipants =
            count("SELECT COUNT(*) FROM participant JOIN contact ON contact.id = participant.contactId "
                  "WHERE participant.meetingId = ? AND contact.isSelf = 0");
        q.invitees = count("SELECT COUNT(*) FROM invitee WHERE meetingId = ?");
        // Speakers marked as unknown are settled and do not count as unassigned.
        q.unassignedSpeakers =
            count("SELECT COUNT(*) FROM speaker WHERE meetingId = ? AND contactId IS NULL AND isUnknown = 0");
        q.tasks = count("SELECT COUNT(*) FROM actionItem WHERE meetingId = ?");
        q.tasksWithPerson =
            count("SELECT COUNT(*) FROM actionItem WHERE meetingId = ? AND assigneeContactId IS NOT NULL");
        q.decisions = count("SELECT COUNT(*) FROM decision WHERE meetingId = ?");
        // Uses the overload with a connection to stay inside this read. It is empty when no
        // diagnostics were stored.
        q.diagnostics = AppDatabase::diagnostics(meetingId, db);
        return q;
    });
}

} // namespace storage
