/*
 * Tests CalendarLinks from the typed link to the events and problem texts it gives back. The plain
 * tests build it over an in-memory secret store and a hand-written send function, so the test
 * decides what is stored and answered. The CalendarFeeds tests send real HTTPS requests to a local
 * Python server, whose hit counts show when a feed was fetched anew. In both, the age of a feed
 * follows a manual clock that the test advances, while answers arrive as the event loop turns, so
 * a test pumps events until its callback has run.
 */
#include "App/Sources/Calendar/CalendarLinks.h"

#include "CalendarSources/ICSCalendar.h"

#include "Platform/SecretBackend.h"
#include "Storage/Keychain/Keychain.h"
#include "TestSupport.h"
#include "TestEnvironment.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSslConfiguration>
#include <QSslCertificate>
#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>

using app::CalendarLinks;

namespace {

// Keychain items in memory, keyed by account; can be told to refuse writes.
class MemorySecrets : public platform::SecretBackend {
public:
    QHash<QString, QByteArray> items;
    bool refuseWrites = false;

    std::int32_t copyMatching(const platform::SecretQuery& query, QByteArray* data) override {
        const auto found = items.constFind(query.account);
        if (found == items.cend())
            return platform::SecretStatus::itemNotFound;
        if (data)
            *data = *found;
        return platform::SecretStatus::success;
    }
    std::int32_t update(const platform::SecretQuery& query, const QByteArray& data) override {
        // Refusal is checked before the lookup, so a refused write reports interactionNotAllowed
        // even for an account that isn't there, and items stays untouched.
        if (refuseWrites)
            return platform::SecretStatus::interactionNotAllowed;
        if (!items.contains(query.account))
            return platform::SecretStatus::itemNotFound;
        items.insert(query.account, data);
        return platform::SecretStatus::success;
    }
    std::int32_t add(const platform::SecretQuery& query, const QByteArray& data) override {
        if (refuseWrites)
            return platform::SecretStatus::interactionNotAllowed;
        items.insert(query.account, data);
        return platform::SecretStatus::success;
    }
    std::int32_t remove(const platform::SecretQuery& query) override {
        if (refuseWrites)
            return platform::SecretStatus::interactionNotAllowed;
        return items.remove(query.account) ? platform::SecretStatus::success : platform::SecretStatus::itemNotFound;
    }
};

// What a CalendarLinks needs from outside: a place to save, a clock and a way to send. Declare it
// before the CalendarLinks that uses it, because the function from recorder keeps a pointer to the
// fixture and writes into sent.
struct LinksFixture {
    // Shared with each store made below, so one CalendarLinks finds what an earlier one saved.
    std::shared_ptr<MemorySecrets> secrets = std::make_shared<MemorySecrets>();
    support::ManualClock clock;
    QList<zenthaccess::HttpRequest> sent;

    storage::KeychainStore store() const {
        return storage::KeychainStore(u"app.kelto.veskara"_qs, std::make_shared<storage::Keychain>(secrets));
    }
    // Requests are recorded and answered with nothing (as if still running).
    zenthaccess::SendFunction recorder() {
        // The callback is dropped, so no feed text arrives: a test can count and inspect requests
        // but can't wait for events.
        return [this](const zenthaccess::HttpRequest& request, zenthaccess::TransportCallback) { sent.append(request); };
    }
};

TEST(CalendarLinks, Normalization) {
    // A null expectation means the text must be refused. Scheme and host are lower-cased and
    // webcal becomes https, but the path part Team and the query value AbC keep their case.
    const std::pair<const char*, const char*> cases[] = {
        {"webcal://calendar.example.org/Team/feed.ics", "https://calendar.example.org/Team/feed.ics"},
        {"WEBCAL://Calendar.example.org/a", "https://calendar.example.org/a"},
        {"  https://example.org/cal.ics?k=AbC\n", "https://example.org/cal.ics?k=AbC"},
        {"HTTPS://example.org/x", "https://example.org/x"},
        {"http://example.org/cal.ics", nullptr},
        {"https:///nohost", nullptr},
        {"webcal:calendar", nullptr},
        {"Kalender von Ana", nullptr},
        {"", nullptr},
    };
    for (const auto& [text, expected] : cases) {
        const std::optional<QUrl> url = CalendarLinks::normalized(QString::fromUtf8(text));
        EXPECT_EQ(url ? url->toString() : QString(), expected ? QString::fromUtf8(expected) : QString()) << text;
    }
}

TEST(CalendarLinks, KeptInTheKeychain) {
    LinksFixture fixture;
    {
        CalendarLinks links(fixture.store(), fixture.recorder(), fixture.clock);
        // Plain http is refused before anything is saved or sent, which is why sent holds 3
        // requests below and not 4.
        EXPECT_FALSE(links.add(u"http://example.org/a.ics"_qs));
        EXPECT_FALSE(fixture.secrets->items.contains(u"calendar.ics"_qs));
        EXPECT_TRUE(links.add(u"webcal://example.org/a.ics"_qs));
        EXPECT_TRUE(links.add(u"https://example.org/a.ics"_qs)); // the same link: one entry, fetched again
        EXPECT_TRUE(links.add(u"https://example.org/b.ics"_qs));
        EXPECT_EQ(links.urlTexts(), (QStringList{u"https://example.org/a.ics"_qs, u"https://example.org/b.ics"_qs}));
        EXPECT_EQ(fixture.secrets->items.value(u"calendar.ics"_qs),
                  QByteArray(R"(["https://example.org/a.ics","https://example.org/b.ics"])"));
        // Every add fetches at once, bypassing the cache.
        ASSERT_EQ(fixture.sent.size(), 3);
        EXPECT_EQ(fixture.sent[0].header("Accept"), QByteArray("text/calendar"));
        EXPECT_EQ(fixture.sent[0].totalTimeout, CalendarLinks::fetchTimeout);
    }
    {
        // A second object over the same secrets acts like the next start of the app: it must read
        // both links back.
        CalendarLinks links(fixture.store(), fixture.recorder(), fixture.clock);
        EXPECT_EQ(links.urls().size(), 2);
        links.remove(u"https://example.org/a.ics"_qs);
        links.remove(u"https://example.org/b.ics"_qs);
        EXPECT_TRUE(links.urls().isEmpty());
        // Removing the last link deletes the item itself; an empty list isn't left behind.
        EXPECT_FALSE(fixture.secrets->items.contains(u"calendar.ics"_qs));
    }
    // Three kinds of damaged content: no JSON, JSON that is an object and not a list, and a list
    // whose entries (a word and a number) are no links. Each must read as no links at all.
    for (const QByteArray& stored : {QByteArray("not json"), QByteArray(R"({"a":1})"), QByteArray(R"(["x", 3])")}) {
        fixture.secrets->items.insert(u"calendar.ics"_qs, stored);
        CalendarLinks links(fixture.store(), fixture.recorder(), fixture.clock);
        EXPECT_TRUE(links.urls().isEmpty()) << stored.toStdString();
    }
}

TEST(CalendarLinks, ARefusedSaveIsReported) {
    LinksFixture fixture;
    CalendarLinks links(fixture.store(), fixture.recorder(), fixture.clock);
    fixture.secrets->refuseWrites = true;
    // The result tells whether the link was accepted, not whether it was saved: the link stays in
    // memory and saveProblem carries the failure.
    EXPECT_TRUE(links.add(u"https://example.org/a.ics"_qs));
    EXPECT_EQ(links.urls().size(), 1);
    EXPECT_TRUE(links.saveProblem().contains(u"Schlüsselbund"_qs));
    fixture.secrets->refuseWrites = false;
    // The refused add left no item in the keychain, so this removal has nothing to delete there;
    // the earlier problem must clear all the same.
    links.remove(u"https://example.org/a.ics"_qs);
    EXPECT_TRUE(links.saveProblem().isEmpty());
}

// A feed of many series from five years back: weekly, daily on workdays and monthly, with invitees;
// those with a count are expanded from their first day, which takes long.
QByteArray longFeed(int series) {
    QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n";
    // Both counted rules reach past June 2024, where the lookups fall: 2000 at two a week last
    // about 19 years, 3000 at five a week over 11. The monthly one has no end.
    const char* rules[] = {"FREQ=WEEKLY;BYDAY=MO,WE;COUNT=2000", "FREQ=DAILY;BYDAY=MO,TU,WE,TH,FR;COUNT=3000",
                           "FREQ=MONTHLY;BYMONTHDAY=3"};
    for (int i = 0; i < series; ++i) {
        // Day and hour cycle separately to spread the series: i = 30 gives day 1 + 2 = 3 and hour
        // 7 + 8 = 15, so 20190303T150000. Days stop at 28, and hours 7 to 9 are padded to two
        // digits.
        const QByteArray start = QDate(2019, 3, 1 + i % 28).toString(u"yyyyMMdd"_qs).toLatin1() + 'T' +
                                 QByteArray::number(7 + i % 11).rightJustified(2, '0') + "0000";
        text += "BEGIN:VEVENT\r\nUID:" + QByteArray::number(i) + "@x\r\nSUMMARY:Serie " + QByteArray::number(i) +
                "\r\nDTSTART;TZID=Europe/Berlin:" + start + "\r\nDURATION:PT45M\r\nRRULE:" + rules[i % 3] +
                "\r\nATTENDEE;CN=Me:mailto:me@example.org\r\nATTENDEE;CN=Bo:mailto:bo@example.org\r\nEND:VEVENT\r\n";
    }
    return text + "END:VCALENDAR\r\n";
}

TEST(CalendarLinks, LookupsReadTheFeedsOffTheMainThreadAndAnswerAsTheReaderDoes) {
    LinksFixture fixture;
    const QByteArray feed = longFeed(300);
    // The answer is posted and not given inside send, as with a real network: add returns before
    // its feed arrives.
    auto send = [&](const zenthaccess::HttpRequest&, zenthaccess::TransportCallback done) {
        zenthaccess::post([done, feed] { done(zenthaccess::HttpAnswer{feed, 200}); });
    };
    CalendarLinks links(fixture.store(), send, fixture.clock);
    ASSERT_TRUE(links.add(u"https://example.org/a.ics"_qs));
    ASSERT_TRUE(links.add(u"https://example.org/b.ics"_qs));
    const QSet<QString> self{u"me@example.org"_qs};

    const QDateTime start(QDate(2024, 6, 3), QTime(10, 2), Qt::UTC);
    // A first lookup, one an hour later (from what is kept), and one on another day.
    for (const QDateTime& at : {start, start.addSecs(3600), start.addDays(9)}) {
        // From 6 hours before to 15 minutes after: the first window is 04:02 to 10:17 UTC, or
        // 06:02 to 12:17 in Berlin, so that day's series starting at 7 to 12 o'clock fall into it.
        const QDateTime from = at.addSecs(-21600);
        const QDateTime to = at.addSecs(900);
        // The widest gap between turns of the event loop while the lookup runs.
        QElapsedTimer total;
        QElapsedTimer sinceTurn;
        qint64 widestGap = 0;
        QTimer ticker;
        // Interval 0 fires on every turn of the event loop, so a long time between two ticks means
        // that the main thread was blocked.
        ticker.setInterval(0);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            widestGap = std::max(widestGap, sinceTurn.restart());
        });
        std::optional<QList<calendarsources::CalendarEvent>> answer;
        total.start();
        sinceTurn.start();
        ticker.start();
        links.events(from, to, self, [&](QList<calendarsources::CalendarEvent> events) { answer = events; });
        ASSERT_TRUE(testsupport::processEventsUntil([&] { return answer.has_value(); }, 60000));
        const qint64 took = total.elapsed();
        // Counts the stretch from the last tick to the answer too; a block right at the end would
        // otherwise go unseen.
        widestGap = std::max(widestGap, sinceTurn.elapsed());
        const QList<calendarsources::CalendarEvent> once =
            calendarsources::ICSCalendar::events(QString::fromUtf8(feed), from, to, self);
        // Keeps the comparison from passing on two empty lists.
        ASSERT_GT(once.size(), 10);
        // Both links serve the same feed, so the answer is its events twice, feed after feed,
        // without merging.
        EXPECT_EQ(*answer, once + once) << at.toString(Qt::ISODate).toStdString();
        if (at == start) { // the first expansion is long; the event loop keeps turning meanwhile
            // If the expansion ran on the main thread, one gap would take nearly the whole time:
            // of 800 ms in all, no gap may reach 400.
            EXPECT_LT(widestGap, took / 2) << took << " ms in all";
        }
    }
}

// A feed whose rules ask for more instants than one feed may cost, or whose series lies beyond the
// limit of periods, is read in part, and its row says so until it reads whole again; the other feeds,
// and the feed's other series, are read in full.
TEST(CalendarLinks, AFeedOverItsBudgetSaysSoInItsRow) {
    // Each day asks for 24 x 60 x 60 = 86,400 instants; from 1 May to the lookup on 3 June that's
    // 33 days, about 2.85 million.
    QByteArray manyInstants = "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:x\r\nSUMMARY:X\r\nDTSTART:20240501T000000Z\r\n"
                              "RRULE:FREQ=DAILY;BYHOUR=0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23;BYMINUTE=";
    QByteArray sixty;
    for (int m = 0; m < 60; ++m)
        sixty += QByteArray::number(m) + (m < 59 ? "," : "");
    manyInstants += sixty + ";BYSECOND=" + sixty + "\r\n";
    manyInstants += "END:VEVENT\r\nEND:VCALENDAR\r\n";
    // Every minute since 1900: today lies a billion minutes past the first 20 000.
    const QByteArray farPeriods = "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:m\r\nSUMMARY:M\r\nDTSTART:19000101T000000Z\r\n"
                                  "DTEND:19000101T000030Z\r\nRRULE:FREQ=MINUTELY;COUNT=1000000000\r\nEND:VEVENT\r\n"
                                  "BEGIN:VEVENT\r\nUID:w\r\nSUMMARY:Weekly\r\nDTSTART:20240506T083000Z\r\n"
                                  "DTEND:20240506T090000Z\r\nRRULE:FREQ=WEEKLY\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    for (const QByteArray& hostile : {manyInstants, farPeriods}) {
        SCOPED_TRACE(hostile.mid(80, 60).toStdString());
        LinksFixture fixture;
        const QByteArray plain = longFeed(3);
        // The send function reads this by reference at each request, so assigning it later changes
        // what the next fetch of a.ics gets.
        QByteArray answerForA = hostile;
        auto send = [&](const zenthaccess::HttpRequest& request, zenthaccess::TransportCallback done) {
            const QByteArray body = request.url.path() == u"/a.ics" ? answerForA : plain;
            zenthaccess::post([done, body] { done(zenthaccess::HttpAnswer{body, 200}); });
        };
        CalendarLinks links(fixture.store(), send, fixture.clock);
        ASSERT_TRUE(links.add(u"https://example.org/a.ics"_qs));
        ASSERT_TRUE(links.add(u"https://example.org/b.ics"_qs));
        const QDateTime from(QDate(2024, 6, 3), QTime(8, 0), Qt::UTC);
        auto lookup = [&] {
            std::optional<QList<calendarsources::CalendarEvent>> answer;
            links.events(from, from.addSecs(3600), {}, [&](QList<calendarsources::CalendarEvent> events) { answer = events; });
            EXPECT_TRUE(testsupport::processEventsUntil([&] { return answer.has_value(); }, 30000));
            return answer.value_or(QList<calendarsources::CalendarEvent>{});
        };
        QElapsedTimer timer;
        timer.start();
        const auto events = lookup();
        EXPECT_LT(timer.elapsed(), testsupport::wallClockBound(3000));
        EXPECT_EQ(links.problems().value(QUrl(u"https://example.org/a.ics"_qs)), app::overBudgetText());
        EXPECT_FALSE(links.problems().contains(QUrl(u"https://example.org/b.ics"_qs)));
        EXPECT_EQ(app::overBudgetText(), u"Dieser Kalender enthält zu viele Wiederholungen; er wird nur zum Teil gelesen."_qs);
        // Only this feed has a second series. Weekly starts on Monday 6 May at 08:30, so four
        // weeks later, on 3 June, it falls inside the 08:00 to 09:00 window.
        if (hostile == farPeriods) {
            EXPECT_TRUE(std::any_of(events.begin(), events.end(),
                                    [](const auto& e) { return e.title == u"Weekly"_qs; }));
        }

        answerForA = plain;
        // Past the 15 minutes a text is kept, so the next lookup fetches again and gets the plain
        // feed; without this step the old text would still be served.
        fixture.clock.advance(std::chrono::minutes(16));
        lookup();
        EXPECT_TRUE(links.problems().isEmpty());
    }
}

// The feeds come from a server of our own over TLS on 127.0.0.1, trusted for this process only.
class CalendarFeeds : public ::testing::Test {
protected:
    void SetUp() override {
        const QString cert = dir.file(u"cert.pem"_qs);
        const QString key = dir.file(u"key.pem"_qs);
        // The address stands in subjectAltName as an IP entry, where TLS clients look for it when
        // the host is an address. With -nodes the key has no passphrase, so the server can load it
        // unattended.
        const auto made = testsupport::run(
            u"openssl"_qs, {u"req"_qs, u"-x509"_qs, u"-newkey"_qs, u"rsa:2048"_qs, u"-nodes"_qs, u"-days"_qs, u"2"_qs,
                            u"-subj"_qs, u"/CN=127.0.0.1"_qs, u"-addext"_qs, u"subjectAltName=IP:127.0.0.1"_qs,
                            u"-keyout"_qs, key, u"-out"_qs, cert});
        ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        // Added to the default authorities, not replacing them, and before any request is sent.
        // The setting is process-wide and stays after the test.
        configuration.addCaCertificates(QSslCertificate::fromPath(cert));
        QSslConfiguration::setDefaultConfiguration(configuration);
        QString error;
        port = testsupport::startStandIn(
            server,
            {QStringLiteral(VESKARA_TEST_SOURCE_DIR "/app/calendar/feed_server.py"), cert, key,
             QStringLiteral(VESKARA_TEST_SOURCE_DIR "/calendarsources/fixtures/team.ics")},
            u"feed server"_qs, &error);
        ASSERT_NE(port, 0) << error.toStdString();
    }
    // googletest runs this even when SetUp failed, so server may be a process that never started.
    void TearDown() override { testsupport::endStandIn(server); }

    QString link(const char* path) const {
        return u"https://127.0.0.1:"_qs + QString::number(port) + QString::fromUtf8(path);
    }
    // Asks the server how often each path was requested. A failed request gives an empty object,
    // which reads as 0 hits. Waiting here turns the event loop, so other pending answers can
    // arrive meanwhile.
    QJsonObject hits() {
        QJsonObject answer;
        bool done = false;
        zenthaccess::HttpRequest request;
        request.url = QUrl(link("/_fake/hits"));
        transport.send(request, [&](zenthaccess::TransportOutcome outcome) {
            if (outcome.ok())
                answer = QJsonDocument::fromJson(outcome.value().data).object();
            done = true;
        });
        EXPECT_TRUE(testsupport::processEventsUntil([&] { return done; }));
        return answer;
    }
    QList<calendarsources::CalendarEvent> eventsIn(CalendarLinks& links, const QDateTime& from, const QDateTime& to) {
        std::optional<QList<calendarsources::CalendarEvent>> result;
        links.events(from, to, {}, [&](QList<calendarsources::CalendarEvent> events) { result = events; });
        // The transport's time-outs run on the test's clock and never fire here: the bound only
        // guards against a hang.
        EXPECT_TRUE(testsupport::processEventsUntil([&] { return result.has_value(); }, 90000));
        return result.value_or(QList<calendarsources::CalendarEvent>{});
    }

    testsupport::TempDir dir;
    QProcess server;
    int port = 0;
    LinksFixture fixture;
    // Used by these tests in place of fixture.clock and shared with transport, so one advance
    // moves both the age of cached feeds and the request time-outs. It must stay declared before
    // transport, which is constructed from it.
    support::ManualClock clock{QDateTime(QDate(2024, 3, 12), QTime(8, 0), Qt::UTC)};
    zenthaccess::NetworkTransport transport{clock};
};

TEST_F(CalendarFeeds, CachedForFifteenMinutesAndKeptWhenTheFeedBreaks) {
    CalendarLinks links(fixture.store(), transport.sender(), clock);
    ASSERT_TRUE(links.add(link("/team.ics")));
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return hits().value(u"/team.ics"_qs).toInt() == 1; }));
    EXPECT_EQ(hits().value(u"accept /team.ics"_qs).toString(), u"text/calendar"_qs);

    const QDateTime from(QDate(2024, 3, 12), QTime(0, 0), Qt::UTC);
    const QDateTime to = from.addDays(1);
    QStringList titles;
    for (const auto& event : eventsIn(links, from, to))
        titles.append(event.title);
    EXPECT_EQ(titles, QStringList{u"Review"_qs});
    EXPECT_EQ(hits().value(u"/team.ics"_qs).toInt(), 1); // the add's text serves the lookup

    clock.advance(std::chrono::minutes(14));
    eventsIn(links, from, to);
    EXPECT_EQ(hits().value(u"/team.ics"_qs).toInt(), 1);
    // 14 + 2 = 16 minutes since the fetch, past the limit: this lookup asks the server once more,
    // while at 14 the kept text still served.
    clock.advance(std::chrono::minutes(2));
    eventsIn(links, from, to);
    EXPECT_EQ(hits().value(u"/team.ics"_qs).toInt(), 2);
    EXPECT_TRUE(links.problems().isEmpty());

    // The feed now answers a login page: the problem is shown, the last good text still serves.
    hits();
    // Tells the server to change what it answers for the feed; the reply itself doesn't matter,
    // only that it has come before the next lookup.
    zenthaccess::HttpRequest breakIt;
    breakIt.url = QUrl(link("/_fake/break"));
    bool broken = false;
    transport.send(breakIt, [&](zenthaccess::TransportOutcome) { broken = true; });
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return broken; }));
    clock.advance(std::chrono::minutes(16));
    EXPECT_EQ(eventsIn(links, from, to).size(), 1);
    EXPECT_EQ(hits().value(u"/team.ics"_qs).toInt(), 3);
    EXPECT_EQ(links.problems().value(QUrl(link("/team.ics"))), u"Kein Kalender unter diesem Link."_qs);
}

TEST_F(CalendarFeeds, BadFeedsGiveGermanProblemsWithoutTheLink) {
    CalendarLinks links(fixture.store(), transport.sender(), clock);
    // Of the six links added here and below, only /latin1.ics is readable, hence the 5 problems
    // awaited.
    for (const char* path : {"/html", "/missing", "/big", "/latin1.ics", "/loop"})
        ASSERT_TRUE(links.add(link(path)));
    ASSERT_TRUE(links.add(u"https://127.0.0.1:1/refused.ics"_qs));
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return links.problems().size() == 5; }, 90000));
    const auto problem = [&](const char* path) { return links.problems().value(QUrl(link(path))); };
    EXPECT_EQ(problem("/html"), u"Kein Kalender unter diesem Link."_qs);
    EXPECT_EQ(problem("/missing"), u"Kein Kalender unter diesem Link."_qs);
    EXPECT_EQ(problem("/big"), u"Der Kalender unter diesem Link ist zu groß."_qs);
    EXPECT_EQ(problem("/loop"), u"Der Server leitet immer weiter und nie zum Kalender."_qs);
    EXPECT_EQ(links.problems().value(QUrl(u"https://127.0.0.1:1/refused.ics"_qs)),
              u"Der Kalender unter diesem Link ist nicht erreichbar."_qs);
    // The host is common to all six links, so looking for it finds any link that slipped into a
    // text.
    for (const QString& text : links.problems())
        EXPECT_FALSE(text.contains(u"127.0.0.1"_qs)) << text.toStdString();

    // The broken feeds add nothing and don't hold up the lookup; the one event comes from
    // /latin1.ics.
    const QList<calendarsources::CalendarEvent> events =
        eventsIn(links, QDateTime(QDate(2024, 3, 12), QTime(0, 0), Qt::UTC), QDateTime(QDate(2024, 3, 13), QTime(0, 0), Qt::UTC));
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].title, u"Büro München"_qs); // read as Latin-1
}

// A server whose certificate nobody here trusts (made apart from the one the fixture trusts), as
// a webcal link is typed: its row says it is the certificate, in German and without the link.
TEST_F(CalendarFeeds, AnUntrustedCertificateIsSaidAsSuch) {
    // Same name and address as the fixture's certificate, but never added to the authorities, so
    // trust is what differs.
    const QString cert = dir.file(u"stranger.pem"_qs);
    const QString key = dir.file(u"stranger-key.pem"_qs);
    const auto made = testsupport::run(
        u"openssl"_qs, {u"req"_qs, u"-x509"_qs, u"-newkey"_qs, u"rsa:2048"_qs, u"-nodes"_qs, u"-days"_qs, u"2"_qs,
                        u"-subj"_qs, u"/CN=127.0.0.1"_qs, u"-addext"_qs, u"subjectAltName=IP:127.0.0.1"_qs,
                        u"-keyout"_qs, key, u"-out"_qs, cert});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    QProcess stranger;
    QString error;
    const int strangerPort = testsupport::startStandIn(
        stranger,
        {QStringLiteral(VESKARA_TEST_SOURCE_DIR "/app/calendar/feed_server.py"), cert, key,
         QStringLiteral(VESKARA_TEST_SOURCE_DIR "/calendarsources/fixtures/team.ics")},
        u"untrusted feed server"_qs, &error);
    ASSERT_NE(strangerPort, 0) << error.toStdString();

    CalendarLinks links(fixture.store(), transport.sender(), clock);
    const QString typed = u"webcal://127.0.0.1:"_qs + QString::number(strangerPort) + u"/team.ics"_qs;
    ASSERT_TRUE(links.add(typed));
    // Problems are keyed by the normalized link, so the lookup needs https although webcal was
    // typed.
    const QUrl stored(u"https://127.0.0.1:"_qs + QString::number(strangerPort) + u"/team.ics"_qs);
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return links.problems().contains(stored); }, 30000));
    EXPECT_EQ(links.problems().value(stored),
              u"Dem Zertifikat des Servers wird nicht vertraut; die sichere Verbindung kam nicht zustande."_qs);
    EXPECT_EQ(CalendarLinks::labelOf(links.urlTexts().first()),
              u"127.0.0.1:"_qs + QString::number(strangerPort) + u"/team.ics"_qs);
    // TearDown ends only the fixture's own server.
    testsupport::endStandIn(stranger);
}

TEST_F(CalendarFeeds, ADripFeedEndsAfterTenSeconds) {
    CalendarLinks links(fixture.store(), transport.sender(), clock);
    ASSERT_TRUE(links.add(link("/drip")));
    // Data keeps moving, so only the total time limits the request.
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return hits().value(u"/drip"_qs).toInt() == 1; }));
    // The condition is never true, so this just turns the event loop for 600 ms of real time. The
    // manual clock stands still meanwhile, and the request must still be running.
    testsupport::processEventsUntil([] { return false; }, 600);
    EXPECT_TRUE(links.problems().isEmpty());
    // One step past the total limit; the transport runs on this clock, so the test needn't wait
    // that long.
    clock.advance(std::chrono::seconds(11));
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return !links.problems().isEmpty(); }));
    EXPECT_EQ(links.problems().value(QUrl(link("/drip"))), u"Der Kalender hat nicht rechtzeitig geantwortet."_qs);
}

} // namespace
