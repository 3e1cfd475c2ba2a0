#pragma once

#include "Storage/People/Contact.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>
#include <optional>

namespace storage {

// Recognises the people of summary task lines ("- **Name** – task") against the library's contacts.
// Names are compared folded: spaces and tabs trimmed at both ends, then case and diacritics folded
// without a locale. The contact order decides which contact wins when several match. Pure
// functions of the text and the contacts; never fail; any thread.
struct TaskMatch {
    QList<Contact> contacts;

    struct Split {
        std::optional<QUuid> contactId;
        QString text;
        friend bool operator==(const Split&, const Split&) = default;
    };

    // Splits one task line at its first " – " (en dash) into the assignee and the task text after
    // the separator (untouched). A leading "- " or "* " is dropped first. The name before the
    // separator, without "*" and "@" and cut before a " (" remark, is compared with every contact's
    // name and aliases, and only when none matches with the first word of every contact's name.
    // Without a separator the result is no contact and the line without its bullet. An empty name
    // matches nobody.
    Split split(const QString& line) const;

    // The contacts the text names, as upper-case hyphenated ids: a contact counts when its name,
    // an alias, or the first or last word of a name of two or more words occurs with no letter or
    // digit touching it. Candidates of two characters or fewer never count, nor do blank ones.
    // "?" is added when the text says "war unklar" or "name unklar" (a person the summary could
    // not tell).
    QSet<QString> people(const QString& text) const;
};

} // namespace storage
