#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace speechframework {

// The sample layouts the platform converts between.
enum class CommonFormat { int16, float32 };

// A PCM format: sample type, rate, channel count and whether channels are interleaved.
struct AudioFormat {
    CommonFormat commonFormat = CommonFormat::int16;
    double sampleRate = 16000;
    int channels = 1;
    bool interleaved = true;

    bool operator==(const AudioFormat&) const = default;

    std::size_t bytesPerSample() const { return commonFormat == CommonFormat::int16 ? 2 : 4; }
    QString describe() const;
};

// A block of PCM frames in one format with a fixed capacity. Non-interleaved audio keeps one
// plane per channel; interleaved audio one plane for all.
class AudioPCMBuffer {
public:
    // Nothing when the format is unusable (no channels, no rate) or the capacity is not positive.
    static std::unique_ptr<AudioPCMBuffer> make(const AudioFormat& format, std::int64_t frameCapacity);

    const AudioFormat& format() const { return format_; }
    std::int64_t frameCapacity() const { return capacity_; }
    std::int64_t frameLength() const { return length_; }
    // Clamped to 0 … capacity.
    void setFrameLength(std::int64_t frames);

    int planeCount() const { return format_.interleaved ? 1 : format_.channels; }
    std::uint8_t* plane(int index) { return data_.data() + static_cast<std::size_t>(index) * planeBytes(); }
    const std::uint8_t* plane(int index) const {
        return data_.data() + static_cast<std::size_t>(index) * planeBytes();
    }
    // The samples of an int16 interleaved or mono buffer, frameLength × channels of them.
    const std::int16_t* int16Data() const { return reinterpret_cast<const std::int16_t*>(data_.data()); }
    std::int16_t* int16Data() { return reinterpret_cast<std::int16_t*>(data_.data()); }
    const float* float32Data() const { return reinterpret_cast<const float*>(data_.data()); }

private:
    AudioPCMBuffer(const AudioFormat& format, std::int64_t capacity);
    std::size_t planeBytes() const;

    AudioFormat format_;
    std::int64_t capacity_;
    std::int64_t length_ = 0;
    std::vector<std::uint8_t> data_;
};

} // namespace speechframework
