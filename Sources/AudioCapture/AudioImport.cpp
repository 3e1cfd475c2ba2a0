#include "AudioImport.h"

#include "CAFWriter.h"
#include "ImportInput.h"
#include "ImportReason.h"
#include "MediaDecoder.h"
#include "Support/ProgramModule.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <climits>

extern "C" {
#include <libavutil/error.h> // the error codes only
}

namespace audiocapture {

namespace {

static_assert(MediaDecoder::sampleRate == CAFWriter::sampleRate);

MediaDecoder::File decoderFile(const ImportInput& input, const QString& path) {
    return {input.descriptor(), input.size(), path};
}

// The decoded track into the track file, as far as the limits allow. The session folder and the
// track file are made with the first samples, so a file the decoder refuses leaves nothing behind.
class TrackSink final : public MediaDecoder::Sink {
public:
    TrackSink(const RecordingStore& store, const QUuid& id, std::int64_t maxFrames, std::int64_t maxBytes,
              std::chrono::seconds duration, const std::function<void(double)>& progress, std::stop_token stop)
        : store_(store), id_(id), maxFrames_(maxFrames), maxBytes_(maxBytes), duration_(duration),
          progress_(progress), stop_(std::move(stop)) {}

    bool take(std::span<const std::int16_t> samples) override {
        try {
            writer().append(samples);
        } catch (const AudioCaptureError& error) {
            failure_ = error;
            return false;
        }
        if (writer_->frames() > maxFrames_) refusal_ = AudioImport::Failure::tooLong(duration_);
        else if (writer_->frames() * 2 > maxBytes_) refusal_ = AudioImport::Failure::implausible();
        return !refusal_;
    }
    void progress(double fraction) override {
        if (progress_) progress_(fraction);
    }
    bool stopped() const override { return stop_.stop_requested(); }

    // Why take() ended the decoding: a limit, or the track could not be written.
    void throwWhyEnded() const {
        if (refusal_) throw *refusal_;
        if (failure_) throw *failure_;
    }
    // Whether the session folder may have been made.
    bool started() const { return started_; }
    // The track file (made now for a track without samples).
    CAFWriter& writer() {
        if (!writer_) {
            started_ = true;
            store_.createFolder(id_);
            writer_.emplace(store_.fileURL(id_, TrackKind::system));
        }
        return *writer_;
    }

private:
    const RecordingStore& store_;
    const QUuid id_;
    const std::int64_t maxFrames_;
    const std::int64_t maxBytes_;
    const std::chrono::seconds duration_;
    const std::function<void(double)>& progress_;
    std::stop_token stop_;
    bool started_ = false;
    std::optional<CAFWriter> writer_;
    std::optional<AudioImport::Failure> refusal_;
    std::optional<AudioCaptureError> failure_;
};

} // namespace

MediaDecoder& AudioImport::decoder() {
    const support::ProgramModule::Opened opened = support::ProgramModule::open(mediaDecoderModule, mediaDecoderEntry);
    if (!opened.entry) throw Failure::decoderMissing(opened.problem);
    return *reinterpret_cast<MediaDecoderEntry>(opened.entry)();
}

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
    try {
        ImportInput input(path);
        if (const auto text = decoder().creationTime(decoderFile(input, path))) {
            const QDateTime date = QDateTime::fromString(*text, Qt::ISODateWithMs);
            if (date.isValid()) return date.toUTC();
        }
    } catch (const Failure&) {
        // Not a media file we can read (or no decoder): the file's own dates still count.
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
    ImportInput input(path);
    MediaDecoder& media = decoder();

    // A header may claim any rate or length: the track may not outgrow what a file of this size
    // can hold, nor the longest meeting.
    const std::int64_t maxFrames = limits.duration.count() * CAFWriter::sampleRate;
    const std::int64_t expansion = std::max<std::int64_t>(limits.expansion, 1);
    const std::int64_t maxBytes =
        std::max<std::int64_t>(limits.minBytes, input.size() > INT64_MAX / expansion ? INT64_MAX : input.size() * expansion);

    const QString folder = store.folder(id);
    const bool folderExisted = QFileInfo::exists(folder);
    const QString trackPath = store.fileURL(id, TrackKind::system);
    TrackSink sink(store, id, maxFrames, maxBytes, limits.duration, progress, stop);
    try {
        const MediaDecoder::Result result = media.decode(decoderFile(input, path), minSampleRate, sink);
        switch (result.outcome) {
        case MediaDecoder::Outcome::finished:
            break;
        case MediaDecoder::Outcome::failed:
            throw Failure::unreadable(importReason(result.code, media.describe(result.code)));
        case MediaDecoder::Outcome::noAudio:
            throw Failure::noAudio();
        case MediaDecoder::Outcome::implausibleRate:
            throw Failure::implausible();
        case MediaDecoder::Outcome::sinkEnded:
            sink.throwWhyEnded();
            throw Failure::unreadable(importReason(AVERROR(EIO)));
        case MediaDecoder::Outcome::cancelled:
            throw Failure::cancelled();
        }
        const std::int64_t frames = sink.writer().finish();
        // A decoder that found a stream but no sound in it (random bytes it took for MP3 frames)
        // gives no meeting of 0 s.
        if (frames <= 0) throw Failure::noAudio();

        RecordingManifest manifest;
        manifest.id = id;
        manifest.startedAt = startedAt.toUTC();
        manifest.endedAt = manifest.startedAt.addMSecs(frames * 1000 / CAFWriter::sampleRate);
        manifest.state = RecordingManifest::State::finished;
        manifest.tracks.append({TrackKind::system, QStringLiteral("system.caf"), frames, 0});
        // A file cut short (a recording copied only in part) still declares its whole length: what
        // could not be read is noted, beyond a second or two of rounding and padding.
        const std::int64_t readMs = frames * 1000 / CAFWriter::sampleRate;
        const double declared = result.declaredSeconds * 1000.0;
        if (declared < double(limits.duration.count()) * 1000.0 &&
            declared - double(readMs) > std::max(2000.0, declared * 0.02))
            manifest.declaredMs = std::int64_t(declared);
        store.save(manifest);
        if (progress) progress(1.0);
        return manifest;
    } catch (...) {
        if (!sink.started()) throw;
        if (folderExisted) {
            QFile::remove(trackPath);
        } else {
            QDir(folder).removeRecursively();
        }
        throw;
    }
}

} // namespace audiocapture
