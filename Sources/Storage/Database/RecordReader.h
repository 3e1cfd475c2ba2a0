#pragma once

#include "Sql/Record.h"

#include <QHash>
#include <QStringList>
#include <optional>
#include <vector>

namespace storage {

// Decodes the rows of one statement into records the way sql::decodeRecord does, but finds
// each column's position once for the statement instead of by name on every row, and parses
// each distinct JSON list text once. For reads of thousands of rows (lists, long transcripts).
// Use one reader per statement.
template <class R> class RecordReader {
public:
    R read(const sql::Row& row) {
        if (!positions_) {
            positions_.emplace();
            R probe{};
            R::columns(probe, [&]<class T>(const char* name, T&) {
                positions_->push_back(row.index(QString::fromLatin1(name)));
            });
        }
        R record{};
        std::size_t i = 0;
        R::columns(record, [&]<class T>(const char* name, T& field) {
            const std::optional<int> position = (*positions_)[i++];
            // A missing column reads as absent or fails, with the usual message.
            if (!position) {
                field = row.get<T>(QString::fromLatin1(name));
                return;
            }
            try {
                field = decode<T>(row, *position);
            } catch (const sql::DatabaseError& e) {
                throw sql::DatabaseError::decoding(
                    QStringLiteral("column \"%1\": %2").arg(QString::fromLatin1(name), e.message()));
            }
        });
        return record;
    }

private:
    template <class T> T decode(const sql::Row& row, int position) {
        if constexpr (std::is_same_v<T, QStringList>) {
            const sql::Value value = row.value(position);
            if (const QString* text = std::get_if<QString>(&value)) {
                const auto known = lists_.constFind(*text);
                if (known != lists_.cend()) return *known;
                QStringList list = sql::Codec<QStringList>::decode(value);
                lists_.insert(*text, list);
                return list;
            }
            return sql::Codec<QStringList>::decode(value);
        } else {
            return row.get<T>(position);
        }
    }

    std::optional<std::vector<std::optional<int>>> positions_;
    QHash<QString, QStringList> lists_;
};

// sql::fetchAll through a RecordReader.
template <class R>
QList<R> fetchRecords(sql::Connection& db, const QString& sql, const sql::Arguments& arguments = {}) {
    RecordReader<R> reader;
    QList<R> result;
    db.query(sql, arguments, [&](const sql::Row& row) { result.append(reader.read(row)); });
    return result;
}

} // namespace storage
