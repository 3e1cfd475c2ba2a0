#pragma once

#include "LiveTranscription/TranscriptSegment.h"
#include "LiveTranscription/TranscriptionProvider.h"

#include <QJsonObject>
#include <QString>
#include <optional>
#include <vector>

namespace comparison {

// What one replay of a meeting's tracks through one live provider delivered.
struct LiveRun {
    livetranscription::TranscriptionProvider provider = livetranscription::TranscriptionProvider::soniox;
    // Final segments on the replay's time line (each track's offset added), echoes left out.
    std::vector<livetranscription::TranscriptSegment> segments;
    // One per final received, in order of collection; never negative.
    std::vector<qint64> finalLatenciesMs;
    qint64 reconnects = 0;
    qint64 gapMs = 0;
    qint64 audioDurationMs = 0;
    std::optional<QString> failure;

    bool operator==(const LiveRun&) const = default;

    std::optional<qint64> medianLatencyMs() const { return latencyPercentile(0.5); }
    std::optional<qint64> p90LatencyMs() const { return latencyPercentile(0.9); }
    // What streaming this audio would cost in US dollars: the provider's live rate per hour,
    // always for two streams.
    double estimatedCostUSD() const;

    // The keys are the field names; "failure" only when present.
    QJsonObject toJson() const;
    // Every key but "failure" is required; a missing key, a value of another type or an unknown
    // provider gives nothing and says which in `problem`. Other keys are ignored.
    static std::optional<LiveRun> fromJson(const QJsonObject& object, QString* problem = nullptr);

private:
    // The sorted latency at (count − 1) × p rounded half away from zero; absent without latencies.
    std::optional<qint64> latencyPercentile(double p) const;
};

} // namespace comparison
