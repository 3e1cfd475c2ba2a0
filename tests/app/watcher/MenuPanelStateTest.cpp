#include "App/Sources/MenuBar/MenuPanelState.h"
#include "KeltoUI/Shell/AppLanguage.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <unicode/uloc.h>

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

// A "Zuletzt" row's day in the German interface: the abbreviated weekday with its final dot, the
// day in its own digits, the month in two, then the time; the same under any desktop locale, with
// the process's environment, Qt's default locale and ICU's default set to that desktop's.
TEST(MenuPanelState, RecentDaysInGermanKeepTheirDotUnderAnyDesktopLocale) {
    struct Case {
        QDate day;
        QTime time;
        const char* expected;
    };
    // The weekdays as `date -d` gives them.
    const Case cases[] = {{QDate(2026, 12, 28), QTime(9, 5), "Mo., 28.12. 09:05"},
                          {QDate(2026, 1, 1), QTime(14, 30), "Do., 1.01. 14:30"},
                          {QDate(2024, 2, 29), QTime(0, 0), "Do., 29.02. 00:00"},
                          {QDate(2026, 3, 1), QTime(23, 59), "So., 1.03. 23:59"},
                          {QDate(2025, 9, 9), QTime(7, 0), "Di., 9.09. 07:00"},
                          {QDate(2025, 12, 31), QTime(12, 0), "Mi., 31.12. 12:00"},
                          {QDate(2026, 10, 31), QTime(18, 45), "Sa., 31.10. 18:45"},
                          {QDate(2027, 6, 4), QTime(10, 10), "Fr., 4.06. 10:10"}};
    const auto saved = [](const char* name) {
        return qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt;
    };
    const auto restore = [](const char* name, const std::optional<QByteArray>& value) {
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    };
    const std::optional<QByteArray> lang = saved("LANG"), all = saved("LC_ALL");
    const QLocale defaultLocale;
    const std::string icuDefault = uloc_getDefault();
    for (const char* desktop : {"en_US", "C", "fr_FR", "de_AT"}) {
        qputenv("LANG", QByteArray(desktop) + ".UTF-8");
        qputenv("LC_ALL", QByteArray(desktop) + ".UTF-8");
        QLocale::setDefault(QLocale(QString::fromLatin1(desktop)));
        UErrorCode status = U_ZERO_ERROR;
        uloc_setDefault(desktop, &status);
        const QLocale locale =
            keltoui::interfaceLocale(QStringLiteral("de"), QLocale(QString::fromLatin1(desktop)));
        for (const Case& c : cases)
            EXPECT_EQ(app::MenuPanelState::recentWhen(QDateTime(c.day, c.time, Qt::LocalTime), locale),
                      QString::fromUtf8(c.expected))
                << desktop << " " << c.day.toString(Qt::ISODate).toStdString();
    }
    restore("LANG", lang);
    restore("LC_ALL", all);
    QLocale::setDefault(defaultLocale);
    UErrorCode status = U_ZERO_ERROR;
    uloc_setDefault(icuDefault.c_str(), &status);
}
