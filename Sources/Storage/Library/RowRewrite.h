#pragma once

#include "Sql/Connection.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace storage {

// New values for some columns of many rows of one table, written by a single UPDATE. One
// statement per row costs far more on a table with a full-text index: FTS5 writes its pending
// changes out at the end of every such statement, so each row would leave a tiny index segment
// behind, to be merged again. The rows wait in a temporary table of the writing connection; all
// of it belongs to the caller's write transaction, and a rollback leaves nothing behind.
class RowRewrite {
public:
    // Starts collecting: `columns` of `table` get new values.
    RowRewrite(sql::Connection& db, QString table, QStringList columns);

    // The values in the order of the columns.
    void add(qint64 rowid, const sql::Arguments& values);
    qsizetype size() const { return rows_; }

    // Writes every collected row and drops the temporary table. `index`: the table's full-text
    // index, which then keeps this statement's changes in memory (up to a bound) and writes them
    // as one segment rather than one per megabyte.
    void write(const std::optional<QString>& index = std::nullopt);

private:
    sql::Connection& db_;
    QString table_;
    QStringList columns_;
    QString insert_;
    qsizetype rows_ = 0;
};

} // namespace storage
