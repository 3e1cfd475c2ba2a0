#pragma once

#include <QString>
#include <QStringList>

namespace storage {

// Reading and exporting finished meetings. So far only the parser of a summary's sections.
struct MeetingExport {
    // The item lines of the four known sections of a summary.
    struct Sections {
        QStringList brief;
        QStringList decisions;
        QStringList openQuestions;
        QStringList tasks;
        bool operator==(const Sections&) const = default;
    };

    // Splits a summary in Markdown into its sections. Pure; never fails.
    static Sections sections(const QString& markdown);
};

} // namespace storage
