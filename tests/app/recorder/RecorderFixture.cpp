/*
 * Runs a real recorder controller against capture sessions and live engines that the test plays by
 * hand. The first call of recorder() builds the settings and then the controller, and the
 * factories given to both leave a handle in the fixture for whatever they make: a shared
 * CaptureScript in scripts, a QPointer in made. A test drives a recording through these handles,
 * then lets the event loop deliver the queued work before it looks at the controller. Whatever
 * shapes the settings or the library, such as realEngines or another disk, has to be in place
 * before that first call.
 */
#include "RecorderFixture.h"
#include "app/OfflineSettings.h"

#include "AudioCapture/AudioCaptureError.h"
#include "LocalTranscription/LocalBatchTranscriber.h"
#include "Storage/Database/KeltoIDs.h"
#include "Storage/Keychain/KeychainStore.h"

#include <QCoreApplication>
#include <QDir>

namespace recordertest {

void ScriptedTranscriber::finish(std::chrono::milliseconds) {
    // Later calls do nothing, so one engine adds at most one line to finishLog and ends at most
    // once.
    if (std::exchange(finishCalled, true)) return;
    if (finishLog) finishLog->append(kind + ' ' + audiocapture::toString(track));
    // A held finish is already logged, but no status and no end follow from here.
    if (holdFinish) return;
    // Queued, so the end never arrives inside the caller's finish(), and it is dropped if the
    // engine is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Listeners to this status still see hasEnded() as false; those to ended() see it as
            // true.
            status(LiveConnectionStatus::finished());
            ended_ = true;
            emit ended();
        },
        Qt::QueuedConnection);
}

// Speaks a final segment as this engine and returns the same segment, so a test can look for its
// fresh id later. The language is German whatever the engine's locale is.
TranscriptSegment ScriptedTranscriber::final(qint64 startMs, qint64 endMs, const QString& text,
                                             std::optional<QString> speaker) {
    TranscriptSegment segment{QUuid::createUuid(), track, startMs, endMs, text, speaker,
                              QStringLiteral("de")};
    say(livetranscription::FinalSegment{segment});
    return segment;
}

namespace {

class ScriptedCapture : public CaptureSession {
public:
    ScriptedCapture(std::shared_ptr<CaptureScript> script, RecordingStore store, support::Clock& clock)
        : script_(std::move(script)), store_(std::move(store)), clock_(clock) {}
    QUuid id() const override { return script_->manifest.id; }
    RecordingManifest manifest() const override { return script_->manifest; }
    void start() override {
        // Saved before the failure is played, so a failing start has a folder to remove.
        store_.save(script_->manifest);
        if (script_->failStart) {
            // Like the real session: nothing recorded, no folder left.
            script_->manifest.endedAt = clock_.now();
            QDir(store_.folder(script_->manifest.id)).removeRecursively();
            throw audiocapture::AudioCaptureError(audiocapture::AudioCaptureError::Kind::noMicrophone);
        }
    }
    std::map<TrackKind, QString> failures() const override { return script_->failures; }
    RecordingManifest stop() override {
        // A second stop returns the first one's manifest, with its end time unchanged and nothing
        // saved again.
        if (script_->stopped) return script_->manifest;
        script_->stopped = true;
        RecordingManifest& m = script_->manifest;
        m.endedAt = clock_.now();
        m.state = RecordingManifest::State::finished;
        // The tracks are rebuilt from the script: with frames for both tracks and a failure noted
        // for the system track, only the microphone's file is listed. A track with 0 frames still
        // counts.
        m.tracks.clear();
        for (const auto& [kind, frames] : script_->frames)
            if (!script_->failures.contains(kind))
                m.tracks.append({kind, audiocapture::toString(kind) + ".caf", frames, 0});
        // Like the real session: a save that fails is reported, the manifest still returned.
        try {
            store_.save(m);
        } catch (const audiocapture::AudioCaptureError&) {
            script_->manifestSaved = false;
        }
        return m;
    }
    bool manifestSaved() const override { return script_->manifestSaved; }
    std::map<TrackKind, double> trackDrift(const QDateTime&) const override { return script_->drift; }
    void switchMicrophoneBack() override { script_->switchedBack = true; }

private:
    std::shared_ptr<CaptureScript> script_;
    RecordingStore store_;
    support::Clock& clock_;
};

} // namespace

std::unique_ptr<batchtranscription::BatchTranscriber> ScriptedClients::localBatch() {
    calls.append("localBatch");
    return std::make_unique<localtranscription::LocalBatchTranscriber>(nullptr);
}

namespace {

// Reads the fixture through pointers, so a test that flips localInstalled later changes the next
// answer of isInstalled(). The fixture has to outlive the engines' use of it. Engines made here
// get no finishLog, so their finish leaves no line there.
class ScriptedToolkit : public LocalSpeechToolkit {
public:
    explicit ScriptedToolkit(RecorderTest* test, std::vector<QPointer<ScriptedTranscriber>>* made,
                             bool* installed)
        : made_(made), installed_(installed) {
        (void)test;
    }
    bool isInstalled(LocalSpeechModel) const override { return *installed_; }
    std::unique_ptr<LiveTranscriber> makeLiveTranscriber(TrackKind track, const QString& locale) override {
        auto t = std::make_unique<ScriptedTranscriber>("local", track, locale);
        made_->push_back(t.get());
        return t;
    }

private:
    std::vector<QPointer<ScriptedTranscriber>>* made_;
    bool* installed_;
};

} // namespace

RecorderTest::RecorderTest() {
    defaults = std::make_shared<QSettings>(dir.file("veskara.conf"), QSettings::IniFormat);
    sharedDefaults = std::make_shared<QSettings>(dir.file("shared.conf"), QSettings::IniFormat);
    defaults->setValue("recordingConsentConfirmed", true);
    mirror = std::make_unique<MirrorWriter>(database, storage::MarkdownMirror(mirrorRoot), clock);
    toolkit = std::make_shared<ScriptedToolkit>(this, &made, &localInstalled);
}

RecorderTest::~RecorderTest() {
    // The controller goes first because it was built on the settings and the mirror. Left to the
    // members' own order, scripts, made and clients would be gone before it, as they are declared
    // after it.
    recorder_.reset();
    settings_.reset();
    // Work still queued runs now, while the rest of the fixture exists.
    settle();
}

void RecorderTest::storeKey(const QString& account, const QString& key) {
    storage::APIKeys(QString(storage::KeltoIDs::veskara), QString(storage::APIKeys::sharedService), keychain)
        .set(key, account, false);
}

void RecorderTest::signIn(const QString& credential) {
    storage::KeychainStore(QString(storage::KeltoIDs::shared), keychain)
        .setValue(credential, QString(keltoui::ZenthState::tokenItem));
}

TranscriptionSettings& RecorderTest::settings() {
    // The engines are chosen once: setting realEngines or appleLocales after the first call has no
    // effect.
    if (settings_) return *settings_;
    TranscriptionSettings::Engines engines;
    if (realEngines) {
        engines = *realEngines;
    } else {
        // The caller owns each engine; made only watches it, and its entry turns null when the
        // engine is destroyed. The kind tells a test which route was taken.
        engines.soniox = [this](TrackKind track, const QString&, bool, const QStringList&,
                                const QStringList&) -> std::unique_ptr<LiveTranscriber> {
            auto t = std::make_unique<ScriptedTranscriber>("soniox", track);
            t->finishLog = &finishLog;
            made.push_back(t.get());
            return t;
        };
        engines.sonioxZenth = [this](TrackKind track, const QUrl&, const QString&, const QStringList&,
                                     const QStringList&) -> std::unique_ptr<LiveTranscriber> {
            auto t = std::make_unique<ScriptedTranscriber>("zenth", track);
            t->finishLog = &finishLog;
            made.push_back(t.get());
            return t;
        };
        engines.apple = [this](TrackKind track, const QString& locale,
                               const QStringList&) -> std::unique_ptr<LiveTranscriber> {
            auto t = std::make_unique<ScriptedTranscriber>("apple", track, locale);
            t->finishLog = &finishLog;
            made.push_back(t.get());
            return t;
        };
        engines.appleLocales = appleLocales;
        engines.local = toolkit;
        engines.clients = clients;
    }
    settings_ = testsupport::offlineSettings(keychain, defaults, sharedDefaults, clock, engines, zenth);
    return *settings_;
}

RecorderController& RecorderTest::recorder() {
    if (!recorder_) recorder_ = restart();
    return *recorder_;
}

// Leaves recorder_ alone, so both controllers can exist side by side on the same store, database,
// mirror and settings.
std::unique_ptr<RecorderController> RecorderTest::restart() {
    RecorderController::Environment environment;
    environment.clock = &clock;
    environment.defaults = defaults;
    environment.mirrorRoot = mirrorRoot;
    environment.timeZone = QTimeZone::utc();
    environment.formerRecordingRoots = formerRecordingRoots;
    environment.capture = [this](const RecordingStore& s, audiocapture::RecordingSession::Callbacks callbacks,
                                 const QUuid& id, const std::optional<QUuid>& partOf,
                                 const QDateTime& now) -> std::unique_ptr<CaptureSession> {
        // Shared by the test and the session, so the callbacks and the manifest can still be used
        // after the controller has dropped the session.
        auto script = std::make_shared<CaptureScript>();
        script->callbacks = std::move(callbacks);
        script->manifest.id = id;
        script->manifest.startedAt = now;
        script->manifest.partOf = partOf;
        // A last script that was never stopped serves as a template, but only for failStart and
        // failures; drift, frames and manifestSaved start from their defaults. A start that failed
        // also leaves its script unstopped unless stop() is called, so the next session fails too
        // until the test clears the flag.
        if (!scripts.empty() && !scripts.back()->stopped) {
            // Settings for the next session made before it existed.
            script->failStart = scripts.back()->failStart;
            script->failures = scripts.back()->failures;
        }
        scripts.push_back(script);
        return std::make_unique<ScriptedCapture>(script, s, clock);
    };
    // No scripts are added in this case, so capture() has nothing to return.
    if (realCapture) environment.capture = pulseCapture(clock);
    return std::make_unique<RecorderController>(store, database, *mirror, settings(), environment);
}

// A fixed number of passes, because handling one event may queue another. It does not wait for
// timers or for work another thread has yet to post.
void RecorderTest::settle() {
    for (int i = 0; i < 50; ++i)
        QCoreApplication::processEvents();
}

bool RecorderTest::waitForPhase(RecorderController::PhaseKind kind) {
    return testsupport::processEventsUntil([&] { return recorder().phaseKind() == kind; });
}

void RecorderTest::startRecording() {
    recorder().toggle();
    // A failed assertion leaves only this helper; the test itself carries on.
    ASSERT_TRUE(waitForPhase(RecorderController::PhaseKind::recording));
    // The engines are started by queued calls made before the phase changed; the wait may have
    // seen the phase before the event loop got to them.
    QCoreApplication::sendPostedEvents();
}

void RecorderTest::stopRecording() {
    bool done = false;
    recorder().stop([&] { done = true; });
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return done; }));
    // Checked without waiting again: the controller has to be idle by the time its callback has
    // run.
    ASSERT_EQ(recorder().phaseKind(), RecorderController::PhaseKind::idle);
}

// Waits for the callback only and leaves the phase unchecked, so a test can also resume into a
// failure.
void RecorderTest::resumeMeeting(const QUuid& id) {
    bool done = false;
    recorder().resume(id, [&] { done = true; });
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return done; }));
}

std::vector<ScriptedTranscriber*> RecorderTest::engines(TrackKind track) const {
    std::vector<ScriptedTranscriber*> found;
    for (const auto& t : made)
        if (t && t->track == track) found.push_back(t.data());
    return found;
}

ScriptedTranscriber& RecorderTest::engine(TrackKind track) const {
    const auto all = engines(track);
    // Throws because gtest's fatal assertions need a function returning void; gtest reports the
    // exception as a failure of the test.
    if (all.empty()) throw std::runtime_error("no engine for the track");
    return *all.back();
}

QList<storage::Segment> RecorderTest::segments(const QUuid& meetingId) {
    QList<storage::Segment> found;
    // An unknown meeting gives an empty list, just like one without lines.
    if (const auto document = database->meetingDocument(meetingId))
        for (const auto& line : document->lines)
            found.append(line.segment);
    return found;
}

QUuid RecorderTest::storedMeeting(const QDateTime& start, double seconds, const QString& title) {
    storage::Meeting meeting;
    meeting.id = QUuid::createUuid();
    meeting.title = title;
    meeting.startedAt = start;
    // Whole milliseconds, cut off rather than rounded: 1.5 seconds become 1500 ms, 0.0019 become
    // 1.
    meeting.endedAt = start.addMSecs(qint64(seconds * 1000));
    meeting.status = storage::Meeting::Status::finished;
    database->startMeeting(meeting, {}, true);
    database->endMeeting(meeting.id, *meeting.endedAt, storage::Meeting::Status::finished, {});
    RecordingManifest manifest;
    // The recording takes the meeting's id, which ties the folder to the database row. Its
    // manifest lists no tracks.
    manifest.id = meeting.id;
    manifest.startedAt = start;
    manifest.endedAt = meeting.endedAt;
    manifest.state = RecordingManifest::State::finished;
    store.save(manifest);
    return meeting.id;
}

} // namespace recordertest
