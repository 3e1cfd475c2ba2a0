#include "App/Sources/MenuBar/MenuPanelState.h"

#include <gtest/gtest.h>

// The panel's time line: the start in the locale's short time, then the running time truncated to
// whole seconds, hours without a leading zero from an hour on.
TEST(MenuPanelState, TimeLineOfARecording) {
    const QDateTime since(QDate(2026, 3, 5), QTime(14, 5), Qt::LocalTime);
    struct Case {
        qint64 ms;
        const char* expected;
    };
    const Case cases[] = {{0, "seit 14:05 Uhr · 00:00"},          {999, "seit 14:05 Uhr · 00:00"},
                          {65'000, "seit 14:05 Uhr · 01:05"},     {65'999, "seit 14:05 Uhr · 01:05"},
                          {3'599'000, "seit 14:05 Uhr · 59:59"},  {3'600'000, "seit 14:05 Uhr · 1:00:00"},
                          {3'725'000, "seit 14:05 Uhr · 1:02:05"}, {-5'000, "seit 14:05 Uhr · 00:00"}};
    const QLocale german(QLocale::German, QLocale::Germany);
    for (const Case& c : cases)
        EXPECT_EQ(app::MenuPanelState::timeLineOf(since, since.addMSecs(c.ms), german), QString::fromUtf8(c.expected))
            << c.ms;
    // A locale whose short time carries seconds still shows hours and minutes only.
    EXPECT_EQ(app::MenuPanelState::timeLineOf(since, since.addSecs(65), QLocale::c()),
              QStringLiteral("seit 14:05 Uhr · 01:05"));
}

TEST(MenuPanelState, ListTitles) {
    const std::pair<const char*, const char*> cases[] = {
        {"Planung", "Planung"}, {"  Planung \n", "Planung"}, {"", "Meeting"}, {" \n\t ", "Meeting"}};
    for (const auto& [title, expected] : cases)
        EXPECT_EQ(app::MenuPanelState::listTitle(QString::fromUtf8(title)), QString::fromUtf8(expected)) << title;
}

// Three meetings of one day under "Zuletzt" stand apart by their start time.
TEST(MenuPanelState, RecentMeetingsOfOneDayShowTheirTime) {
    const QLocale german(QLocale::German, QLocale::Germany);
    QStringList whens;
    for (const QTime time : {QTime(9, 5), QTime(14, 30), QTime(20, 27, 35)}) {
        const QString when =
            app::MenuPanelState::recentWhen(QDateTime(QDate(2026, 12, 28), time, Qt::LocalTime), german);
        EXPECT_TRUE(when.startsWith(QStringLiteral("Mo"))) << when.toStdString();
        EXPECT_TRUE(when.endsWith(u' ' + german.toString(time, QStringLiteral("HH:mm")))) << when.toStdString();
        whens << when;
    }
    whens.removeDuplicates();
    EXPECT_EQ(whens.size(), 3);
}
