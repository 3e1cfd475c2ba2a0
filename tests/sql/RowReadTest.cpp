#include "Sql/DatabaseQueue.h"
#include "Sql/Record.h"

#include <gtest/gtest.h>

using namespace sql;

namespace {

enum class Shade { light, dark };
QString toString(Shade s) {
    return s == Shade::light ? QStringLiteral("light") : QStringLiteral("dark");
}
std::optional<Shade> fromString(const QString& s, std::type_identity<Shade>) {
    if (s == QLatin1String("light")) return Shade::light;
    if (s == QLatin1String("dark")) return Shade::dark;
    return std::nullopt;
}

// What another writer may have stored: every storage class, the usual forms and near misses.
const QStringList storedValues = {
    QStringLiteral("NULL"),
    QStringLiteral("0"),
    QStringLiteral("-7"),
    QStringLiteral("9223372036854775807"),
    QStringLiteral("2.5"),
    QStringLiteral("3.0"),
    QStringLiteral("1741079107.12"),
    QStringLiteral("''"),
    QStringLiteral("'12'"),
    QStringLiteral("'dark'"),
    QStringLiteral("'Ärger mit Übergrößen'"),
    QStringLiteral("CAST(X'FF41C0AF' AS TEXT)"), // not UTF-8
    QStringLiteral("CAST(X'F09F9880' AS TEXT)"), // outside the BMP
    QStringLiteral("X''"),
    QStringLiteral("X'00FF'"),
    QStringLiteral("X'6F1B2C3D4E5F4A6B8C7D9E0F1A2B3C4D'"),
    QStringLiteral("X'6F1B2C3D4E5F4A6B8C7D9E0F1A2B3C'"),
    QStringLiteral("'6f1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d'"),
    QStringLiteral("'2025-03-04 09:05:07.120'"),
    QStringLiteral("'2024-02-29 23:59:59.999'"),
    QStringLiteral("'0001-01-01 00:00:00.000'"),
    QStringLiteral("'0000-01-01 00:00:00.000'"),
    QStringLiteral("'2023-02-29 10:00:00.000'"),
    QStringLiteral("'2025-03-04 24:00:00.000'"),
    QStringLiteral("'2025-03-04 12:60:00.000'"),
    QStringLiteral("'2025-03-04 12:00:60.000'"),
    QStringLiteral("'2025-03-04 09:05:07.12'"),
    QStringLiteral("'2025-03-04T09:05:07.120'"),
    QStringLiteral("'2025-03-04 09:05:07.120Z'"),
    QStringLiteral("'2025-03-04 09:05:07.120+01:00'"),
    QStringLiteral("'２025-03-04 09:05:07.120'"),
    QStringLiteral("CAST('2025-03-04 09:05:07.120' AS BLOB)"),
};

// The value or the error message, and for dates also their kind of time zone (Qt::TimeSpec), so that "equal" means
// the same in every respect a caller can see.
template <class T> QString outcome(const std::function<T()>& read) {
    try {
        const T value = read();
        if constexpr (std::is_same_v<T, QDateTime>)
            return value.toString(Qt::ISODateWithMs) + QString::number(int(value.timeSpec()));
        else if constexpr (std::is_same_v<T, std::optional<QDateTime>>)
            return value ? value->toString(Qt::ISODateWithMs) + QString::number(int(value->timeSpec()))
                         : QStringLiteral("none");
        else if constexpr (std::is_same_v<T, QUuid>)
            return value.toString();
        else if constexpr (std::is_same_v<T, std::optional<QUuid>>)
            return value ? value->toString() : QStringLiteral("none");
        else if constexpr (std::is_same_v<T, QString>)
            return QStringLiteral("\"") + value + QStringLiteral("\"") + QString::number(value.size());
        else if constexpr (std::is_same_v<T, std::optional<QString>>)
            return value ? QStringLiteral("\"") + *value + QStringLiteral("\"") : QStringLiteral("none");
        else if constexpr (std::is_same_v<T, double>)
            return QString::number(value, 'g', 17);
        else if constexpr (std::is_same_v<T, Shade>)
            return toString(value);
        else
            return QString::number(value);
    } catch (const DatabaseError& e) {
        return QStringLiteral("error: ") + e.message();
    }
}

// The row's own read against the general decoder of the value it holds.
template <class T> void expectSameAsGeneralDecoder(Connection& c, const QString& literal, const char* type) {
    c.query(QStringLiteral("SELECT ") + literal, {}, [&](const Row& row) {
        EXPECT_EQ(outcome<T>([&] { return row.get<T>(0); }).toStdString(),
                  outcome<T>([&] { return Codec<T>::decode(row.value(0)); }).toStdString())
            << literal.toStdString() << " as " << type;
    });
}

} // namespace

TEST(RowRead, TypedReadsGiveWhatTheGeneralDecoderGives) {
    auto db = DatabaseQueue::inMemory();
    db->read([](Connection& c) {
        for (const QString& literal : storedValues) {
            expectSameAsGeneralDecoder<qint64>(c, literal, "integer");
            expectSameAsGeneralDecoder<int>(c, literal, "int");
            expectSameAsGeneralDecoder<bool>(c, literal, "Boolean");
            expectSameAsGeneralDecoder<double>(c, literal, "double");
            expectSameAsGeneralDecoder<QString>(c, literal, "text");
            expectSameAsGeneralDecoder<std::optional<QString>>(c, literal, "optional text");
            expectSameAsGeneralDecoder<QUuid>(c, literal, "id");
            expectSameAsGeneralDecoder<std::optional<QUuid>>(c, literal, "optional id");
            expectSameAsGeneralDecoder<QDateTime>(c, literal, "date");
            expectSameAsGeneralDecoder<std::optional<QDateTime>>(c, literal, "optional date");
            expectSameAsGeneralDecoder<Shade>(c, literal, "enumeration");
        }
    });
}

// A column is taken from SQLite once per row: each row's cells are its own (the general
// decoder, which asks SQLite itself, is the oracle), and a statement SQLite prepared anew after
// the schema changed brings its new column.
TEST(RowRead, EachRowReadsItsOwnColumnsAlsoAfterTheSchemaChanged) {
    auto db = DatabaseQueue::inMemory();
    db->write([](Connection& c) {
        c.executeScript(QStringLiteral("CREATE TABLE t (a, b);"
                                       "INSERT INTO t VALUES (1, 'eins');"
                                       "INSERT INTO t VALUES ('zwei', X'0102');"
                                       "INSERT INTO t VALUES (NULL, 3.5);"
                                       "INSERT INTO t VALUES (X'', '');"));
    });
    const auto readAll = [&](int columns) {
        int rows = 0;
        db->read([&](Connection& c) {
            c.query(QStringLiteral("SELECT * FROM t ORDER BY rowid"), {}, [&](const Row& row) {
                ASSERT_EQ(row.count(), columns);
                for (int i = 0; i < columns; ++i) {
                    const Value general = row.value(i);
                    EXPECT_EQ(outcome<std::optional<QString>>([&] { return row.get<std::optional<QString>>(i); }),
                              outcome<std::optional<QString>>(
                                  [&] { return Codec<std::optional<QString>>::decode(general); }))
                        << "row " << rows << " column " << i;
                    const auto* blob = std::get_if<QByteArray>(&general);
                    const auto* text = std::get_if<QString>(&general);
                    if (blob) {
                        EXPECT_EQ(row.bytes(i), QByteArrayView(*blob)) << "row " << rows;
                    }
                    if (text) {
                        EXPECT_EQ(row.bytes(i), QByteArrayView(text->toUtf8())) << "row " << rows;
                    }
                    EXPECT_EQ(row.storageClass(i) == StorageClass::null, std::holds_alternative<std::monostate>(general))
                        << "row " << rows << " column " << i;
                }
                ++rows;
            });
        });
        return rows;
    };
    EXPECT_EQ(readAll(2), 4);
    db->write([](Connection& c) {
        c.execute(QStringLiteral("ALTER TABLE t ADD COLUMN c DEFAULT 'neu'"));
        c.execute(QStringLiteral("UPDATE t SET c = 'drei' WHERE rowid = 3"));
    });
    EXPECT_EQ(readAll(3), 4);
    db->read([](Connection& c) {
        QStringList added;
        c.query(QStringLiteral("SELECT * FROM t ORDER BY rowid"), {},
                [&](const Row& row) { added << row.get<QString>(2); });
        EXPECT_EQ(added, QStringList({"neu", "neu", "drei", "neu"}));
    });
}

TEST(RowRead, AColumnTheRowLacksFailsAsBefore) {
    auto db = DatabaseQueue::inMemory();
    db->read([](Connection& c) {
        c.query(QStringLiteral("SELECT 1"), {}, [](const Row& row) {
            EXPECT_THROW(row.get<qint64>(1), DatabaseError);
            EXPECT_THROW(row.get<std::optional<QString>>(-1), DatabaseError);
            EXPECT_EQ(row.storageClass(1), StorageClass::none);
        });
    });
}

namespace {

struct Entry {
    static constexpr const char* databaseTableName = "entry";
    QString kind;
    std::optional<QString> label;
    QString text;
    QStringList tags;
    Shade shade = Shade::light;
    std::optional<Shade> border;

    static void columns(auto& self, auto&& column) {
        column("kind", self.kind);
        column("label", self.label);
        column("text", self.text);
        column("tags", self.tags);
        column("shade", self.shade);
        column("border", self.border);
    }
    bool operator==(const Entry&) const = default;
};

} // namespace

// Rows whose short texts, lists and cases repeat from row to row, alternate, or change in length
// only: the reader that shares them must read each row as decodeRecord does, errors included.
TEST(RowRead, RecordReaderReadsEveryRowAsDecodeRecordDoes) {
    auto db = DatabaseQueue::inMemory();
    db->write([](Connection& c) {
        const QString long40(40, QLatin1Char('z'));
        c.executeScript(
            QStringLiteral("CREATE TABLE entry (kind, label, text, tags, shade, border);"
                           "INSERT INTO entry VALUES ('mic', NULL, 'a', '[]', 'dark', NULL);"
                           "INSERT INTO entry VALUES ('mic', 'x', 'b', '[\"a\"]', 'dark', 'light');"
                           "INSERT INTO entry VALUES ('system', 'x', 'c', '[\"a\"]', 'light', 'light');"
                           "INSERT INTO entry VALUES ('mic', 'xx', 'a', '[\"a\",\"b\"]', 'dark', NULL);"
                           "INSERT INTO entry VALUES ('mi', X'78', 'Ärger', '[]', 'light', 'dark');"
                           "INSERT INTO entry VALUES ('micä', 'x', '%1', '[\"a\"]', 'dark', 'dark');"
                           "INSERT INTO entry VALUES ('', '', '', '[]', 'light', NULL);"
                           "INSERT INTO entry VALUES ('mic', 7, 'd', '[]', 'dark', NULL);")
                .arg(long40));
    });
    // The record, or the error that ends the read.
    const auto outcomeOf =
        [](const std::function<Entry()>& read) -> std::pair<std::optional<Entry>, QString> {
        try {
            return {read(), QString()};
        } catch (const DatabaseError& e) {
            return {std::nullopt, e.message()};
        }
    };
    const auto compareAll = [&] {
        db->read([&](Connection& c) {
            RecordReader<Entry> reader;
            int rows = 0;
            c.query(QStringLiteral("SELECT * FROM entry ORDER BY rowid"), {}, [&](const Row& row) {
                EXPECT_EQ(outcomeOf([&] { return reader.read(row); }),
                          outcomeOf([&] { return decodeRecord<Entry>(row); }))
                    << "row " << rows;
                ++rows;
            });
            EXPECT_EQ(rows, 8);
        });
    };
    compareAll();
    // A case no longer known, after rows that held it as a known one.
    db->write([](Connection& c) {
        c.execute(QStringLiteral("UPDATE entry SET shade = 'darker' WHERE rowid = 5"));
    });
    compareAll();
}

// A read that stops early ends its statement: the same text runs again from the first row, and
// SQLite itself (which refuses to drop a table a statement is still reading) sees nothing pending.
TEST(RowRead, QueryWhileEndsTheStatementAfterTheRowThatStopsIt) {
    auto db = DatabaseQueue::inMemory();
    db->write([](Connection& c) {
        c.executeScript(QStringLiteral("CREATE TABLE n (v); INSERT INTO n VALUES (1), (2), (3), (4), (5);"));
        const QString select = QStringLiteral("SELECT v FROM n ORDER BY v");
        for (int round = 0; round < 2; ++round) {
            QList<qint64> seen;
            c.queryWhile(select, {}, [&seen](const Row& row) {
                seen.append(row.get<qint64>(0));
                return seen.size() < 2;
            });
            EXPECT_EQ(seen, (QList<qint64>{1, 2}));
        }
        EXPECT_EQ(c.fetchColumn<qint64>(select), (QList<qint64>{1, 2, 3, 4, 5}));
        c.queryWhile(select, {}, [](const Row&) { return false; });
        EXPECT_NO_THROW(c.execute(QStringLiteral("DROP TABLE n")));
    });
}
