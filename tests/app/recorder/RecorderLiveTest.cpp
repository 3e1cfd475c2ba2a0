#include "RecorderFixture.h"
#include "Sql/ValueObservation.h"
#include "Storage/Reports/MeetingDiagnostics.h"

#include <QFile>

using namespace recordertest;
using namespace std::chrono_literals;
using livetranscription::TranscriptGap;

namespace {

std::vector<std::int16_t> block(std::size_t count) {
    return std::vector<std::int16_t>(count, 100);
}

} // namespace

TEST_F(RecorderTest, FinalsAreStoredAtMeetingTimeWithOneSpeakerRowPerTrackAndLabel) {
    storeKey("soniox", "key-1");
    startRecording();
    const QUuid id = *recorder().currentMeetingID();
    // The system track's first buffer of 100 ms arrives 220 ms after the start: offset 120.
    clock.advance(220ms);
    capture().callbacks.samples(TrackKind::system, block(1600));
    ScriptedTranscriber& mic = engine(TrackKind::mic);
    ScriptedTranscriber& system = engine(TrackKind::system);
    const auto a = mic.final(0, 400, "hallo", QString("1"));
    const auto b = mic.final(500, 900, "zweiter satz", QString("2"));
    const auto c = system.final(500, 900, "guten morgen", QString("1"));
    const auto d = system.final(1000, 1500, "wer spricht", QString("2"));
    const auto e = system.final(2000, 2500, "noch einmal", QString("1"));
    system.final(3000, 3100, "   "); // nothing to keep
    clock.advance(RecorderController::persistDelay);

    const QList<storage::Segment> rows = segments(id);
    ASSERT_EQ(rows.size(), 5);
    std::map<QUuid, storage::Segment> byId;
    for (const auto& row : rows)
        byId[row.id] = row;
    EXPECT_EQ(byId[c.id].startMs, 620);
    EXPECT_EQ(byId[c.id].endMs, 1020);
    EXPECT_EQ(byId[a.id].startMs, 0);
    EXPECT_EQ(byId[c.id].provider, "soniox");
    EXPECT_EQ(byId[c.id].trackKind, "system");
    EXPECT_EQ(byId[c.id].source, storage::Segment::Source::live);
    EXPECT_EQ(byId[a.id].speakerId, byId[b.id].speakerId) << "every microphone segment has the user's row";
    EXPECT_NE(byId[c.id].speakerId, byId[d.id].speakerId);
    EXPECT_EQ(byId[c.id].speakerId, byId[e.id].speakerId);
    EXPECT_EQ(recorder().transcriptModel()->rowCount(), 5);
    EXPECT_EQ(recorder().transcript().finals()[2].startMs, 620) << "the view shows the part's own time line";
}

TEST_F(RecorderTest, MicrophoneEchoStoredFirstIsMarkedWhenTheMeetingAudioArrives) {
    storeKey("soniox", "key-1");
    startRecording();
    const QUuid id = *recorder().currentMeetingID();
    const auto mic = engine(TrackKind::mic).final(1000, 2000, "wir fangen jetzt mit dem projekt an");
    clock.advance(RecorderController::persistDelay);
    ASSERT_EQ(segments(id).size(), 1);
    EXPECT_FALSE(segments(id)[0].isEcho);
    engine(TrackKind::system).final(1100, 2100, "wir fangen jetzt mit dem projekt an");
    clock.advance(RecorderController::persistDelay);
    // The transcript leaves echoes out; the row itself carries the mark.
    const auto echo = db().writer().read([&](sql::Connection& c) {
        return c.fetchValue<qint64>("SELECT isEcho FROM segment WHERE id = ?", sql::args(mic.id));
    });
    EXPECT_EQ(echo, 1);
}

// Every commit waits for the disk: the finals of a moment and their echo marks share one write,
// and the stop stores what is still waiting before the meeting's file is written.
TEST_F(RecorderTest, FinalsOfAMomentAreStoredInOneWrite) {
    storeKey("soniox", "key-1");
    startRecording();
    const QUuid id = *recorder().currentMeetingID();
    // One delivery per commit that touches the segments (the first is the state at the start).
    std::vector<qint64> commits;
    const auto observation = sql::observe<qint64>(
        database->sharedWriter(),
        [](sql::Connection& c) {
            return c.fetchValue<qint64>("SELECT count(*) + coalesce(sum(isEcho), 0) FROM segment").value_or(-1);
        },
        sql::Scheduler::immediate(), [&](const qint64& value) { commits.push_back(value); },
        [](std::exception_ptr) { ADD_FAILURE() << "the observation failed"; });
    ASSERT_EQ(commits, std::vector<qint64>{0});

    ScriptedTranscriber& mic = engine(TrackKind::mic);
    ScriptedTranscriber& system = engine(TrackKind::system);
    mic.final(1000, 2000, "wir fangen jetzt mit dem projekt an");
    system.final(1100, 2100, "wir fangen jetzt mit dem projekt an"); // marks the microphone's as echo
    system.final(2200, 2600, "gut");
    clock.advance(RecorderController::persistDelay - 1ms);
    EXPECT_EQ(commits.size(), 1u) << "nothing before the moment is over";
    clock.advance(1ms);
    // Three rows and one echo mark, in one write.
    EXPECT_EQ(commits, (std::vector<qint64>{0, 4}));

    system.final(3000, 3500, "noch etwas");
    mic.final(3100, 3600, "ja");
    clock.advance(20s);
    EXPECT_EQ(commits, (std::vector<qint64>{0, 4, 6}));
    system.final(25000, 25500, "zum schluss");
    stopRecording();
    EXPECT_EQ(commits, (std::vector<qint64>{0, 4, 6, 7})) << "stored at the stop";
    const auto mirrorPath = db().meeting(id)->mirrorPath;
    ASSERT_TRUE(mirrorPath);
    QFile mirrored(*mirrorPath);
    ASSERT_TRUE(mirrored.open(QIODevice::ReadOnly));
    EXPECT_TRUE(mirrored.readAll().contains("zum schluss")) << "the file has the last final";
}

TEST_F(RecorderTest, LiveGapsOfThreeSecondsAreAnnouncedAndLeaveTheListAtTheStop) {
    storeKey("soniox", "key-1");
    startRecording();
    const QUuid id = *recorder().currentMeetingID();
    engine(TrackKind::system).say(TranscriptGap{1000, 3999});
    EXPECT_TRUE(recorder().messages().isEmpty());
    EXPECT_EQ(db().diagnostics(id)->liveGapCount, 0);
    EXPECT_EQ(recorder().transcript().gaps().size(), 1u);
    capture().callbacks.event(TrackKind::mic, "Gerät gewechselt");
    settle();
    engine(TrackKind::system).say(TranscriptGap{0, 3000});
    engine(TrackKind::system).say(TranscriptGap{0, 3000});
    const QString notice = "Meeting-Ton: Live-Transkript fehlt für 3 s. Die Aufnahme ist vollständig.";
    EXPECT_EQ(recorder().messages(), (QStringList{"Mikrofon: Gerät gewechselt", notice, notice}));
    EXPECT_EQ(db().diagnostics(id)->liveGapCount, 2);
    EXPECT_EQ(db().diagnostics(id)->liveGapMs, 6000);
    clock.advance(20s);
    stopRecording();
    EXPECT_EQ(recorder().messages(), QStringList{"Mikrofon: Gerät gewechselt"});
}

TEST_F(RecorderTest, CaptureGapBecomesAGapRowAtItsPlaceInTheMeeting) {
    startRecording();
    const QUuid id = *recorder().currentMeetingID();
    capture().callbacks.gap(TrackKind::mic, 12.3456, 2.9);
    settle();
    const auto rows = segments(id);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].startMs, 12345);
    EXPECT_EQ(rows[0].endMs, 12345 + 2900);
    EXPECT_EQ(rows[0].provider, "gap");
    EXPECT_EQ(rows[0].text, "[Mikrofon gewechselt, 3 s]");
}

// The relay refusing for its quota, or because its speech service is away, moves the track to the
// device; a refusal of the user's own key does not.
TEST_F(RecorderTest, RelayRefusalsMoveTheTrackToTheDevice) {
    struct Case {
        QString failure;
        bool relay;
        bool fallsBack;
    };
    for (const Case& c :
         {Case{"Soniox: HTTP 429 fair_use_limit", true, true},
          Case{"Soniox: HTTP 503 stt_unavailable", true, true}, Case{"Soniox: stt_unavailable", true, true},
          Case{"Soniox: HTTP 429 fair_use_limit", false, false}, Case{"Soniox: HTTP 401", true, false}}) {
        SCOPED_TRACE(c.failure.toStdString() + (c.relay ? " (relay)" : " (own key)"));
        recorder_.reset();
        settings_.reset();
        made.clear();
        secrets = std::make_shared<testsupport::ScriptedSecretBackend>();
        keychain = std::make_shared<storage::Keychain>(secrets);
        if (c.relay)
            signIn();
        else
            storeKey("soniox", "key-1");
        startRecording();
        ScriptedTranscriber& mic = engine(TrackKind::mic);
        mic.status(LiveConnectionStatus::failed(c.failure));
        engine(TrackKind::system).status(LiveConnectionStatus::failed(c.failure));
        if (c.fallsBack) {
            EXPECT_EQ(recorder().messages(), QStringList{"Heute auf dem Gerät erkannt"});
            EXPECT_FALSE(recorder().liveStatus().contains(TrackKind::mic));
            EXPECT_EQ(engine(TrackKind::mic).kind, "apple");
            EXPECT_EQ(engine(TrackKind::system).kind, "apple");
            settle();
            EXPECT_TRUE(mic.finishCalled);
            EXPECT_EQ(recorder().languageBadge(), "DE");
        } else {
            EXPECT_EQ(engine(TrackKind::mic).kind, c.relay ? "zenth" : "soniox");
            EXPECT_EQ(recorder().liveStatus().at(TrackKind::mic), LiveConnectionStatus::failed(c.failure));
            EXPECT_TRUE(recorder().messages().isEmpty());
        }
        clock.advance(20s);
        stopRecording();
    }
}

// Without the on-device model and with PocketSphinx lacking German, a refused relay keeps its
// failure on the page instead of starting a recogniser that cannot write German.
TEST_F(RecorderTest, NoFallbackToPocketSphinxWithoutAModelForTheLanguage) {
    signIn();
    appleLocales = [] { return QStringList{"en-US"}; };
    startRecording();
    const auto refused = LiveConnectionStatus::failed("Soniox: HTTP 429 fair_use_limit");
    engine(TrackKind::system).status(refused);
    EXPECT_EQ(engine(TrackKind::system).kind, "zenth");
    EXPECT_EQ(recorder().liveStatus().at(TrackKind::system), refused);
    EXPECT_TRUE(recorder().messages().isEmpty());
    clock.advance(20s);
    stopRecording();
}

TEST_F(RecorderTest, FallbackTakesTheOnDeviceModelWhenInstalled) {
    signIn();
    localInstalled = true;
    startRecording();
    const QUuid id = *recorder().currentMeetingID();
    engine(TrackKind::system).status(LiveConnectionStatus::failed("Soniox: HTTP 429 fair_use_limit"));
    ASSERT_EQ(engine(TrackKind::system).kind, "local");
    EXPECT_FALSE(recorder().liveUsesApple());
    engine(TrackKind::system).final(0, 500, "weiter auf dem gerät");
    clock.advance(RecorderController::persistDelay);
    EXPECT_EQ(segments(id)[0].provider, "soniox") << "the recording keeps its provider";
}

// The live cost counts the audio that reached the service: a track that never connected costs
// nothing, and what a track reported as not transcribed is not charged.
TEST_F(RecorderTest, LiveCostIsBookedForTheAudioThatStreamed) {
    storeKey("soniox", "key-1");
    startRecording();
    const QUuid id = *recorder().currentMeetingID();
    engine(TrackKind::mic).status(LiveConnectionStatus::connected());
    engine(TrackKind::system).status(LiveConnectionStatus::failed("Soniox: HTTP 401"));
    const auto second = block(16000);
    for (int i = 0; i < 60; ++i) {
        capture().callbacks.samples(TrackKind::mic, second);
        capture().callbacks.samples(TrackKind::system, second);
    }
    engine(TrackKind::mic).say(TranscriptGap{10'000, 15'000});
    clock.advance(60s);
    stopRecording();
    const QList<storage::UsageRecord> usage = db().usageRecords();
    ASSERT_EQ(usage.size(), 1);
    EXPECT_DOUBLE_EQ(usage[0].quantity, 55.0);
    EXPECT_NEAR(usage[0].costUSD, 0.12 * 55.0 / 3600.0, 1e-12);
    EXPECT_EQ(usage[0].provider, "soniox");
    EXPECT_EQ(usage[0].kind, storage::UsageRecord::Kind::live);
    EXPECT_EQ(usage[0].meetingId, id);
}

TEST_F(RecorderTest, LiveCostOfAHalfHourOnBothTracks) {
    storeKey("soniox", "key-1");
    startRecording();
    for (TrackKind track : audiocapture::allTrackKinds)
        engine(track).status(LiveConnectionStatus::connected());
    const auto minute = block(16000 * 60);
    for (int i = 0; i < 30; ++i)
        for (TrackKind track : audiocapture::allTrackKinds)
            capture().callbacks.samples(track, minute);
    clock.advance(30min);
    stopRecording();
    ASSERT_EQ(db().usageRecords().size(), 1);
    EXPECT_DOUBLE_EQ(db().usageRecords()[0].quantity, 3600.0);
    EXPECT_NEAR(db().usageRecords()[0].costUSD, 0.12, 1e-12);
}

TEST_F(RecorderTest, RelayAndDeviceEnginesBookNoCost) {
    signIn();
    startRecording();
    for (TrackKind track : audiocapture::allTrackKinds)
        engine(track).status(LiveConnectionStatus::connected());
    capture().callbacks.samples(TrackKind::mic, block(16000));
    clock.advance(30s);
    stopRecording();
    EXPECT_TRUE(db().usageRecords().isEmpty());
}

// A recogniser that starts while the recording runs hears the tracks from where they are then:
// its times count from its first sample, so its lines lie on the meeting's time line (the bridged
// silence of a sound-server outage included), in the library and in the live column alike.
TEST_F(RecorderTest, ARecogniserStartedDuringTheRecordingStampsItsLinesOnTheMeetingsTimeLine) {
    struct Case {
        const char* how;
        std::function<void()> prepare;
        std::function<void()> startOne; // starts a new recogniser on the meeting track
    };
    const std::vector<Case> cases{
        {"fallback to the device", [this] { signIn(); },
         [this] {
             engine(TrackKind::system).status(LiveConnectionStatus::failed("Soniox: HTTP 429 fair_use_limit"));
         }},
        {"language switch",
         [this] {
             appleLocales = [] { return QStringList{"en-US"}; };
             settings().setLiveProvider(TranscriptionProvider::apple);
             settings().setAppleLanguage("de");
         },
         [this] { recorder().toggleAppleLanguage(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        recorder_.reset();
        settings_.reset();
        made.clear();
        secrets = std::make_shared<testsupport::ScriptedSecretBackend>();
        keychain = std::make_shared<storage::Keychain>(secrets);
        c.prepare();
        startRecording();
        const QUuid id = *recorder().currentMeetingID();
        // 10 s of audio, 2 s bridged after an outage, 1 s more: the meeting is at 13 s.
        for (int i = 0; i < 100; ++i)
            capture().callbacks.samples(TrackKind::system, block(1600));
        capture().callbacks.gap(TrackKind::system, 10.0, 2.0);
        for (int i = 0; i < 10; ++i)
            capture().callbacks.samples(TrackKind::system, block(1600));
        const std::size_t before = engines(TrackKind::system).size();
        c.startOne();
        settle();
        ASSERT_EQ(engines(TrackKind::system).size(), before + 1);
        for (int i = 0; i < 30; ++i)
            capture().callbacks.samples(TrackKind::system, block(1600));
        engine(TrackKind::system).final(1500, 2400, "thank you very much");
        clock.advance(RecorderController::persistDelay);
        QList<storage::Segment> lines;
        for (const storage::Segment& row : segments(id))
            if (row.text == "thank you very much") lines.append(row);
        ASSERT_EQ(lines.size(), 1);
        EXPECT_EQ(lines[0].startMs, 14'500);
        EXPECT_EQ(lines[0].endMs, 15'400);
        LiveTranscriptModel* shown = recorder().transcriptModel();
        ASSERT_EQ(shown->rowCount(), 1);
        EXPECT_EQ(shown->data(shown->index(0), LiveTranscriptModel::StartMsRole).toLongLong(), 14'500);
        clock.advance(20s);
        stopRecording();
    }
}

// A recogniser that runs on through outages never hears the silence bridged for them: each of its
// lines is moved by the gaps before it, so every line stays on the meeting's time line, in the
// library and in the live column alike.
TEST_F(RecorderTest, ARecogniserRunningThroughOutagesKeepsItsLinesOnTheMeetingsTimeLine) {
    storeKey("soniox", "key-1");
    startRecording();
    const QUuid id = *recorder().currentMeetingID();
    const auto feed = [this](int blocks) {
        for (int i = 0; i < blocks; ++i)
            capture().callbacks.samples(TrackKind::system, block(1600));
    };
    feed(100); // 10 s heard
    capture().callbacks.gap(TrackKind::system, 10.0, 2.0);
    feed(50); // 5 s more, up to 17 s of the track
    capture().callbacks.gap(TrackKind::system, 17.0, 3.0);
    feed(30);
    // Its own times: what it heard, without the bridged silence.
    engine(TrackKind::system).final(4000, 5000, "vorher");
    engine(TrackKind::system).final(12000, 13000, "dazwischen");
    engine(TrackKind::system).final(16000, 17000, "danach");
    clock.advance(RecorderController::persistDelay);
    std::map<QString, qint64> starts;
    for (const storage::Segment& row : segments(id))
        starts[row.text] = row.startMs;
    EXPECT_EQ(starts["vorher"], 4'000);
    EXPECT_EQ(starts["dazwischen"], 14'000);
    EXPECT_EQ(starts["danach"], 21'000);
    LiveTranscriptModel* shown = recorder().transcriptModel();
    ASSERT_EQ(shown->rowCount(), 3);
    EXPECT_EQ(shown->data(shown->index(2), LiveTranscriptModel::StartMsRole).toLongLong(), 21'000);
    clock.advance(20s);
    stopRecording();
}
