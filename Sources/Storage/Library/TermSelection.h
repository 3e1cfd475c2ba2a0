#pragma once

#include "Storage/People/TaskRecords.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>
#include <optional>

namespace storage {

// Scope identifiers under which dictation files its terms: a mode, the application dictated into
// (its mobile and older variants folded into one) and whatever the caller shares. Pure; any thread.
namespace TermScopes {

// The identifier lower-cased and, for a known variant, replaced once by its desktop identifier.
QString canonical(const QString& bundleIdentifier);
// SHA-256 of "tarnello.app:" + canonical identifier, cut to 16 bytes and stamped as a version-5
// UUID, so every process and device derives the same scope for the same application.
QUuid app(const QString& bundleIdentifier);
// Mode, then the application's scope, then `shared`; nothing removed or de-duplicated.
QList<QUuid> chain(const std::optional<QUuid>& mode, const std::optional<QString>& app,
                   const QList<QUuid>& shared);

} // namespace TermScopes

// How one dictionary term has been used. Columns of a "termUsage" table that neither database of
// this system creates.
struct TermUsage {
    static constexpr const char* databaseTableName = "termUsage";

    QUuid termId;
    std::optional<QDateTime> lastUsedAt;
    qint64 uses = 0;
    qint64 corrections = 0;

    static void columns(auto& self, auto&& column) {
        column("termId", self.termId);
        if constexpr (std::is_const_v<std::remove_reference_t<decltype(self)>>) {
            if (self.lastUsedAt) column("lastUsedAt", self.lastUsedAt);
        } else {
            column("lastUsedAt", self.lastUsedAt);
        }
        column("uses", self.uses);
        column("corrections", self.corrections);
    }
    bool operator==(const TermUsage&) const = default;

    struct Observation {
        QUuid termId;
        bool used = false;
        bool corrected = false;
        bool operator==(const Observation&) const = default;
    };
    // Per term, in term order: used when the final text holds the term as a whole word (any case)
    // or the raw text held an alias; corrected when the raw text held an alias but not the term in
    // its exact letter case. Terms neither used nor corrected give no entry.
    static QList<Observation> observed(const QString& raw, const QString& final,
                                       const QList<DictionaryTerm>& terms);
};

size_t qHash(const TermUsage& usage, size_t seed = 0);

// The vocabulary handed to a speech engine. Pure; any thread.
namespace TermSelection {

constexpr int limit = 500;

// At most max(limit, 0) terms: scoped before global, then the most recently used, then the most
// corrected, then input order.
QList<DictionaryTerm> pick(const QList<DictionaryTerm>& terms, const QHash<QUuid, TermUsage>& usage,
                           int limit);

} // namespace TermSelection
} // namespace storage
