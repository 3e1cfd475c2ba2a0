#pragma once

#include "SpeechFramework/PocketSphinxPlatform.h"

#include <QString>
#include <cstdint>
#include <memory>

namespace speechframework {

// FFmpeg's resampler between two formats, keeping its filter history between calls.
class AudioResampler {
public:
    virtual ~AudioResampler() = default;
    // Converts `inFrames` frames from the input planes `in` (null: the history is flushed) into
    // at most `room` frames at the output planes `out`; the frames written, or FFmpeg's negative
    // error code.
    virtual int convert(std::uint8_t* const* out, int room, const std::uint8_t* const* in, int inFrames) = 0;
};

// The part of the speech platform that needs PocketSphinx and FFmpeg's resampler (with their
// dependencies some 20 shared objects), in the module "veskara-speech", opened on first use:
// the settings and the provider list only look for model files and never open it. The module's
// analyzer throws SpeechPlatformError like the rest of the platform.
class SpeechLibraries {
public:
    // The analyzer of `model`. Throws SpeechPlatformError.
    virtual std::unique_ptr<SpeechAnalyzer> makeAnalyzer(const PocketSphinxModel& model,
                                                         const TranscriptionModule& module) = 0;
    // Nothing when the resampler cannot convert between the two.
    virtual std::unique_ptr<AudioResampler> makeResampler(const AudioFormat& from, const AudioFormat& to) = 0;

protected:
    ~SpeechLibraries() = default;
};

// The entry point the module exports.
using SpeechLibrariesEntry = SpeechLibraries* (*)();
inline constexpr const char* speechLibrariesModule = "veskara-speech";
inline constexpr const char* speechLibrariesEntry = "veskara_speech_libraries";

// The module's libraries, opened on first use; without them null and `problem` says why in
// German, naming the file. Any thread.
SpeechLibraries* openSpeechLibraries(QString& problem);

} // namespace speechframework
