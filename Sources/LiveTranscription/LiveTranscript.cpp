/*
 * Folds transcriber events into one transcript in meeting time. apply shifts the times by the
 * track's offset and hands finals to insert, which files them in the ordered list and, with their
 * words, in an index per track. Echo tests run from insert in both directions, because either
 * track may deliver first: a new microphone segment is tested against the system index, and a new
 * system segment causes nearby microphone segments to be tested again. The ids found this way are
 * what visible filters by.
 */
#include "LiveTranscript.h"

#include "LiveTranscription/EchoFilter.h"

#include <algorithm>

namespace livetranscription {

// A status change matches none of the branches and leaves the transcript as it is.
void LiveTranscript::apply(const LiveTranscriptionEvent& event, TrackKind track, qint64 offsetMs) {
    if (const auto* final = std::get_if<FinalSegment>(&event)) {
        if (final->segment.text.trimmed().isEmpty()) return;
        // Nothing before the meeting began, no span that ends before it starts.
        if (final->segment.startMs < 0) return;
        TranscriptSegment copy = final->segment;
        copy.startMs += offsetMs;
        // With start 4000, end 3500 and offset 10000, both times become 14000. The maximum is
        // taken before the offset is added, so both operands are in the track's own time.
        copy.endMs = std::max(copy.endMs, final->segment.startMs) + offsetMs;
        insert(copy);
        const auto preview = previews_.find(track);
        // Both sides are in meeting time here. With a final ending at 5000, a preview starting at
        // 4999 goes and one starting at 5000 stays, since it belongs to later speech.
        if (preview != previews_.end() && preview->second.startMs < copy.endMs) previews_.erase(preview);
    } else if (const auto* preview = std::get_if<VolatileSegment>(&event)) {
        if (!preview->segment) {
            previews_.erase(track);
            return;
        }
        if (preview->segment->startMs < 0) return;
        TranscriptSegment copy = *preview->segment;
        copy.startMs += offsetMs;
        copy.endMs = std::max(copy.endMs, preview->segment->startMs) + offsetMs;
        previews_.insert_or_assign(track, copy);
    } else if (const auto* gap = std::get_if<TranscriptGap>(&event)) {
        gaps_.push_back({track, gap->startMs + offsetMs, gap->endMs + offsetMs});
    }
}

std::vector<TranscriptSegment> LiveTranscript::visible() const {
    std::vector<TranscriptSegment> result;
    result.reserve(finals_.size());
    for (const TranscriptSegment& segment : finals_) {
        if (!echoIDs_.contains(segment.id)) result.push_back(segment);
    }
    return result;
}

void LiveTranscript::insert(const TranscriptSegment& segment) {
    // After every segment with an equal start: the first one that starts later.
    const auto later = [](qint64 start, const auto& other) { return start < other.startMs; };
    finals_.insert(std::upper_bound(finals_.begin(), finals_.end(), segment.startMs, later), segment);

    // The segment's own track field decides which side of the echo test it is on.
    TrackIndex& index = segment.track == TrackKind::system ? system_ : mic_;
    Indexed entry{segment.startMs, segment.endMs, segment.id, EchoFilter::words(segment.text)};
    index.longest = std::max(index.longest, segment.endMs - segment.startMs);
    const auto at = std::upper_bound(index.entries.begin(), index.entries.end(), segment.startMs, later);
    // The reference holds until the next insertion into this deque, so nothing below may add
    // entries to it.
    const Indexed& added = *index.entries.insert(at, std::move(entry));

    if (segment.track == TrackKind::system) {
        // Only microphone segments near the new system segment can have a different pool now.
        for (const Indexed* mic :
             touching(mic_, added.startMs - echoToleranceMs, added.endMs + echoToleranceMs)) {
            // Marked ids are skipped: the pool of system words only grows, so a share once reached
            // cannot be lost.
            if (!echoIDs_.contains(mic->id) && isEcho(*mic)) echoIDs_.insert(mic->id);
        }
    } else if (isEcho(added)) {
        echoIDs_.insert(added.id);
    }
}

std::vector<const LiveTranscript::Indexed*> LiveTranscript::touching(const TrackIndex& index, qint64 from,
                                                                     qint64 to) {
    // Entries are ordered by start; one that ends at or after `from` starts no earlier than
    // from - longest.
    std::vector<const Indexed*> result;
    auto end = std::upper_bound(index.entries.begin(), index.entries.end(), to,
                                [](qint64 value, const Indexed& entry) { return value < entry.startMs; });
    // With from 10000 and longest 4000, an entry starting at 5999 ends at 9999 at the latest, so
    // the backward walk can stop there.
    const qint64 earliest = from - index.longest;
    for (auto it = end; it != index.entries.begin();) {
        --it;
        if (it->startMs < earliest) break;
        if (it->endMs >= from) result.push_back(&*it);
    }
    // The walk collected the entries latest first; this restores the order by start.
    std::reverse(result.begin(), result.end());
    return result;
}

bool LiveTranscript::isEcho(const Indexed& mic) const {
    // A text of punctuation alone has no words to compare and stays visible.
    if (mic.words.isEmpty()) return false;
    const std::vector<const Indexed*> near =
        touching(system_, mic.startMs - echoToleranceMs, mic.endMs + echoToleranceMs);
    std::vector<const QStringList*> lists;
    lists.reserve(near.size());
    for (const Indexed* entry : near)
        lists.push_back(&entry->words);
    return EchoFilter::repeats(mic.words, lists, echoMinimumShare);
}

} // namespace livetranscription
