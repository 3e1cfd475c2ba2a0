/*
 * Stores the voice profiles of contacts and finds the recorded speech that belongs to a speaker.
 * learnVoice creates a profile or averages a new embedding into the stored one, doing its checks,
 * its read and its save in a single write call. voiceSamples names the meetings and speakers in
 * which a contact was heard, and speakerTurns gives the time spans of a meeting's track.
 */
#include "Sql/Record.h"
#include "Storage/Database/AppDatabase.h"

namespace storage {

// Returns profiles of other models too; VoicePrint::best passes over them.
QList<VoiceProfile> AppDatabase::voiceProfiles() {
    return writer().read([](sql::Connection& db) {
        return sql::fetchAll<VoiceProfile>(db, QStringLiteral("SELECT * FROM voiceProfile"));
    });
}

std::optional<VoiceProfile> AppDatabase::voiceProfile(const QUuid& contactId) {
    return writer().read([&](sql::Connection& db) {
        return sql::fetchOne<VoiceProfile>(
            db, QStringLiteral("SELECT * FROM voiceProfile WHERE contactId = ?"), sql::args(contactId));
    });
}

void AppDatabase::learnVoice(const QUuid& contactId, const QList<float>& vector, const QDateTime& consentAt,
                             const QDateTime& now) {
    writer().write([&](sql::Connection& db) {
        // No profile may outlive or precede its person.
        if (!db.exists(QStringLiteral("SELECT 1 FROM contact WHERE id = ?"), sql::args(contactId))) return;
        const std::optional<VoiceProfile> stored = sql::fetchOne<VoiceProfile>(
            db, QStringLiteral("SELECT * FROM voiceProfile WHERE contactId = ?"), sql::args(contactId));
        VoiceProfile profile;
        // Vectors of different models cannot be averaged, so a profile of another model is
        // replaced whole: its count restarts at 1 and its consent date becomes the one given.
        if (!stored || stored->model != VoicePrint::model) {
            profile = VoiceProfile::fromVector(contactId, vector, 1, VoicePrint::model, consentAt, now);
        } else {
            // Starting from the stored record keeps its consent date; `consentAt` is not used on
            // this path.
            profile = *stored;
            profile.embedding =
                VoicePrint::bytes(VoicePrint::merged(stored->vector(), stored->meetings, vector));
            // The mean above is weighted by the old count, and the new embedding is counted only
            // here. With 3 stored, the old vector weighs 3 against 1, and 4 is saved.
            profile.meetings = stored->meetings + 1;
            profile.updatedAt = now;
        }
        sql::save(db, profile);
    });
}

// Without a profile this changes nothing. A later learnVoice starts again from a single embedding.
void AppDatabase::deleteVoiceProfile(const QUuid& contactId) {
    writer().write([&](sql::Connection& db) {
        db.execute(QStringLiteral("DELETE FROM voiceProfile WHERE contactId = ?"), sql::args(contactId));
    });
}

void AppDatabase::deleteAllVoiceProfiles() {
    writer().write([](sql::Connection& db) { db.execute(QStringLiteral("DELETE FROM voiceProfile")); });
}

QList<AppDatabase::VoiceSample> AppDatabase::voiceSamples(const QUuid& contactId, qint64 limit) {
    return writer().read([&](sql::Connection& db) {
        QList<VoiceSample> samples;
        // EXISTS rather than a join on segments gives a speaker one row however many segments it
        // has, and leaves out speakers heard only as echo. The newest meetings come first, so the
        // limit cuts off the oldest.
        db.query(
            QStringLiteral(
                "SELECT s.meetingId, s.id AS speakerId, m.startedAt FROM speaker s JOIN meeting m ON m.id = "
                "s.meetingId\n"
                "WHERE s.contactId = ? AND s.trackKind = 'system' AND m.deletedAt IS NULL\n"
                "  AND EXISTS (SELECT 1 FROM segment g WHERE g.speakerId = s.id AND g.isEcho = 0)\n"
                "ORDER BY m.startedAt DESC LIMIT ?"),
            sql::args(contactId, limit), [&](const sql::Row& row) {
                const auto meetingId = row.get<std::optional<QUuid>>(0);
                const auto speakerId = row.get<std::optional<QUuid>>(1);
                // Rows skipped here have already counted towards the limit, so fewer samples than
                // `limit` may come back.
                if (!meetingId || !speakerId) return;
                samples.append({*meetingId, *speakerId, row.get<QDateTime>(2)});
            });
        return samples;
    });
}

QList<AppDatabase::SpeakerSpan> AppDatabase::speakerTurns(const QUuid& meetingId, const QString& trackKind) {
    return writer().read([&](sql::Connection& db) {
        QList<SpeakerSpan> turns;
        // Each segment becomes its own span; neighbouring ones of the same speaker are not joined.
        // Segments without a speaker are filtered out in the query, which is why the id is read as
        // a plain value below.
        db.query(
            QStringLiteral("SELECT speakerId, startMs, endMs FROM segment\n"
                           "WHERE meetingId = ? AND trackKind = ? AND speakerId IS NOT NULL AND isEcho = 0 "
                           "ORDER BY startMs"),
            sql::args(meetingId, trackKind), [&](const sql::Row& row) {
                turns.append({row.get<QUuid>(0), row.get<qint64>(1), row.get<qint64>(2)});
            });
        return turns;
    });
}

} // namespace storage
