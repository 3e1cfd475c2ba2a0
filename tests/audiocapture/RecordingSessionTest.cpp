#include "AudioCapture/RecordingSession.h"

#include "AudioCapture/CAFWriter.h"
#include "AudioTools.h"
#include "ReadOnlyFolder.h"
#include "Support/Clock.h"
#include "Support/FileSync.h"

#include <QFile>
#include <QFileInfo>
#include <iostream>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <map>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

using namespace audiocapture;
using namespace std::chrono_literals;

namespace {

const QStringList speakersWithTone{
    "module-null-sink sink_name=speakers rate=48000 sink_properties=device.description=Lautsprecher",
    "module-sine sink=speakers frequency=440"};
const QStringList micA = audiotest::realTimeMicrophone("micA", 1000);
const QStringList micB = audiotest::realTimeMicrophone("micB", 1500);

// What the session reported, from whichever thread it came.
class Reports {
public:
    RecordingSession::Callbacks callbacks() {
        RecordingSession::Callbacks c;
        c.level = [this](TrackKind kind, const AudioLevel& level) {
            std::lock_guard lock(mutex_);
            levels_[kind] = level;
            levelHistory_[kind].push_back(level);
        };
        c.samples = [this](TrackKind kind, std::span<const std::int16_t> samples) {
            const auto now = std::chrono::steady_clock::now();
            const QDateTime wall = QDateTime::currentDateTimeUtc();
            std::lock_guard lock(mutex_);
            frames_[kind] += static_cast<std::int64_t>(samples.size());
            arrivals_[kind].push_back({now, frames_[kind]});
            placedEnd_[kind] += static_cast<std::int64_t>(samples.size());
            placed_[kind].push_back({wall, placedEnd_[kind], stretch_[kind]});
        };
        c.event = [this](TrackKind, const QString& text) {
            std::lock_guard lock(mutex_);
            events_.push_back(text);
        };
        c.gap = [this](TrackKind kind, double at, double length) {
            std::lock_guard lock(mutex_);
            gaps_.push_back({kind, at, length});
            placedEnd_[kind] += std::llround(length * 16000);
            ++stretch_[kind];
        };
        c.microphone = [this](const MicrophoneStatus& status) {
            std::lock_guard lock(mutex_);
            microphone_.push_back(status);
        };
        c.stored = [this](TrackKind kind, const std::optional<AudioCaptureError>& failure) {
            std::lock_guard lock(mutex_);
            stored_.push_back({kind, failure});
        };
        c.presence = [this](TrackKind kind, std::optional<RecordingSession::Loss> loss) {
            std::lock_guard lock(mutex_);
            presence_.push_back({kind, loss});
        };
        c.manifest = [this](const std::optional<AudioCaptureError>& failure) {
            std::lock_guard lock(mutex_);
            manifest_.push_back(failure);
        };
        return c;
    }

    using Stored = std::pair<TrackKind, std::optional<AudioCaptureError>>;
    using Presence = std::pair<TrackKind, std::optional<RecordingSession::Loss>>;
    std::vector<Stored> stored() {
        std::lock_guard lock(mutex_);
        return stored_;
    }
    std::vector<Presence> presence() {
        std::lock_guard lock(mutex_);
        return presence_;
    }
    std::vector<std::optional<AudioCaptureError>> manifestSaves() {
        std::lock_guard lock(mutex_);
        return manifest_;
    }

    struct Gap {
        TrackKind kind;
        double at;
        double length;
    };
    // A buffer as it reached `samples`: when (real time), and the track's frames up to its end.
    struct Arrival {
        std::chrono::steady_clock::time_point at;
        std::int64_t frames;
    };

    // A buffer on the wall clock: when it came, where its end lies on the track (the silence
    // bridged before it included), and how many gaps came before it.
    struct Placed {
        QDateTime at;
        std::int64_t end;
        int stretch;
    };
    // Per stretch between gaps, where the track's first frame lies on the wall clock by its
    // least delayed buffer (a buffer cannot come before its frames were captured), and by its most
    // delayed one: the spread is the delivery delay this run saw.
    struct Stretch {
        QDateTime earliest;
        QDateTime latest;
    };
    std::vector<Stretch> stretches(TrackKind kind) {
        std::lock_guard lock(mutex_);
        std::vector<Stretch> found;
        for (const Placed& buffer : placed_[kind]) {
            const QDateTime start = buffer.at.addMSecs(-buffer.end / 16);
            if (std::size_t(buffer.stretch) >= found.size()) found.resize(buffer.stretch + 1, {start, start});
            Stretch& stretch = found[buffer.stretch];
            stretch.earliest = std::min(stretch.earliest, start);
            stretch.latest = std::max(stretch.latest, start);
        }
        return found;
    }

    // When the track's last buffer came, on the wall clock, and where its end lies on the track.
    std::optional<Placed> lastPlaced(TrackKind kind) {
        std::lock_guard lock(mutex_);
        if (placed_[kind].empty()) return std::nullopt;
        return placed_[kind].back();
    }

    // Where the track's last buffer ends, the bridged silence included: what its file must hold.
    std::int64_t placedEnd(TrackKind kind) {
        std::lock_guard lock(mutex_);
        return placedEnd_[kind];
    }

    std::int64_t frames(TrackKind kind) {
        std::lock_guard lock(mutex_);
        return frames_[kind];
    }
    std::optional<AudioLevel> level(TrackKind kind) {
        std::lock_guard lock(mutex_);
        if (!levels_.contains(kind)) return std::nullopt;
        return levels_[kind];
    }
    // Every level reported, oldest first.
    std::vector<AudioLevel> levels(TrackKind kind) {
        std::lock_guard lock(mutex_);
        return levelHistory_[kind];
    }
    std::vector<MicrophoneStatus> microphone() {
        std::lock_guard lock(mutex_);
        return microphone_;
    }
    std::vector<Gap> gaps() {
        std::lock_guard lock(mutex_);
        return gaps_;
    }
    std::vector<QString> events() {
        std::lock_guard lock(mutex_);
        return events_;
    }
    std::vector<Arrival> arrivals(TrackKind kind) {
        std::lock_guard lock(mutex_);
        return arrivals_[kind];
    }
    // Real time from the track's first buffer to now.
    std::chrono::milliseconds sinceFirstBuffer(TrackKind kind) {
        std::lock_guard lock(mutex_);
        if (arrivals_[kind].empty()) return {};
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                     arrivals_[kind].front().at);
    }
    // Waits for at least `frames` more frames on every listed track.
    bool waitForFrames(std::initializer_list<TrackKind> kinds, std::int64_t more) {
        std::map<TrackKind, std::int64_t> target;
        for (TrackKind kind : kinds)
            target[kind] = frames(kind) + more;
        return testsupport::processEventsUntil([&] {
            for (const auto& [kind, count] : target)
                if (frames(kind) < count) return false;
            return true;
        });
    }
    bool waitForMicrophone(std::size_t count) {
        return testsupport::processEventsUntil([&] { return microphone().size() >= count; });
    }
    // Waits until every listed track has been delivering for `span` of real time.
    bool waitForRealTime(std::initializer_list<TrackKind> kinds, std::chrono::milliseconds span) {
        return testsupport::processEventsUntil([&] {
            return std::all_of(kinds.begin(), kinds.end(),
                               [&](TrackKind kind) { return sinceFirstBuffer(kind) >= span; });
        });
    }

private:
    std::mutex mutex_;
    std::map<TrackKind, std::int64_t> frames_;
    std::map<TrackKind, std::vector<Arrival>> arrivals_;
    std::map<TrackKind, std::int64_t> placedEnd_;
    std::map<TrackKind, int> stretch_;
    std::map<TrackKind, std::vector<Placed>> placed_;
    std::map<TrackKind, AudioLevel> levels_;
    std::map<TrackKind, std::vector<AudioLevel>> levelHistory_;
    std::vector<MicrophoneStatus> microphone_;
    std::vector<Stored> stored_;
    std::vector<Presence> presence_;
    std::vector<std::optional<AudioCaptureError>> manifest_;
    std::vector<Gap> gaps_;
    std::vector<QString> events_;
};

// The time line of one track of a stopped session by its own buffers: the file holds exactly the
// buffers and the silence reported between them, and each stretch between gaps puts the track's
// first frame where the start offset does, within 150 ms plus the delivery delay the run saw in that
// stretch and in the first one (a buffer comes late, never early). Returns in ms how far any buffer
// of the last stretch with buffers may put it: that allowance plus the stretch's own spread.
qint64 expectStretchesOnTheStart(const RecordingManifest& manifest, const RecordingManifest::Track& track,
                                 Reports& reports, std::size_t atLeast) {
    SCOPED_TRACE(toString(track.kind).toStdString());
    EXPECT_EQ(*track.frames, reports.placedEnd(track.kind))
        << "the file holds other than the buffers and the silence reported between them";
    const QDateTime first = manifest.startedAt.addMSecs(*track.startOffsetMs);
    const auto stretches = reports.stretches(track.kind);
    EXPECT_GE(stretches.size(), atLeast) << "fewer stretches than the gaps bridged";
    if (stretches.empty()) return 0;
    const auto spread = [&](std::size_t i) { return stretches[i].earliest.msecsTo(stretches[i].latest); };
    for (std::size_t i = 0; i < stretches.size(); ++i) {
        SCOPED_TRACE(i);
        const qint64 off = first.msecsTo(stretches[i].earliest);
        std::cout << "[ figures  ] " << toString(track.kind).toStdString() << " stretch " << i
                  << ": the first frame " << off << " ms off, its buffers " << spread(i) << " ms apart\n";
        EXPECT_LE(std::abs(off), 150 + spread(0) + spread(i))
            << "a stretch puts the first frame " << off << " ms from the start offset";
    }
    return 150 + spread(0) + 2 * spread(stretches.size() - 1);
}

class RecordingSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const QString tool = audiotest::missing({"pulseaudio", "pactl", "ffprobe", "ffmpeg"});
            !tool.isEmpty())
            GTEST_SKIP() << tool.toStdString() << " is not installed (./dev test installs it)";
    }

    void startServer(audiotest::PulseServer& server, const QStringList& modules) {
        QString error;
        ASSERT_TRUE(server.start(modules, &error)) << error.toStdString();
    }

    std::unique_ptr<RecordingSession> session(Reports& reports) {
        return std::make_unique<RecordingSession>(store, reports.callbacks(), QUuid::createUuid(),
                                                  std::nullopt, clock.now(), clock);
    }

    std::vector<std::int16_t> decoded(const RecordingManifest& manifest, TrackKind kind) {
        return audiotest::decode(store.fileURL(manifest.id, kind));
    }

    // The last 0.2 s, where a switch or a new device has settled (all of a shorter recording).
    static std::vector<std::int16_t> ending(const std::vector<std::int16_t>& samples) {
        const std::size_t count = std::min<std::size_t>(samples.size(), 3200);
        return {samples.end() - std::ptrdiff_t(count), samples.end()};
    }

    testsupport::TempDir dir;
    RecordingStore store{dir.file("Recordings")};
    support::ManualClock clock;
};

// How far a track runs ahead of real time near its first and near its last buffer, in frames: the
// frames delivered minus 16 000 per second since the first buffer, taken within `window` of either
// end at the buffer that came soonest (a late buffer only lowers the value). A real-time source
// keeps the two alike; a buffer the recorder drops or doubles moves the end away from the start.
struct Lead {
    std::int64_t start = 0;
    std::int64_t end = 0;
};
Lead leadOverRealTime(const std::vector<Reports::Arrival>& arrivals, std::chrono::milliseconds window) {
    if (arrivals.empty()) return {};
    Lead lead{std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::min()};
    const auto first = arrivals.front().at;
    const auto last = arrivals.back().at;
    for (const Reports::Arrival& arrival : arrivals) {
        const double seconds = std::chrono::duration<double>(arrival.at - first).count();
        const auto value = arrival.frames - static_cast<std::int64_t>(std::llround(seconds * 16000));
        if (arrival.at - first <= window) lead.start = std::max(lead.start, value);
        if (last - arrival.at <= window) lead.end = std::max(lead.end, value);
    }
    return lead;
}

// The arrivals as "ms since the first buffer: frames so far", for failure messages.
std::string arrivalTrace(const std::vector<Reports::Arrival>& arrivals) {
    std::string text;
    for (const Reports::Arrival& arrival : arrivals) {
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(arrival.at - arrivals.front().at);
        text += std::to_string(ms.count()) + ": " + std::to_string(arrival.frames) + "\n";
    }
    return text;
}

// Every sync the recorder asked the kernel for, in order, with what the file held then, and the
// track reports among them.
class SyncLog {
public:
    struct Entry {
        QString path;              // the synced file, or empty for a report
        support::SyncDepth depth{};
        qint64 size = 0;           // its size when synced
        QByteArray dataSize;       // a track file's data size field (8 bytes at 56)
        std::optional<RecordingManifest::State> state; // a manifest's state
        std::optional<TrackKind> stored; // a track's file failed (or works again): a report
    };

    SyncLog() {
        support::setSyncObserver([this](const QByteArray& path, support::SyncDepth depth) {
            Entry entry;
            entry.path = QFile::decodeName(path);
            entry.depth = depth;
            QFile file(entry.path);
            entry.size = QFileInfo(entry.path).isFile() ? file.size() : 0;
            if (entry.path.endsWith(".caf") && file.open(QIODevice::ReadOnly) && file.seek(56))
                entry.dataSize = file.read(8);
            if (QFileInfo(entry.path).fileName().startsWith("session.json") && file.open(QIODevice::ReadOnly))
                if (const auto manifest = RecordingManifest::fromJson(file.readAll())) entry.state = manifest->state;
            add(entry);
        });
    }
    ~SyncLog() { support::setSyncObserver({}); }

    // The session's track reports go into the log as they are told.
    void watch(RecordingSession::Callbacks& callbacks) {
        callbacks.stored = [this, next = callbacks.stored](TrackKind kind,
                                                            const std::optional<AudioCaptureError>& failure) {
            Entry entry;
            entry.stored = kind;
            add(entry);
            next(kind, failure);
        };
    }

    std::vector<Entry> entries() {
        std::lock_guard lock(mutex_);
        return entries_;
    }
    // The largest size `path` was synced with (with fdatasync or fsync), or -1.
    qint64 syncedSize(const QString& path) {
        qint64 size = -1;
        for (const Entry& entry : entries())
            if (entry.path == path) size = std::max(size, entry.size);
        return size;
    }

private:
    void add(const Entry& entry) {
        std::lock_guard lock(mutex_);
        entries_.push_back(entry);
    }

    std::mutex mutex_;
    std::vector<Entry> entries_;
};

mode_t modeOf(const QString& path) {
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 0777;
}

} // namespace

TEST_F(RecordingSessionTest, RecordsTheMicrophoneAndTheMeetingAudioIntoTheirOwnFiles) {
    audiotest::PulseServer server;
    startServer(server, speakersWithTone + micA);
    server.pactl({"set-default-source", "micA"});
    Reports reports;
    auto recording = session(reports);
    recording->start();
    EXPECT_TRUE(recording->failures().empty());
    EXPECT_EQ(store.load(recording->id()).state, RecordingManifest::State::recording);
    ASSERT_TRUE(reports.waitForRealTime({TrackKind::mic, TrackKind::system}, 1500ms));
    const RecordingManifest manifest = recording->stop();

    EXPECT_EQ(manifest.state, RecordingManifest::State::finished);
    EXPECT_EQ(manifest.endedAt, clock.now());
    EXPECT_EQ(store.load(recording->id()), manifest);
    EXPECT_EQ(modeOf(store.folder(manifest.id)), 0700u);
    ASSERT_EQ(manifest.tracks.size(), 2);
    const std::map<TrackKind, double> tones{{TrackKind::mic, 1000}, {TrackKind::system, 440}};
    for (const RecordingManifest::Track& track : manifest.tracks) {
        SCOPED_TRACE(toString(track.kind).toStdString());
        const QString path = store.fileURL(manifest.id, track.kind);
        EXPECT_EQ(track.fileName, toString(track.kind) + ".caf");
        EXPECT_EQ(track.startOffsetMs, 0); // the clock stood still
        EXPECT_EQ(track.frames, reports.frames(track.kind));
        EXPECT_EQ(modeOf(path), 0600u);
        const auto probe = audiotest::probe(path);
        ASSERT_TRUE(probe);
        EXPECT_EQ(probe->codec, "pcm_s16le");
        EXPECT_EQ(probe->sampleRate, 16000);
        EXPECT_EQ(probe->channels, 1);
        EXPECT_NEAR(probe->duration, *track.frames / 16000.0, 1e-3);
        const auto samples = audiotest::decode(path);
        EXPECT_EQ(static_cast<std::int64_t>(samples.size()), *track.frames);
        // The sine modules play at about -9 dB; each track carries its own tone, not the other's.
        EXPECT_GT(audiotest::rmsDB(samples), -20.0);
        EXPECT_GT(audiotest::toneShare(samples, tones.at(track.kind)), 0.8);
        EXPECT_LT(audiotest::toneShare(
                      samples, tones.at(track.kind == TrackKind::mic ? TrackKind::system : TrackKind::mic)),
                  0.05);
        const auto level = reports.level(track.kind);
        ASSERT_TRUE(level);
        EXPECT_GT(level->rms, -20.0f);
        EXPECT_GT(level->peak, level->rms);
    }
    ASSERT_FALSE(reports.microphone().empty());
    EXPECT_EQ(reports.microphone().front().kind, MicrophoneStatus::Kind::running);

    // Drift: the clock says 10 s passed since the first buffers; the tracks hold less.
    const auto drift = recording->trackDrift(clock.now().addSecs(10));
    ASSERT_EQ(drift.size(), 2u);
    EXPECT_NEAR(drift.at(TrackKind::mic), 10.0 - *manifest.tracks[0].frames / 16000.0, 1e-6);

    // Against real time: both sources are clocked by the server, so at its last buffer each track
    // holds about the time since its first one, and it keeps pace from its start to its end.
    for (TrackKind kind : allTrackKinds) {
        SCOPED_TRACE(toString(kind).toStdString());
        const std::vector<Reports::Arrival> arrivals = reports.arrivals(kind);
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(arrivals.back().at - arrivals.front().at);
        const auto realDrift = recording->trackDrift(clock.now().addMSecs(elapsed.count()));
        EXPECT_NEAR(realDrift.at(kind), 0.0, 0.25) << arrivalTrace(arrivals);
        const Lead lead = leadOverRealTime(arrivals, 500ms);
        EXPECT_NEAR(lead.end, lead.start, 800) << arrivalTrace(arrivals);
    }
    EXPECT_EQ(recording->stop(), manifest); // a second stop changes nothing
}

// The capture thread is held up for 1.5 s at the first buffer of either track, so the other
// track's first buffer is handed on that late, the backlog right behind it: each track's start
// offset is where its first frame was captured, before the hold-up ended, not when its first
// buffer came, and its file holds every frame delivered. (A busy machine delays the buffers
// further, which only moves the late first buffer later still.)
TEST_F(RecordingSessionTest, AStartOffsetIsWhereTheCaptureBeganNotWhenTheFirstBufferCame) {
    audiotest::PulseServer server;
    startServer(server, speakersWithTone + micA);
    server.pactl({"set-default-source", "micA"});
    Reports reports;
    RecordingSession::Callbacks callbacks = reports.callbacks();
    struct HoldUp {
        std::atomic<bool> done = false;
        std::atomic<qint64> endedAt = 0;                  // ms since the epoch
        std::map<TrackKind, qint64> firstBufferAt;        // ms since the epoch; the capture thread's
    };
    auto holdUp = std::make_shared<HoldUp>();
    callbacks.samples = [samples = callbacks.samples, holdUp](TrackKind kind, std::span<const std::int16_t> s) {
        if (!holdUp->firstBufferAt.contains(kind))
            holdUp->firstBufferAt[kind] = QDateTime::currentMSecsSinceEpoch();
        if (!holdUp->done.exchange(true)) {
            std::this_thread::sleep_for(1500ms);
            holdUp->endedAt = QDateTime::currentMSecsSinceEpoch();
        }
        samples(kind, s);
    };
    support::Clock& real = support::Clock::system();
    const QDateTime started = real.now();
    RecordingSession recording(store, callbacks, QUuid::createUuid(), std::nullopt, started, real);
    recording.start();
    ASSERT_TRUE(reports.waitForFrames({TrackKind::mic, TrackKind::system}, 48000));
    const RecordingManifest manifest = recording.stop();
    const qint64 held = holdUp->endedAt;
    ASSERT_NE(held, 0);
    ASSERT_EQ(manifest.tracks.size(), 2);
    int lateFirstBuffers = 0;
    for (const RecordingManifest::Track& track : manifest.tracks) {
        SCOPED_TRACE(toString(track.kind).toStdString());
        ASSERT_TRUE(track.frames && track.startOffsetMs);
        ASSERT_TRUE(holdUp->firstBufferAt.contains(track.kind));
        if (holdUp->firstBufferAt[track.kind] >= held) ++lateFirstBuffers;
        const qint64 first = started.addMSecs(*track.startOffsetMs).toMSecsSinceEpoch();
        std::cout << "[ figures  ] " << toString(track.kind).toStdString() << ": first frame "
                  << *track.startOffsetMs << " ms into the meeting, " << held - first
                  << " ms before the hold-up ended, first buffer " << holdUp->firstBufferAt[track.kind] - first
                  << " ms after it\n";
        EXPECT_LT(first, held) << "the start offset is where a buffer came after the hold-up";
        EXPECT_EQ(*track.frames, reports.frames(track.kind));
    }
    EXPECT_EQ(lateFirstBuffers, 1) << "one track's first buffer came after the hold-up";
}

// The server hands a read over in several of its memory blocks; each track gets what one read
// brings as one buffer (about the 100 ms asked for), so a file write, a level and a hand-over
// come once a read, and a steady tone measures as a steady level.
TEST_F(RecordingSessionTest, WhatOneReadBringsIsHandedOnAsOneBuffer) {
    audiotest::PulseServer server;
    startServer(server, speakersWithTone + micA);
    server.pactl({"set-default-source", "micA"});
    Reports reports;
    auto recording = session(reports);
    recording->start();
    ASSERT_TRUE(reports.waitForRealTime({TrackKind::mic, TrackKind::system}, 2000ms));
    recording->stop();
    for (TrackKind kind : allTrackKinds) {
        SCOPED_TRACE(toString(kind).toStdString());
        const auto arrivals = reports.arrivals(kind);
        ASSERT_GE(arrivals.size(), 10u);
        // Past the first buffer, which may come short.
        const double frames = double(arrivals.back().frames - arrivals.front().frames);
        const double perBuffer = frames / double(arrivals.size() - 1);
        EXPECT_GE(perBuffer, 1400.0) << arrivalTrace(arrivals);
        std::vector<AudioLevel> levels = reports.levels(kind);
        levels.erase(levels.begin());
        const auto [quietest, loudest] = std::minmax_element(
            levels.begin(), levels.end(), [](const AudioLevel& a, const AudioLevel& b) { return a.rms < b.rms; });
        EXPECT_LT(loudest->rms - quietest->rms, 0.1f) << "a steady tone";
    }
}

TEST_F(RecordingSessionTest, TracksThatCannotStartAreListedAndNoTrackAtAllFailsTheStart) {
    struct Case {
        const char* name;
        std::optional<QStringList> server; // none: no server at all
        bool permission;
        std::optional<AudioCaptureError::Kind> mic;
        std::optional<AudioCaptureError::Kind> system;
    };
    using Kind = AudioCaptureError::Kind;
    const std::vector<Case> cases{
        {"no sound server", std::nullopt, true, Kind::serverUnavailable, Kind::serverUnavailable},
        {"server without devices", QStringList{}, true, Kind::noMicrophone, Kind::noOutputDevice},
        {"only an output: its monitor is no microphone", speakersWithTone, true, Kind::noMicrophone,
         std::nullopt},
        {"microphone access refused", speakersWithTone + micA, false, Kind::permissionDenied, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        audiotest::PulseServer server;
        if (c.server) startServer(server, *c.server);
        Reports reports;
        auto recording = session(reports);
        recording->setMicrophonePermission([&] { return c.permission; });
        const bool failing = c.mic && c.system;
        try {
            recording->start();
            EXPECT_FALSE(failing);
        } catch (const AudioCaptureError& error) {
            EXPECT_TRUE(failing);
            EXPECT_EQ(error.kind, Kind::noTrackRecords);
            EXPECT_EQ(error.description(),
                      "Die Aufnahme konnte nicht starten: Weder Mikrofon noch Meeting-Ton lassen "
                      "sich aufnehmen.");
            // Nothing recorded, nothing left: no folder for the next start to take for a meeting.
            EXPECT_FALSE(QFileInfo::exists(store.folder(recording->id())));
        }
        const auto& failures = recording->failures();
        for (const auto& [kind, expected] :
             {std::pair{TrackKind::mic, c.mic}, std::pair{TrackKind::system, c.system}}) {
            if (!expected) {
                EXPECT_FALSE(failures.contains(kind));
                continue;
            }
            ASSERT_TRUE(failures.contains(kind));
            EXPECT_EQ(failures.at(kind).kind, *expected);
            EXPECT_FALSE(failures.at(kind).description().isEmpty());
        }
        if (!failing) {
            ASSERT_TRUE(reports.waitForFrames({TrackKind::system}, 1600));
            const RecordingManifest manifest = recording->stop();
            ASSERT_EQ(manifest.tracks.size(), 1); // the failed track is left out
            EXPECT_EQ(manifest.tracks[0].kind, TrackKind::system);
            EXPECT_FALSE(QFile::exists(store.fileURL(manifest.id, TrackKind::mic)));
        }
    }
    EXPECT_EQ(AudioCaptureError(AudioCaptureError::Kind::serverUnavailable).description(),
              "Der Audio-Server (PulseAudio oder PipeWire) ist nicht erreichbar.");
    EXPECT_EQ(AudioCaptureError(AudioCaptureError::Kind::noMicrophone).description(),
              "Kein Mikrofon gefunden.");
}

TEST_F(RecordingSessionTest, FollowsTheDefaultMicrophoneAndOffersTheOldOneBack) {
    audiotest::PulseServer server;
    startServer(server, speakersWithTone + micA + micB);
    server.pactl({"set-default-source", "micA"});
    Reports reports;
    auto recording = session(reports);
    recording->start();
    ASSERT_TRUE(reports.waitForMicrophone(1));
    const std::optional<QString> nameA = reports.microphone()[0].device;
    ASSERT_TRUE(nameA);

    server.pactl({"set-default-source", "micB"});
    ASSERT_TRUE(reports.waitForMicrophone(2));
    const MicrophoneStatus switched = reports.microphone()[1];
    EXPECT_EQ(switched.kind, MicrophoneStatus::Kind::switched);
    EXPECT_EQ(switched.from, nameA);
    EXPECT_NE(switched.device, nameA);

    // micA goes away and comes back.
    const QString modules = server.pactl({"list", "short", "modules"});
    QString indexA;
    for (const QString& line : modules.split('\n'))
        if (line.contains("source_name=micA")) indexA = line.section('\t', 0, 0);
    ASSERT_FALSE(indexA.isEmpty());
    server.pactl({"unload-module", indexA});
    server.loadModule(micA.back());
    ASSERT_TRUE(reports.waitForMicrophone(3));
    EXPECT_EQ(reports.microphone()[2], MicrophoneStatus::previousAvailable(*nameA));

    recording->switchMicrophoneBack();
    ASSERT_TRUE(reports.waitForMicrophone(4));
    EXPECT_EQ(reports.microphone()[3], MicrophoneStatus::running(nameA));

    // The new default stays unused: the user chose to go back. The microphones play in real time, so
    // 0.5 s more leaves the other one's buffers still on their way well before the last 0.2 s.
    ASSERT_TRUE(reports.waitForFrames({TrackKind::mic}, 8000));
    const RecordingManifest manifest = recording->stop();
    const auto samples = decoded(manifest, TrackKind::mic);
    ASSERT_GT(samples.size(), 4800u);
    const std::vector<std::int16_t> tail = ending(samples);
    EXPECT_GT(audiotest::toneShare(tail, 1000), 0.8);
}

TEST_F(RecordingSessionTest, ASuspendedMicrophoneIsReportedAsNoSound) {
    audiotest::PulseServer server;
    startServer(server, speakersWithTone + micA);
    server.pactl({"set-default-source", "micA"});
    Reports reports;
    auto recording = session(reports);
    recording->start();
    ASSERT_TRUE(reports.waitForMicrophone(1));
    server.pactl({"suspend-source", "micA", "1"});
    ASSERT_TRUE(reports.waitForMicrophone(2));
    EXPECT_EQ(reports.microphone()[1], MicrophoneStatus::noSound());
    server.pactl({"suspend-source", "micA", "0"});
    ASSERT_TRUE(reports.waitForMicrophone(3));
    EXPECT_EQ(reports.microphone()[2].kind, MicrophoneStatus::Kind::running);
    recording->stop();
}

TEST_F(RecordingSessionTest, ALostServerIsBridgedWithSilenceAndReportedAsAGap) {
    audiotest::PulseServer server;
    startServer(server, speakersWithTone + micA);
    server.pactl({"set-default-source", "micA"});
    Reports reports;
    auto recording = session(reports);
    recording->start();
    ASSERT_TRUE(reports.waitForFrames({TrackKind::mic, TrackKind::system}, 4800));

    server.kill();
    // The session notices and plans its next try on its clock.
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return clock.pendingCount() > 0; }));
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return reports.presence().size() >= 2; }));
    for (const auto& [kind, loss] : reports.presence())
        EXPECT_EQ(loss, RecordingSession::Loss::server) << toString(kind).toStdString();
    const std::map<TrackKind, std::int64_t> before{{TrackKind::mic, reports.frames(TrackKind::mic)},
                                                   {TrackKind::system, reports.frames(TrackKind::system)}};
    clock.advance(RecordingSession::retryInterval); // the server is still down: it tries again later
    EXPECT_TRUE(reports.gaps().empty());
    EXPECT_EQ(clock.pendingCount(), 1);

    QString error;
    ASSERT_TRUE(server.restart(&error)) << error.toStdString();
    server.pactl({"set-default-source", "micA"});
    clock.advance(RecordingSession::retryInterval);
    ASSERT_EQ(reports.gaps().size(), 2u);
    ASSERT_EQ(reports.presence().size(), 4u);
    EXPECT_FALSE(reports.presence()[2].second);
    EXPECT_FALSE(reports.presence()[3].second);
    for (const auto& gap : reports.gaps()) {
        EXPECT_DOUBLE_EQ(gap.length, 2.0);
        EXPECT_DOUBLE_EQ(gap.at, before.at(gap.kind) / 16000.0);
    }
    ASSERT_TRUE(reports.waitForFrames({TrackKind::mic, TrackKind::system}, 4800));
    const RecordingManifest manifest = recording->stop();

    for (const RecordingManifest::Track& track : manifest.tracks) {
        SCOPED_TRACE(toString(track.kind).toStdString());
        const auto samples = decoded(manifest, track.kind);
        ASSERT_EQ(static_cast<std::int64_t>(samples.size()), *track.frames);
        const auto at = static_cast<std::size_t>(before.at(track.kind));
        ASSERT_GT(samples.size(), at + 32000 + 1600);
        EXPECT_EQ(*track.frames, reports.frames(track.kind) + 32000);
        EXPECT_TRUE(
            std::all_of(samples.begin() + at, samples.begin() + at + 32000, [](auto s) { return s == 0; }));
        const std::vector<std::int16_t> after(samples.begin() + at + 32000, samples.end());
        EXPECT_GT(audiotest::rmsDB(after), -20.0);
    }
}

// On the real clock, two outages of the sound server: the bridged silence covers each whole
// outage, so the track keeps the real time line: every stretch between its gaps puts the track's
// first frame where the start offset says, with no more slack than a buffer or two. A stretch's
// buffers come late on a busy machine, never early, so its least delayed one is where it lies;
// the delay its buffers show (a bridge is placed by the first buffer back) is allowed for.
TEST_F(RecordingSessionTest, SoundServerOutagesCostTheTracksNoTime) {
    audiotest::PulseServer server;
    startServer(server, speakersWithTone + micA);
    server.pactl({"set-default-source", "micA"});
    Reports reports;
    support::Clock& real = support::Clock::system();
    RecordingSession recording(store, reports.callbacks(), QUuid::createUuid(), std::nullopt, real.now(), real);
    recording.start();
    ASSERT_TRUE(reports.waitForFrames({TrackKind::mic, TrackKind::system}, 16000));
    for (int outage = 1; outage <= 2; ++outage) {
        SCOPED_TRACE(outage);
        const std::size_t presence = reports.presence().size();
        server.kill();
        ASSERT_TRUE(testsupport::processEventsUntil([&] { return reports.presence().size() >= presence + 2; }));
        testsupport::processEventsUntil([] { return false; }, 1500); // the outage: the server stays away
        QString error;
        ASSERT_TRUE(server.restart(&error)) << error.toStdString();
        server.pactl({"set-default-source", "micA"});
        ASSERT_TRUE(
            testsupport::processEventsUntil([&] { return reports.presence().size() >= presence + 4; }, 120000));
        ASSERT_TRUE(reports.waitForFrames({TrackKind::mic, TrackKind::system}, 16000));
    }
    const RecordingManifest manifest = recording.stop();
    ASSERT_EQ(manifest.tracks.size(), 2);
    for (const RecordingManifest::Track& track : manifest.tracks) {
        SCOPED_TRACE(toString(track.kind).toStdString());
        ASSERT_TRUE(track.frames && track.startOffsetMs);
        const auto probe = audiotest::probe(store.fileURL(manifest.id, track.kind));
        ASSERT_TRUE(probe);
        expectStretchesOnTheStart(manifest, track, reports, 3); // two outages, each bridged
    }
}

TEST_F(RecordingSessionTest, AMicrophoneThatGoesAwayIsReplacedByTheNextOne) {
    audiotest::PulseServer server;
    startServer(server, speakersWithTone + micA + micB);
    server.pactl({"set-default-source", "micA"});
    Reports reports;
    auto recording = session(reports);
    recording->start();
    ASSERT_TRUE(reports.waitForFrames({TrackKind::mic}, 3200));
    const std::optional<QString> nameA = reports.microphone().at(0).device;

    QString indexA;
    for (const QString& line : server.pactl({"list", "short", "modules"}).split('\n'))
        if (line.contains("source_name=micA")) indexA = line.section('\t', 0, 0);
    server.pactl({"unload-module", indexA});
    // The server moves the stream to the remaining input; the recording goes on without a gap.
    ASSERT_TRUE(reports.waitForMicrophone(2));
    const MicrophoneStatus status = reports.microphone()[1];
    EXPECT_EQ(status.kind, MicrophoneStatus::Kind::switched);
    EXPECT_EQ(status.from, nameA);
    EXPECT_EQ(clock.pendingCount(), 0);
    EXPECT_TRUE(reports.gaps().empty());

    ASSERT_TRUE(reports.waitForFrames({TrackKind::mic}, 8000)); // real time: the last 0.2 s are micB's
    const RecordingManifest manifest = recording->stop();
    const auto samples = decoded(manifest, TrackKind::mic);
    const std::vector<std::int16_t> tail = ending(samples);
    EXPECT_GT(audiotest::toneShare(tail, 1500), 0.8);
}

TEST_F(RecordingSessionTest, ManifestsThatCannotBeWrittenStopTheStartOrAreReportedAtTheEnd) {
    audiotest::PulseServer server;
    startServer(server, speakersWithTone + micA);
    server.pactl({"set-default-source", "micA"});

    // The recordings folder is taken by a file: nothing is captured.
    QFile blocker(dir.file("Recordings"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Reports refused;
    auto first = session(refused);
    try {
        first->start();
        FAIL() << "no error";
    } catch (const AudioCaptureError& error) {
        EXPECT_EQ(error.kind, AudioCaptureError::Kind::storeFailed);
        EXPECT_TRUE(error.description().startsWith("Die Aufnahme-Infos lassen sich nicht speichern: "));
    }
    EXPECT_TRUE(first->failures().empty());
    EXPECT_EQ(refused.frames(TrackKind::mic) + refused.frames(TrackKind::system), 0);
    ASSERT_TRUE(QFile::remove(dir.file("Recordings")));

    // The session's folder disappears while recording: the tracks still finish, the manifest is
    // returned, and the failed save is told through `event`.
    Reports reports;
    auto recording = session(reports);
    recording->start();
    ASSERT_TRUE(reports.waitForFrames({TrackKind::mic, TrackKind::system}, 1600));
    const QString folder = store.folder(recording->id());
    ASSERT_TRUE(QDir().rename(folder, dir.file("moved")));
    QFile taken(folder);
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.close();
    const RecordingManifest manifest = recording->stop();
    EXPECT_EQ(manifest.state, RecordingManifest::State::finished);
    EXPECT_EQ(manifest.tracks.size(), 2);
    ASSERT_EQ(reports.events().size(), 1u);
    EXPECT_TRUE(reports.events()[0].startsWith(
        "Aufnahme-Infos konnten nicht gespeichert werden: Die Aufnahme-Infos lassen sich nicht speichern: "));
    const auto probe = audiotest::probe(dir.file("moved/mic.caf"));
    ASSERT_TRUE(probe);
    EXPECT_NEAR(probe->duration, *manifest.tracks[0].frames / 16000.0, 1e-3);
}

// The session's folder is read-only when the first buffers' offsets are to be saved, as a data
// disk remounted read-only: the failure is said once, tried again after 1 s, then 2 s, and the
// manifest on disk has the offsets once the folder takes writes again.
TEST_F(RecordingSessionTest, AManifestSaveThatFailsWhileRecordingIsSaidAndTriedAgainUntilItHolds) {
    audiotest::PulseServer server;
    startServer(server, speakersWithTone + micA);
    server.pactl({"set-default-source", "micA"});
    Reports reports;
    auto recording = session(reports);
    recording->start();
    testsupport::ReadOnlyFolder readOnly(store.folder(recording->id()));
    if (!readOnly.readOnly()) GTEST_SKIP() << "no read-only bind mount here (needs root)";
    const auto offsetsOnDisk = [&] {
        int count = 0;
        for (const RecordingManifest::Track& track : store.load(recording->id()).tracks)
            if (track.startOffsetMs) ++count;
        return count;
    };

    ASSERT_TRUE(reports.waitForFrames({TrackKind::mic, TrackKind::system}, 1600));
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return !reports.manifestSaves().empty(); }));
    ASSERT_TRUE(reports.manifestSaves()[0].has_value());
    EXPECT_EQ(reports.manifestSaves()[0]->kind, AudioCaptureError::Kind::storeFailed);
    EXPECT_EQ(offsetsOnDisk(), 0);
    EXPECT_TRUE(reports.events().empty());

    clock.advance(RecordingSession::manifestRetryFirst); // still read-only: tried, not said again
    EXPECT_EQ(reports.manifestSaves().size(), 1u);
    EXPECT_EQ(offsetsOnDisk(), 0);
    readOnly.release();
    clock.advance(RecordingSession::manifestRetryFirst); // the pause has doubled
    EXPECT_EQ(offsetsOnDisk(), 0);
    clock.advance(RecordingSession::manifestRetryFirst);
    EXPECT_EQ(offsetsOnDisk(), 2);
    ASSERT_EQ(reports.manifestSaves().size(), 2u);
    EXPECT_FALSE(reports.manifestSaves()[1].has_value());
    const RecordingManifest saved = store.load(recording->id());
    EXPECT_EQ(saved.state, RecordingManifest::State::recording);
    for (const RecordingManifest::Track& track : recording->manifest().tracks)
        for (const RecordingManifest::Track& stored : saved.tracks)
            if (stored.kind == track.kind) {
                EXPECT_EQ(stored.startOffsetMs, track.startOffsetMs);
            }
    EXPECT_EQ(clock.pendingCount(), 0);
    recording->stop();
    EXPECT_EQ(reports.manifestSaves().size(), 2u);
}

TEST_F(RecordingSessionTest, TheMeetingTrackHearsWhatAnotherApplicationPlays) {
    if (const QString tool = audiotest::missing({"paplay", "sox"}); !tool.isEmpty())
        GTEST_SKIP() << tool.toStdString() << " is not installed (./dev test installs it)";
    audiotest::PulseServer server;
    startServer(server, QStringList{"module-null-sink sink_name=speakers rate=48000"} + micA);
    server.pactl({"set-default-source", "micA"});
    const QString tone = dir.file("anruf.wav");
    testsupport::run("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", tone, "synth", "10", "sine", "700"});

    Reports reports;
    auto recording = session(reports);
    recording->start();
    QProcess player;
    player.start("paplay", {tone}); // a client of the private server, like a call application
    ASSERT_TRUE(player.waitForStarted());
    ASSERT_TRUE(testsupport::processEventsUntil([&] {
        const auto level = reports.level(TrackKind::system);
        return level && level->rms > -30.0f;
    }));
    ASSERT_TRUE(reports.waitForFrames({TrackKind::system}, 4800));
    const RecordingManifest manifest = recording->stop();
    player.kill();
    player.waitForFinished();

    const auto samples = decoded(manifest, TrackKind::system);
    ASSERT_GT(samples.size(), 4800u);
    const std::vector<std::int16_t> tail = ending(samples);
    EXPECT_GT(audiotest::toneShare(tail, 700), 0.8);
    const auto mic = decoded(manifest, TrackKind::mic);
    EXPECT_LT(audiotest::toneShare(mic, 700), 0.05); // the microphone does not hear the call
}

TEST_F(RecordingSessionTest, AnOutputThatGoesAwayIsReplacedByTheNextOnesSound) {
    audiotest::PulseServer server;
    startServer(server, speakersWithTone +
                            QStringList{"module-null-sink sink_name=headset rate=48000",
                                        "module-sine sink=headset frequency=880"} +
                            micA);
    server.pactl({"set-default-source", "micA"});
    server.pactl({"set-default-sink", "headset"});
    Reports reports;
    auto recording = session(reports);
    recording->start();
    ASSERT_TRUE(reports.waitForFrames({TrackKind::system}, 3200));

    QString headset;
    for (const QString& line : server.pactl({"list", "short", "modules"}).split('\n'))
        if (line.contains("sink_name=headset")) headset = line.section('\t', 0, 0);
    ASSERT_FALSE(headset.isEmpty());
    server.pactl({"unload-module", headset});
    ASSERT_TRUE(reports.waitForFrames({TrackKind::system}, 8000));
    const RecordingManifest manifest = recording->stop();

    // The meeting track goes on with the remaining output (where the server also moved the
    // headset's own sound), never with the microphone.
    const auto samples = decoded(manifest, TrackKind::system);
    ASSERT_GT(samples.size(), 4800u);
    const std::vector<std::int16_t> tail = ending(samples);
    EXPECT_GT(audiotest::toneShare(tail, 440) + audiotest::toneShare(tail, 880), 0.8);
    EXPECT_LT(audiotest::toneShare(samples, 1000), 0.01);
}

// The server moves the meeting-audio stream onto the microphone: told to, or on its own when a
// microphone plugged in again (unloaded and loaded) takes over as default from the monitor that
// stood in for it. The stream goes back to its monitor and the meeting track never holds the
// microphone's sound; the microphone track keeps the microphone. Each track checked by its tone.
TEST_F(RecordingSessionTest, AStreamTheServerMovesToAnotherSourceIsPutBack) {
    struct Case {
        const char* how;
        std::function<void(audiotest::PulseServer&, const QString& stream)> move;
    };
    const std::vector<Case> cases{
        {"moved", [](audiotest::PulseServer& server,
                     const QString& stream) { server.pactl({"move-source-output", stream, "micA"}); }},
        {"microphone plugged in again",
         [](audiotest::PulseServer& server, const QString&) {
             QString module;
             for (const QString& line : server.pactl({"list", "short", "modules"}).split('\n'))
                 if (line.contains("source_name=micA")) module = line.section('\t', 0, 0);
             ASSERT_FALSE(module.isEmpty());
             server.pactl({"unload-module", module});
             server.loadModule(micA.back());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        audiotest::PulseServer server;
        startServer(server, speakersWithTone + micA);
        server.pactl({"set-default-source", "micA"});
        Reports reports;
        auto recording = session(reports);
        recording->start();
        ASSERT_TRUE(reports.waitForFrames({TrackKind::mic, TrackKind::system}, 8000));

        QString meetingStream;
        for (const QString& line : server.pactl({"list", "source-outputs"}).split("Source Output #"))
            if (line.contains("media.name = \"Meeting-Ton\"")) meetingStream = line.section('\n', 0, 0).trimmed();
        ASSERT_FALSE(meetingStream.isEmpty());
        c.move(server, meetingStream);
        // The microphone track may have been away meanwhile: the session brings it back on its clock.
        ASSERT_TRUE(testsupport::processEventsUntil([&] {
            if (clock.pendingCount() > 0) clock.advance(RecordingSession::retryInterval);
            return reports.frames(TrackKind::system) > 24000 && reports.frames(TrackKind::mic) > 16000;
        }));
        const std::int64_t mic = reports.frames(TrackKind::mic);
        ASSERT_TRUE(reports.waitForFrames({TrackKind::mic, TrackKind::system}, 8000));
        ASSERT_GT(reports.frames(TrackKind::mic), mic);
        // Put back, it stays on the monitor.
        QString monitor, source;
        for (const QString& line : server.pactl({"list", "short", "sources"}).split('\n'))
            if (line.section('\t', 1, 1) == "speakers.monitor") monitor = line.section('\t', 0, 0);
        for (const QString& line : server.pactl({"list", "short", "source-outputs"}).split('\n'))
            if (line.section('\t', 0, 0) == meetingStream) source = line.section('\t', 1, 1);
        EXPECT_EQ(source, monitor);
        const RecordingManifest manifest = recording->stop();
        for (const auto& [kind, loss] : reports.presence())
            EXPECT_EQ(kind, TrackKind::mic) << "the meeting track never went away";

        const auto system = decoded(manifest, TrackKind::system);
        const auto heard = decoded(manifest, TrackKind::mic);
        ASSERT_GT(system.size(), 16000u);
        EXPECT_LT(audiotest::toneShare(system, 1000), 0.01) << "the microphone's tone on the meeting track";
        EXPECT_GT(audiotest::toneShare(ending(system), 440), 0.8);
        EXPECT_GT(audiotest::toneShare(ending(heard), 1000), 0.8);
        EXPECT_LT(audiotest::toneShare(heard, 440), 0.05);
    }
}

TEST_F(RecordingSessionTest, AMicrophoneThatGoesAwayWithoutAnotherOneLeavesAGapNotTheMeetingSound) {
    audiotest::PulseServer server;
    startServer(server, speakersWithTone + micA);
    server.pactl({"set-default-source", "micA"});
    Reports reports;
    auto recording = session(reports);
    recording->start();
    ASSERT_TRUE(reports.waitForFrames({TrackKind::mic, TrackKind::system}, 3200));

    QString indexA;
    for (const QString& line : server.pactl({"list", "short", "modules"}).split('\n'))
        if (line.contains("source_name=micA")) indexA = line.section('\t', 0, 0);
    ASSERT_FALSE(indexA.isEmpty());
    server.pactl({"unload-module", indexA});
    // Only outputs' monitors are left (the speakers' and the feed's): no microphone, so the track
    // waits for one.
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return clock.pendingCount() > 0; }));
    const std::int64_t before = reports.frames(TrackKind::mic);
    ASSERT_TRUE(reports.waitForFrames({TrackKind::system}, 3200));
    EXPECT_EQ(reports.frames(TrackKind::mic), before);
    // Named as a device that went away, and the time it is away is no drift.
    ASSERT_EQ(reports.presence().size(), 1u);
    EXPECT_EQ(reports.presence()[0], Reports::Presence(TrackKind::mic, RecordingSession::Loss::device));
    EXPECT_FALSE(recording->trackDrift(clock.now().addSecs(10)).contains(TrackKind::mic));
    for (const MicrophoneStatus& status : reports.microphone())
        EXPECT_NE(status.kind, MicrophoneStatus::Kind::switched);

    server.loadModule(micA.back());
    server.pactl({"set-default-source", "micA"});
    clock.advance(RecordingSession::retryInterval);
    ASSERT_EQ(reports.gaps().size(), 1u);
    EXPECT_EQ(reports.gaps()[0].kind, TrackKind::mic);
    ASSERT_EQ(reports.presence().size(), 2u);
    EXPECT_EQ(reports.presence()[1], Reports::Presence(TrackKind::mic, std::nullopt));
    // Back, it has a drift again, the bridged second counted as recorded.
    const auto drift = recording->trackDrift(clock.now());
    ASSERT_TRUE(drift.contains(TrackKind::mic));
    EXPECT_LT(drift.at(TrackKind::mic), 0.0);
    ASSERT_TRUE(reports.waitForFrames({TrackKind::mic}, 3200));
    const RecordingManifest manifest = recording->stop();

    const auto samples = decoded(manifest, TrackKind::mic);
    EXPECT_LT(audiotest::toneShare(samples, 440), 0.05); // the meeting sound never reaches the mic track
    const std::vector<std::int16_t> tail = ending(samples);
    EXPECT_GT(audiotest::toneShare(tail, 1000), 0.8);
}

// A disk that fills during a recording: what the files hold up to then stays, the failure is told
// once per track, the capture goes on, and once there is space again (tried on the session's clock)
// each track writes on, the time it could not keep filled with silence.
TEST_F(RecordingSessionTest, AFullDiskKeepsWhatWasWrittenAndTheTracksWriteOnOnceThereIsSpace) {
    audiotest::SmallDisk disk;
    if (!disk.mounted()) GTEST_SKIP() << "a tmpfs cannot be mounted here (needs root)";
    audiotest::PulseServer server;
    startServer(server, speakersWithTone + micA);
    server.pactl({"set-default-source", "micA"});
    const RecordingStore small(disk.file("Recordings"));
    Reports reports;
    SyncLog log;
    RecordingSession::Callbacks callbacks = reports.callbacks();
    log.watch(callbacks);
    RecordingSession recording(small, callbacks, QUuid::createUuid(), std::nullopt, clock.now(), clock);
    recording.start();
    ASSERT_TRUE(reports.waitForFrames({TrackKind::mic, TrackKind::system}, 8000));

    disk.fill();
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return reports.stored().size() >= 2; }));
    std::map<TrackKind, std::int64_t> kept;
    for (const auto& [kind, failure] : reports.stored()) {
        ASSERT_TRUE(failure);
        EXPECT_TRUE(failure->diskFull()) << failure->description().toStdString();
        kept[kind] = (QFileInfo(small.fileURL(recording.id(), kind)).size() - CAFWriter::headerSize) / 2;
    }
    // "What was recorded is kept" is said only once it is on the disk.
    {
        const std::vector<SyncLog::Entry> entries = log.entries();
        for (const auto& [kind, frames] : kept) {
            SCOPED_TRACE(toString(kind).toStdString());
            const QString path = small.fileURL(recording.id(), kind);
            const auto report = std::find_if(entries.begin(), entries.end(),
                                             [&](const SyncLog::Entry& e) { return e.stored == kind; });
            ASSERT_NE(report, entries.end());
            EXPECT_TRUE(std::any_of(entries.begin(), report, [&](const SyncLog::Entry& e) {
                return e.path == path && e.size == CAFWriter::headerSize + 2 * frames;
            })) << "told before what the file holds was synced";
        }
    }
    // Levels and samples still come; the files stay as they were.
    ASSERT_TRUE(reports.waitForFrames({TrackKind::mic, TrackKind::system}, 16000));
    for (TrackKind kind : allTrackKinds)
        EXPECT_EQ((QFileInfo(small.fileURL(recording.id(), kind)).size() - CAFWriter::headerSize) / 2, kept[kind]);
    EXPECT_EQ(reports.stored().size(), 2u);
    // What the disk did not take is no drift (the test clock stands still: both lag alike).
    const auto drift = recording.trackDrift(clock.now().addSecs(4));
    EXPECT_NEAR(drift.at(TrackKind::mic), drift.at(TrackKind::system), 0.6);

    disk.free();
    clock.advance(RecordingSession::retryInterval);
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return reports.stored().size() >= 4; }));
    for (std::size_t i = 2; i < 4; ++i)
        EXPECT_FALSE(reports.stored()[i].second);
    ASSERT_TRUE(reports.waitForFrames({TrackKind::mic, TrackKind::system}, 8000));
    const RecordingManifest manifest = recording.stop();
    ASSERT_TRUE(recording.manifestSaved());
    EXPECT_EQ(small.load(manifest.id), manifest);

    for (const RecordingManifest::Track& track : manifest.tracks) {
        SCOPED_TRACE(toString(track.kind).toStdString());
        // Every buffer has its place: what the disk took, silence for what it did not, the rest.
        EXPECT_EQ(*track.frames, reports.frames(track.kind));
        const auto samples = audiotest::decode(small.fileURL(manifest.id, track.kind));
        ASSERT_EQ(static_cast<std::int64_t>(samples.size()), *track.frames);
        const auto at = static_cast<std::size_t>(kept.at(track.kind));
        EXPECT_GT(audiotest::rmsDB({samples.begin(), samples.begin() + std::ptrdiff_t(at)}), -20.0);
        std::size_t silent = at;
        while (silent < samples.size() && samples[silent] == 0)
            ++silent;
        // What the file thread had not yet taken up when the disk was freed (at most one write
        // interval of the second) goes on the disk as audio: it was not lost.
        const auto queued = static_cast<std::size_t>(RecordingSession::writeInterval.count() * 16);
        EXPECT_GE(silent - at, 16000u - queued) << "the second the disk was full is silence";
        EXPECT_GT(audiotest::rmsDB(ending(samples)), -20.0);
        std::cout << "[ figures  ] " << toString(track.kind).toStdString() << ": " << at / 16000.0
                  << " s kept before the disk was full, " << (silent - at) / 16000.0 << " s silence, "
                  << *track.frames / 16000.0 << " s in all\n";
    }
}

// The audio reaches the disk every few seconds while recording, and the stop syncs each track file
// whole (its data size patched) before the manifest that says finished is synced; the folder that
// holds their names is synced before the tracks' audio and after the manifest's rename.
TEST_F(RecordingSessionTest, TheAudioIsOnTheDiskWhileRecordingAndBeforeTheManifestSaysFinished) {
    audiotest::PulseServer server;
    startServer(server, speakersWithTone + micA);
    server.pactl({"set-default-source", "micA"});
    SyncLog log;
    Reports reports;
    auto recording = session(reports);
    recording->start();
    const QUuid id = recording->id();
    ASSERT_TRUE(reports.waitForFrames({TrackKind::mic, TrackKind::system}, 1600));
    std::map<TrackKind, std::int64_t> recorded;
    for (TrackKind kind : allTrackKinds)
        recorded[kind] = reports.frames(kind);
    ASSERT_TRUE(testsupport::processEventsUntil(
        [&] {
            for (TrackKind kind : allTrackKinds)
                if (log.syncedSize(store.fileURL(id, kind)) < CAFWriter::headerSize + 2 * recorded[kind])
                    return false;
            return true;
        },
        20000))
        << "no sync of the tracks while recording";
    const RecordingManifest manifest = recording->stop();
    ASSERT_TRUE(recording->manifestSaved());

    const std::vector<SyncLog::Entry> entries = log.entries();
    const auto at = [&](const std::function<bool(const SyncLog::Entry&)>& match) {
        const auto found = std::find_if(entries.begin(), entries.end(), match);
        return found == entries.end() ? -1 : int(found - entries.begin());
    };
    const int finished =
        at([](const SyncLog::Entry& e) { return e.state == RecordingManifest::State::finished; });
    ASSERT_GE(finished, 0) << "the finished manifest was never synced";
    ASSERT_EQ(manifest.tracks.size(), 2);
    for (const RecordingManifest::Track& track : manifest.tracks) {
        SCOPED_TRACE(toString(track.kind).toStdString());
        const QString path = store.fileURL(id, track.kind);
        const QByteArray header = CAFWriter::header(*track.frames);
        const int whole = at([&](const SyncLog::Entry& e) {
            return e.path == path && e.depth == support::SyncDepth::full &&
                   e.size == CAFWriter::headerSize + 2 * *track.frames &&
                   e.dataSize == header.mid(CAFWriter::dataSizeOffset, 8);
        });
        ASSERT_GE(whole, 0) << "the finished track was never synced";
        EXPECT_LT(whole, finished);
        const int firstAudio =
            at([&](const SyncLog::Entry& e) { return e.path == path && e.size > CAFWriter::headerSize; });
        const int name = at([&](const SyncLog::Entry& e) { return e.path == store.folder(id); });
        EXPECT_GE(name, 0);
        EXPECT_LT(name, firstAudio);
    }
    const auto folderAfter = std::find_if(entries.begin() + finished, entries.end(),
                                          [&](const SyncLog::Entry& e) { return e.path == store.folder(id); });
    EXPECT_NE(folderAfter, entries.end()) << "the manifest's new name was not synced";
}

// The session's clock on a slow disk: once `slow` is set, every sync of a file costs two
// seconds of it.
class SlowDiskClock : public support::Clock {
public:
    explicit SlowDiskClock(support::Clock& base) : base_(base) {
        support::setSyncObserver([this](const QByteArray&, support::SyncDepth) {
            if (slow) spent += 2000;
        });
    }
    ~SlowDiskClock() override { support::setSyncObserver({}); }
    QDateTime now() const override { return base_.now().addMSecs(spent); }
    std::chrono::nanoseconds monotonic() const override {
        return base_.monotonic() + std::chrono::milliseconds(spent.load());
    }
    std::unique_ptr<support::TimerHandle> schedule(std::chrono::milliseconds delay, QObject* context,
                                                   std::function<void()> callback) override {
        return base_.schedule(delay, context, std::move(callback));
    }
    std::atomic<bool> slow{false};

private:
    support::Clock& base_;
    std::atomic<qint64> spent{0};
};

// The meeting ends when the stop was asked for, where the tracks were made to end, however long
// finishing and syncing the files takes after it.
TEST_F(RecordingSessionTest, TheMeetingEndsAtTheStopNotWhenTheFilesAreSynced) {
    audiotest::PulseServer server;
    startServer(server, speakersWithTone + micA);
    server.pactl({"set-default-source", "micA"});
    SlowDiskClock slowDisk(clock);
    Reports reports;
    RecordingSession recording(store, reports.callbacks(), QUuid::createUuid(), std::nullopt, slowDisk.now(),
                               slowDisk);
    recording.start();
    ASSERT_TRUE(reports.waitForFrames({TrackKind::mic, TrackKind::system}, 1600));
    const QDateTime stopped = slowDisk.now();
    slowDisk.slow = true;
    const RecordingManifest manifest = recording.stop();
    ASSERT_TRUE(recording.manifestSaved());
    ASSERT_GT(slowDisk.now().toMSecsSinceEpoch(), stopped.toMSecsSinceEpoch()) << "the stop synced nothing";
    ASSERT_TRUE(manifest.endedAt);
    EXPECT_EQ(manifest.endedAt->toMSecsSinceEpoch(), stopped.toMSecsSinceEpoch())
        << "the meeting ends " << stopped.msecsTo(*manifest.endedAt) << " ms after the stop";
    const RecordingManifest stored = store.load(manifest.id);
    ASSERT_TRUE(stored.endedAt);
    EXPECT_EQ(stored.endedAt->toMSecsSinceEpoch(), stopped.toMSecsSinceEpoch());
}

// A power cut (the file system stops at once, its journal unwritten) right after a clean stop
// leaves the recording as the stop said; one while recording leaves every track with at least what
// was recorded a sync ago, for the next start to recover.
TEST_F(RecordingSessionTest, APowerCutLeavesEveryTrackWithAllButItsLastSeconds) {
    struct Case {
        const char* when;
        bool stopFirst;
    };
    for (const Case& c : {Case{"after the stop", true}, Case{"while recording", false}}) {
        SCOPED_TRACE(c.when);
        audiotest::LoopDisk disk;
        if (!disk.mounted()) GTEST_SKIP() << "no ext4 on a loop device here (needs root)";
        audiotest::PulseServer server;
        startServer(server, speakersWithTone + micA);
        server.pactl({"set-default-source", "micA"});
        const RecordingStore onDisk(disk.file("Recordings"));
        SyncLog log;
        Reports reports;
        auto recording = std::make_unique<RecordingSession>(onDisk, reports.callbacks(), QUuid::createUuid(),
                                                            std::nullopt, clock.now(), clock);
        recording->start();
        const QUuid id = recording->id();
        ASSERT_TRUE(reports.waitForFrames({TrackKind::mic, TrackKind::system}, 16000));
        std::map<TrackKind, std::int64_t> kept;
        std::optional<RecordingManifest> stopped;
        if (c.stopFirst) {
            stopped = recording->stop();
            ASSERT_TRUE(recording->manifestSaved());
            for (const RecordingManifest::Track& track : stopped->tracks)
                kept[track.kind] = *track.frames;
        } else {
            for (TrackKind kind : allTrackKinds)
                kept[kind] = reports.frames(kind);
            ASSERT_TRUE(testsupport::processEventsUntil(
                [&] {
                    for (TrackKind kind : allTrackKinds)
                        if (log.syncedSize(onDisk.fileURL(id, kind)) < CAFWriter::headerSize + 2 * kept[kind])
                            return false;
                    return true;
                },
                20000));
        }
        disk.cutPower();
        recording.reset(); // what it writes from now on is lost, as on a machine without power
        QString error;
        ASSERT_TRUE(disk.remount(&error)) << error.toStdString();

        RecordingManifest found;
        if (c.stopFirst) {
            found = onDisk.load(id);
            EXPECT_EQ(found, *stopped);
        } else {
            const QList<RecordingManifest> recovered = onDisk.recoverInterrupted(std::nullopt);
            ASSERT_EQ(recovered.size(), 1);
            found = recovered[0];
            EXPECT_EQ(found.state, RecordingManifest::State::interrupted);
        }
        ASSERT_EQ(found.tracks.size(), 2);
        for (const RecordingManifest::Track& track : found.tracks) {
            SCOPED_TRACE(toString(track.kind).toStdString());
            ASSERT_TRUE(track.frames);
            EXPECT_GE(*track.frames, kept[track.kind]);
            const auto samples = audiotest::decode(onDisk.fileURL(id, track.kind));
            ASSERT_EQ(static_cast<std::int64_t>(samples.size()), *track.frames);
            EXPECT_GT(audiotest::toneShare(samples, track.kind == TrackKind::mic ? 1000 : 440), 0.8);
            std::cout << "[ figures  ] " << c.when << ", " << toString(track.kind).toStdString() << ": "
                      << *track.frames / 16000.0 << " s on the disk of " << kept[track.kind] / 16000.0
                      << " s\n";
        }
    }
}

namespace {

// The beeps one room hears: 0.1 s of 1000 Hz, at uneven steps (so that a track shifted by any
// step or so does not line up again), for `seconds`; a 48 kHz mono WAV.
QString beepFile(testsupport::TempDir& dir, int seconds) {
    const QString path = dir.file("beeps.wav");
    const int rate = 48000;
    std::vector<std::int16_t> samples(static_cast<std::size_t>(seconds) * rate, 0);
    const double steps[] = {0.8, 1.3, 1.0, 1.6, 0.9, 1.2};
    int step = 0;
    for (double at = 0.2; at + 0.1 < seconds; at += steps[step++ % 6])
        for (int i = 0; i < rate / 10; ++i)
            samples[static_cast<std::size_t>(at * rate) + i] =
                static_cast<std::int16_t>(12000 * std::sin(2 * 3.14159265358979 * 1000 * i / rate));
    QByteArray wav;
    const auto put = [&](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            wav.append(char((value >> (8 * i)) & 0xff));
    };
    const auto data = static_cast<std::uint32_t>(samples.size() * 2);
    wav.append("RIFF");
    put(36 + data, 4);
    wav.append("WAVEfmt ");
    put(16, 4), put(1, 2), put(1, 2), put(rate, 4), put(rate * 2, 4), put(2, 2), put(16, 2);
    wav.append("data");
    put(data, 4);
    wav.append(reinterpret_cast<const char*>(samples.data()), qsizetype(data));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(wav) == wav.size());
    return path;
}

// Where the beeps begin on the meeting's time line: seconds from the start of the session.
std::vector<double> beepsOnTheTimeLine(const std::vector<std::int16_t>& samples, std::int64_t offsetMs) {
    std::vector<double> onsets;
    std::size_t quiet = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (std::abs(samples[i]) > 3000) {
            if (quiet >= 8000) onsets.push_back(offsetMs / 1000.0 + double(i) / 16000.0);
            quiet = 0;
        } else {
            ++quiet;
        }
    }
    return onsets;
}

std::string listed(const std::vector<double>& values) {
    std::string text;
    for (double value : values)
        text += std::to_string(value).substr(0, 6) + " ";
    return text;
}

} // namespace

// Both tracks hear the same beeps: the microphone hears the speakers, and the meeting audio is the
// speakers' sound while they are the default output (the headset plays nothing). Whatever happens to a source, each track ends where the meeting ends and
// every beep it holds lies where the microphone heard it; the time a source did not deliver is
// silence and a gap of its length.
class TimeLineTest : public RecordingSessionTest {
protected:
    void SetUp() override {
        RecordingSessionTest::SetUp();
        if (IsSkipped()) return;
        if (const QString tool = audiotest::missing({"paplay", "sox"}); !tool.isEmpty())
            GTEST_SKIP() << tool.toStdString() << " is not installed (./dev test installs it)";
        // The microphone hears the speakers (as in a room without headphones); the headset is silent.
        startServer(server, {"module-null-sink sink_name=speakers rate=48000",
                             "module-null-sink sink_name=headset rate=48000",
                             "module-remap-source source_name=micA master=speakers.monitor "
                             "source_properties=device.description=micA"});
        server.pactl({"set-default-source", "micA"});
        server.pactl({"set-default-sink", "speakers"});
        player.start("paplay", {QStringLiteral("--device=speakers"), beepFile(dir, 40)});
        ASSERT_TRUE(player.waitForStarted());
    }
    void TearDown() override {
        player.kill();
        player.waitForFinished();
    }

    // Checks the stopped session's tracks against the meeting, and the beeps of the one against
    // those `reference` heard all along.
    void checkTimeLine(const RecordingManifest& manifest, TrackKind reference) {
        ASSERT_TRUE(manifest.endedAt);
        const double meeting = manifest.startedAt.msecsTo(*manifest.endedAt) / 1000.0;
        std::map<TrackKind, std::vector<double>> beeps;
        ASSERT_EQ(manifest.tracks.size(), 2);
        for (const RecordingManifest::Track& track : manifest.tracks) {
            SCOPED_TRACE(toString(track.kind).toStdString());
            ASSERT_TRUE(track.frames && track.startOffsetMs);
            const double end = *track.startOffsetMs / 1000.0 + *track.frames / 16000.0;
            EXPECT_NEAR(end, meeting, 0.5) << "the track ends " << end << " s into a meeting of " << meeting << " s";
            beeps[track.kind] = beepsOnTheTimeLine(decoded(manifest, track.kind), *track.startOffsetMs);
        }
        {
            const TrackKind kind = reference == TrackKind::mic ? TrackKind::system : TrackKind::mic;
            const std::vector<double>& other = beeps[reference];
            ASSERT_GE(beeps[kind].size(), 5u);
            // The reference, too, may miss a beep when the server rearranges its streams; a beep
            // that lies beside one of the reference's, though, is a track shifted on the time line.
            std::size_t matched = 0;
            for (double at : beeps[kind]) {
                const auto nearest = std::min_element(other.begin(), other.end(), [&](double a, double b) {
                    return std::abs(a - at) < std::abs(b - at);
                });
                ASSERT_NE(nearest, other.end());
                const double off = std::abs(*nearest - at);
                if (off <= 0.3) ++matched;
                EXPECT_FALSE(off > 0.3 && off < 0.6) << "a beep at " << at << " s, the reference's at " << *nearest;
            }
            EXPECT_GE(matched * 10, beeps[kind].size() * 7)
                << "meeting audio " << listed(beeps[TrackKind::system]) << "\nmicrophone "
                << listed(beeps[TrackKind::mic]);
        }
    }

    double gapsOf(Reports& reports, TrackKind kind) {
        double total = 0;
        for (const Reports::Gap& gap : reports.gaps())
            if (gap.kind == kind) total += gap.length;
        return total;
    }

    audiotest::PulseServer server;
    QProcess player;
    support::Clock& real = support::Clock::system();
};

TEST_F(TimeLineTest, ADefaultOutputChangedSixTimesKeepsTheMeetingTrackOnTheMeetingsTimeLine) {
    Reports reports;
    RecordingSession recording(store, reports.callbacks(), QUuid::createUuid(), std::nullopt, real.now(), real);
    recording.start();
    ASSERT_TRUE(reports.waitForFrames({TrackKind::mic, TrackKind::system}, 16000));
    for (int i = 0; i < 6; ++i) {
        server.pactl({"set-default-sink", i % 2 == 0 ? "headset" : "speakers"});
        // 3 s by the room's clock: the server takes about two seconds to deliver again after a move.
        ASSERT_TRUE(reports.waitForFrames({TrackKind::mic}, 48000));
    }
    ASSERT_TRUE(reports.waitForFrames({TrackKind::mic}, 32000));
    // No clock running slow after the switches.
    const auto drift = recording.trackDrift(real.now());
    ASSERT_TRUE(drift.contains(TrackKind::system));
    EXPECT_LT(std::abs(drift.at(TrackKind::system)), 1.0);
    const RecordingManifest manifest = recording.stop();
    checkTimeLine(manifest, TrackKind::mic);
    for (const auto& [kind, loss] : reports.presence())
        ADD_FAILURE() << toString(kind).toStdString() << " went away";
    std::cout << "[ figures  ] gaps after six switches: meeting audio " << gapsOf(reports, TrackKind::system)
              << " s, microphone " << gapsOf(reports, TrackKind::mic) << " s\n";
}

TEST_F(TimeLineTest, ASuspendedMicrophoneLeavesSilenceAndAGapOfItsLength) {
    Reports reports;
    RecordingSession recording(store, reports.callbacks(), QUuid::createUuid(), std::nullopt, real.now(), real);
    recording.start();
    ASSERT_TRUE(reports.waitForFrames({TrackKind::mic, TrackKind::system}, 32000));
    server.pactl({"suspend-source", "micA", "1"});
    const auto suspended = std::chrono::steady_clock::now();
    ASSERT_TRUE(reports.waitForFrames({TrackKind::system}, 16000));
    // Suspended, the microphone is no clock running slow.
    EXPECT_FALSE(recording.trackDrift(real.now()).contains(TrackKind::mic));
    ASSERT_TRUE(reports.waitForFrames({TrackKind::system}, 144000)); // ten seconds in all
    server.pactl({"suspend-source", "micA", "0"});
    const double length = std::chrono::duration<double>(std::chrono::steady_clock::now() - suspended).count();
    ASSERT_TRUE(reports.waitForFrames({TrackKind::mic, TrackKind::system}, 80000));
    const RecordingManifest manifest = recording.stop();
    checkTimeLine(manifest, TrackKind::system);
    // The gap is as long as the microphone did not deliver: after it, its buffers put the track's
    // first frame where they did before.
    for (const RecordingManifest::Track& track : manifest.tracks)
        if (track.kind == TrackKind::mic) expectStretchesOnTheStart(manifest, track, reports, 2);
    EXPECT_EQ(gapsOf(reports, TrackKind::system), 0.0);
    std::cout << "[ figures  ] suspended " << length << " s, microphone gap " << gapsOf(reports, TrackKind::mic)
              << " s\n";
}

// The server goes away twice more before the new streams delivered their first buffer (their
// sources suspended): each bridge reaches on to the next loss, so the gaps add up to the whole
// outage on the session's clock.
TEST_F(RecordingSessionTest, AStreamLostAgainBeforeItsFirstBufferKeepsWhatWasBridged) {
    audiotest::PulseServer server;
    startServer(server, speakersWithTone + micA);
    server.pactl({"set-default-source", "micA"});
    Reports reports;
    auto recording = session(reports);
    recording->start();
    ASSERT_TRUE(reports.waitForFrames({TrackKind::mic, TrackKind::system}, 4800));
    const QDateTime lost = clock.now();
    server.kill();
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return reports.presence().size() >= 2; }));
    QString error;
    for (int again = 1; again <= 2; ++again) {
        SCOPED_TRACE(again);
        ASSERT_TRUE(server.restart(&error)) << error.toStdString();
        server.pactl({"set-default-source", "micA"});
        server.pactl({"suspend-source", "micA", "1"});
        server.pactl({"suspend-sink", "speakers", "1"});
        const std::size_t presence = reports.presence().size();
        clock.advance(RecordingSession::retryInterval);
        ASSERT_EQ(reports.presence().size(), presence + 2) << "not back";
        clock.advance(std::chrono::seconds(3)); // no buffer from either stream meanwhile
        server.kill();
        ASSERT_TRUE(testsupport::processEventsUntil([&] { return reports.presence().size() >= presence + 4; }));
    }
    ASSERT_TRUE(server.restart(&error)) << error.toStdString();
    server.pactl({"set-default-source", "micA"});
    clock.advance(RecordingSession::retryInterval);
    const double outage = lost.msecsTo(clock.now()) / 1000.0;
    ASSERT_TRUE(reports.waitForFrames({TrackKind::mic, TrackKind::system}, 4800));
    const RecordingManifest manifest = recording->stop();
    for (TrackKind kind : allTrackKinds) {
        SCOPED_TRACE(toString(kind).toStdString());
        double gaps = 0;
        for (const Reports::Gap& gap : reports.gaps())
            if (gap.kind == kind) gaps += gap.length;
        EXPECT_NEAR(gaps, outage, 0.05);
    }
    for (const RecordingManifest::Track& track : manifest.tracks)
        EXPECT_EQ(*track.frames, reports.frames(track.kind) + std::int64_t(outage * 16000)) << toString(track.kind).toStdString();
}

// A stop while a source is suspended or the server is away: each track still ends where the
// meeting ends, the time since its source last delivered as silence and a gap.
TEST_F(TimeLineTest, ATrackAwayAtTheStopEndsWithTheMeeting) {
    struct Case {
        const char* what;
        std::function<void(audiotest::PulseServer&)> away;
        std::vector<TrackKind> gaps;
    };
    const std::vector<Case> cases{
        {"microphone suspended", [](audiotest::PulseServer& s) { s.pactl({"suspend-source", "micA", "1"}); },
         {TrackKind::mic}},
        {"server gone", [](audiotest::PulseServer& s) { s.kill(); }, {TrackKind::mic, TrackKind::system}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reports reports;
        RecordingSession recording(store, reports.callbacks(), QUuid::createUuid(), std::nullopt, real.now(), real);
        recording.start();
        ASSERT_TRUE(reports.waitForFrames({TrackKind::mic, TrackKind::system}, 32000));
        const auto away = std::chrono::steady_clock::now();
        c.away(server);
        // Three seconds without the source (the other track's buffers, or the real clock, tell);
        // the server's loss noticed first, however late a busy machine notices it.
        if (c.gaps.size() == 1) {
            ASSERT_TRUE(reports.waitForFrames({TrackKind::system}, 48000));
        } else {
            ASSERT_TRUE(testsupport::processEventsUntil([&] { return reports.presence().size() >= 2; }, 60000))
                << "the server's loss was not reported";
            testsupport::processEventsUntil(
                [&] { return std::chrono::steady_clock::now() - away >= std::chrono::seconds(3); }, 60000);
        }
        const RecordingManifest manifest = recording.stop();
        const double length = std::chrono::duration<double>(std::chrono::steady_clock::now() - away).count();
        ASSERT_TRUE(manifest.endedAt);
        ASSERT_EQ(manifest.tracks.size(), 2);
        for (const RecordingManifest::Track& track : manifest.tracks) {
            SCOPED_TRACE(toString(track.kind).toStdString());
            ASSERT_TRUE(track.frames && track.startOffsetMs);
            const bool wasAway = std::find(c.gaps.begin(), c.gaps.end(), track.kind) != c.gaps.end();
            const qint64 allowed = expectStretchesOnTheStart(manifest, track, reports, 1);
            const auto last = reports.lastPlaced(track.kind);
            ASSERT_TRUE(last);
            const QDateTime end = manifest.startedAt.addMSecs(*track.startOffsetMs + *track.frames / 16);
            // Short of the meeting's end by no more than what had not come yet: nothing for a track
            // away (its silence reaches the stop), the time since its last buffer for one delivering.
            const qint64 owed = wasAway ? 0 : last->at.msecsTo(*manifest.endedAt);
            const qint64 short_ = end.msecsTo(*manifest.endedAt);
            std::cout << "[ figures  ] " << c.what << ", " << toString(track.kind).toStdString() << ": ends "
                      << short_ << " ms before the meeting, " << owed << " ms not yet delivered, "
                      << allowed << " ms allowed, away for " << length << " s\n";
            EXPECT_LE(std::abs(short_ - owed), allowed)
                << "the track ends " << short_ << " ms before the meeting";
        }
        if (c.gaps.size() == 1) server.pactl({"suspend-source", "micA", "0"});
    }
}
