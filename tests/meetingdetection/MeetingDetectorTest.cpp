#include "MeetingDetection/MeetingDetector.h"

#include <QStringList>
#include <functional>
#include <gtest/gtest.h>

using meetingdetection::MeetingApp;
using meetingdetection::MeetingDetector;
using Kind = MeetingDetector::Event::Kind;

namespace {

const QDateTime detectorEpoch = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);

MeetingApp knownApp(const QString& name) {
    for (const MeetingApp& app : MeetingApp::known())
        if (app.name == name) return app;
    ADD_FAILURE() << "no known app " << name.toStdString();
    return {};
}

// What records at one update: display names, mapped to an identifier of the app (auxiliary form
// for some, so matching is exercised too).
QSet<QString> usersOf(const QStringList& names) {
    QSet<QString> users;
    for (const QString& name : names) {
        const MeetingApp app = knownApp(name);
        users.insert(name == u"Slack"_qs ? app.bundleIDs.first() + u".helper"_qs : app.bundleIDs.first());
    }
    users.insert(u"org.example.unknown"_qs);
    return users;
}

struct Step {
    int at;                     // seconds
    QStringList recording;      // names using the microphone at this update
    std::function<void(MeetingDetector&)> before = {}; // acts on the detector before the update
};
struct Expected {
    int at;
    Kind kind;
    QString app;
};
struct Scenario {
    const char* name;
    QList<Step> steps;
    QList<Expected> events;
};

// Updates every 2 s over [from, to] with the same users.
QList<Step> every2s(int from, int to, const QStringList& names) {
    QList<Step> steps;
    for (int t = from; t <= to; t += 2) steps.append({t, names});
    return steps;
}

} // namespace

TEST(MeetingDetector, FollowsTheSpecifiedTimelines) {
    const QStringList zoom{u"Zoom"_qs};
    const QList<Scenario> scenarios = {
        {"start after 5 s, first update at or past the delay", every2s(0, 8, zoom), {{6, Kind::started, u"Zoom"_qs}}},
        {"a gap restarts the delay", every2s(0, 0, zoom) + every2s(2, 2, {}) + every2s(4, 12, zoom),
         {{10, Kind::started, u"Zoom"_qs}}},
        {"name order picks the first; the other follows",
         every2s(0, 16, {u"Zoom"_qs, u"Google Chrome"_qs}),
         {{6, Kind::started, u"Google Chrome"_qs}, {14, Kind::other, u"Zoom"_qs}}},
        {"an earlier name takes over the candidacy",
         every2s(0, 2, zoom) + every2s(4, 12, {u"Zoom"_qs, u"Microsoft Teams"_qs}),
         {{10, Kind::started, u"Microsoft Teams"_qs}}},
        {"end after the grace", every2s(0, 18, zoom) + every2s(20, 32, {}), {{6, Kind::started, u"Zoom"_qs},
                                                                           {30, Kind::ended, u"Zoom"_qs}}},
        {"coming back clears the release",
         every2s(0, 18, zoom) + every2s(20, 24, {}) + every2s(26, 28, zoom) + every2s(30, 42, {}),
         {{6, Kind::started, u"Zoom"_qs}, {40, Kind::ended, u"Zoom"_qs}}},
        {"during the grace another app is not looked at; after the end it needs its own delay",
         every2s(0, 18, zoom) + every2s(20, 40, {u"Slack"_qs}),
         {{6, Kind::started, u"Zoom"_qs}, {30, Kind::ended, u"Zoom"_qs}, {38, Kind::started, u"Slack"_qs}}},
        {"an other is announced once, also after a pause; a new first other is announced; then the old again",
         every2s(0, 6, zoom) + every2s(8, 14, {u"Zoom"_qs, u"Slack"_qs}) + every2s(16, 16, zoom) +
             every2s(18, 24, {u"Zoom"_qs, u"Slack"_qs}) + every2s(26, 32, {u"Zoom"_qs, u"Discord"_qs}) +
             every2s(34, 42, {u"Zoom"_qs, u"Slack"_qs}),
         {{6, Kind::started, u"Zoom"_qs}, {14, Kind::other, u"Slack"_qs}, {32, Kind::other, u"Discord"_qs},
          {40, Kind::other, u"Slack"_qs}}},
        {"ignoring the active app ends its meeting after the grace",
         every2s(0, 8, zoom) + QList<Step>{{10, zoom, [](MeetingDetector& d) { d.ignored.insert(u"Zoom"_qs); }}} +
             every2s(12, 24, zoom),
         {{6, Kind::started, u"Zoom"_qs}, {20, Kind::ended, u"Zoom"_qs}}},
        {"an ignored app never yields an event",
         QList<Step>{{0, zoom, [](MeetingDetector& d) { d.ignored.insert(u"Zoom"_qs); }}} + every2s(2, 40, zoom),
         {}},
        {"reset restarts a running delay",
         every2s(0, 2, zoom) + QList<Step>{{4, zoom, [](MeetingDetector& d) { d.reset(); }}} + every2s(6, 10, zoom),
         {{10, Kind::started, u"Zoom"_qs}}},
        {"adopting a recording app turns the old one into an other",
         every2s(0, 8, zoom) +
             QList<Step>{{10, {u"Zoom"_qs, u"Microsoft Teams"_qs},
                          [](MeetingDetector& d) { d.adopt(knownApp(u"Microsoft Teams"_qs)); }}} +
             every2s(12, 16, {u"Zoom"_qs, u"Microsoft Teams"_qs}),
         {{6, Kind::started, u"Zoom"_qs}, {16, Kind::other, u"Zoom"_qs}}},
        {"adopting an app that does not record ends it after the grace, the old one unreported",
         every2s(0, 8, zoom) +
             QList<Step>{{10, zoom, [](MeetingDetector& d) { d.adopt(knownApp(u"Microsoft Teams"_qs)); }}} +
             every2s(12, 24, zoom),
         {{6, Kind::started, u"Zoom"_qs}, {20, Kind::ended, u"Microsoft Teams"_qs}}},
    };
    for (const Scenario& scenario : scenarios) {
        SCOPED_TRACE(scenario.name);
        MeetingDetector detector(5, 10);
        QList<Expected> seen;
        for (const Step& step : scenario.steps) {
            if (step.before) step.before(detector);
            const auto event = detector.update(usersOf(step.recording), detectorEpoch.addSecs(step.at));
            if (event) seen.append({step.at, event->kind, event->app.name});
        }
        ASSERT_EQ(seen.size(), scenario.events.size());
        for (qsizetype i = 0; i < seen.size(); ++i) {
            EXPECT_EQ(seen[i].at, scenario.events[i].at) << i;
            EXPECT_EQ(seen[i].kind, scenario.events[i].kind) << i;
            EXPECT_EQ(seen[i].app, scenario.events[i].app) << i;
        }
    }
}

TEST(MeetingDetector, ActiveFollowsEventsAndZeroDelaysActAtOnce) {
    MeetingDetector detector(0, 0);
    const auto started = detector.update(usersOf({u"Zoom"_qs}), detectorEpoch);
    ASSERT_TRUE(started);
    EXPECT_EQ(*started, (MeetingDetector::Event{Kind::started, knownApp(u"Zoom"_qs)}));
    EXPECT_EQ(detector.active(), knownApp(u"Zoom"_qs));
    const auto ended = detector.update({}, detectorEpoch.addSecs(2));
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->kind, Kind::ended);
    EXPECT_FALSE(detector.active());
}

TEST(MeetingDetector, NameOrderIsByCodePointNotLocale) {
    // Upper case before lower case; no locale folding; canonical equivalents compare equal.
    EXPECT_TRUE(MeetingDetector::nameLess(u"Zoom"_qs, u"arc"_qs));
    EXPECT_TRUE(MeetingDetector::nameLess(u"Arc"_qs, u"Brave"_qs));
    EXPECT_FALSE(MeetingDetector::nameLess(u"\u00e9"_qs, u"e\u0301"_qs));
    EXPECT_FALSE(MeetingDetector::nameLess(u"e\u0301"_qs, u"\u00e9"_qs));
    // A character beyond the basic plane sorts after U+FFFD by code point (not by UTF-16 units).
    EXPECT_TRUE(MeetingDetector::nameLess(u"\ufffd"_qs, QString::fromUcs4(U"\U0001F600")));
}
