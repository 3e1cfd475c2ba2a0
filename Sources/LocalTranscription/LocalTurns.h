#pragma once

#include "BatchTranscription/BatchResult.h"

#include <QList>
#include <QString>
#include <optional>
#include <span>
#include <vector>

namespace localtranscription {

// Timed words and timed speaker turns into speaker-labelled utterances of bounded length. Pure.
namespace LocalTurns {

struct Word {
    QString text;
    double start = 0.0;
    double end = 0.0;
    bool operator==(const Word&) const = default;
};

struct Turn {
    QString speaker;
    double start = 0.0;
    double end = 0.0;
    bool operator==(const Turn&) const = default;
};

using batchtranscription::BatchUtterance;

// Merge with `pause`, then cut the merged utterances longer than `maxSeconds`.
QList<BatchUtterance> build(const std::vector<Word>& words, const std::vector<Turn>& speakers, double pause,
                            double maxSeconds);
// Labels "1", "2", … in the order each turn speaker first owns a word; words of one label join
// while the gap to the previous word is at most `pause`.
QList<BatchUtterance> merge(const std::vector<Word>& words, const std::vector<Turn>& speakers, double pause);
// Cuts utterances longer than `maxSeconds`, at a sentence end or else the longest pause.
QList<BatchUtterance> split(const QList<BatchUtterance>& utterances, const std::vector<Word>& words,
                            double maxSeconds);
// The speaker of the turn that owns the word; none only without turns.
std::optional<QString> owner(const Word& word, const std::vector<Turn>& turns);

// Seconds to whole milliseconds, truncated toward zero.
qint64 milliseconds(double seconds);

} // namespace LocalTurns

} // namespace localtranscription
