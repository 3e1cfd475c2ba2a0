#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

namespace comparison {

// Scores one transcript (the hypothesis) against an optional reference of the same meeting, a
// list of vocabulary terms and a list of names. Pure functions of their arguments, callable from
// any thread at once; nothing fails: what cannot be measured is absent.
namespace TranscriptMetrics {

struct Line {
    std::optional<QString> speaker; // absent: the line has no label
    qint64 startMs = 0;             // on the meeting's time line, shared with the reference
    qint64 endMs = 0;
    QString text;

    bool operator==(const Line&) const = default;
};

struct Report {
    qint64 words = 0;
    std::optional<double> deviation; // word error rate; can exceed 1
    std::optional<qint64> speakers;
    std::optional<qint64> mainSpeakers;
    std::optional<qint64> speakerChanges;
    std::optional<double> speakerPurity;
    std::optional<double> speakerCoverage;
    qint64 termHits = 0;
    std::optional<double> termRecall;
    qint64 nameHits = 0;
    std::optional<double> nameRecall;
    qint64 extraNames = 0;
    double englishShare = 0.0;

    bool operator==(const Report&) const = default;
};

Report report(const std::vector<Line>& hypothesis, const std::optional<std::vector<Line>>& reference,
              const QStringList& terms, const QStringList& names);

// Words of a text: lower-cased by the root locale's rules, split at every code point that is not
// a letter, mark or digit, empty pieces dropped. Each word is in NFC, so canonically equivalent
// spellings compare equal with ==.
QStringList words(const QString& text);
// The words of lines' texts joined by single spaces.
QStringList words(const std::vector<Line>& lines);

// Word-level Levenshtein distance over the reference's word count (0 or 1 without reference words).
double wordErrorRate(const QStringList& reference, const QStringList& hypothesis);

// Where the item's words stand contiguously in `list`, overlapping places included.
qint64 occurrences(const QString& item, const QStringList& list);
// The occurrences of every item, an item listed twice counting twice.
qint64 hits(const QStringList& items, const QStringList& list);
// Of the items' occurrences in the reference, the share the hypothesis also has; absent without
// items or without any occurrence in the reference.
std::optional<double> recall(const QStringList& items, const QStringList& hypothesis,
                             const QStringList& reference);

// Labels holding at least 5 % of the labelled speaking time.
qint64 mainSpeakers(const std::vector<Line>& lines);

struct Agreement {
    double purity = 0.0;
    double coverage = 0.0;
    bool operator==(const Agreement&) const = default;
};
// Purity and coverage from the time labelled hypothesis and reference lines share; absent when the
// reference has no label or no labelled lines overlap.
std::optional<Agreement> agreementOf(const std::vector<Line>& reference,
                                     const std::vector<Line>& hypothesis);

// Of the words in lines of at least three words, the share in lines the recogniser calls English.
double englishShare(const std::vector<Line>& lines);

} // namespace TranscriptMetrics
} // namespace comparison
