#include "MeetingDetection/MeetingAutopilot.h"

#include <gtest/gtest.h>

using meetingdetection::MeetingApp;
using meetingdetection::MeetingAutopilot;
using meetingdetection::MeetingDetector;
using Mode = MeetingAutopilot::Mode;
using Recorder = MeetingAutopilot::Recorder;
using Action = MeetingAutopilot::Action;
using EventKind = MeetingDetector::Event::Kind;

namespace {

MeetingApp pilotApp(const char* name) {
    for (const MeetingApp& app : MeetingApp::known())
        if (app.name == QLatin1String(name)) return app;
    return {QString::fromLatin1(name), {}};
}

// The four fields by display name ("" for none).
struct Fields {
    const char* hint = "";
    const char* switchOffer = "";
    const char* recordingFor = "";
    const char* pendingStart = "";
};

std::optional<MeetingApp> appOrNone(const char* name) {
    if (!*name) return std::nullopt;
    return pilotApp(name);
}

// Builds a pilot holding `fields`, only through its public operations.
MeetingAutopilot pilotWith(const Fields& fields) {
    MeetingAutopilot pilot;
    if (*fields.recordingFor)
        pilot.handle({EventKind::started, pilotApp(fields.recordingFor)}, Recorder::recording, Mode::off);
    if (*fields.switchOffer) pilot.newCall(pilotApp(fields.switchOffer), Recorder::recording);
    if (*fields.hint) pilot.handle({EventKind::started, pilotApp(fields.hint)}, Recorder::idle, Mode::ask);
    if (*fields.pendingStart)
        pilot.handle({EventKind::started, pilotApp(fields.pendingStart)}, Recorder::busy, Mode::automatic);
    return pilot;
}

void expectFields(const MeetingAutopilot& pilot, const Fields& fields) {
    EXPECT_EQ(pilot.hint(), appOrNone(fields.hint)) << "hint";
    EXPECT_EQ(pilot.switchOffer(), appOrNone(fields.switchOffer)) << "switchOffer";
    EXPECT_EQ(pilot.recordingFor(), appOrNone(fields.recordingFor)) << "recordingFor";
    EXPECT_EQ(pilot.pendingStart(), appOrNone(fields.pendingStart)) << "pendingStart";
}

MeetingAutopilot::Actions one(Action::Kind kind, const char* app) {
    return {Action{kind, pilotApp(app)}};
}

struct EventCase {
    const char* name;
    Fields before;
    EventKind event;
    const char* app;
    Recorder recorder;
    Mode mode;
    Fields after;
    MeetingAutopilot::Actions actions;
};

} // namespace

TEST(MeetingAutopilot, BuildingStatesThroughOperationsHoldsThem) {
    const Fields all{"Slack", "Discord", "Zoom", "Webex"};
    expectFields(pilotWith(all), all);
}

TEST(MeetingAutopilot, EventsFollowTheStartAndHandleRules) {
    const auto start = Action::Kind::start;
    const auto stop = Action::Kind::stop;
    const QList<EventCase> cases = {
        // The start rule, with a started event.
        {"idle off", {}, EventKind::started, "Zoom", Recorder::idle, Mode::off, {}, {}},
        {"idle ask", {}, EventKind::started, "Zoom", Recorder::idle, Mode::ask, {.hint = "Zoom"}, {}},
        {"idle automatic", {}, EventKind::started, "Zoom", Recorder::idle, Mode::automatic, {.recordingFor = "Zoom"},
         one(start, "Zoom")},
        {"busy off", {}, EventKind::started, "Zoom", Recorder::busy, Mode::off, {}, {}},
        {"busy ask", {}, EventKind::started, "Zoom", Recorder::busy, Mode::ask, {.pendingStart = "Zoom"}, {}},
        {"busy automatic", {}, EventKind::started, "Microsoft Teams", Recorder::busy, Mode::automatic,
         {.pendingStart = "Microsoft Teams"}, {}},
        {"recording by hand binds", {}, EventKind::started, "Zoom", Recorder::recording, Mode::off,
         {.recordingFor = "Zoom"}, {}},
        {"recording same app", {.recordingFor = "Zoom"}, EventKind::started, "Zoom", Recorder::recording, Mode::ask,
         {.recordingFor = "Zoom"}, {}},
        {"recording other app offers", {.recordingFor = "Zoom"}, EventKind::started, "Microsoft Teams",
         Recorder::recording, Mode::automatic, {.switchOffer = "Microsoft Teams", .recordingFor = "Zoom"}, {}},
        // Other events.
        {"other idle ask hints", {}, EventKind::other, "Slack", Recorder::idle, Mode::ask, {.hint = "Slack"}, {}},
        {"other busy automatic waits", {}, EventKind::other, "Slack", Recorder::busy, Mode::automatic,
         {.pendingStart = "Slack"}, {}},
        {"other while recording replaces the offer", {.switchOffer = "Discord", .recordingFor = "Zoom"},
         EventKind::other, "Slack", Recorder::recording, Mode::off, {.switchOffer = "Slack", .recordingFor = "Zoom"},
         {}},
        {"other while recording by hand binds", {}, EventKind::other, "Slack", Recorder::recording, Mode::ask,
         {.recordingFor = "Slack"}, {}},
        // Ended events.
        {"ended clears its hint", {.hint = "Zoom"}, EventKind::ended, "Zoom", Recorder::idle, Mode::ask, {}, {}},
        {"ended stops its recording", {.switchOffer = "Slack", .recordingFor = "Zoom"}, EventKind::ended, "Zoom",
         Recorder::recording, Mode::off, {.switchOffer = "Slack"}, one(stop, "Zoom")},
        {"ended of another app clears only its own", {.switchOffer = "Zoom", .recordingFor = "Microsoft Teams"},
         EventKind::ended, "Zoom", Recorder::recording, Mode::automatic, {.recordingFor = "Microsoft Teams"}, {}},
        {"ended drops a waiting start", {.pendingStart = "Microsoft Teams"}, EventKind::ended, "Microsoft Teams",
         Recorder::busy, Mode::automatic, {}, {}},
        {"ended while still starting stops nothing", {.recordingFor = "Zoom"}, EventKind::ended, "Zoom",
         Recorder::busy, Mode::automatic, {.recordingFor = "Zoom"}, {}},
        {"ended while idle keeps the binding", {.hint = "Slack", .recordingFor = "Zoom"}, EventKind::ended, "Zoom",
         Recorder::idle, Mode::automatic, {.hint = "Slack", .recordingFor = "Zoom"}, {}},
    };
    for (const EventCase& c : cases) {
        SCOPED_TRACE(c.name);
        MeetingAutopilot pilot = pilotWith(c.before);
        const auto actions = pilot.handle({c.event, pilotApp(c.app)}, c.recorder, c.mode);
        EXPECT_EQ(actions, c.actions);
        expectFields(pilot, c.after);
    }
}

TEST(MeetingAutopilot, TicksFollowTheRecorder) {
    struct TickCase {
        const char* name;
        Fields before;
        Recorder recorder;
        const char* active;
        Mode mode;
        Fields after;
        MeetingAutopilot::Actions actions;
    };
    const QList<TickCase> cases = {
        {"idle automatic starts the waiting one", {.switchOffer = "Slack", .pendingStart = "Microsoft Teams"},
         Recorder::idle, "", Mode::automatic, {.recordingFor = "Microsoft Teams"},
         one(Action::Kind::start, "Microsoft Teams")},
        {"idle ask hints the waiting one", {.hint = "Zoom", .pendingStart = "Microsoft Teams"}, Recorder::idle, "",
         Mode::ask, {.hint = "Microsoft Teams"}, {}},
        {"idle off hints too", {.pendingStart = "Webex"}, Recorder::idle, "Webex", Mode::off, {.hint = "Webex"}, {}},
        {"idle without an active app forgets", {.switchOffer = "Slack", .recordingFor = "Zoom"}, Recorder::idle, "",
         Mode::ask, {}, {}},
        {"idle with an active app keeps the binding", {.hint = "Zoom", .switchOffer = "Slack", .recordingFor = "Zoom"},
         Recorder::idle, "Zoom", Mode::ask, {.hint = "Zoom", .recordingFor = "Zoom"}, {}},
        {"busy changes nothing", {"Zoom", "Slack", "Discord", "Webex"}, Recorder::busy, "", Mode::automatic,
         {"Zoom", "Slack", "Discord", "Webex"}, {}},
        {"recording drops the hint and binds", {.hint = "Zoom"}, Recorder::recording, "Zoom", Mode::ask,
         {.recordingFor = "Zoom"}, {}},
        {"recording keeps an existing binding", {.recordingFor = "Slack"}, Recorder::recording, "Zoom", Mode::ask,
         {.recordingFor = "Slack"}, {}},
    };
    for (const TickCase& c : cases) {
        SCOPED_TRACE(c.name);
        MeetingAutopilot pilot = pilotWith(c.before);
        EXPECT_EQ(pilot.tick(c.recorder, appOrNone(c.active), c.mode), c.actions);
        expectFields(pilot, c.after);
    }
}

TEST(MeetingAutopilot, AnswersAndNewCalls) {
    {
        MeetingAutopilot pilot = pilotWith({.hint = "Zoom"});
        EXPECT_EQ(pilot.acceptHint(), pilotApp("Zoom"));
        expectFields(pilot, {.recordingFor = "Zoom"});
        EXPECT_EQ(pilot.acceptHint(), std::nullopt);
        expectFields(pilot, {.recordingFor = "Zoom"});
    }
    {
        MeetingAutopilot pilot = pilotWith({.hint = "Webex", .switchOffer = "Slack", .recordingFor = "Zoom"});
        EXPECT_EQ(pilot.acceptSwitch(), one(Action::Kind::switchTo, "Slack"));
        expectFields(pilot, {.recordingFor = "Slack"});
        EXPECT_TRUE(pilot.acceptSwitch().isEmpty());
        expectFields(pilot, {.recordingFor = "Slack"});
    }
    {
        MeetingAutopilot pilot = pilotWith({.hint = "Webex", .switchOffer = "Slack", .recordingFor = "Zoom"});
        pilot.declineSwitch();
        expectFields(pilot, {.hint = "Webex", .recordingFor = "Zoom"});
        pilot.dismissHint();
        expectFields(pilot, {.recordingFor = "Zoom"});
    }
    {
        MeetingAutopilot pilot = pilotWith({.switchOffer = "Slack", .recordingFor = "Zoom"});
        pilot.newCall(pilotApp("Zoom"), Recorder::recording);
        expectFields(pilot, {.switchOffer = "Slack", .recordingFor = "Zoom"});
        pilot.declineSwitch();
        pilot.newCall(pilotApp("Zoom"), Recorder::idle);
        expectFields(pilot, {.recordingFor = "Zoom"});
        pilot.newCall(pilotApp("Zoom"), Recorder::recording);
        expectFields(pilot, {.switchOffer = "Zoom", .recordingFor = "Zoom"});
    }
}

TEST(MeetingAutopilot, NewCallPredicates) {
    const QDateTime recording = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
    struct CalendarCase {
        int eventAfter;
        int nowAfterEvent;
        bool expected;
    };
    const QList<CalendarCase> calendar = {
        {120, 10, false}, {121, 0, true}, {121, 599, true}, {121, 600, false}, {300, 180, true}, {300, -1, false},
    };
    for (const CalendarCase& c : calendar) {
        const QDateTime event = recording.addSecs(c.eventAfter);
        EXPECT_EQ(MeetingAutopilot::calendarSaysNewCall(event, recording, event.addSecs(c.nowAfterEvent)), c.expected)
            << c.eventAfter << " " << c.nowAfterEvent;
    }
    // Just under a second counts as under the limit: comparisons are not in whole seconds.
    EXPECT_TRUE(MeetingAutopilot::calendarSaysNewCall(recording.addMSecs(120'001), recording,
                                                      recording.addMSecs(120'001 + 599'999)));

    using T = std::optional<QString>;
    struct WindowCase {
        T first, previous, current;
        bool expected;
    };
    const QList<WindowCase> windows = {
        {u"A"_qs, u"B"_qs, u"B"_qs, true},  {u"A"_qs, u"A"_qs, u"B"_qs, false}, {u"A"_qs, u"B"_qs, u"A"_qs, false},
        {{}, u"B"_qs, u"B"_qs, false},      {u"A"_qs, {}, u"B"_qs, false},      {u"A"_qs, u"B"_qs, {}, false},
        {u"A"_qs, u""_qs, u""_qs, false},   {u"a"_qs, u"A"_qs, u"A"_qs, true},
    };
    for (const WindowCase& c : windows)
        EXPECT_EQ(MeetingAutopilot::windowSaysNewCall(c.first, c.previous, c.current), c.expected)
            << c.first.value_or(u"-"_qs).toStdString() << c.previous.value_or(u"-"_qs).toStdString()
            << c.current.value_or(u"-"_qs).toStdString();
}
