#pragma once

#include "LibraryFixtures.h"
#include "Storage/Database/AppDatabase.h"

#include <QDateTime>
#include <QString>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <memory>

namespace testsupport {

// A private in-memory library filled with plain SQL ("#n" stands for fixtures::id(n)), times in UTC:
// contacts #1 "Ich" (self), #2 "Anna" (role "Leitung"), #3 "Ben"; area #10 "Arbeit" with project
// #11 "Messe".
class ChatLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        qputenv("TZ", "UTC");
        sql(R"(
INSERT INTO contact (id, name, role, isSelf, createdAt) VALUES
    (#1, 'Ich', NULL, 1, '2025-01-01 00:00:00.000'),
    (#2, 'Anna', 'Leitung', 0, '2025-01-01 00:00:00.000'),
    (#3, 'Ben', NULL, 0, '2025-01-01 00:00:00.000');
INSERT INTO area (id, name) VALUES (#10, 'Arbeit');
INSERT INTO project (id, areaId, name) VALUES (#11, #10, 'Messe');
)");
    }

    void sql(const QString& text) {
        database->writer().write([&](sql::Connection& c) { fixtures::script(c, text); });
    }
    // A finished meeting #n starting `day` days after 2025-03-01 09:00 UTC.
    void meeting(int n, const QString& title, int day) {
        sql(QStringLiteral(
                "INSERT INTO meeting (id, title, startedAt, status) VALUES (#%1, %2, '%3', 'finished');")
                .arg(n)
                .arg(quoted(title))
                .arg(start(day).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))));
    }
    // A segment of meeting #m on the system track without a speaker ("Gegenseite").
    void segment(int m, int n, qint64 startMs, const QString& text) {
        sql(QStringLiteral(
                "INSERT INTO segment (id, meetingId, trackKind, startMs, endMs, text, source) VALUES "
                "(#%1, #%2, 'system', %3, %4, %5, 'live');")
                .arg(n)
                .arg(m)
                .arg(startMs)
                .arg(startMs + 1000)
                .arg(quoted(text)));
    }
    static QString quoted(QString text) {
        return QLatin1Char('\'') + text.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
    }
    static QDateTime start(int day) {
        return QDateTime(QDate(2025, 3, 1), QTime(9, 0), QTimeZone::utc()).addDays(day);
    }

    std::shared_ptr<storage::AppDatabase> database = storage::AppDatabase::inMemory();
};

} // namespace testsupport
