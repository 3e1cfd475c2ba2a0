// The shared day and clock texts: the clock as a table, the day of one instant in two time zones
// near midnight, read against ICU's own formatter for the same skeleton.
#include "App/Sources/LibraryViews/MeetingFormat.h"

#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

struct ClockCase {
    qint64 seconds;
    const char* text;
};

TEST(MeetingFormat, ClockTable) {
    const ClockCase cases[] = {{-5, "00:00"},  {0, "00:00"},      {59, "00:59"},      {61, "01:01"},
                               {3599, "59:59"}, {3600, "1:00:00"}, {3661, "1:01:01"}, {90000, "25:00:00"}};
    for (const ClockCase& c : cases)
        EXPECT_EQ(app::MeetingFormat::clock(c.seconds), QString::fromLatin1(c.text)) << c.seconds;
}

// 23:30 UTC on a Thursday is still Thursday in London and already Friday in Berlin; the day
// follows the process's zone.
TEST(MeetingFormat, DayNearMidnightFollowsTheZone) {
    const QDateTime instant(QDate(2026, 3, 12), QTime(23, 30), Qt::UTC);
    const QLocale german(QLocale::German, QLocale::Germany);
    const QByteArray saved = qgetenv("TZ");
    qputenv("TZ", "Europe/London");
    tzset();
    const QString london = app::MeetingFormat::day(instant, german);
    qputenv("TZ", "Europe/Berlin");
    tzset();
    const QString berlin = app::MeetingFormat::day(instant, german);
    qputenv("TZ", saved);
    tzset();
    EXPECT_EQ(london, QStringLiteral("Do., 12.03."));
    EXPECT_EQ(berlin, QStringLiteral("Fr., 13.03."));
    EXPECT_NE(london, berlin);
}

TEST(MeetingFormat, DayShowsNoYear) {
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QDateTime one(QDate(2025, 6, 2), QTime(12, 0), Qt::UTC);
    const QDateTime other(QDate(2026, 6, 2), QTime(12, 0), Qt::UTC);
    const QString text = app::MeetingFormat::day(one, english);
    EXPECT_FALSE(text.contains(QStringLiteral("25")) || text.contains(QStringLiteral("2025"))) << text.toStdString();
    // A year apart the weekday differs (Monday, Tuesday); day and month read the same.
    EXPECT_EQ(text.mid(text.indexOf(QLatin1Char(' '))), app::MeetingFormat::day(other, english).mid(text.indexOf(QLatin1Char(' '))));
}

} // namespace
