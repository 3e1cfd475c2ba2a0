#include "AudioCapture/TrackKind.h"
#include "Sql/Record.h"
#include "Storage/Database/AppDatabase.h"
#include "Storage/Library/DictionaryCorrection.h"
#include "Storage/Meetings/MeetingKind.h"
#include "Storage/Sync/SyncShadow.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QSet>
#include <unicode/uchar.h>

// Replacing a track's live transcript by the speaker-separated one, as a whole or from a time on.

namespace storage {

namespace {

// Segments that are neither gap nor resume markers; those survive every replacement.
const QString notMarker = QStringLiteral("(provider IS NULL OR provider <> 'gap')");

// Whether the text holds any letter or number; a turn of only punctuation or blanks is no speech.
bool hasLetterOrNumber(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text.at(i).unicode();
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        if (QChar::isLetterOrNumber(c) || u_hasBinaryProperty(UChar32(c), UCHAR_ALPHABETIC)) return true;
    }
    return false;
}

// A label read as a whole decimal integer ("+"/"-" and ASCII digits only), else 0.
qint64 labelNumber(const QString& label) {
    qsizetype i = label.startsWith(u'+') || label.startsWith(u'-') ? 1 : 0;
    if (i == label.size()) return 0;
    for (; i < label.size(); ++i)
        if (label.at(i) < u'0' || label.at(i) > u'9') return 0;
    bool ok = false;
    const qint64 n = label.toLongLong(&ok);
    return ok ? n : 0;
}

// The speakers created in one replacement, by label, and the segments filed under them.
class TrackWriter {
public:
    TrackWriter(sql::Connection& db, const QUuid& meetingId, const QString& trackKind,
                const QString& provider)
        : db_(db), meetingId_(meetingId), trackKind_(trackKind), provider_(provider),
          terms_(AppDatabase::dictionary(meetingId, db)) {}

    // The turn's corrected text, or nothing when no speech is left in it.
    std::optional<QString> correctedText(const AppDatabase::SpeakerTurn& turn) const {
        QString text = DictionaryCorrection::apply(terms_, turn.text, true);
        if (!hasLetterOrNumber(text)) return std::nullopt;
        return text;
    }

    void write(const AppDatabase::SpeakerTurn& turn, const QString& text, const QString& label,
               const std::optional<QUuid>& contactId) {
        auto found = speakers_.constFind(label);
        if (found == speakers_.cend()) {
            const Speaker speaker{.id = QUuid::createUuid(),
                                  .meetingId = meetingId_,
                                  .trackKind = trackKind_,
                                  .label = label,
                                  .contactId = contactId,
                                  .isUnknown = false};
            sql::insert(db_, speaker);
            found = speakers_.insert(label, speaker.id);
        }
        QJsonArray row;
        row.append(QUuid::createUuid().toString(QUuid::WithoutBraces));
        row.append(found->toString(QUuid::WithoutBraces));
        row.append(turn.startMs);
        row.append(turn.endMs);
        row.append(text);
        row.append(turn.language ? QJsonValue(*turn.language) : QJsonValue());
        pending_.append(row);
        if (pending_.size() >= rowsPerStatement) flush();
    }

    // Inserts the segments still held back.
    void flush() {
        if (pending_.isEmpty()) return;
        db_.execute(
            QStringLiteral(
                "INSERT INTO segment (id, meetingId, trackKind, speakerId, startMs, endMs, text, "
                "source, provider, language, isEcho) "
                "SELECT uuid_blob(json_extract(value, '$[0]')), ?, ?, "
                "uuid_blob(json_extract(value, '$[1]')), CAST(json_extract(value, '$[2]') AS INTEGER), "
                "CAST(json_extract(value, '$[3]') AS INTEGER), json_extract(value, '$[4]'), ?, ?, "
                "json_extract(value, '$[5]'), 0 FROM json_each(?)"),
            sql::args(meetingId_, trackKind_, toString(Segment::Source::batch), provider_,
                      QString::fromUtf8(QJsonDocument(pending_).toJson(QJsonDocument::Compact))));
        pending_ = QJsonArray();
    }

private:
    // Turns go in a few thousand to a statement: each statement costs as much as many rows.
    static constexpr qsizetype rowsPerStatement = 4096;
    sql::Connection& db_;
    QJsonArray pending_;
    QUuid meetingId_;
    QString trackKind_;
    QString provider_;
    QList<DictionaryTerm> terms_;
    QHash<QString, QUuid> speakers_;
};

QList<Speaker> trackSpeakers(sql::Connection& db, const QUuid& meetingId, const QString& trackKind) {
    return sql::fetchAll<Speaker>(
        db, QStringLiteral("SELECT * FROM speaker WHERE meetingId = ? AND trackKind = ?"),
        sql::args(meetingId, trackKind));
}

// The label with most turns; among equals the one heard first.
std::optional<QString> dominantLabel(const QList<AppDatabase::SpeakerTurn>& turns) {
    QHash<QString, qsizetype> counts;
    QStringList order;
    for (const AppDatabase::SpeakerTurn& turn : turns)
        if (counts[turn.speaker]++ == 0) order.append(turn.speaker);
    std::optional<QString> best;
    for (const QString& label : order)
        if (!best || counts[label] > counts[*best]) best = label;
    return best;
}

void replaceWholeTrack(sql::Connection& db, const QUuid& meetingId, const QString& provider,
                       const QList<AppDatabase::SpeakerTurn>& turns, const QString& trackKind) {
    // The contacts the user gave the old speakers, carried over to the new ones by label.
    QMap<QString, QUuid> contacts;
    for (const Speaker& speaker : trackSpeakers(db, meetingId, trackKind))
        if (speaker.contactId) contacts.insert(speaker.label, *speaker.contactId);

    if (trackKind == audiocapture::toString(audiocapture::TrackKind::mic)) {
        // The live microphone speaker's contact says nothing about the separated voices.
        contacts.remove(QString());
        const std::optional<QUuid> self = AppDatabase::selfContactId(db);
        if (micBelongsToUser(db, meetingId) && self && !contacts.values().contains(*self))
            if (const std::optional<QString> label = dominantLabel(turns)) contacts.insert(*label, *self);
    }

    db.execute(QStringLiteral("DELETE FROM segment WHERE meetingId = ? AND trackKind = ? AND ") + notMarker,
               sql::args(meetingId, trackKind));
    db.execute(QStringLiteral("DELETE FROM speaker WHERE meetingId = ? AND trackKind = ?"),
               sql::args(meetingId, trackKind));

    TrackWriter writer(db, meetingId, trackKind, provider);
    for (const AppDatabase::SpeakerTurn& turn : turns)
        if (const std::optional<QString> text = writer.correctedText(turn))
            writer.write(turn, *text, turn.speaker,
                         contacts.contains(turn.speaker) ? std::optional(contacts.value(turn.speaker))
                                                         : std::nullopt);
    writer.flush();

    // Every carried contact took part, whether or not a new speaker still carries it.
    QSet<QUuid> written;
    for (const QUuid& contactId : std::as_const(contacts))
        if (!written.contains(contactId)) {
            written.insert(contactId);
            AppDatabase::upsert(db, Participant{.meetingId = meetingId,
                                                .contactId = contactId,
                                                .source = Participant::Source::speaker});
        }
}

void replaceTail(sql::Connection& db, const QUuid& meetingId, const QString& provider,
                 const QList<AppDatabase::SpeakerTurn>& turns, const QString& trackKind, qint64 fromMs) {
    db.execute(
        QStringLiteral("DELETE FROM segment WHERE meetingId = ? AND trackKind = ? AND startMs >= ? AND ") +
            notMarker,
        sql::args(meetingId, trackKind, fromMs));

    // Speakers still heard before fromMs (or carrying a marker) stay as they are.
    const QList<QUuid> heard = db.fetchColumn<QUuid>(
        QStringLiteral("SELECT DISTINCT speakerId FROM segment WHERE meetingId = ? AND trackKind = ? AND "
                       "speakerId IS NOT NULL"),
        sql::args(meetingId, trackKind));
    const QSet<QUuid> kept(heard.cbegin(), heard.cend());
    QSet<QString> usedLabels;
    for (const Speaker& speaker : trackSpeakers(db, meetingId, trackKind)) {
        if (kept.contains(speaker.id))
            usedLabels.insert(speaker.label);
        else
            db.execute(QStringLiteral("DELETE FROM speaker WHERE id = ?"), sql::args(speaker.id));
    }

    // New labels never take the label of a kept speaker or of another new one.
    QHash<QString, QString> chosen;
    const auto labelFor = [&](const QString& raw) {
        if (const auto it = chosen.constFind(raw); it != chosen.cend()) return *it;
        const qint64 n = labelNumber(raw);
        QString candidate = raw;
        for (qint64 step = 1; usedLabels.contains(candidate); ++step)
            candidate = QString::number(n + step);
        usedLabels.insert(candidate);
        chosen.insert(raw, candidate);
        return candidate;
    };

    TrackWriter writer(db, meetingId, trackKind, provider);
    for (const AppDatabase::SpeakerTurn& turn : turns) {
        if (turn.startMs < fromMs) continue;
        if (const std::optional<QString> text = writer.correctedText(turn))
            writer.write(turn, *text, labelFor(turn.speaker), std::nullopt);
    }
    writer.flush();
}

// While it lives, the connection's page cache holds a long track's rows and index pages, which the
// default cache would spill to the log again and again before the commit.
class LargerCache {
public:
    explicit LargerCache(sql::Connection& db)
        : db_(db), previous_(db.fetchValue<qint64>(QStringLiteral("PRAGMA cache_size")).value_or(-2000)) {
        db_.execute(QStringLiteral("PRAGMA cache_size = %1").arg(replacementCacheKiB));
    }
    ~LargerCache() {
        try {
            db_.execute(QStringLiteral("PRAGMA cache_size = %1").arg(previous_));
        } catch (const std::exception&) {
            // The setting is the connection's own; a later write runs with the larger cache.
        }
    }
    LargerCache(const LargerCache&) = delete;
    LargerCache& operator=(const LargerCache&) = delete;

private:
    static constexpr qint64 replacementCacheKiB = -65536; // 64 MiB, as PRAGMA cache_size takes it
    sql::Connection& db_;
    qint64 previous_;
};

} // namespace

void AppDatabase::replaceMeetingTrack(const QUuid& meetingId, const QString& provider,
                                      const QList<SpeakerTurn>& turns, const QString& trackKind,
                                      std::optional<qint64> fromMs) {
    writer().write([&](sql::Connection& db) {
        // Thousands of turns enter the full-text index in one statement, not one flush each.
        SyncShadow::deferSegmentIndex(db);
        const LargerCache cache(db);
        if (fromMs)
            replaceTail(db, meetingId, provider, turns, trackKind, *fromMs);
        else
            replaceWholeTrack(db, meetingId, provider, turns, trackKind);
        SyncShadow::indexDeferredSegments(db);
    });
}

} // namespace storage
