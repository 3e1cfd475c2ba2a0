#include "App/Sources/Transcription/LocalSpeechToolkitAdapter.h"

#include "LocalTranscription/LocalLiveTranscriber.h"

namespace app {

namespace {
localtranscription::LocalSpeechModel toLocal(LocalSpeechModel model) {
    return model == LocalSpeechModel::live ? localtranscription::LocalSpeechModel::live
                                           : localtranscription::LocalSpeechModel::final;
}
} // namespace

bool LocalSpeechToolkitAdapter::isInstalled(LocalSpeechModel model) const {
    return localtranscription::LocalSpeechEngine::shared()->isInstalled(toLocal(model));
}

std::unique_ptr<livetranscription::LiveTranscriber>
LocalSpeechToolkitAdapter::makeLiveTranscriber(audiocapture::TrackKind track, const QString& locale) {
    return std::make_unique<localtranscription::LocalLiveTranscriber>(
        track, localtranscription::LocalSpeechEngine::shared(), true, locale);
}

} // namespace app
