#include "LibraryFixtures.h"
#include "Sql/Connection.h"
#include "Storage/Database/AppDatabase.h"
#include "Storage/Meetings/SpeakerTalk.h"
#include "TestSupport.h"

#include <QTextBoundaryFinder>
#include <functional>
#include <gtest/gtest.h>

using namespace storage;
using fixtures::id;

namespace {

// The characters a person perceives, counted by Qt's own boundary finder (the store counts with
// ICU's break iterator).
qint64 perceived(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qint64 n = 0;
    while (finder.toNextBoundary() > 0)
        ++n;
    return n;
}

using Talk = QMap<QPair<int, int>, qint64>; // (meeting, speaker) -> characters

// What the counts must say: every segment outside the echoes with a speaker, from its text.
Talk recounted(sql::Connection& c) {
    Talk talk;
    c.query(QStringLiteral("SELECT meetingId, speakerId, text FROM segment WHERE isEcho = 0 AND speakerId IS NOT NULL"),
            {}, [&talk](const sql::Row& row) {
                const qint64 n = perceived(row.get<QString>(2));
                if (n) talk[{fixtures::number(row.get<QUuid>(0)), fixtures::number(row.get<QUuid>(1))}] += n;
            });
    return talk;
}

Talk stored(sql::Connection& c) {
    Talk talk;
    c.query(QStringLiteral("SELECT meetingId, speakerId, characters FROM speakerTalk"), {},
            [&talk](const sql::Row& row) {
                talk[{fixtures::number(row.get<QUuid>(0)), fixtures::number(row.get<QUuid>(1))}] = row.get<qint64>(2);
            });
    return talk;
}

class SpeakerTalkTest : public ::testing::Test {
protected:
    void SetUp() override {
        write(R"(
INSERT INTO contact (id, name, createdAt) VALUES (#30, 'Anna', '2025-01-01 00:00:00.000'),
    (#31, 'Bernd', '2025-01-01 00:00:00.000');
INSERT INTO meeting (id, startedAt, status) VALUES
    (#1, '2025-03-04 09:00:00.000', 'done'), (#2, '2025-03-05 09:00:00.000', 'done');
INSERT INTO speaker (id, meetingId, trackKind, label, contactId) VALUES
    (#10, #1, 'system', 'A', #30), (#11, #1, 'system', 'B', #31), (#12, #2, 'mic', 'A', #30);
)");
    }

    void write(const QString& text) {
        database->writer().write([&](sql::Connection& c) { fixtures::script(c, text); });
    }
    void write(const char* text) { write(QString::fromUtf8(text)); }

    void expectCountsAgree() {
        database->writer().read([](sql::Connection& c) {
            EXPECT_EQ(stored(c), recounted(c));
            EXPECT_EQ(c.fetchValue<qint64>(QStringLiteral("SELECT count(*) FROM speakerTalkChange")), 0);
        });
    }

    testsupport::TempDir dir;
    const QString path = dir.file(QStringLiteral("library.sqlite"));
    std::shared_ptr<AppDatabase> database = AppDatabase::open(path);
};

// After every kind of change of a segment the stored counts are what the transcript says, and
// nothing waits to be folded.
TEST_F(SpeakerTalkTest, EveryChangeOfASegmentKeepsTheCountsRight) {
    const struct {
        const char* what;
        const char* sql;
    } steps[] = {
        {"plain lines", "INSERT INTO segment (id, meetingId, trackKind, speakerId, startMs, endMs, text, source) VALUES "
                        "(#100, #1, 'system', #10, 0, 1, 'Guten Morgen', 'live'), "
                        "(#101, #1, 'system', #11, 1, 2, 'Hallo', 'live'), "
                        "(#102, #2, 'mic', #12, 0, 1, 'Servus', 'live')"},
        {"combining marks, a family emoji and a line break of two characters",
         "INSERT INTO segment (id, meetingId, trackKind, speakerId, startMs, endMs, text, source) VALUES "
         "(#103, #1, 'system', #10, 2, 3, 'Cafe' || char(769) || ' ' || char(128105, 8205, 128105, 8205, 128103), 'live'), "
         "(#104, #1, 'system', #11, 3, 4, 'ja' || char(13, 10) || 'nein', 'live')"},
        {"an echo and a line without a speaker",
         "INSERT INTO segment (id, meetingId, trackKind, speakerId, startMs, endMs, text, source, isEcho) VALUES "
         "(#105, #1, 'system', #11, 4, 5, 'ein langes Echo vom Lautsprecher', 'live', 1), "
         "(#106, #1, 'mic', NULL, 5, 6, 'niemand', 'live', 0)"},
        {"a text edited", "UPDATE segment SET text = 'Morgen' WHERE id = #100"},
        {"a line marked as echo", "UPDATE segment SET isEcho = 1 WHERE id = #101"},
        {"an echo taken back", "UPDATE segment SET isEcho = 0 WHERE id = #105"},
        {"a line given to the other speaker", "UPDATE segment SET speakerId = #11 WHERE id = #103"},
        {"a line given a speaker", "UPDATE segment SET speakerId = #10 WHERE id = #106"},
        {"a line taken from its speaker", "UPDATE segment SET speakerId = NULL WHERE id = #102"},
        {"a line given back its speaker and its own text", "UPDATE segment SET speakerId = #12, text = text WHERE id = #102"},
        {"a text set to what it was", "UPDATE segment SET text = text WHERE id = #100"},
        {"a line moved to the other meeting", "UPDATE segment SET meetingId = #2, speakerId = #12 WHERE id = #105"},
        {"an unrelated column", "UPDATE segment SET endMs = 99 WHERE id = #104"},
        {"a line removed", "DELETE FROM segment WHERE id = #104"},
        {"a meeting removed with its transcript", "DELETE FROM meeting WHERE id = #2"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        write(step.sql);
        expectCountsAgree();
    }
    database->writer().read([](sql::Connection& c) {
        EXPECT_EQ(stored(c), (Talk{{{1, 10}, 6 + 7}, {{1, 11}, 6}}));
    });
}

// Lines one character each side of where counting code points stops being enough.
TEST_F(SpeakerTalkTest, TalkIsCountedAsAPersonSeesIt) {
    const QString texts[] = {
        QStringLiteral("Grüße aus Straße ÄÖÜ"),
        QString::fromUtf8("\u02FF\u01C5x"),                // the last code points counted one by one
        QString::fromUtf8("a\u0300 e\u0301"),              // combining marks, the first beyond them
        QStringLiteral("ja\r\nnein\r\n"),
        QStringLiteral("ja\rnein"),                        // a carriage return alone is a character
        QString::fromUtf8("5 \u20AC \U0001F44D\U0001F3FD"), // three and four bytes, a modified emoji
        QString::fromUtf8("\u00E4\u0308"),                 // a precomposed letter with a combining mark
        QString(),
    };
    database->writer().write([&](sql::Connection& c) {
        int n = 200;
        for (const QString& text : texts) {
            c.execute(QStringLiteral("INSERT INTO segment (id, meetingId, trackKind, speakerId, startMs, endMs, text, "
                                     "source) VALUES (?, ?, 'system', ?, ?, ?, ?, 'live')"),
                      sql::args(id(n), id(2), id(12), n, n + 1, text));
            c.execute(QStringLiteral("INSERT INTO segment (id, meetingId, trackKind, speakerId, startMs, endMs, text, "
                                     "source) VALUES (?, ?, 'system', ?, ?, ?, ?, 'live')"),
                      sql::args(id(n + 1), id(1), id(n % 4 ? 10 : 11), n, n + 1, text));
            n += 2;
        }
    });
    expectCountsAgree();
    // Each text alone, taken away again.
    for (int n = 200; n < 216; n += 2) {
        SCOPED_TRACE(n);
        write(QStringLiteral("DELETE FROM segment WHERE id = #%1").arg(n));
        expectCountsAgree();
    }
    database->writer().read([](sql::Connection& c) {
        EXPECT_EQ(c.fetchValue<qint64>(QStringLiteral("SELECT count(*) FROM speakerTalk WHERE meetingId = ?"),
                                       sql::args(id(2))),
                  0);
    });
}

TEST_F(SpeakerTalkTest, AWriteThatRollsBackLeavesTheCountsAsTheyWere) {
    write("INSERT INTO segment (id, meetingId, trackKind, speakerId, startMs, endMs, text, source) VALUES "
          "(#100, #1, 'system', #10, 0, 1, 'Hallo', 'live')");
    EXPECT_THROW(database->writer().write([](sql::Connection& c) {
        fixtures::script(c, "UPDATE segment SET text = 'Hallo zusammen' WHERE id = #100");
        throw std::runtime_error("cancelled");
    }),
                 std::runtime_error);
    expectCountsAgree();
    database->writer().read([](sql::Connection& c) { EXPECT_EQ(stored(c), (Talk{{{1, 10}, 5}})); });
}

// A separated track replaces most of a meeting's transcript at once, whole or from a time on: the
// counts come out as the transcript says, without a note per line, and lines written afterwards
// (or a replacement that fails) count as before.
TEST_F(SpeakerTalkTest, ATrackReplacedAtOnceIsCountedAfreshFromItsTranscript) {
    write(R"(
INSERT INTO segment (id, meetingId, trackKind, speakerId, startMs, endMs, text, source, isEcho) VALUES
    (#100, #1, 'system', #10, 0, 1, 'alte Zeile', 'live', 0), (#101, #1, 'system', #11, 1, 2, 'noch eine', 'live', 0),
    (#102, #1, 'system', #11, 2, 3, 'ein Echo', 'live', 1), (#103, #2, 'mic', #12, 0, 1, 'Servus', 'live', 0),
    (#104, #2, 'mic', #12, 5000, 5001, 'sp' || char(228) || 'ter', 'live', 0);
INSERT INTO speaker (id, meetingId, trackKind, label, contactId) VALUES (#13, #1, 'mic', '', #31);
INSERT INTO segment (id, meetingId, trackKind, speakerId, startMs, endMs, text, source) VALUES
    (#105, #1, 'mic', #13, 0, 1, 'Mikrofon bleibt', 'live');
CREATE TABLE test_noted (n INTEGER NOT NULL);
INSERT INTO test_noted VALUES (0);
CREATE TRIGGER test_count_notes AFTER INSERT ON speakerTalkChange BEGIN UPDATE test_noted SET n = n + 1; END;
CREATE TRIGGER test_refuse BEFORE INSERT ON segment WHEN new.text = 'Boom' BEGIN SELECT RAISE(ABORT, 'refused'); END;
)");
    const QString texts[] = {QStringLiteral("Guten Morgen"), QString::fromUtf8("Café 👩‍👧"),
                             QStringLiteral("ja\r\nnein"), QStringLiteral("Grüße")};
    QList<AppDatabase::SpeakerTurn> turns;
    for (int n = 0; n < 600; ++n)
        turns.append({.speaker = QString::number(n % 3), .startMs = n * 10, .endMs = n * 10 + 9,
                      .text = texts[n % 4] + QString::number(n), .language = "de"});
    const auto notedLines = [&] {
        return database->writer().read(
            [](sql::Connection& c) { return c.fetchValue<qint64>(QStringLiteral("SELECT n FROM test_noted")).value(); });
    };
    const auto expectNothingLeft = [&] {
        expectCountsAgree();
        database->writer().read([](sql::Connection& c) {
            for (const char* table : {"speakerTalkPending", "speakerTalkDeferral"})
                EXPECT_EQ(c.fetchValue<qint64>(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table))), 0)
                    << table;
        });
    };

    database->replaceMeetingTrack(id(1), QStringLiteral("local"), turns, QStringLiteral("system"), std::nullopt);
    database->replaceMeetingTrack(id(2), QStringLiteral("local"), turns, QStringLiteral("mic"), 3000);
    EXPECT_EQ(notedLines(), 0);
    expectNothingLeft();

    // A replacement that fails leaves the counts, and nothing deferred.
    QList<AppDatabase::SpeakerTurn> failing = turns;
    failing.append({.speaker = QStringLiteral("0"), .startMs = 9000, .endMs = 9001, .text = QStringLiteral("Boom"), .language = "de"});
    const Talk before = database->writer().read([](sql::Connection& c) { return stored(c); });
    EXPECT_THROW(database->replaceMeetingTrack(id(1), QStringLiteral("local"), failing, QStringLiteral("system"), std::nullopt),
                 std::exception);
    expectNothingLeft();
    EXPECT_EQ(database->writer().read([](sql::Connection& c) { return stored(c); }), before);

    // Lines of the same meetings written afterwards are noted and counted again.
    write("INSERT INTO segment (id, meetingId, trackKind, speakerId, startMs, endMs, text, source) VALUES "
          "(#106, #1, 'mic', #13, 2, 3, 'danach', 'live'), (#107, #2, 'mic', #12, 9, 10, 'auch', 'live');"
          "DELETE FROM segment WHERE id = #105");
    expectNothingLeft();
    EXPECT_EQ(notedLines(), 3);
}

// Another program (a script with the sqlite3 shell) writes the file without folding: the readers'
// counts include its lines at once, and the application's next write folds them.
TEST_F(SpeakerTalkTest, LinesWrittenByAnotherProgramCountAtOnceAndAreFoldedLater) {
    write("INSERT INTO segment (id, meetingId, trackKind, speakerId, startMs, endMs, text, source) VALUES "
          "(#100, #1, 'system', #10, 0, 1, 'Hallo', 'live')");
    {
        sql::ConnectionOptions options;
        options.prepare = AppDatabase::configuration().prepare;
        const std::unique_ptr<sql::Connection> other = sql::Connection::open(path, options);
        fixtures::script(*other,
                         "INSERT INTO segment (id, meetingId, trackKind, speakerId, startMs, endMs, text, source) "
                         "VALUES (#101, #1, 'system', #11, 1, 2, 'Gr' || char(252) || 'ezi mitenand', 'live');"
                         "UPDATE segment SET text = 'Hallo allerseits' WHERE id = #100");
    }
    const auto byContact = [&] {
        return database->writer().read([](sql::Connection& c) { return SpeakerTalk::byContact(c, {id(1), id(2)}); });
    };
    const QHash<QUuid, QHash<QUuid, qint64>> expected{{id(1), {{id(30), 16}, {id(31), 15}}}};
    EXPECT_EQ(byContact(), expected);
    write("UPDATE meeting SET title = 'Runde' WHERE id = #1");
    expectCountsAgree();
    EXPECT_EQ(byContact(), expected);
}

// A library from before the counts is not counted while it is migrated (a large one would keep
// the first window waiting): its meetings are read from their transcript until the counting after
// the start has done them, a few per write, and lines written meanwhile count once.
TEST(SpeakerTalkMigration, ALibraryFromBeforeIsReadFromItsTranscriptUntilCounted) {
    testsupport::TempDir dir;
    const QString path = dir.file(QStringLiteral("library.sqlite"));
    const QList<QUuid> meetings{id(1), id(2), id(3)};
    {
        const auto pool = fixtures::libraryUpTo(path, QStringLiteral("v33_summaryItemScan"));
        pool->write([](sql::Connection& c) {
            fixtures::script(c, R"(
INSERT INTO contact (id, name, createdAt) VALUES (#30, 'Anna', '2025-01-01 00:00:00.000');
INSERT INTO meeting (id, startedAt, status) VALUES (#1, '2025-03-04 09:00:00.000', 'done'),
    (#2, '2025-03-05 09:00:00.000', 'done'), (#3, '2025-03-06 09:00:00.000', 'done');
INSERT INTO speaker (id, meetingId, trackKind, label, contactId) VALUES
    (#10, #1, 'system', 'A', #30), (#11, #2, 'system', 'A', #30), (#12, #3, 'system', 'A', #30);
INSERT INTO segment (id, meetingId, trackKind, speakerId, startMs, endMs, text, source, isEcho) VALUES
    (#100, #1, 'system', #10, 0, 1, 'Stra' || char(223) || 'e', 'live', 0),
    (#101, #1, 'system', #10, 1, 2, 'Echo', 'live', 1),
    (#102, #2, 'system', #11, 0, 1, 'Haus', 'live', 0),
    (#103, #3, 'system', #12, 0, 1, 'Garten', 'live', 0);
)");
        });
        EXPECT_EQ(pool->read([&](sql::Connection& c) { return SpeakerTalk::byContact(c, meetings); }),
                  (QHash<QUuid, QHash<QUuid, qint64>>{{id(1), {{id(30), 6}}}, {id(2), {{id(30), 4}}},
                                                      {id(3), {{id(30), 6}}}}));
    }
    const auto database = AppDatabase::open(path);
    const auto byContact = [&] {
        return database->writer().read([&](sql::Connection& c) { return SpeakerTalk::byContact(c, meetings); });
    };
    // The application edits a meeting not counted yet (its note is folded into the counts), and
    // another program another one (its note waits).
    database->writer().write(
        [](sql::Connection& c) { fixtures::script(c, "UPDATE segment SET text = 'Haus' WHERE id = #103"); });
    {
        sql::ConnectionOptions options;
        options.prepare = AppDatabase::configuration().prepare;
        const std::unique_ptr<sql::Connection> other = sql::Connection::open(path, options);
        fixtures::script(*other, "UPDATE segment SET text = 'Hello' WHERE id = #102");
    }
    const QHash<QUuid, QHash<QUuid, qint64>> edited{{id(1), {{id(30), 6}}}, {id(2), {{id(30), 5}}},
                                                    {id(3), {{id(30), 4}}}};
    EXPECT_EQ(byContact(), edited);

    // Stopped after its first write of two meetings: the third stays with its transcript.
    int writes = 0;
    EXPECT_EQ(SpeakerTalk::countPending(database->writer(), [&] { return writes++ > 0; }, 2), 2);
    EXPECT_EQ(byContact(), edited);
    EXPECT_EQ(SpeakerTalk::countPending(database->writer(), {}, 2), 1);
    EXPECT_EQ(SpeakerTalk::countPending(database->writer(), {}, 2), 0);
    database->writer().read([](sql::Connection& c) {
        EXPECT_EQ(stored(c), recounted(c));
        EXPECT_EQ(stored(c), (Talk{{{1, 10}, 6}, {{2, 11}, 5}, {{3, 12}, 4}}));
        EXPECT_EQ(c.fetchValue<qint64>(QStringLiteral("SELECT count(*) FROM speakerTalkChange")), 0);
        EXPECT_EQ(c.fetchValue<qint64>(QStringLiteral("SELECT count(*) FROM speakerTalkPending")), 0);
    });
    EXPECT_EQ(byContact(), edited);
}

// veskara-mcp keeps its connections open while the application migrates the library: once the
// counts exist, its reads take them (here a count the transcript does not say, so that the
// transcript's answer cannot pass for them).
TEST(SpeakerTalkMigration, AReaderOpenBeforeTheCountsCameReadsThemAfterwards) {
    testsupport::TempDir dir;
    const QString path = dir.file(QStringLiteral("library.sqlite"));
    fixtures::libraryUpTo(path, QStringLiteral("v33_summaryItemScan"))->write([](sql::Connection& c) {
        fixtures::script(c, R"(
INSERT INTO contact (id, name, createdAt) VALUES (#30, 'Anna', '2025-01-01 00:00:00.000');
INSERT INTO meeting (id, startedAt, status) VALUES (#1, '2025-03-04 09:00:00.000', 'done');
INSERT INTO speaker (id, meetingId, trackKind, label, contactId) VALUES (#10, #1, 'system', 'A', #30);
INSERT INTO segment (id, meetingId, trackKind, speakerId, startMs, endMs, text, source, isEcho) VALUES
    (#100, #1, 'system', #10, 0, 1, 'Haus', 'live', 0);
)");
    });
    const auto reader = AppDatabase::openReadOnly(path);
    const auto byContact = [&] {
        return reader->writer().read([](sql::Connection& c) { return SpeakerTalk::byContact(c, {id(1)}); });
    };
    EXPECT_EQ(byContact(), (QHash<QUuid, QHash<QUuid, qint64>>{{id(1), {{id(30), 4}}}}));
    EXPECT_EQ(byContact(), (QHash<QUuid, QHash<QUuid, qint64>>{{id(1), {{id(30), 4}}}}));

    const auto application = AppDatabase::open(path);
    EXPECT_EQ(SpeakerTalk::countPending(application->writer()), 1);
    application->writer().write(
        [](sql::Connection& c) { c.execute(QStringLiteral("UPDATE speakerTalk SET characters = 99")); });
    EXPECT_EQ(byContact(), (QHash<QUuid, QHash<QUuid, qint64>>{{id(1), {{id(30), 99}}}}));
}

} // namespace
