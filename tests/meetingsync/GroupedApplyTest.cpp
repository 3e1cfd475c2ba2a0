#include "MeetingSync/MeetingSync.h"
#include "SyncFixtures.h"
#include "Sync/SyncEngine.h"
#include "shell/LogCapture.h"

#include <gtest/gtest.h>

using namespace syncfixtures;

namespace {

// Takes every pushed record; a pull hands out everything pushed since the last pull.
class RelayChannel : public syncing::SyncChannel {
public:
    QString rid(const QString& collection, const QString& uuid) override { return collection + QLatin1Char('.') + uuid; }
    PushAnswer push(const std::map<QString, syncing::LWWRecord>& records) override {
        PushAnswer answer;
        for (const auto& [rid, record] : records) {
            answer.accepted.insert(rid);
            (*outbox)[rid] = record;
        }
        return answer;
    }
    PullAnswer pull() override {
        PullAnswer answer;
        for (auto& [rid, record] : std::exchange(*inbox, {}))
            answer.changes.push_back({rid, std::move(record)});
        answer.position = QStringLiteral("1");
        return answer;
    }
    void commitPull(const QString&) override {}

    std::shared_ptr<std::map<QString, syncing::LWWRecord>> outbox, inbox;
};

struct Device {
    explicit Device(const QString& node) : db(storage::AppDatabase::inMemory()) {
        clock = meetingsync::MeetingSync::makeClock(*db, node);
        channel = std::make_shared<RelayChannel>();
        engine = std::make_unique<syncing::SyncEngine>(
            channel, meetingsync::MeetingSync::stores(db, meetingsync::MeetingSync::tickFrom(clock), true));
    }
    QStringList texts(const QUuid& meeting) {
        return db->writer().read([&](sql::Connection& c) {
            QStringList out;
            c.query(QStringLiteral("SELECT text FROM segment WHERE meetingId = ? ORDER BY startMs"), sql::args(meeting),
                    [&](const sql::Row& row) { out << row.get<QString>(0); });
            return out;
        });
    }
    std::shared_ptr<storage::AppDatabase> db;
    std::shared_ptr<syncing::SyncClock> clock;
    std::shared_ptr<RelayChannel> channel;
    std::unique_ptr<syncing::SyncEngine> engine;
};

// What `from` sends is what `to` receives; nothing goes back.
void sendTo(Device& from, Device& to) {
    auto between = std::make_shared<std::map<QString, syncing::LWWRecord>>();
    from.channel->outbox = between;
    from.channel->inbox = std::make_shared<std::map<QString, syncing::LWWRecord>>();
    to.channel->inbox = between;
    to.channel->outbox = std::make_shared<std::map<QString, syncing::LWWRecord>>();
}

} // namespace

// Received records land a group per transaction, not a commit each (that made applying a library
// many times slower than sending it). A record that fails after it wrote part of itself is undone
// alone: the rest of its group lands, its row keeps what it had, and it waits to be offered again.
TEST(GroupedApply, ReceivedRecordsLandInGroupsAndAFailingOneIsUndoneAlone) {
    Device a(QStringLiteral("AAAAAA")), b(QStringLiteral("BBBBBB"));
    sendTo(a, b);

    const int count = 300;
    std::vector<QUuid> meetings;
    for (int i = 0; i < count; ++i) {
        meetings.push_back(addMeeting(*a.db, QStringLiteral("Runde %1").arg(i)));
        addSegment(*a.db, meetings.back(), 0, QStringLiteral("Eins %1").arg(i));
        addSegment(*a.db, meetings.back(), 1000, QStringLiteral("Zwei %1").arg(i));
    }
    const QUuid broken = meetings[count / 2];
    a.engine->syncNow();

    int commits = 0;
    const auto observation = b.db->observeSyncedChanges([&] { ++commits; });
    const auto first = b.engine->syncNow();
    EXPECT_EQ(first.waiting, 0);
    EXPECT_EQ(b.texts(broken), (QStringList{QStringLiteral("Eins %1").arg(count / 2), QStringLiteral("Zwei %1").arg(count / 2)}));
    // Two records per meeting: a commit per record would be 600.
    EXPECT_LE(commits, first.received / 10) << "commits for " << first.received << " records";

    // Every transcript changes; on B one of them fails while its new segments are written, after
    // its old ones were deleted.
    exec(*b.db, QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON segment WHEN NEW.text LIKE '%Fehler%' "
                               "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    exec(*a.db, QStringLiteral("UPDATE segment SET text = text || ' neu'"));
    exec(*a.db, QStringLiteral("UPDATE segment SET text = 'Fehler' WHERE meetingId = ? AND startMs = 1000"), sql::args(broken));
    a.engine->syncNow();
    const auto second = b.engine->syncNow();
    EXPECT_EQ(second.waiting, 1);
    EXPECT_EQ(b.texts(broken), (QStringList{QStringLiteral("Eins %1").arg(count / 2), QStringLiteral("Zwei %1").arg(count / 2)}))
        << "the failed record's delete was undone";
    for (int i : {0, count / 2 - 1, count / 2 + 1, count - 1})
        EXPECT_EQ(b.texts(meetings[std::size_t(i)]),
                  (QStringList{QStringLiteral("Eins %1 neu").arg(i), QStringLiteral("Zwei %1 neu").arg(i)}));

    // Once the record can be written, the waiting one lands.
    exec(*b.db, QStringLiteral("DROP TRIGGER refuse"));
    EXPECT_EQ(b.engine->syncNow().waiting, 0);
    EXPECT_EQ(b.texts(broken), (QStringList{QStringLiteral("Eins %1 neu").arg(count / 2), QStringLiteral("Fehler")}));
}

namespace {

// Every word of the segment index as (segment id, word, offset), from FTS5's own view of it:
// two libraries whose segments got their rowids in different orders compare alike.
QStringList indexedWords(storage::AppDatabase& db) {
    return db.writer().write([](sql::Connection& c) {
        c.execute(QStringLiteral("CREATE VIRTUAL TABLE IF NOT EXISTS temp.words USING fts5vocab(main, segmentSearch, instance)"));
        QStringList out;
        c.query(QStringLiteral("SELECT hex(s.id), w.term, w.offset FROM temp.words w JOIN segment s ON s.rowid = w.doc"), {},
                [&](const sql::Row& row) {
                    out << row.get<QString>(0) + QLatin1Char(' ') + row.get<QString>(1) + QLatin1Char(' ') +
                               QString::number(row.get<qint64>(2));
                });
        out.sort();
        return out;
    });
}

// The segment ids a search finds, best first as the index ranks them.
QStringList found(storage::AppDatabase& db, const QString& words) {
    return db.writer().read([&](sql::Connection& c) {
        QStringList out;
        c.query(QStringLiteral("SELECT hex(s.id), printf('%.9f', f.rank) FROM segmentSearch f JOIN segment s ON s.rowid = f.rowid "
                               "WHERE segmentSearch MATCH ? ORDER BY f.rank, s.id"),
                sql::args(words), [&](const sql::Row& row) { out << row.get<QString>(0) + QLatin1Char(' ') + row.get<QString>(1); });
        return out;
    });
}

// Empty when the index agrees with the segments and nothing waits to be indexed.
QString indexProblems(storage::AppDatabase& db) {
    return db.writer().write([](sql::Connection& c) {
        try {
            c.execute(QStringLiteral("INSERT INTO segmentSearch(segmentSearch, rank) VALUES ('integrity-check', 1)"));
        } catch (const std::exception& error) {
            return QString::fromUtf8(error.what());
        }
        const qint64 waiting = c.fetchValue<qint64>(QStringLiteral("SELECT (SELECT count(*) FROM segmentSearchPending) + "
                                                                   "(SELECT count(*) FROM segmentSearchDeferral)"))
                                   .value_or(-1);
        return waiting == 0 ? QString() : QStringLiteral("%1 rows still noted").arg(waiting);
    });
}

} // namespace

// Received transcripts enter the full-text index a group at a time, not a row at a time. The
// index must be the one the sender's row-by-row writes built: the same words at the same places
// of the same segments, the same hits in the same order, also after every transcript is replaced
// and when a record fails inside its group.
TEST(GroupedApply, TheSearchIndexOfAGroupIsTheOneRowByRowWritesBuild) {
    Device a(QStringLiteral("AAAAAA")), b(QStringLiteral("BBBBBB"));
    sendTo(a, b);

    // More transcripts than one group holds, so that groups follow each other.
    const QStringList lines{QStringLiteral("Das Budget für Köln steht"), QStringLiteral("Budget budget BUDGET, noch einmal"),
                            QStringLiteral("Straße und Übergabe am Freitag"), QStringLiteral("naïve café résumé"),
                            QStringLiteral("Freitag ist das Budget fällig")};
    const int count = 140;
    std::vector<QUuid> meetings;
    for (int i = 0; i < count; ++i) {
        meetings.push_back(addMeeting(*a.db, QStringLiteral("Runde %1").arg(i)));
        for (int k = 0; k < 3; ++k)
            addSegment(*a.db, meetings.back(), k * 1000, lines[(i + k) % lines.size()] + QStringLiteral(" Punkt%1").arg(i));
    }
    const QStringList searches{QStringLiteral("budget"), QStringLiteral("freitag NOT köln"), QStringLiteral("\"das budget\""),
                               QStringLiteral("café"), QStringLiteral("punkt7*"), QStringLiteral("strasse")};
    const auto expectSameIndex = [&](const char* when) {
        EXPECT_EQ(indexProblems(*b.db), QString()) << when;
        EXPECT_EQ(indexedWords(*b.db), indexedWords(*a.db)) << when;
        for (const QString& words : searches)
            EXPECT_EQ(found(*b.db, words), found(*a.db, words)) << when << ": " << qPrintable(words);
    };

    a.engine->syncNow();
    EXPECT_EQ(b.engine->syncNow().waiting, 0);
    ASSERT_FALSE(found(*b.db, QStringLiteral("budget")).isEmpty());
    expectSameIndex("after the first apply");

    // Every transcript is replaced: rows already in the index leave it, the new ones wait for
    // their group.
    exec(*a.db, QStringLiteral("UPDATE segment SET text = replace(text, 'Budget', 'Etat') || ' neu'"));
    a.engine->syncNow();
    EXPECT_EQ(b.engine->syncNow().waiting, 0);
    EXPECT_TRUE(found(*b.db, QStringLiteral("köln")).size() > 0);
    expectSameIndex("after every transcript was replaced");

    // One record fails after it deleted its old segments and wrote some of its new ones: neither
    // its noted rows nor an index row of them stay behind, its old rows stay found.
    const QUuid broken = meetings[70];
    exec(*b.db, QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON segment WHEN NEW.text LIKE '%Fehler%' "
                               "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    exec(*a.db, QStringLiteral("UPDATE segment SET text = text || ' Zusatz'"));
    exec(*a.db, QStringLiteral("UPDATE segment SET text = 'Fehler' WHERE meetingId = ? AND startMs = 2000"), sql::args(broken));
    a.engine->syncNow();
    EXPECT_EQ(b.engine->syncNow().waiting, 1);
    EXPECT_EQ(indexProblems(*b.db), QString());
    EXPECT_EQ(found(*b.db, QStringLiteral("fehler")), QStringList());
    EXPECT_EQ(found(*b.db, QStringLiteral("zusatz")).size(), 3 * (count - 1));
    EXPECT_EQ(found(*b.db, QStringLiteral("punkt70 neu")).size(), 3) << "the failed record's old segments are found";

    exec(*b.db, QStringLiteral("DROP TRIGGER refuse"));
    EXPECT_EQ(b.engine->syncNow().waiting, 0);
    expectSameIndex("after the waiting record landed");
}

// While indexing waits, a segment can change or go before its group ends (a record applied twice
// in one group, a correction inside the same write): the index then holds it as it is at the end.
TEST(GroupedApply, ASegmentChangedOrDeletedBeforeItsGroupIsIndexedAsItEnds) {
    auto db = storage::AppDatabase::inMemory();
    const QUuid meeting = addMeeting(*db, QStringLiteral("Runde"));
    const QUuid before = addSegment(*db, meeting, 0, QStringLiteral("schon indiziert"));
    const QUuid kept = QUuid::createUuid(), edited = QUuid::createUuid(), gone = QUuid::createUuid(), moved = QUuid::createUuid();
    db->writer().write([&](sql::Connection& c) {
        storage::SyncShadow::deferSegmentIndex(c);
        const std::vector<std::pair<QUuid, const char*>> rows{{kept, "bleibt"}, {edited, "alt"}, {gone, "verschwindet"}, {moved, "wandert"}};
        for (const auto& [id, text] : rows)
            c.execute(QStringLiteral("INSERT INTO segment (id, meetingId, trackKind, startMs, endMs, text, source) "
                                     "VALUES (?, ?, 'system', 0, 1, ?, 'live')"),
                      sql::args(id, meeting, QString::fromLatin1(text)));
        c.execute(QStringLiteral("UPDATE segment SET text = 'neu' WHERE id = ?"), sql::args(edited));
        c.execute(QStringLiteral("DELETE FROM segment WHERE id = ?"), sql::args(gone));
        c.execute(QStringLiteral("UPDATE segment SET rowid = rowid + 100 WHERE id = ?"), sql::args(moved));
        // A row indexed before the deferral changes as always.
        c.execute(QStringLiteral("UPDATE segment SET text = 'nachher indiziert' WHERE id = ?"), sql::args(before));
        storage::SyncShadow::indexDeferredSegments(c);
    });
    EXPECT_EQ(indexProblems(*db), QString());
    for (const auto& [words, hits] : std::vector<std::pair<const char*, qsizetype>>{
             {"bleibt", 1}, {"neu", 1}, {"alt", 0}, {"verschwindet", 0}, {"wandert", 1}, {"schon", 0}, {"nachher", 1}})
        EXPECT_EQ(found(*db, QString::fromLatin1(words)).size(), hits) << words;
    // After the group a new segment is indexed at once again.
    addSegment(*db, meeting, 5, QStringLiteral("sofort"));
    EXPECT_EQ(found(*db, QStringLiteral("sofort")).size(), 1);
    EXPECT_EQ(indexProblems(*db), QString());
}

// A group runs with a larger page cache, a longer log and the search index's merging held back;
// the library has its own settings back once the group is over, also after a group that failed.
TEST(GroupedApply, TheWritersCacheAndLogSettingsComeBackAfterAGroup) {
    Device a(QStringLiteral("AAAAAA")), b(QStringLiteral("BBBBBB"));
    sendTo(a, b);
    const auto settings = [&] {
        return b.db->writer().write([](sql::Connection& c) {
            return std::tuple{c.fetchValue<qint64>(QStringLiteral("PRAGMA cache_size")),
                              c.fetchValue<qint64>(QStringLiteral("PRAGMA wal_autocheckpoint")),
                              c.fetchValue<qint64>(QStringLiteral("SELECT v FROM segmentSearch_config WHERE k = 'automerge'"))};
        });
    };
    // The search index's merging as this library has it, other than FTS5's own default.
    exec(*b.db, QStringLiteral("INSERT INTO segmentSearch (segmentSearch, rank) VALUES ('automerge', 6)"));
    const auto before = settings();
    ASSERT_EQ(std::get<2>(before), 6);
    const QUuid meeting = addMeeting(*a.db, QStringLiteral("Runde"));
    addSegment(*a.db, meeting, 0, QStringLiteral("Eins"));
    a.engine->syncNow();
    b.engine->syncNow();
    EXPECT_EQ(settings(), before);

    exec(*b.db, QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON segment BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    exec(*a.db, QStringLiteral("UPDATE segment SET text = 'Zwei'"));
    a.engine->syncNow();
    EXPECT_EQ(b.engine->syncNow().waiting, 1);
    EXPECT_EQ(settings(), before);
}

// A group runs without a savepoint per record until one fails; then it is rolled back and runs
// again with them. Whichever way the record fails (refused, or its write throws after part of it
// was written), it waits once, nothing of it stays, and the other nine land once and are not
// offered again.
TEST(GroupedApply, ARecordFailingInTheMiddleOfItsGroupWaitsAloneAndTheOthersLandOnce) {
    struct Case {
        const char* name;
        // Makes the received record `rid` fail on B; then `heal` lets it land.
        std::function<void(Device& b, syncing::LWWRecord& record)> fail;
        QString heal;
    };
    const std::vector<Case> cases{
        {"names a column B lacks",
         [](Device&, syncing::LWWRecord& record) {
             record.set(QStringLiteral("unbekannt"), syncing::JSONValue::fromString(QStringLiteral("x")),
                        record.fields.at(QStringLiteral("title")).t);
         },
         QStringLiteral("ALTER TABLE meeting ADD COLUMN unbekannt TEXT")},
        {"its write throws after its row was written",
         [](Device& b, syncing::LWWRecord& record) {
             exec(*b.db, QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON syncShadow WHEN NEW.uuid = '%1' "
                                        "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                             .arg(*record.uuid));
         },
         QStringLiteral("DROP TRIGGER refuse")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Device a(QStringLiteral("AAAAAA")), b(QStringLiteral("BBBBBB"));
        sendTo(a, b);
        for (int i = 0; i < 10; ++i)
            addMeeting(*a.db, QStringLiteral("Runde %1").arg(i));
        a.engine->syncNow();
        auto& received = *b.channel->inbox;
        ASSERT_EQ(received.size(), 10u);
        // The fifth as the group applies them, in the order of their ids.
        auto bad = std::next(received.begin(), 4);
        bad->second.set(QStringLiteral("title"), syncing::JSONValue::fromString(QStringLiteral("Fehler")),
                        bad->second.fields.at(QStringLiteral("title")).t);
        c.fail(b, bad->second);
        const QString badId = *bad->second.uuid;
        exec(*b.db, QStringLiteral("CREATE TABLE landed (id BLOB)"));
        exec(*b.db, QStringLiteral("CREATE TRIGGER counted AFTER INSERT ON meeting BEGIN INSERT INTO landed VALUES (NEW.id); END"));
        const auto count = [&](const QString& sql) {
            return b.db->writer().read([&](sql::Connection& db) { return db.fetchValue<qint64>(sql).value_or(-1); });
        };

        std::optional<LogCapture> log(std::in_place);
        const auto first = b.engine->syncNow();
        const QStringList failures = log->lines().filter(QStringLiteral("failed:"));
        log.reset();
        // The failure is told once, not once for each run of its group.
        EXPECT_LE(failures.size(), 1) << failures.join(u'\n').toStdString();
        EXPECT_EQ(first.waiting, 1);
        EXPECT_EQ(b.engine->parked().size(), 1u);
        EXPECT_TRUE(b.engine->parked().count(QStringLiteral("meeting:") + badId));
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM landed")), 9);
        EXPECT_EQ(count(QStringLiteral("SELECT count(DISTINCT id) FROM meeting")), 9);
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM meeting WHERE title = 'Fehler'")), 0);
        EXPECT_EQ(shadowOf(*b.db, QStringLiteral("meeting")).count(badId), 0u);
        EXPECT_EQ(shadowOf(*b.db, QStringLiteral("meeting")).size(), 9u);

        exec(*b.db, c.heal);
        EXPECT_EQ(b.engine->syncNow().waiting, 0);
        EXPECT_TRUE(b.engine->parked().empty());
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM landed")), 10);
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM meeting WHERE title = 'Fehler'")), 1);
    }
}

// The transcripts of a group are read before their applies ask for them. One of them naming a
// segment column this library lacks waits alone, with no failure told; the others land as sent,
// a pulled record that comes twice among them too. Once the column exists, the waiting one lands.
TEST(GroupedApply, TranscriptsReadAheadOfTheirGroupLandAsSentAndOneWithAnUnknownColumnWaits) {
    Device a(QStringLiteral("AAAAAA")), b(QStringLiteral("BBBBBB"));
    sendTo(a, b);
    const int count = 12;
    std::vector<QUuid> meetings;
    for (int i = 0; i < count; ++i) {
        meetings.push_back(addMeeting(*a.db, QStringLiteral("Runde %1").arg(i)));
        for (int k = 0; k < 20; ++k)
            addSegment(*a.db, meetings.back(), k * 1000, QStringLiteral("Satz %1 von Runde %2").arg(k).arg(i));
    }
    a.engine->syncNow();
    auto& received = *b.channel->inbox;
    const auto transcriptOf = [&](const QUuid& meeting) {
        for (const auto& [rid, record] : received)
            if (record.collection == QStringLiteral("transcript") && record.uuid && QUuid(*record.uuid) == meeting) return rid;
        return QString();
    };
    const QString odd = transcriptOf(meetings[5]);
    ASSERT_FALSE(odd.isEmpty());
    syncing::LWWRecord& record = received.at(odd);
    const QString oddId = *record.uuid;
    const syncing::LWWRecord::Field segments = record.fields.at(QStringLiteral("segments"));
    QString text = segments.v.string();
    ASSERT_TRUE(text.contains(QStringLiteral("{\"endMs\"")));
    text.replace(QStringLiteral("{\"endMs\""), QStringLiteral("{\"aaZusatz\":{\"null\":{}},\"endMs\""));
    record.set(QStringLiteral("segments"), syncing::JSONValue::fromString(text), segments.t);
    // The same record once more, as a pull that repeats itself hands it out.
    const QString twice = transcriptOf(meetings[8]);
    ASSERT_FALSE(twice.isEmpty());
    received[QStringLiteral("~") + twice] = received.at(twice);

    std::optional<LogCapture> log(std::in_place);
    EXPECT_EQ(b.engine->syncNow().waiting, 1);
    const QStringList failures = log->lines().filter(QStringLiteral("failed"));
    log.reset();
    EXPECT_TRUE(failures.isEmpty()) << failures.join(u'\n').toStdString();
    EXPECT_EQ(b.engine->parked().count(QStringLiteral("transcript:") + oddId), 1u);
    EXPECT_TRUE(b.texts(meetings[5]).isEmpty());
    for (int i = 0; i < count; ++i) {
        if (i == 5) continue;
        EXPECT_EQ(b.texts(meetings[std::size_t(i)]), a.texts(meetings[std::size_t(i)])) << "Runde " << i;
    }

    exec(*b.db, QStringLiteral("ALTER TABLE segment ADD COLUMN aaZusatz TEXT"));
    EXPECT_EQ(b.engine->syncNow().waiting, 0);
    EXPECT_EQ(b.texts(meetings[5]), a.texts(meetings[5]));
}
