#pragma once

#include "Sql/Record.h"

namespace storage {

// sql::RecordReader and sql::fetchAll under the names the storage reads use for their long reads
// (lists, transcripts): columns found once per statement, repeated short texts and JSON lists
// decoded once.
template <class R> using RecordReader = sql::RecordReader<R>;

template <class R>
QList<R> fetchRecords(sql::Connection& db, const QString& sql, const sql::Arguments& arguments = {}) {
    return sql::fetchAll<R>(db, sql, arguments);
}

} // namespace storage
