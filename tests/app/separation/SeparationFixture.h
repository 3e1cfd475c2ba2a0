#pragma once

#include "App/Sources/Mirror/MirrorWriter.h"
#include "App/Sources/SpeakerSeparation/SpeakerSeparation.h"
#include "App/Sources/Transcription/TranscriptionSettings.h"
#include "AudioCapture/RecordingStore.h"
#include "KeltoUI/Account/ZenthState.h"
#include "ScriptedSecretBackend.h"
#include "TestSupport.h"

#include <QSettings>
#include <gtest/gtest.h>
#include <memory>

namespace septest {

using namespace app;
using audiocapture::RecordingManifest;
using audiocapture::RecordingStore;
using audiocapture::TrackKind;
using batchtranscription::BatchOptions;
using batchtranscription::BatchOutcome;
using batchtranscription::BatchProvider;
using batchtranscription::BatchResult;
using batchtranscription::BatchUtterance;
using State = SpeakerSeparation::State;

// What a scripted transcriber was handed.
struct BatchCall {
    BatchProvider provider = BatchProvider::soniox;
    QString file;
    BatchOptions options;
    int tag = -1;        // the sample value the test wrote into the track's file
    int mode = 0;        // permission bits of the file while it was transcribed
    bool exists = false; // whether the file was there while it was transcribed
};

// One transcriber's answers: `answer` says the outcome of each call (by the call's tag), `lines`
// are sent as progress first. Held calls wait for release().
struct Script {
    std::function<BatchOutcome(const BatchCall&)> answer;
    QStringList lines;
    QList<BatchCall> calls;
    bool hold = false;
    QList<std::function<void()>> held;
    batchtranscription::BatchProgress lastProgress; // the latest call's, kept after it ended
    void release();
};

// The post-meeting clients of the settings, each a scripted transcriber.
class ScriptedClients : public PostMeetingClients {
public:
    std::unique_ptr<batchtranscription::BatchTranscriber>
    sonioxBatch(const QString&, const batchtranscription::Poller&) override;
    std::unique_ptr<batchtranscription::BatchTranscriber>
    sonioxBatchZenth(const QUrl&, const QString&, const batchtranscription::Poller&) override;
    std::unique_ptr<batchtranscription::BatchTranscriber> localBatch() override;
    std::optional<intelligence::OpenRouterClient> openRouter(const QString&) override { return std::nullopt; }
    std::optional<intelligence::OpenRouterClient> openRouterZenth(const QUrl&, const QString&) override {
        return std::nullopt;
    }
    void fetchZenthModels(const QUrl&, const QString&,
                          std::function<void(std::optional<QByteArray>)> done) override {
        done(std::nullopt);
    }

    std::shared_ptr<Script> soniox = std::make_shared<Script>();
    std::shared_ptr<Script> relay = std::make_shared<Script>();
    std::shared_ptr<Script> local = std::make_shared<Script>();
};

// A track of a recording written by the test: every sample carries `tag`, so a transcriber can
// tell which file it was given. As long as the meeting's tracks (a minute at 16 kHz), so that the
// scripted turns lie inside the audio.
struct TrackFile {
    TrackKind kind = TrackKind::system;
    int tag = 0;
    std::optional<qint64> startOffsetMs;
    int samples = 960'000;
};

class SeparationTest : public ::testing::Test {
protected:
    SeparationTest();
    ~SeparationTest() override;

    TranscriptionSettings& settings();
    SpeakerSeparation& separation();

    void storeKey(const QString& account, const QString& key);
    void signIn();

    // A stored meeting (finished) that starts at `start`, with its tracks as the library keeps them.
    QUuid meeting(const QDateTime& start, const QList<storage::AudioTrackRecord>& tracks = {});
    // A recording folder with manifest and track files; a meeting's own recording has its id.
    void recording(const QUuid& id, const QDateTime& start, const QList<TrackFile>& tracks,
                   std::optional<QUuid> partOf = std::nullopt);
    // A live segment of the meeting.
    void liveSegment(const QUuid& meetingId, const QString& trackKind, qint64 startMs, qint64 endMs,
                     const QString& text);

    // Waits until the meeting's run has ended.
    bool settle(const QUuid& meetingId);
    // "<track> <label> <startMs>-<endMs> <text>" per segment of the meeting in time order, echoes left out.
    QStringList transcript(const QUuid& meetingId);

public:
    static BatchResult result(BatchProvider provider, const QList<BatchUtterance>& utterances,
                              qint64 durationMs = 60'000);

protected:
    testsupport::TempDir dir;
    support::ManualClock clock;
    std::shared_ptr<testsupport::ScriptedSecretBackend> secrets =
        std::make_shared<testsupport::ScriptedSecretBackend>();
    std::shared_ptr<storage::Keychain> keychain = std::make_shared<storage::Keychain>(secrets);
    std::shared_ptr<storage::AppDatabase> database = storage::AppDatabase::inMemory();
    RecordingStore store{dir.file("Recordings")};
    std::unique_ptr<MirrorWriter> mirror;
    std::shared_ptr<QSettings> defaults;
    std::shared_ptr<QSettings> sharedDefaults;
    std::unique_ptr<keltoui::ZenthState> zenth;
    std::unique_ptr<TranscriptionSettings> settings_;
    std::unique_ptr<SpeakerSeparation> separation_;
    std::shared_ptr<ScriptedClients> clients = std::make_shared<ScriptedClients>();
    std::shared_ptr<LocalSpeechToolkit> toolkit;
    bool localInstalled = false;
    // Other clients than the scripted ones (the production clients of the end-to-end test).
    std::shared_ptr<PostMeetingClients> realClients;
    // Every meeting handed to onFinished and onRoomFinished, in order.
    QList<QUuid> finished;
    QList<QUuid> roomFinished;
    // Every state the separation went through, per meeting.
    QHash<QUuid, QList<State>> history;
};

} // namespace septest
