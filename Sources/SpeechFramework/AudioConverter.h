#pragma once

#include "SpeechFramework/AudioFormat.h"

#include <QString>
#include <functional>
#include <memory>

namespace speechframework {

class AudioResampler;

// Converts PCM audio between two formats (rate, sample type, channels) with FFmpeg's resampler
// (in the module "veskara-speech", see SpeechLibraries).
// The caller pulls: convert() asks its input block for source buffers until the output is full or
// the block has nothing more for now. The resampler keeps its filter history between calls, so
// consecutive blocks join without clicks.
class AudioConverter {
public:
    enum class InputStatus { haveData, noDataNow, endOfStream };
    enum class OutputStatus { haveData, inputRanDry, endOfStream, error };
    // Answers with a buffer in the source format and `haveData`, or with null and another status.
    using InputBlock = std::function<const AudioPCMBuffer*(InputStatus& status)>;

    // Nothing when the resampler cannot convert between the two or its module is missing; then
    // `problem`, when given, receives the module's German text (empty for a refused format).
    static std::unique_ptr<AudioConverter> make(const AudioFormat& from, const AudioFormat& to,
                                                QString* problem = nullptr);
    ~AudioConverter();

    const AudioFormat& inputFormat() const { return from_; }
    const AudioFormat& outputFormat() const { return to_; }

    // Fills `output` (its format must be the output format) from the input block and sets its
    // frame length. `error` receives a description when the result is `error`.
    OutputStatus convert(AudioPCMBuffer& output, QString& error, const InputBlock& input);

private:
    AudioConverter(const AudioFormat& from, const AudioFormat& to, std::unique_ptr<AudioResampler> resampler);

    AudioFormat from_;
    AudioFormat to_;
    std::unique_ptr<AudioResampler> resampler_;
};

} // namespace speechframework
