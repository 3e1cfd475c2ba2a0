#pragma once

#include "App/Sources/Recorder/LaterServices.h"
#include "AudioCapture/RecordingManifest.h"
#include "AudioCapture/RecordingStore.h"
#include "BatchTranscription/BatchOptions.h"
#include "BatchTranscription/BatchTranscriber.h"
#include "Storage/Database/AppDatabase.h"
#include "Support/Clock.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

namespace app {

class MirrorWriter;
class TranscriptionSettings;

// Speaker separation after a meeting: transcribes the recorded tracks again with a batch provider
// that labels speakers and writes the labelled turns into the meeting in place of the live ones.
// The meeting-app ("system") track gets a full run; the microphone ("mic") track a room pass after
// it when the meeting is not online (or on its own from runRoom), on this machine only. Echoes of
// the other side are dropped from the room and stray voices folded into the dominant one.
//
// One long-lived object of the main thread. Every entry point returns at once; the work goes on
// from the event loop, only the transcriber's own work and the filing of its turns run elsewhere.
// Each track replacement is one database transaction: a failed run leaves the meeting's transcript
// as it was, and a run the program quits before its filing committed leaves it as it was too. The state of
// each meeting is kept in memory and shown by the views; hooks continue the after-meeting chain.
class SpeakerSeparation : public QObject, public AfterMeetingSeparation {
    Q_OBJECT
    // Grows with every state change; views bind to it and ask the functions below.
    Q_PROPERTY(int revision READ revision NOTIFY statesChanged)

public:
    using SpeakerHint = batchtranscription::BatchOptions::SpeakerHint;
    using Hook = std::function<void(const QUuid& meetingId)>;

    // The separation state of one meeting.
    struct State {
        enum class Kind { running, failed, done };
        Kind kind = Kind::done;
        QString text; // running: the progress line; failed: the message; done: empty

        static State running(QString text) { return {Kind::running, std::move(text)}; }
        static State failed(QString text) { return {Kind::failed, std::move(text)}; }
        static State done() { return {Kind::done, {}}; }
        bool operator==(const State&) const = default;
    };

    SpeakerSeparation(std::shared_ptr<storage::AppDatabase> database, audiocapture::RecordingStore store,
                      MirrorWriter& mirror, TranscriptionSettings& settings,
                      support::Clock& clock = support::Clock::system(), QObject* parent = nullptr);
    ~SpeakerSeparation() override;

    // Called at the end of every full run that started, success or failure, after the final state
    // and diagnostics; also when the automatic start found a key but no transcriber, so the chain
    // never waits for a run that cannot come. Once per run.
    Hook onFinished;
    // Called after a successful room pass started by runRoom.
    Hook onRoomFinished;
    // Called by runAfterMeeting right after the meeting kind was detected.
    Hook onKindDetected;

    // Every meeting's state; an entry stays until the next run of that meeting overwrites it.
    const QHash<QUuid, State>& states() const { return states_; }
    // Assigning a map equal to the current one notifies nobody.
    void setStates(const QHash<QUuid, State>& states);
    std::optional<State> state(const QUuid& meetingId) const;
    bool isRunning(const QUuid& meetingId) const;

    // Starts a full run of the meeting with the provider's transcriber. Ignored while the meeting
    // runs; without a transcriber the state becomes failed ("Kein API-Key für …") and nothing else
    // happens. `euOnly` asks for the EU region whatever the setting says.
    void run(const QUuid& meetingId, batchtranscription::BatchProvider provider,
             std::optional<SpeakerHint> speakers, bool euOnly);
    // Starts a room pass on its own (the microphone track only); no speaker hint, no diagnostics.
    void runRoom(const QUuid& meetingId, batchtranscription::BatchProvider provider);
    // The automatic start after a recording: detects the meeting kind, then runs with the batch
    // provider when separation after each meeting is on and the provider has a key; the speaker
    // hint comes from the number of invitees.
    void runAfterMeeting(const QUuid& meetingId) override;
    TranscriptionSettings& settings() override { return settings_; }

    int revision() const { return revision_; }
    // For views: "running", "failed", "done", or empty without a state; the state's text.
    Q_INVOKABLE QString stateKind(const QString& meetingId) const;
    Q_INVOKABLE QString stateText(const QString& meetingId) const;
    Q_INVOKABLE bool running(const QString& meetingId) const;

signals:
    void statesChanged();
    void stateChanged(const QUuid& meetingId);

private:
    struct FullRun;
    struct RoomPass;
    struct PartsJob;
    struct Failure;

    void setState(const QUuid& meetingId, const State& state);
    batchtranscription::BatchOptions options(const QUuid& meetingId, bool useEURegion,
                                             std::optional<SpeakerHint> speakers) const;
    void updateDiagnostics(const QUuid& meetingId,
                           const std::function<void(storage::MeetingDiagnostics&)>& change);

    void separate(std::shared_ptr<FullRun> run);
    void afterSystemTrack(std::shared_ptr<FullRun> run);
    void finishRun(std::shared_ptr<FullRun> run);
    void failRun(std::shared_ptr<FullRun> run, const Failure& failure);

    void separateRoom(std::shared_ptr<RoomPass> pass);
    void endRoom(std::shared_ptr<RoomPass> pass, const std::optional<Failure>& failure);

    void transcribeParts(std::shared_ptr<PartsJob> job);
    void applySingle(std::shared_ptr<FullRun> run, batchtranscription::BatchResult result);
    void applyMicrophone(std::shared_ptr<RoomPass> pass, QList<storage::AppDatabase::SpeakerTurn> turns);
    // Runs `work` on a worker thread, then `then` here with what `work` threw (nothing when it
    // succeeded); `then` is dropped when the separation is gone by then. `work` must not touch
    // this object: it may outlive it.
    void offThread(std::function<void()> work, std::function<void(const std::optional<Failure>&)> then);
    std::function<void(const QString&)> progressInto(const QUuid& meetingId, quint64 token, QString prefix);

    std::shared_ptr<storage::AppDatabase> database_;
    audiocapture::RecordingStore store_;
    MirrorWriter& mirror_;
    TranscriptionSettings& settings_;
    support::Clock& clock_;
    QHash<QUuid, State> states_;
    // Which run owns a meeting's running state: progress lines of another are dropped.
    QHash<QUuid, quint64> owners_;
    quint64 nextToken_ = 0;
    int revision_ = 0;
};

} // namespace app
