#pragma once

#include "Storage/Database/RecordHash.h"

#include <QUuid>

namespace storage {

// The preset summary template of an area or a project. Table "scopeTemplate"; key `scopeId`,
// which references neither table (it may name either), so a preset of a deleted scope stays
// without effect; it goes with its template.
struct ScopeTemplate {
    static constexpr const char* databaseTableName = "scopeTemplate";

    QUuid scopeId{};
    QUuid templateId{};

    static void columns(auto& self, auto&& column) {
        column("scopeId", self.scopeId);
        column("templateId", self.templateId);
    }
    bool operator==(const ScopeTemplate&) const = default;
};

inline size_t qHash(const ScopeTemplate& r, size_t seed = 0) {
    return hashRecord(r, seed);
}

} // namespace storage
