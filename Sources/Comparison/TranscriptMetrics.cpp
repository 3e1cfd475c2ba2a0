/*
 * Measures how close a transcript comes to a reference and how often given terms and names turn up
 * in it. Both texts pass through words, which lower-cases, splits and composes them, so the later
 * steps compare plain word lists. report builds those lists once and hands them to the word error
 * rate, the hit counts and the recalls; the speaker figures and the English share come from the
 * lines themselves. Terms and names are split by the same words function, so text and items have
 * to stay under one set of rules.
 */
#include "TranscriptMetrics.h"

#include "Comparison/LanguageRecognizer.h"
#include "Support/Graphemes.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <map>
#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

namespace comparison::TranscriptMetrics {

namespace {

// Full default case mapping of the root locale: independent of the user's language ("İ" gives
// "i" with a combining dot everywhere, not the Turkish "i").
QString lowerCasedByRootRules(const QString& text) {
    if (text.isEmpty()) return text;
    const auto* source = reinterpret_cast<const UChar*>(text.constData());
    QString lowered(text.size(), Qt::Uninitialized);
    UErrorCode status = U_ZERO_ERROR;
    // The first try offers a buffer as long as the source. On overflow ICU still returns the full
    // length needed, which sizes the second try.
    int32_t length = u_strToLower(reinterpret_cast<UChar*>(lowered.data()), int32_t(lowered.size()),
                                  source, int32_t(text.size()), "", &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) { // lower-casing can lengthen ("İ" is two units then)
        lowered.resize(length);
        // ICU functions return at once when handed a failed status, so it has to be cleared before
        // the second call.
        status = U_ZERO_ERROR;
        length = u_strToLower(reinterpret_cast<UChar*>(lowered.data()), int32_t(lowered.size()),
                              source, int32_t(text.size()), "", &status);
    }
    // A result that fills the buffer exactly gives a not-terminated warning, which U_FAILURE does
    // not count as a failure.
    if (U_FAILURE(status)) return text.toLower();
    lowered.resize(length);
    return lowered;
}

// Gives the word in NFC, or unchanged if ICU reports a failure. An e followed by U+0301 is two
// units and becomes the single unit é; an i followed by U+0307 has no composed form and stays two.
QString canonicallyComposed(const QString& word) {
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* nfc = unorm2_getNFCInstance(&status);
    if (U_FAILURE(status)) return word;
    const auto* source = reinterpret_cast<const UChar*>(word.constData());
    if (unorm2_isNormalized(nfc, source, int32_t(word.size()), &status) && U_SUCCESS(status)) return word;
    status = U_ZERO_ERROR;
    QString composed(word.size() * 3 + 8, Qt::Uninitialized); // NFC grows at most threefold
    const int32_t length = unorm2_normalize(nfc, source, int32_t(word.size()),
                                            reinterpret_cast<UChar*>(composed.data()),
                                            int32_t(composed.size()), &status);
    if (U_FAILURE(status)) return word;
    composed.resize(length);
    return composed;
}

// Marks belong to the word, so an accent stored as its own code point does not cut it in two.
// Apostrophes, hyphens and underscores separate: "don't" becomes "don" and "t".
bool keepsWordsTogether(UChar32 c) {
    return (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}

// The space keeps the last word of one line from fusing with the first of the next, and a phrase
// that runs across two lines is still found.
QString joined(const std::vector<Line>& lines) {
    QStringList texts;
    texts.reserve(qsizetype(lines.size()));
    for (const Line& line : lines) texts.append(line.text);
    return texts.join(QLatin1Char(' '));
}

// Each distinct word as a number, so the distance compares integers, not strings.
std::vector<quint32> numbered(const QStringList& list, QHash<QString, quint32>& numbers) {
    std::vector<quint32> out;
    out.reserve(size_t(list.size()));
    for (const QString& word : list) {
        // The caller passes one hash for both lists, so equal words get equal numbers in each. A
        // new word takes the hash's size before the insertion: "a b a" gives 0, 1, 0.
        auto it = numbers.constFind(word);
        if (it == numbers.cend()) it = numbers.insert(word, quint32(numbers.size()));
        out.push_back(*it);
    }
    return out;
}

qint64 occurrencesOfWords(const QStringList& item, const QStringList& list) {
    const qsizetype k = item.size();
    const qsizetype n = list.size();
    // An empty item would otherwise match at each position of the list.
    if (k == 0 || k > n) return 0;
    qint64 count = 0;
    // The window moves on by one word even after a match, so "a a" is found twice in "a a a".
    for (qsizetype i = 0; i + k <= n; ++i) {
        if (std::equal(item.cbegin(), item.cend(), list.cbegin() + i)) ++count;
    }
    return count;
}

// Names of more than two characters, each text once; case differences keep entries apart.
QStringList preparedNames(const QStringList& names) {
    QStringList prepared;
    QSet<QString> seen;
    for (const QString& name : names) {
        // Counted in graphemes, so a separately stored accent does not make a two-letter name long
        // enough.
        if (support::graphemeCount(name) <= 2 || seen.contains(name)) continue;
        seen.insert(name);
        prepared.append(name);
    }
    return prepared;
}

} // namespace

QStringList words(const QString& text) {
    const QString lowered = lowerCasedByRootRules(text);
    const auto* units = reinterpret_cast<const UChar*>(lowered.constData());
    const int32_t length = int32_t(lowered.size());
    QStringList out;
    // Index of the first unit of the open word, or -1 between words. "Über-All 3x" gives "über",
    // "all" and "3x".
    int32_t wordStart = -1;
    int32_t i = 0;
    while (i < length) {
        // U16_NEXT moves i past the code point, two units for a surrogate pair, so its start is
        // noted first.
        const int32_t at = i;
        UChar32 c = 0;
        U16_NEXT(units, i, length, c);
        if (keepsWordsTogether(c)) {
            if (wordStart < 0) wordStart = at;
        } else if (wordStart >= 0) {
            out.append(canonicallyComposed(lowered.mid(wordStart, at - wordStart)));
            wordStart = -1;
        }
    }
    // A word that reaches the end of the text has no separator after it to close it.
    if (wordStart >= 0) out.append(canonicallyComposed(lowered.mid(wordStart)));
    return out;
}

QStringList words(const std::vector<Line>& lines) {
    return words(joined(lines));
}

double wordErrorRate(const QStringList& reference, const QStringList& hypothesis) {
    const size_t n = size_t(reference.size());
    const size_t m = size_t(hypothesis.size());
    if (n == 0) return m == 0 ? 0.0 : 1.0;
    QHash<QString, quint32> numbers;
    const std::vector<quint32> ref = numbered(reference, numbers);
    const std::vector<quint32> hyp = numbered(hypothesis, numbers);

    // Two rows of the distance table are enough, since a cell depends on its left neighbour and
    // the row above. previous[j] starts as j: from no reference words, j insertions are needed.
    std::vector<quint32> previous(m + 1);
    std::vector<quint32> current(m + 1);
    for (size_t j = 0; j <= m; ++j) previous[j] = quint32(j);
    for (size_t i = 1; i <= n; ++i) {
        current[0] = quint32(i);
        const quint32 word = ref[i - 1];
        for (size_t j = 1; j <= m; ++j) {
            // The candidates are keeping or replacing a word, inserting one and leaving one out.
            // "a b c" against "a x c d" takes one replacement and one insertion, so the rate is
            // 2/3.
            const quint32 substitution = previous[j - 1] + (word == hyp[j - 1] ? 0 : 1);
            current[j] = std::min({substitution, current[j - 1] + 1, previous[j] + 1});
        }
        // The finished row is now in previous, which is why the result is read from there after
        // the loop.
        std::swap(previous, current);
    }
    return double(previous[m]) / double(n);
}

qint64 occurrences(const QString& item, const QStringList& list) {
    // "New-York" therefore finds the words "new york", and an item without a letter, mark or
    // number has no words and counts 0.
    return occurrencesOfWords(words(item), list);
}

qint64 hits(const QStringList& items, const QStringList& list) {
    qint64 total = 0;
    for (const QString& item : items) total += occurrences(item, list);
    return total;
}

std::optional<double> recall(const QStringList& items, const QStringList& hypothesis,
                             const QStringList& reference) {
    if (items.isEmpty()) return std::nullopt;
    qint64 found = 0;
    qint64 expected = 0;
    for (const QString& item : items) {
        const QStringList itemWords = words(item);
        const qint64 r = occurrencesOfWords(itemWords, reference);
        const qint64 h = occurrencesOfWords(itemWords, hypothesis);
        // Capped per item, so surplus mentions of one item cannot make up for missing ones of
        // another. With 5 found of 2 expected and 1 found of 3 expected, the recall is (2 + 1) / 5
        // = 0.6.
        found += std::min(h, r);
        expected += r;
    }
    if (expected == 0) return std::nullopt;
    return double(found) / double(expected);
}

// Times are summed as doubles: exact to 2^53 ms, and no overflow for absurd line times.
qint64 mainSpeakers(const std::vector<Line>& lines) {
    std::map<QString, double> time;
    for (const Line& line : lines) {
        if (!line.speaker) continue;
        // A line that ends before it starts adds 0 instead of taking time away from its speaker.
        time[*line.speaker] += std::max(0.0, double(line.endMs) - double(line.startMs));
    }
    double sum = 0.0;
    for (const auto& [label, spoken] : time) sum += spoken;
    // The floor of 1 ms avoids a division by zero when no labelled line has a duration; the count
    // is then 0. With 90, 6 and 4 seconds, two speakers reach the mark.
    const double denominator = std::max(sum, 1.0);
    return std::count_if(time.cbegin(), time.cend(),
                         [&](const auto& entry) { return entry.second / denominator >= 0.05; });
}

std::optional<Agreement> agreementOf(const std::vector<Line>& reference,
                                     const std::vector<Line>& hypothesis) {
    std::vector<const Line*> labelledReference;
    for (const Line& line : reference)
        if (line.speaker) labelledReference.push_back(&line);
    if (labelledReference.empty()) return std::nullopt;

    std::map<QString, std::map<QString, double>> cells; // hypothesis label → reference label → ms
    double total = 0.0;
    for (const Line& hyp : hypothesis) {
        if (!hyp.speaker) continue;
        for (const Line* ref : labelledReference) {
            // Negative when the lines lie apart and 0 when they just touch; both are skipped, so
            // total stays 0 unless time is really shared.
            const double overlap = double(std::min(hyp.endMs, ref->endMs)) -
                                   double(std::max(hyp.startMs, ref->startMs));
            if (overlap <= 0) continue;
            cells[*hyp.speaker][*ref->speaker] += overlap;
            total += overlap;
        }
    }
    if (total == 0) return std::nullopt;

    // Purity adds up the largest cell of each hypothesis label, coverage that of each reference
    // label. If A shares 60 ms with X and 40 with Y, and B shares 50 with X, purity is (60 + 50) /
    // 150 and coverage (60 + 40) / 150.
    double purest = 0.0;
    std::map<QString, double> largestPerReference;
    for (const auto& [hypLabel, row] : cells) {
        double largest = 0.0;
        for (const auto& [refLabel, overlap] : row) {
            largest = std::max(largest, overlap);
            double& best = largestPerReference[refLabel];
            best = std::max(best, overlap);
        }
        purest += largest;
    }
    double covered = 0.0;
    for (const auto& [refLabel, largest] : largestPerReference) covered += largest;
    return Agreement{purest / total, covered / total};
}

double englishShare(const std::vector<Line>& lines) {
    const LanguageRecognizer recognizer; // one per call, never shared
    qint64 total = 0;
    qint64 english = 0;
    for (const Line& line : lines) {
        const qint64 k = words(line.text).size();
        // Short lines drop out of both sums, so they neither raise nor lower the share.
        if (k < 3) continue;
        total += k;
        if (recognizer.dominantLanguage(line.text) == LanguageRecognizer::Language::english) english += k;
    }
    return total == 0 ? 0.0 : double(english) / double(total);
}

Report report(const std::vector<Line>& hypothesis, const std::optional<std::vector<Line>>& reference,
              const QStringList& terms, const QStringList& names) {
    const QStringList hypWords = words(hypothesis);
    const std::optional<QStringList> refWords =
        reference ? std::optional<QStringList>(words(*reference)) : std::nullopt;
    const bool labelled = std::any_of(hypothesis.cbegin(), hypothesis.cend(),
                                      [](const Line& line) { return line.speaker.has_value(); });
    const QStringList prepared = preparedNames(names);

    Report out;
    if (reference && labelled) {
        if (const auto agreement = agreementOf(*reference, hypothesis)) {
            out.speakerPurity = agreement->purity;
            out.speakerCoverage = agreement->coverage;
        }
    }
    out.words = hypWords.size();
    if (refWords) out.deviation = wordErrorRate(*refWords, hypWords);
    if (labelled) {
        QSet<QString> labels;
        qint64 changes = 0;
        for (size_t i = 0; i < hypothesis.size(); ++i) {
            if (hypothesis[i].speaker) labels.insert(*hypothesis[i].speaker);
            // Missing labels take part in the comparison: A, no label, A makes two changes.
            if (i > 0 && hypothesis[i].speaker != hypothesis[i - 1].speaker) ++changes;
        }
        out.speakers = labels.size();
        out.mainSpeakers = mainSpeakers(hypothesis);
        out.speakerChanges = changes;
    }
    out.termHits = hits(terms, hypWords);
    out.nameHits = hits(prepared, hypWords);
    if (refWords) {
        out.termRecall = recall(terms, hypWords, *refWords);
        out.nameRecall = recall(prepared, hypWords, *refWords);
        for (const QString& name : prepared) {
            const QStringList nameWords = words(name);
            // Floored per name, so a name the hypothesis lacks does not offset one it has too
            // often: 3 against 1 adds 2, 1 against 3 adds 0.
            out.extraNames += std::max<qint64>(
                0, occurrencesOfWords(nameWords, hypWords) - occurrencesOfWords(nameWords, *refWords));
        }
    }
    out.englishShare = englishShare(hypothesis);
    return out;
}

} // namespace comparison::TranscriptMetrics
