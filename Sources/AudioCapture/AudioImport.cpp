#include "AudioImport.h"

#include "CAFWriter.h"
#include "ImportInput.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <climits>
#include <memory>
#include <mutex>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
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

std::optional<QDateTime> creationTime(const AVDictionary* metadata) {
    const AVDictionaryEntry* entry = av_dict_get(metadata, "creation_time", nullptr, 0);
    if (!entry || !entry->value) return std::nullopt;
    QDateTime date = QDateTime::fromString(QString::fromUtf8(entry->value), Qt::ISODateWithMs);
    if (!date.isValid()) return std::nullopt;
    return date.toUTC();
}

// The decoded audio, converted to 16 kHz mono signed 16-bit, into the track file, as far as the
// limits allow.
class Converter {
public:
    Converter(CAFWriter& writer, std::int64_t maxFrames, std::int64_t maxBytes, std::chrono::seconds duration)
        : writer_(writer), maxFrames_(maxFrames), maxBytes_(maxBytes), duration_(duration) {}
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
        if (frame->sample_rate < AudioImport::minSampleRate) throw AudioImport::Failure::implausible();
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
            swr_alloc_set_opts2(&raw, &mono, AV_SAMPLE_FMT_S16, CAFWriter::sampleRate, &input,
                                static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr);
        av_channel_layout_uninit(&input);
        resampler_.reset(raw);
        if (result < 0 || !raw || swr_init(raw) < 0)
            throw AudioImport::Failure::unreadable(avText(result < 0 ? result : AVERROR(EINVAL)));
    }

    void convert(const std::uint8_t** input, int count) {
        for (;;) {
            const int room = std::max(swr_get_out_samples(resampler_.get(), count), 4096);
            buffer_.resize(static_cast<std::size_t>(room));
            auto* output = reinterpret_cast<std::uint8_t*>(buffer_.data());
            const int made = swr_convert(resampler_.get(), &output, room, input, count);
            if (made < 0) throw AudioImport::Failure::unreadable(avText(made));
            writer_.append(std::span(buffer_.data(), static_cast<std::size_t>(made)));
            if (writer_.frames() > maxFrames_) throw AudioImport::Failure::tooLong(duration_);
            if (writer_.frames() * 2 > maxBytes_) throw AudioImport::Failure::implausible();
            // Flushing drains in rounds; with input, one call takes all of it.
            if (input || made == 0) return;
        }
    }

    CAFWriter& writer_;
    const std::int64_t maxFrames_;
    const std::int64_t maxBytes_;
    const std::chrono::seconds duration_;
    std::unique_ptr<SwrContext, ResamplerCloser> resampler_;
    int format_ = -1;
    int rate_ = 0;
    AVChannelLayout layout_{};
    std::vector<std::int16_t> buffer_;
};

} // namespace

QStringList AudioImport::contentTypes() {
    return {QStringLiteral("audio/*"), QStringLiteral("video/*"), QStringLiteral("application/ogg")};
}

bool AudioImport::conforms(const QMimeType& type) {
    if (!type.isValid()) return false;
    QStringList names = type.allAncestors();
    names.prepend(type.name());
    for (const QString& name : names) {
        for (const QString& accepted : contentTypes()) {
            if (accepted.endsWith(QLatin1String("/*")) ? name.startsWith(accepted.chopped(1))
                                                       : name == accepted)
                return true;
        }
    }
    return false;
}

std::optional<AudioImport::Failure> AudioImport::check(const QString& path) {
    try {
        ImportInput input(path);
    } catch (const Failure& refusal) {
        return refusal;
    }
    return std::nullopt;
}

QDateTime AudioImport::recordingDate(const QString& path, support::Clock& clock) {
    quietLibraries();
    try {
        ImportInput input(path);
        const AVFormatContext* format = input.demuxer();
        if (auto date = creationTime(format->metadata)) return *date;
        for (unsigned i = 0; i < format->nb_streams; ++i)
            if (auto date = creationTime(format->streams[i]->metadata)) return *date;
    } catch (const Failure&) {
        // Not a media file we can read: the file's own dates still count.
    }
    // lstat-like information only: nothing here opens the path.
    const QDateTime born = QFileInfo(path).birthTime();
    if (born.isValid()) return born.toUTC();
    return clock.now();
}

RecordingManifest AudioImport::importFile(const QString& path, const RecordingStore& store, const QUuid& id,
                                          const QDateTime& startedAt,
                                          const std::function<void(double)>& progress,
                                          std::stop_token stop, const Limits& limits) {
    quietLibraries();
    ImportInput input(path);
    AVFormatContext* format = input.demuxer(stop);
    const auto failed = [&](int code) {
        return input.stopped() ? Failure::cancelled() : Failure::unreadable(avText(code));
    };
    int result = avformat_find_stream_info(format, nullptr);
    if (result < 0) throw failed(result);
    AVStream* stream = nullptr;
    for (unsigned i = 0; i < format->nb_streams && !stream; ++i)
        if (format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) stream = format->streams[i];
    if (!stream) throw Failure::noAudio();

    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) throw Failure::unreadable(avText(AVERROR_DECODER_NOT_FOUND));
    std::unique_ptr<AVCodecContext, CodecCloser> decoder(avcodec_alloc_context3(codec));
    if (!decoder) throw Failure::unreadable(avText(AVERROR(ENOMEM)));
    if ((result = avcodec_parameters_to_context(decoder.get(), stream->codecpar)) < 0 ||
        (result = avcodec_open2(decoder.get(), codec, nullptr)) < 0)
        throw Failure::unreadable(avText(result));

    double duration = 0.0; // seconds, for progress only
    if (stream->duration != AV_NOPTS_VALUE)
        duration = static_cast<double>(stream->duration) * av_q2d(stream->time_base);
    else if (format->duration != AV_NOPTS_VALUE)
        duration = static_cast<double>(format->duration) / AV_TIME_BASE;

    // A header may claim any rate or length: the track may not outgrow what a file of this size
    // can hold, nor the longest meeting.
    const std::int64_t maxFrames = limits.duration.count() * CAFWriter::sampleRate;
    const std::int64_t expansion = std::max<std::int64_t>(limits.expansion, 1);
    const std::int64_t maxBytes =
        std::max<std::int64_t>(limits.minBytes, input.size() > INT64_MAX / expansion ? INT64_MAX : input.size() * expansion);

    const QString folder = store.folder(id);
    const bool folderExisted = QFileInfo::exists(folder);
    const QString trackPath = store.fileURL(id, TrackKind::system);
    try {
        store.createFolder(id);
        CAFWriter writer(trackPath);
        Converter converter(writer, maxFrames, maxBytes, limits.duration);
        std::unique_ptr<AVPacket, PacketCloser> packet(av_packet_alloc());
        std::unique_ptr<AVFrame, FrameCloser> frame(av_frame_alloc());
        if (!packet || !frame) throw Failure::unreadable(avText(AVERROR(ENOMEM)));

        double reported = 0.0;
        if (progress) progress(0.0);
        const auto drain = [&] {
            while ((result = avcodec_receive_frame(decoder.get(), frame.get())) >= 0) {
                converter.add(frame.get());
                av_frame_unref(frame.get());
            }
            if (result != AVERROR(EAGAIN) && result != AVERROR_EOF) throw Failure::unreadable(avText(result));
        };
        for (;;) {
            if (input.stopped()) throw Failure::cancelled();
            result = av_read_frame(format, packet.get());
            if (result == AVERROR_EOF && !input.stopped()) break;
            if (result < 0) throw failed(result);
            if (packet->stream_index == stream->index) {
                const double at = packet->pts == AV_NOPTS_VALUE
                                      ? 0.0
                                      : static_cast<double>(packet->pts) * av_q2d(stream->time_base);
                result = avcodec_send_packet(decoder.get(), packet.get());
                // A damaged packet is skipped; the rest of the file still counts.
                if (result < 0 && result != AVERROR_INVALIDDATA) throw Failure::unreadable(avText(result));
                if (result >= 0) drain();
                if (progress && duration > 0.0) {
                    const double fraction = std::clamp(at / duration, 0.0, 1.0);
                    if (fraction >= reported + 0.01) {
                        reported = fraction;
                        progress(fraction);
                    }
                }
            }
            av_packet_unref(packet.get());
        }
        avcodec_send_packet(decoder.get(), nullptr);
        drain();
        converter.flush();
        const std::int64_t frames = writer.finish();

        RecordingManifest manifest;
        manifest.id = id;
        manifest.startedAt = startedAt.toUTC();
        manifest.endedAt = manifest.startedAt.addMSecs(frames * 1000 / CAFWriter::sampleRate);
        manifest.state = RecordingManifest::State::finished;
        manifest.tracks.append({TrackKind::system, QStringLiteral("system.caf"), frames, 0});
        store.save(manifest);
        if (progress) progress(1.0);
        return manifest;
    } catch (...) {
        if (folderExisted) {
            QFile::remove(trackPath);
        } else {
            QDir(folder).removeRecursively();
        }
        throw;
    }
}

} // namespace audiocapture
