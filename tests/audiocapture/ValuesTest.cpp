/*
 * Checks three value types of the capture library on fixed inputs, without any audio device or
 * file: the level measured from 16-bit samples, the silence rule fed with such levels, and the
 * JSON form of a recording's manifest. The level and the rejection tests go through a table and
 * print the row's name or text on a failure. Times are fixed instants given in the test, so that
 * the silence rule can be probed to the millisecond without waiting.
 */
#include "AudioCapture/AudioLevel.h"
#include "AudioCapture/RecordingManifest.h"
#include "AudioCapture/SilenceMonitor.h"
#include "TestSupport.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <vector>

using namespace audiocapture;

TEST(AudioLevel, MeasuresRmsAndPeakInDecibelsOfFullScale) {
    // At 100 Hz and 16 000 samples a second a period is 160 samples, so 1600 samples hold ten
    // whole periods and the RMS is that of a full sine. The peak is 16384 / 32768 = 0.5, or -6.02
    // dB; the RMS is 0.5 / √2, or -9.03 dB.
    std::vector<std::int16_t> halfSine(1600);
    for (std::size_t i = 0; i < halfSine.size(); ++i)
        halfSine[i] = static_cast<std::int16_t>(
            std::lround(16384 * std::sin(2 * std::numbers::pi * 100 * i / 16000.0)));
    struct Case {
        const char* name;
        std::vector<std::int16_t> samples;
        float rms;
        float peak;
    };
    // Empty and all-zero input give the floor of -160, since the logarithm of zero has no finite
    // value. The square uses -32768 because its magnitude does not fit in 16 bits. One quantum is
    // 20 · log10(1 / 32768) = -90.31 dB.
    const std::vector<Case> cases{
        {"empty buffer", {}, -160.0f, -160.0f},
        {"digital silence", std::vector<std::int16_t>(160, 0), -160.0f, -160.0f},
        {"full-scale square", {-32768, -32768, -32768, -32768}, 0.0f, 0.0f},
        {"half-scale sine", halfSine, -9.03f, -6.02f},
        {"one quantum", {1, -1}, -90.31f, -90.31f},
    };
    for (const Case& c : cases) {
        const AudioLevel level = AudioLevel::measure(c.samples);
        EXPECT_NEAR(level.rms, c.rms, 0.01) << c.name;
        EXPECT_NEAR(level.peak, c.peak, 0.01) << c.name;
    }
}

TEST(SilenceMonitor, CountsOnlySoundAboveTheThresholdAndWarnsStrictlyAfterTheLimit) {
    const QDateTime start = QDateTime::fromString("2026-03-01T09:00:00Z", Qt::ISODate);
    // Until a sound is recorded, the silence counts from the start given here; the limit is 20
    // seconds.
    SilenceMonitor monitor(start, -90.0f, 20);
    monitor.record({-90.0f, -80.0f}, start.addSecs(5)); // at the threshold: no sound
    EXPECT_EQ(monitor.lastSoundAt, start);
    EXPECT_FALSE(monitor.isSilent(start.addSecs(20)));
    // One millisecond past the limit is enough, so the comparison must not round to whole seconds.
    EXPECT_TRUE(monitor.isSilent(start.addMSecs(20001)));

    // The peak is the same -80 as in the report above that did not count: the RMS alone is held
    // against the threshold.
    monitor.record({-89.9f, -80.0f}, start.addSecs(10));
    EXPECT_EQ(monitor.lastSoundAt, start.addSecs(10));
    monitor.record({-10.0f, -3.0f}, start.addSecs(8)); // an older report never moves it back
    EXPECT_EQ(monitor.lastSoundAt, start.addSecs(10));
    // The limit now runs from the sound at 10 s: at 30 s exactly 20 s have passed, at 31 s it is
    // 21.
    EXPECT_FALSE(monitor.isSilent(start.addSecs(30)));
    EXPECT_TRUE(monitor.isSilent(start.addSecs(31)));
}

TEST(RecordingManifest, ReadsTheFileAsTheOtherSideWritesItAndWritesItBack) {
    // ISO 8601 without fractions or with a zone offset, upper-case ids, optionals left out or null.
    const QByteArray stored = R"({
        "id": "6F1C2B9E-0D4A-4C1E-9B7A-2F3D4E5A6B7C",
        "startedAt": "2026-03-01T09:30:00Z",
        "endedAt": "2026-03-01T11:15:42.250+01:00",
        "state": "finished",
        "tracks": [
            {"kind": "mic", "fileName": "mic.caf", "frames": 43267200, "startOffsetMs": 12},
            {"kind": "system", "fileName": "system.caf"}
        ],
        "partOf": null
    })";
    const auto manifest = RecordingManifest::fromJson(stored);
    ASSERT_TRUE(manifest);
    EXPECT_EQ(manifest->id, QUuid::fromString(QStringLiteral("6f1c2b9e-0d4a-4c1e-9b7a-2f3d4e5a6b7c")));
    EXPECT_EQ(manifest->startedAt, QDateTime(QDate(2026, 3, 1), QTime(9, 30), Qt::UTC));
    // 11:15:42.250 at +01:00 is 10:15:42.250 in UTC, fraction kept.
    EXPECT_EQ(manifest->endedAt, QDateTime(QDate(2026, 3, 1), QTime(10, 15, 42, 250), Qt::UTC));
    EXPECT_EQ(manifest->state, RecordingManifest::State::finished);
    ASSERT_EQ(manifest->tracks.size(), 2);
    EXPECT_EQ(manifest->tracks[0], (RecordingManifest::Track{TrackKind::mic, "mic.caf", 43267200, 12}));
    EXPECT_EQ(manifest->tracks[1], (RecordingManifest::Track{TrackKind::system, "system.caf", {}, {}}));
    EXPECT_FALSE(manifest->partOf);
    EXPECT_FALSE(manifest->audioDeletedAt);

    const QByteArray written = manifest->toJson();
    EXPECT_TRUE(written.contains("\"6F1C2B9E-0D4A-4C1E-9B7A-2F3D4E5A6B7C\""));
    EXPECT_TRUE(written.contains("\"2026-03-01T09:30:00.000Z\""));
    // An absent optional is left out when written, although null is accepted when read.
    EXPECT_FALSE(written.contains("partOf"));
    EXPECT_EQ(RecordingManifest::fromJson(written), manifest);
}

TEST(RecordingManifest, RejectsWhatIsNotAManifest) {
    // After the empty text and the array, each row spoils one field: the id, the start, the state,
    // a track's kind, a fractional frame count, a number as partOf. One bad field rejects the
    // whole manifest, even an optional one.
    const char* cases[] = {
        "",
        "[]",
        "{\"id\": \"x\", \"startedAt\": \"2026-03-01T09:30:00Z\", \"state\": \"finished\", \"tracks\": []}",
        "{\"id\": \"6F1C2B9E-0D4A-4C1E-9B7A-2F3D4E5A6B7C\", \"startedAt\": \"gestern\", \"state\": "
        "\"finished\", "
        "\"tracks\": []}",
        "{\"id\": \"6F1C2B9E-0D4A-4C1E-9B7A-2F3D4E5A6B7C\", \"startedAt\": \"2026-03-01T09:30:00Z\", "
        "\"state\": "
        "\"paused\", \"tracks\": []}",
        "{\"id\": \"6F1C2B9E-0D4A-4C1E-9B7A-2F3D4E5A6B7C\", \"startedAt\": \"2026-03-01T09:30:00Z\", "
        "\"state\": "
        "\"finished\", \"tracks\": [{\"kind\": \"video\", \"fileName\": \"v.caf\"}]}",
        "{\"id\": \"6F1C2B9E-0D4A-4C1E-9B7A-2F3D4E5A6B7C\", \"startedAt\": \"2026-03-01T09:30:00Z\", "
        "\"state\": "
        "\"finished\", \"tracks\": [{\"kind\": \"mic\", \"fileName\": \"mic.caf\", \"frames\": 1.5}]}",
        "{\"id\": \"6F1C2B9E-0D4A-4C1E-9B7A-2F3D4E5A6B7C\", \"startedAt\": \"2026-03-01T09:30:00Z\", "
        "\"state\": "
        "\"finished\", \"tracks\": [], \"partOf\": 7}",
    };
    for (const char* text : cases)
        EXPECT_FALSE(RecordingManifest::fromJson(text)) << text;
}
