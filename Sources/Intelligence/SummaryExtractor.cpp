#include "SummaryExtractor.h"
#include "AsciiNumber.h"

#include "Support/Lines.h"
#include "Support/PeerText.h"
#include "Support/Regex.h"
#include "Support/TextTrimming.h"

namespace intelligence {

namespace {

using support::trimmedBlanks;

QString withoutMarks(QString text, bool at) {
    text.remove(QStringLiteral("**"));
    text.remove(QStringLiteral("__"));
    if (at) text.remove(QLatin1Char('@'));
    return trimmedBlanks(text);
}

// Splits at " – " and then at " — ", trims the pieces and drops the empty ones.
QStringList dashPieces(const QString& text) {
    QStringList pieces;
    for (const QString& enPiece : text.split(QStringLiteral(" – ")))
        for (const QString& piece : enPiece.split(QStringLiteral(" — "))) {
            const QString trimmed = trimmedBlanks(piece);
            if (!trimmed.isEmpty()) pieces.append(trimmed);
        }
    return pieces;
}

} // namespace

std::optional<SummaryExtractor::Section> SummaryExtractor::section(const QString& heading) {
    const QString lower = heading.toLower();
    if (lower.contains(u"aufgabe") || lower.contains(u"action item") || lower.contains(u"to-do"))
        return Section::tasks;
    if (lower.contains(u"entscheidung") || lower.contains(u"vereinbarung")) return Section::decisions;
    if (lower.contains(u"decision")) return Section::decisions;
    return std::nullopt;
}

storage::SummaryItems SummaryExtractor::extract(const QString& markdown, const QDateTime& meetingStart,
                                                const QTimeZone& timeZone) {
    storage::SummaryItems items;
    std::optional<Section> current;
    for (const QString& line : support::splitLines(markdown)) {
        const QString trimmed = trimmedBlanks(line);
        if (trimmed.startsWith(u'#')) {
            current = section(trimmed);
            continue;
        }
        if (!current || trimmed.isEmpty()) continue;
        // Sub-bullets and other indented lines belong to the item above them.
        if (line.startsWith(u' ') || line.startsWith(u'\t')) continue;
        const bool bullet =
            trimmed.startsWith(QStringLiteral("- ")) || trimmed.startsWith(QStringLiteral("* "));
        const QString text =
            trimmedBlanks(support::withoutBidiControls(bullet ? trimmed.mid(2) : trimmed, maxItemLength));
        if (*current == Section::tasks && !bullet && !text.contains(QStringLiteral(" – ")) &&
            !text.contains(QStringLiteral(" — ")))
            continue;
        if (text == u"---" || isEmptyMarker(text)) continue;
        if (*current == Section::decisions) {
            if (items.decisions.size() < maxItems) items.decisions.append(decision(text));
        } else if (items.tasks.size() < maxItems) {
            if (auto item = task(text, meetingStart, timeZone)) items.tasks.append(std::move(*item));
        }
        if (items.tasks.size() >= maxItems && items.decisions.size() >= maxItems) break;
    }
    return items;
}

bool SummaryExtractor::isEmptyMarker(const QString& text) {
    const auto stripped = [](QChar ch) {
        return ch == u' ' || ch == u'.' || ch == u'„' || ch == u'“' || ch == u'"' || ch == u'*';
    };
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && stripped(text.at(start)))
        ++start;
    while (end > start && stripped(text.at(end - 1)))
        --end;
    const QString lower = text.mid(start, end - start).toLower();
    return lower == u"keine" || lower == u"none";
}

std::optional<storage::SummaryItems::Task>
SummaryExtractor::task(const QString& text, const QDateTime& meetingStart, const QTimeZone& timeZone) {
    static const std::optional<support::Regex> unassigned =
        support::Regex::make(QStringLiteral(R"(\s*\((?i:verantwortliche person nicht festgelegt)\))"));

    const QStringList pieces = dashPieces(text);
    if (pieces.size() < 2)
        return storage::SummaryItems::Task{std::nullopt, withoutMarks(text, false), std::nullopt};

    std::optional<QString> person = withoutMarks(pieces.first(), true);
    QStringList parts = pieces.mid(1);
    std::optional<QDateTime> due;
    if (parts.size() >= 2) {
        due = dueDate(parts.last(), meetingStart, timeZone);
        if (due) parts.removeLast();
    }
    QString taskText = parts.join(QStringLiteral(" – "));
    if (const auto match = unassigned->firstMatch(taskText)) {
        const support::TextRange range = match->range();
        taskText.remove(range.start, range.length);
    }
    if (person->toLower() == u"offen") person.reset();
    return storage::SummaryItems::Task{std::move(person), withoutMarks(taskText, false), std::move(due)};
}

std::optional<QDateTime> SummaryExtractor::dueDate(const QString& text, const QDateTime& meetingStart,
                                                   const QTimeZone& timeZone) {
    static const std::optional<support::Regex> written =
        support::Regex::make(QStringLiteral(R"((\d{1,2})\.(\d{1,2})\.(\d{2,4})?)"));
    const std::optional<support::Regex::Match> match = written->firstMatch(text);
    if (!match) return std::nullopt;
    const std::optional<int> day = asciiNumber(match->captured(1));
    const std::optional<int> month = asciiNumber(match->captured(2));
    if (!day || !month || *day < 1 || *day > 31 || *month < 1 || *month > 12) return std::nullopt;

    const QString yearDigits = match->captured(3);
    int year = meetingStart.toTimeZone(timeZone).date().year();
    if (!yearDigits.isNull()) {
        const std::optional<int> written = asciiNumber(yearDigits);
        if (!written) return std::nullopt;
        year = *written < 100 ? *written + 2000 : *written;
    }
    // A day the month does not have (31.02.) gives no date rather than one in the next month.
    const QDate date(year, *month, *day);
    if (!date.isValid()) return std::nullopt;
    QDateTime noon(date, QTime(12, 0), timeZone);
    if (!noon.isValid()) return std::nullopt;
    if (yearDigits.isNull() && noon < meetingStart.addSecs(-5184000)) {
        const QDateTime later(date.addYears(1), QTime(12, 0), timeZone);
        if (later.isValid()) noon = later;
    }
    return noon.toUTC();
}

storage::SummaryItems::Decision SummaryExtractor::decision(const QString& text) {
    static const std::optional<support::Regex> closing =
        support::Regex::make(QStringLiteral(R"(\s*\(([^()]+)\)\s*\.?$)"));
    const std::optional<support::Regex::Match> match = closing->firstMatch(text);
    if (match) {
        const QString inner = trimmedBlanks(match->captured(1));
        const bool namesPerson = inner.contains(u'@') || inner.split(u' ', Qt::SkipEmptyParts).size() <= 3;
        if (namesPerson) {
            QString name = inner;
            for (qsizetype i = 0; i < name.size(); ++i)
                if (name.at(i) == u',' || name.at(i) == u';') {
                    name.truncate(i);
                    break;
                }
            return {withoutMarks(text.left(match->range().start), false), withoutMarks(name, true)};
        }
    }
    return {withoutMarks(text, false), std::nullopt};
}

} // namespace intelligence
