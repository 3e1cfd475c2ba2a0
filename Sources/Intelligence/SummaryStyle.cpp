#include "SummaryStyle.h"

#include "Intelligence/SummaryExtractor.h"
#include "Support/Graphemes.h"
#include "Support/Lines.h"
#include "Support/Regex.h"
#include "Support/TextTrimming.h"

#include <QSet>
#include <optional>

namespace intelligence {

namespace {

struct StyleSection {
    QString title;
    QStringList lines; // trimmed content lines, headings excluded
};

const QList<support::Regex>& narrativePatterns() {
    static const QList<support::Regex> patterns = [] {
        QList<support::Regex> list;
        for (const char16_t* pattern : {
                 u"\\b(berichtete|erklärte|erläuterte|betonte|merkte an|wies darauf hin|schlug vor|fragte "
                 u"nach|"
                 u"sagte zu|sagte|meinte)\\b",
                 u"\\bwurde(n)? (besprochen|diskutiert|geprüft|erläutert|thematisiert|vorgestellt)\\b",
                 u"\\bkonnten? .{0,40}(gefunden|geklärt|ermittelt) werden\\b",
                 u"\\bim meeting wurde",
                 u"\\bes wurde\\b",
             })
            list.append(*support::Regex::make(QString::fromUtf16(pattern)));
        return list;
    }();
    return patterns;
}

bool narrates(const QString& line) {
    const QString lower = line.toLower();
    for (const support::Regex& pattern : narrativePatterns())
        if (pattern.matches(lower)) return true;
    return false;
}

// Lower-cased, without diacritical marks, cut at every character that is not a letter; the distinct
// pieces of more than three characters.
QSet<QString> wordSet(const QString& line) {
    const QString decomposed = line.toLower().normalized(QString::NormalizationForm_D);
    QSet<QString> words;
    QString word;
    const auto finish = [&] {
        if (support::graphemeCount(word) > 3) words.insert(word);
        word.clear();
    };
    for (const uint ch : decomposed.toUcs4()) {
        if (QChar::category(ch) == QChar::Mark_NonSpacing) continue;
        if (QChar::isLetter(ch))
            word.append(QString::fromUcs4(reinterpret_cast<const char32_t*>(&ch), 1));
        else
            finish();
    }
    finish();
    return words;
}

bool similar(const QSet<QString>& a, const QSet<QString>& b) {
    if (a.size() < 3 || b.size() < 3) return false;
    const QSet<QString>& smaller = b.size() < a.size() ? b : a;
    const QSet<QString>& other = b.size() < a.size() ? a : b;
    qsizetype shared = 0;
    for (const QString& word : smaller)
        if (other.contains(word)) ++shared;
    return double(shared) / double(smaller.size()) >= 0.5;
}

} // namespace

SummaryStyle::Report SummaryStyle::report(const QString& markdown) {
    Report report;
    QList<StyleSection> sections;
    for (const QString& raw : support::splitLines(markdown)) {
        const QString line = support::trimmedBlanks(raw);
        if (line.isEmpty() || line == u"---") continue;
        ++report.lines;
        if (line.startsWith(u'#')) {
            sections.append({line, {}});
            continue;
        }
        if (narrates(line)) report.narrative.append(line);
        if (sections.isEmpty()) sections.append({QString(), {}});
        sections.last().lines.append(line);
        report.words += int(line.split(u' ', Qt::SkipEmptyParts).size());
    }

    for (const StyleSection& section : sections)
        if (section.lines.size() == 1 && SummaryExtractor::isEmptyMarker(section.lines.first()))
            ++report.emptySections;

    QList<QList<QSet<QString>>> wordSets;
    for (const StyleSection& section : sections) {
        QList<QSet<QString>> sets;
        for (const QString& line : section.lines)
            sets.append(wordSet(line));
        wordSets.append(sets);
    }
    for (qsizetype earlier = 0; earlier < sections.size(); ++earlier)
        for (qsizetype later = earlier + 1; later < sections.size(); ++later)
            for (qsizetype a = 0; a < sections[earlier].lines.size(); ++a)
                for (qsizetype b = 0; b < sections[later].lines.size(); ++b)
                    if (similar(wordSets[earlier][a], wordSets[later][b]))
                        report.repeated.append(sections[earlier].lines[a] + QStringLiteral(" ≈ ") +
                                               sections[later].lines[b]);
    return report;
}

} // namespace intelligence
