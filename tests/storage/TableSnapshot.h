#pragma once

#include "Sql/Connection.h"

#include <QStringList>

namespace fixtures {

// Every row of `table` as SQLite's quote() shows its values, sorted: two snapshots are equal
// exactly when the table holds the same rows, whatever their order or rowid.
inline QStringList snapshot(sql::Connection& c, const QString& table) {
    QStringList columns;
    c.query(QStringLiteral("SELECT name FROM pragma_table_info(?)"), {sql::Value(table)},
            [&](const sql::Row& row) {
                columns.append(QStringLiteral("quote(\"%1\")").arg(row.get<QString>(0)));
            });
    QStringList rows;
    c.query(QStringLiteral("SELECT %1 FROM \"%2\"").arg(columns.join(QStringLiteral(" || '|' || ")), table),
            {}, [&](const sql::Row& row) { rows.append(row.get<QString>(0)); });
    rows.sort();
    return rows;
}

// Runs FTS5's own consistency check of an external-content index against its content table;
// throws sql::DatabaseError (SQLITE_CORRUPT_VTAB) when the index does not match the rows.
inline void checkFullTextIndex(sql::Connection& c, const QString& ftsTable) {
    c.execute(QStringLiteral("INSERT INTO \"%1\"(\"%1\", rank) VALUES ('integrity-check', 1)").arg(ftsTable));
}

} // namespace fixtures
