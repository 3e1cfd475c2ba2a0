#pragma once

#include "SpeakerServices.h"

namespace app {
class VoiceRecognition;
}

namespace speakerassignment {

// The application's voice recognition as the speaker views see it. It outlives the adapter.
// Main thread.
class VoiceAdapter : public VoicePort {
    Q_OBJECT
public:
    explicit VoiceAdapter(app::VoiceRecognition& voices, QObject* parent = nullptr);

    bool enabled() const override;
    std::optional<State> state(const QUuid& meetingId) const override;
    Prints prints(const QUuid& meetingId) const override;
    Matches matches(const QUuid& meetingId) const override;
    QSet<QUuid> profiled() const override;
    std::optional<QUuid> playing() const override;
    void prepare(const QUuid& meetingId) override;
    void assigned(const QUuid& meetingId, const QUuid& speakerId,
                  const std::optional<QUuid>& contactId) override;
    void learn(const QUuid& meetingId, const QUuid& speakerId, const QUuid& contactId) override;
    void play(const QUuid& meetingId, const QUuid& speakerId) override;
    void stop() override;
    void afterSeparation(const QUuid& meetingId, std::function<void()> done) override;

private:
    app::VoiceRecognition& voices_;
};

// The name suggester of the meeting intelligence.
SuggestNames suggesterOfIntelligence();

} // namespace speakerassignment
