/*
 * Builds and runs the SQL that writes one encoded record, with column names quoted into the text
 * and values bound as arguments. Update and delete find their row through keyFilter, while upsert
 * leaves the choice between inserting and updating to SQLite. Throughout, the order of the
 * question marks has to match the order of the values.
 */
#include "Record.h"

namespace sql {
namespace detail {

namespace {

// The WHERE clause and arguments that find the record's row by its primary key.
std::pair<QString, Arguments> keyFilter(Connection& db, const QString& table, const EncodedRecord& record) {
    // For a key of a and b this gives "a = ? AND b = ?" with the two values in that order. A NULL
    // key value matches no row, because SQL's = is not true for NULL.
    const QStringList key = db.primaryKey(table);
    if (key.isEmpty()) throw DatabaseError::misuse(QStringLiteral("table %1 has no primary key").arg(table));
    QStringList terms;
    Arguments values;
    for (const QString& column : key) {
        // The lookup is case-sensitive, so the record must spell a key column as primaryKey
        // returns it.
        const Value* v = record.value(column);
        if (!v)
            throw DatabaseError::misuse(
                QStringLiteral("record of %1 lacks key column %2").arg(table, column));
        terms.append(quoteIdentifier(column) + QStringLiteral(" = ?"));
        values.push_back(*v);
    }
    return {terms.join(QStringLiteral(" AND ")), values};
}

} // namespace

namespace {

QString insertStatement(const QString& table, const EncodedRecord& record) {
    QStringList columns;
    QStringList marks;
    for (const QString& c : record.columns) {
        columns.append(quoteIdentifier(c));
        marks.append(QStringLiteral("?"));
    }
    // Passing all three strings to one arg call replaces them in a single pass, so a percent sign
    // in a name is not taken for a placeholder.
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(quoteIdentifier(table), columns.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
}

} // namespace

void insertEncoded(Connection& db, const QString& table, const EncodedRecord& record) {
    db.execute(insertStatement(table, record), record.values);
}

void upsertEncoded(Connection& db, const QString& table, const EncodedRecord& record) {
    const QStringList key = db.primaryKey(table);
    if (key.isEmpty()) throw DatabaseError::misuse(QStringLiteral("table %1 has no primary key").arg(table));
    QStringList keyColumns;
    for (const QString& column : key) keyColumns.append(quoteIdentifier(column));
    QStringList assignments;
    // Key columns are left out because they already match on a conflict. A record of key columns
    // alone has nothing to assign, and DO NOTHING keeps the existing row.
    for (const QString& column : record.columns)
        if (!key.contains(column, Qt::CaseInsensitive))
            assignments.append(QStringLiteral("%1 = excluded.%1").arg(quoteIdentifier(column)));
    const QString action = assignments.isEmpty() ? QStringLiteral("NOTHING")
                                                 : QStringLiteral("UPDATE SET ") + assignments.join(QLatin1Char(','));
    db.execute(insertStatement(table, record) +
                   QStringLiteral(" ON CONFLICT (%1) DO %2").arg(keyColumns.join(QLatin1Char(',')), action),
               record.values);
}

bool updateEncoded(Connection& db, const QString& table, const EncodedRecord& record) {
    auto [where, keyValues] = keyFilter(db, table, record);
    QStringList assignments;
    Arguments values;
    for (std::size_t i = 0; i < record.values.size(); ++i) {
        assignments.append(quoteIdentifier(record.columns[static_cast<qsizetype>(i)]) +
                           QStringLiteral(" = ?"));
        values.push_back(record.values[i]);
    }
    // The WHERE marks follow the SET marks. A record with id 7 and name x, keyed by id, binds 7,
    // x, 7.
    values.insert(values.end(), keyValues.begin(), keyValues.end());
    db.execute(QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                   .arg(quoteIdentifier(table), assignments.join(QLatin1Char(',')), where),
               values);
    // SQLite counts a matched row even when its values stay the same, so false means that no row
    // had the key.
    return db.changes() > 0;
}

bool deleteEncoded(Connection& db, const QString& table, const EncodedRecord& record) {
    auto [where, keyValues] = keyFilter(db, table, record);
    db.execute(QStringLiteral("DELETE FROM %1 WHERE %2").arg(quoteIdentifier(table), where), keyValues);
    return db.changes() > 0;
}

} // namespace detail
} // namespace sql
