#include "SeparationAdapter.h"

#include "App/Sources/SpeakerSeparation/SpeakerSeparation.h"
#include "App/Sources/Transcription/TranscriptionSettings.h"

namespace speakerassignment {

SeparationAdapter::SeparationAdapter(app::SpeakerSeparation& separation, app::TranscriptionSettings& settings,
                                     QObject* parent)
    : SeparationPort(parent), separation_(separation), settings_(settings) {
    connect(&separation_, &app::SpeakerSeparation::statesChanged, this, &SeparationPort::changed);
    // A stored or removed key changes which providers the views offer.
    connect(&settings_, &app::TranscriptionSettings::keyRevisionChanged, this, &SeparationPort::changed);
    connect(&settings_, &app::TranscriptionSettings::batchProviderChanged, this, &SeparationPort::changed);
}

bool SeparationAdapter::isRunning(const QUuid& meetingId) const {
    return separation_.isRunning(meetingId);
}

void SeparationAdapter::run(const QUuid& meetingId, BatchProvider provider,
                            const std::optional<BatchOptions::SpeakerHint>& speakers, bool euOnly) {
    separation_.run(meetingId, provider, speakers, euOnly);
}

void SeparationAdapter::runRoom(const QUuid& meetingId, BatchProvider provider) {
    separation_.runRoom(meetingId, provider);
}

bool SeparationAdapter::hasKey(BatchProvider provider) const {
    return settings_.hasKey(provider);
}

BatchProvider SeparationAdapter::batchProvider() const {
    return settings_.batchProvider();
}

} // namespace speakerassignment
