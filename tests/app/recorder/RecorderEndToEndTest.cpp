#include "AudioTools.h"
#include "LiveTranscription/BeastSocketFactory.h"
#include "LiveTranscription/SonioxWire.h"
#include "LiveTranscription/StreamingLiveTranscriber.h"
#include "RecorderFixture.h"
#include "SpeechFramework/AppleSpeechTranscriber.h"
#include "SpokenAudio.h"
#include "TestEnvironment.h"
#include "TranscriberFixture.h"
#include "WireServer.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <csignal>
#include <iostream>
#include <sys/types.h>

using namespace recordertest;
using namespace std::chrono_literals;
using Phase = RecorderController::PhaseKind;

namespace {

const QStringList meetingSide{
    "module-null-sink sink_name=speakers rate=48000 sink_properties=device.description=Lautsprecher"};
const QStringList microphone = audiotest::realTimeMicrophone("micA", 1000);

// 16 kHz mono samples as a WAV file, for paplay.
void writeWave(const QString& path, const std::vector<std::int16_t>& samples) {
    QByteArray data(reinterpret_cast<const char*>(samples.data()), qsizetype(samples.size() * 2));
    QByteArray header;
    const auto u32 = [&](quint32 v) {
        for (int i = 0; i < 4; ++i)
            header.append(char((v >> (8 * i)) & 0xFF));
    };
    const auto u16 = [&](quint16 v) {
        header.append(char(v & 0xFF));
        header.append(char(v >> 8));
    };
    header.append("RIFF");
    u32(36 + quint32(data.size()));
    header.append("WAVEfmt ");
    u32(16), u16(1), u16(1), u32(16000), u32(32000), u16(2), u16(16);
    header.append("data");
    u32(quint32(data.size()));
    testsupport::writeFile(path, header + data);
}

class EndToEndTest : public RecorderTest {
protected:
    void SetUp() override {
        if (const QString tool =
                audiotest::missing({"pulseaudio", "pactl", "paplay", "ffprobe", "espeak-ng", "sox"});
            !tool.isEmpty())
            GTEST_SKIP() << tool.toStdString() << " is not installed (./dev test installs it)";
        QString error;
        ASSERT_TRUE(sound.start(meetingSide + microphone, &error)) << error.toStdString();
        sound.pactl({"set-default-source", "micA"});
        realCapture = true;
    }

    // Waits until the recorder's clock has a new pending call beyond `baseline` (the session
    // planning its next try after the server went away).
    bool waitForRetry(int baseline) {
        return testsupport::processEventsUntil([&] { return clock.pendingCount() > baseline; });
    }

    // The audio a track's file holds, in ms.
    qint64 heldMs(const QUuid& id, TrackKind kind) {
        return (QFileInfo(store.fileURL(id, kind)).size() - 68) / 32;
    }
    // Waits until the meeting track holds as much as real time passed from `began` (before the
    // recording started) to now: the track began after that and keeps pace with the sound server,
    // so whatever was played up to now is on it and has reached the recogniser.
    bool waitForTheTrackToCatchUp(const QUuid& id, std::chrono::steady_clock::time_point began) {
        const auto passed =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began);
        return testsupport::processEventsUntil([&] { return heldMs(id, TrackKind::system) > passed.count(); },
                                               120000);
    }

    // Where the first sound of the stored meeting track lies on the meeting's time line (the output
    // plays nothing else): the track's start offset plus the onset within its file.
    std::optional<qint64> firstSoundOnTheMeetingTrack(const QUuid& id) {
        const auto track = audiotest::decode(store.fileURL(id, TrackKind::system));
        const auto onset =
            std::find_if(track.begin(), track.end(), [](std::int16_t s) { return std::abs(s) > 1000; });
        const auto document = db().meetingDocument(id);
        if (onset == track.end() || !document) return std::nullopt;
        qint64 offset = 0;
        for (const auto& stored : document->tracks)
            if (stored.kind == "system") offset = stored.startOffsetMs.value_or(0);
        return offset + qint64(onset - track.begin()) / 16;
    }

    QList<storage::Segment> rows(const QUuid& id, const QString& provider) {
        QList<storage::Segment> found;
        for (const auto& segment : segments(id))
            if (segment.provider == provider) found.append(segment);
        return found;
    }

    audiotest::PulseServer sound;
};

} // namespace

// Soniox against the speech-service stand-in: both tracks stream, the service's finals land at
// their meeting times, the sound server goes away and comes back (a gap row on each track), and
// the stop leaves an ended manifest and a finished meeting with its two tracks.
TEST_F(EndToEndTest, SonioxMeetingIsStoredAsItArrives) {
    livetest::WireServer server;
    QString error;
    ASSERT_TRUE(server.start(&error)) << error.toStdString();
    server.setDefault({{"confirm", true}});
    TranscriptionSettings::Engines engines;
    engines.soniox = [&](TrackKind track, const QString& key, bool, const QStringList& terms,
                         const QStringList& languages) -> std::unique_ptr<LiveTranscriber> {
        // The direct wire's host is fixed: the same wire, pointed at the stand-in.
        auto wire = std::make_shared<livetranscription::SonioxWire>(
            false, track == TrackKind::system, terms,
            livetranscription::SonioxProxy{server.url(), QStringLiteral("Bearer ") + key}, languages,
            nullptr);
        return std::make_unique<livetranscription::StreamingLiveTranscriber>(
            track, wire, QString(),
            std::make_shared<livetranscription::BeastSocketFactory>(
                livetranscription::BeastSocketFactory::forLoopbackTests(clock)),
            livetranscription::StreamingLiveTranscriber::defaultBackoff, 120,
            livetranscription::StreamingLiveTranscriber::defaultFinishTimeout, clock);
    };
    realEngines = engines;
    storeKey("soniox", "key-1");
    startRecording();
    const QUuid id = *recorder().currentMeetingID();
    ASSERT_TRUE(server.waitForConnections(2));
    ASSERT_TRUE(server.waitForSamples(0, 8000));
    ASSERT_TRUE(server.waitForSamples(1, 8000));
    const bool firstIsSystem =
        server.connection(0).value("opening").toString().contains("\"enable_speaker_diarization\":true");
    const int systemConnection = firstIsSystem ? 0 : 1;
    const int micConnection = 1 - systemConnection;
    EXPECT_EQ(server.connection(micConnection).value("headers").toObject().value("authorization").toString(),
              "Bearer key-1");

    server.send(systemConnection, livetest::finalTokens(400, 1300, "guten morgen zusammen"));
    server.send(micConnection, livetest::finalTokens(1500, 2100, "hallo"));
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return recorder().transcript().finals().size() == 2; }));
    // Stored together once the moment is over.
    clock.advance(RecorderController::persistDelay);
    ASSERT_EQ(rows(id, "soniox").size(), 2);

    // The sound server goes away for two seconds of the recorder's clock.
    const int baseline = clock.pendingCount();
    sound.kill();
    ASSERT_TRUE(waitForRetry(baseline));
    clock.advance(1s);
    ASSERT_TRUE(sound.restart(&error)) << error.toStdString();
    sound.pactl({"set-default-source", "micA"});
    clock.advance(1s);
    // The reconnection ends on the sound server's own time; on a busy machine after the advance,
    // so the recorder's clock goes on running while we wait (3 s at most).
    int steps = 0;
    ASSERT_TRUE(testsupport::processEventsUntil(
        [&] {
            if (rows(id, "gap").size() == 2) return true;
            if (steps < 30) {
                ++steps;
                clock.advance(100ms);
            }
            return false;
        },
        30000));
    ASSERT_TRUE(server.waitForSamples(systemConnection,
                                      server.connection(systemConnection).value("samples").toInt() + 8000));
    clock.advance(10s);
    stopRecording();

    const auto document = db().meetingDocument(id);
    ASSERT_TRUE(document);
    EXPECT_EQ(document->meeting.status, storage::Meeting::Status::finished);
    ASSERT_EQ(document->tracks.size(), 2);
    for (const auto& track : document->tracks)
        EXPECT_GT(track.durationMs.value_or(0), 2000) << track.kind.toStdString();
    std::map<QString, storage::Segment> spoken;
    for (const auto& segment : rows(id, "soniox"))
        spoken[segment.trackKind] = segment;
    EXPECT_EQ(spoken["system"].startMs, 400);
    EXPECT_EQ(spoken["system"].endMs, 1300);
    EXPECT_EQ(spoken["system"].text, "guten morgen zusammen");
    EXPECT_EQ(spoken["mic"].startMs, 1500);
    EXPECT_EQ(spoken["mic"].text, "hallo");
    QStringList gapTexts;
    for (const auto& gap : rows(id, "gap"))
        gapTexts.append(gap.text);
    gapTexts.sort();
    EXPECT_EQ(gapTexts, (QStringList{"[Meeting-Ton unterbrochen, 2 s]", "[Mikrofon gewechselt, 2 s]"}));
    const RecordingManifest manifest = store.load(id);
    EXPECT_EQ(manifest.state, RecordingManifest::State::finished);
    EXPECT_EQ(manifest.endedAt, document->meeting.endedAt);
    EXPECT_TRUE(server.connection(systemConnection).value("end_of_audio").toBool());
    ASSERT_EQ(db().usageRecords().size(), 1);
    EXPECT_GT(db().usageRecords()[0].quantity, 2.0);
}

// The on-device recogniser hears the meeting side: espeak-ng speech played into the output.
TEST_F(EndToEndTest, OnDeviceRecogniserTranscribesTheMeetingAudio) {
    const speechtest::SpokenAudio audio = speechtest::SpokenAudio::make(
        dir.path(), {"please call me back tomorrow morning", "thank you very much"});
    ASSERT_FALSE(audio.samples.empty());
    writeWave(dir.file("speech.wav"), audio.samples);
    realEngines = TranscriptionSettings::defaultEngines();
    defaults->setValue("liveProvider", "apple");
    defaults->setValue("appleLanguage", "en");
    const auto began = std::chrono::steady_clock::now();
    startRecording();
    const QUuid id = *recorder().currentMeetingID();
    QProcess player;
    player.start("paplay", {"--device=speakers", dir.file("speech.wav")});
    ASSERT_TRUE(player.waitForStarted());
    ASSERT_TRUE(
        testsupport::processEventsUntil([&] { return player.state() == QProcess::NotRunning; }, 120000));
    ASSERT_TRUE(waitForTheTrackToCatchUp(id, began));
    clock.advance(15s);
    stopRecording();

    const auto heard = rows(id, "apple");
    QList<storage::Segment> system;
    for (const auto& segment : heard)
        if (segment.trackKind == "system") system.append(segment);
    ASSERT_FALSE(system.isEmpty());
    QString text;
    for (const auto& segment : system)
        text += segment.text + ' ';
    EXPECT_TRUE(text.contains("morning") || text.contains("thank") || text.contains("call"))
        << text.toStdString();
    // The first words lie where they begin on the stored track, within a second.
    const auto spoken = firstSoundOnTheMeetingTrack(id);
    ASSERT_TRUE(spoken);
    EXPECT_NEAR(double(system.first().startMs), double(*spoken), 1000.0);
    EXPECT_EQ(db().meeting(id)->liveProvider, "apple");
}

// German set and PocketSphinx with only its English model: the recording starts without a live
// recogniser; the badge's switch to English, 5 s into the meeting, starts it on each track at once
// and the meeting side's English speech is written down in this same recording, its first line
// where the speech begins on the meeting's time line as the stored track holds it (not counted
// from the switch).
TEST_F(EndToEndTest, LanguageSwitchDuringTheRecordingStartsTheRecogniser) {
    const speechtest::SpokenAudio audio = speechtest::SpokenAudio::make(
        dir.path(), {"please call me back tomorrow morning", "thank you very much"});
    ASSERT_FALSE(audio.samples.empty());
    writeWave(dir.file("speech.wav"), audio.samples);
    realEngines = TranscriptionSettings::defaultEngines();
    ASSERT_FALSE(realEngines->appleLocales().contains("de-DE")) << "this machine has a German model";
    defaults->setValue("liveProvider", "apple");
    defaults->setValue("appleLanguage", "de");
    const auto began = std::chrono::steady_clock::now();
    startRecording();
    const QUuid id = *recorder().currentMeetingID();
    ASSERT_EQ(recorder().liveSetupFailures().size(), 2u);
    ASSERT_EQ(recorder().languageBadge(), "DE");
    // 5 s of the meeting on its track before the switch, however late the machine delivers them.
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return heldMs(id, TrackKind::system) >= 5000; }, 120000));
    recorder().toggleAppleLanguage();
    EXPECT_EQ(recorder().languageBadge(), "EN");
    EXPECT_TRUE(recorder().liveSetupFailures().empty());
    QProcess player;
    player.start("paplay", {"--device=speakers", dir.file("speech.wav")});
    ASSERT_TRUE(player.waitForStarted());
    ASSERT_TRUE(
        testsupport::processEventsUntil([&] { return player.state() == QProcess::NotRunning; }, 120000));
    ASSERT_TRUE(waitForTheTrackToCatchUp(id, began));
    clock.advance(15s);
    stopRecording();

    QString text;
    std::optional<qint64> first;
    for (const auto& segment : rows(id, "apple")) {
        if (segment.trackKind != "system") continue;
        text += segment.text + ' ';
        first = std::min(first.value_or(segment.startMs), segment.startMs);
    }
    EXPECT_TRUE(text.contains("morning") || text.contains("thank") || text.contains("call"))
        << text.toStdString();
    ASSERT_TRUE(first);
    const auto heard = firstSoundOnTheMeetingTrack(id);
    ASSERT_TRUE(heard);
    const qint64 spoken = *heard;
    std::cout << "[ figures  ] first line after the switch at " << *first << " ms, the speech at " << spoken
              << " ms\n";
    EXPECT_NEAR(double(*first), double(spoken), 1000.0);
}

// A recording program killed in the middle leaves a session that the next start registers as an
// interrupted meeting holding the audio written up to the kill.
TEST_F(EndToEndTest, RecordingKilledMidwayIsRecoveredWithItsAudio) {
    database = storage::AppDatabase::open(dir.file("data/veskara.sqlite"));
    mirror =
        std::make_unique<MirrorWriter>(database, storage::MarkdownMirror(dir.file("data/Mirror")), clock);
    mirrorRoot = dir.file("data/Mirror");
    store = RecordingStore(dir.file("data/Recordings"));
    QProcess driver;
    const auto launched = std::chrono::steady_clock::now();
    driver.start(RECORDER_DRIVER, {dir.file("data")});
    ASSERT_TRUE(driver.waitForStarted());
    QUuid id;
    ASSERT_TRUE(testsupport::processEventsUntil([&] {
        if (!driver.canReadLine()) driver.waitForReadyRead(50);
        const QByteArray line = driver.readLine().trimmed();
        if (line.startsWith("RECORDING ")) id = QUuid::fromString(QString::fromLatin1(line.mid(10)));
        return !id.isNull();
    }));
    // The sound server takes a moment to deliver the first buffers; from then on the tracks grow
    // in real time.
    ASSERT_TRUE(testsupport::processEventsUntil([&] {
        return QFileInfo(store.fileURL(id, TrackKind::mic)).size() > 68 &&
               QFileInfo(store.fileURL(id, TrackKind::system)).size() > 68;
    }));
    testsupport::processEventsUntil([] { return false; }, 2000); // two seconds of recording
    std::map<TrackKind, qint64> before;
    for (TrackKind kind : audiocapture::allTrackKinds)
        before[kind] = (QFileInfo(store.fileURL(id, kind)).size() - 68) / 2;
    ::kill(pid_t(driver.processId()), SIGKILL);
    const auto killed = std::chrono::steady_clock::now();
    driver.waitForFinished();
    ASSERT_EQ(driver.exitStatus(), QProcess::CrashExit);
    const RecordingManifest left = store.load(id);
    EXPECT_EQ(left.state, RecordingManifest::State::recording);
    // Where each track starts was saved with its first buffer, long before the kill.
    std::map<QString, qint64> offsets;
    for (const RecordingManifest::Track& track : left.tracks) {
        ASSERT_TRUE(track.startOffsetMs) << track.fileName.toStdString();
        EXPECT_GE(*track.startOffsetMs, 0);
        EXPECT_LT(*track.startOffsetMs, 10'000);
        offsets[audiocapture::toString(track.kind)] = *track.startOffsetMs;
    }

    auto next = restart();
    EXPECT_EQ(next->recoveredCount(), 1);
    const auto document = db().meetingDocument(id);
    ASSERT_TRUE(document);
    EXPECT_EQ(document->meeting.status, storage::Meeting::Status::interrupted);
    // No track can hold more than the real time the program ran.
    const double ran = std::chrono::duration<double>(killed - launched).count();
    ASSERT_EQ(document->tracks.size(), 2);
    for (const auto& track : document->tracks) {
        SCOPED_TRACE(track.kind.toStdString());
        const auto kind = *audiocapture::fromString(track.kind, std::type_identity<TrackKind>());
        const auto probe = audiotest::probe(store.fileURL(id, kind));
        ASSERT_TRUE(probe);
        EXPECT_GE(qint64(probe->duration * 16000 + 0.5), before[kind])
            << "nothing written before the kill is lost";
        EXPECT_LE(probe->duration, ran) << "the track was padded past the kill";
        EXPECT_NEAR(double(track.durationMs.value_or(0)) / 1000.0, probe->duration, 0.01);
        // The library keeps the tracks in line as a stop would.
        EXPECT_EQ(track.startOffsetMs, offsets[track.kind]);
    }
    // The meeting ends where its last track ends on the time line.
    qint64 last = 0;
    for (const auto& track : document->tracks)
        last = std::max(last, track.startOffsetMs.value_or(0) + track.durationMs.value_or(0));
    EXPECT_NEAR(double(document->meeting.startedAt.msecsTo(*document->meeting.endedAt)), double(last), 1.0);

    // The same program stopped normally, for comparison.
    QProcess stopping;
    stopping.start(RECORDER_DRIVER, {dir.file("data"), "11"}); // kept: 10 s at least
    ASSERT_TRUE(stopping.waitForStarted());
    QUuid stoppedId;
    ASSERT_TRUE(testsupport::processEventsUntil([&] {
        if (!stopping.canReadLine()) stopping.waitForReadyRead(50);
        const QByteArray line = stopping.readLine().trimmed();
        if (line.startsWith("RECORDING ")) stoppedId = QUuid::fromString(QString::fromLatin1(line.mid(10)));
        return !stoppedId.isNull();
    }));
    ASSERT_TRUE(stopping.waitForFinished(30000));
    std::cout << "[ figures  ] killed and recovered: mic " << offsets["mic"] << " ms, system "
              << offsets["system"] << " ms; stopped:";
    for (const RecordingManifest::Track& track : store.load(stoppedId).tracks)
        std::cout << ' ' << audiocapture::toString(track.kind).toStdString() << ' '
                  << track.startOffsetMs.value_or(-1) << " ms";
    std::cout << '\n';
}
