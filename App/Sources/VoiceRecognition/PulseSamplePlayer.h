#pragma once

#include "App/Sources/VoiceRecognition/VoiceSamplePlayer.h"

#include <atomic>
#include <memory>
#include <thread>

namespace app {

// Plays a recorded track file (16 kHz signed 16-bit mono behind the 68-byte CAF header) on the
// default output of the PulseAudio server the environment names, as the stream "Stimmprobe". The
// samples are written from a thread of its own in short pieces behind a short server buffer, so
// stop() ends the sound within a fraction of a second. A server that cannot be reached plays
// nothing, quietly.
class PulseSamplePlayer : public VoiceSamplePlayer {
public:
    // Opens the file; throws batchtranscription::AudioFileError (read) when it cannot.
    explicit PulseSamplePlayer(const QString& file);
    ~PulseSamplePlayer() override;
    PulseSamplePlayer(const PulseSamplePlayer&) = delete;
    PulseSamplePlayer& operator=(const PulseSamplePlayer&) = delete;

    void play(double seconds) override;
    // Waits for the playing thread, which ends within one piece (a tenth of a second).
    void stop() override;

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
    std::thread thread_;
};

} // namespace app
