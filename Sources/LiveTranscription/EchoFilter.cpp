/*
 * Decides whether a microphone segment merely repeats what the system audio said at about the same
 * time. isEcho() picks the system segments close in time, words() splits the texts into folded
 * words, and repeats() measures which share of the microphone words occurs among them, ignoring
 * word order.
 */
#include "EchoFilter.h"

#include "Support/TextFolding.h"

#include <QHash>

namespace livetranscription::EchoFilter {

QStringList words(const QString& text) {
    const QString folded = support::fold(text);
    QStringList result;
    QString current;
    for (qsizetype i = 0; i < folded.size();) {
        char32_t code = folded.at(i).unicode();
        qsizetype width = 1;
        // Characters outside the basic plane take two UTF-16 units and are judged as one. A lone
        // surrogate is no letter and ends the word.
        if (QChar::isHighSurrogate(code) && i + 1 < folded.size() && folded.at(i + 1).isLowSurrogate()) {
            code = QChar::surrogateToUcs4(folded.at(i), folded.at(i + 1));
            width = 2;
        }
        if (QChar::isLetterOrNumber(code)) {
            current.append(folded.mid(i, width));
        } else if (!current.isEmpty()) {
            result.append(current);
            current.clear();
        }
        i += width;
    }
    if (!current.isEmpty()) result.append(current);
    return result;
}

bool repeats(const QStringList& micWords, std::span<const QStringList* const> candidateWords,
             double minimumShare) {
    if (micWords.isEmpty() || candidateWords.empty()) return false;
    // Counts the words of all candidates together; each occurrence can be used once. For "ja ja
    // nein" against "ja nein" the matches are 2 of 3.
    QHash<QString, int> pool;
    for (const QStringList* list : candidateWords) {
        for (const QString& word : *list)
            ++pool[word];
    }
    int matches = 0;
    for (const QString& word : micWords) {
        const auto found = pool.find(word);
        if (found != pool.end() && found.value() > 0) {
            --found.value();
            ++matches;
        }
    }
    // One or two words match too easily by chance, so all of them must be found.
    const double required = micWords.size() < 3 ? 1.0 : minimumShare;
    return static_cast<double>(matches) / static_cast<double>(micWords.size()) >= required;
}

bool isEcho(const TranscriptSegment& mic, std::span<const TranscriptSegment> system, qint64 toleranceMs,
            double minimumShare) {
    const QStringList micWords = words(mic.text);
    if (micWords.isEmpty()) return false;
    std::vector<QStringList> lists;
    for (const TranscriptSegment& segment : system) {
        // With a tolerance of 500, a microphone segment from 1000 to 2000 takes in a system
        // segment starting at 2400 but not one starting at 2600.
        if (segment.startMs <= mic.endMs + toleranceMs && segment.endMs >= mic.startMs - toleranceMs)
            lists.push_back(words(segment.text));
    }
    // Pointers are taken only once the list is complete, since growing it would move its elements.
    std::vector<const QStringList*> pointers;
    pointers.reserve(lists.size());
    for (const QStringList& list : lists)
        pointers.push_back(&list);
    return repeats(micWords, pointers, minimumShare);
}

} // namespace livetranscription::EchoFilter
