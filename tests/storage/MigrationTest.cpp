#include "LibraryFixtures.h"
#include "Sql/DatabaseQueue.h"
#include "Storage/Database/AppDatabase.h"
#include "Storage/Database/FillerFilter.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

using fixtures::count;
using fixtures::expand;
using fixtures::script;
using storage::AppDatabase;

namespace {

class MigrationTest : public ::testing::Test {
protected:
    void SetUp() override { storage::FillerFilter::setCustomWords({}); }
    void TearDown() override { storage::FillerFilter::setCustomWords({}); }

    // Leaves the file as a release that knew migrations only up to `last` did, with `fixture`
    // written into it.
    void olderFile(const char* last, const char* fixture) {
        auto pool = fixtures::libraryUpTo(path, QString::fromLatin1(last));
        pool->write([&](sql::Connection& c) { script(c, QString::fromUtf8(fixture)); });
    }

    // Opens the file as the application does, then reads it with `body`.
    template <class F> auto afterOpening(F body) {
        auto database = AppDatabase::open(path);
        return database->writer().read(body);
    }

    // What a failed opening must leave alone: every schema object and the meeting rows.
    QStringList contents() {
        auto queue = sql::DatabaseQueue::open(path, AppDatabase::configuration(true));
        return queue->read([](sql::Connection& c) {
            QStringList lines =
                c.fetchColumn<QString>(QStringLiteral("SELECT type || ' ' || name || ': ' || ifnull(sql, '') "
                                                      "FROM sqlite_schema ORDER BY type, name"));
            lines += c.fetchColumn<QString>(QStringLiteral("SELECT quote(id) || ' ' || quote(title) || ' ' "
                                                           "|| quote(projectId) FROM meeting ORDER BY id"));
            lines += c.fetchColumn<QString>(QStringLiteral("SELECT identifier FROM \"%1\" ORDER BY rowid")
                                                .arg(QLatin1String(sql::Migrator::tableName)));
            return lines;
        });
    }

    testsupport::TempDir dir;
    const QString path = dir.file(QStringLiteral("veskara.sqlite"));
};

} // namespace

TEST_F(MigrationTest, AnOlderFileGetsOnlyTheMissingMigrationsInOrder) {
    // A filler word written after v11 ran shows whether v11 runs a second time.
    olderFile("v12_mergeSameSpeakers", R"(
INSERT INTO meeting (id, title, startedAt, status) VALUES (#1, 'Alt', '2025-03-04 09:05:07.120', 'done');
INSERT INTO segment (id, meetingId, trackKind, startMs, endMs, text, source)
VALUES (#2, #1, 'mic', 0, 900, 'Äh, hallo.', 'live');
)");

    afterOpening([](sql::Connection& c) {
        EXPECT_EQ(c.fetchColumn<QString>(QStringLiteral("SELECT identifier FROM \"%1\" ORDER BY rowid")
                                             .arg(QLatin1String(sql::Migrator::tableName))),
                  AppDatabase::migrator().identifiers());
        EXPECT_EQ(c.fetchValue<QString>(expand(QStringLiteral("SELECT text FROM segment WHERE id = #2"))),
                  QStringLiteral("Äh, hallo."));
        EXPECT_EQ(count(c, QStringLiteral("SELECT count(*) FROM meeting WHERE id = #1 AND title = 'Alt' "
                                          "AND titleGenerated = 0")),
                  1);
        EXPECT_EQ(count(c, QStringLiteral("SELECT count(*) FROM pragma_table_info('meetingConsent') "
                                          "WHERE name = 'agreedAt'")),
                  1);
    });
}

TEST_F(MigrationTest, MeetingAreaIsCopiedFromItsProject) {
    olderFile("v5_organize", R"(
INSERT INTO area (id, name) VALUES (#1, 'Arbeit');
INSERT INTO project (id, areaId, name) VALUES (#2, #1, 'Umbau');
INSERT INTO meeting (id, startedAt, status, projectId) VALUES
    (#3, '2025-03-04 09:00:00.000', 'done', #2),
    (#4, '2025-03-04 10:00:00.000', 'done', NULL);
)");

    afterOpening([](sql::Connection& c) {
        EXPECT_EQ(count(c, QStringLiteral("SELECT count(*) FROM meeting WHERE id = #3 AND areaId = #1")), 1);
        EXPECT_EQ(count(c, QStringLiteral("SELECT count(*) FROM meeting WHERE id = #4 AND areaId IS NULL")),
                  1);
    });
}

TEST_F(MigrationTest, SpeakersCountAsConfirmedOnlyWhereASummaryExists) {
    olderFile("v7_pins", R"(
INSERT INTO meeting (id, startedAt, status, summaryMarkdown) VALUES
    (#1, '2025-03-04 09:05:07.120', 'done', '# Ergebnis'),
    (#2, '2025-03-05 09:00:00.000', 'done', ''),
    (#3, '2025-03-06 09:00:00.000', 'done', NULL);
)");

    afterOpening([](sql::Connection& c) {
        const auto confirmed = [&](const char* id) {
            return c
                .fetchValue<std::optional<QString>>(
                    expand(QStringLiteral("SELECT speakersConfirmedAt FROM meeting WHERE id = %1")
                               .arg(QLatin1String(id))))
                .value_or(std::nullopt);
        };
        EXPECT_EQ(confirmed("#1"), std::optional<QString>(QStringLiteral("2025-03-04 09:05:07.120")));
        EXPECT_EQ(confirmed("#2"), std::optional<QString>(QStringLiteral("2025-03-05 09:00:00.000")));
        EXPECT_EQ(confirmed("#3"), std::optional<QString>());
    });
}

TEST_F(MigrationTest, FillerWordsLeaveSegmentTextsAndOnlyChangedRowsAreWritten) {
    // The last segment's id is stored as text by another writer: it must still be updated.
    olderFile("v10_summaryDetail", R"(
CREATE TABLE segmentWrite (id);
CREATE TRIGGER countSegmentWrites AFTER UPDATE ON segment BEGIN INSERT INTO segmentWrite VALUES (old.id); END;
INSERT INTO meeting (id, startedAt, status) VALUES (#1, '2025-03-04 09:00:00.000', 'done');
INSERT INTO segment (id, meetingId, trackKind, startMs, endMs, text, source) VALUES
    (#11, #1, 'mic', 0, 900, 'Äh, wir fangen an.', 'live'),
    (#12, #1, 'mic', 900, 1800, 'Wir fangen an.', 'live'),
    (#13, #1, 'mic', 1800, 2700, 'Das ist sozusagen fertig.', 'live'),
    ('00000000-0000-0000-0000-00000000000e', #1, 'mic', 2700, 3600, 'Da hat er ähm gesagt', 'live');
)");
    storage::FillerFilter::setCustomWords({QStringLiteral("sozusagen")});

    afterOpening([](sql::Connection& c) {
        EXPECT_EQ(c.fetchColumn<QString>(QStringLiteral("SELECT text FROM segment ORDER BY startMs")),
                  (QStringList{QStringLiteral("Wir fangen an."), QStringLiteral("Wir fangen an."),
                               QStringLiteral("Das ist fertig."), QStringLiteral("Da hat er gesagt")}));
        // Each changed row written once, with its id as stored; the clean one not at all.
        EXPECT_EQ(c.fetchColumn<QString>(QStringLiteral("SELECT quote(id) FROM segmentWrite ORDER BY rowid")),
                  (QStringList{expand(QStringLiteral("#11")), expand(QStringLiteral("#13")),
                               QStringLiteral("'00000000-0000-0000-0000-00000000000e'")}));
        // The full-text index followed: "Äh" (indexed as "ah") is gone.
        EXPECT_EQ(
            count(c, QStringLiteral("SELECT count(*) FROM segmentSearch WHERE segmentSearch MATCH 'ah'")), 0);
        EXPECT_EQ(
            count(c, QStringLiteral("SELECT count(*) FROM segmentSearch WHERE segmentSearch MATCH 'fangen'")),
            2);
    });
}

TEST_F(MigrationTest, SpeakersOfOneTrackLinkedToTheSameContactBecomeTheSmallestLabel) {
    olderFile("v11_fillerWords", R"(
INSERT INTO contact (id, name, createdAt) VALUES
    (#2, 'Anna', '2025-01-01 00:00:00.000'), (#3, 'Ben', '2025-01-01 00:00:00.000');
INSERT INTO meeting (id, startedAt, status) VALUES (#1, '2025-03-04 09:00:00.000', 'done');
INSERT INTO speaker (id, meetingId, trackKind, label, contactId) VALUES
    (#10, #1, 'mic', 'B', #2),
    (#11, #1, 'mic', 'A', #2),
    (#12, #1, 'mic', 'C', #2),
    (#13, #1, 'system', 'D', #2),
    (#14, #1, 'mic', 'E', NULL),
    (#15, #1, 'mic', 'F', NULL),
    (#16, #1, 'mic', 'G', #3);
INSERT INTO segment (id, meetingId, trackKind, speakerId, startMs, endMs, text, source) VALUES
    (#20, #1, 'mic', #10, 0, 1, 'eins', 'live'),
    (#21, #1, 'mic', #11, 1, 2, 'zwei', 'live'),
    (#22, #1, 'mic', #12, 2, 3, 'drei', 'live'),
    (#23, #1, 'system', #13, 3, 4, 'vier', 'live'),
    (#24, #1, 'mic', #14, 4, 5, 'fünf', 'live');
)");

    afterOpening([](sql::Connection& c) {
        EXPECT_EQ(c.fetchColumn<QString>(QStringLiteral("SELECT label FROM speaker ORDER BY label")),
                  (QStringList{QStringLiteral("A"), QStringLiteral("D"), QStringLiteral("E"),
                               QStringLiteral("F"), QStringLiteral("G")}));
        EXPECT_EQ(c.fetchColumn<QString>(expand(
                      QStringLiteral("SELECT text FROM segment WHERE speakerId = #11 ORDER BY startMs"))),
                  (QStringList{QStringLiteral("eins"), QStringLiteral("zwei"), QStringLiteral("drei")}));
        EXPECT_EQ(count(c, QStringLiteral("SELECT count(*) FROM segment WHERE id = #23 AND speakerId = #13")),
                  1);
        EXPECT_EQ(count(c, QStringLiteral("SELECT count(*) FROM segment WHERE id = #24 AND speakerId = #14")),
                  1);
    });
}

TEST_F(MigrationTest, AttachmentRebuildKeepsEveryRowAndValue) {
    olderFile("v27_consentAgreed", R"(
INSERT INTO meeting (id, startedAt, status) VALUES (#1, '2025-03-04 09:00:00.000', 'done');
INSERT INTO attachment (id, meetingId, fileName, storedPath, addedAt, text) VALUES
    (#2, #1, 'Angebot.pdf', '/Users/a/Angebot.pdf', '2025-03-04 09:05:07.120', 'Preis: 10 €'),
    (#3, #1, 'leer.txt', '', '2025-03-04 09:06:00.000', NULL),
    ('00000000-0000-0000-0000-000000000004', #1, 'x', 'y', 1741079107, '');
)");
    const char* const stored =
        "SELECT quote(id) || quote(meetingId) || quote(fileName) || quote(storedPath) || "
        "quote(addedAt) || quote(text) FROM attachment ORDER BY id";
    QStringList before;
    {
        auto pool = fixtures::libraryUpTo(path, QStringLiteral("v27_consentAgreed"));
        before = pool->read(
            [&](sql::Connection& c) { return c.fetchColumn<QString>(QString::fromLatin1(stored)); });
    }
    ASSERT_EQ(before.size(), 3);

    afterOpening([&](sql::Connection& c) {
        EXPECT_EQ(c.fetchColumn<QString>(QString::fromLatin1(stored)), before);
        EXPECT_EQ(count(c, QStringLiteral(
                               "SELECT count(*) FROM attachment WHERE size IS NULL AND uploadedAt IS NULL")),
                  3);
    });
}

TEST_F(MigrationTest, AFailingMigrationIsRolledBackAloneAndRetriedAtTheNextOpening) {
    // A reference that leads nowhere: every migration's final foreign-key check finds it.
    {
        auto pool = fixtures::libraryUpTo(path, QStringLiteral("v20_meetingDiagnostics"));
        pool->writeWithoutTransaction([](sql::Connection& c) {
            c.execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
            script(c, QStringLiteral("INSERT INTO meeting (id, title, startedAt, status, projectId) "
                                     "VALUES (#1, 'Waise', '2025-03-04 09:00:00.000', 'done', #9)"));
            c.execute(QStringLiteral("PRAGMA foreign_keys = ON"));
        });
    }
    const QStringList before = contents();
    ASSERT_EQ(before.filter(QStringLiteral("v20_meetingDiagnostics")).size(), 1);

    try {
        AppDatabase::open(path);
        ADD_FAILURE() << "opening succeeded despite the broken reference";
    } catch (const sql::DatabaseError& error) {
        EXPECT_EQ(error.resultCode(), SQLITE_CONSTRAINT_FOREIGNKEY) << error.message().toStdString();
    }
    EXPECT_EQ(contents(), before);

    {
        auto pool = fixtures::libraryUpTo(path, QStringLiteral("v20_meetingDiagnostics"));
        pool->write(
            [](sql::Connection& c) { c.execute(QStringLiteral("UPDATE meeting SET projectId = NULL")); });
    }
    afterOpening([](sql::Connection& c) {
        EXPECT_EQ(c.fetchColumn<QString>(QStringLiteral("SELECT identifier FROM \"%1\" ORDER BY rowid")
                                             .arg(QLatin1String(sql::Migrator::tableName))),
                  AppDatabase::migrator().identifiers());
    });
}
