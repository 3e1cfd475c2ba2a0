#include "LibraryFixtures.h"
#include "Storage/Database/AppDatabase.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

using fixtures::count;
using fixtures::script;
using storage::AppDatabase;

namespace {

// The delete actions and guards of the schema, exercised with plain SQL on a migrated database.
class SchemaConstraintTest : public ::testing::Test {
protected:
    void write(const char* sqlText) {
        database->writer().write([&](sql::Connection& c) { script(c, QString::fromUtf8(sqlText)); });
    }
    qint64 rows(const QString& query) {
        return database->writer().read([&](sql::Connection& c) { return count(c, query); });
    }
    qint64 rows(const char* query) { return rows(QString::fromUtf8(query)); }
    // The error `sqlText` fails with; a failure of the test when it succeeds.
    sql::DatabaseError failure(const char* sqlText) {
        try {
            write(sqlText);
        } catch (const sql::DatabaseError& error) {
            return error;
        }
        ADD_FAILURE() << "succeeded: " << sqlText;
        return sql::DatabaseError(sql::DatabaseError::Kind::misuse, 0, QString());
    }

    struct Expectation {
        const char* query;
        qint64 rows;
    };
    void expectRows(std::initializer_list<Expectation> expectations) {
        for (const Expectation& e : expectations)
            EXPECT_EQ(rows(e.query), e.rows) << e.query;
    }

    std::shared_ptr<AppDatabase> database = AppDatabase::inMemory();
};

const char* const constraintPeople = R"(
INSERT INTO contact (id, name, isSelf, createdAt) VALUES
    (#1, 'Ich', 1, '2025-01-01 00:00:00.000'),
    (#2, 'Anna', 0, '2025-01-01 00:00:00.000'),
    (#3, 'Ben', 0, '2025-01-01 00:00:00.000');
)";

} // namespace

TEST_F(SchemaConstraintTest, ThereIsAtMostOneSelfContact) {
    write(constraintPeople);

    const sql::DatabaseError error = failure("INSERT INTO contact (id, name, isSelf, createdAt) VALUES (#4, "
                                             "'Noch ich', 1, '2025-01-01 00:00:00.000')");
    EXPECT_EQ(error.resultCode(), SQLITE_CONSTRAINT_UNIQUE) << error.message().toStdString();
    EXPECT_TRUE(error.message().contains(QStringLiteral("contact.isSelf"))) << error.message().toStdString();
    EXPECT_EQ(rows("SELECT count(*) FROM contact"), 3);
}

TEST_F(SchemaConstraintTest, TheSelfContactCannotBeDeleted) {
    write(constraintPeople);

    const sql::DatabaseError error = failure("DELETE FROM contact WHERE id = #1");
    EXPECT_EQ(error.primaryResultCode(), SQLITE_CONSTRAINT);
    EXPECT_TRUE(error.message().contains(QStringLiteral("self contact cannot be deleted")))
        << error.message().toStdString();
    EXPECT_EQ(rows("SELECT count(*) FROM contact WHERE id = #1"), 1);

    write("DELETE FROM contact WHERE id = #2");
    EXPECT_EQ(rows("SELECT count(*) FROM contact"), 2);
}

TEST_F(SchemaConstraintTest, DeletingAContactUnlinksItsRolesAndRemovesItsOwnRows) {
    write(constraintPeople);
    write(R"(
INSERT INTO area (id, name) VALUES (#4, 'Arbeit');
INSERT INTO project (id, areaId, name) VALUES (#5, #4, 'Umbau');
INSERT INTO meeting (id, startedAt, status) VALUES (#6, '2025-03-04 09:00:00.000', 'done');
INSERT INTO speaker (id, meetingId, trackKind, label, contactId) VALUES (#10, #6, 'mic', 'A', #2), (#11, #6, 'mic', 'B', #3);
INSERT INTO segment (id, meetingId, trackKind, speakerId, startMs, endMs, text, source)
VALUES (#20, #6, 'mic', #10, 0, 900, 'Hallo Ben', 'live');
INSERT INTO decision (id, meetingId, contactId, text) VALUES (#30, #6, #2, 'Ja');
INSERT INTO actionItem (id, meetingId, assigneeContactId, text) VALUES (#31, #6, #2, 'Angebot schicken');
INSERT INTO participant (meetingId, contactId, source) VALUES (#6, #2, 'calendar'), (#6, #3, 'calendar');
INSERT INTO mention (id, meetingId, contactId, target, segmentId, rangeStart, rangeLength)
VALUES (#40, #6, #2, 'contact', #20, 0, 5), (#41, #6, #3, 'contact', #20, 6, 3);
INSERT INTO voiceProfile (contactId, embedding, model, consentAt, updatedAt)
VALUES (#2, X'00FF', 'm1', '2025-01-01 00:00:00.000', '2025-01-01 00:00:00.000');
INSERT INTO contactProject (contactId, projectId) VALUES (#2, #5), (#3, #5);
INSERT INTO contactArea (contactId, areaId) VALUES (#2, #4);
)");

    write("DELETE FROM contact WHERE id = #2");

    expectRows({
        {"SELECT count(*) FROM speaker WHERE id = #10 AND contactId IS NULL", 1},
        {"SELECT count(*) FROM speaker WHERE id = #11 AND contactId = #3", 1},
        {"SELECT count(*) FROM segment WHERE id = #20 AND speakerId = #10", 1},
        {"SELECT count(*) FROM decision WHERE id = #30 AND contactId IS NULL", 1},
        {"SELECT count(*) FROM actionItem WHERE id = #31 AND assigneeContactId IS NULL", 1},
        {"SELECT count(*) FROM participant WHERE contactId = #2", 0},
        {"SELECT count(*) FROM participant WHERE contactId = #3", 1},
        {"SELECT count(*) FROM mention WHERE contactId = #2", 0},
        {"SELECT count(*) FROM mention WHERE contactId = #3", 1},
        {"SELECT count(*) FROM voiceProfile", 0},
        {"SELECT count(*) FROM contactProject WHERE contactId = #2", 0},
        {"SELECT count(*) FROM contactProject WHERE contactId = #3", 1},
        {"SELECT count(*) FROM contactArea", 0},
    });
}

TEST_F(SchemaConstraintTest, DeletingAMeetingRemovesItsRowsButNotItsUsageOrExclusions) {
    write(R"(
INSERT INTO contact (id, name, createdAt) VALUES (#3, 'Anna', '2025-01-01 00:00:00.000');
INSERT INTO tag (id, name) VALUES (#4, 'Kunde');
INSERT INTO meeting (id, startedAt, status) VALUES
    (#1, '2025-03-04 09:00:00.000', 'done'), (#2, '2025-03-05 09:00:00.000', 'done');
INSERT INTO meetingTag (meetingId, tagId) VALUES (#1, #4);
INSERT INTO audioTrack (meetingId, kind, filePath) VALUES (#1, 'mic', '/a/mic.m4a');
INSERT INTO speaker (id, meetingId, trackKind, label) VALUES (#10, #1, 'mic', 'A');
INSERT INTO segment (id, meetingId, trackKind, speakerId, startMs, endMs, text, source) VALUES
    (#11, #1, 'mic', #10, 0, 900, 'Hallo', 'live'), (#12, #2, 'mic', NULL, 0, 900, 'Andere', 'live');
INSERT INTO participant (meetingId, contactId, source) VALUES (#1, #3, 'calendar');
INSERT INTO mention (id, meetingId, contactId, target, segmentId, rangeStart, rangeLength)
VALUES (#13, #1, #3, 'contact', #11, 0, 5);
INSERT INTO actionItem (id, meetingId, text) VALUES (#14, #1, 'Tun');
INSERT INTO decision (id, meetingId, text) VALUES (#15, #1, 'Ja');
INSERT INTO summaryVersion (id, meetingId, markdown, createdAt) VALUES (#16, #1, '# S', '2025-03-04 10:00:00.000');
INSERT INTO attachment (id, meetingId, fileName, addedAt) VALUES (#17, #1, 'a.pdf', '2025-03-04 10:00:00.000');
INSERT INTO invitee (meetingId, name) VALUES (#1, 'Anna');
INSERT INTO dismissedTask (id, meetingId, text, dismissedAt) VALUES (#18, #1, 'Tun', '2025-03-04 10:00:00.000');
INSERT INTO meetingDiagnostics (meetingId) VALUES (#1);
INSERT INTO meetingConsent (meetingId, notedAt, channel, text) VALUES (#1, '2025-03-04 09:00:00.000', 'chat', 'ok');
INSERT INTO meetingKind (meetingId, kind) VALUES (#1, 'call');
INSERT INTO usageRecord (id, date, provider, kind, quantity, costUSD, meetingId)
VALUES (#19, '2025-03-04 10:00:00.000', 'p', 'transcription', 60.0, 0.1, #1);
INSERT INTO excludedSegment (segmentId, meetingId) VALUES (#11, #1);
INSERT INTO notesTaskScan (meetingId, digest) VALUES (#1, 'd');
INSERT INTO textRevision (cause, meetingId, tableName, rowId, columnName, before, after, createdAt)
VALUES ('term:x', #1, 'segment', #11, 'text', 'Hallo', 'Hallo!', '2025-03-04 10:00:00.000');
INSERT INTO summaryItemScan (meetingId, digest) VALUES (#1, 'd');
)");
    struct Table {
        const char* name;
        bool outlivesMeeting;
    };
    const Table tables[] = {
        {"meetingTag", false},
        {"audioTrack", false},
        {"speaker", false},
        {"segment", false},
        {"participant", false},
        {"mention", false},
        {"actionItem", false},
        {"decision", false},
        {"summaryVersion", false},
        {"attachment", false},
        {"invitee", false},
        {"dismissedTask", false},
        {"meetingDiagnostics", false},
        {"meetingConsent", false},
        {"meetingKind", false},
        {"usageRecord", true},
        {"excludedSegment", true},
        {"notesTaskScan", false},
        {"textRevision", false},
        {"summaryItemScan", false},
        {"speakerTalk", false},
    };
    const auto rowsOfMeeting = [&](const char* table) {
        return rows(
            QStringLiteral("SELECT count(*) FROM \"%1\" WHERE meetingId = #1").arg(QLatin1String(table)));
    };
    for (const Table& t : tables)
        ASSERT_EQ(rowsOfMeeting(t.name), 1) << t.name;

    write("DELETE FROM meeting WHERE id = #1");

    for (const Table& t : tables)
        EXPECT_EQ(rowsOfMeeting(t.name), t.outlivesMeeting ? 1 : 0) << t.name;
    EXPECT_EQ(rows("SELECT count(*) FROM segment WHERE id = #12"), 1);
}

TEST_F(SchemaConstraintTest, DeletingAnAreaRemovesItsProjectsAndUnfilesTheirMeetings) {
    write(R"(
INSERT INTO area (id, name) VALUES (#1, 'Arbeit'), (#2, 'Privat');
INSERT INTO project (id, areaId, name) VALUES (#3, #1, 'Umbau'), (#4, #1, 'Messe'), (#5, #2, 'Garten');
INSERT INTO meeting (id, startedAt, status, projectId, areaId) VALUES
    (#6, '2025-03-04 09:00:00.000', 'done', #3, #1),
    (#7, '2025-03-05 09:00:00.000', 'done', NULL, #1),
    (#8, '2025-03-06 09:00:00.000', 'done', #5, #2);
)");

    write("DELETE FROM area WHERE id = #1");

    expectRows({
        {"SELECT count(*) FROM project", 1},
        {"SELECT count(*) FROM project WHERE id = #5", 1},
        {"SELECT count(*) FROM meeting", 3},
        {"SELECT count(*) FROM meeting WHERE id = #6 AND projectId IS NULL AND areaId IS NULL", 1},
        {"SELECT count(*) FROM meeting WHERE id = #7 AND areaId IS NULL", 1},
        {"SELECT count(*) FROM meeting WHERE id = #8 AND projectId = #5 AND areaId = #2", 1},
    });
}

TEST_F(SchemaConstraintTest, TagNamesThatDifferOnlyInLetterCaseAreTheSameName) {
    struct Case {
        const char* first;
        const char* second;
        bool bothAllowed;
    };
    const Case cases[] = {
        {"über", "Über", false},
        {"Projekt", "PROJEKT", false},
        {"über", "uber", true},
        {"Kunde", "Kunden", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " / " + c.second);
        database->writer().write(
            [](sql::Connection& connection) { connection.execute(QStringLiteral("DELETE FROM tag")); });
        const auto insert = [&](int id, const char* name) {
            database->writer().write([&](sql::Connection& connection) {
                connection.execute(QStringLiteral("INSERT INTO tag (id, name) VALUES (?, ?)"),
                                   sql::args(fixtures::id(id), QString::fromUtf8(name)));
            });
        };
        insert(1, c.first);
        if (c.bothAllowed) {
            EXPECT_NO_THROW(insert(2, c.second));
        } else {
            try {
                insert(2, c.second);
                ADD_FAILURE() << "both names were stored";
            } catch (const sql::DatabaseError& error) {
                EXPECT_EQ(error.resultCode(), SQLITE_CONSTRAINT_UNIQUE) << error.message().toStdString();
            }
        }
    }
}

// A meeting's summary scan holds while its summary and start stay as they were, however the row
// is written; anything else leaves it alone.
TEST_F(SchemaConstraintTest, ASummaryScanGoesWithAChangeOfItsSummaryOrStart) {
    struct Case {
        const char* change;
        bool dropsScan;
    };
    const Case cases[] = {
        {"UPDATE meeting SET summaryMarkdown = 'T' WHERE id = #1", true},
        {"UPDATE meeting SET summaryMarkdown = NULL WHERE id = #1", true},
        {"UPDATE meeting SET summaryMarkdown = CAST('S' AS BLOB) WHERE id = #1", true},
        {"UPDATE meeting SET startedAt = '2025-03-04 10:00:00.000' WHERE id = #1", true},
        {"INSERT OR REPLACE INTO meeting (id, startedAt, status, summaryMarkdown) VALUES"
         " (#1, '2025-03-04 09:00:00.000', 'done', 'anders')",
         true},
        {"UPDATE meeting SET summaryMarkdown = 'S', startedAt = '2025-03-04 09:00:00.000' WHERE id = #1", false},
        {"UPDATE meeting SET title = 'Neu', notes = 'n', deletedAt = '2025-04-01 00:00:00.000' WHERE id = #1",
         false},
        {"UPDATE meeting SET summaryMarkdown = 'T' WHERE id = #2", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        write(R"(
DELETE FROM meeting;
INSERT INTO meeting (id, startedAt, status, summaryMarkdown) VALUES
    (#1, '2025-03-04 09:00:00.000', 'done', 'S'), (#2, '2025-03-05 09:00:00.000', 'done', 'S');
INSERT INTO summaryItemScan (meetingId, digest) VALUES (#1, 'd');
)");
        write(c.change);
        EXPECT_EQ(rows("SELECT count(*) FROM summaryItemScan WHERE meetingId = #1"), c.dropsScan ? 0 : 1);
    }
}
