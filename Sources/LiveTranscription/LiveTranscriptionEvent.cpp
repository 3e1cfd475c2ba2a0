/*
 * Turns events into short log lines made of kinds, tracks, times and status texts; segments go
 * through span, which leaves out their words.
 */
#include "LiveTranscriptionEvent.h"

namespace livetranscription {

namespace {

QString span(const TranscriptSegment& segment) {
    return QStringLiteral("%1 %2-%3")
        .arg(audiocapture::toString(segment.track))
        .arg(segment.startMs)
        .arg(segment.endMs);
}

QString describe(const LiveConnectionStatus& status) {
    switch (status.kind) {
    case LiveConnectionStatus::Kind::preparing:
        return QStringLiteral("preparing(%1)").arg(status.text);
    case LiveConnectionStatus::Kind::reconnecting:
        return QStringLiteral("reconnecting(%1, %2)").arg(status.attempt).arg(status.text);
    case LiveConnectionStatus::Kind::failed:
        return QStringLiteral("failed(%1)").arg(status.text);
    case LiveConnectionStatus::Kind::connected:
        return QStringLiteral("connected");
    case LiveConnectionStatus::Kind::finished:
        return QStringLiteral("finished");
    }
    // Reached only when kind holds a value outside the enum, as the cases above all return.
    return {};
}

} // namespace

QString describe(const LiveTranscriptionEvent& event) {
    if (const auto* final = std::get_if<FinalSegment>(&event))
        return QStringLiteral("final(%1)").arg(span(final->segment));
    // An empty preview is an event of its own, the one that clears the track's preview, so it gets
    // its own form.
    if (const auto* preview = std::get_if<VolatileSegment>(&event))
        return preview->segment ? QStringLiteral("volatile(%1)").arg(span(*preview->segment))
                                : QStringLiteral("volatile(nil)");
    if (const auto* status = std::get_if<StatusChange>(&event))
        return QStringLiteral("status(%1)").arg(describe(status->status));
    // The three checks above leave the gap as the last alternative; a further type in the variant
    // would make std::get throw here.
    const auto& gap = std::get<TranscriptGap>(event);
    return QStringLiteral("gap(%1, %2)").arg(gap.startMs).arg(gap.endMs);
}

} // namespace livetranscription
