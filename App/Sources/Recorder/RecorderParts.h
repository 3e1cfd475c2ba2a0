#pragma once

#include "AudioCapture/AudioLevel.h"
#include "AudioCapture/TrackKind.h"
#include "LiveTranscription/LiveTranscriber.h"

#include <QDateTime>
#include <QString>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace app {

using audiocapture::TrackKind;

// A German text of the recorder, translated when the interface runs in another language.
QString recorderText(const char* german);

// "Mikrofon" or "Meeting-Ton": the name of a track in the recorder's notices.
QString trackLabel(TrackKind track);

// The recorder's notice about the microphone.
struct MicrophoneNote {
    enum class Kind { switched, previousAvailable, noSound };
    Kind kind = Kind::noSound;
    QString device; // switched: the microphone now in use; previousAvailable: the earlier one

    bool operator==(const MicrophoneNote&) const = default;
};

// Where each track's first samples fall on the running capture session's time line, in ms.
// Capture threads add offsets; the main thread sets the start and reads. One mutex guards both.
class TrackOffsets {
public:
    // Notes the track's first buffer of `count` samples arriving at `now`: its offset is the time
    // since the start minus the buffer's own length, never negative. Later buffers change nothing,
    // and nothing is noted before the start is set. Any thread.
    void noteFirstSamples(TrackKind track, std::int64_t count, const QDateTime& now);
    // Whether the track still waits for its first buffer: only then does a capture thread need
    // the time for noteFirstSamples. Any thread, without the mutex.
    bool waitsForFirstSamples(TrackKind track) const;
    // Notes where the track's capture began, which the session knows better than a buffer's
    // arrival: its offset from then on, whatever noteFirstSamples said. Any thread.
    void noteCaptureStart(TrackKind track, const QDateTime& at);
    void setStart(const QDateTime& start);
    // 0 for a track without an offset.
    qint64 offset(TrackKind track) const;

private:
    mutable std::mutex mutex_;
    std::optional<QDateTime> start_;
    std::map<TrackKind, qint64> offsets_;
    std::atomic<bool> noted_[2] = {false, false};
};

// The capture threads' level reports on their way to the main thread. Each track's latest level
// and the loudest rms since the main thread last collected wait here. A report asks for a
// hand-over only when its level would look different from the one the main thread last took (or
// it is the first after a collection found nothing), and only the first such report after the
// main thread stopped coming back: while it comes back on its own, the others just wait. A steady
// level wakes nobody; the main thread's ticker collects what waits (the loudest, for the silence
// watch) on its rounds.
// Any thread puts; the main thread collects. One mutex guards all.
class LevelMailbox {
public:
    // Levels look alike at or below floorDB (the views show them as silence) and within stepDB of
    // each other above it: less than 1/8 px on the tallest waveform (16 px over the 60 dB shown).
    static constexpr float floorDB = -60.0f;
    static constexpr float stepDB = 60.0f / 256.0f;

    struct Waiting {
        audiocapture::AudioLevel latest;
        float loudestRms = audiocapture::AudioLevel::floorDB;
        // `latest` looks different from the track's level the main thread last took.
        bool moved = false;
    };

    // Whether a level of rms `a` looks different from one of `b`.
    static bool looksDifferent(float a, float b);

    // Keeps the report; true when the caller is to ask the main thread for a hand-over.
    bool put(TrackKind track, const audiocapture::AudioLevel& level);
    // Everything waiting, emptied. The main thread comes back by itself after a collection that
    // took a moved level; after any other the next moved report asks again. When nothing waited
    // at all (the capture paused), the next report asks, moved or not.
    std::map<TrackKind, Waiting> collect();

private:
    std::mutex mutex_;
    std::map<TrackKind, Waiting> waiting_;
    // The rms of each track's level as the main thread last took it.
    std::map<TrackKind, float> taken_;
    bool asked_ = false;
    bool paused_ = false;
};

// One live transcriber as the capture threads reach it, with the samples handed to it.
struct RoutedTranscriber {
    explicit RoutedTranscriber(std::shared_ptr<livetranscription::LiveTranscriber> transcriber)
        : transcriber(std::move(transcriber)) {}
    const std::shared_ptr<livetranscription::LiveTranscriber> transcriber;
    std::atomic<std::int64_t> samples{0};
    // Where its first sample lies on the track, in samples since the track's first (bridged
    // silence counted); -1 until it got one. A transcriber's times count from its first sample.
    std::atomic<std::int64_t> firstSample{-1};

    // firstSample in ms; 0 before the first sample.
    qint64 startMs() const;

    // Silence bridged on the track while it ran, which it never heard: at its `at`-th sample,
    // `length` samples. Any thread.
    void noteBridge(std::int64_t at, std::int64_t length);
    // The milliseconds of bridged silence before `ms` of its own time, which its times lack.
    qint64 bridgedBeforeMs(qint64 ms) const;

private:
    mutable std::mutex bridgesMutex_;
    std::vector<std::pair<std::int64_t, std::int64_t>> bridges_;
};

// The map from track to live transcriber that capture threads send through. The main thread
// replaces the map as a whole; a send looks its transcriber up under the mutex and calls it after
// releasing it, so a slow transcriber never holds up a replacement.
class TranscriberRouter {
public:
    using Map = std::map<TrackKind, std::shared_ptr<RoutedTranscriber>>;

    void replace(Map map);
    // Hands the samples to the track's transcriber; dropped when the track has none. Any thread.
    void send(std::span<const std::int16_t> samples, TrackKind track);
    // The track's time line went on by `samples` of bridged silence that no transcriber hears.
    void bridge(TrackKind track, std::int64_t samples);
    // A new capture session: the tracks' time lines begin again.
    void rewind();

private:
    std::mutex mutex_;
    Map map_;
    std::map<TrackKind, std::int64_t> position_; // samples sent or bridged per track
};

} // namespace app
