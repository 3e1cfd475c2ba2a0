// The module "veskara-media": FFmpeg's demuxers, decoders and resampler behind MediaDecoder.
#include "AudioCapture/MediaDecoder.h"

#include <QFile>
#include <algorithm>
#include <cmath>
#include <cerrno>
#include <memory>
#include <mutex>
#include <unistd.h>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace audiocapture {

namespace {

void quietLibraries() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

struct CodecCloser {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FrameCloser {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketCloser {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct ResamplerCloser {
    void operator()(SwrContext* context) const { swr_free(&context); }
};

// Nothing a file names is opened: no playlist entry, no file of a list, no address.
int refuseOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) {
    return AVERROR(EPERM);
}

// FFmpeg's demuxer over the given descriptor, read through callbacks; the path is never opened.
class Demuxer {
public:
    Demuxer(const MediaDecoder::File& file, const MediaDecoder::Sink* sink) : file_(file), sink_(sink) {}
    ~Demuxer() {
        if (format_) avformat_close_input(&format_);
        if (io_) {
            av_freep(&io_->buffer);
            avio_context_free(&io_);
        }
    }
    Demuxer(const Demuxer&) = delete;
    Demuxer& operator=(const Demuxer&) = delete;

    bool stopped() const { return sink_ && sink_->stopped(); }

    // 0, or FFmpeg's error code.
    int open() {
        constexpr int bufferSize = 64 * 1024;
        auto* buffer = static_cast<unsigned char*>(av_malloc(bufferSize));
        if (buffer) io_ = avio_alloc_context(buffer, bufferSize, 0, this, &Demuxer::read, nullptr, &Demuxer::seek);
        if (!io_) {
            av_free(buffer);
            return AVERROR(ENOMEM);
        }
        AVFormatContext* format = avformat_alloc_context();
        if (!format) return AVERROR(ENOMEM);
        format->pb = io_;
        format->flags |= AVFMT_FLAG_CUSTOM_IO;
        format->interrupt_callback = {&Demuxer::interrupted, this};
        format->io_open = &refuseOpen;
        // The name only serves the format's guess by its extension.
        const int result = avformat_open_input(&format, QFile::encodeName(file_.name).constData(), nullptr, nullptr);
        if (result < 0) return result; // the context is freed on failure
        format_ = format;
        return 0;
    }

    AVFormatContext* format() const { return format_; }

private:
    static int read(void* opaque, unsigned char* buffer, int size) {
        auto* self = static_cast<Demuxer*>(opaque);
        if (self->stopped()) return AVERROR_EXIT;
        for (;;) {
            const ssize_t got = ::read(self->file_.fd, buffer, static_cast<size_t>(size));
            if (got > 0) return static_cast<int>(got);
            if (got == 0) return AVERROR_EOF;
            if (errno != EINTR) return AVERROR(errno);
        }
    }
    static std::int64_t seek(void* opaque, std::int64_t offset, int whence) {
        auto* self = static_cast<Demuxer*>(opaque);
        if (whence & AVSEEK_SIZE) return self->file_.size;
        const off_t at = ::lseek(self->file_.fd, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE);
        return at < 0 ? AVERROR(errno) : static_cast<std::int64_t>(at);
    }
    static int interrupted(void* opaque) { return static_cast<Demuxer*>(opaque)->stopped() ? 1 : 0; }

    MediaDecoder::File file_;
    const MediaDecoder::Sink* sink_;
    AVIOContext* io_ = nullptr;
    AVFormatContext* format_ = nullptr;
};

std::optional<QString> creationTimeOf(const AVDictionary* metadata) {
    const AVDictionaryEntry* entry = av_dict_get(metadata, "creation_time", nullptr, 0);
    if (!entry || !entry->value) return std::nullopt;
    return QString::fromUtf8(entry->value);
}

// Thrown inside this file only: why the conversion ended.
struct Stop {
    MediaDecoder::Result result;
};

// The decoded audio, converted to 16 kHz mono signed 16-bit, into the sink.
class Converter {
public:
    Converter(MediaDecoder::Sink& sink, int minSampleRate) : sink_(sink), minSampleRate_(minSampleRate) {}
    ~Converter() { av_channel_layout_uninit(&layout_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    void add(const AVFrame* frame) {
        // A stream may change its rate or channels midway (chained Ogg, broadcast AAC): the
        // resampler is set up for the frames it was made for, so the old one is drained first.
        if (resampler_ && !sameInput(frame)) {
            flush();
            resampler_.reset();
        }
        if (!resampler_) start(frame);
        convert(const_cast<const std::uint8_t**>(frame->extended_data), frame->nb_samples);
    }

    void flush() {
        if (resampler_) convert(nullptr, 0);
    }

private:
    bool sameInput(const AVFrame* frame) const {
        return frame->format == format_ && frame->sample_rate == rate_ &&
               av_channel_layout_compare(&frame->ch_layout, &layout_) == 0;
    }

    void start(const AVFrame* frame) {
        // No sound is recorded at a few samples a second: such a header lies, and resampling it
        // would only make a long, empty track slowly.
        if (frame->sample_rate < minSampleRate_) throw Stop{{MediaDecoder::Outcome::implausibleRate}};
        format_ = frame->format;
        rate_ = frame->sample_rate;
        av_channel_layout_uninit(&layout_);
        av_channel_layout_copy(&layout_, &frame->ch_layout);
        AVChannelLayout input{};
        if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || frame->ch_layout.nb_channels == 0)
            av_channel_layout_default(&input, std::max(1, frame->ch_layout.nb_channels));
        else
            av_channel_layout_copy(&input, &frame->ch_layout);
        AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
        SwrContext* raw = nullptr;
        const int result =
            swr_alloc_set_opts2(&raw, &mono, AV_SAMPLE_FMT_S16, MediaDecoder::sampleRate, &input,
                                static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr);
        av_channel_layout_uninit(&input);
        resampler_.reset(raw);
        if (result < 0 || !raw || swr_init(raw) < 0)
            throw Stop{{MediaDecoder::Outcome::failed, result < 0 ? result : AVERROR(EINVAL)}};
    }

    void convert(const std::uint8_t** input, int count) {
        for (;;) {
            const int room = std::max(swr_get_out_samples(resampler_.get(), count), 4096);
            buffer_.resize(static_cast<std::size_t>(room));
            auto* output = reinterpret_cast<std::uint8_t*>(buffer_.data());
            const int made = swr_convert(resampler_.get(), &output, room, input, count);
            if (made < 0) throw Stop{{MediaDecoder::Outcome::failed, made}};
            if (!sink_.take(std::span(buffer_.data(), static_cast<std::size_t>(made))))
                throw Stop{{MediaDecoder::Outcome::sinkEnded}};
            // Flushing drains in rounds; with input, one call takes all of it.
            if (input || made == 0) return;
        }
    }

    MediaDecoder::Sink& sink_;
    const int minSampleRate_;
    std::unique_ptr<SwrContext, ResamplerCloser> resampler_;
    int format_ = -1;
    int rate_ = 0;
    AVChannelLayout layout_{};
    std::vector<std::int16_t> buffer_;
};

class FFmpegDecoder final : public MediaDecoder {
public:
    std::optional<QString> creationTime(const File& file) override {
        quietLibraries();
        Demuxer demuxer(file, nullptr);
        if (demuxer.open() < 0) return std::nullopt;
        const AVFormatContext* format = demuxer.format();
        if (auto date = creationTimeOf(format->metadata)) return date;
        for (unsigned i = 0; i < format->nb_streams; ++i)
            if (auto date = creationTimeOf(format->streams[i]->metadata)) return date;
        return std::nullopt;
    }

    Result decode(const File& file, int minSampleRate, Sink& sink) override {
        quietLibraries();
        try {
            return {Outcome::finished, 0, run(file, minSampleRate, sink)};
        } catch (const Stop& stop) {
            return stop.result;
        } catch (const std::bad_alloc&) {
            return {Outcome::failed, AVERROR(ENOMEM)};
        }
    }

    QString describe(int code) override {
        char detail[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror(code, detail, sizeof detail);
        return QString::fromUtf8(detail);
    }

private:
    // The track's declared length in seconds (0: none).
    static double run(const File& file, int minSampleRate, Sink& sink) {
        Demuxer demuxer(file, &sink);
        const auto failed = [&](int code) {
            return demuxer.stopped() ? Stop{{Outcome::cancelled}} : Stop{{Outcome::failed, code}};
        };
        int result = demuxer.open();
        if (result < 0) throw failed(result);
        AVFormatContext* format = demuxer.format();
        if ((result = avformat_find_stream_info(format, nullptr)) < 0) throw failed(result);
        AVStream* stream = nullptr;
        for (unsigned i = 0; i < format->nb_streams && !stream; ++i)
            if (format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) stream = format->streams[i];
        if (!stream) throw Stop{{Outcome::noAudio}};

        const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
        if (!codec) throw Stop{{Outcome::failed, AVERROR_DECODER_NOT_FOUND}};
        std::unique_ptr<AVCodecContext, CodecCloser> decoder(avcodec_alloc_context3(codec));
        if (!decoder) throw Stop{{Outcome::failed, AVERROR(ENOMEM)}};
        if ((result = avcodec_parameters_to_context(decoder.get(), stream->codecpar)) < 0 ||
            (result = avcodec_open2(decoder.get(), codec, nullptr)) < 0)
            throw Stop{{Outcome::failed, result}};

        double duration = 0.0; // seconds, for progress and to tell a file cut short
        if (stream->duration != AV_NOPTS_VALUE)
            duration = static_cast<double>(stream->duration) * av_q2d(stream->time_base);
        else if (format->duration != AV_NOPTS_VALUE)
            duration = static_cast<double>(format->duration) / AV_TIME_BASE;

        Converter converter(sink, minSampleRate);
        std::unique_ptr<AVPacket, PacketCloser> packet(av_packet_alloc());
        std::unique_ptr<AVFrame, FrameCloser> frame(av_frame_alloc());
        if (!packet || !frame) throw Stop{{Outcome::failed, AVERROR(ENOMEM)}};

        double reported = 0.0;
        sink.progress(0.0);
        const auto drain = [&] {
            while ((result = avcodec_receive_frame(decoder.get(), frame.get())) >= 0) {
                converter.add(frame.get());
                av_frame_unref(frame.get());
            }
            if (result != AVERROR(EAGAIN) && result != AVERROR_EOF) throw Stop{{Outcome::failed, result}};
        };
        for (;;) {
            if (demuxer.stopped()) throw Stop{{Outcome::cancelled}};
            result = av_read_frame(format, packet.get());
            if (result == AVERROR_EOF && !demuxer.stopped()) break;
            if (result < 0) throw failed(result);
            if (packet->stream_index == stream->index) {
                const double at = packet->pts == AV_NOPTS_VALUE
                                      ? 0.0
                                      : static_cast<double>(packet->pts) * av_q2d(stream->time_base);
                result = avcodec_send_packet(decoder.get(), packet.get());
                // A damaged packet is skipped; the rest of the file still counts.
                if (result < 0 && result != AVERROR_INVALIDDATA) throw Stop{{Outcome::failed, result}};
                if (result >= 0) drain();
                if (duration > 0.0) {
                    const double fraction = std::clamp(at / duration, 0.0, 1.0);
                    if (fraction >= reported + 0.01) {
                        reported = fraction;
                        sink.progress(fraction);
                    }
                }
            }
            av_packet_unref(packet.get());
        }
        avcodec_send_packet(decoder.get(), nullptr);
        drain();
        converter.flush();
        return std::isfinite(duration) && duration > 0.0 ? duration : 0.0;
    }
};

} // namespace

} // namespace audiocapture

extern "C" __attribute__((visibility("default"))) audiocapture::MediaDecoder* veskara_media_decoder() {
    static audiocapture::FFmpegDecoder decoder;
    return &decoder;
}
