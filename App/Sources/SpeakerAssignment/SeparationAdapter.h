#pragma once

#include "SpeakerServices.h"

namespace app {
class SpeakerSeparation;
class TranscriptionSettings;
} // namespace app

namespace speakerassignment {

// The application's speaker separation and the transcription settings it works with, as the
// speaker views see them. Both objects outlive the adapter. Main thread.
class SeparationAdapter : public SeparationPort {
    Q_OBJECT
public:
    SeparationAdapter(app::SpeakerSeparation& separation, app::TranscriptionSettings& settings,
                      QObject* parent = nullptr);

    bool isRunning(const QUuid& meetingId) const override;
    void run(const QUuid& meetingId, BatchProvider provider,
             const std::optional<BatchOptions::SpeakerHint>& speakers, bool euOnly) override;
    void runRoom(const QUuid& meetingId, BatchProvider provider) override;
    bool hasKey(BatchProvider provider) const override;
    BatchProvider batchProvider() const override;

private:
    app::SpeakerSeparation& separation_;
    app::TranscriptionSettings& settings_;
};

} // namespace speakerassignment
