#pragma once

#include "Support/TextRange.h"

#include <QFlags>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

namespace support {

// A compiled ICU regular expression over UTF-16 text. Pattern syntax, options, matching and
// replacement templates are ICU's, the engine behind NSRegularExpression, so patterns behave as
// they do there. Every index and range counts UTF-16 code units of the searched text.
//
// Copies share the compiled pattern and are cheap. One Regex may be used from any number of threads
// at once: the compiled pattern never changes, and each call matches on a private matcher taken from
// a small pool. A match that runs out of ICU's backtracking stack counts as no match.
class Regex {
public:
    enum class Option : unsigned {
        caseInsensitive = 1u << 0,            // UREGEX_CASE_INSENSITIVE
        allowCommentsAndWhitespace = 1u << 1, // UREGEX_COMMENTS: blanks and "#..." in the pattern ignored
        ignoreMetacharacters = 1u << 2,       // UREGEX_LITERAL: the whole pattern is literal text
        dotMatchesLineSeparators = 1u << 3,   // UREGEX_DOTALL
        anchorsMatchLines = 1u << 4,          // UREGEX_MULTILINE: "^" and "$" at every line
        useUnixLineSeparators = 1u << 5,      // UREGEX_UNIX_LINES: only "\n" ends a line
        useUnicodeWordBoundaries = 1u << 6,   // UREGEX_UWORD: "\b" after UAX #29
    };
    Q_DECLARE_FLAGS(Options, Option)

    // One match: range 0 is the whole match, range i the i-th capture group.
    class Match {
    public:
        // Capture groups plus one.
        qsizetype count() const { return ranges_.size(); }
        // {-1, 0} for a group that took no part in the match or does not exist.
        TextRange range(qsizetype group = 0) const;
        // The group's text; a null QString when the group took no part.
        QString captured(qsizetype group = 0) const;

    private:
        friend class Regex;
        QString text_;
        QList<TextRange> ranges_;
    };

    // Nothing when the pattern does not compile. The empty pattern matches the empty text everywhere.
    // Recently made patterns are kept compiled, so making the same one again is cheap.
    static std::optional<Regex> make(const QString& pattern, Options options = {});

    QString pattern() const;
    Options options() const;
    qsizetype captureGroupCount() const;
    // The number of the named group "(?<name>...)", or nothing when the pattern has no such group.
    std::optional<qsizetype> groupNumber(const QString& name) const;

    // Whether the pattern matches anywhere in the text.
    bool matches(const QString& text) const;

    // The first match that starts at `from` or later. The whole text stays visible: look-behind sees
    // what lies before `from`, and "^" matches there only where it would anyway. Nothing when there
    // is no match or `from` lies outside [0, text.size()].
    std::optional<Match> firstMatch(const QString& text, qsizetype from = 0) const;

    // Every non-overlapping match, left to right. After an empty match the search resumes one
    // character further on, so "x*" over "ab" gives the empty matches at 0, 1 and 2.
    QList<Match> allMatches(const QString& text) const;

    // Replaces every match (as found by allMatches) by the template: "$n" inserts group n (as many
    // digits as still name an existing group), "${name}" a named group, "\" makes the next character
    // literal (a "\" at the very end is dropped). With no match the text comes back as it is. A
    // template that names a missing group or ends in a lone "$" leaves the text unchanged.
    QString replaceAll(const QString& text, const QString& templ) const;

    // The text with a backslash before every character of "*?+[(){}^$|\./", so that the result,
    // used as a pattern without allowCommentsAndWhitespace, matches exactly the text.
    static QString escapedPattern(const QString& text);
    // The text with a backslash before every "\" and "$", so that replaceAll inserts it literally.
    static QString escapedTemplate(const QString& text);

private:
    struct Compiled;
    class Lease;
    explicit Regex(std::shared_ptr<Compiled> compiled) : compiled_(std::move(compiled)) {}
    static std::optional<Regex> compile(const QString& pattern, Options options);

    std::shared_ptr<Compiled> compiled_;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(Regex::Options)

} // namespace support
