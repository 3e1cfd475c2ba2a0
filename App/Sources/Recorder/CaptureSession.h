#pragma once

#include "AudioCapture/RecordingSession.h"
#include "Support/Clock.h"

#include <QDateTime>
#include <QString>
#include <QUuid>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace app {

using audiocapture::RecordingManifest;
using audiocapture::RecordingStore;
using audiocapture::TrackKind;

// The capture session of one recording as the recorder drives it: the real one records with
// PulseAudio (audiocapture::RecordingSession); tests hand in their own.
class CaptureSession {
public:
    virtual ~CaptureSession() = default;
    virtual QUuid id() const = 0;
    virtual RecordingManifest manifest() const = 0;
    // Saves the manifest and starts both tracks; throws support::Error when no track records.
    virtual void start() = 0;
    // The description of each track that does not record.
    virtual std::map<TrackKind, QString> failures() const = 0;
    // Ends capture, finishes the files and returns the final manifest.
    virtual RecordingManifest stop() = 0;
    // Whether that manifest is saved in the recordings folder.
    virtual bool manifestSaved() const { return true; }
    virtual std::map<TrackKind, double> trackDrift(const QDateTime& now) const = 0;
    virtual void switchMicrophoneBack() = 0;
};

// Makes the session of a new recording part.
using CaptureFactory = std::function<std::unique_ptr<CaptureSession>(
    const RecordingStore& store, audiocapture::RecordingSession::Callbacks callbacks, const QUuid& id,
    const std::optional<QUuid>& partOf, const QDateTime& now)>;

// Sessions on the sound server (PulseAudio), timed by `clock`.
CaptureFactory pulseCapture(support::Clock& clock = support::Clock::system());

} // namespace app
