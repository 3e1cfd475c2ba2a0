#include "SummaryCleanup.h"

#include "Intelligence/SummaryExtractor.h"
#include "Intelligence/SummaryText.h"
#include "Support/TextTrimming.h"

#include <QStringList>
#include <optional>

namespace intelligence {

namespace {

using support::trimmedBlanks;

struct CleanupSection {
    std::optional<QString> title; // the heading line as written; none before the first heading
    QStringList body;             // as written
};

bool isBlankOrRule(const QString& line) {
    const QString trimmed = trimmedBlanks(line);
    return trimmed.isEmpty() || trimmed == u"---";
}

bool keeps(const CleanupSection& section, bool includesDetails) {
    if (!section.title) return true;
    const QString lower = section.title->toLower();
    if (!includesDetails && (lower.contains(u"meeting-details") || lower.contains(u"details zum meeting")))
        return false;
    QStringList content;
    for (const QString& line : section.body)
        if (!isBlankOrRule(line)) content.append(trimmedBlanks(line));
    // Two "Keine." lines are content of their own: only a single marker line makes a section empty.
    bool empty = content.isEmpty();
    if (content.size() == 1) {
        const QString& only = content.first();
        empty = SummaryExtractor::isEmptyMarker(only.startsWith(QStringLiteral("- ")) ? only.mid(2) : only);
    }
    return !empty || lower.contains(u"kurzfassung");
}

} // namespace

QString SummaryCleanup::apply(const QString& markdown, bool includesDetails) {
    QList<CleanupSection> sections{CleanupSection{}};
    for (const QString& line : markdown.split(u'\n')) {
        if (trimmedBlanks(line).startsWith(QStringLiteral("## ")))
            sections.append(CleanupSection{line, {}});
        else
            sections.last().body.append(line);
    }

    QList<CleanupSection> kept;
    for (CleanupSection& section : sections) {
        if (!keeps(section, includesDetails)) continue;
        while (!section.body.isEmpty() && isBlankOrRule(section.body.last()))
            section.body.removeLast();
        while (!section.body.isEmpty() && isBlankOrRule(section.body.first()))
            section.body.removeFirst();
        kept.append(std::move(section));
    }

    QStringList lines;
    for (qsizetype i = 0; i < kept.size(); ++i) {
        const CleanupSection& section = kept.at(i);
        if (section.title) lines.append(*section.title);
        lines.append(section.body);
        const bool wroteSomething = section.title || !section.body.isEmpty();
        if (wroteSomething && i + 1 < kept.size())
            lines.append({QString(), QStringLiteral("---"), QString()});
    }
    return summarytext::trimmedBlanksAndNewlines(lines.join(u'\n'));
}

} // namespace intelligence
