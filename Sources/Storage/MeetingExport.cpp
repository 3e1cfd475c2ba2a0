/*
 * Turns a Markdown summary into four lists of item lines by walking it once, line by line. Links
 * and "@" are removed from the whole text first; then a heading selects the list that the
 * following lines go to, and a heading that matches none of the four German titles selects
 * nothing, so its lines are dropped. The helpers work on copies and share no state.
 */
#include "Storage/MeetingExport.h"

#include <QRegularExpression>

namespace storage {

namespace {

bool isHorizontalSpace(QChar c) {
    // Separator_Space covers the no-break space too, but no line breaks.
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

QString trimmedHorizontally(const QString& text) {
    qsizetype start = 0, end = text.size();
    while (start < end && isHorizontalSpace(text[start]))
        ++start;
    while (end > start && isHorizontalSpace(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

QString withoutBold(QString text) {
    text.remove(QStringLiteral("**"));
    text.remove(QStringLiteral("__"));
    return text;
}

// Markdown links and autolinks reduced to their visible text.
QString withoutLinks(QString text) {
    static const QRegularExpression link(QStringLiteral(R"(\[([^\]]*)\]\(([^)]*)\))"));
    static const QRegularExpression autolink(QStringLiteral(R"(<((?:https?|mailto):[^>]+)>)"));
    text.replace(link, QStringLiteral("\\1"));
    text.replace(autolink, QStringLiteral("\\1"));
    return text;
}

// Normalises a heading for the prefix tests in sections(): "## 1. **Kurzfassung**" loses the
// hashes, then the bold marks, then "1. ", and gives "kurzfassung". A bold line without hashes
// takes the same path.
QString headingTitle(const QString& line) {
    qsizetype hashes = 0;
    while (hashes < line.size() && line[hashes] == QLatin1Char('#'))
        ++hashes;
    QString title = withoutBold(trimmedHorizontally(line.mid(hashes)));
    const QString strip = QStringLiteral("0123456789. ");
    qsizetype start = 0, end = title.size();
    while (start < end && strip.contains(title[start]))
        ++start;
    while (end > start && strip.contains(title[end - 1]))
        --end;
    return title.mid(start, end - start).toLower();
}

} // namespace

MeetingExport::Sections MeetingExport::sections(const QString& markdown) {
    Sections result;
    QStringList* open = nullptr;
    QString text = withoutLinks(markdown);
    text.remove(QLatin1Char('@'));
    // "\r\n" stands first so that the pair counts as one break.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|[\n\r\x0B\x0C\u0085\u2028\u2029]"));
    for (const QString& raw : text.split(lineBreak)) {
        const QString line = trimmedHorizontally(raw);
        const bool bold =
            line.startsWith(QStringLiteral("**")) && line.endsWith(QStringLiteral("**")) && line.size() < 60;
        if (line.startsWith(QLatin1Char('#')) || bold) {
            const QString title = headingTitle(line);
            // Prefixes match, so "Entscheidungen" fits as well; a repeated heading appends to the
            // same list.
            if (title.startsWith(QStringLiteral("kurzfassung")))
                open = &result.brief;
            else if (title.startsWith(QStringLiteral("entscheidung")))
                open = &result.decisions;
            else if (title.startsWith(QStringLiteral("offene fragen")))
                open = &result.openQuestions;
            else if (title.startsWith(QStringLiteral("aufgaben")))
                open = &result.tasks;
            else
                open = nullptr;
            continue;
        }
        if (!open || line.isEmpty() || line == QStringLiteral("---") || line == QStringLiteral("***"))
            continue;
        QString item = line;
        if (item.startsWith(QStringLiteral("- ")) || item.startsWith(QStringLiteral("* ")))
            item = item.mid(2);
        item = trimmedHorizontally(item);
        // Bold marks are ignored only for this comparison: "- **Keine.**" adds nothing, while
        // other items keep their marks.
        if (trimmedHorizontally(withoutBold(item)) == QStringLiteral("Keine.")) continue;
        open->append(item);
    }
    return result;
}

} // namespace storage
