#include "Storage/People/DateScanner.h"

#include "Support/Regex.h"

#include <optional>

namespace storage::DateScanner {

namespace {

// The alternatives in order of precedence.
const char16_t* const alternatives[] = {
    // A day and a month with their full stops, an optional year, optionally after a German
    // two-letter weekday ("Mo., 12.03.").
    uR"((?:(?:mo|di|mi|do|fr|sa|so)\.?,?\s)?\d{1,2}\.\d{1,2}\.(?:\d{2,4})?)",
    uR"(\d{4}-\d{2}-\d{2})",
    uR"((?:kw|cw)\s?\d{1,2})",
    uR"((?:nächste[nrs]?|kommende[nrs]?|next)\s(?:woche|monat|week|month|montag|dienstag|mittwoch|)"
    uR"(donnerstag|freitag|samstag|sonntag|monday|tuesday|wednesday|thursday|friday|saturday|sunday))",
    uR"((?:montag|dienstag|mittwoch|donnerstag|freitag|samstag|sonntag|monday|tuesday|wednesday|)"
    uR"(thursday|friday|saturday|sunday|übermorgen|morgen|heute|tomorrow|today))",
};

// Compiled once: the pattern is fixed, and a Regex may be shared between threads.
const std::optional<support::Regex>& expression() {
    static const std::optional<support::Regex> compiled = [] {
        QStringList parts;
        for (const char16_t* alternative : alternatives)
            parts.append(QString::fromUtf16(alternative));
        return support::Regex::make(QStringLiteral(u"(?<![\\p{L}\\d.])(?:") + parts.join(u'|') +
                                        QStringLiteral(u")(?![\\p{L}\\d])"),
                                    support::Regex::Option::caseInsensitive);
    }();
    return compiled;
}

} // namespace

QList<support::TextRange> ranges(const QString& text) {
    QList<support::TextRange> found;
    // Nothing to find in an empty line; the expression, whose compiling takes a while, is not
    // needed for it (a new meeting's empty notes are highlighted as the live page opens).
    if (text.isEmpty()) return found;
    const std::optional<support::Regex>& regex = expression();
    if (!regex) return found;
    for (const support::Regex::Match& match : regex->allMatches(text))
        found.append(match.range());
    return found;
}

void prepare() {
    expression();
}

} // namespace storage::DateScanner
