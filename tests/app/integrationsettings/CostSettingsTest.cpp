// The costs pane's state against a real library whose ledger the test writes; every figure is
// checked against sums the sqlite3 program computes from the same file.
#include "App/Sources/IntegrationSettings/CostSettingsState.h"
#include "App/Sources/IntegrationSettings/CostTexts.h"
#include "App/Sources/IntegrationSettings/IntegrationServices.h"
#include "App/Sources/MainWindow/LibraryModel.h"
#include "KeltoUI/Design/UiClock.h"
#include "Storage/Database/AppDatabase.h"
#include "Support/Clock.h"
#include "TestSupport.h"

#include <QLocale>
#include <QProcess>
#include <gtest/gtest.h>
#include <cmath>

using storage::UsageRecord;
using namespace integrationsettings;

namespace {

// The cost tests queue records with record(), store them with write(), and compare the state from
// shown() with what sql() or sqlRows() reads from the same file. The installed services and the UI
// clock outlive a single test, so SetUp sets both and TearDown has to take both back.
class CostSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The expected texts are German, such as "15,50 $" and "Dezember 2026 (bisher)", so they
        // must not depend on the locale of the machine.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        keltoui::setUiClock(&clock);
        database = storage::AppDatabase::open(dir.file(QStringLiteral("veskara.sqlite")));
        library = std::make_unique<app::LibraryModel>(database, clock);
        // The costs need only the library, so the delivery centre stays null. shown() passes no
        // library to the state, which is why this has to run before it.
        IntegrationServices::install({nullptr, library.get()});
    }
    void TearDown() override {
        // TearDown runs before the members are destroyed, so the services and the UI clock let go
        // of the library and the clock while both still exist.
        IntegrationServices::install({});
        keltoui::setUiClock(nullptr);
    }

    // Only queues the record in memory; the ledger and the pane see nothing of it until write().
    // The quantity is the same for each record because the tests compare costs alone.
    void record(const QDateTime& date, const QString& provider, UsageRecord::Kind kind, double cost,
                bool estimated = false) {
        UsageRecord r;
        r.id = QUuid::createUuid();
        r.date = date;
        r.provider = provider;
        r.kind = kind;
        r.quantity = 60;
        r.costUSD = cost;
        r.estimated = estimated;
        records << r;
    }
    // Stores the queued records in one call. Clearing the queue matters for tests that write
    // twice: the second write() must hand over only what was recorded since the first.
    void write() {
        database->recordUsage(records);
        records.clear();
    }

    // One number from the sqlite3 program over the library file.
    double sql(const QString& query) {
        // A separate process sees only what has reached the file, so call write() first. A sum
        // over no rows prints an empty line, which reads as 0. The check is an EXPECT because an
        // ASSERT cannot stand in a function that returns a value.
        QProcess sqlite;
        sqlite.start(QStringLiteral("sqlite3"), {dir.file(QStringLiteral("veskara.sqlite")), query});
        EXPECT_TRUE(sqlite.waitForFinished(30000));
        return QString::fromUtf8(sqlite.readAllStandardOutput()).trimmed().toDouble();
    }
    // Gives one text per row, its columns joined by "|" as sqlite3 prints them by default; callers
    // take them apart with section(). Skipping empty parts makes a query without rows an empty
    // list instead of a list with one empty text.
    QStringList sqlRows(const QString& query) {
        QProcess sqlite;
        sqlite.start(QStringLiteral("sqlite3"), {dir.file(QStringLiteral("veskara.sqlite")), query});
        EXPECT_TRUE(sqlite.waitForFinished(30000));
        return QString::fromUtf8(sqlite.readAllStandardOutput()).trimmed().split(u'\n', Qt::SkipEmptyParts);
    }

    // No QML engine creates the state here, so componentComplete() is called by hand. The figures
    // arrive through the event loop, and waiting for the first update keeps a test from reading
    // the state before they are there.
    std::unique_ptr<CostSettingsState> shown() {
        auto state = std::make_unique<CostSettingsState>();
        state->componentComplete();
        EXPECT_TRUE(testsupport::processEventsUntil([&] { return state->updates() > 0; }));
        return state;
    }

    // Turns the no-break space and the narrow no-break space into ordinary ones, so that expected
    // amounts can be written with a normal space before the dollar sign.
    static QString plain(QString text) { return text.replace(QChar(0x00a0), u' ').replace(QChar(0x202f), u' '); }

    // The 10th of December, a month of 31 days; the process runs in UTC.
    support::ManualClock clock{QDateTime(QDate(2026, 12, 10), QTime(12, 0), Qt::UTC)};
    // Declared before the database and the library and therefore destroyed after them, so the
    // directory is still there while they close.
    testsupport::TempDir dir;
    std::shared_ptr<storage::AppDatabase> database;
    std::unique_ptr<app::LibraryModel> library;
    QList<UsageRecord> records;
};

} // namespace

// Comparison costs do not count as spending: 3 dollars of them from yesterday leave the pane as
// empty as a ledger without records.
TEST_F(CostSettingsTest, EmptyOrComparisonOnlyLedgerShowsNoData) {
    auto state = shown();
    EXPECT_FALSE(state->hasData());
    EXPECT_TRUE(state->infos().isEmpty());
    record(clock.now().addDays(-1), "soniox", UsageRecord::Kind::comparison, 3);
    write();
    // hasData() is false before the write as well, so without waiting for a further update the two
    // checks below would pass on the old state.
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return state->updates() > 1; }));
    EXPECT_FALSE(state->hasData());
    EXPECT_TRUE(state->infos().isEmpty());
}

// With no finished month to average, the running month is projected from the days gone by, today
// included: 5 dollars in 10 days give 5 / 10 * 31 = 15.5 for December. The first and the tenth
// have no record but still count as days.
TEST_F(CostSettingsTest, ProjectionOnTheTenthOfALongMonth) {
    // Eight days at 0.625 make 5. Both numbers are exact in binary, so the sum can be compared
    // without a tolerance.
    for (int day = 2; day <= 9; ++day)
        record(QDateTime(QDate(2026, 12, day), QTime(9, 30), Qt::UTC), "soniox", UsageRecord::Kind::live, 0.625);
    write();
    auto state = shown();
    const double soFar = sql("select sum(costUSD) from usageRecord where date >= '2026-12-01'");
    ASSERT_DOUBLE_EQ(soFar, 5.0);
    const auto average = state->overview()->averagePerMonth(clock.now(), QTimeZone::utc());
    ASSERT_TRUE(average);
    EXPECT_TRUE(average->projected);
    EXPECT_DOUBLE_EQ(average->value, soFar / 10 * 31);
    const QList<QVariantMap>& rows = state->months()->rows();
    // The running month so far and its projection are two rows of their own. The size is asserted
    // because the lines below index into the list.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].value("label").toString(), QStringLiteral("Dezember 2026 (bisher)"));
    EXPECT_EQ(rows[1].value("kind").toString(), QStringLiteral("projection"));
    EXPECT_EQ(rows[1].value("label").toString(), QStringLiteral("Hochgerechnet"));
    EXPECT_EQ(plain(rows[1].value("total").toString()), QStringLiteral("15,50 $"));
    // "Dieser Monat" shows, the average figure does not.
    ASSERT_EQ(state->figures().size(), 2);
    EXPECT_EQ(state->figures()[1].toMap().value("title").toString(), QStringLiteral("Dieser Monat"));
}

// The records reach from October 2025 to December 2026, fifteen months, so the ledger has finished
// months to average and more months than the table shows one by one.
TEST_F(CostSettingsTest, AYearAndMoreOfCostsMatchTheSumsOfTheLedger) {
    // Fifteen months back, a few records a month, with odd provider texts and comparisons between.
    int n = 0;
    for (int back = 0; back < 15; ++back) {
        const QDate month = QDate(2026, 12, 1).addMonths(-back);
        for (int day : {1, 8, 15, 27}) {
            const QDateTime at(QDate(month.year(), month.month(), std::min(day, month.daysInMonth())), QTime(10, 0),
                               Qt::UTC);
            // Drops 15 and 27 December, which lie after the clock's 10 December. The running month
            // keeps the 1st and the 8th, as n = 1 and n = 2.
            if (at > clock.now()) continue;
            ++n;
            // The live cost moves between 0.37 and 0.43 with n, so that sums taken over the wrong
            // days or months are likely to differ.
            record(at, "soniox", UsageRecord::Kind::live, 0.37 + 0.01 * (n % 7));
            // Odd n go to one provider text and even n to the other. Every fifth record is an
            // estimate; n = 5 is 15 November and so lies within the last 30 days.
            record(at, n % 2 ? "deepgram" : "openRouterDeepgram", UsageRecord::Kind::batch, 0.11, n % 5 == 0);
            record(at, "openRouter", UsageRecord::Kind::summary, 0.0042);
            record(at, QStringLiteral("zürich-ai"), UsageRecord::Kind::chat, 0.02);
            // At 9 dollars a single comparison counted by mistake would outweigh the other costs
            // of its day many times over.
            record(at, "soniox", UsageRecord::Kind::comparison, 9);
        }
    }
    write();
    auto state = shown();
    const storage::CostOverview& o = *state->overview();
    const QString kept = QStringLiteral("kind != 'comparison'");

    // The window counts today: 11 to 30 November are 20 days and 1 to 10 December are 10. It holds
    // n = 1, 2, 5 and 6, which is 1.62 live, 0.44 batch, 0.0168 summaries and 0.08 chat, together
    // 2.1568.
    EXPECT_NEAR(o.last30Days(),
                sql("select sum(costUSD) from usageRecord where " + kept + " and date >= '2026-11-11'"), 1e-9);
    const QStringList months =
        sqlRows("select strftime('%Y-%m', date), sum(costUSD) from usageRecord where " + kept +
                " group by 1 order by 1 desc");
    ASSERT_EQ(months.size(), o.months.size());
    for (qsizetype i = 0; i < months.size(); ++i)
        EXPECT_NEAR(o.months[i].total(), months[i].section(u'|', 1).toDouble(), 1e-9) << months[i].toStdString();
    // Up to twelve months shown one by one, the rest summed per year.
    // The months after the twelve newest, summed per year from the same rows.
    QList<std::pair<int, double>> years;
    // The rows run from new to old, so a changed year always opens a new entry. Here the rest is
    // December, November and October 2025, which gives one entry for 2025.
    for (qsizetype i = 12; i < months.size(); ++i) {
        const int year = months[i].left(4).toInt();
        const double total = months[i].section(u'|', 1).toDouble();
        if (years.isEmpty() || years.last().first != year) years.append({year, 0});
        years.last().second += total;
    }
    const auto older = o.olderYears(QTimeZone::utc());
    ASSERT_EQ(older.size(), years.size());
    for (qsizetype i = 0; i < years.size(); ++i) {
        EXPECT_EQ(older[i].year, years[i].first);
        EXPECT_NEAR(older[i].total, years[i].second, 1e-9);
    }
    // The average of the twelve newest finished months.
    const double mean = sql("select avg(total) from (select sum(costUSD) as total from usageRecord where " + kept +
                            " and date < '2026-12-01' group by strftime('%Y-%m', date) order by strftime('%Y-%m', date) "
                            "desc limit 12)");
    // The running month is left out, so the twelve months are December 2025 to November 2026. The
    // table counts the running month among its twelve, so December 2025 is in this average but
    // inside the year row there.
    const auto average = o.averagePerMonth(clock.now(), QTimeZone::utc());
    ASSERT_TRUE(average);
    EXPECT_FALSE(average->projected);
    EXPECT_NEAR(average->value, mean, 1e-9);
    ASSERT_EQ(state->figures().size(), 3);
    EXPECT_EQ(state->figures()[2].toMap().value("title").toString(), QStringLiteral("Ø pro Monat"));
    EXPECT_NEAR(state->figures()[2].toMap().value("value").toDouble(), mean, 1e-9);
    // The month table: 12 months, the year rows, the closing average.
    const QList<QVariantMap>& rows = state->months()->rows();
    // Twelve months, one row for 2025 and the average make 14 rows, with the year row at index 12.
    ASSERT_EQ(rows.size(), 12 + older.size() + 1);
    EXPECT_EQ(rows.last().value("label").toString(), QStringLiteral("Durchschnitt"));
    EXPECT_EQ(rows[12].value("label").toString(), QString::number(older[0].year));

    // Groups: deepgram and openRouterDeepgram fold into one; an unknown provider keeps its text
    // with the first letter raised; only the group with an estimate says so.
    EXPECT_EQ(o.providers.size(), 4);
    EXPECT_TRUE(o.providers.contains(QStringLiteral("Sprechertrennung (Deepgram)")));
    EXPECT_TRUE(o.providers.contains(QStringLiteral("Fragen (Zürich-ai)")));
    EXPECT_TRUE(state->info(QStringLiteral("Sprechertrennung (Deepgram)"))
                    .endsWith(QStringLiteral(" Meetings von vor dem 10.11.2026 sind nachträglich geschätzt.")));
    // Comparing the whole text, not just its start, also proves that the sentence about estimates
    // is missing for this group.
    EXPECT_EQ(state->info(QStringLiteral("Live-Transkription (Soniox)")),
              QStringLiteral("Während des Meetings: Audiodauer × Listenpreis des Anbieters, für beide Spuren "
                             "(Mikrofon und Meeting-Ton). Ohne Steuern."));
    // The rows carry display names, so each is led back to the raw provider texts in the ledger.
    // For OpenRouter four summaries of 0.0042 make 0.0168, which is rounded to 0.02 before it is
    // formatted.
    for (const QVariantMap& group : state->groups()->rows()) {
        const QString name = group.value("name").toString();
        const QString provider = name.contains("Soniox") ? "'soniox'"
                                 : name.contains("Deepgram") ? "'deepgram','openRouterDeepgram'"
                                 : name.contains("OpenRouter") ? "'openRouter'" : "'zürich-ai'";
        const double sum = sql("select round(sum(costUSD), 2) from usageRecord where " + kept + " and provider in (" +
                               provider + ") and date >= '2026-11-11'");
        EXPECT_EQ(plain(group.value("amount").toString()), plain(CostTexts::money(sum))) << name.toStdString();
    }
    // Only four days of the window have records, so days without costs get a row too.
    EXPECT_EQ(state->days()->rowCount(), 30);

    // A new record while the pane is shown redraws it.
    const int before = state->updates();
    // The update count is taken before this write, so the wait cannot miss a redraw that comes at
    // once. The new record lifts the 30 days from 2.1568 to 3.1568.
    record(clock.now(), "soniox", UsageRecord::Kind::live, 1);
    write();
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return state->updates() > before; }));
    EXPECT_NEAR(state->overview()->last30Days(),
                sql("select sum(costUSD) from usageRecord where " + kept + " and date >= '2026-11-11'"), 1e-9);
}

// The long form keeps at least two decimals, while the short form drops zeros at the end, so 0
// becomes "0 $" and 0.5 becomes "0,5 $". Below one cent more digits stay, or 0.0042 would read as
// nothing; exactly zero gets no extra digits.
TEST_F(CostSettingsTest, AmountsKeepUpToFourDigitsBelowOneCent) {
    struct Case {
        double amount;
        bool shortForm;
        const char* text;
    };
    for (const Case& c : {Case{0.0042, false, "0,0042 $"}, Case{0.004, false, "0,004 $"}, Case{0.004, true, "0,004 $"},
                          Case{0, false, "0,00 $"}, Case{0, true, "0 $"}, Case{-1.5, false, "-1,50 $"},
                          Case{12.346, false, "12,35 $"}, Case{0.5, true, "0,5 $"}, Case{1234.5, false, "1.234,50 $"}})
        EXPECT_EQ(plain(CostTexts::money(c.amount, c.shortForm)), QString::fromUtf8(c.text))
            << c.amount << (c.shortForm ? " short" : "");
}

// The openRouter prefix falls away before a provider's name, an unknown name gets a capital first
// letter, and an empty text stays empty.
TEST_F(CostSettingsTest, ProviderNames) {
    EXPECT_EQ(CostTexts::providerName("openRouterAssemblyAI"), QStringLiteral("AssemblyAI"));
    EXPECT_EQ(CostTexts::providerName("whisper"), QStringLiteral("Whisper"));
    EXPECT_EQ(CostTexts::providerName(""), QString());
    EXPECT_EQ(CostTexts::providerName("Soniox"), QStringLiteral("Soniox"));
}
