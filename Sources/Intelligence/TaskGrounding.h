#pragma once

#include "Storage/Meetings/MeetingDocument.h"
#include "Storage/People/Contact.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace intelligence {

// Keeps a summary's tasks from naming people the meeting never mentioned: in the task sections,
// a known person (contact or calendar invitee) who is no participant and whom neither the notes,
// the attachments nor an unquestioned transcript line name is taken out of the task text and
// marked "(Name unklar)", or after a preposition with a note such as "(mit wem, war unklar)". The
// task itself always stays. Pure functions; never fail; any thread.
struct TaskGrounding {
    TaskGrounding() = delete;

    struct Result {
        QString markdown;
        // One entry per name taken out of a line (in line order, longest names first); a name
        // removed from two lines is listed twice.
        QStringList removed;
        bool operator==(const Result&) const = default;
    };

    // The grounded summary. Without any candidate name the text comes back untouched.
    static Result apply(const QString& markdown, const storage::MeetingDocument& document,
                        const QList<storage::Contact>& contacts);

    // How the contact may be written: its name, its aliases, and with two or more words also the
    // first and the last word of the name. Repeats are possible.
    static QStringList names(const storage::Contact& contact);

    // Whether the name occurs as a word in `material`, or in some transcript line that no other
    // speaker asks back about within the minute after it began.
    static bool isGrounded(const QString& name, const QList<storage::MeetingDocument::Line>& lines,
                           const QString& material);

    // Whether a transcript text asks back who was meant ("meinst du", "did you say", ...).
    static bool asksBack(const QString& text);

    // `line` with every occurrence of the name removed and marked. Ends even when the inserted
    // marks themselves contain the name.
    static QString neutralize(const QString& name, const QString& line);
};

} // namespace intelligence
