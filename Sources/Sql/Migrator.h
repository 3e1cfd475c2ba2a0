#pragma once

#include "Sql/DatabaseWriter.h"

#include <QStringList>
#include <functional>

namespace sql {

// Ordered, named schema migrations. Each migration whose name is not yet recorded in the
// database runs once, in registration order, in its own transaction with foreign-key
// enforcement off; before it commits, the whole database is checked for foreign-key violations
// (any violation fails it). A failing migration is rolled back alone and its error thrown;
// the migrations before it stay applied, and the next run starts again from it.
class Migrator {
public:
    // The table that records applied migrations: one TEXT primary-key column `identifier`.
    static constexpr const char* tableName = "schemaMigration";

    // How a migration treats foreign keys: switched off and the whole database checked before the
    // commit (for table rebuilds), or enforced statement by statement, which spares a large
    // library the whole check for a migration that only adds tables.
    enum class ForeignKeys { offThenChecked, enforced };
    void registerMigration(const QString& identifier, std::function<void(Connection&)> migrate,
                           ForeignKeys foreignKeys = ForeignKeys::offThenChecked);

    // Runs every pending migration.
    void migrate(DatabaseWriter& writer) const;
    // Runs the pending migrations up to and including `lastIdentifier` (for older-schema files).
    void migrate(DatabaseWriter& writer, const QString& lastIdentifier) const;

    QStringList identifiers() const;
    QStringList appliedIdentifiers(DatabaseWriter& writer) const;

private:
    struct Migration {
        QString identifier;
        std::function<void(Connection&)> migrate;
        ForeignKeys foreignKeys;
    };
    void run(DatabaseWriter& writer, qsizetype count) const;
    std::vector<Migration> migrations_;
};

} // namespace sql
