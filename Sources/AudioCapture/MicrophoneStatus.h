#pragma once

#include <QString>
#include <optional>

namespace audiocapture {

// What the session reports about the microphone through its `microphone` callback.
// running: `device` is the microphone in use, when known. switched: `device` is the microphone now
// in use, `from` the one left. previousAvailable: `device` is the earlier microphone, present again.
// noSound: nothing arrives from the microphone.
struct MicrophoneStatus {
    enum class Kind { running, switched, previousAvailable, noSound };

    Kind kind = Kind::running;
    std::optional<QString> device;
    std::optional<QString> from;

    static MicrophoneStatus running(std::optional<QString> device) { return {Kind::running, device, {}}; }
    static MicrophoneStatus switched(const QString& to, std::optional<QString> from) {
        return {Kind::switched, to, from};
    }
    static MicrophoneStatus previousAvailable(const QString& device) {
        return {Kind::previousAvailable, device, {}};
    }
    static MicrophoneStatus noSound() { return {Kind::noSound, {}, {}}; }

    bool operator==(const MicrophoneStatus&) const = default;
};

} // namespace audiocapture
