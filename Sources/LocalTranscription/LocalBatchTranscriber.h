#pragma once

#include "BatchTranscription/BatchTranscriber.h"
#include "LocalTranscription/LocalSpeechEngine.h"
#include "Support/Clock.h"

#include <memory>

namespace localtranscription {

// The batch transcriber of the provider `local`: words with the batch model, then speaker turns
// from the diarizer, both run by the shared engine, combined by LocalTurns (pause 1.5 s, at most
// 30 s per utterance). The work runs on a thread of its own; `done` comes from the event loop of
// the thread that called transcribe(). Failures of the on-device side (a missing model, the
// toolkit's errors) arrive as BatchError::providerFailed with their own description.
class LocalBatchTranscriber : public batchtranscription::BatchTranscriber {
public:
    explicit LocalBatchTranscriber(std::shared_ptr<LocalSpeechEngine> engine,
                                   support::Clock& clock = support::Clock::system());

    batchtranscription::BatchProvider provider() const override {
        return batchtranscription::BatchProvider::local;
    }
    std::shared_ptr<batchtranscription::BatchRun> transcribe(const QString& file,
                                                             const batchtranscription::BatchOptions& options,
                                                             batchtranscription::BatchProgress progress,
                                                             batchtranscription::BatchDone done) override;

    static QString modelText(); // "parakeet-ultra + pyannote/wespeaker"

private:
    std::shared_ptr<LocalSpeechEngine> engine_;
    support::Clock& clock_;
};

} // namespace localtranscription
