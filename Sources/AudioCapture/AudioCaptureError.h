#pragma once

#include "Support/Error.h"

#include <QString>

namespace audiocapture {

// Everything that fails in audio capture and the recordings folder. `detail` carries the system's
// own reason where there is one (appended to the German text).
class AudioCaptureError : public support::Error {
public:
    enum class Kind {
        serverUnavailable, // no PulseAudio/PipeWire server answers
        noMicrophone,      // no input device to record from
        noOutputDevice,    // no output device whose sound could be recorded
        permissionDenied,  // microphone access refused
        streamFailed,      // the server refused the capture stream
        trackFile,         // a track file cannot be created or written
        noTrackRecords,    // neither track could start
        manifestMissing,   // a session has no "session.json"
        manifestUnreadable,
        storeFailed, // a folder or manifest cannot be written
        unreadable,  // an imported file cannot be read (AudioImport::Failure)
        noAudio,     // an imported file has no audio track (AudioImport::Failure)
        notRegularFile, // an imported path is a pipe, device, socket or folder (AudioImport::Failure)
        notMedia,       // an imported file is no audio or video file by name and content
        tooLong,        // an import would be longer than AudioImport::maxDuration
        implausible,    // an import's track would be far larger than its file can hold
        cancelled,      // an import was given up
        decoderMissing, // the module that decodes imports cannot be opened (detail: which file)
    };

    explicit AudioCaptureError(Kind kind, QString detail = {}, int systemError = 0)
        : kind(kind), detail(std::move(detail)), systemError(systemError) {}

    Kind kind;
    QString detail;
    int systemError = 0; // errno of a failed file operation, else 0

    // The disk (or the user's quota) is full: freeing space is what helps.
    bool diskFull() const;

    QString description() const override;

    bool operator==(const AudioCaptureError& other) const {
        return kind == other.kind && detail == other.detail;
    }
};

// The module's German text for `german`, in the interface language.
QString audioCaptureText(const char* german);

} // namespace audiocapture
