/*
 * Cleans up raw turns in one pass over a sorted copy: each turn that has text either extends the
 * last turn in the output or is appended after it, so sorting has to come first. A separate helper
 * finds the most frequent string with a running count.
 */
#include "Normalize.h"

#include <QHash>
#include <algorithm>

namespace batchtranscription {

QList<BatchUtterance> normalize(QList<BatchUtterance> utterances, qint64 mergeGapMs, qsizetype longestText) {
    std::stable_sort(utterances.begin(), utterances.end(),
                     [](const BatchUtterance& a, const BatchUtterance& b) { return a.startMs < b.startMs; });
    QHash<QString, QString> labels;
    QList<BatchUtterance> output;
    for (const BatchUtterance& utterance : std::as_const(utterances)) {
        const QString text = utterance.text.trimmed();
        if (text.isEmpty()) continue;
        auto found = labels.constFind(utterance.speaker);
        // The size is read before the insertion, so the first speaker becomes "1". A speaker with
        // only blank turns gets no label.
        if (found == labels.cend())
            found = labels.insert(utterance.speaker, QString::number(labels.size() + 1));
        const QString& label = found.value();
        // With a gap of 1000, a turn ending at 5000 takes in one starting at 5999 but not one at
        // 6000.
        if (!output.isEmpty() && output.last().speaker == label &&
            utterance.startMs - output.last().endMs < mergeGapMs && output.last().text.size() < longestText &&
            output.last().text.size() + 1 + text.size() <= 2 * longestText) {
            BatchUtterance& last = output.last();
            last.text += QLatin1Char(' ') + text;
            last.endMs = std::max(last.endMs, utterance.endMs);
            continue;
        }
        // What a service sends past the bound is not taken: the earliest turns are kept.
        if (output.size() >= maxUtterances) break;
        output.append({label, utterance.startMs, utterance.endMs, text, utterance.language});
    }
    return output;
}

std::optional<QString> majority(const QStringList& values) {
    QHash<QString, int> counts;
    std::optional<QString> best;
    int bestCount = 0;
    for (const QString& value : values) {
        const int count = ++counts[value];
        // Strictly greater, so on a tie the value that reached the count first stays.
        if (count > bestCount) {
            best = value;
            bestCount = count;
        }
    }
    return best;
}

} // namespace batchtranscription
