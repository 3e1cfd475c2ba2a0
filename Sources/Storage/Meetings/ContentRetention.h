#pragma once

#include "Support/Error.h"

#include <QUuid>

// Per-scope content retention: the rule record and the refusal of an invalid period. The
// operations (effective days, count, purge) are AppDatabase members, see AppDatabase.h.

namespace storage {

// How long an area or a project keeps transcripts and summaries. Table "scopeRetention"; key
// `scopeId`, which references nothing: the rule of a deleted scope stays without effect.
struct ScopeRetention {
    static constexpr const char* databaseTableName = "scopeRetention";

    // `days` of a scope that keeps its content forever, whatever the general setting says.
    static constexpr int never = -1;

    QUuid scopeId{};
    // Days after which content is deleted, or `never`.
    int days = never;

    // -1 (never) or a positive number of days. Any other value would purge every finished
    // meeting of the scope at the next run, so no operation accepts it.
    static constexpr bool isValidDays(qint64 days) { return days == never || days > 0; }

    static void columns(auto& self, auto&& column) {
        column("scopeId", self.scopeId);
        column("days", self.days);
    }
    bool operator==(const ScopeRetention&) const = default;
};

// A retention period that is neither -1 (never) nor a positive number of days. Thrown before
// the database is touched.
class RetentionError : public support::Error {
public:
    explicit RetentionError(qint64 days) : days_(days) {}
    // The refused value.
    qint64 days() const { return days_; }
    QString description() const override;
    bool operator==(const RetentionError& other) const { return days_ == other.days_; }

private:
    qint64 days_;
};

} // namespace storage
