#include "Storage/Meetings/ContentRetention.h"

#include "MeetingFixtures.h"
#include "Sql/ValueObservation.h"
#include "Storage/Meetings/TranscriptRecords.h"

#include <QSet>
#include <sqlite3.h>

using fixtures::id;
using fixtures::utc;
using namespace storage;

namespace {

const QDateTime now = utc(2025, 6, 1, 12);

// Areas #10 (project #11, project #12) and #13; every meeting has content unless its row says
// otherwise. Meetings are added per test.
const char* const scopes = R"(
INSERT INTO area (id, name) VALUES (#10, 'Arbeit'), (#13, 'Privat');
INSERT INTO project (id, areaId, name) VALUES (#11, #10, 'Messe'), (#12, #10, 'Umbau');
)";

std::shared_ptr<AppDatabase> library(const QString& extra = {}) {
    auto db = AppDatabase::inMemory();
    db->writer().write([&](sql::Connection& c) { fixtures::script(c, QString::fromUtf8(scopes) + extra); });
    return db;
}

QString stored(const QDateTime& date) {
    return std::get<QString>(sql::Codec<QDateTime>::encode(date));
}

// A meeting `n` with one segment that ended at `ended`, filed as given.
QString meeting(int n, const QDateTime& ended, const char* projectId = "NULL", const char* areaId = "NULL",
                const char* status = "finished", const char* deletedAt = "NULL") {
    return QStringLiteral(
               "INSERT INTO meeting (id, title, startedAt, endedAt, status, projectId, areaId, "
               "deletedAt) VALUES (#%1, 'M%1', '2020-01-01 00:00:00.000', '%2', '%3', %4, %5, %6);\n"
               "INSERT INTO segment (id, meetingId, trackKind, startMs, endMs, text, source) "
               "VALUES (#%7, #%1, 'mic', 0, 1000, 'Hallo zusammen', 'live');\n")
        .arg(n)
        .arg(stored(ended), QLatin1String(status), QLatin1String(projectId), QLatin1String(areaId),
             QLatin1String(deletedAt))
        .arg(n + 5000);
}

QString meeting(int n, int daysAgo, const char* projectId = "NULL", const char* areaId = "NULL",
                const char* status = "finished", const char* deletedAt = "NULL") {
    return meeting(n, now.addDays(-daysAgo), projectId, areaId, status, deletedAt);
}

// FTS5's own check of both search indexes against their content tables.
void expectSearchIndexesConsistent(AppDatabase& db) {
    db.writer().write([](sql::Connection& c) {
        for (const char* table : {"segmentSearch", "meetingSearch"}) {
            SCOPED_TRACE(table);
            EXPECT_NO_THROW(c.execute(QStringLiteral("INSERT INTO %1(%1, rank) VALUES ('integrity-check', 1)")
                                          .arg(QLatin1String(table))));
        }
    });
}

QList<QUuid> ids(std::initializer_list<int> numbers) {
    QList<QUuid> result;
    for (int n : numbers)
        result.append(id(n));
    return result;
}

class ContentRetentionTest : public fixtures::MeetingLibraryTest {};

// A meeting with every kind of row that hangs off it: the purge must take exactly the
// transcript and the summary.
TEST_F(ContentRetentionTest, PurgeReplacesTranscriptAndSummaryAndKeepsEverythingElse) {
    script(R"(
INSERT INTO speaker (id, meetingId, trackKind, label) VALUES (#300, #100, 'system', '1');
UPDATE meeting SET endedAt = '2025-05-01 12:00:00.000', notes = 'Notiz Kaffee', summaryMarkdown = 'Zusammenfassung Budget',
    summaryEditedAt = '2025-05-02 00:00:00.000', summaryDetail = 'compact' WHERE id = #100;
INSERT INTO segment (id, meetingId, trackKind, speakerId, startMs, endMs, text, source, provider) VALUES
    (#400, #100, 'system', #300, 0, 900, 'Wir reden über Quartalszahlen', 'batch', 'whisper'),
    (#401, #100, 'mic', NULL, 1000, 1900, 'Pause', 'live', 'gap'),
    (#402, #100, 'mic', NULL, 0, 0, 'alte Notiz', 'live', 'retention'),
    (#403, #101, 'mic', NULL, 0, 900, 'Quartalszahlen im Rückblick', 'live', NULL);
INSERT INTO mention (id, meetingId, contactId, target, segmentId, rangeStart, rangeLength) VALUES
    (#500, #100, #2, 'segment', #400, 0, 3), (#501, #100, #2, 'notes', NULL, 0, 5);
INSERT INTO excludedSegment (segmentId, meetingId) VALUES (#400, #100);
INSERT INTO summaryVersion (id, meetingId, markdown, createdAt) VALUES (#600, #100, 'alt', '2025-05-01 00:00:00.000');
INSERT INTO textRevision (cause, meetingId, tableName, rowId, columnName, before, after, createdAt) VALUES
    ('term:a', #100, 'segment', #400, 'text', 'alter Satz', 'neuer Satz', '2025-05-01 00:00:00.000'),
    ('term:a', #100, 'meeting', #100, 'summaryMarkdown', 'alt', 'neu', '2025-05-01 00:00:00.000'),
    ('term:a', #100, 'actionItem', #700, 'text', 'Angebott schicken', 'Angebot schicken', '2025-05-01 00:00:00.000');
INSERT INTO actionItem (id, meetingId, text) VALUES (#700, #100, 'Angebot schicken');
INSERT INTO decision (id, meetingId, text) VALUES (#701, #100, 'Wir machen es');
INSERT INTO participant (meetingId, contactId, source) VALUES (#100, #2, 'speaker');
INSERT INTO audioTrack (meetingId, kind, filePath) VALUES (#100, 'mic', '/a/mic.m4a');
UPDATE meeting SET endedAt = '2025-05-31 00:00:00.000' WHERE id = #101;
)");
    const Meeting before = all<Meeting>("SELECT * FROM meeting WHERE id = #100").value(0);

    EXPECT_EQ(database->purgeExpiredContent(30, now), ids({100}));

    const QList<Segment> transcript = all<Segment>("SELECT * FROM segment WHERE meetingId = #100");
    ASSERT_EQ(transcript.size(), 1);
    Segment expectedNote{
        .id = transcript[0].id,
        .meetingId = id(100),
        .trackKind = QStringLiteral("mic"),
        .startMs = 0,
        .endMs = 0,
        .text = QStringLiteral("Transkript und Zusammenfassung wurden nach 30 Tagen gelöscht (Löschfrist)."),
        .source = Segment::Source::live,
        .provider = QStringLiteral("retention")};
    EXPECT_EQ(transcript[0], expectedNote);
    EXPECT_NE(transcript[0].id, id(402)) << "earlier notes go with the rest";

    Meeting expected = before;
    expected.summaryMarkdown.reset();
    expected.summaryEditedAt.reset();
    EXPECT_EQ(all<Meeting>("SELECT * FROM meeting WHERE id = #100").value(0), expected);
    EXPECT_EQ(rows("SELECT count(*) FROM summaryVersion"), 0);
    EXPECT_EQ(value("SELECT group_concat(tableName) FROM textRevision"), QStringLiteral("actionItem"))
        << "former texts of the transcript and summary go with them";
    EXPECT_EQ(value("SELECT group_concat(quote(id)) FROM mention"),
              QStringLiteral("X'000001F5000000000000000000000000'"))
        << "only the mention of the deleted segment goes";
    EXPECT_EQ(rows("SELECT count(*) FROM excludedSegment"), 1);
    EXPECT_EQ(rows("SELECT count(*) FROM actionItem") + rows("SELECT count(*) FROM decision") +
                  rows("SELECT count(*) FROM participant") + rows("SELECT count(*) FROM audioTrack") +
                  rows("SELECT count(*) FROM speaker"),
              5);
    EXPECT_EQ(rows("SELECT count(*) FROM segment WHERE meetingId = #101"), 1) << "a younger meeting";

    // The search indexes follow: FTS5's own check, and the old words are no longer found.
    expectSearchIndexesConsistent(*database);
    EXPECT_EQ(value("SELECT group_concat(quote(s.meetingId)) FROM segmentSearch JOIN segment s "
                    "ON s.rowid = segmentSearch.rowid WHERE segmentSearch MATCH 'quartalszahlen'"),
              QStringLiteral("X'00000065000000000000000000000000'"));
    EXPECT_EQ(rows("SELECT count(*) FROM meetingSearch WHERE meetingSearch MATCH 'budget'"), 0);
    EXPECT_EQ(rows("SELECT count(*) FROM meetingSearch WHERE meetingSearch MATCH 'kaffee'"), 1);

    // The next run finds only the note: nothing is written and the id is not listed again.
    const QString note = value("SELECT hex(id) FROM segment WHERE meetingId = #100");
    EXPECT_EQ(database->purgeExpiredContent(30, now.addDays(1)), QList<QUuid>());
    EXPECT_FALSE(database->purgeContent(id(100), 30, now));
    EXPECT_EQ(value("SELECT hex(id) FROM segment WHERE meetingId = #100"), note);
    EXPECT_EQ(database->expiredContentCount(30, std::nullopt, std::nullopt, now.addDays(1)), 0);
}

// Which meetings are candidates and when they expire, checked through the purge and through the
// count that the settings show beforehand (general 30, no rules).
TEST(ContentRetention, CandidatesAndExpiry) {
    const char* summaryOnly =
        "INSERT INTO meeting (id, startedAt, endedAt, status, summaryMarkdown) VALUES "
        "(#9, '2020-01-01 00:00:00.000', '2020-01-02 00:00:00.000', 'finished', 'Nur Zusammenfassung');";
    const char* noteOnly =
        "INSERT INTO meeting (id, startedAt, endedAt, status) VALUES "
        "(#8, '2020-01-01 00:00:00.000', '2020-01-02 00:00:00.000', 'finished');"
        "INSERT INTO segment (id, meetingId, trackKind, startMs, endMs, text, source, provider) "
        "VALUES (#7, #8, 'mic', 0, 0, 'gelöscht', 'live', 'retention');";
    const char* noEnd =
        "INSERT INTO meeting (id, startedAt, status) VALUES "
        "(#6, '2025-04-30 12:00:00.000', 'interrupted'), (#5, '2025-05-03 12:00:00.000', 'finished');"
        "INSERT INTO segment (id, meetingId, trackKind, startMs, endMs, text, source) VALUES "
        "(#4, #6, 'mic', 0, 1, 'a', 'live'), (#3, #5, 'mic', 0, 1, 'b', 'live');";
    const QString extra =
        meeting(100, 30) +                               // exactly 30 days: expires
        meeting(101, now.addDays(-30).addSecs(1)) +      // one second short
        meeting(102, 400, "NULL", "NULL", "recording") + // still recording
        meeting(103, 400, "NULL", "NULL", "finished", "'2025-05-01 00:00:00.000'") + // trash
        meeting(104, 31, "NULL", "NULL", "interrupted") + QString::fromUtf8(summaryOnly) +
        QString::fromUtf8(noteOnly) + QString::fromUtf8(noEnd);

    auto db = library(extra);
    EXPECT_EQ(db->expiredContentCount(30, std::nullopt, std::nullopt, now), 4);
    EXPECT_EQ(db->purgeExpiredContent(30, now), ids({100, 104, 9, 6}));
    EXPECT_EQ(db->writer().read([](sql::Connection& c) {
        return fixtures::count(c, QStringLiteral("SELECT count(*) FROM meeting WHERE id = #9 AND "
                                                 "summaryMarkdown IS NULL AND EXISTS (SELECT 1 FROM segment "
                                                 "WHERE meetingId = #9 AND provider = 'retention')"));
    }),
              1);
    expectSearchIndexesConsistent(*db);

    // Without a general setting and without rules nothing is ever purged.
    auto untouched = library(extra);
    EXPECT_EQ(untouched->expiredContentCount(std::nullopt, std::nullopt, std::nullopt, now.addYears(50)), 0);
    EXPECT_EQ(untouched->purgeExpiredContent(std::nullopt, now.addYears(50)), QList<QUuid>());
}

// Project before area before the general setting; -1 keeps forever at any level.
TEST(ContentRetention, EffectiveDaysFollowTheChain) {
    auto db = library(meeting(200, 10, "#11", "#10") +  // project with its own rule
                      meeting(201, 10, "NULL", "#10") + // directly under the area
                      meeting(202, 10, "#12", "NULL") + // project without a rule, area from the project
                      meeting(203, 10, "NULL", "#13") + // another area
                      meeting(204, 10));                // no scope
    db->setScopeRetention(7, id(10));
    db->setScopeRetention(ScopeRetention::never, id(11));

    const struct {
        int meeting;
        std::optional<int> general;
        std::optional<int> days;
    } cases[] = {
        {200, 30, std::nullopt}, {201, 30, 7},  {202, 30, 7},
        {203, 30, 30},           {204, 30, 30}, {204, std::nullopt, std::nullopt},
        {204, -1, std::nullopt}, {999, 30, 30}, // no such meeting: an empty chain
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.meeting);
        EXPECT_EQ(db->retentionDays(id(c.meeting), c.general), c.days);
    }

    EXPECT_EQ(db->purgeExpiredContent(30, now), ids({201, 202}));
    db->setScopeRetention(std::nullopt, id(11));
    EXPECT_EQ(db->retentionDays(id(200), 30), 7);
    EXPECT_EQ(db->purgeExpiredContent(30, now), ids({200}));
    db->setScopeRetention(std::nullopt, id(11)); // no rule left: no error
    EXPECT_EQ(db->scopeRetentionDays(id(11)), std::nullopt);
}

// The warning count must match what the purge then does: each proposal is counted, applied and
// purged on a fresh library.
TEST(ContentRetention, CountBeforeAChangeMatchesThePurgeAfterIt) {
    const QString extra = meeting(200, 10, "#11", "#10") + meeting(201, 10, "NULL", "#10") +
                          meeting(202, 10, "#12", "NULL") + meeting(203, 10, "NULL", "#13") +
                          meeting(204, 40) +
                          meeting(205, 10, "#11", "#10", "finished", "'2025-05-01 00:00:00.000'");
    const struct {
        const char* name;
        QList<std::pair<int, int>> rules; // in place before the change
        std::optional<int> general;       // before and after (the proposed value without a scope)
        std::optional<int> scope;
        std::optional<int> days;
        int expected;
    } cases[] = {
        {"general 30", {}, 30, std::nullopt, std::nullopt, 1},
        {"general 5", {}, 5, std::nullopt, std::nullopt, 5},
        {"area 7", {}, 30, 10, 7, 4},
        {"area 7 beside a project that keeps forever", {{11, -1}}, 30, 10, 7, 3},
        {"project 7", {}, 30, 11, 7, 2},
        {"area keeps forever", {}, 5, 10, ScopeRetention::never, 2},
        {"project rule removed: the area's 7 applies", {{10, 7}, {11, -1}}, 30, 11, std::nullopt, 4},
        {"area rule removed: general 30 applies", {{10, 7}}, 30, 10, std::nullopt, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto db = library(extra);
        for (const auto& [scope, days] : c.rules)
            db->setScopeRetention(days, id(scope));

        const std::optional<QUuid> scope = c.scope ? std::optional(id(*c.scope)) : std::nullopt;
        const int count = db->expiredContentCount(c.general, scope, c.days, now);
        EXPECT_EQ(count, c.expected);
        if (scope) db->setScopeRetention(c.days, *scope);
        EXPECT_EQ(db->purgeExpiredContent(c.general, now).size(), count);
    }
}

// 0 and negatives other than -1 would purge every finished meeting at the next run.
TEST(ContentRetention, RefusesPeriodsThatAreNeitherNeverNorPositive) {
    auto db = library(meeting(200, 1, "NULL", "#10") + meeting(201, 1));
    db->setScopeRetention(30, id(10));
    for (int days : {0, -2, -30, std::numeric_limits<int>::min()}) {
        SCOPED_TRACE(days);
        try {
            db->setScopeRetention(days, id(10));
            ADD_FAILURE() << "accepted";
        } catch (const RetentionError& error) {
            EXPECT_EQ(error.days(), days);
            EXPECT_EQ(
                error.description(),
                QStringLiteral("Die Aufbewahrungsdauer muss -1 (nie löschen) oder eine positive Zahl von "
                               "Tagen sein."));
        }
        EXPECT_EQ(db->scopeRetentionDays(id(10)), 30);
        EXPECT_THROW(db->purgeExpiredContent(days, now), RetentionError);
        EXPECT_THROW(db->retentionDays(id(201), days), RetentionError);
        EXPECT_THROW(db->expiredContentCount(days, std::nullopt, std::nullopt, now), RetentionError);
        EXPECT_THROW(db->expiredContentCount(30, id(10), days, now), RetentionError);
    }
    for (int days : {ScopeRetention::never, 1, 365}) {
        db->setScopeRetention(days, id(10));
        EXPECT_EQ(db->scopeRetentionDays(id(10)), days);
    }

    // A rule stored by another writer with 0 keeps forever instead of purging everything.
    db->writer().write([](sql::Connection& c) {
        fixtures::script(c, QStringLiteral("UPDATE scopeRetention SET days = 0 WHERE scopeId = #10"));
    });
    EXPECT_EQ(db->scopeRetentionDays(id(10)), 0);
    EXPECT_EQ(db->retentionDays(id(200), 30), std::nullopt);
    EXPECT_EQ(db->expiredContentCount(30, std::nullopt, std::nullopt, now), 0);
    EXPECT_EQ(db->purgeExpiredContent(30, now), QList<QUuid>());
}

// The run reads its candidates once and then purges one meeting per write. What happens to a
// meeting in between (here: as soon as the first purge commits) must be seen by its own write.
TEST(ContentRetention, APurgeRunHonoursChangesMadeWhileItRuns) {
    auto db = library(meeting(200, 40) +                // purged first, triggers the changes
                      meeting(201, 40) +                // moved to the trash
                      meeting(202, 40) +                // resumed
                      meeting(203, 40, "NULL", "#13") + // its area now keeps forever
                      meeting(204, 40, "#12", "#10") +  // its project now keeps 90 days
                      meeting(205, 40, "#11", "#10") +  // resumed and stopped again just now
                      meeting(206, 40));                // untouched: still purged
    bool changed = false;
    auto observation = sql::observeDistinct<qint64>(
        db->sharedWriter(),
        [](sql::Connection& c) {
            return c
                .fetchValue<qint64>(
                    QStringLiteral("SELECT count(*) FROM segment WHERE provider = 'retention'"))
                .value_or(0);
        },
        sql::Scheduler::immediate(),
        [&](const qint64& notes) {
            if (notes == 0 || changed) return;
            changed = true;
            db->writer().write([](sql::Connection& c) {
                fixtures::script(c, QStringLiteral(R"(
UPDATE meeting SET deletedAt = '2025-06-01 11:00:00.000' WHERE id = #201;
UPDATE meeting SET status = 'recording', endedAt = NULL WHERE id = #202;
INSERT INTO segment (id, meetingId, trackKind, startMs, endMs, text, source)
    VALUES (#7202, #202, 'mic', 5000, 6000, 'weiter geht es', 'live');
UPDATE meeting SET endedAt = '2025-06-01 11:30:00.000' WHERE id = #205;)"));
            });
            db->setScopeRetention(ScopeRetention::never, id(13));
            db->setScopeRetention(90, id(12));
        });

    EXPECT_EQ(db->purgeExpiredContent(30, now), ids({200, 206}));
    EXPECT_TRUE(changed);
    for (int n : {201, 202, 203, 204, 205}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(db->writer().read([n](sql::Connection& c) {
            return fixtures::count(
                c, QStringLiteral("SELECT count(*) FROM segment WHERE meetingId = #%1 AND provider IS NULL")
                       .arg(n));
        }),
                  n == 202 ? 2 : 1);
    }
}

TEST(ContentRetention, PurgeOfOneMeeting) {
    auto db = library(meeting(200, 1) + QStringLiteral("INSERT INTO meeting (id, startedAt, status) VALUES "
                                                       "(#201, '2025-01-01 00:00:00.000', 'recording');"));
    EXPECT_FALSE(db->purgeContent(id(999), 30, now));
    // Age plays no part: a one-day-old meeting is purged when asked, with the given days.
    EXPECT_TRUE(db->purgeContent(id(200), 90, now));
    EXPECT_EQ(db->writer().read([](sql::Connection& c) {
        return c.fetchValue<QString>(
            fixtures::expand(QStringLiteral("SELECT text FROM segment WHERE meetingId = #200")));
    }),
              QStringLiteral("Transkript und Zusammenfassung wurden nach 90 Tagen gelöscht (Löschfrist)."));
    EXPECT_FALSE(db->purgeContent(id(201), 30, now)) << "no content";
}

// Every start runs the purge over the whole library. Where no period is set anywhere it reads no
// meeting: the tables its statements read, as SQLite's authorizer reports them while they are
// prepared, name no meeting table then; with a period they do, and the purge finds its meetings.
TEST(ContentRetention, WithoutAPeriodAnywhereThePurgeReadsNoMeeting) {
    const QString extra =
        meeting(201, 10, "NULL", "#10") + meeting(202, 10, "#12", "NULL") + meeting(204, 40);
    const struct {
        const char* name;
        QList<std::pair<int, int>> rules;
        std::optional<int> general;
        bool readsMeetings;
        QList<QUuid> purged;
    } cases[] = {
        {"no general setting, no rules", {}, std::nullopt, false, {}},
        {"the general setting keeps forever", {}, ScopeRetention::never, false, {}},
        {"only rules that keep forever",
         {{10, ScopeRetention::never}, {11, ScopeRetention::never}},
         std::nullopt,
         false,
         {}},
        {"an area's 7 days", {{10, 7}}, std::nullopt, true, ids({201, 202})},
        {"the general 30 days", {}, 30, true, ids({204})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto db = library(extra);
        for (const auto& [scope, days] : c.rules)
            db->setScopeRetention(days, id(scope));
        QSet<QString> tables;
        const auto read = [](void* out, int action, const char* table, const char*, const char*,
                             const char*) {
            if (action == SQLITE_READ && table)
                static_cast<QSet<QString>*>(out)->insert(QString::fromUtf8(table));
            return SQLITE_OK;
        };
        db->writer().read(
            [&](sql::Connection& connection) { sqlite3_set_authorizer(connection.handle(), read, &tables); });
        EXPECT_EQ(db->purgeExpiredContent(c.general, now), c.purged);
        db->writer().read([](sql::Connection& connection) {
            sqlite3_set_authorizer(connection.handle(), nullptr, nullptr);
        });
        EXPECT_EQ(tables.contains(QStringLiteral("meeting")), c.readsMeetings)
            << tables.values().join(u' ').toStdString();
    }
}

} // namespace
