/*
 * Puts the process's voice recognition behind the port the speaker views use. Calls go straight
 * through, while states, matches and suggested names are copied into this module's own types, so
 * the views need none of the types behind them. In the other direction, four separate change
 * signals are joined into one.
 */
#include "VoiceAdapter.h"

#include "App/Sources/VoiceRecognition/VoiceRecognition.h"
#include "Intelligence/SpeakerNameSuggester.h"

namespace speakerassignment {

using app::VoiceRecognition;

// Signals are connected directly to the changed signal, which carries no arguments: a listener
// can't tell what changed and has to read everything it shows again.
VoiceAdapter::VoiceAdapter(VoiceRecognition& voices, QObject* parent) : VoicePort(parent), voices_(voices) {
    // Every member a view reads: the switch, the per-meeting tables, the profiles and playback.
    connect(&voices_, &VoiceRecognition::enabledChanged, this, &VoicePort::changed);
    connect(&voices_, &VoiceRecognition::revisionChanged, this, &VoicePort::changed);
    connect(&voices_, &VoiceRecognition::profiledChanged, this, &VoicePort::changed);
    connect(&voices_, &VoiceRecognition::playingChanged, this, &VoicePort::changed);
}

bool VoiceAdapter::enabled() const {
    return voices_.enabled();
}

// An empty result means there is no state for this meeting at all, which is different from
// unavailable. The switch has no default label, so compilers can warn when a kind is added;
// whatever isn't handled ends as unavailable.
std::optional<VoicePort::State> VoiceAdapter::state(const QUuid& meetingId) const {
    const auto state = voices_.state(meetingId);
    if (!state) return std::nullopt;
    switch (state->kind) {
    case VoiceRecognition::State::Kind::running:
        return State::running;
    case VoiceRecognition::State::Kind::done:
        return State::done;
    case VoiceRecognition::State::Kind::failed:
        return State::failed;
    case VoiceRecognition::State::Kind::unavailable:
        break;
    }
    return State::unavailable;
}

// A meeting without an entry gives an empty table, not an error.
VoicePort::Prints VoiceAdapter::prints(const QUuid& meetingId) const {
    return voices_.prints().value(meetingId);
}

VoicePort::Matches VoiceAdapter::matches(const QUuid& meetingId) const {
    Matches list;
    // The meeting's table is held in a local, so both iterators of the loop belong to the same
    // container.
    const auto table = voices_.matches().value(meetingId);
    for (auto it = table.cbegin(); it != table.cend(); ++it)
        list.append({it.key(), it.value()});
    return list;
}

QSet<QUuid> VoiceAdapter::profiled() const {
    return voices_.profiled();
}

std::optional<QUuid> VoiceAdapter::playing() const {
    return voices_.playing();
}

void VoiceAdapter::prepare(const QUuid& meetingId) {
    voices_.prepare(meetingId);
}

void VoiceAdapter::assigned(const QUuid& meetingId, const QUuid& speakerId,
                            const std::optional<QUuid>& contactId) {
    voices_.assigned(meetingId, speakerId, contactId);
}

void VoiceAdapter::learn(const QUuid& meetingId, const QUuid& speakerId, const QUuid& contactId) {
    voices_.learn(meetingId, speakerId, contactId);
}

void VoiceAdapter::play(const QUuid& meetingId, const QUuid& speakerId) {
    voices_.play(meetingId, speakerId);
}

void VoiceAdapter::stop() {
    voices_.stop();
}

void VoiceAdapter::afterSeparation(const QUuid& meetingId, std::function<void()> done) {
    voices_.afterSeparation(meetingId, std::move(done));
}

// The returned function captures nothing, so it can be stored and copied freely.
SuggestNames suggesterOfIntelligence() {
    return [](const QList<storage::MeetingDocument::Line>& lines, const QList<storage::Contact>& contacts,
              const QList<storage::Invitee>& invitees, const QHash<QUuid, QUuid>& assigned) {
        QHash<QUuid, QList<NameSuggestion>> result;
        const auto found = intelligence::SpeakerNameSuggester::suggest(lines, contacts, invitees, assigned);
        for (auto it = found.cbegin(); it != found.cend(); ++it) {
            // The entry is created before its list is filled, so a speaker found with no names
            // still appears with an empty list. The order of the names is kept.
            QList<NameSuggestion>& list = result[it.key()];
            for (const auto& s : it.value())
                list.append({s.name, s.contact, s.reason, s.score});
        }
        return result;
    };
}

} // namespace speakerassignment
