#pragma once

#include "Sql/Connection.h"

#include <QHash>
#include <QStringList>
#include <algorithm>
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

// Decodes the rows of one statement into records as decodeRecord does, with the same values and
// errors, but for reads of many rows: each column's position is found once for the statement
// instead of by name on every row, a short text that repeats one of a column's recent values (a
// kind, a language) is shared instead of converted again, and each distinct JSON list text is
// parsed once. Use one reader per statement.
template <class R> class RecordReader {
public:
    R read(const Row& row) {
        if (columns_.empty()) {
            R probe{};
            R::columns(probe, [&]<class T>(const char* name, T&) {
                columns_.push_back({row.index(QString::fromLatin1(name)).value_or(-1)});
            });
        }
        R record{};
        std::size_t i = 0;
        R::columns(record, [&]<class T>(const char* name, T& field) {
            Column& column = columns_[i++];
            // A missing column reads as absent or fails, with the usual message.
            if (column.position < 0) {
                field = row.get<T>(QString::fromLatin1(name));
                return;
            }
            try {
                field = decode<T>(row, column);
            } catch (const DatabaseError& e) {
                throw DatabaseError::decoding(
                    QStringLiteral("column \"%1\": %2").arg(QString::fromLatin1(name), e.message()));
            }
        });
        return record;
    }

private:
    static constexpr qsizetype shortText = 32;
    static constexpr std::size_t recentTexts = 8;

    struct Column {
        int position = -1;
        std::vector<std::pair<QByteArray, QString>> recent{}; // UTF-8 and text of short values
        QHash<QByteArray, QStringList> lists{};
    };

    template <class T> T decode(const Row& row, Column& column) {
        const Row::Cell cell = row.cell(column.position);
        if constexpr (std::is_same_v<T, QString> || std::is_same_v<T, std::optional<QString>>) {
            if (cell.storageClass == StorageClass::text) {
                const QByteArrayView utf8 = cell.bytes();
                if (utf8.size() <= shortText) return recentText(column, utf8);
            }
        } else if constexpr (support::TextEnum<typename IsOptional<T>::Value>) {
            // The case's text, shared like other short texts, then the usual lookup.
            if (cell.storageClass == StorageClass::text) {
                const QByteArrayView utf8 = cell.bytes();
                if (utf8.size() <= shortText)
                    if (const auto value =
                            support::parseEnum<typename IsOptional<T>::Value>(recentText(column, utf8)))
                        return *value;
            }
        } else if constexpr (std::is_same_v<T, QStringList> ||
                             std::is_same_v<T, std::optional<QStringList>>) {
            if (cell.storageClass == StorageClass::text) {
                const QByteArray utf8 = cell.bytes().toByteArray();
                const auto known = column.lists.constFind(utf8);
                if (known != column.lists.cend()) return *known;
                const QStringList list = row.get<QStringList>(column.position);
                column.lists.insert(utf8, list);
                return list;
            }
        }
        return row.get<T>(cell, column.position);
    }

    static QString recentText(Column& column, QByteArrayView utf8) {
        for (const auto& [bytes, text] : column.recent)
            if (bytes.size() == utf8.size() && std::equal(bytes.cbegin(), bytes.cend(), utf8.begin()))
                return text;
        QString text = QString::fromUtf8(utf8);
        if (column.recent.size() < recentTexts) column.recent.emplace_back(utf8.toByteArray(), text);
        return text;
    }

    std::vector<Column> columns_;
};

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
    RecordReader<R> reader;
    QList<R> result;
    db.query(sql, arguments, [&](const Row& row) { result.append(reader.read(row)); });
    return result;
}

template <class R>
std::optional<R> fetchOne(Connection& db, const QString& sql, const Arguments& arguments = {}) {
    std::optional<R> result;
    RecordReader<R> reader;
    db.query(sql, arguments, [&](const Row& row) {
        if (!result) result = reader.read(row);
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
