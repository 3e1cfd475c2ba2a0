#pragma once

#include "App/Sources/Recorder/LaterServices.h"

namespace app {

// The "local" engine of the transcription settings on the on-device engine: a model counts as
// installed exactly when its files are complete and verified (files not verified yet are checked
// on the engine's worker and count from then on), and each live transcriber borrows a recogniser
// of the shared engine, with segmenting on.
class LocalSpeechToolkitAdapter : public LocalSpeechToolkit {
public:
    bool isInstalled(LocalSpeechModel model) const override;
    std::unique_ptr<livetranscription::LiveTranscriber>
    makeLiveTranscriber(audiocapture::TrackKind track, const QString& locale) override;
};

} // namespace app
