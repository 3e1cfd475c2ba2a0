#pragma once

#include "App/Sources/Mirror/MirrorWriter.h"
#include "App/Sources/Transcription/PostMeetingServices.h"
#include "App/Sources/Recorder/RecorderController.h"
#include "App/Sources/Transcription/TranscriptionSettings.h"
#include "KeltoUI/Account/ZenthState.h"
#include "ScriptedSecretBackend.h"
#include "TestSupport.h"

#include <QPointer>
#include <QSettings>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace recordertest {

using namespace app;
using livetranscription::LiveConnectionStatus;
using livetranscription::LiveTranscriptionEvent;
using livetranscription::TranscriptSegment;

// A live engine the test speaks for: it counts what it is sent and reports what the test says.
class ScriptedTranscriber : public LiveTranscriber {
    Q_OBJECT
public:
    ScriptedTranscriber(QString kind, TrackKind track, QString locale = {})
        : kind(std::move(kind)), track(track), locale(std::move(locale)) {}

    void start() override { started = true; }
    void send(std::span<const std::int16_t> samples) override { samples_ += std::int64_t(samples.size()); }
    // Ends at once with `finished` unless the test holds it.
    void finish(std::chrono::milliseconds) override;
    bool hasEnded() const override { return ended_; }

    void say(const LiveTranscriptionEvent& e) { emit event(e); }
    void status(const LiveConnectionStatus& s) { say(livetranscription::StatusChange{s}); }
    TranscriptSegment final(qint64 startMs, qint64 endMs, const QString& text,
                            std::optional<QString> speaker = std::nullopt);
    std::int64_t samples() const { return samples_; }

    const QString kind; // "soniox", "zenth", "apple", "local"
    const TrackKind track;
    const QString locale;
    bool started = false;
    bool finishCalled = false;
    bool holdFinish = false;
    QStringList* finishLog = nullptr; // "<kind> <track>" per finish

private:
    std::atomic<std::int64_t> samples_{0};
    bool ended_ = false;
};

// Post-meeting clients that note each build as "<builder> <arguments>" and hand out real clients
// that never send anything.
class ScriptedClients : public PostMeetingClients {
public:
    std::unique_ptr<batchtranscription::BatchTranscriber>
    sonioxBatch(const QString& apiKey, const batchtranscription::Poller& poller) override {
        calls.append(QStringList{"sonioxBatch", apiKey, waits(poller)}.join(' '));
        return std::make_unique<batchtranscription::SonioxBatch>(apiKey, nullptr, poller);
    }
    std::unique_ptr<batchtranscription::BatchTranscriber>
    sonioxBatchZenth(const QUrl& base, const QString& license,
                     const batchtranscription::Poller& poller) override {
        calls.append(QStringList{"sonioxBatchZenth", base.toString(), license, waits(poller)}.join(' '));
        return std::make_unique<batchtranscription::SonioxBatch>(
            batchtranscription::SonioxBatch::zenth(base, license, nullptr, nullptr, poller));
    }
    std::unique_ptr<batchtranscription::BatchTranscriber> localBatch() override;
    std::optional<intelligence::OpenRouterClient> openRouter(const QString& apiKey) override {
        calls.append("openRouter " + apiKey);
        return intelligence::OpenRouterClient(apiKey, nullptr);
    }
    std::optional<intelligence::OpenRouterClient> openRouterZenth(const QUrl& endpoint,
                                                                  const QString& license) override {
        calls.append(QStringList{"openRouterZenth", endpoint.toString(), license}.join(' '));
        return intelligence::OpenRouterClient::zenth(endpoint, license, nullptr, nullptr);
    }
    void fetchZenthModels(const QUrl&, const QString&,
                          std::function<void(std::optional<QByteArray>)> done) override {
        done(std::nullopt);
    }

    // "<interval ms>/<timeout ms>"
    static QString waits(const batchtranscription::Poller& poller) {
        return QString::number(poller.interval.count()) + '/' + QString::number(poller.timeout.count());
    }

    QStringList calls;
};

// A capture session the test drives: it saves its manifest like the real one, fails when told
// to, and hands its callbacks to the test.
struct CaptureScript {
    audiocapture::RecordingSession::Callbacks callbacks;
    RecordingManifest manifest;
    bool failStart = false;
    std::map<TrackKind, QString> failures;
    std::map<TrackKind, double> drift;
    std::map<TrackKind, std::int64_t> frames{{TrackKind::mic, 0}, {TrackKind::system, 0}};
    bool stopped = false;
    bool switchedBack = false;
    // Whether the stop could save the manifest (a full disk: no).
    bool manifestSaved = true;
};

class RecorderTest : public ::testing::Test {
protected:
    RecorderTest();
    ~RecorderTest() override;

    // The settings and the controller over the fixture's parts (made on first use).
    TranscriptionSettings& settings();
    RecorderController& recorder();
    // A second controller over the same library and folders, as at the next start.
    std::unique_ptr<RecorderController> restart();

    // Puts an API key into the keychain before the settings read it.
    void storeKey(const QString& account, const QString& key);
    // Signs the account in (before the settings are made).
    void signIn(const QString& credential = QStringLiteral("credential-1"));

    // Starts a new recording and waits until it records.
    void startRecording();
    // Stops and waits for idle.
    void stopRecording();
    void resumeMeeting(const QUuid& id);
    bool waitForPhase(RecorderController::PhaseKind kind);
    // Runs queued work on the event loop.
    static void settle();

    CaptureScript& capture() { return *scripts.back(); }
    // The engines made so far for a track, oldest first.
    std::vector<ScriptedTranscriber*> engines(TrackKind track) const;
    ScriptedTranscriber& engine(TrackKind track) const;

    storage::AppDatabase& db() { return *database; }
    // The library, its mirror and the recordings on another disk (a small one that fills).
    template <class Disk>
    void keepLibraryOn(const Disk& disk) {
        database = storage::AppDatabase::open(disk.file("veskara.sqlite"));
        mirrorRoot = disk.file("Mirror");
        mirror = std::make_unique<MirrorWriter>(database, storage::MarkdownMirror(mirrorRoot), clock);
        store = RecordingStore(disk.file("Recordings"));
    }
    QList<storage::Segment> segments(const QUuid& meetingId);
    // Records a stored meeting with an ended first session of `seconds`.
    QUuid storedMeeting(const QDateTime& start, double seconds, const QString& title = {});

    testsupport::TempDir dir;
    support::ManualClock clock;
    std::shared_ptr<testsupport::ScriptedSecretBackend> secrets =
        std::make_shared<testsupport::ScriptedSecretBackend>();
    std::shared_ptr<storage::Keychain> keychain = std::make_shared<storage::Keychain>(secrets);
    std::shared_ptr<storage::AppDatabase> database = storage::AppDatabase::inMemory();
    RecordingStore store{dir.file("Recordings")};
    QString mirrorRoot = dir.file("Mirror");
    std::unique_ptr<MirrorWriter> mirror;
    std::shared_ptr<QSettings> defaults;
    std::shared_ptr<QSettings> sharedDefaults;
    std::unique_ptr<keltoui::ZenthState> zenth;
    std::unique_ptr<TranscriptionSettings> settings_;
    std::unique_ptr<RecorderController> recorder_;
    std::vector<std::shared_ptr<CaptureScript>> scripts;
    std::vector<QPointer<ScriptedTranscriber>> made;
    QStringList finishLog;
    // The real engines instead of the scripted ones.
    std::optional<TranscriptionSettings::Engines> realEngines;
    std::shared_ptr<LocalSpeechToolkit> toolkit;
    std::shared_ptr<ScriptedClients> clients = std::make_shared<ScriptedClients>();
    bool localInstalled = false;
    // The locales the scripted speech-framework recogniser has models for; none: every locale.
    std::function<QStringList()> appleLocales;
    // Capture on the sound server instead of the scripted sessions.
    bool realCapture = false;
    // Recordings folders of an earlier version for the start to take in.
    QStringList formerRecordingRoots;
};

} // namespace recordertest
