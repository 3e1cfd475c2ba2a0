#include "RecorderFixture.h"

using namespace recordertest;
using namespace std::chrono_literals;
using audiocapture::AudioLevel;
using audiocapture::MicrophoneStatus;

TEST_F(RecorderTest, MeetingAudioAboveMinus70DecibelsConfirmsTheCapture) {
    startRecording();
    int announced = 0;
    QObject::connect(&recorder(), &RecorderController::meetingAudioConfirmed, [&] { ++announced; });
    for (const auto& [track, rms, confirms] :
         std::vector<std::tuple<TrackKind, float, bool>>{{TrackKind::system, -70.0f, false},
                                                         {TrackKind::mic, -10.0f, false},
                                                         {TrackKind::system, -69.9f, true}}) {
        capture().callbacks.level(track, AudioLevel{rms, rms});
        settle();
        EXPECT_EQ(recorder().levels().at(track).rms, rms);
        EXPECT_EQ(defaults->value("systemAudioConfirmed").toBool(), confirms) << rms;
        // The permission row reads the setting again when told.
        EXPECT_EQ(announced, confirms ? 1 : 0) << rms;
        clock.advance(RecorderController::levelInterval);
    }
    capture().callbacks.level(TrackKind::system, AudioLevel{-20.0f, -20.0f});
    settle();
    clock.advance(RecorderController::levelInterval);
    EXPECT_EQ(announced, 1) << "told once, not on every loud buffer";
}

// The capture threads wake the main thread once, then the main thread collects every 100 ms
// while levels keep coming: each track's latest level, and the loudest since the last collection
// for the silence watch and the meeting-audio confirmation.
TEST_F(RecorderTest, LevelsAreCollectedEveryHundredMillisecondsWithTheLoudestInBetween) {
    LevelMailbox mailbox;
    EXPECT_TRUE(mailbox.put(TrackKind::mic, AudioLevel{-20.0f, -10.0f})) << "the first report wakes";
    EXPECT_FALSE(mailbox.put(TrackKind::mic, AudioLevel{-50.0f, -40.0f}));
    EXPECT_FALSE(mailbox.put(TrackKind::system, AudioLevel{-80.0f, -70.0f}));
    auto waiting = mailbox.collect();
    ASSERT_EQ(waiting.size(), 2u);
    EXPECT_EQ(waiting.at(TrackKind::mic).latest, (AudioLevel{-50.0f, -40.0f}));
    EXPECT_EQ(waiting.at(TrackKind::mic).loudestRms, -20.0f);
    EXPECT_FALSE(mailbox.put(TrackKind::mic, AudioLevel{-30.0f, -20.0f})) << "the main thread comes back";
    EXPECT_EQ(mailbox.collect().size(), 1u);
    EXPECT_TRUE(mailbox.collect().empty());
    EXPECT_TRUE(mailbox.put(TrackKind::mic, AudioLevel{-30.0f, -20.0f})) << "after a quiet spell it wakes again";

    startRecording();
    int changes = 0;
    QObject::connect(&recorder(), &RecorderController::levelsChanged, [&] { ++changes; });
    capture().callbacks.level(TrackKind::mic, AudioLevel{-20.0f, -10.0f});
    settle();
    EXPECT_EQ(recorder().levels().at(TrackKind::mic).rms, -20.0f);
    // Loud meeting audio, then quiet, within one collection.
    capture().callbacks.level(TrackKind::system, AudioLevel{-40.0f, -30.0f});
    capture().callbacks.level(TrackKind::system, AudioLevel{-120.0f, -110.0f});
    capture().callbacks.level(TrackKind::mic, AudioLevel{-25.0f, -15.0f});
    settle();
    EXPECT_FALSE(recorder().levels().contains(TrackKind::system)) << "waits for the collection";
    clock.advance(RecorderController::levelInterval);
    EXPECT_EQ(recorder().levels().at(TrackKind::system).rms, -120.0f);
    EXPECT_EQ(recorder().levels().at(TrackKind::mic).rms, -25.0f);
    EXPECT_TRUE(defaults->value("systemAudioConfirmed").toBool()) << "the loud buffer counts";
    EXPECT_EQ(changes, 3);
    // The loud buffer was sound: 20 s after the start the meeting side is not silent.
    clock.advance(20s);
    EXPECT_TRUE(recorder().silentTracks().empty());
    clock.advance(1s);
    EXPECT_EQ(recorder().silentTracks(), (std::set<TrackKind>{TrackKind::mic, TrackKind::system}));
}

// A level that would look the same on the waveforms is not handed to the views: a steady tone
// that wobbles by a tenth of a decibel, or noise below the shown range, announces nothing, while
// the silence watch still hears it on the ticker's rounds.
TEST_F(RecorderTest, ALevelThatWouldLookTheSameIsNotAnnouncedButStillCountsAsSound) {
    startRecording();
    int changes = 0;
    QObject::connect(&recorder(), &RecorderController::levelsChanged, [&] { ++changes; });
    const struct {
        float mic;
        int announced; // levelsChanged after the step, counted from the start
    } steps[] = {
        {-20.0f, 1},  // the first level
        {-20.1f, 1},  // a wobble
        {-19.9f, 1},  //
        {-20.2f, 1},  // wobbles are measured against the level last announced: they never add up
        {-19.0f, 2},  // a decibel shows
        {-61.0f, 3},  // into the silent range shows
        {-75.0f, 3},  // silence looks like silence
        {-160.0f, 3}, //
        {-59.9f, 4},  // out of it shows, however little
    };
    for (const auto& step : steps) {
        // Ten buffers a second for two seconds.
        for (int buffer = 0; buffer < 20; ++buffer) {
            capture().callbacks.level(TrackKind::mic, AudioLevel{step.mic, step.mic});
            settle();
            clock.advance(RecorderController::levelInterval);
        }
        EXPECT_EQ(changes, step.announced) << step.mic;
        EXPECT_EQ(recorder().levels().at(TrackKind::mic).rms, step.mic) << "kept, announced or not";
    }
    // A steady tone for half a minute: never announced again, never silent.
    for (int buffer = 0; buffer < 300; ++buffer) {
        capture().callbacks.level(TrackKind::mic, AudioLevel{-59.9f, -50.0f});
        capture().callbacks.level(TrackKind::system, AudioLevel{-30.0f, -20.0f});
        settle();
        clock.advance(RecorderController::levelInterval);
    }
    EXPECT_EQ(changes, 5) << "the meeting side's first level only";
    EXPECT_TRUE(recorder().silentTracks().empty());
    EXPECT_TRUE(defaults->value("systemAudioConfirmed").toBool());
}

TEST_F(RecorderTest, TrackWithoutSoundForTwentySecondsIsSilentUntilSoundReturns) {
    startRecording();
    capture().callbacks.level(TrackKind::mic, AudioLevel{-20.0f, -10.0f});
    settle();
    clock.advance(19'500ms);
    capture().callbacks.level(TrackKind::mic, AudioLevel{-20.0f, -10.0f});
    capture().callbacks.level(TrackKind::system, AudioLevel{-90.0f, -80.0f}); // not above the threshold
    settle();
    clock.advance(500ms); // 20.0 s: not yet
    EXPECT_TRUE(recorder().silentTracks().empty());
    clock.advance(500ms);
    EXPECT_EQ(recorder().silentTracks(), std::set<TrackKind>{TrackKind::system});
    capture().callbacks.level(TrackKind::system, AudioLevel{-89.9f, -80.0f});
    settle();
    clock.advance(500ms);
    EXPECT_TRUE(recorder().silentTracks().empty());
    EXPECT_EQ(recorder().elapsedMs(), 21'000);
}

TEST_F(RecorderTest, FailedTrackIsNeverReportedSilent) {
    recorder();
    scripts.push_back(std::make_shared<CaptureScript>());
    scripts.back()->failures = {{TrackKind::system, "Kein Ausgabegerät"}};
    startRecording();
    clock.advance(30s);
    EXPECT_EQ(recorder().silentTracks(), std::set<TrackKind>{TrackKind::mic});
}

TEST_F(RecorderTest, DriftBeyondThreeSecondsIsReportedInWholeSeconds) {
    startRecording();
    capture().drift = {{TrackKind::mic, 3.0}, {TrackKind::system, -3.5}};
    clock.advance(500ms);
    EXPECT_EQ(recorder().driftingTracks(), (std::map<TrackKind, int>{{TrackKind::system, -4}}));
    capture().drift = {{TrackKind::mic, 3.4}, {TrackKind::system, 3.5}};
    clock.advance(500ms);
    EXPECT_EQ(recorder().driftingTracks(),
              (std::map<TrackKind, int>{{TrackKind::mic, 3}, {TrackKind::system, 4}}));
    capture().drift = {{TrackKind::mic, -3.0}};
    clock.advance(500ms);
    EXPECT_TRUE(recorder().driftingTracks().empty());
}

TEST_F(RecorderTest, MicrophoneSwitchNoticeGoesTwelveSecondsAfterTheLastSwitch) {
    startRecording();
    capture().callbacks.microphone(MicrophoneStatus::switched("A", std::nullopt));
    settle();
    clock.advance(5s);
    capture().callbacks.microphone(MicrophoneStatus::switched("B", QString("A")));
    settle();
    clock.advance(7s);
    ASSERT_TRUE(recorder().microphoneNote());
    EXPECT_EQ(recorder().microphoneNote()->device, "B");
    clock.advance(5s);
    EXPECT_FALSE(recorder().microphoneNote());

    capture().callbacks.microphone(MicrophoneStatus::noSound());
    capture().callbacks.microphone(MicrophoneStatus::running(QString("B")));
    settle();
    EXPECT_FALSE(recorder().microphoneNote());
    capture().callbacks.microphone(MicrophoneStatus::previousAvailable("A"));
    capture().callbacks.microphone(MicrophoneStatus::running(QString("B")));
    settle();
    EXPECT_EQ(recorder().microphoneNote(), (MicrophoneNote{MicrophoneNote::Kind::previousAvailable, "A"}));
    recorder().switchMicrophoneBack();
    EXPECT_TRUE(capture().switchedBack);
    EXPECT_FALSE(recorder().microphoneNote());
}

TEST_F(RecorderTest, StopEndsTheHealthPictureAndTheTicker) {
    startRecording();
    capture().callbacks.level(TrackKind::mic, AudioLevel{-20.0f, -10.0f});
    settle();
    clock.advance(25s);
    ASSERT_FALSE(recorder().silentTracks().empty());
    stopRecording();
    EXPECT_TRUE(recorder().levels().empty());
    EXPECT_TRUE(recorder().silentTracks().empty());
    const QDateTime last = recorder().now();
    capture().callbacks.level(TrackKind::mic, AudioLevel{-20.0f, -10.0f});
    settle();
    clock.advance(5s);
    EXPECT_EQ(recorder().now(), last);
    EXPECT_TRUE(recorder().levels().empty());
}

// The silence is counted as long as it lasts, not left at the twenty seconds that made it one.
TEST_F(RecorderTest, ASilentTrackCountsHowLongItHasBeenSilent) {
    startRecording();
    clock.advance(15s);
    capture().callbacks.level(TrackKind::mic, AudioLevel{-20.0f, -10.0f});
    settle();
    clock.advance(6s);
    EXPECT_EQ(recorder().silentSeconds(), (std::map<TrackKind, int>{{TrackKind::system, 21}}));
    capture().callbacks.level(TrackKind::mic, AudioLevel{-20.0f, -10.0f});
    settle();
    int told = 0;
    QObject::connect(&recorder(), &RecorderController::silentTracksChanged, [&] { ++told; });
    clock.advance(10min);
    EXPECT_EQ(recorder().silentSeconds().at(TrackKind::system), 621);
    EXPECT_GT(told, 0);
    EXPECT_EQ(recorder().silentSeconds().at(TrackKind::mic), 600);
}
