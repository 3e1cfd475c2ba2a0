#include "App/Sources/SpeakerSeparation/SeparationResults.h"

#include "BatchTranscription/Pricing.h"
#include "LiveTranscription/EchoFilter.h"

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
    if (!rate) return std::nullopt;
    storage::UsageRecord record;
    record.id = QUuid::createUuid();
    record.date = now;
    record.provider = batchtranscription::toString(result.provider);
    record.kind = storage::UsageRecord::Kind::batch;
    record.quantity = static_cast<double>(result.audioDurationMs) / 1000.0;
    record.costUSD = static_cast<double>(result.audioDurationMs) / 3'600'000.0 * *rate;
    record.meetingId = meetingId;
    record.estimated = false;
    return record;
}

qint64 partOffsetMs(const audiocapture::RecordingManifest& part, const QDateTime& meetingStart,
                    TrackKind kind) {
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
        if (label == labels_.cend()) label = labels_.insert(key, QString::number(labels_.size() + 1));
        turns.append(Turn{*label, utterance.startMs + offsetMs, utterance.endMs + offsetMs, utterance.text,
                          utterance.language});
    }
    return turns;
}

QList<Turn> withoutEchoes(const QList<Turn>& mic, const QList<storage::MeetingDocument::Line>& lines) {
    std::vector<livetranscription::TranscriptSegment> system;
    for (const storage::MeetingDocument::Line& line : lines)
        if (line.segment.trackKind == QLatin1String("system"))
            system.push_back({QUuid::createUuid(), TrackKind::system, line.segment.startMs,
                              line.segment.endMs, line.segment.text, std::nullopt, std::nullopt});
    QList<Turn> kept;
    for (const Turn& turn : mic) {
        const livetranscription::TranscriptSegment segment{QUuid::createUuid(), TrackKind::mic, turn.startMs,
                                                           turn.endMs,          turn.text,      std::nullopt,
                                                           std::nullopt};
        if (!livetranscription::EchoFilter::isEcho(segment, system, 1500, 0.6)) kept.append(turn);
    }
    return kept;
}

QList<Turn> mergingStrayVoices(const QList<Turn>& turns) {
    QHash<QString, qsizetype> counts;
    QStringList order;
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

bool micUploadCovered(BatchProvider provider) {
    return provider == BatchProvider::local;
}

} // namespace app::SeparationResults
