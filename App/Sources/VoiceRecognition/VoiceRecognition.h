#pragma once

#include "App/Sources/VoiceRecognition/VoiceSamplePlayer.h"
#include "AudioCapture/RecordingStore.h"
#include "AudioCapture/TrackKind.h"
#include "LocalTranscription/LocalSpeechEngine.h"
#include "Storage/Database/AppDatabase.h"
#include "Storage/People/VoiceProfile.h"
#include "Support/Clock.h"

#include <QFuture>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QSettings>
#include <QString>
#include <QUuid>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace app {

// What voice recognition asks of the on-device engine: one unit-length voice print per label of
// the turns that carry at least `minimumSeconds` of speech in the WAV file. The future may hold
// the engine's error.
using VoicePrinter = std::function<QFuture<localtranscription::LocalSpeechEngine::Prints>(
    const QString& file, std::vector<localtranscription::LocalSpeechEngine::Turn> turns,
    double minimumSeconds)>;

// What voice recognition works with besides the database and the recordings; each left empty gets
// the application's own: the shared on-device engine, PulseAudio playback, the wall clock and the
// application's settings file.
struct VoiceRecognitionServices {
    VoicePrinter printer;
    VoiceSamplePlayerFactory samplePlayer;
    support::Clock* clock = nullptr;
    std::shared_ptr<QSettings> defaults;
};

// The voices of people known on this computer: the two settings of voice recognition, the voice
// prints and voice suggestions of the meetings the user opens (memory only), every change of
// stored voice profiles the application makes, learning the user's own voice, the step after a
// speaker separation, and short voice samples. Voice profiles stay in the library database; nothing
// here synchronises or uploads them. One instance for the life of the process. Main thread.
//
// Database reads that fail count as empty answers and failed writes are ignored: nothing here
// shows an error, the per-meeting state carries the preparation's failure.
class VoiceRecognition : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)
    Q_PROPERTY(
        bool ownVoiceEnabled READ ownVoiceEnabled WRITE setOwnVoiceEnabled NOTIFY ownVoiceEnabledChanged)
    // Null while the user has no own voice profile.
    Q_PROPERTY(QVariant ownVoiceMeetings READ ownVoiceMeetingsValue NOTIFY ownVoiceMeetingsChanged)
    Q_PROPERTY(QString ownVoiceProblem READ ownVoiceProblemText NOTIFY ownVoiceProblemChanged)
    Q_PROPERTY(bool learningOwnVoice READ learningOwnVoice NOTIFY learningOwnVoiceChanged)
    Q_PROPERTY(int profileCount READ profileCount NOTIFY profileCountChanged)
    // Why the last switching off left voice profiles behind; empty when it deleted them all.
    Q_PROPERTY(QString switchOffProblem READ switchOffProblem NOTIFY switchOffProblemChanged)
    // The speaker whose sample plays, as UUID text; empty when none.
    Q_PROPERTY(QString playing READ playingText NOTIFY playingChanged)
    // Grows with every change of a meeting's state, prints or matches; views bind to it and ask the
    // functions below.
    Q_PROPERTY(int revision READ revision NOTIFY revisionChanged)

public:
    using Print = QList<float>;

    // Progress of the voice-print preparation of one meeting.
    struct State {
        enum class Kind { failed, running, done, unavailable };
        Kind kind = Kind::running;
        QString message; // failed only: the error's German text
        bool operator==(const State&) const = default;
        static State failed(QString message) { return {Kind::failed, std::move(message)}; }
        static State running() { return {Kind::running, {}}; }
        static State done() { return {Kind::done, {}}; }
        static State unavailable() { return {Kind::unavailable, {}}; }
    };

    // The words and symbol name shown for a match confidence.
    struct Label {
        QString text;
        QString symbol;
        bool operator==(const Label&) const = default;
    };

    using Services = VoiceRecognitionServices;

    // Reads the two settings and the profile summary; touches neither the engine nor the sound
    // server.
    VoiceRecognition(std::shared_ptr<storage::AppDatabase> database, audiocapture::RecordingStore store,
                     Services services = {}, QObject* parent = nullptr);
    ~VoiceRecognition() override;

    // The settings "voiceProfilesEnabled" and "ownVoiceEnabled"; written on every assignment while
    // `persists` holds, changed or not. Turning recognition off is switchOff().
    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    bool ownVoiceEnabled() const { return ownVoiceEnabled_; }
    void setOwnVoiceEnabled(bool enabled);
    bool persists() const { return persists_; }
    void setPersists(bool persists) { persists_ = persists; }

    const std::optional<qint64>& ownVoiceMeetings() const { return ownVoiceMeetings_; }
    const std::optional<QString>& ownVoiceProblem() const { return ownVoiceProblem_; }
    bool learningOwnVoice() const { return learningOwnVoice_; }
    int profileCount() const { return profileCount_; }
    // Contacts with a stored voice profile, the user's own included.
    const QSet<QUuid>& profiled() const { return profiled_; }
    Q_INVOKABLE bool isProfiled(const QUuid& contactId) const { return profiled_.contains(contactId); }

    // Per meeting, in memory only.
    const QHash<QUuid, State>& states() const { return states_; }
    std::optional<State> state(const QUuid& meetingId) const;
    // Speaker id to voice print.
    const QHash<QUuid, QHash<QUuid, Print>>& prints() const { return prints_; }
    // Speaker id to the suggested person.
    const QHash<QUuid, QHash<QUuid, storage::VoicePrint::Match>>& matches() const { return matches_; }
    std::optional<storage::VoicePrint::Match> matchFor(const QUuid& meetingId, const QUuid& speakerId) const;

    const std::optional<QUuid>& playing() const { return playing_; }
    // Where the meetings' audio lies (a sample's system track).
    const audiocapture::RecordingStore& store() const { return store_; }

    static Label label(storage::VoicePrint::Confidence confidence);

    // For views, ids as UUID text. "running", "failed", "done", "unavailable", or empty without a
    // state; the failure's text.
    int revision() const { return revision_; }
    Q_INVOKABLE QString stateKind(const QString& meetingId) const;
    Q_INVOKABLE QString stateText(const QString& meetingId) const;
    // The speaker's suggestion: "contactId", "similarity", "text" and "symbol"; empty without one.
    Q_INVOKABLE QVariantMap suggestion(const QString& meetingId, const QString& speakerId) const;

    // ---- voice profiles ----
    // Recomputes profileCount, profiled and ownVoiceMeetings from the database.
    void reloadProfiles();
    // Starts learning the user's own voice from recent online meetings; returns at once.
    Q_INVOKABLE void learnOwnVoice();
    Q_INVOKABLE void deleteOwnVoice();
    // Stores the speaker's prepared print as the person's voice, consent recorded now. The caller
    // asked the user whether the person agreed.
    void learn(const QUuid& meetingId, const QUuid& speakerId, const QUuid& contactId);
    bool canLearn(const QUuid& meetingId, const QUuid& speakerId) const;
    void deleteProfile(const QUuid& contactId);
    // Turns recognition off and deletes every profile but the user's own. Profiles it could not
    // read or delete are named in switchOffProblem; switching on again clears it.
    Q_INVOKABLE void switchOff();
    QString switchOffProblem() const { return switchOffProblem_; }

    // ---- meetings ----
    // Computes the prints of the meeting's other side once per process; returns at once, with the
    // state set to running or unavailable unless it did nothing.
    void prepare(const QUuid& meetingId);
    // Matches the meeting's prepared prints against the stored profiles; replaces its matches.
    void match(const QUuid& meetingId);
    // The step after every speaker separation (and after the user changed the meeting's kind): it
    // concerns only the user's own voice. `done` runs exactly once on this thread, at once when the
    // step does not apply. Prints prepared from speakers the separation replaced are forgotten.
    void afterSeparation(const QUuid& meetingId, std::function<void()> done);
    // Told after the user linked (or, with none, unlinked) a speaker; refines the person's stored
    // voice and matches the meeting again before it returns.
    void assigned(const QUuid& meetingId, const QUuid& speakerId, const std::optional<QUuid>& contactId);

    // ---- samples ----
    // Plays at most six seconds of the speaker's longest turn on the meeting-app track; returns at
    // once. Whatever played before stops first.
    void play(const QUuid& meetingId, const QUuid& speakerId);
    void stop();

signals:
    void enabledChanged();
    void ownVoiceEnabledChanged();
    void ownVoiceMeetingsChanged();
    void ownVoiceProblemChanged();
    void learningOwnVoiceChanged();
    void profileCountChanged();
    void switchOffProblemChanged();
    void profiledChanged();
    void playingChanged();
    // One meeting's state, prints or matches changed.
    void statesChanged(const QUuid& meetingId);
    void printsChanged(const QUuid& meetingId);
    void matchesChanged(const QUuid& meetingId);
    void revisionChanged();

private:
    using LabelPrints = localtranscription::LocalSpeechEngine::Prints;
    QVariant ownVoiceMeetingsValue() const;
    QString ownVoiceProblemText() const { return ownVoiceProblem_.value_or(QString()); }
    QString playingText() const;

    // The voice prints of one recorded track by label ("me" for all speech when `asOne`, else the
    // speaker id as upper-case UUID text); empty without a usable track. The future may hold the
    // conversion's or the engine's error.
    QFuture<LabelPrints> trackPrints(const QUuid& meetingId, audiocapture::TrackKind kind, bool asOne);
    void setState(const QUuid& meetingId, std::optional<State> state);
    void setOwnVoiceProblem(std::optional<QString> problem);
    void setLearningOwnVoice(bool learning);
    void setPlaying(std::optional<QUuid> speakerId);
    void forgetMeeting(const QUuid& meetingId);
    void changed(void (VoiceRecognition::*signal)(const QUuid&), const QUuid& meetingId);
    std::optional<storage::Contact> selfContact();

    std::shared_ptr<storage::AppDatabase> database_;
    audiocapture::RecordingStore store_;
    VoicePrinter printer_;
    VoiceSamplePlayerFactory samplePlayer_;
    support::Clock& clock_;
    std::shared_ptr<QSettings> defaults_;

    bool enabled_ = false;
    bool ownVoiceEnabled_ = false;
    std::optional<qint64> ownVoiceMeetings_;
    std::optional<QString> ownVoiceProblem_;
    QString switchOffProblem_;
    bool learningOwnVoice_ = false;
    bool persists_ = true;
    QHash<QUuid, State> states_;
    QHash<QUuid, QHash<QUuid, Print>> prints_;
    QHash<QUuid, QHash<QUuid, storage::VoicePrint::Match>> matches_;
    // Meeting-app speakers each preparation started from; a separation that changes them makes
    // the prints stale.
    QHash<QUuid, QSet<QUuid>> preparedSpeakers_;
    // Bumped when a meeting's prints are forgotten, so a preparation still running is dropped.
    QHash<QUuid, quint64> generations_;
    int profileCount_ = 0;
    int revision_ = 0;
    QSet<QUuid> profiled_;

    std::unique_ptr<VoiceSamplePlayer> player_;
    std::unique_ptr<support::TimerHandle> stopTask_;
    std::optional<QUuid> playing_;
};

} // namespace app
