/*
 * Checks the figures a LiveRun derives from its raw measurements and the JSON form it is stored
 * in. Two builders supply the runs, one holding nothing but latencies and one with its fields
 * filled in. The percentile and cost tables feed raw values in and compare the computed result.
 * The JSON tests write the filled run, read it back for equality, then damage one key at a time
 * and expect the reader to return nothing and explain why.
 */
#include "Comparison/LiveRun.h"

#include "TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

using comparison::LiveRun;
using livetranscription::TranscriptionProvider;
using livetranscription::TranscriptSegment;

namespace {

// Leaves the other fields at their defaults, since the percentiles are computed from the latencies
// alone.
LiveRun runWithLatencies(std::vector<qint64> latencies) {
    LiveRun run;
    run.finalLatenciesMs = std::move(latencies);
    return run;
}

// Gives the fields distinct, non-default values so that a round trip losing or swapping one shows
// up as inequality. The first segment has a speaker and a language and the second has neither,
// which covers both forms of the optional fields. The first id is fixed because a test compares
// its written text.
LiveRun filledRun() {
    LiveRun run;
    run.provider = TranscriptionProvider::deepgram;
    run.segments = {TranscriptSegment{QUuid::fromString(QStringLiteral("{6f1c0b9e-1a2b-4c3d-8e9f-0a1b2c3d4e5f}")),
                                      audiocapture::TrackKind::system, 500, 2500, QStringLiteral("Grüße / Hallo"),
                                      QStringLiteral("S1"), QStringLiteral("de")},
                    TranscriptSegment{QUuid::createUuid(), audiocapture::TrackKind::mic, 3000, 3100,
                                      QStringLiteral("ja"), std::nullopt, std::nullopt}};
    // Unsorted and with a zero in the middle, so the round trip also proves that order and zero
    // values survive.
    run.finalLatenciesMs = {120, 0, 80};
    run.reconnects = 2;
    run.gapMs = 3500;
    run.audioDurationMs = 1'800'000;
    run.failure = QStringLiteral("Verbindung verloren");
    return run;
}

} // namespace

TEST(LiveRunTest, PercentilesRoundTheIndexHalfAwayFromZero) {
    struct Case {
        std::vector<qint64> latencies;
        std::optional<qint64> median;
        std::optional<qint64> p90;
    };
    // The index is the fraction times (count - 1), applied to the sorted values. Four latencies
    // sort to 80, 120, 200, 400, so index 2 gives 200 and index 3 gives 400. The pair is the row
    // that pins the rounding rule: rounding 0.5 to the even neighbour would pick index 0 and
    // report 100.
    const std::vector<Case> cases{
        {{120, 80, 400, 200}, 200, 400}, // indices 1.5 → 2 and 2.7 → 3
        {{100, 300}, 300, 300},          // 0.5 → 1
        {{250}, 250, 250},
        {{}, std::nullopt, std::nullopt},
        {{5, 4, 3, 2, 1, 0, 9, 8, 7, 6, 10}, 5, 9}, // 5.0 and 9.0 exactly
    };
    for (const auto& c : cases) {
        const LiveRun run = runWithLatencies(c.latencies);
        EXPECT_EQ(run.medianLatencyMs(), c.median);
        EXPECT_EQ(run.p90LatencyMs(), c.p90);
        EXPECT_EQ(run.finalLatenciesMs, c.latencies); // reading them sorts a copy only
    }
}

TEST(LiveRunTest, CostIsTheLiveRateForTwoStreams) {
    struct Case {
        TranscriptionProvider provider;
        qint64 durationMs;
        double expected;
    };
    // Half an hour on two streams is one stream hour, so the soniox and deepgram rows at 1'800'000
    // ms show the hourly rate of one stream directly. The full hour doubles it: 2 x 0.552 = 1.104.
    const std::vector<Case> cases{
        {TranscriptionProvider::soniox, 1'800'000, 0.12},
        {TranscriptionProvider::deepgram, 1'800'000, 0.552},
        {TranscriptionProvider::apple, 1'800'000, 0.0},
        {TranscriptionProvider::local, 1'800'000, 0.0},
        {TranscriptionProvider::soniox, 0, 0.0},
        {TranscriptionProvider::deepgram, 3'600'000, 1.104},
    };
    for (const auto& c : cases) {
        LiveRun run;
        run.provider = c.provider;
        run.audioDurationMs = c.durationMs;
        EXPECT_NEAR(run.estimatedCostUSD(), c.expected, 1e-12) << livetranscription::toString(c.provider).toStdString();
    }
}

TEST(LiveRunTest, JsonRoundTripsWithUpperCaseIdsAndOptionalFailure) {
    const LiveRun run = filledRun();
    const QJsonObject json = run.toJson();
    // QJsonObject returns its keys sorted, so this list has to stay alphabetical. It is also the
    // complete set, so a newly written key fails here until it is added.
    EXPECT_EQ(json.keys(), (QStringList{"audioDurationMs", "failure", "finalLatenciesMs", "gapMs", "provider",
                                        "reconnects", "segments"}));
    EXPECT_EQ(json["provider"].toString(), QStringLiteral("deepgram"));
    // The id was parsed from lower-case text in braces; the JSON carries it in upper case without
    // them.
    EXPECT_EQ(json["segments"].toArray()[0].toObject()["id"].toString(),
              QStringLiteral("6F1C0B9E-1A2B-4C3D-8E9F-0A1B2C3D4E5F"));
    // An unset optional is left out of the object instead of being written as null.
    EXPECT_FALSE(json["segments"].toArray()[1].toObject().contains("speaker"));
    EXPECT_EQ(LiveRun::fromJson(json), run);

    LiveRun quiet = run;
    quiet.failure.reset();
    quiet.finalLatenciesMs.clear();
    EXPECT_FALSE(quiet.toJson().contains("failure"));
    EXPECT_EQ(quiet.toJson()["finalLatenciesMs"].toArray().size(), 0);
    // An empty latency list must still be written as an empty array, because the reader refuses an
    // object without that key. This round trip would fail if the key were dropped, while the size
    // check above would not notice.
    EXPECT_EQ(LiveRun::fromJson(quiet.toJson()), quiet);

    QJsonObject extra = json;
    extra.insert("medianLatencyMs", 3); // derived values and unknown keys are ignored
    EXPECT_EQ(LiveRun::fromJson(extra), run);
}

TEST(LiveRunTest, ReadingRefusesMissingMistypedAndUnknownValues) {
    const QJsonObject good = filledRun().toJson();
    struct Case {
        const char* why;
        QString key;
        QJsonValue value; // Undefined: the key is removed
    };
    // Each row changes a single key of an otherwise valid object, so a refusal can only come from
    // that key. A failure may be absent, but when present it must be text.
    const std::vector<Case> cases{
        {"no provider", "provider", QJsonValue::Undefined},
        {"unknown provider", "provider", "assemblyai"},
        {"provider in other case", "provider", "Soniox"},
        {"no segments", "segments", QJsonValue::Undefined},
        {"segments not an array", "segments", QJsonObject{}},
        {"a broken segment", "segments", QJsonArray{QJsonObject{{"text", "x"}}}},
        {"no latencies", "finalLatenciesMs", QJsonValue::Undefined},
        {"a latency as text", "finalLatenciesMs", QJsonArray{"12"}},
        {"a fractional latency", "finalLatenciesMs", QJsonArray{1.5}},
        {"no reconnects", "reconnects", QJsonValue::Undefined},
        {"reconnects as text", "reconnects", "2"},
        {"gap as null", "gapMs", QJsonValue::Null},
        {"no duration", "audioDurationMs", QJsonValue::Undefined},
        {"failure as a number", "failure", 1},
    };
    for (const auto& c : cases) {
        QJsonObject object = good;
        if (c.value.isUndefined()) object.remove(c.key);
        else object.insert(c.key, c.value);
        // Declared inside the loop so that a message left by an earlier case cannot satisfy the
        // check for this one.
        QString problem;
        EXPECT_EQ(LiveRun::fromJson(object, &problem), std::nullopt) << c.why;
        EXPECT_FALSE(problem.isEmpty()) << c.why;
    }
}
