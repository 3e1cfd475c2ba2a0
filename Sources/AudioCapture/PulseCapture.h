#pragma once

#include "AudioCapture/MicrophoneStatus.h"
#include "AudioCapture/TrackKind.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

namespace audiocapture {

// The two capture streams on one PulseAudio client connection (a PipeWire desktop serves the same
// API): the microphone from the default source, the other applications' sound from the monitor of
// the default sink, both as 16 kHz signed 16-bit mono (the server converts), in buffers of about
// 100 ms. Everything runs on the connection's own thread (a threaded main loop); the events below
// are called there, but for the last samples at stop().
//
// It follows the server: a new default input moves the microphone stream there (reported as
// `switched`), the microphone left is reported `previousAvailable` when it returns, a suspended
// microphone is `noSound`; a new default output moves the meeting-audio stream to its monitor.
// Each stream keeps to its kind of source: the server moving the meeting-audio stream onto
// anything but an output's monitor is undone (meanwhile its data counts as silence), and when it
// cannot be the track is lost; a microphone stream moved onto a monitor is lost too.
// A stream or the connection that goes away is reported through `lost`; the owner reconnects.
// A stream whose data stops for a while and comes again (its source suspended, the stream moved to
// another source, the server dropping what we did not read in time) is reported through `held`:
// what it did not deliver meanwhile is time missing from the track, not audio.
class PulseCapture {
public:
    struct Events {
        std::function<void(TrackKind, std::span<const std::int16_t>)> samples;
        std::function<void(TrackKind)> lost;
        // The stream delivers nothing for now (true), or its data may have a hole before what it
        // delivers next (false).
        std::function<void(TrackKind, bool held)> held;
        std::function<void(const MicrophoneStatus&)> microphone;
    };

    explicit PulseCapture(Events events);
    ~PulseCapture(); // stops everything; no event runs after it returned
    PulseCapture(const PulseCapture&) = delete;
    PulseCapture& operator=(const PulseCapture&) = delete;

    // Connects (again) to the server named by the environment, never starting one. Waits for the
    // answer, at most a few seconds. Throws AudioCaptureError(serverUnavailable).
    void connect();
    bool isConnected() const;

    // Starts the track's stream and waits until the server accepted it. Throws AudioCaptureError:
    // serverUnavailable, noMicrophone, noOutputDevice or streamFailed.
    void startTrack(TrackKind kind);

    // Hands on what the streams hold (a part of a buffer; `samples` on the calling thread), then
    // ends both streams and the connection; no event runs after it returned.
    void stop();

    // Moves the microphone stream back to the microphone it left at the last automatic switch, when
    // that one is present; otherwise nothing.
    void switchMicrophoneBack();

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace audiocapture
