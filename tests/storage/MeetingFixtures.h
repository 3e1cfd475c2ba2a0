#pragma once

#include "LibraryFixtures.h"
#include "Sql/Record.h"
#include "Storage/Database/AppDatabase.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace fixtures {

// A library file with people, filing targets and two meetings, written as plain SQL so that the
// records under test only read what another writer left:
//   contacts #1 (self) #2 #3, area #10 with project #11, template #12, tags #20 #21 #22,
//   meetings #100 and #101.
inline const char* const meetingLibrary = R"(
INSERT INTO contact (id, name, isSelf, createdAt) VALUES
    (#1, 'Ich', 1, '2025-01-01 00:00:00.000'),
    (#2, 'Anna', 0, '2025-01-01 00:00:00.000'),
    (#3, 'Ben', 0, '2025-01-01 00:00:00.000');
INSERT INTO area (id, name) VALUES (#10, 'Arbeit');
INSERT INTO project (id, areaId, name) VALUES (#11, #10, 'Messe');
INSERT INTO template (id, name, purpose, sections) VALUES (#12, 'Standard', '', '[]');
INSERT INTO tag (id, name) VALUES (#20, 'Kunde'), (#21, 'Intern'), (#22, 'Extern');
INSERT INTO meeting (id, title, startedAt, status) VALUES
    (#100, 'Planung', '2025-03-04 09:00:00.000', 'finished'),
    (#101, 'Rückblick', '2025-03-05 09:00:00.000', 'finished');
)";

class MeetingLibraryTest : public ::testing::Test {
protected:
    void SetUp() override { script(meetingLibrary); }

    template <class F> auto write(F&& body) { return database->writer().write(std::forward<F>(body)); }
    template <class F> auto read(F&& body) { return database->writer().read(std::forward<F>(body)); }
    void script(const char* text) {
        write([&](sql::Connection& c) { fixtures::script(c, QString::fromUtf8(text)); });
    }
    // The first column of the first row of `query` ("#n" ids), as SQLite's quote() shows it
    // when the query asks for it.
    QString value(const char* query) {
        return read([&](sql::Connection& c) {
            return c.fetchValue<QString>(expand(QString::fromUtf8(query)))
                .value_or(QStringLiteral("<no row>"));
        });
    }
    qint64 rows(const char* query) {
        return read([&](sql::Connection& c) { return count(c, QString::fromUtf8(query)); });
    }
    template <class R> QList<R> all(const char* query) {
        return read(
            [&](sql::Connection& c) { return sql::fetchAll<R>(c, expand(QString::fromUtf8(query))); });
    }
    // The error `body` fails with; a test failure when it succeeds.
    template <class F> sql::DatabaseError failure(F&& body) {
        try {
            body();
        } catch (const sql::DatabaseError& error) {
            return error;
        }
        ADD_FAILURE() << "succeeded";
        return sql::DatabaseError(sql::DatabaseError::Kind::misuse, 0, QString());
    }

    testsupport::TempDir dir;
    std::shared_ptr<storage::AppDatabase> database =
        storage::AppDatabase::open(dir.file(QStringLiteral("veskara.sqlite")));
};

inline QDateTime utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int ms = 0) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second, ms), Qt::UTC);
}

} // namespace fixtures
