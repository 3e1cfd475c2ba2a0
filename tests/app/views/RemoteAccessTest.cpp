/*
 * Pins down the German wording for remote access, first as pure text functions and then through
 * the state objects that show it. The text tests pass in a fixed `now` and, where a date is
 * formatted, a fixed locale, so results depend neither on the day nor on the machine's language.
 * The section tests build a `Block`, which joins a real `RemoteMCP` in a temporary folder to a
 * section state and a hand-driven clock. There, shares are written to the remote's settings,
 * `appear()` reads the library and prunes those settings, and the row models are then compared
 * with what is stored.
 */
#include "App/Sources/Remote/RemoteMCP.h"
#include "App/Sources/Remote/PairCodeState.h"
#include "App/Sources/Remote/RemoteAccessTexts.h"
#include "App/Sources/Remote/RemoteMCPSectionState.h"
#include "KeltoUI/Design/UiClock.h"
#include "Storage/Library/OrganisationRecords.h"
#include "Support/Clock.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace app::remotetexts;
using app::MCPRelay;
using app::RemoteMCP;
using app::RemoteMCPSectionState;

namespace remoteaccesstest {

const QDateTime now = QDateTime(QDate(2026, 12, 18), QTime(14, 0), Qt::UTC);
const QLocale german(QLocale::German, QLocale::Germany);

TEST(RemoteAccessTexts, StatusLineForEachStateOfSwitchAndRelay) {
    using Kind = MCPRelay::State::Kind;
    const MCPRelay::State off{Kind::off, {}, false}, connecting{Kind::connecting, {}, false},
        connected{Kind::connected, {}, false};
    // The two problems differ in the second argument, yet both must give a status whose problem
    // flag is true: the flag marks any problem, not just a final one.
    const auto problem = MCPRelay::State::problem(QStringLiteral("Anmeldung abgelaufen."), true);
    const auto passing = MCPRelay::State::problem(QStringLiteral("Keine Verbindung."), false);
    const QString offText = QStringLiteral("Aus. Von außen ist nichts erreichbar.");
    const QString reachable = QStringLiteral("Erreichbar, solange dieser Computer an ist");
    const std::optional<QString> gemini = QStringLiteral("Gemini");
    const std::optional<QDateTime> hourAgo = now.addSecs(-3600);
    struct Case {
        const char* name;
        bool enabled;
        MCPRelay::State relay;
        std::optional<QString> client;
        std::optional<QDateTime> at;
        Status expected;
    };
    // The switch outranks the relay, so a connected relay behind a closed switch still reads as
    // off. The addition "zuletzt …" needs both a client and a time; with one of them missing the
    // plain reachable text stays. A problem replaces the whole line, even when client and time are
    // known.
    const Case cases[] = {
        {"switched off", false, off, {}, {}, {offText, false}},
        {"off although a relay still reports", false, connected, gemini, hourAgo, {offText, false}},
        {"on, relay off", true, off, {}, {}, {offText, false}},
        {"on, connecting", true, connecting, {}, {}, {QStringLiteral("Verbindet …"), false}},
        {"connected, no request yet", true, connected, {}, {}, {reachable, false}},
        {"connected, a client without a time", true, connected, gemini, {}, {reachable, false}},
        {"connected, a time without a client", true, connected, {}, hourAgo, {reachable, false}},
        {"connected after Gemini an hour ago", true, connected, gemini, hourAgo,
         {QStringLiteral("Erreichbar · zuletzt Gemini, vor 1 Stunde"), false}},
        {"final problem", true, problem, {}, {}, {QStringLiteral("Anmeldung abgelaufen."), true}},
        {"passing problem", true, passing, gemini, hourAgo, {QStringLiteral("Keine Verbindung."), true}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(status(c.enabled, c.relay, c.client, c.at, now), c.expected) << c.name;
}

TEST(RemoteAccessTexts, RelativeDatesInWords) {
    // The pairs sit on both sides of a unit change: 59 and 60 seconds, 3599 and 3600, 86399 and
    // 86400. Units are cut, not rounded: 2 h 59 min is "vor 2 Stunden", and 15 days are 2 weeks. A
    // single day, week, month or year in the past gets a phrase instead of a number. Negative
    // values lie in the future.
    const struct {
        qint64 secondsAgo;
        const char* expected;
    } cases[] = {
        {0, "jetzt"},
        {1, "vor 1 Sekunde"},
        {59, "vor 59 Sekunden"},
        {60, "vor 1 Minute"},
        {3599, "vor 59 Minuten"},
        {3600, "vor 1 Stunde"},
        {2 * 3600 + 59 * 60, "vor 2 Stunden"},
        {86399, "vor 23 Stunden"},
        {86400, "gestern"},
        {3 * 86400, "vor 3 Tagen"},
        {7 * 86400, "letzte Woche"},
        {15 * 86400, "vor 2 Wochen"},
        {40 * 86400, "letzten Monat"},
        {95 * 86400, "vor 3 Monaten"},
        {400 * 86400, "letztes Jahr"},
        {800 * 86400, "vor 2 Jahren"},
        {-300, "in 5 Minuten"},
        {-3 * 86400, "in 3 Tagen"},
    };
    // Subtracting a negative age moves forward: -300 gives 14:05 against a `now` of 14:00, hence
    // "in 5 Minuten".
    for (const auto& c : cases)
        EXPECT_EQ(relativeDate(now.addSecs(-c.secondsAgo), now), QString::fromUtf8(c.expected)) << c.secondsAgo;
}

TEST(RemoteAccessTexts, ClientDetailJoinsWhatIsKnown) {
    // Noon of the day where the tests run: the day shown is the local one, in any time zone.
    const QDateTime created = QDateTime(QDate(2026, 11, 3), QTime(12, 0)).toUTC();
    // A missing creation date drops its part together with the separator, while a missing last use
    // is spelled out as "noch nicht genutzt".
    const struct {
        std::optional<QDateTime> createdAt, lastUsedAt;
        const char* expected;
    } cases[] = {
        {{}, {}, "noch nicht genutzt"},
        {created, {}, "verbunden 3. Nov. 2026 · noch nicht genutzt"},
        {{}, now.addSecs(-2 * 86400), "zuletzt vor 2 Tagen"},
        {created, now.addSecs(-3600), "verbunden 3. Nov. 2026 · zuletzt vor 1 Stunde"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(clientDetail({QStringLiteral("c1"), QStringLiteral("Gemini"), c.createdAt, c.lastUsedAt}, now, german),
                  QString::fromUtf8(c.expected));
}

TEST(RemoteAccessTexts, DisplayTitleAndDates) {
    // A title of nothing but white space and a null string both fall back to the same word, so a
    // row never has an empty label.
    EXPECT_EQ(displayTitle(QStringLiteral(" \n\t ")), QStringLiteral("Meeting"));
    EXPECT_EQ(displayTitle(QString()), QStringLiteral("Meeting"));
    EXPECT_EQ(displayTitle(QStringLiteral("\n Planung Q1 \r\n")), QStringLiteral("Planung Q1"));
    // Built in local time because the expected text contains the hour; a UTC value would shift
    // with the machine's zone. Day, month and hour below ten also check the zero padding, which
    // the long form leaves off the day.
    const QDateTime local(QDate(2026, 3, 5), QTime(9, 7), Qt::LocalTime);
    EXPECT_EQ(numericDate(local, german), QStringLiteral("05.03.2026"));
    EXPECT_EQ(abbreviatedDateTime(local, german), QStringLiteral("5. März 2026, 09:07"));
}

// Entry i is named "M<i>" and lies i days before `now`, so index, name and rank by age agree. The
// ids are random, so two calls give lists that share no id.
QList<MeetingEntry> meetingsNewestFirst(int count) {
    QList<MeetingEntry> list;
    for (int i = 0; i < count; ++i)
        list << MeetingEntry{QUuid::createUuid(), QStringLiteral("M%1").arg(i), now.addDays(-i)};
    return list;
}

TEST(RemoteAccessTexts, MenuOffersTheTwentyNewestUnsharedAndSharedRowsKeepTheListOrder) {
    const auto meetings = meetingsNewestFirst(25);
    const auto idsOf = [](const QList<MeetingEntry>& list) {
        QList<QUuid> ids;
        for (const auto& m : list) ids << m.id;
        return ids;
    };
    EXPECT_EQ(menuCandidates(meetings, {}), meetings.mid(0, 20));

    // Three of the newest shared (in another order, plus one that no longer exists): the menu
    // reaches further down, the shared rows follow the list.
    const QUuid gone = QUuid::createUuid();
    // Indexes 0, 4 and 10 are shared. The menu therefore runs from 1 to 22: 22 entries less the
    // two shared ones among them makes 20. The unknown id must not use up a place.
    const QList<QUuid> shared{meetings[4].id, gone, meetings[0].id, meetings[10].id};
    const auto candidates = menuCandidates(meetings, shared);
    // Stops here on a wrong size, since `first()` and `last()` must not be called on an empty
    // list.
    ASSERT_EQ(candidates.size(), menuLimit);
    EXPECT_EQ(candidates.first(), meetings[1]);
    EXPECT_EQ(candidates.last(), meetings[22]);
    for (const auto& id : shared) EXPECT_FALSE(idsOf(candidates).contains(id));
    // The order comes from the meeting list (0, 4, 10), not from the order of sharing (4, 0, 10),
    // and the id without a meeting yields no row.
    EXPECT_EQ(idsOf(sharedMeetings(meetings, shared)), (QList<QUuid>{meetings[0].id, meetings[4].id, meetings[10].id}));
    EXPECT_TRUE(menuCandidates({}, shared).isEmpty());
}

// The block against a real model in a temporary folder (no library, no relay running).
struct Block {
    // Declaration order matters: `remote` takes its path from `dir` and a pointer to `clock`, and
    // `state` points to `remote`. Destruction runs in reverse, so nothing outlives what it points
    // to.
    testsupport::TempDir dir;
    support::ManualClock clock{now};
    RemoteMCP remote{dir.file(QStringLiteral("data/veskara.sqlite")), QUrl(QStringLiteral("https://relay.example")),
                     RemoteMCP::Services{{}, {}, {}, {}, &clock}};
    RemoteMCPSectionState state;
    Block() {
        // The UI clock is one global pointer, so two blocks alive at the same time would overwrite
        // each other's clock.
        keltoui::setUiClock(&clock);
        state.setRemote(&remote);
    }
    // Runs before the members are destroyed, so the global pointer is cleared while the clock
    // still exists.
    ~Block() { keltoui::setUiClock(nullptr); }
};

TEST(RemoteMCPSection, AFailedReadPrunesNothingOfItsKind) {
    const QUuid kept = QUuid::createUuid(), gone = QUuid::createUuid(), templ = QUuid::createUuid();
    // The return type is spelled out because a body that only throws would otherwise be deduced as
    // returning void and not fit the reader.
    const auto throwing = []() -> QList<MeetingEntry> { throw std::runtime_error("locked"); };
    const auto noTemplates = []() -> QList<storage::Template> { throw std::runtime_error("locked"); };
    const auto oneMeeting = [kept] { return QList<MeetingEntry>{{kept, QStringLiteral("Plan"), now}}; };
    // Reads successfully and finds nothing, which is different from failing: here the shared
    // template is pruned, with `noTemplates` it stays.
    const auto none = [] { return QList<storage::Template>(); };
    const struct {
        const char* name;
        RemoteMCPSectionState::Library library;
        QList<QUuid> meetingsAfter;
        QList<QUuid> templatesAfter;
    } cases[] = {
        {"both read", {none, oneMeeting}, {kept}, {}},
        {"meetings fail", {none, throwing}, {kept, gone}, {}},
        {"templates fail", {noTemplates, oneMeeting}, {kept}, {templ}},
        {"both fail", {noTemplates, throwing}, {kept, gone}, {templ}},
    };
    // A new block per case gives a new folder and settings file, so shares pruned in one case
    // cannot affect the next.
    for (const auto& c : cases) {
        Block block;
        block.remote.setSharedMeeting(true, kept);
        block.remote.setSharedMeeting(true, gone);
        block.remote.setSharedTemplate(true, templ);
        block.state.setLibrary(c.library);
        block.state.appear();
        EXPECT_EQ(block.remote.settings().meetingIds, c.meetingsAfter) << c.name;
        EXPECT_EQ(block.remote.settings().templateIds, c.templatesAfter) << c.name;
        // Loads the file again to show that the outcome is on disk too, not just in memory.
        EXPECT_EQ(mcpserver::MCPRemoteSettings::load(block.remote.fileURL()), block.remote.settings()) << c.name;
    }
}

TEST(RemoteMCPSection, RowsFollowTheSharesAtOnce) {
    Block block;
    const auto meetings = meetingsNewestFirst(25);
    block.state.setLibrary({[] { return QList<storage::Template>{{QUuid::createUuid(), QStringLiteral("Jour fixe"), {}, {}}}; },
                            [meetings] { return meetings; }});
    // Setting the library does not list anything yet; the template shows up after `appear()`.
    EXPECT_TRUE(block.state.nothingShared());
    block.state.appear();
    EXPECT_FALSE(block.state.nothingShared()); // a template is listed
    EXPECT_EQ(block.state.candidates()->rowCount(), 20);
    // Menu titles carry the date, while the shared row further down shows the bare title.
    EXPECT_EQ(block.state.candidates()->get(0).value("title").toString(),
              QStringLiteral("M0 · ") + numericDate(now));
    block.state.setMeetingShared(block.state.candidates()->get(0).value("meetingId").toString(), true);
    ASSERT_EQ(block.state.sharedMeetings()->rowCount(), 1);
    EXPECT_EQ(block.state.sharedMeetings()->get(0).value("title").toString(), QStringLiteral("M0"));
    // With M0 shared, the 20 candidates are M1 to M20, so the last index, 19, holds M20. `left(3)`
    // cuts off the date.
    EXPECT_EQ(block.state.candidates()->get(19).value("title").toString().left(3), QStringLiteral("M20"));
    block.state.setMeetingShared(block.state.sharedMeetings()->get(0).value("meetingId").toString(), false);
    EXPECT_EQ(block.state.sharedMeetings()->rowCount(), 0);
    EXPECT_TRUE(block.remote.settings().meetingIds.isEmpty());
}

TEST(RemoteMCPSection, OffStatusEmptyClientsAndTheCopiedMark) {
    Block block;
    EXPECT_EQ(block.state.statusText(), QStringLiteral("Aus. Von außen ist nichts erreichbar."));
    EXPECT_FALSE(block.state.statusProblem());
    EXPECT_EQ(block.state.clientsEmptyText(), QStringLiteral("Noch keine KI-App verbunden."));
    // One id is held at a time, so copying a second address moves the mark instead of adding
    // another.
    block.state.copyAddress(QStringLiteral("gemini"));
    EXPECT_EQ(block.state.copiedId(), QStringLiteral("gemini"));
    block.state.copyAddress(QStringLiteral("grok"));
    EXPECT_EQ(block.state.copiedId(), QStringLiteral("grok"));
}

TEST(PairCode, WithoutACodeTheRowOffersOne) {
    Block block;
    app::PairCodeState pair;
    pair.setRemote(&block.remote);
    EXPECT_FALSE(pair.hasCode());
    EXPECT_TRUE(pair.expiry().isEmpty());
    // The row looks again every 30 seconds on the views' clock.
    int evaluations = 0;
    // Connected after `setRemote()`, so a signal sent during the setup would not be counted.
    QObject::connect(&pair, &app::PairCodeState::changed, [&] { ++evaluations; });
    block.clock.advance(std::chrono::seconds(29));
    EXPECT_EQ(evaluations, 0);
    block.clock.advance(std::chrono::seconds(1));
    EXPECT_EQ(evaluations, 1);
    // A single jump over two intervals must signal twice: 30 + 60 seconds give three evaluations,
    // not two.
    block.clock.advance(std::chrono::seconds(60));
    EXPECT_EQ(evaluations, 3);
}

} // namespace remoteaccesstest
