#pragma once

#include <QDateTime>
#include <QHashFunctions>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <optional>

namespace storage {

// One person known to the library: a row of table `contact`. Read and written whole; an absent
// optional field is stored as NULL. At most one contact is the user's own (`isSelf`); the schema
// enforces that and refuses to delete it.
struct Contact {
    static constexpr const char* databaseTableName = "contact";

    QUuid id{};
    QString name{};
    QStringList aliases{}; // other spellings of the name, in the user's order
    std::optional<QString> email{};
    std::optional<QString> company{};
    std::optional<QString> role{};
    bool isSelf = false;
    QDateTime createdAt{};
    std::optional<QString> systemContactId{}; // a card of the system's contacts; local to this machine

    static void columns(auto& self, auto&& column) {
        column("id", self.id);
        column("name", self.name);
        column("aliases", self.aliases);
        column("email", self.email);
        column("company", self.company);
        column("role", self.role);
        column("isSelf", self.isSelf);
        column("createdAt", self.createdAt);
        column("systemContactId", self.systemContactId);
    }

    // The keyed coding: one key per field, named as the field (taken from `columns`, so the
    // coding and the row mapping share one list). UUIDs as upper-case hyphenated text, createdAt
    // as milliseconds since 1970, aliases as a list in their order; an absent optional field is
    // left out.
    QJsonObject toJson() const;
    // Nothing when id, name, aliases, isSelf or createdAt is missing, or when any key holds a
    // value of the wrong type. email, company, role and systemContactId may be missing or null.
    // Other keys are ignored.
    static std::optional<Contact> fromJson(const QJsonObject& object);

    // All nine fields; aliases as an ordered list, createdAt as an instant. Read models that drop
    // repeated values rely on any edit making two contacts differ.
    bool operator==(const Contact&) const = default;
};

size_t qHash(const Contact& contact, size_t seed = 0);

// `contact` as it is stored: name, aliases, e-mail, company and role each one line (pasted tabs and
// breaks become spaces) within a line's bound; the other fields as they are.
Contact withOneLineFields(Contact contact);

} // namespace storage
