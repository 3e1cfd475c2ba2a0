#include "WatcherFixture.h"

#include "TestSupport.h"

using namespace watchertest;
using Phase = app::RecorderController::PhaseKind;
using storage::MeetingDiagnostics;

TEST_F(WatcherTest, SettingsReadAndWritten) {
    struct Case {
        QVariant stored;
        app::MeetingDetectionMode expected;
    };
    const QList<Case> cases = {{QVariant(), app::MeetingDetectionMode::ask},
                               {QStringLiteral("off"), app::MeetingDetectionMode::off},
                               {QStringLiteral("automatic"), app::MeetingDetectionMode::automatic},
                               {QStringLiteral("Automatic"), app::MeetingDetectionMode::ask},
                               {QStringLiteral("ask"), app::MeetingDetectionMode::ask},
                               {42, app::MeetingDetectionMode::ask}};
    for (const Case& c : cases)
        EXPECT_EQ(app::meetingDetectionModeOf(c.stored), c.expected) << c.stored.toString().toStdString();
    EXPECT_EQ(app::meetingDetectionModeTitle(app::MeetingDetectionMode::ask), QStringLiteral("Nur fragen"));

    defaults->setValue("meetingDetection", "automatic");
    defaults->setValue("meetingDetectionIgnored", QStringList{"Zoom"});
    defaults->setValue("recordingConsentConfirmed", false);
    polls = false;
    EXPECT_EQ(watcher().mode(), app::MeetingDetectionMode::automatic);
    EXPECT_EQ(watcher().ignoredApps(), QStringList{"Zoom"});
    EXPECT_TRUE(defaults->value("recordingConsentConfirmed").toBool());
    watcher().setModeRaw("off");
    EXPECT_EQ(defaults->value("meetingDetection").toString(), "off");
    watcher().ignore("Slack");
    watcher().ignore("Slack");
    EXPECT_EQ(defaults->value("meetingDetectionIgnored").toStringList(), (QStringList{"Zoom", "Slack"}));
    // Without polling nothing is ever asked.
    records({"Webex"});
    pass(30);
    EXPECT_EQ(microphone->asks, 0);
}

TEST_F(WatcherTest, AutomaticModeStartsAndStopsTheRecording) {
    defaults->setValue("meetingDetection", "automatic");
    watcher();
    settle();
    records({"Zoom"});
    const QDateTime firstSeen = clock.now(); // the first poll runs at once
    pass(4);
    EXPECT_EQ(recorder().phaseKind(), Phase::idle);
    pass(2); // the poll 6 s after the first sight: past the 5 s delay
    ASSERT_TRUE(waitForPhase(Phase::recording));
    EXPECT_EQ(microphone->excluded, 4711);
    const QUuid id = *recorder().currentMeetingID();
    const auto diagnostics = db().diagnostics(id);
    EXPECT_EQ(diagnostics->startSource, MeetingDiagnostics::StartSource::automatic);
    ASSERT_TRUE(diagnostics->detectedAt);
    EXPECT_EQ(firstSeen.secsTo(*diagnostics->detectedAt), 6);
    EXPECT_EQ(watcher().pilot().recordingFor(), watchedApp("Zoom"));

    // Zoom goes; 10 s later the recording stops as detected.
    records({});
    pass(8);
    EXPECT_EQ(recorder().phaseKind(), Phase::recording);
    pass(4);
    ASSERT_TRUE(waitForPhase(Phase::idle));
    EXPECT_EQ(db().diagnostics(id)->endSource, MeetingDiagnostics::EndSource::detected);
}

// A sound server that stops answering is not "nobody records": the meeting and its recording go on.
TEST_F(WatcherTest, NoAnswerFromTheSoundServerNeitherEndsNorStops) {
    defaults->setValue("meetingDetection", "automatic");
    watcher();
    records({"Zoom"});
    pass(10);
    ASSERT_TRUE(waitForPhase(Phase::recording));
    microphone->answer.reset();
    pass(30);
    EXPECT_EQ(recorder().phaseKind(), Phase::recording);
    EXPECT_EQ(watcher().pilot().recordingFor(), watchedApp("Zoom"));
    records({"Zoom"});
    pass(20);
    EXPECT_EQ(recorder().phaseKind(), Phase::recording);
}

TEST_F(WatcherTest, AskModeOffersAndRecordsOnAnswer) {
    watcher();
    records({"Microsoft Teams"});
    pass(8);
    EXPECT_EQ(watcher().hintName(), "Microsoft Teams");
    EXPECT_EQ(prompts.last(), "Microsoft Teams");
    EXPECT_EQ(recorder().phaseKind(), Phase::idle);
    watcher().recordDetected();
    EXPECT_EQ(prompts.last(), "-");
    EXPECT_TRUE(watcher().hintName().isEmpty());
    ASSERT_TRUE(waitForPhase(Phase::recording));
    EXPECT_EQ(db().diagnostics(*recorder().currentMeetingID())->startSource, MeetingDiagnostics::StartSource::hint);
    pass(2);
    EXPECT_EQ(prompts.last(), "-"); // never shown while recording

    // A second application brings the switch offer; accepting switches the recording.
    const QUuid first = *recorder().currentMeetingID();
    records({"Microsoft Teams", "Zoom"});
    pass(8);
    EXPECT_EQ(watcher().switchOfferName(), "Zoom");
    watcher().acceptSwitch();
    EXPECT_TRUE(watcher().switchOfferName().isEmpty());
    ASSERT_TRUE(testsupport::processEventsUntil(
        [&] { return recorder().currentMeetingID() && *recorder().currentMeetingID() != first; }));
    ASSERT_TRUE(waitForPhase(Phase::recording));
    EXPECT_EQ(db().diagnostics(first)->endSource, MeetingDiagnostics::EndSource::switched);
    // The adopted application's end now stops the recording.
    records({"Microsoft Teams"});
    pass(12);
    ASSERT_TRUE(waitForPhase(Phase::idle));
}

TEST_F(WatcherTest, DismissIgnoreAndOff) {
    watcher();
    records({"Zoom"});
    pass(8);
    EXPECT_EQ(watcher().hintName(), "Zoom");
    watcher().dismissDetected();
    EXPECT_EQ(prompts.last(), "-");
    pass(10);
    EXPECT_TRUE(watcher().hintName().isEmpty()); // the same meeting is not offered again

    records({"Zoom", "Slack"});
    pass(8);
    EXPECT_EQ(watcher().hintName(), "Slack");
    watcher().ignore("Slack");
    EXPECT_TRUE(watcher().hintName().isEmpty());
    EXPECT_EQ(prompts.last(), "-");
    // The detector starts afresh: Zoom's running meeting is seen again.
    pass(8);
    EXPECT_EQ(watcher().hintName(), "Zoom");

    int changes = 0;
    QObject::connect(&watcher(), &app::MeetingWatcher::pilotChanged, [&] { ++changes; });
    watcher().setMode(app::MeetingDetectionMode::off);
    const int asked = microphone->asks;
    pass(2);
    EXPECT_TRUE(watcher().hintName().isEmpty());
    EXPECT_EQ(prompts.last(), "-");
    pass(10);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(microphone->asks, asked);
    // On again: the running meeting needs its full delay again.
    watcher().setMode(app::MeetingDetectionMode::ask);
    pass(4);
    EXPECT_TRUE(watcher().hintName().isEmpty());
    pass(4);
    EXPECT_EQ(watcher().hintName(), "Zoom");
}

TEST_F(WatcherTest, ARecordingStartedByHandEndsWithItsMeeting) {
    defaults->setValue("meetingDetection", "off");
    watcher();
    startRecording();
    watcher().setMode(app::MeetingDetectionMode::ask);
    records({"Webex"});
    pass(8);
    EXPECT_EQ(watcher().pilot().recordingFor(), watchedApp("Webex"));
    EXPECT_TRUE(watcher().hintName().isEmpty());
    records({});
    pass(12);
    ASSERT_TRUE(waitForPhase(Phase::idle));
}

namespace {

// A sound server that answers when the test says: the questions wait, the poll does not.
class LateMicrophone : public meetingdetection::MicrophoneUsage {
public:
    Answer inputUsers(qint64) override { return QSet<QString>{}; }
    void ask(qint64, QObject* context, std::function<void(Answer)> done) override {
        waiting.push_back({QPointer<QObject>(context), std::move(done)});
    }
    // Answers the oldest question, as the event loop would deliver it.
    void answer(const Answer& users) {
        ASSERT_FALSE(waiting.empty());
        auto [context, done] = std::move(waiting.front());
        waiting.erase(waiting.begin());
        if (context) done(users);
    }
    std::vector<std::pair<QPointer<QObject>, std::function<void(Answer)>>> waiting;
};

} // namespace

// The poll asks and returns; the detector moves when the answer comes, at the time it comes, and
// the next question follows 2 s later, never while one is open.
TEST_F(WatcherTest, APollGoesOnWhenTheSoundServerAnswers) {
    auto late = std::make_shared<LateMicrophone>();
    defaults->setValue("meetingDetection", "automatic");
    app::MeetingWatcher::Environment environment;
    environment.clock = &clock;
    environment.defaults = defaults;
    environment.microphone = late;
    recorder();
    auto watching = std::make_unique<app::MeetingWatcher>(recorder(), std::move(environment));
    clock.advance(0ms);
    ASSERT_EQ(late->waiting.size(), 1u);
    EXPECT_TRUE(watching->awaitingAnswer());
    clock.advance(9s); // no answer yet: no second question, nothing detected
    EXPECT_EQ(late->waiting.size(), 1u);
    const QDateTime firstSeen = clock.now();
    const QSet<QString> zoom{watchedApp("Zoom").bundleIDs.first()};
    late->answer(zoom);
    EXPECT_FALSE(watching->awaitingAnswer());
    clock.advance(1999ms);
    EXPECT_TRUE(late->waiting.empty());
    for (int i = 0; i < 3; ++i) {
        clock.advance(i == 0 ? 1ms : 2000ms);
        ASSERT_EQ(late->waiting.size(), 1u);
        late->answer(zoom);
    }
    settle();
    ASSERT_TRUE(waitForPhase(Phase::recording));
    EXPECT_EQ(firstSeen.secsTo(*db().diagnostics(*recorder().currentMeetingID())->detectedAt), 6);

    // Detection switched off while a question is open: its answer finds the mode off and clears.
    clock.advance(2s);
    ASSERT_EQ(late->waiting.size(), 1u);
    watching->setMode(app::MeetingDetectionMode::off);
    late->answer(QSet<QString>{});
    EXPECT_FALSE(watching->pilot().recordingFor());
    EXPECT_EQ(recorder().phaseKind(), Phase::recording);

    // A watcher gone while its question is open hears nothing of the late answer.
    watching->setMode(app::MeetingDetectionMode::automatic);
    clock.advance(2s);
    ASSERT_EQ(late->waiting.size(), 1u);
    watching.reset();
    late->answer(zoom);
}
