#pragma once

#include <QString>

namespace intelligence {

// Tidies the model's summary Markdown, line by line and without AI: drops the meeting-details
// section unless details are wanted, drops "## " sections that say nothing but "Keine." (the
// "Kurzfassung" always stays) and puts exactly one "---" line between two sections, none at either
// end. Pure; any thread.
struct SummaryCleanup {
    SummaryCleanup() = delete;

    // `markdown` without the title line; `includesDetails` only for the detailed level.
    static QString apply(const QString& markdown, bool includesDetails);
};

} // namespace intelligence
