#include "AudioCapture/TrackKind.h"
#include "Sql/Record.h"
#include "Storage/Database/AppDatabase.h"
#include "Storage/Library/DictionaryCorrection.h"
#include "Storage/Meetings/MeetingKind.h"
#include "Storage/Meetings/SpeakerTalk.h"
#include "Storage/Sync/SyncShadow.h"
#include "Support/Error.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <functional>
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

// A replacement's segments made ready before its write, which then holds the library only to store
// them: the kept turns' corrected texts as bound values of statements of a few hundred rows each
// (a statement costs as much as many rows; values bound need no parsing in the write) and a new
// speaker id for each provider label, in the order of its first kept turn. Made with the
// dictionary as read before; the write makes them again when it has changed meanwhile.
struct PreparedTrack {
    static constexpr qsizetype rowsPerStatement = 256;
    // Bound first in every statement: meeting, track, source, provider.
    static constexpr qsizetype sharedValues = 4;
    // id, speaker, start, end, text, language
    static constexpr qsizetype valuesPerRow = 6;

    QList<DictionaryTerm> terms;
    QStringList labels;
    QHash<QString, QUuid> speakerIds;
    std::vector<sql::Arguments> rows; // per statement, the row values after the shared ones

    PreparedTrack(const QList<AppDatabase::SpeakerTurn>& turns, std::optional<qint64> fromMs,
                  QList<DictionaryTerm> dictionary)
        : terms(std::move(dictionary)) {
        for (const AppDatabase::SpeakerTurn& turn : turns) {
            if (fromMs && turn.startMs < *fromMs) continue;
            QString text = DictionaryCorrection::apply(terms, turn.text, true);
            if (!hasLetterOrNumber(text)) continue;
            auto speaker = speakerIds.constFind(turn.speaker);
            if (speaker == speakerIds.cend()) {
                labels.append(turn.speaker);
                speaker = speakerIds.insert(turn.speaker, QUuid::createUuid());
            }
            if (rows.empty() || qsizetype(rows.back().size()) >= rowsPerStatement * valuesPerRow) {
                rows.emplace_back();
                rows.back().reserve(rowsPerStatement * valuesPerRow);
            }
            sql::Arguments& values = rows.back();
            values.push_back(sql::encode(QUuid::createUuid()));
            values.push_back(sql::encode(*speaker));
            values.push_back(turn.startMs);
            values.push_back(turn.endMs);
            values.push_back(std::move(text));
            values.push_back(turn.language ? sql::Value(*turn.language) : sql::Value());
        }
    }

    // An insert of `count` rows whose shared values are ?1 to ?4.
    static QString insertStatement(qsizetype count) {
        QString text = QStringLiteral("INSERT INTO segment (meetingId, trackKind, source, provider, id, speakerId, "
                                      "startMs, endMs, text, language, isEcho) VALUES ");
        for (qsizetype row = 0; row < count; ++row) {
            const qsizetype first = sharedValues + row * valuesPerRow + 1;
            text += QStringLiteral("%1(?1, ?2, ?3, ?4").arg(row ? QStringLiteral(", ") : QString());
            for (qsizetype c = 0; c < valuesPerRow; ++c)
                text += QStringLiteral(", ?%1").arg(first + c);
            text += QStringLiteral(", 0)");
        }
        return text;
    }
};

// Stores the prepared speakers (each under the label `labelOf` gives its provider label, with the
// contact `contactOf` gives) and then their segments.
void writePrepared(sql::Connection& db, const QUuid& meetingId, const QString& trackKind,
                   const QString& provider, const PreparedTrack& prepared,
                   const std::function<QString(const QString&)>& labelOf,
                   const std::function<std::optional<QUuid>(const QString&)>& contactOf) {
    for (const QString& label : prepared.labels)
        sql::insert(db, Speaker{.id = prepared.speakerIds.value(label),
                                .meetingId = meetingId,
                                .trackKind = trackKind,
                                .label = labelOf(label),
                                .contactId = contactOf(label),
                                .isUnknown = false});
    const sql::Arguments shared = sql::args(meetingId, trackKind, toString(Segment::Source::batch), provider);
    QString fullInsert;
    for (const sql::Arguments& rows : prepared.rows) {
        const qsizetype count = qsizetype(rows.size()) / PreparedTrack::valuesPerRow;
        if (count == PreparedTrack::rowsPerStatement && fullInsert.isEmpty())
            fullInsert = PreparedTrack::insertStatement(count);
        sql::Arguments values;
        values.reserve(shared.size() + rows.size());
        values.insert(values.end(), shared.begin(), shared.end());
        values.insert(values.end(), rows.begin(), rows.end());
        db.execute(count == PreparedTrack::rowsPerStatement ? fullInsert : PreparedTrack::insertStatement(count),
                   values);
    }
}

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
                       const QList<AppDatabase::SpeakerTurn>& turns, const QString& trackKind,
                       const PreparedTrack& prepared) {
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

    writePrepared(
        db, meetingId, trackKind, provider, prepared, [](const QString& label) { return label; },
        [&](const QString& label) {
            return contacts.contains(label) ? std::optional(contacts.value(label)) : std::nullopt;
        });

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

void replaceTail(sql::Connection& db, const QUuid& meetingId, const QString& trackKind,
                 const QString& provider, const PreparedTrack& prepared, qint64 fromMs) {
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

    writePrepared(db, meetingId, trackKind, provider, prepared, labelFor,
                  [](const QString&) { return std::optional<QUuid>(); });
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
    std::optional<PreparedTrack> prepared;
    prepared.emplace(turns, fromMs,
                     writer().read([&](sql::Connection& db) { return dictionary(meetingId, db); }));
    writer().write([&](sql::Connection& db) {
        if (QList<DictionaryTerm> terms = dictionary(meetingId, db); terms != prepared->terms)
            prepared.emplace(turns, fromMs, std::move(terms));
        // Thousands of turns enter the full-text index in one statement, not one flush each.
        SyncShadow::deferSegmentIndex(db);
        // Nor is each turn's text noted for the talk counts, which are made afresh after the write.
        SpeakerTalk::deferMeeting(db, meetingId);
        const LargerCache cache(db);
        if (fromMs)
            replaceTail(db, meetingId, trackKind, provider, *prepared, *fromMs);
        else
            replaceWholeTrack(db, meetingId, provider, turns, trackKind, *prepared);
        SpeakerTalk::endDeferral(db, meetingId);
        SyncShadow::indexDeferredSegments(db);
    });
    try {
        SpeakerTalk::countMeeting(writer(), meetingId);
    } catch (const support::Error&) {
        // Left to be counted: read from its transcript until the counting after the next start.
    }
}

} // namespace storage
