#include "App/Sources/LivePage/CapsuleStates.h"
#include "App/Sources/LivePage/PageStates.h"
#include "LiveFixture.h"

#include <QSignalSpy>
#include <gtest/gtest.h>
#include <memory>

using namespace std::chrono_literals;
using namespace livepage;

namespace {

class Capsules : public livetest::LiveTest {};

TEST_F(Capsules, TheFloatingCapsulesFaceFollowsRecorderAndWatcher) {
    OverlayCapsuleState capsule;
    EXPECT_EQ(capsule.face(), "recording");
    EXPECT_FALSE(capsule.isRecording());
    pilot.setSwitchOffer("Zoom");
    EXPECT_EQ(capsule.face(), "recording") << "no question outside a recording";
    startRecording();
    EXPECT_EQ(capsule.face(), "question");
    pilot.declineSwitch();
    EXPECT_EQ(capsule.face(), "recording");
    clock.advance(3599s);
    settle();
    EXPECT_EQ(capsule.elapsed(), "59:59");
    clock.advance(1s);
    settle();
    EXPECT_EQ(capsule.elapsed(), "1:00:00");
    pilot.setSwitchOffer("Teams");
    stopRecording();
    EXPECT_EQ(capsule.face(), "resume") << "a resume window wins over an offer outside a recording";
}

// The level changes ten times a second while recording: it reaches the waveforms alone and does
// not re-evaluate every other binding of the live side.
TEST_F(Capsules, ALevelChangeReachesOnlyTheLevel) {
    OverlayCapsuleState overlay;
    RecordingCapsuleState page;
    LivePageState livePage;
    startRecording();
    settle();
    int changes = 0, levels = 0;
    for (RecorderFollower* state : std::initializer_list<RecorderFollower*>{&overlay, &page, &livePage}) {
        QObject::connect(state, &RecorderFollower::changed, [&] { ++changes; });
        QObject::connect(state, &RecorderFollower::levelChanged, [&] { ++levels; });
    }
    emit recorder().levelsChanged();
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(levels, 3);
    for (const QObject* capsule : std::initializer_list<const QObject*>{&overlay, &page}) {
        const QMetaObject* meta = capsule->metaObject();
        EXPECT_EQ(meta->property(meta->indexOfProperty("level")).notifySignal().name(), "levelChanged");
    }
}

// Announcements of a property to the views: emissions of its notify signal.
std::unique_ptr<QSignalSpy> announcements(const QObject& state, const char* property) {
    const QMetaObject* meta = state.metaObject();
    return std::make_unique<QSignalSpy>(&state, meta->property(meta->indexOfProperty(property)).notifySignal());
}

// The clock text changes once a second; the ticker's rounds and the levels in between announce
// nothing else, so the rest of the live side is not evaluated again.
TEST_F(Capsules, TheClockTextIsAnnouncedOnceASecondAndAloneWhileLevelsMove) {
    OverlayCapsuleState overlay;
    RecordingCapsuleState page;
    LivePageState livePage;
    startRecording();
    settle();
    const auto overlayClock = announcements(overlay, "elapsed");
    const auto pageClock = announcements(page, "elapsed");
    std::vector<std::unique_ptr<QSignalSpy>> others;
    for (const RecorderFollower* state : std::initializer_list<const RecorderFollower*>{&overlay, &page, &livePage})
        others.push_back(std::make_unique<QSignalSpy>(state, &RecorderFollower::changed));
    QStringList shown{overlay.elapsed()};
    for (int buffer = 0; buffer < 30; ++buffer) {
        // Speech: a level that moves visibly with every buffer.
        capture().callbacks.level(TrackKind::mic, audiocapture::AudioLevel{-40.0f + float(buffer % 7) * 4, -10.0f});
        settle();
        clock.advance(100ms);
        if (shown.last() != overlay.elapsed()) shown << overlay.elapsed();
    }
    EXPECT_EQ(shown, (QStringList{"00:00", "00:01", "00:02", "00:03"}));
    EXPECT_EQ(overlayClock->count(), 3);
    EXPECT_EQ(pageClock->count(), 3);
    for (const auto& spy : others)
        EXPECT_EQ(spy->count(), 0);
    stopRecording();
    EXPECT_EQ(overlay.elapsed(), "");
    EXPECT_EQ(overlayClock->count(), 4) << "the clock goes with the recording";
}

// What the capsules show of the level is the louder track: a move of the quieter one, or a
// wobble too small to draw, announces nothing to the waveforms; silence always does.
TEST_F(Capsules, ALevelThatDoesNotChangeWhatShowsIsNotAnnounced) {
    OverlayCapsuleState overlay;
    RecordingCapsuleState page;
    startRecording();
    settle();
    const auto overlayLevel = announcements(overlay, "level");
    const auto pageLevel = announcements(page, "level");
    const struct {
        float mic, system;
        int announced; // counted from the start
    } steps[] = {
        {-20.0f, -45.0f, 1},   // the first level
        {-20.0f, -35.0f, 1},   // the quieter track moves
        {-20.0f, -50.0f, 1},   //
        {-20.1f, -50.0f, 1},   // a wobble of the louder one
        {-10.0f, -50.0f, 2},   // the louder one moves
        {-10.0f, -5.0f, 3},    // the other one takes over
        {-90.0f, -160.0f, 4},  // silence
        {-80.0f, -100.0f, 4},  // still nothing to draw
        {-59.0f, -100.0f, 5},  // sound again
    };
    for (const auto& step : steps) {
        for (int buffer = 0; buffer < 5; ++buffer) {
            capture().callbacks.level(TrackKind::mic, audiocapture::AudioLevel{step.mic, step.mic});
            capture().callbacks.level(TrackKind::system, audiocapture::AudioLevel{step.system, step.system});
            settle();
            clock.advance(100ms);
        }
        EXPECT_EQ(overlayLevel->count(), step.announced) << step.mic << " " << step.system;
        EXPECT_EQ(pageLevel->count(), step.announced) << step.mic << " " << step.system;
        if (step.mic == -90.0f) {
            EXPECT_EQ(overlay.level(), 0.0) << "silence is exactly nothing";
        }
    }
}

TEST_F(Capsules, TheSwitchBackButtonClearsTheNoteWithOrWithoutASession) {
    OverlayCapsuleState capsule;
    recorder().setMicrophoneNote(
        app::MicrophoneNote{app::MicrophoneNote::Kind::previousAvailable, "Headset"});
    EXPECT_EQ(capsule.noteKind(), "previousAvailable");
    capsule.switchBack();
    EXPECT_EQ(capsule.noteKind(), "");
    startRecording();
    recorder().setMicrophoneNote(
        app::MicrophoneNote{app::MicrophoneNote::Kind::previousAvailable, "Headset"});
    capsule.switchBack();
    EXPECT_TRUE(capture().switchedBack);
    EXPECT_EQ(capsule.noteKind(), "");
}

TEST_F(Capsules, ThePagesCapsuleStartsStopsOrRecordsTheDetectedMeeting) {
    RecordingCapsuleState capsule;
    EXPECT_EQ(capsule.label(), "Aufnahme starten");
    EXPECT_EQ(capsule.tip(), "Mikrofon und Meeting-Ton aufnehmen");
    QStringList recorded;
    pilot.hooks.recordDetected = [&](const QString& app) { recorded << app; };
    pilot.setHint("Zoom");
    EXPECT_EQ(capsule.label(), "Meeting aufnehmen");
    capsule.click();
    EXPECT_EQ(recorded, QStringList{"Zoom"}) << "the watcher records the detected meeting";
    EXPECT_EQ(recorder().phaseKind(), app::RecorderController::PhaseKind::idle);
    // What the capsule shows in each phase it passes through.
    QStringList seen;
    QObject::connect(&capsule, &RecorderFollower::changed, [&] {
        const QString line = capsule.label() + (capsule.enabled() ? "" : " (aus)");
        if (seen.isEmpty() || seen.last() != line) seen << line;
    });
    capsule.click();
    ASSERT_TRUE(waitForPhase(app::RecorderController::PhaseKind::recording));
    EXPECT_EQ(capsule.label(), "Stopp");
    EXPECT_EQ(capsule.tip(), "Aufnahme beenden");
    EXPECT_EQ(capsule.elapsed(), "00:00");
    pilot.setHint("Teams");
    capsule.click();
    EXPECT_EQ(recorded, QStringList{"Zoom"}) << "while recording the click stops";
    ASSERT_TRUE(waitForPhase(app::RecorderController::PhaseKind::idle));
    EXPECT_EQ(seen,
              (QStringList{"Startet … (aus)", "Stopp", "Wird abgeschlossen … (aus)", "Meeting aufnehmen"}));
}

TEST_F(Capsules, BannersFollowTheWatcherPermissionsAndPhase) {
    MeetingBannersState banners;
    EXPECT_FALSE(banners.permissionShown());
    QList<QUrl> opened;
    permissions.open = [&](const QUrl& url) { opened << url; };
    permissions.setItems({{"Mikrofon", "deine Beiträge aufnehmen", QUrl("settings://mic"), true, true},
                          {"Audioaufnahme", "den Ton der Meeting-App aufnehmen", {}, true, true}});
    EXPECT_EQ(banners.permissionText(),
              "Mikrofon ist nicht erlaubt. Ohne sie kann veskara_ nicht deine Beiträge aufnehmen.");
    banners.openPermissionSettings();
    EXPECT_EQ(opened, QList<QUrl>{QUrl("settings://mic")});
    permissions.setItems({{"Mikrofon", "x", {}, true, false},
                          {"Audioaufnahme", "den Ton der Meeting-App aufnehmen", {}, true, true}});
    EXPECT_FALSE(banners.permissionHasButton());

    QStringList ignored;
    pilot.hooks.ignore = [&](const QString& app) { ignored << app; };
    pilot.setHint("Zoom");
    EXPECT_TRUE(banners.detectedShown());
    EXPECT_EQ(banners.detectedTitle(), "Meeting in Zoom erkannt");
    EXPECT_EQ(banners.ignoreTip(),
              "Zoom startet künftig keine Erkennung mehr (rückgängig unter Einstellungen › Einrichtung)");
    recorder().toggle();
    EXPECT_TRUE(banners.detectedShown()) << "still shown while the recording starts";
    ASSERT_TRUE(waitForPhase(app::RecorderController::PhaseKind::recording));
    EXPECT_FALSE(banners.detectedShown());
    pilot.setSwitchOffer("Teams");
    EXPECT_TRUE(banners.switchShown());
    banners.declineSwitch();
    EXPECT_FALSE(banners.switchShown());
    stopRecording();
    banners.ignoreDetected();
    EXPECT_EQ(ignored, QStringList{"Zoom"});
    EXPECT_FALSE(banners.detectedShown());
}

TEST_F(Capsules, ThePageShowsTheSummarySwitchOnlyWithAnEarlierSummary) {
    LivePageState page;
    EXPECT_EQ(page.meta(), "Starte die Aufnahme, wenn das Meeting beginnt.");
    EXPECT_FALSE(page.hasSummary());
    page.setPage("summary");
    EXPECT_EQ(page.shownPage(), "notes");
    startRecording();
    EXPECT_EQ(page.providerText(), "· Soniox");
    page.setNotes("Agenda");
    EXPECT_EQ(recorder().meetingNotes(), "Agenda");
    const QUuid id = *recorder().currentMeetingID();
    clock.advance(11s); // shorter recordings are not kept
    stopRecording();
    recorder().closeResumeWindow(false);
    db().saveSummary("# Kurz\nAlles gut", std::nullopt, id, std::nullopt, clock);
    resumeMeeting(id);
    EXPECT_TRUE(page.hasSummary());
    EXPECT_EQ(page.shownPage(), "summary") << "the choice made earlier while the page lived";
    EXPECT_EQ(page.notes(), "Agenda");
}

} // namespace
