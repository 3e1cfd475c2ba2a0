#include "Storage/People/DueDateParser.h"
#include "LibraryFixtures.h"

#include "TestSupport.h"

#include <QTimeZone>
#include <gtest/gtest.h>

using namespace storage;

namespace {

using fixtures::berlin;

// Berlin wall-clock times ("2026-03-29 13:00") as instants, converted by GNU date in one run:
// the zone rules come from the system's tz database, not from Qt.
QList<QDateTime> berlinTimes(const QStringList& walls) {
    const testsupport::ProcessResult result =
        testsupport::run(QStringLiteral("env"),
                         {QStringLiteral("TZ=Europe/Berlin"), QStringLiteral("date"), QStringLiteral("-f"),
                          QStringLiteral("-"), QStringLiteral("+%s")},
                         walls.join(u'\n').toUtf8() + '\n');
    QList<QDateTime> times;
    for (const QByteArray& line : result.out.trimmed().split('\n'))
        times.append(QDateTime::fromSecsSinceEpoch(line.toLongLong(), Qt::UTC));
    return times;
}

struct Case {
    QString phrase;
    QString reference;             // Berlin wall clock
    std::optional<QString> result; // Berlin wall clock; nothing: no date
};

void check(const QList<Case>& cases) {
    QStringList walls;
    for (const Case& c : cases) {
        walls.append(c.reference);
        if (c.result) walls.append(*c.result);
    }
    const QList<QDateTime> times = berlinTimes(walls);
    ASSERT_EQ(times.size(), walls.size());
    qsizetype next = 0;
    for (const Case& c : cases) {
        const QDateTime reference = times[next++];
        const std::optional<QDateTime> expected =
            c.result ? std::optional<QDateTime>(times[next++]) : std::nullopt;
        EXPECT_EQ(DateParser::date(c.phrase, reference, berlin), expected)
            << c.phrase.toStdString() << " at " << c.reference.toStdString();
    }
}

const QString sunday = QStringLiteral("2026-03-15 10:00"); // Sunday, 15 March 2026

} // namespace

TEST(DateParser, ReadsTheExamplePhrasesAtMiddayInTheUsersZone) {
    check({
        {"2026-04-01", sunday, "2026-04-01 12:00"},
        {"fällig 2026-04-01 oder später", sunday, "2026-04-01 12:00"},
        {"3.4.", sunday, "2026-04-03 12:00"},
        {"3.4.27", sunday, "2027-04-03 12:00"},
        {"3.4.2025", sunday, "2025-04-03 12:00"},
        {"20.2.", sunday, "2026-02-20 12:00"},
        {"3.1.", sunday, "2027-01-03 12:00"},
        {"0.5.", sunday, std::nullopt},
        {"32.1.", sunday, std::nullopt},
        {"12.13.", sunday, std::nullopt},
        {"0.5. morgen", sunday, "2026-03-16 12:00"}, // out of range: the word rules follow
        {"übermorgen", sunday, "2026-03-17 12:00"},
        {"morgen", sunday, "2026-03-16 12:00"},
        {"Tomorrow", sunday, "2026-03-16 12:00"},
        {"heute", sunday, "2026-03-15 12:00"},
        {"Today", sunday, "2026-03-15 12:00"},
        {"heute Morgen", sunday, "2026-03-16 12:00"},
        {"KW 12", sunday, "2026-03-16 12:00"},
        {"kw12", sunday, "2026-03-16 12:00"},
        {"CW 12", sunday, "2026-03-16 12:00"},
        {"Sonntag", sunday, "2026-03-22 12:00"},
        {"Freitag", sunday, "2026-03-20 12:00"},
        {"nächsten Freitag", sunday, "2026-03-20 12:00"},
        {"friday", sunday, "2026-03-20 12:00"},
        {"nächste Woche", sunday, "2026-03-16 12:00"},
        {"next week", sunday, "2026-03-16 12:00"},
        {"kommenden Monat", sunday, "2026-04-01 12:00"},
        {"nächsten Monat", "2026-01-31 10:00", "2026-02-01 12:00"},
        {"Woche", sunday, std::nullopt},
        {"Monat", sunday, std::nullopt},
        {"next", sunday, std::nullopt},
        {"", sunday, std::nullopt},
        {" \n\t", sunday, std::nullopt},
    });
}

TEST(DateParser, DaysThatDoNotExistGiveNoDate) {
    check({
        {"31.2.", sunday, std::nullopt},
        {"31.2. morgen", sunday, std::nullopt}, // a dotted date ends the parse
        {"29.2.2026", sunday, std::nullopt},
        {"29.2.2028", sunday, "2028-02-29 12:00"},
        {"31.4.", sunday, std::nullopt},
        {"2026-02-30", sunday, std::nullopt},
        {"2026-13-01", sunday, std::nullopt},
        {"2026-02-30 morgen", sunday, "2026-03-16 12:00"}, // an ISO date that fails lets the words try
        {"KW 0", sunday, std::nullopt},
        {"KW 54", sunday, std::nullopt},
    });
}

TEST(DateParser, TheSixtyDayLimitCountsFromTheReferenceInstant) {
    check({
        // 60 days before 15 March 10:00 is 14 January 10:00, before 12:00 that day.
        {"14.1.", sunday, "2026-01-14 12:00"},
        {"13.1.", sunday, "2027-01-13 12:00"},
        // At 13:00 the limit passes 14 January 12:00: measured from the instant, not the day.
        {"14.1.", "2026-03-15 13:00", "2027-01-14 12:00"},
        // A 29 February moved to a year without one keeps the month's last day.
        {"29.2.", "2028-06-15 10:00", "2029-02-28 12:00"},
    });
}

TEST(DateParser, ClockChangeDaysAndTheUsersDayBoundary) {
    check({
        // Counted days lie 12 hours after midnight: 13:00 in spring, 11:00 in autumn.
        {"morgen", "2026-03-28 10:00", "2026-03-29 13:00"},
        {"heute", "2026-03-29 09:00", "2026-03-29 13:00"},
        {"Sonntag", "2026-03-22 09:00", "2026-03-29 13:00"},
        {"morgen", "2026-10-24 10:00", "2026-10-25 11:00"},
        {"übermorgen", "2026-10-23 18:00", "2026-10-25 11:00"},
        {"heute", "2026-03-30 09:00", "2026-03-30 12:00"},
        // Dates built from numbers keep 12:00 on those days.
        {"29.3.", "2026-03-28 10:00", "2026-03-29 12:00"},
        {"2026-10-25", "2026-10-24 10:00", "2026-10-25 12:00"},
        // Half past midnight in Berlin is still the evening before in UTC; today is Berlin's.
        {"heute", "2026-03-16 00:30", "2026-03-16 12:00"},
        {"heute", "2026-03-29 01:30", "2026-03-29 13:00"},
        {"heute", "2026-10-25 02:30", "2026-10-25 11:00"},
    });
}

// Calendar weeks against Python's ISO calendar: week N of the reference's week-based year, or of
// the next one when its Monday lies more than 60 days back.
TEST(DateParser, CalendarWeeksAreIsoWeeksOfTheReferenceOrTheNextWeekBasedYear) {
    const struct {
        QString phrase;
        QString reference;
        std::optional<std::pair<int, int>> isoWeek; // week-based year and week; nothing: no date
    } cases[] = {
        {"KW 12", sunday, std::pair{2026, 12}},
        {"KW 2", sunday, std::pair{2027, 2}},
        {"KW 3", sunday, std::pair{2027, 3}},             // Monday 12 January is 62 days back
        {"KW 4", sunday, std::pair{2026, 4}},             // Monday 19 January is 55 days back
        {"KW 1", "2027-01-01 10:00", std::pair{2027, 1}}, // 1 January 2027 is in week 53 of 2026
        {"KW 53", "2027-01-01 10:00", std::pair{2026, 53}},
        {"KW 53", "2026-06-01 10:00", std::pair{2026, 53}},
        {"KW 1", "2025-12-30 10:00", std::pair{2026, 1}}, // 30 December 2025 is in week 1 of 2026
        {"KW 53", "2027-06-01 10:00", std::nullopt},      // 2027 has 52 weeks
        {"kw 52", "2028-12-31 10:00", std::pair{2028, 52}},
    };
    QString script = QStringLiteral("import datetime\n");
    for (const auto& c : cases)
        if (c.isoWeek)
            script +=
                QStringLiteral("print(datetime.date.fromisocalendar(%1, %2, 1).isoformat() + ' 12:00')\n")
                    .arg(c.isoWeek->first)
                    .arg(c.isoWeek->second);
    const testsupport::ProcessResult python =
        testsupport::run(testsupport::python(), {QStringLiteral("-c"), script});
    QStringList mondays = QString::fromUtf8(python.out.trimmed()).split(u'\n');
    QList<Case> table;
    for (const auto& c : cases)
        table.append({c.phrase, c.reference, c.isoWeek ? std::optional(mondays.takeFirst()) : std::nullopt});
    check(table);
}

TEST(DateParser, WritesTheWeekdayDayAndMonthInTheUsersZone) {
    const struct {
        QDateTime date;
        QString text;
    } cases[] = {
        {QDateTime(QDate(2026, 3, 17), QTime(12, 0), berlin), "Di, 17.03."},
        {QDateTime(QDate(2026, 11, 1), QTime(12, 0), berlin), "So, 01.11."},
        {QDateTime(QDate(2026, 3, 16), QTime(23, 30), Qt::UTC), "Di, 17.03."}, // 00:30 in Berlin
        {QDateTime(QDate(2026, 3, 16), QTime(23, 30), Qt::UTC), "Mo, 16.03."},
    };
    EXPECT_EQ(DateParser::written(cases[0].date, berlin), cases[0].text);
    EXPECT_EQ(DateParser::written(cases[1].date, berlin), cases[1].text);
    EXPECT_EQ(DateParser::written(cases[2].date, berlin), cases[2].text);
    EXPECT_EQ(DateParser::written(cases[3].date, QTimeZone::utc()), cases[3].text);
}
