#include "AudioConverter.h"

#include "SpeechFramework/SpeechLibraries.h"

#include <QCoreApplication>
#include <vector>

namespace speechframework {

namespace {

bool usable(const AudioFormat& format) {
    return format.channels >= 1 && format.channels <= 8 && format.sampleRate >= 1000 &&
           format.sampleRate <= 384000 && format.sampleRate == static_cast<int>(format.sampleRate);
}

std::vector<std::uint8_t*> planes(AudioPCMBuffer& buffer, std::int64_t offset) {
    std::vector<std::uint8_t*> result;
    const std::size_t frameBytes =
        buffer.format().bytesPerSample() * (buffer.format().interleaved ? buffer.format().channels : 1);
    for (int i = 0; i < buffer.planeCount(); ++i)
        result.push_back(buffer.plane(i) + static_cast<std::size_t>(offset) * frameBytes);
    return result;
}

} // namespace

std::unique_ptr<AudioConverter> AudioConverter::make(const AudioFormat& from, const AudioFormat& to,
                                                     QString* problem) {
    if (!usable(from) || !usable(to)) return nullptr;
    QString missing;
    SpeechLibraries* libraries = openSpeechLibraries(missing);
    if (!libraries) {
        if (problem) *problem = missing;
        return nullptr;
    }
    std::unique_ptr<AudioResampler> resampler = libraries->makeResampler(from, to);
    if (!resampler) return nullptr;
    return std::unique_ptr<AudioConverter>(new AudioConverter(from, to, std::move(resampler)));
}

AudioConverter::AudioConverter(const AudioFormat& from, const AudioFormat& to,
                               std::unique_ptr<AudioResampler> resampler)
    : from_(from), to_(to), resampler_(std::move(resampler)) {}

AudioConverter::~AudioConverter() = default;

AudioConverter::OutputStatus AudioConverter::convert(AudioPCMBuffer& output, QString& error,
                                                     const InputBlock& input) {
    if (output.format() != to_) {
        error = QCoreApplication::translate("AudioConverter", "Ausgabeformat passt nicht zum Konverter");
        return OutputStatus::error;
    }
    std::int64_t written = 0;
    OutputStatus status = OutputStatus::inputRanDry;
    while (written < output.frameCapacity()) {
        InputStatus given = InputStatus::noDataNow;
        const AudioPCMBuffer* source = input(given);
        if (given == InputStatus::noDataNow) break;
        std::vector<std::uint8_t*> out = planes(output, written);
        const int room = static_cast<int>(output.frameCapacity() - written);
        int made = 0;
        if (given == InputStatus::endOfStream) {
            made = resampler_->convert(out.data(), room, nullptr, 0);
            status = OutputStatus::endOfStream;
        } else {
            if (!source || source->format() != from_) {
                error =
                    QCoreApplication::translate("AudioConverter", "Eingabeformat passt nicht zum Konverter");
                return OutputStatus::error;
            }
            std::vector<const std::uint8_t*> in;
            for (int i = 0; i < source->planeCount(); ++i)
                in.push_back(source->plane(i));
            made = resampler_->convert(out.data(), room, in.data(), static_cast<int>(source->frameLength()));
        }
        if (made < 0) {
            error = QCoreApplication::translate("AudioConverter", "Umwandlung fehlgeschlagen (%1)").arg(made);
            return OutputStatus::error;
        }
        written += made;
        if (status == OutputStatus::endOfStream) break;
    }
    output.setFrameLength(written);
    if (status != OutputStatus::endOfStream && written > 0) status = OutputStatus::haveData;
    return status;
}

} // namespace speechframework
