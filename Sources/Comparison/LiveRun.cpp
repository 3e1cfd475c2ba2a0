/*
 * Converts a LiveRun to and from JSON and derives its cost and latency percentiles. fromJson()
 * fills a local run key by key and stops at the first value that does not fit, so the caller gets
 * either a complete run or nothing. Each refusal goes through fail(), which stores the reason when
 * the caller passed somewhere to put it.
 */
#include "LiveRun.h"

#include "BatchTranscription/Pricing.h"

#include <QJsonArray>
#include <algorithm>
#include <cmath>

namespace comparison {

using livetranscription::TranscriptionProvider;
using livetranscription::TranscriptSegment;

namespace {

double liveRatePerHour(TranscriptionProvider provider) {
    switch (provider) {
    case TranscriptionProvider::soniox:
        return batchtranscription::Pricing::liveSonioxPerHour;
    case TranscriptionProvider::deepgram:
        return batchtranscription::Pricing::liveDeepgramPerHour;
    case TranscriptionProvider::apple:
    case TranscriptionProvider::local:
        return 0.0;
    }
    // Covers a value that matches no case; without a default label a compiler can still warn about
    // an unhandled enumerator.
    return 0.0;
}

// Returns false so that a check can report and refuse in one return statement.
bool fail(QString* problem, const QString& text) {
    if (problem) *problem = text;
    return false;
}

// Only whole numbers that a 64-bit integer holds exactly count as integers.
bool readInteger(const QJsonValue& value, qint64* out) {
    if (!value.isDouble()) return false;
    const double number = value.toDouble();
    // The bound is 2^53, up to which a double holds every whole number exactly. So 12.0 passes,
    // while 12.5 is refused.
    if (number != std::floor(number) || std::abs(number) > 9007199254740992.0) return false;
    *out = value.toInteger();
    return true;
}

bool readIntegerKey(const QJsonObject& object, const char* key, qint64* out, QString* problem) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined()) return fail(problem, QStringLiteral("\"%1\" is missing").arg(QLatin1String(key)));
    // A key that is present with null ends here too, since null is not undefined.
    if (!readInteger(value, out)) return fail(problem, QStringLiteral("\"%1\" is not an integer").arg(QLatin1String(key)));
    return true;
}

} // namespace

double LiveRun::estimatedCostUSD() const {
    // Half an hour, 1,800,000 ms, comes to 0.5 x rate x 2, so exactly one hourly rate.
    return double(audioDurationMs) / 3'600'000.0 * liveRatePerHour(provider) * 2.0;
}

std::optional<qint64> LiveRun::latencyPercentile(double p) const {
    if (finalLatenciesMs.empty()) return std::nullopt;
    std::vector<qint64> sorted = finalLatenciesMs;
    std::sort(sorted.begin(), sorted.end());
    const double last = double(sorted.size() - 1);
    // Picks a latency that occurred and never averages two: for 100, 200, 300 and 400, p = 0.5
    // gives 3 x 0.5 = 1.5, rounded to index 2 and so 300, while p = 0.9 gives 2.7, index 3 and
    // 400.
    const auto index = std::min(qint64(std::round(last * p)), qint64(sorted.size() - 1)); // round: halves away from zero
    return sorted[size_t(index)];
}

QJsonObject LiveRun::toJson() const {
    QJsonArray segmentArray;
    for (const TranscriptSegment& segment : segments) segmentArray.append(segment.toJson());
    QJsonArray latencyArray;
    for (const qint64 latency : finalLatenciesMs) latencyArray.append(latency);
    QJsonObject object{
        {QStringLiteral("provider"), livetranscription::toString(provider)},
        {QStringLiteral("segments"), segmentArray},
        {QStringLiteral("finalLatenciesMs"), latencyArray},
        {QStringLiteral("reconnects"), reconnects},
        {QStringLiteral("gapMs"), gapMs},
        {QStringLiteral("audioDurationMs"), audioDurationMs},
    };
    // Left out rather than written as null, because fromJson() refuses a "failure" that is present
    // but not text.
    if (failure) object.insert(QStringLiteral("failure"), *failure);
    return object;
}

std::optional<LiveRun> LiveRun::fromJson(const QJsonObject& object, QString* problem) {
    LiveRun run;
    const QJsonValue providerValue = object.value(QLatin1String("provider"));
    if (!providerValue.isString()) {
        fail(problem, QStringLiteral("\"provider\" is missing or not text"));
        return std::nullopt;
    }
    // The second argument holds no data; its type tells fromString() which enum is wanted.
    const auto provider = livetranscription::fromString(providerValue.toString(),
                                                        std::type_identity<TranscriptionProvider>{});
    if (!provider) {
        fail(problem, QStringLiteral("unknown provider \"%1\"").arg(providerValue.toString()));
        return std::nullopt;
    }
    run.provider = *provider;

    const QJsonValue segmentsValue = object.value(QLatin1String("segments"));
    if (!segmentsValue.isArray()) {
        fail(problem, QStringLiteral("\"segments\" is missing or not an array"));
        return std::nullopt;
    }
    for (const QJsonValue& entry : segmentsValue.toArray()) {
        // An entry that is no object fails like a malformed segment, and one bad entry refuses the
        // whole run.
        const auto segment = entry.isObject() ? TranscriptSegment::fromJson(entry.toObject()) : std::nullopt;
        if (!segment) {
            fail(problem, QStringLiteral("a segment does not read"));
            return std::nullopt;
        }
        run.segments.push_back(*segment);
    }

    const QJsonValue latenciesValue = object.value(QLatin1String("finalLatenciesMs"));
    if (!latenciesValue.isArray()) {
        fail(problem, QStringLiteral("\"finalLatenciesMs\" is missing or not an array"));
        return std::nullopt;
    }
    for (const QJsonValue& entry : latenciesValue.toArray()) {
        qint64 latency = 0;
        if (!readInteger(entry, &latency)) {
            fail(problem, QStringLiteral("a latency is not an integer"));
            return std::nullopt;
        }
        run.finalLatenciesMs.push_back(latency);
    }

    // The || chain stops at the first failure, so `problem` names that key and is not overwritten
    // by a later one.
    if (!readIntegerKey(object, "reconnects", &run.reconnects, problem) ||
        !readIntegerKey(object, "gapMs", &run.gapMs, problem) ||
        !readIntegerKey(object, "audioDurationMs", &run.audioDurationMs, problem))
        return std::nullopt;

    const QJsonValue failureValue = object.value(QLatin1String("failure"));
    if (!failureValue.isUndefined()) {
        if (!failureValue.isString()) {
            fail(problem, QStringLiteral("\"failure\" is not text"));
            return std::nullopt;
        }
        run.failure = failureValue.toString();
    }
    return run;
}

} // namespace comparison
