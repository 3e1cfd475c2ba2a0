#include "LocalTranscription/LocalTurns.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace localtranscription::LocalTurns {

namespace {

int tokenCount(const QString& text) {
    return static_cast<int>(text.split(QLatin1Char(' '), Qt::SkipEmptyParts).size());
}

bool endsSentence(const QString& text) {
    return text.endsWith(QLatin1Char('.')) || text.endsWith(QLatin1Char('?')) ||
           text.endsWith(QLatin1Char('!'));
}

BatchUtterance piece(std::span<const Word> words, const BatchUtterance& utterance) {
    QStringList texts;
    for (const Word& w : words)
        texts << w.text;
    return {utterance.speaker, milliseconds(words.front().start), milliseconds(words.back().end),
            texts.join(QLatin1Char(' ')), utterance.language};
}

} // namespace

qint64 milliseconds(double seconds) {
    return static_cast<qint64>(std::trunc(seconds * 1000.0));
}

std::optional<QString> owner(const Word& word, const std::vector<Turn>& turns) {
    if (turns.empty()) return std::nullopt;
    const Turn* best = nullptr;
    double bestScore = 0.0;
    for (const Turn& turn : turns) {
        const double overlap = std::min(turn.end, word.end) - std::max(turn.start, word.start);
        if (overlap <= 0.0) continue;
        const double score = overlap / std::max(0.001, turn.end - turn.start);
        if (!best || score > bestScore) {
            best = &turn;
            bestScore = score;
        }
    }
    if (best) return best->speaker;
    const double mid = (word.start + word.end) * 0.5;
    double bestDistance = 0.0;
    for (const Turn& turn : turns) {
        double distance = 0.0;
        if (turn.start > mid)
            distance = turn.start - mid;
        else if (turn.end < mid)
            distance = mid - turn.end;
        if (!best || distance < bestDistance) {
            best = &turn;
            bestDistance = distance;
        }
    }
    return best->speaker;
}

QList<BatchUtterance> merge(const std::vector<Word>& words, const std::vector<Turn>& speakers, double pause) {
    std::map<QString, QString> labels;
    QList<BatchUtterance> result;
    double previousEnd = -std::numeric_limits<double>::infinity();
    for (const Word& word : words) {
        const QString key = owner(word, speakers).value_or(QStringLiteral("?"));
        auto found = labels.find(key);
        if (found == labels.end())
            found = labels.emplace(key, QString::number(static_cast<qulonglong>(labels.size() + 1))).first;
        const QString& label = found->second;
        if (!result.isEmpty() && result.back().speaker == label && pause >= word.start - previousEnd) {
            BatchUtterance& last = result.back();
            last.text += QLatin1Char(' ') + word.text;
            last.endMs = milliseconds(word.end);
        } else {
            result.append({label, milliseconds(word.start), milliseconds(word.end), word.text, std::nullopt});
        }
        previousEnd = word.end;
    }
    return result;
}

QList<BatchUtterance> split(const QList<BatchUtterance>& utterances, const std::vector<Word>& words,
                            double maxSeconds) {
    const qint64 maxMs = milliseconds(maxSeconds);
    QList<BatchUtterance> result;
    std::size_t cursor = 0;
    for (const BatchUtterance& utterance : utterances) {
        const int needed = tokenCount(utterance.text);
        const std::size_t first = cursor;
        if (needed > 0) {
            int counted = 0;
            while (cursor < words.size() && counted < needed)
                counted += tokenCount(words[cursor++].text);
        }
        const std::span<const Word> taken(words.data() + first, cursor - first);
        if (utterance.endMs - utterance.startMs <= maxMs || taken.size() < 2) {
            result.append(utterance);
            continue;
        }
        std::size_t start = 0;
        for (;;) {
            const std::size_t remaining = taken.size() - start;
            const qint64 pieceStartMs = milliseconds(taken[start].start);
            if (remaining < 2 || milliseconds(taken.back().end) - pieceStartMs <= maxMs) {
                result.append(piece(taken.subspan(start), utterance));
                break;
            }
            std::size_t limit = start;
            while (limit < taken.size() && milliseconds(taken[limit].end) - pieceStartMs <= maxMs)
                ++limit;
            // Candidates run up to two words before the limit word; the last word that fits never cuts.
            std::optional<std::size_t> cut;
            if (limit >= start + 2) {
                const std::size_t lastCandidate = limit - 2;
                for (std::size_t i = lastCandidate + 1; i-- > start;)
                    if (endsSentence(taken[i].text)) {
                        cut = i;
                        break;
                    }
                if (!cut) {
                    double longest = -std::numeric_limits<double>::infinity();
                    for (std::size_t i = start; i <= lastCandidate; ++i) {
                        const double gap = taken[i + 1].start - taken[i].end;
                        if (gap > longest) {
                            longest = gap;
                            cut = i;
                        }
                    }
                }
            }
            const std::size_t end = cut.value_or(start);
            result.append(piece(taken.subspan(start, end - start + 1), utterance));
            start = end + 1;
        }
    }
    return result;
}

QList<BatchUtterance> build(const std::vector<Word>& words, const std::vector<Turn>& speakers, double pause,
                            double maxSeconds) {
    return split(merge(words, speakers, pause), words, maxSeconds);
}

} // namespace localtranscription::LocalTurns
