#pragma once

#include "BatchTranscription/BatchOptions.h"
#include "BatchTranscription/BatchProvider.h"
#include "Storage/Database/AppDatabase.h"
#include "Storage/People/VoiceProfile.h"
#include "Support/Clock.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QUuid>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace speakerassignment {

using batchtranscription::BatchOptions;
using batchtranscription::BatchProvider;
using storage::VoicePrint::Confidence;
using storage::VoicePrint::Match;

// What the speaker views use of voice recognition. The application hands over the one voice
// recognition of the process; `changed` fires whenever anything a view reads of it changed.
// Main thread only.
class VoicePort : public QObject {
    Q_OBJECT
public:
    enum class State { running, done, failed, unavailable };
    using Prints = QHash<QUuid, QList<float>>;
    // Speaker id and match, in the order voice recognition iterates them.
    using Matches = QList<std::pair<QUuid, Match>>;

    using QObject::QObject;
    virtual bool enabled() const = 0;
    virtual std::optional<State> state(const QUuid& meetingId) const = 0;
    virtual Prints prints(const QUuid& meetingId) const = 0;
    virtual Matches matches(const QUuid& meetingId) const = 0;
    virtual QSet<QUuid> profiled() const = 0;
    // The speaker whose sample is playing.
    virtual std::optional<QUuid> playing() const = 0;
    // Computes the voice prints and suggestions of the meeting; returns at once.
    virtual void prepare(const QUuid& meetingId) = 0;
    virtual void assigned(const QUuid& meetingId, const QUuid& speakerId,
                          const std::optional<QUuid>& contactId) = 0;
    // Stores the speaker's voice print as the contact's profile; the caller asked for consent.
    virtual void learn(const QUuid& meetingId, const QUuid& speakerId, const QUuid& contactId) = 0;
    virtual void play(const QUuid& meetingId, const QUuid& speakerId) = 0;
    virtual void stop() = 0;
    // The own-voice step on the meeting's current speakers; `done` runs when it ends.
    virtual void afterSeparation(const QUuid& meetingId, std::function<void()> done) = 0;

signals:
    void changed();
};

// The confidence words and symbol shown for a voice match.
struct ConfidenceLabel {
    QString text;
    QString symbol;
};
ConfidenceLabel confidenceLabel(Confidence confidence);

// What the speaker views use of the speaker separation and of the transcription settings it
// works with. `changed` fires whenever a meeting's separation state changed. Main thread only.
class SeparationPort : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual bool isRunning(const QUuid& meetingId) const = 0;
    // A full run; returns at once, failures stay in the separation's state.
    virtual void run(const QUuid& meetingId, BatchProvider provider,
                     const std::optional<BatchOptions::SpeakerHint>& speakers, bool euOnly) = 0;
    // The room pass on its own; returns at once.
    virtual void runRoom(const QUuid& meetingId, BatchProvider provider) = 0;
    // The settings: whether a provider can be used, and the configured one.
    virtual bool hasKey(BatchProvider provider) const = 0;
    virtual BatchProvider batchProvider() const = 0;

signals:
    void changed();
};

// One name the name suggester found for a speaker.
struct NameSuggestion {
    QString name;
    std::optional<storage::Contact> contact;
    QString reason;
    int score = 0;
    // The person's id as text when a person is attached, else the name.
    QString id() const;
    bool operator==(const NameSuggestion&) const = default;
};

// The name suggester: lines, people, invitees and the speakers that have a person already
// (speaker id to person id) give each speaker's suggestions, best first.
using SuggestNames = std::function<QHash<QUuid, QList<NameSuggestion>>(
    const QList<storage::MeetingDocument::Line>& lines, const QList<storage::Contact>& contacts,
    const QList<storage::Invitee>& invitees, const QHash<QUuid, QUuid>& assigned)>;

// What every speaker view shares, installed once at start-up before a stored meeting is shown.
struct SpeakerServices {
    std::shared_ptr<storage::AppDatabase> database;
    // The summary runner: an existing summary of the meeting becomes outdated.
    std::function<void(const QUuid& meetingId)> speakersChanged;
    // The Markdown mirror: rewrite the meeting's file once the delay has passed.
    std::function<void(const QUuid& meetingId, std::chrono::milliseconds after)> scheduleMirror;
    VoicePort* voices = nullptr;
    SeparationPort* separation = nullptr;
    SuggestNames suggestNames;
    // Whether the meeting's meeting-app track file exists (the listen button needs it).
    std::function<bool(const QUuid& meetingId)> systemTrackExists;
    // "now" for new people.
    support::Clock* clock = &support::Clock::system();

    static void install(const SpeakerServices& services);
    static const SpeakerServices& installed();
};

} // namespace speakerassignment
