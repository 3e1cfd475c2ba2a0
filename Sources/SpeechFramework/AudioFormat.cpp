#include "AudioFormat.h"

#include <algorithm>

namespace speechframework {

QString AudioFormat::describe() const {
    return QStringLiteral("%1 Hz %2 %3 ch%4")
        .arg(sampleRate)
        .arg(commonFormat == CommonFormat::int16 ? QStringLiteral("int16") : QStringLiteral("float32"))
        .arg(channels)
        .arg(interleaved ? QString() : QStringLiteral(" planar"));
}

std::unique_ptr<AudioPCMBuffer> AudioPCMBuffer::make(const AudioFormat& format, std::int64_t frameCapacity) {
    if (format.channels < 1 || !(format.sampleRate > 0) || frameCapacity <= 0) return nullptr;
    return std::unique_ptr<AudioPCMBuffer>(new AudioPCMBuffer(format, frameCapacity));
}

AudioPCMBuffer::AudioPCMBuffer(const AudioFormat& format, std::int64_t capacity)
    : format_(format), capacity_(capacity),
      data_(static_cast<std::size_t>(capacity) * static_cast<std::size_t>(format.channels) *
            format.bytesPerSample()) {}

void AudioPCMBuffer::setFrameLength(std::int64_t frames) {
    length_ = std::clamp<std::int64_t>(frames, 0, capacity_);
}

std::size_t AudioPCMBuffer::planeBytes() const {
    const std::size_t perFrame = format_.bytesPerSample() * (format_.interleaved ? format_.channels : 1);
    return static_cast<std::size_t>(capacity_) * perFrame;
}

} // namespace speechframework
