/*
 * Works on summaries line by line, with a heading being a line whose first visible character is a
 * hash. `visible` groups lines into sections and drops those not worth showing, while `lead` cuts
 * out the first section whose title names a short summary. Both recognise sections through
 * `title`, so spelling in capitals and leading numbers don't matter.
 */
#include "App/Sources/MeetingPage/SummaryLayout.h"

#include "App/Sources/MeetingPage/MarkdownView.h"

#include <QStringList>

namespace app {

namespace {

bool isHeading(const QString& line) { return MarkdownView::trimmed(line).startsWith(u'#'); }

// `chars` is a set, not a prefix: any mix of its characters is removed from both ends, but not
// from the middle.
QString trimChars(const QString& s, const QString& chars) {
    qsizetype start = 0, end = s.size();
    while (start < end && chars.contains(s[start])) ++start;
    while (end > start && chars.contains(s[end - 1])) --end;
    return s.mid(start, end - start);
}

} // namespace

QString SummaryLayout::title(const QString& headingLine) {
    return MarkdownView::withoutLeadingNumber(trimChars(headingLine, QStringLiteral("# "))).toLower();
}

QString SummaryLayout::visible(const QString& summary) {
    struct Section {
        std::optional<QString> heading;
        QStringList lines;
    };
    // The first section has no heading and collects the text before the first one.
    QList<Section> sections{Section{}};
    for (const QString& line : MarkdownView::splitNewlines(summary)) {
        if (isHeading(line)) sections << Section{line, {}};
        else sections.last().lines << line;
    }

    QStringList out;
    for (const Section& section : sections) {
        QStringList kept;
        for (const QString& line : section.lines) {
            const QString t = MarkdownView::trimmed(line);
            if (!t.isEmpty() && t != u"---" && t != u"***") kept << line;
        }
        // Text before any heading is kept without the checks on title and content.
        if (!section.heading) {
            out << kept;
            continue;
        }
        const QString name = title(*section.heading);
        if (name.contains(u"meeting-details") || name.contains(u"aufgabe")) continue;
        // A section needs one line that is more than list marks, quotes or "keine": "- Keine." is
        // reduced to "keine" and doesn't count. A heading with no such line is dropped too.
        const bool substantive = std::any_of(kept.begin(), kept.end(), [](const QString& line) {
            const QString core = trimChars(line, QStringLiteral(" -*.\u201E\u201C")).toLower();
            return !core.isEmpty() && core != u"keine";
        });
        if (!substantive) continue;
        out << *section.heading << kept;
    }
    return out.join(u'\n');
}

// For "Intro", "# Kurzfassung", "A", "# Themen", "B" the lead is "# Kurzfassung" and "A", and the
// rest is "Intro", "# Themen" and "B".
std::optional<SummaryLayout::Split> SummaryLayout::lead(const QString& summary) {
    const QStringList lines = summary.split(u'\n');
    qsizetype start = -1;
    for (qsizetype i = 0; i < lines.size() && start < 0; ++i) {
        if (!isHeading(lines[i])) continue;
        const QString t = title(lines[i]);
        if (t.contains(u"kurzfassung") || t.contains(u"management summary") || t.contains(u"executive summary") ||
            t == u"summary" || t.contains(u"short summary"))
            start = i;
    }
    if (start < 0) return std::nullopt;
    // The lead ends at the next heading of whatever level, so a subheading ends it as well.
    qsizetype end = start + 1;
    while (end < lines.size() && !isHeading(lines[end])) ++end;
    const QStringList leadLines = lines.mid(start, end - start);
    const QStringList rest = lines.mid(0, start) + lines.mid(end);
    return Split{leadLines.join(u'\n'), rest.join(u'\n')};
}

} // namespace app
