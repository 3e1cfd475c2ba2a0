#pragma once

#include "LocalTranscription/SpeechToolkit.h"

namespace localtranscription {

// The speech toolkit in the module "veskara-speech-toolkit": SherpaToolkit with sherpa-onnx and
// ONNX Runtime, opened by the first call that needs it, so that a start loads none of it. Without
// the module every call throws SpeechToolkitError naming the missing file.
class ToolkitModule final : public SpeechToolkit {
public:
    std::unique_ptr<BatchRecognizer> loadBatch(const QString& folder) override;
    std::unique_ptr<StreamingRecognizer> makeStreaming() override;
    Diarization diarize(const DiarizationSettings& settings, const QString& modelFolder,
                        const QString& file) override;
};

// The entry point the module exports: the process's one SherpaToolkit, never deleted.
using SpeechToolkitEntry = SpeechToolkit* (*)();
inline constexpr const char* speechToolkitModule = "veskara-speech-toolkit";
inline constexpr const char* speechToolkitEntry = "veskara_speech_toolkit";

} // namespace localtranscription
