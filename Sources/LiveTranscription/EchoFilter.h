#pragma once

#include "LiveTranscription/TranscriptSegment.h"

#include <QStringList>
#include <span>
#include <vector>

namespace livetranscription {

// Whether a microphone segment merely repeats what the meeting audio said around the same time
// (loudspeakers heard again by the microphone). Compares words, not audio; pure, any thread.
// Callers pass a tolerance of 1500 ms and a minimum share of 0.6.
namespace EchoFilter {

// True when at least `minimumShare` of the microphone words (all of them when there are fewer than
// three) are found in the pooled words of the system segments whose span touches the microphone
// segment's span widened by `toleranceMs` on both sides (bounds inclusive). Each system word
// occurrence matches at most one microphone word occurrence. Only times and texts are looked at.
bool isEcho(const TranscriptSegment& mic, std::span<const TranscriptSegment> system, qint64 toleranceMs,
            double minimumShare);

// The normalised words of a text: folded without regard to case and accents, without a locale,
// then split into maximal runs of letters and numbers ("3,5 Mio." gives 3, 5, mio).
QStringList words(const QString& text);

// The share test on words already split: `micWords` against the pool of every candidate's words.
bool repeats(const QStringList& micWords, std::span<const QStringList* const> candidateWords,
             double minimumShare);

} // namespace EchoFilter
} // namespace livetranscription
