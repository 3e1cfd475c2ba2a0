/*
 * Collects new column values in a temporary table and copies them into the target with one UPDATE.
 * The constructor creates the table, add fills it and write applies and drops it, so an object
 * serves for one write.
 */
#include "Storage/Library/RowRewrite.h"

namespace storage {

namespace {

// The name is fixed, so only one rewrite can be collecting on a connection at a time.
const QString holder = QStringLiteral(R"(temp."rowRewrite")");
// FTS5's default bound is 1 MiB; a correction across the library changes far more.
constexpr qint64 bulkIndexMemory = 64 * 1024 * 1024;

QString quotedList(const QStringList& names, const QString& prefix = {}) {
    QStringList quoted;
    for (const QString& name : names) quoted.append(prefix + sql::quoteIdentifier(name));
    return quoted.join(QStringLiteral(", "));
}

} // namespace

RowRewrite::RowRewrite(sql::Connection& db, QString table, QStringList columns)
    : db_(db), table_(std::move(table)), columns_(std::move(columns)) {
    // Clears what a rewrite that never reached write may have left on this connection.
    db_.execute(QStringLiteral("DROP TABLE IF EXISTS %1").arg(holder));
    db_.execute(QStringLiteral(R"(CREATE TABLE %1 ("rowid" INTEGER PRIMARY KEY, %2))")
                    .arg(holder, quotedList(columns_)));
    // Two columns give VALUES (?, ?, ?): the rowid first, then one placeholder per column.
    insert_ = QStringLiteral(R"(INSERT INTO %1 ("rowid", %2) VALUES (?%3))")
                  .arg(holder, quotedList(columns_), QStringLiteral(", ?").repeated(columns_.size()));
}

// Needs exactly one value per column. The rowid is the primary key, so adding the same row twice
// fails.
void RowRewrite::add(qint64 rowid, const sql::Arguments& values) {
    sql::Arguments row;
    row.reserve(values.size() + 1);
    row.emplace_back(rowid);
    row.insert(row.end(), values.begin(), values.end());
    db_.execute(insert_, row);
    ++rows_;
}

void RowRewrite::write(const std::optional<QString>& index) {
    if (rows_ > 0) {
        const QString target = sql::quoteIdentifier(table_);
        // Stays empty when the index's config table has no hashsize row.
        std::optional<qint64> bound;
        if (index) {
            bound = db_.fetchValue<qint64>(
                QStringLiteral(R"(SELECT "v" FROM %1 WHERE "k" = 'hashsize')").arg(sql::quoteIdentifier(*index + "_config")));
            db_.execute(QStringLiteral(R"(INSERT INTO %1 (%1, "rank") VALUES ('hashsize', ?))").arg(sql::quoteIdentifier(*index)),
                        sql::args(bulkIndexMemory));
        }
        // The outer WHERE is essential: without it, rows that were not collected would find no
        // match in the subquery and have their columns set to NULL.
        db_.execute(QStringLiteral(R"(UPDATE %1 SET (%2) = (SELECT %3 FROM %4 AS "r" WHERE "r"."rowid" = %1."rowid")
                                      WHERE "rowid" IN (SELECT "rowid" FROM %4))")
                        .arg(target, quotedList(columns_), quotedList(columns_, QStringLiteral(R"("r".)")), holder));
        if (index) {
            // Back to what it was; without a stored value that is FTS5's default.
            db_.execute(QStringLiteral(R"(INSERT INTO %1 (%1, "rank") VALUES ('hashsize', ?))").arg(sql::quoteIdentifier(*index)),
                        sql::args(bound.value_or(1024 * 1024)));
            // Setting the bound also stores it as a config row, so that row is removed again where
            // there was none before.
            if (!bound)
                db_.execute(QStringLiteral(R"(DELETE FROM %1 WHERE "k" = 'hashsize')").arg(sql::quoteIdentifier(*index + "_config")));
        }
    }
    db_.execute(QStringLiteral("DROP TABLE %1").arg(holder));
    rows_ = 0;
}

} // namespace storage
