/*
 * Decides whether a set of writes can affect a set of tables and columns. DatabaseChanges gathers
 * the writes per table, DatabaseRegion holds the tables and columns of interest, and isModifiedBy
 * compares the two. Both key their tables by lower-case name, which is what lets the lookups
 * match.
 */
#include "Region.h"

namespace sql {

namespace {

// The tables in which FTS5 keeps an index; writing the virtual table writes these.
const char* const shadowSuffixes[] = {"_data", "_idx", "_docsize", "_content", "_config"};

// Turns "notes_data" into "notes". A name that is only a suffix, or has none of them, gives an
// empty string.
QString baseOfShadowTable(const QString& table) {
    for (const char* suffix : shadowSuffixes) {
        const QLatin1StringView s(suffix);
        if (table.endsWith(s) && table.size() > s.size()) return table.left(table.size() - s.size());
    }
    return {};
}

} // namespace

void DatabaseChanges::insertOrDelete(const QString& table) {
    tables_[table.toLower()].rowsInsertedOrDeleted = true;
}

// Null columns mean that it is unknown which ones changed. Names are stored as given but compared
// with lower-case region columns, so they must arrive in lower case.
void DatabaseChanges::update(const QString& table, const QSet<QString>* columns) {
    Table& t = tables_[table.toLower()];
    if (!columns) {
        t.unknownColumnsUpdated = true;
        return;
    }
    t.updatedColumns.unite(*columns);
}

void DatabaseChanges::touchRow(const QString& table, qint64 rowid) {
    tables_[table.toLower()].rowids.insert(rowid);
}

void DatabaseChanges::merge(const DatabaseChanges& other) {
    for (auto it = other.tables_.cbegin(); it != other.tables_.cend(); ++it) {
        Table& t = tables_[it.key()];
        t.rowsInsertedOrDeleted |= it->rowsInsertedOrDeleted;
        t.unknownColumnsUpdated |= it->unknownColumnsUpdated;
        t.updatedColumns.unite(it->updatedColumns);
        t.rowids.unite(it->rowids);
    }
}

void DatabaseRegion::addColumn(const QString& table, const QString& column) {
    Table& t = tables_[table.toLower()];
    // An empty column name still registers the table, just as addTable does.
    if (!column.isEmpty()) t.columns.insert(column.toLower());
}

void DatabaseRegion::addTable(const QString& table) {
    tables_[table.toLower()];
}

void DatabaseRegion::formUnion(const DatabaseRegion& other) {
    for (auto it = other.tables_.cbegin(); it != other.tables_.cend(); ++it)
        tables_[it.key()].columns.unite(it->columns);
}

bool DatabaseRegion::isModifiedBy(const DatabaseChanges& changes) const {
    for (auto it = changes.tables().cbegin(); it != changes.tables().cend(); ++it) {
        auto region = tables_.constFind(it.key());
        if (region == tables_.cend()) {
            // The match is by name alone, so a write to any table called "notes_data" counts as a
            // change to "notes".
            const QString base = baseOfShadowTable(it.key());
            if (!base.isEmpty() && tables_.contains(base)) return true;
            continue;
        }
        const DatabaseChanges::Table& change = it.value();
        if (change.rowsInsertedOrDeleted) return true;
        // A table listed without columns depends only on which rows exist, so updates do not
        // affect it, but inserts and deletes do. Touched rowids are not considered.
        if (change.unknownColumnsUpdated && !region->columns.isEmpty()) return true;
        if (region->columns.intersects(change.updatedColumns)) return true;
    }
    return false;
}

} // namespace sql
