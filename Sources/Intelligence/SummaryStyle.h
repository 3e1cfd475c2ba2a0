#pragma once

#include <QString>
#include <QStringList>

namespace intelligence {

// Measures a summary against the prompt's style rules: length, narrating sentences, empty sections,
// content said twice. Changes nothing; the pipeline does not run it. Pure; any thread.
struct SummaryStyle {
    SummaryStyle() = delete;

    struct Report {
        int lines = 0;         // content lines, headings included, without empty and "---" lines
        int words = 0;         // words of the content lines that are not headings
        QStringList narrative; // lines that narrate the meeting, trimmed, in text order, once each
        int emptySections = 0; // sections holding just one empty-marker line
        QStringList repeated;  // "a ≈ b" for lines of two sections that say largely the same
        bool isClean() const { return narrative.isEmpty() && emptySections == 0 && repeated.isEmpty(); }
        bool operator==(const Report&) const = default;
    };

    static Report report(const QString& markdown);
};

} // namespace intelligence
