// The calendar lookup of a recording's start over 20 ICS feeds, each a year of 150 series that
// began five years back, answered from memory after the first fetch (the feeds' cache): the time
// to an answer and the longest stretch the main thread is kept from its event loop. Once with
// lookups half a minute apart, as a running recording makes them (the feeds' expansion kept), once
// with each lookup on another day (every feed expanded anew).
// With VESKARA_BENCH_EDS_HOME set to a home folder whose Evolution Data Server (on the session
// bus) holds the calendars, those are read too, on their worker thread; calendar_lookup_eds.sh
// sets up 20 such calendars holding the same series ("--write-eds-home <folder>" writes them).

#include "App/Sources/Calendar/CalendarLookup.h"
#include "CalendarSources/ICSCalendar.h"
#include "Platform/SecretBackend.h"
#include "Storage/Keychain/Keychain.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QTimer>
#include <QTimeZone>
#include <benchmark/benchmark.h>

namespace {

constexpr int feedCount = 20;
constexpr int seriesPerFeed = 150;

const QDateTime benchMoment(QDate(2026, 6, 3), QTime(10, 2), QTimeZone::utc());

// Items in memory: the links list lives here.
class BenchSecrets : public platform::SecretBackend {
public:
    QHash<QString, QByteArray> items;
    std::int32_t copyMatching(const platform::SecretQuery& query, QByteArray* data) override {
        if (!items.contains(query.account))
            return platform::SecretStatus::itemNotFound;
        if (data)
            *data = items.value(query.account);
        return platform::SecretStatus::success;
    }
    std::int32_t update(const platform::SecretQuery& query, const QByteArray& data) override {
        items.insert(query.account, data);
        return platform::SecretStatus::success;
    }
    std::int32_t add(const platform::SecretQuery& query, const QByteArray& data) override {
        items.insert(query.account, data);
        return platform::SecretStatus::success;
    }
    std::int32_t remove(const platform::SecretQuery& query) override {
        items.remove(query.account);
        return platform::SecretStatus::success;
    }
};

// 150 series from five years back: weekly, every two weeks, daily on workdays and monthly, with
// exceptions, invitees and a call link; the feed's own time zone.
QByteArray feedText(int feed) {
    QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//veskara bench//EN\r\n";
    const QDate firstDay = benchMoment.date().addYears(-5);
    const char* rules[] = {"FREQ=WEEKLY;BYDAY=MO,WE", "FREQ=WEEKLY;INTERVAL=2", "FREQ=DAILY;BYDAY=MO,TU,WE,TH,FR",
                           "FREQ=MONTHLY;BYMONTHDAY=3"};
    for (int series = 0; series < seriesPerFeed; ++series) {
        const QDate day = firstDay.addDays(series % 28);
        const int hour = 7 + series % 11;
        const QByteArray stamp = day.toString(u"yyyyMMdd"_qs).toLatin1() + 'T' +
                                 QByteArray::number(hour).rightJustified(2, '0') + "0000";
        text += "BEGIN:VEVENT\r\nUID:" + QByteArray::number(feed) + '-' + QByteArray::number(series) +
                "@bench\r\nSUMMARY:Serie " + QByteArray::number(series) + "\r\nDTSTART;TZID=Europe/Berlin:" + stamp +
                "\r\nDURATION:PT45M\r\nRRULE:" + rules[series % 4] + "\r\nEXDATE;TZID=Europe/Berlin:" + stamp +
                "\r\nORGANIZER;CN=Ana Lima:mailto:ana@example.org\r\n"
                "ATTENDEE;CN=Bo Berg;PARTSTAT=ACCEPTED:mailto:bo@example.org\r\n"
                "LOCATION:https://teams.microsoft.com/l/meetup-join/" +
                QByteArray::number(series) + "\r\nEND:VEVENT\r\n";
    }
    return text + "END:VCALENDAR\r\n";
}

struct BenchLookup {
    std::shared_ptr<BenchSecrets> secrets = std::make_shared<BenchSecrets>();
    support::ManualClock clock{benchMoment};
    QHash<QString, QByteArray> feeds;
    std::unique_ptr<app::CalendarLookup> lookup;

    BenchLookup() {
        for (int feed = 0; feed < feedCount; ++feed)
            feeds.insert(u"https://feeds.example.org/"_qs + QString::number(feed) + u".ics"_qs, feedText(feed));
        app::CalendarLookup::Services services;
        services.defaults = std::make_shared<QSettings>(u"/dev/null"_qs, QSettings::IniFormat);
        services.links = std::make_unique<app::CalendarLinks>(
            storage::KeychainStore(u"app.kelto.veskara"_qs, std::make_shared<storage::Keychain>(secrets)),
            [this](const zenthaccess::HttpRequest& request, zenthaccess::TransportCallback done) {
                zenthaccess::HttpAnswer answer{feeds.value(request.url.toString()), 200};
                zenthaccess::post([done, answer] { done(zenthaccess::TransportOutcome(answer)); });
            },
            clock);
        if (!qEnvironmentVariableIsEmpty("VESKARA_BENCH_EDS_HOME"))
            services.desktop = std::make_unique<app::DesktopCalendars>(clock, std::chrono::seconds(120));
        services.windowsReadable = [] { return false; };
        lookup = std::make_unique<app::CalendarLookup>(std::move(services));
        lookup->setEnabled(true);
        for (const QString& link : feeds.keys())
            lookup->links()->add(link);
    }

    // One lookup; the longest main-thread stretch is the widest gap between turns of a 0 ms timer.
    std::pair<qint64, qint64> run(const QDateTime& moment = benchMoment) {
        QElapsedTimer total;
        QElapsedTimer sinceTurn;
        qint64 longest = 0;
        QTimer ticker;
        ticker.setInterval(0);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            longest = std::max(longest, sinceTurn.nsecsElapsed());
            sinceTurn.restart();
        });
        bool done = false;
        total.start();
        sinceTurn.start();
        ticker.start();
        lookup->event(moment, std::nullopt, [&](std::optional<calendarsources::CalendarEvent>) { done = true; });
        while (!done)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        longest = std::max(longest, sinceTurn.nsecsElapsed());
        return {total.nsecsElapsed(), longest};
    }
};

// Evolution Data Server's calendars take seconds to read: fewer rounds with them.
const int lookupRounds = qEnvironmentVariableIsEmpty("VESKARA_BENCH_EDS_HOME") ? 20 : 3;

void lookups(benchmark::State& state, qint64 secondsApart) {
    BenchLookup bench;
    QDateTime moment = benchMoment;
    bench.run(moment); // fills the feeds' cache
    qint64 worstStall = 0;
    for (auto _ : state) {
        moment = moment.addSecs(secondsApart);
        const auto [total, stall] = bench.run(moment);
        if (lookupRounds < 20) // with desktop calendars: each round, as they vary
            std::fprintf(stderr, "lookup %.0f ms, longest stall %.1f ms\n", double(total) / 1e6, double(stall) / 1e6);
        worstStall = std::max(worstStall, stall);
        state.SetIterationTime(double(total) / 1e9);
    }
    state.counters["longest_stall_ms"] = double(worstStall) / 1e6;
}

void BM_EventLookupAfterCaching(benchmark::State& state) {
    lookups(state, 30);
}
BENCHMARK(BM_EventLookupAfterCaching)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(lookupRounds);

void BM_EventLookupOnAnotherDay(benchmark::State& state) {
    lookups(state, 2 * 86400);
}
BENCHMARK(BM_EventLookupOnAnotherDay)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(lookupRounds);

// What every lookup cost before the feeds were kept: each feed read and expanded anew, on the
// main thread.
void BM_FeedsReadAnewEachLookup(benchmark::State& state) {
    QStringList texts;
    for (int feed = 0; feed < feedCount; ++feed)
        texts.append(QString::fromUtf8(feedText(feed)));
    for (auto _ : state) {
        qsizetype events = 0;
        for (const QString& text : std::as_const(texts))
            events += calendarsources::ICSCalendar::events(text, benchMoment.addSecs(-21600), benchMoment.addSecs(900), {})
                          .size();
        benchmark::DoNotOptimize(events);
    }
}
BENCHMARK(BM_FeedsReadAnewEachLookup)->Unit(benchmark::kMillisecond)->Iterations(3);

// Each feed as a local calendar of Evolution Data Server under `home`.
int writeEvolutionHome(const QString& home) {
    for (int feed = 0; feed < feedCount; ++feed) {
        const QString name = u"bench-"_qs + QString::number(feed);
        const QString source = home + u"/.config/evolution/sources/"_qs + name + u".source"_qs;
        const QString calendar = home + u"/.local/share/evolution/calendar/"_qs + name + u"/calendar.ics"_qs;
        for (const auto& [path, data] :
             {std::pair{source, QByteArray("[Data Source]\nDisplayName=Bench " + QByteArray::number(feed) +
                                           "\nEnabled=true\nParent=local-stub\n\n[Calendar]\nBackendName=local\nSelected=true\n")},
              std::pair{calendar, feedText(feed)}}) {
            QDir().mkpath(QFileInfo(path).absolutePath());
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
                return 1;
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--write-eds-home") == 0)
        return writeEvolutionHome(QString::fromLocal8Bit(argv[2]));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
