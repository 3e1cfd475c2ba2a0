#pragma once

#include "LocalTranscription/SpeechToolkit.h"

#include <utility>
#include <vector>

namespace localtranscription {

// The speech toolkit on sherpa-onnx: the batch model as a NeMo transducer ("parakeet-ultra":
// encoder.int8.onnx, decoder.int8.onnx, joiner.int8.onnx, tokens.txt), the live model as the
// multilingual Nemotron 3.5 streaming transducer (LocalModelFiles::liveFiles(); its language per
// stream through the stream option "language"), diarization with the pyannote segmentation
// and a speaker-embedding model ("diarizer": segmentation.onnx, embedding.onnx). A model the
// library cannot load is a SpeechToolkitError, never a crash.
class SherpaToolkit : public SpeechToolkit {
public:
    std::unique_ptr<BatchRecognizer> loadBatch(const QString& folder) override;
    std::unique_ptr<StreamingRecognizer> makeStreaming() override;
    Diarization diarize(const DiarizationSettings& settings, const QString& modelFolder,
                        const QString& file) override;

    // The library's version text.
    static QString version();
    // 16 kHz mono samples of a WAV file; throws SpeechToolkitError.
    static std::vector<float> readWave(const QString& file);
    // Speech ranges in seconds found by the toolkit's voice-activity detector with a Silero model;
    // throws SpeechToolkitError when the model cannot be loaded.
    static std::vector<std::pair<double, double>> speechRanges(const QString& sileroModel,
                                                               const std::vector<float>& samples);
};

} // namespace localtranscription
