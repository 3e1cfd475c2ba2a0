#include "Storage/Meetings/SpeakerTalk.h"

#include "Sql/Connection.h"
#include "Support/Graphemes.h"

#include <sqlite3.h>
#include <utility>

namespace storage {

namespace {

// Below U+0300 only CR LF joins two characters into one: text of those code points without a
// carriage return (nearly every line of German or English) is one character per code point,
// counted from its UTF-8 lead bytes without decoding it. The break iterator is far slower.
qint64 talkCharacters(const sql::Row& row, int column) {
    const QByteArrayView bytes = row.bytes(column);
    qint64 characters = 0;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b == '\r' || b >= 0xCC) return support::graphemeCount(row.get<QString>(column));
        if ((b & 0xC0) != 0x80) ++characters;
    }
    return characters;
}

// What a note in `speakerTalkChange` adds, from its text, sign and old text at `column` on.
qint64 noted(const sql::Row& row, int column) {
    return row.get<qint64>(column + 1) * talkCharacters(row, column) - talkCharacters(row, column + 2);
}

using TalkKey = std::pair<QUuid, QUuid>; // meeting, speaker

// The deltas added in one statement, and the speakers whose talk fell to nothing taken out in a
// second: one statement per speaker made a large correction wait on statements.
void addTalk(sql::Connection& db, const QHash<TalkKey, qint64>& talk) {
    QString added, fallen;
    added.reserve(talk.size() * 84);
    const auto append = [](QString& list, const TalkKey& key) {
        list += QLatin1String(list.isEmpty() ? "[[\"" : ",[\"") + key.first.toString(QUuid::WithoutBraces) +
                QLatin1String("\",\"") + key.second.toString(QUuid::WithoutBraces) + QLatin1Char('"');
    };
    for (auto it = talk.cbegin(); it != talk.cend(); ++it) {
        if (it.value() == 0) continue;
        append(added, it.key());
        added += QLatin1Char(',') + QString::number(it.value()) + QLatin1Char(']');
        if (it.value() < 0) {
            append(fallen, it.key());
            fallen += QLatin1Char(']');
        }
    }
    if (added.isEmpty()) return;
    added += QLatin1Char(']');
    db.execute(QStringLiteral("INSERT INTO speakerTalk (meetingId, speakerId, characters) "
                              "SELECT uuid_blob(json_extract(value, '$[0]')), uuid_blob(json_extract(value, '$[1]')), "
                              "json_extract(value, '$[2]') FROM json_each(?) WHERE true "
                              "ON CONFLICT (meetingId, speakerId) "
                              "DO UPDATE SET characters = characters + excluded.characters"),
               sql::args(added));
    if (fallen.isEmpty()) return;
    fallen += QLatin1Char(']');
    db.execute(QStringLiteral("DELETE FROM speakerTalk WHERE characters <= 0 AND (meetingId, speakerId) IN "
                              "(SELECT uuid_blob(json_extract(value, '$[0]')), uuid_blob(json_extract(value, '$[1]')) "
                              "FROM json_each(?))"),
               sql::args(fallen));
}

// The connection's schema as last read answers without a statement when it has the tables,
// which are never dropped. Without them it may be older than the library, which the application
// may have migrated meanwhile: a statement reads the schema anew.
bool hasTalkTables(sql::Connection& db) {
    if (sqlite3_table_column_metadata(db.handle(), "main", "speakerTalk", nullptr, nullptr, nullptr, nullptr,
                                      nullptr, nullptr) == SQLITE_OK)
        return true;
    return db.exists(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'speakerTalk'"));
}

// A meeting's counts afresh from its transcript, no longer to be counted.
void countNow(sql::Connection& db, const QUuid& meeting) {
    const sql::Arguments forMeeting = sql::args(meeting);
    // The transcript as it is now already holds what any unfolded note says.
    db.execute(QStringLiteral("DELETE FROM speakerTalkChange WHERE meetingId = ?"), forMeeting);
    db.execute(QStringLiteral("DELETE FROM speakerTalk WHERE meetingId = ?"), forMeeting);
    QHash<TalkKey, qint64> talk;
    db.query(QStringLiteral("SELECT speakerId, text FROM segment "
                            "WHERE meetingId = ? AND isEcho = 0 AND speakerId IS NOT NULL"),
             forMeeting, [&](const sql::Row& row) { talk[{meeting, row.get<QUuid>(0)}] += talkCharacters(row, 1); });
    addTalk(db, talk);
    db.execute(QStringLiteral("DELETE FROM speakerTalkPending WHERE meetingId = ?"), forMeeting);
}

} // namespace

void SpeakerTalk::deferMeeting(sql::Connection& db, const QUuid& meetingId) {
    const sql::Arguments forMeeting = sql::args(meetingId);
    db.execute(QStringLiteral("INSERT OR IGNORE INTO speakerTalkPending (meetingId) VALUES (?)"), forMeeting);
    db.execute(QStringLiteral("INSERT OR IGNORE INTO speakerTalkDeferral (meetingId) VALUES (?)"), forMeeting);
}

void SpeakerTalk::endDeferral(sql::Connection& db, const QUuid& meetingId) {
    db.execute(QStringLiteral("DELETE FROM speakerTalkDeferral WHERE meetingId = ?"), sql::args(meetingId));
}

void SpeakerTalk::countMeeting(sql::DatabaseWriter& writer, const QUuid& meetingId) {
    writer.write([&](sql::Connection& db) {
        if (db.exists(QStringLiteral("SELECT 1 FROM speakerTalkPending WHERE meetingId = ?"), sql::args(meetingId)))
            countNow(db, meetingId);
    });
}

std::shared_ptr<SpeakerTalk> SpeakerTalk::attach(sql::DatabaseWriter& writer) {
    auto talk = std::make_shared<SpeakerTalk>();
    writer.addWriteObserver(talk);
    return talk;
}

void SpeakerTalk::writeEnding(sql::Connection& connection) {
    if (!tablesSeen_) {
        if (!hasTalkTables(connection)) return;
        tablesSeen_ = true;
    }
    fold(connection);
}

int SpeakerTalk::countPending(sql::DatabaseWriter& writer, const std::function<bool()>& stop,
                              int meetingsPerWrite) {
    int counted = 0;
    for (;;) {
        if (stop && stop()) break;
        const int done = writer.write([&](sql::Connection& db) {
            if (!hasTalkTables(db)) return 0;
            const QList<QUuid> meetings = db.fetchColumn<QUuid>(
                QStringLiteral("SELECT meetingId FROM speakerTalkPending LIMIT ?"), sql::args(meetingsPerWrite));
            for (const QUuid& meeting : meetings)
                countNow(db, meeting);
            return int(meetings.size());
        });
        counted += done;
        if (done < meetingsPerWrite) break;
    }
    return counted;
}

void SpeakerTalk::fold(sql::Connection& db) {
    // Most writes change no segment: one look at an empty table.
    if (!db.exists(QStringLiteral("SELECT 1 FROM speakerTalkChange"))) return;
    QHash<TalkKey, qint64> talk;
    db.query(QStringLiteral("SELECT meetingId, speakerId, text, sign, oldText FROM speakerTalkChange"), {},
             [&talk](const sql::Row& row) { talk[{row.get<QUuid>(0), row.get<QUuid>(1)}] += noted(row, 2); });
    db.execute(QStringLiteral("DELETE FROM speakerTalkChange"));
    addTalk(db, talk);
}

namespace {

// Per meeting, the characters each contact said, read from the transcript.
void transcriptTalk(sql::Connection& db, const QList<QUuid>& meetingIds, QHash<QUuid, QHash<QUuid, qint64>>& talk) {
    if (meetingIds.isEmpty()) return;
    db.query(QStringLiteral("SELECT segment.meetingId, speaker.contactId, segment.text FROM segment "
                            "JOIN speaker ON speaker.id = segment.speakerId "
                            "AND speaker.meetingId = segment.meetingId "
                            "WHERE segment.meetingId IN (SELECT uuid_blob(value) FROM json_each(?)) "
                            "AND segment.isEcho = 0 AND speaker.contactId IS NOT NULL"),
             sql::Arguments{sql::uuidList(meetingIds)}, [&talk](const sql::Row& row) {
                 talk[row.get<QUuid>(0)][row.get<QUuid>(1)] += talkCharacters(row, 2);
             });
}

} // namespace

QHash<QUuid, QHash<QUuid, qint64>> SpeakerTalk::byContact(sql::Connection& db, const QList<QUuid>& meetingIds) {
    QHash<QUuid, QHash<QUuid, qint64>> talk;
    if (meetingIds.isEmpty()) return talk;
    if (!hasTalkTables(db)) {
        // A library the application has not opened since the counts came: its transcript.
        transcriptTalk(db, meetingIds, talk);
        return talk;
    }
    // Meetings from before the counts that are not counted yet: their transcript too. Once all
    // are counted, one look at an empty table.
    const sql::Value listed = sql::uuidList(meetingIds);
    QList<QUuid> pending;
    if (db.exists(QStringLiteral("SELECT 1 FROM speakerTalkPending LIMIT 1")))
        pending = db.fetchColumn<QUuid>(QStringLiteral("SELECT meetingId FROM speakerTalkPending "
                                                       "WHERE meetingId IN (SELECT uuid_blob(value) FROM json_each(?))"),
                                        sql::Arguments{listed});
    transcriptTalk(db, pending, talk);
    QList<QUuid> counted;
    if (pending.isEmpty()) {
        counted = meetingIds;
    } else {
        for (const QUuid& meeting : meetingIds)
            if (!pending.contains(meeting)) counted.append(meeting);
    }
    if (counted.isEmpty()) return talk;
    const sql::Arguments forMeetings{pending.isEmpty() ? listed : sql::uuidList(counted)};
    // The counts lead, each found speaker looked up by its id: left to itself, SQLite led with the
    // speakers and applied the meeting list to the counts a second time.
    db.query(QStringLiteral("SELECT t.meetingId, speaker.contactId, t.characters FROM speakerTalk t "
                            "CROSS JOIN speaker ON speaker.id = t.speakerId AND speaker.meetingId = t.meetingId "
                            "WHERE t.meetingId IN (SELECT uuid_blob(value) FROM json_each(?)) "
                            "AND speaker.contactId IS NOT NULL"),
             forMeetings, [&talk](const sql::Row& row) {
                 talk[row.get<QUuid>(0)][row.get<QUuid>(1)] += row.get<qint64>(2);
             });
    // Changes wait only after another program wrote: mostly one look at an empty table.
    if (!db.exists(QStringLiteral("SELECT 1 FROM speakerTalkChange LIMIT 1"))) return talk;
    db.query(QStringLiteral("SELECT c.meetingId, speaker.contactId, c.text, c.sign, c.oldText FROM speakerTalkChange c "
                            "JOIN speaker ON speaker.id = c.speakerId AND speaker.meetingId = c.meetingId "
                            "WHERE c.meetingId IN (SELECT uuid_blob(value) FROM json_each(?)) "
                            "AND speaker.contactId IS NOT NULL"),
             forMeetings, [&talk](const sql::Row& row) {
                 talk[row.get<QUuid>(0)][row.get<QUuid>(1)] += noted(row, 2);
             });
    return talk;
}

} // namespace storage
