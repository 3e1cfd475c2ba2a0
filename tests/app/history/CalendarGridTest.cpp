// The month grid of the pickers in Berlin time (the test's TZ): every month's 42 days against
// Python's calendar module, the weekday labels, and the cell states and picks of a range across
// the daylight-saving changes.
#include "App/Sources/CalendarPickers/CalendarGrid.h"
#include "App/Sources/CalendarPickers/MonthCalendarState.h"

#include "Support/Clock.h"

#include <QLocale>
#include <QProcess>
#include <gtest/gtest.h>

namespace grid = app::CalendarGrid;

namespace {

QDateTime gridLocal(int y, int m, int d, int h = 0, int min = 0) {
    return QDateTime(QDate(y, m, d), QTime(h, min));
}

QDateTime gridUtc(const char* iso) {
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).toUTC();
}

// Python's Monday-first weeks of each month: "year month first-date last-date weeks".
QStringList pythonMonths(const QString& years) {
    const QString script = QStringLiteral(R"(
import calendar
c = calendar.Calendar(firstweekday=0)
for y, months in %1:
    for m in months:
        weeks = c.monthdatescalendar(y, m)
        print(y, m, weeks[0][0].isoformat(), weeks[-1][-1].isoformat(), len(weeks))
)")
                               .arg(years);
    QProcess python;
    python.start(QStringLiteral("python3"), {QStringLiteral("-c"), script});
    python.waitForFinished(60000);
    return QString::fromUtf8(python.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

TEST(CalendarGrid, FortyTwoDaysFromTheMondayOfTheFirstWeekAsPythonCountsThem) {
    const QStringList lines = pythonMonths(QStringLiteral(
        "[(y, range(1, 13)) for y in list(range(1, 40)) + list(range(1899, 2101))] + [(9999, range(1, 12))]"));
    ASSERT_EQ(lines.size(), (39 + 202) * 12 + 11);
    int checked = 0;
    for (const QString& line : lines) {
        const QStringList f = line.split(QLatin1Char(' '));
        const int year = f[0].toInt();
        const int month = f[1].toInt();
        const QDate first = QDate::fromString(f[2], Qt::ISODate);
        const QDate last = QDate::fromString(f[3], Qt::ISODate);
        const int weeks = f[4].toInt();
        // Any instant of the month shows the same grid.
        const QList<QDateTime> days = grid::days(QDateTime(QDate(year, month, 15), QTime(17, 45)));
        ASSERT_EQ(days.size(), 42) << year << "-" << month;
        EXPECT_EQ(days.first().date(), first) << year << "-" << month;
        EXPECT_EQ(days.at(weeks * 7 - 1).date(), last) << year << "-" << month;
        for (int i = 0; i < 42; ++i) {
            ASSERT_EQ(days.at(i).date(), first.addDays(i)) << year << "-" << month << " cell " << i;
            ASSERT_EQ(days.at(i), days.at(i).date().startOfDay());
        }
        ++checked;
    }
    EXPECT_EQ(checked, lines.size());
}

TEST(CalendarGrid, ExamplesOfTheFirstRow) {
    // June 2026 begins on a Monday; February 2027 too (28 days and two weeks of March);
    // March 2026 begins on a Sunday, six days after the grid's first Monday.
    EXPECT_EQ(grid::days(gridLocal(2026, 6, 9)).first().date(), QDate(2026, 6, 1));
    const auto february = grid::days(gridLocal(2027, 2, 1));
    EXPECT_EQ(february.first().date(), QDate(2027, 2, 1));
    EXPECT_EQ(february.at(28).date(), QDate(2027, 3, 1));
    EXPECT_EQ(february.last().date(), QDate(2027, 3, 14));
    EXPECT_EQ(grid::days(gridLocal(2026, 3, 31, 23, 59)).first().date(), QDate(2026, 2, 23));
}

TEST(CalendarGrid, WeekdaysStartOnMondayInEveryLocale) {
    EXPECT_EQ(grid::weekdays(QLocale(QLocale::German, QLocale::Germany)),
              QStringList({"Mo", "Di", "Mi", "Do", "Fr", "Sa", "So"}));
    // The US week begins on Sunday; the grid's still begins on Monday.
    EXPECT_EQ(grid::weekdays(QLocale(QLocale::English, QLocale::UnitedStates)),
              QStringList({"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"}));
    for (const QString& label : grid::weekdays(QLocale(QLocale::French, QLocale::France))) {
        EXPECT_FALSE(label.startsWith(QLatin1Char('.')));
        EXPECT_FALSE(label.endsWith(QLatin1Char('.')));
    }
}

TEST(CalendarGrid, APickedDayIsTwelveHoursAfterItsStart) {
    const struct {
        QDateTime cell;
        QDateTime picked;
    } cases[] = {
        {gridLocal(2026, 3, 10), gridUtc("2026-03-10T11:00:00Z")}, // 12:00 CET
        {gridLocal(2026, 3, 29), gridUtc("2026-03-29T11:00:00Z")}, // 13:00 CEST on the 23-hour day
        {gridLocal(2026, 10, 25), gridUtc("2026-10-25T10:00:00Z")}, // 11:00 CET on the 25-hour day
        {gridLocal(2026, 3, 10, 18, 30), gridUtc("2026-03-10T11:00:00Z")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(grid::picked(c.cell).toUTC(), c.picked) << c.cell.toString(Qt::ISODate).toStdString();
}

TEST(CalendarGrid, MonthsMoveWithoutWrapping) {
    EXPECT_EQ(grid::shifted(gridLocal(2026, 1, 1), -1)->date(), QDate(2025, 12, 1));
    EXPECT_EQ(grid::shifted(gridLocal(2025, 12, 1), 1)->date(), QDate(2026, 1, 1));
    EXPECT_EQ(grid::shifted(gridLocal(2026, 3, 1), 24)->date(), QDate(2028, 3, 1));
    EXPECT_EQ(grid::monthStart(gridLocal(2026, 10, 25, 15)), gridLocal(2026, 10, 1));
}

// The cells of March 2026 for a range, with today on the 7th: which show the circle, the band
// and the ring.
TEST(CalendarGrid, BandSelectionAndTodayOfARange) {
    const QDateTime shown = gridLocal(2026, 3, 1);
    const QDateTime today = gridUtc("2026-03-07T09:00:00Z");
    const auto states = [&](const QDateTime& from, const std::optional<QDateTime>& to) {
        QString out;
        for (const QDateTime& day : grid::days(shown)) {
            const auto cell = grid::cell(day, shown, from, to, today);
            out += cell.selected ? (cell.today ? 'T' : 'O') : cell.inBand ? (cell.today ? 't' : '=') : cell.today ? 'r' : '.';
            if (!cell.inMonth) out.back() = out.back() == '.' ? '_' : out.back();
        }
        return out;
    };
    // First click on the 10th, second on the 5th.
    grid::Range range = grid::pickInRange({gridLocal(2026, 3, 2), gridLocal(2026, 3, 2), false}, grid::picked(gridLocal(2026, 3, 10)));
    EXPECT_TRUE(range.pickingEnd);
    range = grid::pickInRange(range, grid::picked(gridLocal(2026, 3, 5)));
    EXPECT_FALSE(range.pickingEnd);
    EXPECT_EQ(range.from, grid::picked(gridLocal(2026, 3, 5)));
    EXPECT_EQ(range.to, grid::picked(gridLocal(2026, 3, 10)));
    // Grid rows: 23.2.–1.3., 2.–8., 9.–15. …; the 6th to the 9th form the band, today (7th) in it.
    EXPECT_EQ(states(range.from, range.to).left(21), QString("______.") + "...O=t=" + "=O.....");
    // One day twice: one circle, no band.
    range = grid::pickInRange(grid::pickInRange({}, grid::picked(gridLocal(2026, 3, 12))), grid::picked(gridLocal(2026, 3, 12)));
    EXPECT_EQ(range.from, range.to);
    EXPECT_EQ(states(range.from, range.to).mid(14, 7), "...O...");
    // Today chosen: the circle, no ring. The single picker has no band.
    EXPECT_EQ(states(gridLocal(2026, 3, 7, 12), std::nullopt).mid(7, 7), ".....T.");
    EXPECT_EQ(states(gridLocal(2026, 3, 20, 12), std::nullopt).mid(7, 7), ".....r.");
    // An end before the start: both ends chosen, no band.
    EXPECT_EQ(states(gridLocal(2026, 3, 12, 12), gridLocal(2026, 3, 9, 12)).mid(14, 7), "O..O...");
    // The band across the spring change: the 28th to the 30th lie between the 27th and the 31st.
    const QString spring = states(gridLocal(2026, 3, 27, 12), gridLocal(2026, 3, 31, 12));
    // Cells 28 to 41: 23 March to 5 April.
    EXPECT_EQ(spring.mid(28, 14), "....O===O_____");
}

// The working values of the range picker: clicks, "Heute" between the clicks and an outside start.
TEST(MonthCalendarState, ClicksTodayAndAStartFromOutside) {
    support::ManualClock clock(gridUtc("2026-03-10T09:30:00Z"));
    app::MonthCalendarState state(clock);
    state.setRange(true);
    state.setFrom(gridLocal(2026, 1, 20, 8));
    state.setTo(gridLocal(2026, 1, 22, 8));
    EXPECT_EQ(state.month(), gridLocal(2026, 1, 1));
    state.shift(1);
    EXPECT_EQ(state.month(), gridLocal(2026, 2, 1));
    // A neighbouring month's day: chosen, the month stays.
    state.pick(gridLocal(2026, 3, 2));
    EXPECT_EQ(state.month(), gridLocal(2026, 2, 1));
    EXPECT_TRUE(state.pickingEnd());
    EXPECT_EQ(state.from(), state.to());
    // "Heute" between the clicks: the next click ends the range against now.
    state.today();
    EXPECT_EQ(state.from(), clock.now());
    EXPECT_TRUE(state.pickingEnd());
    state.pick(gridLocal(2026, 3, 1));
    EXPECT_EQ(state.from(), grid::picked(gridLocal(2026, 3, 1)));
    EXPECT_EQ(state.to(), clock.now());
    EXPECT_FALSE(state.pickingEnd());
    state.showThisMonth();
    EXPECT_EQ(state.month(), gridLocal(2026, 3, 1));
    // A new start from outside shows its month and starts the range over.
    state.pick(gridLocal(2026, 3, 4));
    state.setFrom(gridLocal(2025, 7, 3, 12));
    EXPECT_EQ(state.month(), gridLocal(2025, 7, 1));
    EXPECT_FALSE(state.pickingEnd());
}
