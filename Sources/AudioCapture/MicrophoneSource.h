#pragma once

namespace audiocapture {

// Microphone access. A PulseAudio or PipeWire desktop has no per-application microphone
// authorisation for a native program: whoever may talk to the sound server may record.
class MicrophoneSource {
public:
    // Whether microphone capture is allowed; asks nobody and returns at once.
    static bool requestPermission();
};

} // namespace audiocapture
