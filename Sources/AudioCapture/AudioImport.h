#pragma once

#include "AudioCapture/AudioCaptureError.h"
#include "AudioCapture/RecordingManifest.h"
#include "AudioCapture/RecordingStore.h"
#include "Support/Clock.h"

#include <QDateTime>
#include <QMimeType>
#include <QStringList>
#include <QUuid>
#include <functional>

namespace audiocapture {

// Turns an audio or video file into a recording: its first audio track, decoded with FFmpeg's
// libraries, becomes the `system` track (16 kHz, 16-bit, mono) of a new session folder.
class AudioImport {
public:
    // unreadable: "Die Datei lässt sich nicht lesen: " and the reason; noAudio: "Die Datei enthält
    // keine Tonspur.". Caught as AudioCaptureError too (kinds unreadable and noAudio).
    class Failure : public AudioCaptureError {
    public:
        static Failure unreadable(const QString& reason) { return Failure(Kind::unreadable, reason); }
        static Failure noAudio() { return Failure(Kind::noAudio, {}); }

    private:
        Failure(Kind kind, const QString& reason) : AudioCaptureError(kind, reason) {}
    };

    // The importable content types, in this order: audio, video (movies), and audiovisual
    // containers that are neither ("application/ogg"). A trailing "/*" stands for the whole group.
    static QStringList contentTypes();
    // Whether the type or one of its ancestors is among contentTypes().
    static bool conforms(const QMimeType& type);

    // When the recording began: the media's creation time from its metadata, else the file's
    // creation (birth) time, else now. Never fails.
    static QDateTime recordingDate(const QString& path, support::Clock& clock = support::Clock::system());

    // Decodes the file's first audio track into the `system` track of session `id` (folder created
    // 0700, files 0600), saves the finished manifest (endedAt = startedAt + the audio's length,
    // its one track with the frames written) and returns it. `progress` gets fractions from 0 to 1
    // (never above 1) on the calling thread. Long work: call it off the GUI thread.
    // Throws Failure, or AudioCaptureError (storeFailed, trackFile) for file-system errors; then the
    // partly written session folder is removed.
    static RecordingManifest importFile(const QString& path, const RecordingStore& store, const QUuid& id,
                                        const QDateTime& startedAt,
                                        const std::function<void(double)>& progress);
};

} // namespace audiocapture
