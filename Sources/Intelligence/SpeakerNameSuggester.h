#pragma once

#include "Storage/Meetings/MeetingDocument.h"
#include "Storage/Meetings/MeetingRecords.h"
#include "Storage/People/Contact.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>
#include <optional>

namespace intelligence {

// Who a separated speaker label may be: self-introductions ("ich bin Anna"), greetings right
// before a speaker talks ("Danke, Peter") and, when exactly one label and one calendar invitee are
// still open, that invitee. Purely lexical: no AI, no storage, no state between calls. Pure
// functions; never fail; any thread.
struct SpeakerNameSuggester {
    SpeakerNameSuggester() = delete;

    struct Suggestion {
        QString name;                            // the contact's, else the invitee's full name, else as heard
        std::optional<storage::Contact> contact; // never the self contact
        QString reason;                          // German, shown to the user
        int score = 0;                           // at least 1; higher is better

        // The contact's id in upper case with hyphens, else the name.
        QString id() const;
        bool operator==(const Suggestion&) const = default;
    };

    // Lower-case words that follow a greeting but are no names ("zusammen", "team", ...).
    static const QSet<QString>& notNames();

    // For every speaker id with evidence, its suggestions best first (score, then name in code-point
    // order). `lines` in transcript order; `assigned` maps speaker ids to the contact ids already
    // given to them (they still receive suggestions).
    static QHash<QUuid, QList<Suggestion>> suggest(const QList<storage::MeetingDocument::Line>& lines,
                                                   const QList<storage::Contact>& contacts,
                                                   const QList<storage::Invitee>& invitees,
                                                   const QHash<QUuid, QUuid>& assigned);

    // The first contact other than the user's own whose first name or one of whose aliases equals
    // the heard name, compared without case and diacritics.
    static std::optional<storage::Contact> matchContact(const QString& name,
                                                        const QList<storage::Contact>& contacts);
};

} // namespace intelligence
