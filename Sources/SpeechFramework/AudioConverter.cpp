#include "AudioConverter.h"

#include <QCoreApplication>
#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

namespace speechframework {

namespace {

AVSampleFormat sampleFormat(const AudioFormat& format) {
    const bool planar = !format.interleaved && format.channels > 1;
    if (format.commonFormat == CommonFormat::int16) return planar ? AV_SAMPLE_FMT_S16P : AV_SAMPLE_FMT_S16;
    return planar ? AV_SAMPLE_FMT_FLTP : AV_SAMPLE_FMT_FLT;
}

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

std::unique_ptr<AudioConverter> AudioConverter::make(const AudioFormat& from, const AudioFormat& to) {
    if (!usable(from) || !usable(to)) return nullptr;
    AVChannelLayout inLayout;
    AVChannelLayout outLayout;
    av_channel_layout_default(&inLayout, from.channels);
    av_channel_layout_default(&outLayout, to.channels);
    SwrContext* context = nullptr;
    const int result =
        swr_alloc_set_opts2(&context, &outLayout, sampleFormat(to), static_cast<int>(to.sampleRate),
                            &inLayout, sampleFormat(from), static_cast<int>(from.sampleRate), 0, nullptr);
    av_channel_layout_uninit(&inLayout);
    av_channel_layout_uninit(&outLayout);
    if (result < 0 || !context || swr_init(context) < 0) {
        swr_free(&context);
        return nullptr;
    }
    return std::unique_ptr<AudioConverter>(new AudioConverter(from, to, context));
}

AudioConverter::AudioConverter(const AudioFormat& from, const AudioFormat& to, SwrContext* context)
    : from_(from), to_(to), context_(context) {}

AudioConverter::~AudioConverter() {
    swr_free(&context_);
}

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
            made = swr_convert(context_, out.data(), room, nullptr, 0);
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
            made =
                swr_convert(context_, out.data(), room, in.data(), static_cast<int>(source->frameLength()));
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
