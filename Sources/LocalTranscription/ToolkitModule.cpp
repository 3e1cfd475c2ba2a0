#include "LocalTranscription/ToolkitModule.h"

#include "LocalTranscription/LocalSpeechModel.h"
#include "Support/ProgramModule.h"

namespace localtranscription {

namespace {

SpeechToolkit& toolkit() {
    const support::ProgramModule::Opened opened =
        support::ProgramModule::open(speechToolkitModule, speechToolkitEntry);
    if (!opened.entry) throw SpeechToolkitError(opened.problem);
    return *reinterpret_cast<SpeechToolkitEntry>(opened.entry)();
}

} // namespace

std::unique_ptr<BatchRecognizer> ToolkitModule::loadBatch(const QString& folder) {
    return toolkit().loadBatch(folder);
}

std::unique_ptr<StreamingRecognizer> ToolkitModule::makeStreaming() {
    return toolkit().makeStreaming();
}

Diarization ToolkitModule::diarize(const DiarizationSettings& settings, const QString& modelFolder,
                                   const QString& file) {
    return toolkit().diarize(settings, modelFolder, file);
}

} // namespace localtranscription
