#pragma once

#include "LiveTranscription/LiveTranscriptionEvent.h"

#include <QSet>
#include <QStringList>
#include <QUuid>
#include <deque>
#include <map>
#include <vector>

namespace livetranscription {

// One reported gap of a track, in meeting time.
struct TrackGap {
    TrackKind track = TrackKind::mic;
    qint64 startMs = 0;
    qint64 endMs = 0;
    bool operator==(const TrackGap&) const = default;
};

// The live transcript of one recording: the final segments of both tracks in meeting time, the
// current preview of each track, the reported gaps, and the microphone segments that only repeat
// the meeting audio (echoes, hidden from `visible`). A value owned by the recording's controller;
// no locking, one thread.
class LiveTranscript {
public:
    static constexpr qint64 echoToleranceMs = 1500;
    static constexpr double echoMinimumShare = 0.6;

    // Every kept final, ordered by startMs; equal starts keep their arrival order. A deque, so a
    // long meeting never copies all its finals at once while growing.
    const std::deque<TranscriptSegment>& finals() const { return finals_; }
    // The current preview of each track.
    const std::map<TrackKind, TranscriptSegment>& previews() const { return previews_; }
    // Ids of microphone finals that repeat the meeting audio. Never shrinks.
    const QSet<QUuid>& echoIDs() const { return echoIDs_; }
    // Every reported gap, in arrival order.
    const std::vector<TrackGap>& gaps() const { return gaps_; }

    // Folds one event of the transcriber of `track`, whose audio began `offsetMs` after the meeting
    // started (added to every time of the event). A final whose text is empty after trimming is
    // dropped without trace, and so is a final or preview that starts before its audio; one that
    // ends before it starts is taken to end at its start. A new final removes the track's preview when that
    // preview starts before the final's end. Echo marking only compares segments whose spans come within the
    // tolerance of each other, so an apply costs about the segments near it in time.
    void apply(const LiveTranscriptionEvent& event, TrackKind track, qint64 offsetMs);

    // The finals to show: every final that is not an echo, in order.
    std::vector<TranscriptSegment> visible() const;

private:
    struct Indexed {
        qint64 startMs;
        qint64 endMs;
        QUuid id;
        QStringList words;
    };
    struct TrackIndex {
        std::deque<Indexed> entries; // ordered like finals_
        qint64 longest = 0;          // the longest span, so a window search knows how far back to look
    };

    void insert(const TranscriptSegment& segment);
    // The entries of `index` whose spans touch [from, to] (bounds inclusive).
    static std::vector<const Indexed*> touching(const TrackIndex& index, qint64 from, qint64 to);
    bool isEcho(const Indexed& mic) const;

    std::deque<TranscriptSegment> finals_;
    std::map<TrackKind, TranscriptSegment> previews_;
    QSet<QUuid> echoIDs_;
    std::vector<TrackGap> gaps_;
    TrackIndex mic_;
    TrackIndex system_;
};

} // namespace livetranscription
