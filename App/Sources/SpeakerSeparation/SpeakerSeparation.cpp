#include "App/Sources/SpeakerSeparation/SpeakerSeparation.h"

#include "App/Sources/MirrorWriter.h"
#include "App/Sources/TranscriptionSettings.h"

namespace app {

SpeakerSeparation::SpeakerSeparation(std::shared_ptr<storage::AppDatabase> database,
                                     audiocapture::RecordingStore store, MirrorWriter& mirror,
                                     TranscriptionSettings& settings, support::Clock& clock, QObject* parent)
    : QObject(parent), database_(std::move(database)), store_(std::move(store)), mirror_(mirror),
      settings_(settings), clock_(clock) {}

SpeakerSeparation::~SpeakerSeparation() = default;

void SpeakerSeparation::setStates(const QHash<QUuid, State>& states) {
    if (states == states_) return;
    states_ = states;
    ++revision_;
    emit statesChanged();
}

std::optional<SpeakerSeparation::State> SpeakerSeparation::state(const QUuid& meetingId) const {
    const auto it = states_.constFind(meetingId);
    if (it == states_.cend()) return std::nullopt;
    return *it;
}

bool SpeakerSeparation::isRunning(const QUuid& meetingId) const {
    const auto found = state(meetingId);
    return found && found->kind == State::Kind::running;
}

void SpeakerSeparation::run(const QUuid&, batchtranscription::BatchProvider, std::optional<SpeakerHint>, bool) {}
void SpeakerSeparation::runRoom(const QUuid&, batchtranscription::BatchProvider) {}
void SpeakerSeparation::runAfterMeeting(const QUuid&) {}

QString SpeakerSeparation::stateKind(const QString&) const { return {}; }
QString SpeakerSeparation::stateText(const QString&) const { return {}; }
bool SpeakerSeparation::running(const QString& meetingId) const { return isRunning(QUuid(meetingId)); }

} // namespace app
