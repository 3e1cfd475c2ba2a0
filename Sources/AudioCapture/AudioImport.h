#pragma once

#include "AudioCapture/AudioCaptureError.h"
#include "AudioCapture/RecordingManifest.h"
#include "AudioCapture/RecordingStore.h"
#include "Support/Clock.h"

#include <QDateTime>
#include <QMimeType>
#include <QStringList>
#include <QUuid>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>

namespace audiocapture {

class MediaDecoder;

// How long an imported track may become: at most `duration`, and at most `expansion` times the
// file's size in bytes unless that is below `minBytes`.
struct AudioImportLimits {
    std::chrono::seconds duration = std::chrono::hours(12);
    std::int64_t expansion = 1000;
    std::int64_t minBytes = 32ll << 20;
};

// Turns an audio or video file into a recording: its first audio track, decoded with FFmpeg's
// libraries (in the module "veskara-media", opened with the first import), becomes the `system` track (16 kHz, 16-bit, mono) of a new session folder.
//
// Every path goes through one check before anything reads it (check()): it is opened without
// blocking (a pipe or device never holds the import), must be a regular file (a link to one is
// followed) and must be audio or video by its name and content. FFmpeg then reads only that open
// file, never the path again and never another file or address a playlist names. The decoded track
// is limited to maxDuration and to maxExpansion times the file's size (at least minTrackBytes), and
// a rate below minSampleRate is refused, so a header that lies about the rate or length cannot fill
// the disk.
class AudioImport {
public:
    // unreadable: "Die Datei lässt sich nicht lesen: " and the reason; noAudio: "Die Datei enthält
    // keine Tonspur."; the refusals of check() and of the limits; cancelled; decoderMissing when
    // FFmpeg's module cannot be opened. Caught as
    // AudioCaptureError too (with the same kinds).
    class Failure : public AudioCaptureError {
    public:
        static Failure unreadable(const QString& reason) { return Failure(Kind::unreadable, reason); }
        static Failure noAudio() { return Failure(Kind::noAudio, {}); }
        static Failure notRegularFile() { return Failure(Kind::notRegularFile, {}); }
        static Failure notMedia() { return Failure(Kind::notMedia, {}); }
        static Failure tooLong(std::chrono::seconds limit) {
            return Failure(Kind::tooLong, QString::number(double(limit.count()) / 3600.0));
        }
        static Failure implausible() { return Failure(Kind::implausible, {}); }
        static Failure cancelled() { return Failure(Kind::cancelled, {}); }
        // `problem`: the loader's German text naming the missing file.
        static Failure decoderMissing(const QString& problem) { return Failure(Kind::decoderMissing, problem); }

    private:
        Failure(Kind kind, const QString& reason) : AudioCaptureError(kind, reason) {}
    };

    using Limits = AudioImportLimits;
    static constexpr std::chrono::seconds maxDuration = Limits{}.duration;
    static constexpr std::int64_t maxExpansion = Limits{}.expansion;
    static constexpr std::int64_t minTrackBytes = Limits{}.minBytes;
    // Lower rates are refused as implausible before anything is resampled.
    static constexpr int minSampleRate = 1000;

    // The one check of every imported path: nothing when it may be imported, else the refusal
    // (notRegularFile, notMedia, or unreadable when it cannot be opened). Never blocks.
    static std::optional<Failure> check(const QString& path);

    // The importable content types, in this order: audio, video (movies), and audiovisual
    // containers that are neither ("application/ogg"). A trailing "/*" stands for the whole group.
    static QStringList contentTypes();
    // Whether the type or one of its ancestors is among contentTypes().
    static bool conforms(const QMimeType& type);

    // When the recording began: the media's creation time from its metadata (of a file that
    // passes check()), else the file's creation (birth) time, else now. Never fails or blocks.
    static QDateTime recordingDate(const QString& path, support::Clock& clock = support::Clock::system());

    // Decodes the file's first audio track into the `system` track of session `id` (folder created
    // 0700, files 0600), saves the finished manifest (endedAt = startedAt + the audio's length,
    // its one track with the frames written; declaredMs when the file declares more than could be
    // read, as a file cut short does) and returns it. `progress` gets fractions from 0 to 1
    // (never above 1) on the calling thread. A stop requested through `stop` ends it within one
    // read of the file (Failure::cancelled). Long work: call it off the GUI thread.
    // Throws Failure (also the refusals of check() and of the limits), or AudioCaptureError
    // (storeFailed, trackFile) for file-system errors; then the partly written session folder is
    // removed.
    static RecordingManifest importFile(const QString& path, const RecordingStore& store, const QUuid& id,
                                        const QDateTime& startedAt,
                                        const std::function<void(double)>& progress,
                                        std::stop_token stop = {}, const Limits& limits = {});

    // FFmpeg's module, opened on first use. Throws Failure::decoderMissing.
    static MediaDecoder& decoder();
};

} // namespace audiocapture
