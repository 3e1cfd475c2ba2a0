#pragma once

#include <QString>
#include <functional>
#include <memory>

namespace app {

// One audio file opened for playback. Main thread.
class VoiceSamplePlayer {
public:
    virtual ~VoiceSamplePlayer() = default;
    // Starts playing from `seconds` into the file; plays to its end unless stopped.
    virtual void play(double seconds) = 0;
    // Ends playback at once; harmless when nothing plays.
    virtual void stop() = 0;
};

// Opens a track file for playback; throws support::Error when the file cannot be read.
using VoiceSamplePlayerFactory = std::function<std::unique_ptr<VoiceSamplePlayer>(const QString& file)>;

} // namespace app
