#pragma once

#include "Sql/Connection.h"

#include <QStringList>
#include <vector>

namespace sql {

// A record is a plain struct that maps one table. It declares
//   static constexpr const char* databaseTableName = "contact";
//   static void columns(auto& self, auto&& column) { column("id", self.id); column("name", self.name); ... }
// `columns` names every stored field with its column; it serves reading (self non-const) and
// writing (self const) alike, so the two can never disagree. Reading goes by column name:
// columns the record does not know are ignored, a missing column reads as absent for an
// optional field and fails otherwise. Writing always writes every field (absent -> NULL).

template <class R> R decodeRecord(const Row& row) {
    R record{};
    R::columns(record, [&row]<class T>(const char* name, T& field) {
        field = row.get<T>(QString::fromLatin1(name));
    });
    return record;
}

struct EncodedRecord {
    QStringList columns;
    Arguments values;
    const Value* value(const QString& column) const {
        const qsizetype i = columns.indexOf(column);
        return i < 0 ? nullptr : &values[static_cast<std::size_t>(i)];
    }
};

template <class R> EncodedRecord encodeRecord(const R& record) {
    EncodedRecord encoded;
    R::columns(record, [&encoded]<class T>(const char* name, const T& field) {
        encoded.columns.append(QString::fromLatin1(name));
        encoded.values.push_back(Codec<T>::encode(field));
    });
    return encoded;
}

template <class R> QList<R> fetchAll(Connection& db, const QString& sql, const Arguments& arguments = {}) {
    QList<R> result;
    db.query(sql, arguments, [&](const Row& row) { result.append(decodeRecord<R>(row)); });
    return result;
}

template <class R>
std::optional<R> fetchOne(Connection& db, const QString& sql, const Arguments& arguments = {}) {
    std::optional<R> result;
    db.query(sql, arguments, [&](const Row& row) {
        if (!result) result = decodeRecord<R>(row);
    });
    return result;
}

// Every row of the record's table, in insertion (rowid) order.
template <class R> QList<R> fetchAllOf(Connection& db) {
    return fetchAll<R>(
        db, QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(quoteIdentifier(R::databaseTableName)));
}

namespace detail {
void insertEncoded(Connection& db, const QString& table, const EncodedRecord& record);
void upsertEncoded(Connection& db, const QString& table, const EncodedRecord& record);
bool updateEncoded(Connection& db, const QString& table, const EncodedRecord& record);
bool deleteEncoded(Connection& db, const QString& table, const EncodedRecord& record);
} // namespace detail

// Inserts the record; throws on any constraint failure.
template <class R> void insert(Connection& db, const R& record) {
    detail::insertEncoded(db, QString::fromLatin1(R::databaseTableName), encodeRecord(record));
}

// Inserts the record, or updates the row with the same primary key in place
// (INSERT ... ON CONFLICT DO UPDATE). Unlike INSERT OR REPLACE the row keeps its rowid, no
// delete actions fire, and a clash on another unique constraint still fails.
template <class R> void upsert(Connection& db, const R& record) {
    detail::upsertEncoded(db, QString::fromLatin1(R::databaseTableName), encodeRecord(record));
}

// Updates the row with the record's primary key with all its fields; false when there is none.
template <class R> bool update(Connection& db, const R& record) {
    return detail::updateEncoded(db, QString::fromLatin1(R::databaseTableName), encodeRecord(record));
}

// Updates the row with the record's primary key, or inserts it when there is none.
template <class R> void save(Connection& db, const R& record) {
    const EncodedRecord encoded = encodeRecord(record);
    const QString table = QString::fromLatin1(R::databaseTableName);
    if (!detail::updateEncoded(db, table, encoded)) detail::insertEncoded(db, table, encoded);
}

// Deletes the row with the record's primary key; false when there was none.
template <class R> bool deleteRecord(Connection& db, const R& record) {
    return detail::deleteEncoded(db, QString::fromLatin1(R::databaseTableName), encodeRecord(record));
}

} // namespace sql
