// The module "veskara-speech": PocketSphinx's analyzer and FFmpeg's resampler behind
// SpeechLibraries.
#include "SpeechFramework/PocketSphinxAnalyzer.h"
#include "SpeechFramework/SpeechLibraries.h"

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

class SwrResampler final : public AudioResampler {
public:
    explicit SwrResampler(SwrContext* context) : context_(context) {}
    ~SwrResampler() override { swr_free(&context_); }

    int convert(std::uint8_t* const* out, int room, const std::uint8_t* const* in, int inFrames) override {
        return swr_convert(context_, const_cast<std::uint8_t**>(out), room,
                           const_cast<const std::uint8_t**>(in), in ? inFrames : 0);
    }

private:
    SwrContext* context_;
};

class Libraries final : public SpeechLibraries {
public:
    std::unique_ptr<SpeechAnalyzer> makeAnalyzer(const PocketSphinxModel& model,
                                                 const TranscriptionModule& module) override {
        return std::make_unique<PocketSphinxAnalyzer>(model, module);
    }

    std::unique_ptr<AudioResampler> makeResampler(const AudioFormat& from, const AudioFormat& to) override {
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
        return std::make_unique<SwrResampler>(context);
    }
};

} // namespace

} // namespace speechframework

extern "C" __attribute__((visibility("default"))) speechframework::SpeechLibraries* veskara_speech_libraries() {
    static speechframework::Libraries libraries;
    return &libraries;
}
