/*
 * Checks what can be learnt about a call from window titles alone. Parsing takes one title
 * together with its application's bundle ID, since the same words mean different things in a
 * browser and in a calling application, and yields a provider with perhaps a title or a meeting
 * code. The hint then parses a list of windows and chooses the one that says most. Windows that
 * say nothing about a call give an empty optional at both levels.
 */
#include "CalendarSources/MeetingWindowTitle.h"

#include <gtest/gtest.h>

using namespace calendarsources;
using Result = MeetingWindowTitle::Result;

namespace {

constexpr const char* chrome = "com.google.Chrome";
constexpr const char* teamsApp = "com.microsoft.teams2";
constexpr const char* zoomApp = "us.zoom.xos";

// An empty expected value means that the title must not be taken for a call.
struct TitleCase {
    const char* title;
    const char* bundleID;
    std::optional<Result> expected;
};

Result titled(const char* title, CallProvider provider) {
    return Result{QString::fromUtf8(title), provider, std::nullopt};
}

TEST(MeetingWindowTitles, ParseTable) {
    // The provider is known but the title names just a page of the application, which must not
    // pass for a meeting's name.
    const Result bareTeams{std::nullopt, CallProvider::teams, std::nullopt};
    // A counter in front, zero-width spaces and the browser's name are removed before reading, and
    // Meet codes come back in lower case. Hyphen, en dash and em dash all separate. For Teams the
    // part before the first bar is the title, so Contoso is dropped. The Zoom application counts
    // as a call under any title here, but the same words in a browser do not.
    const TitleCase cases[] = {
        {"Meet \xe2\x80\x93 abc-defg-hij - Google Chrome", chrome, Result{std::nullopt, CallProvider::meet, u"abc-defg-hij"_qs}},
        {"Meet \xe2\x80\x93 ABC-DEFG-HIJ - Google Chrome", chrome, Result{std::nullopt, CallProvider::meet, u"abc-defg-hij"_qs}},
        {"(2) Meet - Weekly Sync \xe2\x80\x93 Microsoft Edge", "com.microsoft.edgemac", titled("Weekly Sync", CallProvider::meet)},
        {"Meet \xe2\x80\x94 Planung \xe2\x80\x94 Mozilla Firefox", "org.mozilla.firefox", titled("Planung", CallProvider::meet)},
        {"Meet", chrome, std::nullopt},
        {"Meeting notes - Google Chrome", chrome, std::nullopt},
        {"Meet - Arcade planning - Google Chrome", chrome, std::nullopt}, // " - Arc" is cut wherever it is
        {"Chat | Microsoft Teams", teamsApp, bareTeams},
        {"Weekly Sync | Microsoft Teams", teamsApp, titled("Weekly Sync", CallProvider::teams)},
        {"Besprechung", teamsApp, bareTeams},
        {"Meeting compact view | Microsoft Teams", teamsApp, bareTeams},
        {"Kunden-Call | Contoso | Microsoft Teams", teamsApp, titled("Kunden-Call", CallProvider::teams)},
        {"Roadmap | Microsoft Teams - Google Chrome", chrome, titled("Roadmap", CallProvider::teams)},
        {"Aktivit\xc3\xa4t | Microsoft Teams", chrome, bareTeams},
        {"Zoom Meeting", zoomApp, Result{std::nullopt, CallProvider::zoom, std::nullopt}},
        {"Anything at all", zoomApp, Result{std::nullopt, CallProvider::zoom, std::nullopt}},
        {"Zoom Meeting - Google Chrome", chrome, std::nullopt},
        {"  \xe2\x80\x8b ", chrome, std::nullopt},
        {"\xe2\x80\x8bMeet - abc-defg-hij\xe2\x80\x8b", chrome, Result{std::nullopt, CallProvider::meet, u"abc-defg-hij"_qs}},
        {"Meet - abc-defg-hij", "com.apple.Safari", Result{std::nullopt, CallProvider::meet, u"abc-defg-hij"_qs}},
        {"Inbox - Slack", "com.tinyspeck.slackmacgap", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MeetingWindowTitle::parse(QString::fromUtf8(c.title), QString::fromUtf8(c.bundleID)), c.expected)
            << c.title;
    }
}

TEST(MeetingWindowTitles, HintPrefersCodeThenTitleThenFirst) {
    // The code wins although the Teams window comes first and has a title; that title is not mixed
    // into the result.
    const QList<MeetingWindow> teamsAndMeet = {
        {u"Weekly Sync | Microsoft Teams"_qs, QString::fromUtf8(teamsApp)},
        {u"Meet - abc-defg-hij - Google Chrome"_qs, QString::fromUtf8(chrome)},
    };
    EXPECT_EQ(MeetingWindowTitle::hint(teamsAndMeet), (CallHint{CallProvider::meet, std::nullopt, u"abc-defg-hij"_qs}));

    // Without a code, a window with a title beats the two bare ones before it.
    const QList<MeetingWindow> bareThenTitled = {
        {u"Zoom"_qs, QString::fromUtf8(zoomApp)},
        {u"Chat | Microsoft Teams"_qs, QString::fromUtf8(teamsApp)},
        {u"Review | Microsoft Teams"_qs, QString::fromUtf8(teamsApp)},
    };
    EXPECT_EQ(MeetingWindowTitle::hint(bareThenTitled), (CallHint{CallProvider::teams, u"Review"_qs, std::nullopt}));

    // With neither code nor title the order decides among windows that parse: the GitHub one gives
    // nothing, so Zoom is the first.
    const QList<MeetingWindow> bare = {
        {u"GitHub - Google Chrome"_qs, QString::fromUtf8(chrome)},
        {u"Zoom Workplace"_qs, QString::fromUtf8(zoomApp)},
        {u"Chat | Microsoft Teams"_qs, QString::fromUtf8(teamsApp)},
    };
    EXPECT_EQ(MeetingWindowTitle::hint(bare), (CallHint{CallProvider::zoom, std::nullopt, std::nullopt}));
    EXPECT_FALSE(MeetingWindowTitle::hint({{u"GitHub - Google Chrome"_qs, QString::fromUtf8(chrome)}}));
    EXPECT_FALSE(MeetingWindowTitle::hint({}));
}

// Adding or removing a word in either list has to change its count here.
TEST(MeetingWindowTitles, FixedWordLists) {
    EXPECT_EQ(MeetingWindowTitle::teamsPages().size(), 26);
    EXPECT_EQ(MeetingWindowTitle::browserSuffixes().size(), 9);
}

} // namespace
