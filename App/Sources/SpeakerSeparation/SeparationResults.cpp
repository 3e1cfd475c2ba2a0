/*
 * Derives what a separation run needs from a provider's answer: file name, cost, timeline
 * position, labels, and which turns to drop or relabel. The free functions keep nothing between
 * calls; PartLabels holds the one piece of state and must live through the parts of a track so
 * that numbering continues. hourlyRate decides whether usageRecord yields an entry, and
 * partOffsetMs supplies the shift that PartLabels::turns adds.
 */
#include "App/Sources/SpeakerSeparation/SeparationResults.h"

#include "BatchTranscription/Pricing.h"
#include "LiveTranscription/EchoFilter.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace app::SeparationResults {

using audiocapture::TrackKind;
using batchtranscription::BatchProvider;

QString resultFileName(BatchProvider provider, TrackKind kind) {
    return QStringLiteral("batch-") + batchtranscription::toString(provider) +
           (kind == TrackKind::mic ? QStringLiteral("-mic.json") : QStringLiteral(".json"));
}

std::optional<double> hourlyRate(BatchProvider provider, bool sonioxThroughRelay) {
    switch (provider) {
    case BatchProvider::local:
        return std::nullopt;
    case BatchProvider::soniox:
        // The relay's runs are billed through the account, not per hour of the user's own key.
        if (sonioxThroughRelay) return std::nullopt;
        // Soniox without the relay is priced from the table, like the providers under default.
        break;
    default:
        break;
    }
    return batchtranscription::Pricing::batchPerHour(provider);
}

std::optional<storage::UsageRecord> usageRecord(const batchtranscription::BatchResult& result,
                                                const QUuid& meetingId, const QDateTime& now,
                                                bool sonioxThroughRelay) {
    const std::optional<double> rate = hourlyRate(result.provider, sonioxThroughRelay);
    // No rate means no entry at all, rather than one with a cost of zero.
    if (!rate) return std::nullopt;
    storage::UsageRecord record;
    record.id = QUuid::createUuid();
    record.date = now;
    record.provider = batchtranscription::toString(result.provider);
    record.kind = storage::UsageRecord::Kind::batch;
    // Quantity is in seconds while the rate is per hour: 1,800,000 ms gives 1800 and half the
    // hourly rate.
    record.quantity = static_cast<double>(result.audioDurationMs) / 1000.0;
    record.costUSD = static_cast<double>(result.audioDurationMs) / 3'600'000.0 * *rate;
    record.meetingId = meetingId;
    record.estimated = false;
    return record;
}

qint64 partOffsetMs(const audiocapture::RecordingManifest& part, const QDateTime& meetingStart,
                    TrackKind kind) {
    // A part started ten minutes into the meeting, with a track offset of 250 ms, ends up at
    // 600,250.
    qint64 offset = meetingStart.msecsTo(part.startedAt);
    for (const audiocapture::RecordingManifest::Track& track : part.tracks)
        if (track.kind == kind) {
            offset += track.startOffsetMs.value_or(0);
            break;
        }
    return offset;
}

QList<Turn> PartLabels::turns(int part, const batchtranscription::BatchResult& result, qint64 offsetMs) {
    QList<Turn> turns;
    turns.reserve(result.utterances.size());
    for (const batchtranscription::BatchUtterance& utterance : result.utterances) {
        const QString key = QString::number(part) + u'|' + utterance.speaker;
        auto label = labels_.constFind(key);
        // The size is read before the insert, so an empty table hands out 1. With A and B in part
        // 0 and A again in part 1, the labels are 1, 2 and 3.
        if (label == labels_.cend()) label = labels_.insert(key, QString::number(labels_.size() + 1));
        turns.append(Turn{*label, utterance.startMs + offsetMs, utterance.endMs + offsetMs, utterance.text,
                          utterance.language});
    }
    return turns;
}

QList<Turn> withoutEchoes(const QList<Turn>& mic, const QList<storage::MeetingDocument::Line>& lines) {
    constexpr qint64 toleranceMs = 1500;
    // The system segments by start, each split into words once; a turn then looks only at those
    // that start before it ends and late enough to reach it (no segment is longer than the longest).
    struct Spoken {
        qint64 startMs;
        qint64 endMs;
        QStringList words;
    };
    std::vector<Spoken> system;
    qint64 longest = 0;
    for (const storage::MeetingDocument::Line& line : lines)
        if (line.segment.trackKind == QLatin1String("system")) {
            system.push_back({line.segment.startMs, line.segment.endMs,
                              livetranscription::EchoFilter::words(line.segment.text)});
            longest = std::max(longest, line.segment.endMs - line.segment.startMs);
        }
    // The binary search and the early stop of the loop below both need ascending starts.
    std::sort(system.begin(), system.end(),
              [](const Spoken& a, const Spoken& b) { return a.startMs < b.startMs; });
    QList<Turn> kept;
    std::vector<const QStringList*> near;
    for (const Turn& turn : mic) {
        const QStringList words = livetranscription::EchoFilter::words(turn.text);
        // A turn without words has nothing to compare and is kept.
        if (words.isEmpty()) {
            kept.append(turn);
            continue;
        }
        // For a turn from 10,000 to 12,000 ms and a longest segment of 5,000, earliest is 3,500:
        // segments starting from there up to 13,500 are looked at, and those ending before 8,500
        // are passed over. The cap on longest keeps the sum from overflowing; a difference below
        // the type's range becomes its minimum.
        qint64 earliest = 0;
        if (__builtin_sub_overflow(turn.startMs, toleranceMs + std::min(longest, qint64(1) << 60), &earliest))
            earliest = std::numeric_limits<qint64>::min();
        auto from = std::lower_bound(system.cbegin(), system.cend(), earliest,
                                     [](const Spoken& s, qint64 at) { return s.startMs < at; });
        // Points into system, which does not change after the sort, so the pointers stay valid.
        near.clear();
        for (auto it = from; it != system.cend() && it->startMs <= turn.endMs + toleranceMs; ++it)
            if (it->endMs >= turn.startMs - toleranceMs) near.push_back(&it->words);
        if (!livetranscription::EchoFilter::repeats(words, near, 0.6)) kept.append(turn);
    }
    return kept;
}

QList<Turn> mergingStrayVoices(const QList<Turn>& turns) {
    QHash<QString, qsizetype> counts;
    QStringList order;
    // A missing key starts at 0, so order receives each label once, at its first turn.
    for (const Turn& turn : turns)
        if (counts[turn.speaker]++ == 0) order.append(turn.speaker);
    if (order.size() < 2) return turns;
    // Among equal counts the voice heard first, so that a run can be repeated with the same result.
    QString dominant = order.first();
    for (const QString& label : std::as_const(order))
        if (counts[label] > counts[dominant]) dominant = label;
    const double total = static_cast<double>(turns.size());
    QList<Turn> merged = turns;
    for (Turn& turn : merged) {
        // Counts are not updated while merging, so the outcome does not depend on turn order. Both
        // limits must hold: 2 turns of 100 are merged (2 < 3 and 2 < 5), 2 of 30 stay (2 is not
        // below 1.5).
        const qsizetype count = counts[turn.speaker];
        if (turn.speaker != dominant && count < 3 && static_cast<double>(count) < 0.05 * total)
            turn.speaker = dominant;
    }
    return merged;
}

std::optional<QString> hintText(const std::optional<batchtranscription::BatchOptions::SpeakerHint>& hint) {
    if (!hint) return std::nullopt;
    using Kind = batchtranscription::BatchOptions::SpeakerHint::Kind;
    return (hint->kind == Kind::exactly ? QStringLiteral("genau ") : QStringLiteral("mindestens ")) +
           QString::number(hint->count);
}

// runRoom and afterSystemTrack ask this before choosing the room's transcriber, so a further
// provider accepted here would receive microphone audio.
bool micUploadCovered(BatchProvider provider) {
    return provider == BatchProvider::local;
}

} // namespace app::SeparationResults
