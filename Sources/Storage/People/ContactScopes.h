#pragma once

#include <QHashFunctions>
#include <QSet>
#include <QUuid>

namespace storage {

// A person's direct membership in a project: a row of `contactProject`, keyed by both ids.
struct ContactProject {
    static constexpr const char* databaseTableName = "contactProject";

    QUuid contactId{};
    QUuid projectId{};

    static void columns(auto& self, auto&& column) {
        column("contactId", self.contactId);
        column("projectId", self.projectId);
    }
    bool operator==(const ContactProject&) const = default;
};

// A person's direct membership in an area: a row of `contactArea`, keyed by both ids.
struct ContactArea {
    static constexpr const char* databaseTableName = "contactArea";

    QUuid contactId{};
    QUuid areaId{};

    static void columns(auto& self, auto&& column) {
        column("contactId", self.contactId);
        column("areaId", self.areaId);
    }
    bool operator==(const ContactArea&) const = default;
};

size_t qHash(const ContactProject& link, size_t seed = 0);
size_t qHash(const ContactArea& link, size_t seed = 0);

// The areas and projects a person is assigned to directly (not those implied by a project's area).
struct ContactScopes {
    QSet<QUuid> areaIds{};
    QSet<QUuid> projectIds{};

    bool isEmpty() const { return areaIds.isEmpty() && projectIds.isEmpty(); }
    bool operator==(const ContactScopes&) const = default;
};

} // namespace storage
