#pragma once

#include <QString>
#include <QHash>
#include <QStringList>
#include <optional>

namespace storage {

// Removes filler sounds ("äh", "ähm", "hm", "uh", "erm", ...) and the user's own filler words from
// transcript text, tidies the commas and blanks they leave and restores a capital at the start.
// Process-wide state: the user's words, set at launch and whenever the user changes them. Every
// function is callable from any thread at any time and never fails.
class FillerFilter {
public:
    FillerFilter() = delete;

    // The filtered text. `language` ("de", "de-DE", "en-US", ...) picks the sounds by its first two
    // letters in lower case: "de" the German ones, "en" the English ones, anything else or none the
    // sounds of all languages. The user's words (see customWords) are removed in every language.
    // When nothing was removed, exactly `text` comes back: no tidying, no trimming. Otherwise blanks
    // before punctuation, runs of commas and blanks and leading punctuation are tidied, spaces and
    // tabs are trimmed at both ends, and when `text` began with an upper-case character so does
    // the result.
    static QString apply(const QString& text, const std::optional<QString>& language = std::nullopt);

    // The user's filler words as last set: trimmed of spaces and tabs, blank ones dropped, order and
    // duplicates kept. Empty at process start.
    static QStringList customWords();
    // Replaces the user's words for every later apply() in the process. Each word matches as a whole
    // word ignoring case, literally (regular-expression characters have no meaning), together with
    // a comma just before it and the spaces, tabs, commas and ellipses after it; apply() puts one
    // space in its place. The last of two concurrent calls wins.
    static void setCustomWords(const QStringList& words);

    // The filler sounds per language code ("de", "en"), for showing; apply() uses its own patterns.
    static const QHash<QString, QStringList>& sounds();

    struct Candidate {
        QString word; // lower case
        int count = 0;
        bool operator==(const Candidate&) const = default;
    };
    // Words the user may want as filler words: 2 to 9 letters followed by a comma, at the start of a
    // text or after a sentence mark and one blank, counted in lower case over `texts`. Words counted
    // fewer than `minimum` times, the user's words, common meaningful words and what apply() already
    // removes are left out. Highest count first (ties by first appearance), at most `limit`.
    static QList<Candidate> candidates(const QStringList& texts, int minimum, int limit);
    // The words candidates() counts in one text, in order, as written: a run of 2 to 9 letters at
    // the very start or after one of , . ? ! … and one white-space character, followed by a
    // comma after optional white space. The same as the regular expression
    // (?:(?<=^)|(?<=[,.?!…]\s))(\p{L}{2,9})(?=\s*,) with ICU's classes, without running it: the
    // suggestion scan goes over every stored segment.
    static QStringList standaloneWords(const QString& text);
};

} // namespace storage
