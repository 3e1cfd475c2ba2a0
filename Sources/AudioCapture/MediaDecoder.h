#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <span>

namespace audiocapture {

// The part of the import that needs FFmpeg, in the module "veskara-media" (opened on first use,
// see mediaDecoder()). It reads only the open file it is given, through its descriptor, and opens
// nothing else (a playlist's or list's entries are refused). Nothing here throws.
class MediaDecoder {
public:
    // Where the decoded track goes, and who may stop it. Called on the decoding thread.
    class Sink {
    public:
        virtual ~Sink() = default;
        // The next samples, 16 kHz mono signed 16-bit; false ends the decoding (sinkEnded).
        virtual bool take(std::span<const std::int16_t> samples) = 0;
        // Fractions from 0 to 1 of the track's length as far as the header tells it.
        virtual void progress(double fraction) = 0;
        // Once true, every further read of the file fails (cancelled).
        virtual bool stopped() const = 0;
    };

    enum class Outcome { finished, failed, noAudio, implausibleRate, sinkEnded, cancelled };
    struct Result {
        Outcome outcome = Outcome::finished;
        int code = 0; // failed: FFmpeg's error code (AVERROR)
        // finished: the track's length in seconds as the file declares it; 0 when it says none.
        double declaredSeconds = 0.0;
    };

    // The open file: a descriptor of a regular file at offset 0 (not closed here), its size, and
    // its name (only for the format's guess by its extension).
    struct File {
        int fd = -1;
        std::int64_t size = 0;
        QString name;
    };

    // The rate of the samples a sink takes.
    static constexpr int sampleRate = 16000;

    virtual ~MediaDecoder() = default;

    // The "creation_time" of the file's metadata or, failing that, of its first stream that has
    // one, as the file writes it; nothing when the file cannot be read as media.
    virtual std::optional<QString> creationTime(const File& file) = 0;
    // Decodes the first audio track into `sink`. A rate below `minSampleRate` is implausibleRate.
    virtual Result decode(const File& file, int minSampleRate, Sink& sink) = 0;
    // FFmpeg's own English text for an error code, for the log.
    virtual QString describe(int code) = 0;
};

// The entry point the module exports.
using MediaDecoderEntry = MediaDecoder* (*)();
inline constexpr const char* mediaDecoderModule = "veskara-media";
inline constexpr const char* mediaDecoderEntry = "veskara_media_decoder";

} // namespace audiocapture
