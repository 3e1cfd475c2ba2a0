#include "App/Sources/Calendar/CalendarLookup.h"

#include "App/Sources/Calendar/MeetingWindows.h"
#include "Platform/SecretBackend.h"
#include "Storage/Keychain/Keychain.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using app::CalendarLookup;
using calendarsources::CalendarEvent;
using calendarsources::CallProvider;

namespace {

// Holds a single blob and returns it whatever the query asks for. Writes report success but change
// nothing, so only the fixture decides what is stored.
class NoSecrets : public platform::SecretBackend {
public:
    QByteArray stored;
    std::int32_t copyMatching(const platform::SecretQuery&, QByteArray* data) override {
        if (stored.isEmpty())
            return platform::SecretStatus::itemNotFound;
        // A caller may pass null to learn only whether an item exists.
        if (data)
            *data = stored;
        return platform::SecretStatus::success;
    }
    std::int32_t update(const platform::SecretQuery&, const QByteArray&) override { return platform::SecretStatus::success; }
    std::int32_t add(const platform::SecretQuery&, const QByteArray&) override { return platform::SecretStatus::success; }
    std::int32_t remove(const platform::SecretQuery&) override { return platform::SecretStatus::success; }
};

const QDateTime lookupMoment(QDate(2024, 6, 3), QTime(10, 0), Qt::UTC);

// Builds a one-hour event whose start is given in seconds from lookupMoment: -600 runs from 09:50
// to 10:50. The invitee matters because a meeting without one is not offered as upcoming.
CalendarEvent meeting(const QString& title, qint64 startOffset, bool withInvitee = true) {
    CalendarEvent event{title, lookupMoment.addSecs(startOffset), lookupMoment.addSecs(startOffset + 3600), false, false,
                        {}, std::nullopt};
    if (withInvitee)
        event.invitees.append({u"Ana"_qs, u"ana@example.org"_qs});
    return event;
}

// One ICS feed with the same kind of events, answered at once by a scripted transport.
QString feedWith(const QList<CalendarEvent>& events) {
    QString text = u"BEGIN:VCALENDAR\r\n"_qs;
    for (const CalendarEvent& event : events) {
        // The Z in the format is a literal and converts nothing, so the times must already be UTC,
        // as those derived from lookupMoment are. Titles and names go in without escaping or
        // folding and must not contain line breaks.
        text += u"BEGIN:VEVENT\r\nSUMMARY:"_qs + event.title + u"\r\nDTSTART:"_qs +
                event.start.toString(u"yyyyMMddTHHmmssZ"_qs) + u"\r\nDTEND:"_qs +
                event.end.toString(u"yyyyMMddTHHmmssZ"_qs) + u"\r\n"_qs;
        for (const auto& invitee : event.invitees)
            text += u"ATTENDEE;CN="_qs + invitee.name + u":mailto:"_qs + invitee.email.value_or(QString()) + u"\r\n"_qs;
        text += u"END:VEVENT\r\n"_qs;
    }
    return text + u"END:VCALENDAR\r\n"_qs;
}

// The lambdas given to the lookup capture this fixture by address. Declare the fixture before the
// lookup, so that it is destroyed last, and don't move it.
struct LookupFixture {
    std::shared_ptr<NoSecrets> secrets = std::make_shared<NoSecrets>();
    std::shared_ptr<QSettings> defaults;
    testsupport::TempDir dir;
    support::ManualClock clock{lookupMoment};
    QString feed;
    int requests = 0;
    QList<CalendarEvent> desktop;
    // One entry per query to the desktop calendar; an empty list proves that it was never asked.
    QList<std::pair<QDateTime, QDateTime>> desktopPeriods;
    QList<calendarsources::MeetingWindow> windows;
    bool readable = true;

    std::unique_ptr<CalendarLookup> make(bool withDesktop = true) {
        defaults = std::make_shared<QSettings>(dir.file(u"veskara.conf"_qs), QSettings::IniFormat);
        // A JSON array with one link, so fetching the feeds once adds exactly one to the request
        // count.
        secrets->stored = R"(["https://feeds.example.org/team.ics"])";
        CalendarLookup::Services services;
        services.defaults = defaults;
        services.links = std::make_unique<app::CalendarLinks>(
            storage::KeychainStore(u"app.kelto.veskara"_qs, std::make_shared<storage::Keychain>(secrets)),
            [this](const zenthaccess::HttpRequest&, zenthaccess::TransportCallback done) {
                ++requests;
                // The body is fixed when the request is made, while the desktop answer below reads
                // its events only when the posted call runs.
                const QByteArray body = feed.toUtf8();
                zenthaccess::post([done, body] { done(zenthaccess::HttpAnswer{body, 200}); });
            },
            clock);
        // Without this function the lookup has the feed as its only calendar.
        if (withDesktop)
            services.desktopEvents = [this](const QDateTime& from, const QDateTime& to, CalendarLookup::EventsDone done) {
                desktopPeriods.append({from, to});
                zenthaccess::post([this, done] { done(desktop); });
            };
        services.windows = [this] { return windows; };
        services.windowsReadable = [this] { return readable; };
        return std::make_unique<CalendarLookup>(std::move(services));
    }
};

std::optional<CalendarEvent> chosen(CalendarLookup& lookup, const std::optional<calendarsources::CallHint>& hint = {}) {
    // The outer optional tells whether the callback ran, the inner one whether it brought an
    // event. An answer of "no event" therefore ends the wait at once instead of looking like a
    // time-out.
    std::optional<std::optional<CalendarEvent>> result;
    lookup.event(lookupMoment, hint, [&](std::optional<CalendarEvent> event) { result = event; });
    EXPECT_TRUE(testsupport::processEventsUntil([&] { return result.has_value(); }));
    return result.value_or(std::nullopt);
}

std::optional<CalendarEvent> nextUp(CalendarLookup& lookup) {
    std::optional<std::optional<CalendarEvent>> result;
    lookup.upcoming(1800, lookupMoment, [&](std::optional<CalendarEvent> event) { result = event; });
    EXPECT_TRUE(testsupport::processEventsUntil([&] { return result.has_value(); }));
    return result.value_or(std::nullopt);
}

TEST(CalendarLookup, OffAsksNoSource) {
    LookupFixture fixture;
    auto lookup = fixture.make();
    fixture.desktop = {meeting(u"Sync"_qs, 0)};
    fixture.windows = {{u"Meet - abc-defg-hij"_qs, u"com.google.Chrome"_qs}};
    // With the titles switch on, the missing hint below can only come from the calendar switch
    // being off.
    lookup->setReadsWindowTitles(true);
    EXPECT_FALSE(chosen(*lookup));
    EXPECT_FALSE(nextUp(*lookup));
    EXPECT_FALSE(lookup->currentCallHint());
    EXPECT_EQ(fixture.requests, 0);
    EXPECT_TRUE(fixture.desktopPeriods.isEmpty());
}

TEST(CalendarLookup, WindowTitles) {
    LookupFixture fixture;
    auto lookup = fixture.make();
    fixture.windows = {{u"Weekly Sync | Microsoft Teams"_qs, u"com.microsoft.teams2"_qs}};
    lookup->enable();
    EXPECT_FALSE(lookup->currentCallHint()); // the switch for titles is off
    lookup->enableWindowTitles();
    EXPECT_EQ(fixture.defaults->value(u"calendarWindowTitles"_qs).toBool(), true);
    EXPECT_EQ(lookup->currentCallHint(), (calendarsources::CallHint{CallProvider::teams, u"Weekly Sync"_qs, std::nullopt}));
    // Readability is asked again for each hint, so the change takes effect on the existing lookup.
    fixture.readable = false; // a Wayland session
    EXPECT_FALSE(lookup->currentCallHint());
}

TEST(CalendarLookup, SourcesInOrderAndTheChoice) {
    LookupFixture fixture;
    auto lookup = fixture.make();
    lookup->enable();
    EXPECT_TRUE(fixture.defaults->value(u"calendarEnabled"_qs).toBool());
    // Equal scores: the desktop calendar's event comes first and wins.
    fixture.desktop = {meeting(u"Desktop"_qs, -600)};
    fixture.feed = feedWith({meeting(u"Feed"_qs, -600)});
    EXPECT_EQ(chosen(*lookup)->title, u"Desktop"_qs);
    ASSERT_EQ(fixture.desktopPeriods.size(), 1);
    // The period reaches from six hours before the moment to fifteen minutes after it, here 04:00
    // to 10:15.
    EXPECT_EQ(fixture.desktopPeriods[0], std::make_pair(lookupMoment.addSecs(-21600), lookupMoment.addSecs(900)));
    // A hint picks the feed's event when its title is similar.
    EXPECT_EQ(chosen(*lookup, calendarsources::CallHint{std::nullopt, u"feed"_qs, std::nullopt})->title, u"Feed"_qs);
    EXPECT_EQ(fixture.requests, 1); // cached for the second lookup

    // A meeting that began seven hours ago and still runs is found.
    LookupFixture longer;
    auto second = longer.make(false);
    second->enable();
    CalendarEvent workshop = meeting(u"Workshop"_qs, -7 * 3600);
    // The workshop starts at 03:00, before the six-hour period opens, and is moved to end at
    // 11:00. It is found because it overlaps the period, not because it starts in it.
    workshop.end = lookupMoment.addSecs(3600);
    // The other event runs from 04:00 to 05:00: inside the period, but over by 10:00, so it must
    // not be chosen.
    longer.feed = feedWith({workshop, meeting(u"Ended"_qs, -5 * 3600 - 3600)});
    EXPECT_EQ(chosen(*second)->title, u"Workshop"_qs);
}

TEST(CalendarLookup, Upcoming) {
    // Each case lists desktop events, feed events and the expected title, null for none. A start
    // nine minutes ago still counts and one eleven minutes ago does not; 1800 seconds ahead is
    // just included. The earlier start wins across sources, and on a tie the desktop's event does.
    const std::tuple<QList<CalendarEvent>, QList<CalendarEvent>, const char*> cases[] = {
        {{meeting(u"alone"_qs, 300, false)}, {}, nullptr},
        {{meeting(u"nine ago"_qs, -540)}, {}, "nine ago"},
        {{meeting(u"eleven ago"_qs, -660)}, {}, nullptr},
        {{meeting(u"in 30"_qs, 1800)}, {}, "in 30"},
        {{meeting(u"in 31"_qs, 1860)}, {}, nullptr},
        {{meeting(u"later"_qs, 1200)}, {meeting(u"sooner"_qs, 600)}, "sooner"},
        {{meeting(u"desktop"_qs, 600)}, {meeting(u"feed"_qs, 600)}, "desktop"},
    };
    for (const auto& [desktop, feed, expected] : cases) {
        // A new fixture for each case keeps a feed cached by an earlier lookup out of the result.
        LookupFixture fixture;
        auto lookup = fixture.make();
        lookup->enable();
        fixture.desktop = desktop;
        fixture.feed = feedWith(feed);
        const std::optional<CalendarEvent> next = nextUp(*lookup);
        EXPECT_EQ(next ? next->title : QString(), expected ? QString::fromUtf8(expected) : QString())
            << (expected ? expected : "none");
    }
}

TEST(CalendarLookup, WindowTitlesAreCleanedAndCapped) {
    // Each control character becomes one space, and the trailing one is not trimmed. The literal
    // is split because a hex escape would otherwise take the following c as another digit.
    EXPECT_EQ(app::MeetingWindows::cleanedTitle("Meet - a\tb\x01" "c\x7f"), u"Meet - a b c "_qs);
    const QString huge = app::MeetingWindows::cleanedTitle(QByteArray(64 * 1024, 'x'));
    EXPECT_EQ(huge.size(), app::MeetingWindows::maxTitleLength);
    EXPECT_EQ(app::MeetingWindows::cleanedTitle("B\xc3\xbcro"), u"Büro"_qs);
    // The legacy WM_NAME of type STRING is Latin-1.
    EXPECT_EQ(app::MeetingWindows::cleanedLatin1Title("B\xfc" "ro-Runde \xab" "5\xbb\x01"), u"Büro-Runde «5» "_qs);
}

TEST(CalendarLookup, TitlesAndNamesFromCalendarsAndWindowsAreBoundedAndWithoutDirectionMarks) {
    const QString marks = QString(QChar(0x202E)) + QChar(0x2066) + QChar(0x2069) + QChar(0x202A);
    const QString title = u"Plan"_qs + marks + QString(100000, u'x');
    const QString name = u"Ana"_qs + marks + QString(100000, u'y');
    // Starting at 10:05, the event falls within reach of both queries. It is built without the
    // default invitee so that the long name added next is the only one.
    CalendarEvent event = meeting(title, 300, false);
    event.invitees.append({name, u"ana@example.org"_qs});
    // The marks are removed before the text is cut. Cutting first would spend four places on them
    // and leave the result four characters short.
    const QString shownTitle = (u"Plan"_qs + QString(100000, u'x')).left(CalendarLookup::maxTextLength);
    const QString shownName = (u"Ana"_qs + QString(100000, u'y')).left(CalendarLookup::maxTextLength);
    for (const bool fromDesktop : {true, false}) {
        SCOPED_TRACE(fromDesktop ? "desktop calendar" : "ICS feed");
        LookupFixture fixture;
        auto lookup = fixture.make(fromDesktop);
        lookup->enable();
        if (fromDesktop) fixture.desktop = {event};
        else fixture.feed = feedWith({event});
        for (const std::optional<CalendarEvent>& found : {chosen(*lookup), nextUp(*lookup)}) {
            ASSERT_TRUE(found);
            EXPECT_EQ(found->title, shownTitle);
            ASSERT_EQ(found->invitees.size(), 1);
            EXPECT_EQ(found->invitees[0].name, shownName);
        }
    }
    LookupFixture fixture;
    auto lookup = fixture.make();
    lookup->enable();
    // An event's invitees are kept up to their bound, the first ones.
    CalendarEvent crowded = meeting(u"Alle"_qs, 300, false);
    for (qsizetype i = 0; i < CalendarLookup::maxInvitees + 50; ++i)
        crowded.invitees.append({QStringLiteral("P%1").arg(i), QStringLiteral("p%1@example.org").arg(i)});
    fixture.desktop = {crowded};
    const std::optional<CalendarEvent> found = chosen(*lookup);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->invitees, crowded.invitees.mid(0, CalendarLookup::maxInvitees));
    lookup->enableWindowTitles();
    // These titles come straight from the fixture and skip the cleaning in MeetingWindows, so the
    // marks must go on the way to the hint. They are dropped, not turned into spaces as control
    // characters are.
    fixture.windows = {{u"Weekly"_qs + marks + u" Sync | Microsoft Teams"_qs, u"com.microsoft.teams2"_qs}};
    EXPECT_EQ(lookup->currentCallHint(), (calendarsources::CallHint{CallProvider::teams, u"Weekly Sync"_qs, std::nullopt}));
}

} // namespace
