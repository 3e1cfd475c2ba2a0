/*
 * Checks how a meeting link, an application identifier or a room code is mapped to a call service,
 * and how such a link is picked out of free text. Tables pair each input with the expected answer,
 * and an empty optional or a null pointer there stands for no match. The parts build on each
 * other: the host decides the service, the text search takes only links whose host has one, and an
 * event gets its service from its link. The tests share no state and can run in any order.
 */
#include "CalendarSources/CalendarEvent.h"
#include "CalendarSources/MeetingWindowTitle.h"

#include <gtest/gtest.h>

using namespace calendarsources;

namespace {

struct HostCase {
    const char* url;
    std::optional<CallProvider> provider;
};

TEST(CallLinks, HostDecidesTheService) {
    const HostCase cases[] = {
        {"https://teams.microsoft.com/l/meetup-join/19%3a", CallProvider::teams},
        {"https://teams.live.com/meet/123", CallProvider::teams},
        {"https://us02web.zoom.us/j/123?pwd=x", CallProvider::zoom},
        {"https://company.zoomgov.com/j/1", CallProvider::zoom},
        {"https://meet.google.com/abc-defg-hij", CallProvider::meet},
        {"https://MEET.GOOGLE.COM/abc-defg-hij", CallProvider::meet},
        {"https://x.meet.google.com/abc-defg-hij", std::nullopt}, // Meet asks for the exact host
        {"https://acme.webex.com/meet/pr", CallProvider::webex},
        {"https://notzoom.us/j/1", CallProvider::zoom}, // a plain suffix, no dot boundary
        {"http://zoom.us/j/1", CallProvider::zoom},      // the scheme plays no part here
        {"https://zoom.us.example.org/j/1", std::nullopt},
        {"mailto:someone@zoom.us", std::nullopt},
        {"https://example.org/zoom.us", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(callProviderOfURL(QUrl(QString::fromUtf8(c.url))), c.provider) << c.url;
}

TEST(CallLinks, ApplicationPrefixes) {
    // The prefix ends at a dot: us.zoom.xos has us.zoom followed by a dot, while us.zoomx does not
    // and gives no service. Letter case counts here, unlike in a host name, so Cisco-Systems.Spark
    // matches and its lower-case spelling does not.
    const std::pair<const char*, std::optional<CallProvider>> cases[] = {
        {"com.microsoft.teams2", CallProvider::teams},
        {"us.zoom.xos", CallProvider::zoom},
        {"us.zoomx", std::nullopt},
        {"com.cisco.webexmeetingsapp", CallProvider::webex},
        {"Cisco-Systems.Spark", CallProvider::webex},
        {"cisco-systems.spark", std::nullopt},
        {"com.google.Chrome", std::nullopt},
        {"org.mozilla.firefox", std::nullopt},
    };
    for (const auto& [id, provider] : cases)
        EXPECT_EQ(callProviderOfBundleID(QString::fromUtf8(id)), provider) << id;
}

TEST(CallLinks, FirstHttpsCallLinkInText) {
    const std::pair<const char*, const char*> cases[] = {
        {"", nullptr},
        {"Raum 4.12", nullptr},
        {"Einwahl: http://zoom.us/j/123", nullptr},
        {"Agenda https://example.org/doc then https://meet.google.com/abc-defg-hij.",
         "https://meet.google.com/abc-defg-hij"},
        {"zoom https://zoom.us/j/1 und teams https://teams.microsoft.com/l/x", "https://zoom.us/j/1"},
        {"HTTPS://Zoom.us/j/9?pwd=ab", "HTTPS://Zoom.us/j/9?pwd=ab"},
        {"<https://teams.microsoft.com/l/meetup-join/19%3ameeting_X%40thread.v2/0?context=%7b%7d>",
         "https://teams.microsoft.com/l/meetup-join/19%3ameeting_X%40thread.v2/0?context=%7b%7d"},
        {"(siehe https://acme.webex.com/meet/pr)", "https://acme.webex.com/meet/pr"},
        {"mail: someone@zoom.us", nullptr},
        {"xhttps://zoom.us/j/1", nullptr},
        {"Link:\nhttps://zoom.us/j/77\nBis dann", "https://zoom.us/j/77"},
    };
    for (const auto& [text, expected] : cases) {
        const std::optional<QUrl> found = joinURL(QString::fromUtf8(text));
        if (!expected) {
            EXPECT_FALSE(found) << text;
            continue;
        }
        ASSERT_TRUE(found) << text;
        EXPECT_EQ(found->toString(QUrl::FullyEncoded), QUrl(QString::fromUtf8(expected)).toString(QUrl::FullyEncoded))
            << text;
    }
    EXPECT_FALSE(joinURL(std::nullopt));
}

TEST(CallLinks, MeetCodeOfALink) {
    EXPECT_EQ(meetCode(QUrl(u"https://meet.google.com/ABC-defg-hij/"_qs)), u"abc-defg-hij"_qs);
    EXPECT_EQ(meetCode(QUrl(u"https://meet.google.com/abc-defg-hij?authuser=0"_qs)), u"abc-defg-hij"_qs);
    EXPECT_FALSE(meetCode(QUrl(u"https://zoom.us/abc-defg-hij"_qs)));
    EXPECT_FALSE(meetCode(QUrl(u"https://meet.google.com/lookup"_qs)));
}

TEST(CallLinks, MeetCodeShape) {
    // A code has groups of three, four and three ASCII letters in either case. The literal with
    // the accented e is split in two because a hex escape takes in every hex digit after it, and
    // the f that follows would become part of it.
    const std::pair<const char*, bool> cases[] = {
        {"abc-defg-hij", true},  {"ABC-DEFG-HIJ", true},  {"abc-defg-hi", false},
        {"abcd-efg-hij", false}, {"abc--defg-hij", false}, {"ab1-defg-hij", false},
        {"abc-d\xc3\xa9" "fg-hij", false}, {"abc-defg-hij-klm", false}, {"", false},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(MeetingWindowTitle::isMeetCode(QString::fromUtf8(text)), expected) << text;
}

TEST(CallLinks, EventProviderAndEquality) {
    CalendarEvent event{u"Sync"_qs, QDateTime::fromSecsSinceEpoch(0, Qt::UTC), QDateTime::fromSecsSinceEpoch(60, Qt::UTC),
                        false, false, {{u"A"_qs, u"a@x.de"_qs}, {u"B"_qs, std::nullopt}}, std::nullopt};
    EXPECT_FALSE(event.provider());
    event.joinURL = QUrl(u"https://example.org/x"_qs);
    EXPECT_FALSE(event.provider());
    event.joinURL = QUrl(u"https://acme.webex.com/m"_qs);
    EXPECT_EQ(event.provider(), CallProvider::webex);

    CalendarEvent swapped = event;
    // Equality looks at the order of the invitees, so two events with the same people in another
    // order differ.
    std::swap(swapped.invitees[0], swapped.invitees[1]);
    EXPECT_FALSE(swapped == event);
    EXPECT_TRUE(CalendarEvent(event) == event);
}

TEST(CallLinks, ProviderRawValues) {
    for (CallProvider provider : allCallProviders())
        EXPECT_EQ(callProviderFromString(toString(provider)), provider);
    EXPECT_FALSE(callProviderFromString(u"Zoom"_qs));
    EXPECT_EQ(toString(CallProvider::meet), u"meet"_qs);
}

} // namespace
