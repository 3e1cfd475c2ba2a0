/*
 * Pins how C++ values are turned into SQLite values and back. Writing is checked by binding a
 * value and letting SQL report its text or storage class; reading is checked through readBack(),
 * which feeds the decoder SQL literals that the encoder itself need not produce. Most checks use a
 * fresh in-memory database, so they share no stored state. Values that do not fit their type must
 * fail with a DatabaseError instead of turning into a default.
 */
#include "Sql/DatabaseQueue.h"
#include "Sql/Record.h"

#include <QTimeZone>
#include <gtest/gtest.h>

using namespace sql;

namespace {

// The stored text of darkBlue differs from its C++ name, so the tests show that the two functions
// below decide what is stored.
enum class Colour { red, darkBlue };
QString toString(Colour c) {
    return c == Colour::red ? QStringLiteral("red") : QStringLiteral("dark-blue");
}
// The second parameter carries no data. It picks the overload by enumeration type, which a return
// type alone cannot do. An unknown text gives nullopt, which the codec reports as a DatabaseError.
std::optional<Colour> fromString(const QString& s, std::type_identity<Colour>) {
    if (s == QLatin1String("red")) return Colour::red;
    if (s == QLatin1String("dark-blue")) return Colour::darkBlue;
    return std::nullopt;
}

// Reads `literal` (an SQL expression, i.e. what another writer may have stored) as T.
template <class T> T readBack(const QString& literal) {
    auto db = DatabaseQueue::inMemory();
    // The literal is part of the SQL text, so nothing is encoded on the way and only decoding is
    // tested. A SELECT without FROM gives one row, so there is a value to dereference.
    return db->read([&](Connection& c) { return *c.fetchValue<T>(QStringLiteral("SELECT ") + literal); });
}

// No two bytes are equal, so a swapped byte order would show in the hex text.
const QUuid sampleId = QUuid::fromString(QStringLiteral("6f1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d"));

} // namespace

TEST(Codec, UuidIsStoredAsSixteenRawBytes) {
    auto db = DatabaseQueue::inMemory();
    const auto stored = db->read([&](Connection& c) {
        // hex() shows the bytes and typeof() the storage class. An id stored as its 36 characters
        // of text would give 72 digits and "text".
        return *c.fetchValue<QString>(QStringLiteral("SELECT hex(?) || '/' || typeof(?)"),
                                      args(sampleId, sampleId));
    });
    EXPECT_EQ(stored, QStringLiteral("6F1B2C3D4E5F4A6B8C7D9E0F1A2B3C4D/blob"));
}

TEST(Codec, UuidReadsFromBlobAndFromTextInEitherCase) {
    const QStringList forms = {
        QStringLiteral("X'6F1B2C3D4E5F4A6B8C7D9E0F1A2B3C4D'"),
        QStringLiteral("'6f1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d'"),
        QStringLiteral("'6F1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D'"),
    };
    for (const QString& form : forms)
        EXPECT_EQ(readBack<QUuid>(form), sampleId) << form.toStdString();
}

TEST(Codec, ValuesThatDoNotFitFailTheRead) {
    // In turn: a blob of 2 bytes instead of 16, text that is no id, a number, and NULL for a type
    // that is not optional.
    const QStringList badUuids = {QStringLiteral("X'0102'"), QStringLiteral("'not-a-uuid'"),
                                  QStringLiteral("42"), QStringLiteral("NULL")};
    for (const QString& form : badUuids)
        EXPECT_THROW(readBack<QUuid>(form), DatabaseError) << form.toStdString();
    EXPECT_THROW(readBack<QDateTime>(QStringLiteral("'yesterday'")), DatabaseError);
    EXPECT_THROW(readBack<Colour>(QStringLiteral("'blue'")), DatabaseError);
    // Enumeration texts are compared with their case: "red" is known, "RED" is not.
    EXPECT_THROW(readBack<Colour>(QStringLiteral("'RED'")), DatabaseError);
    // A valid JSON array, but its elements are numbers and not strings.
    EXPECT_THROW(readBack<QStringList>(QStringLiteral("'[1,2]'")), DatabaseError);
    // Text is not converted to a number, even when it looks like one.
    EXPECT_THROW(readBack<qint64>(QStringLiteral("'12'")), DatabaseError);
}

TEST(Codec, DatesWriteUtcMillisecondsAndReadEveryStoredForm) {
    const QDateTime date = QDateTime(QDate(2025, 3, 4), QTime(9, 5, 7, 120), Qt::UTC);
    auto db = DatabaseQueue::inMemory();
    const auto stored = db->read(
        [&](Connection& c) { return *c.fetchValue<QString>(QStringLiteral("SELECT ?"), args(date)); });
    EXPECT_EQ(stored, QStringLiteral("2025-03-04 09:05:07.120"));
    // The same instant from a zone that is not UTC.
    const QDateTime berlin = date.toTimeZone(QTimeZone("Europe/Berlin"));
    EXPECT_EQ(db->read([&](Connection& c) {
        return *c.fetchValue<QString>(QStringLiteral("SELECT ?"), args(berlin));
    }),
              stored);

    struct Case {
        const char* literal;
        QDateTime expected;
    };
    const QDateTime midnight(QDate(2025, 3, 4), QTime(0, 0), Qt::UTC);
    // A missing time means midnight and a missing zone means UTC. An offset is subtracted: 10:05
    // at +01:00 is 09:05 UTC. Numbers are seconds since 1970, with milliseconds in the fraction:
    // .12 is 120 ms.
    const Case cases[] = {
        {"'2025-03-04 09:05:07.120'", date},
        {"'2025-03-04T09:05:07.120'", date},
        {"'2025-03-04 10:05:07.120+01:00'", date},
        {"'2025-03-04 09:05:07.120Z'", date},
        {"'2025-03-04'", midnight},
        {"'2025-03-04 09:05'", midnight.addSecs(9 * 3600 + 5 * 60)},
        {"'2025-03-04 09:05:07'", midnight.addSecs(9 * 3600 + 5 * 60 + 7)},
        {"CAST('2025-03-04 09:05:07.120' AS BLOB)", date},
        {"1741079107", date.addMSecs(-120)},
        {"1741079107.12", date},
    };
    for (const Case& c : cases)
        EXPECT_EQ(readBack<QDateTime>(QString::fromLatin1(c.literal)), c.expected) << c.literal;
}

TEST(Codec, SubMillisecondPartsAreDropped) {
    // 120.9 ms must become 120; rounding would give 121.
    EXPECT_EQ(readBack<QDateTime>(QStringLiteral("'2025-03-04 09:05:07.1209'")),
              QDateTime(QDate(2025, 3, 4), QTime(9, 5, 7, 120), Qt::UTC));
}

TEST(Codec, BooleansListsAndEnumerations) {
    EXPECT_TRUE(readBack<bool>(QStringLiteral("7")));
    EXPECT_FALSE(readBack<bool>(QStringLiteral("0")));
    EXPECT_EQ(readBack<Colour>(QStringLiteral("'dark-blue'")), Colour::darkBlue);
    EXPECT_EQ(readBack<QStringList>(QStringLiteral("'[\"a\",\"b/c\"]'")),
              (QStringList{QStringLiteral("a"), QStringLiteral("b/c")}));
    // NULL is a value only for an optional; the plain QUuid above fails on it.
    EXPECT_EQ(readBack<std::optional<QString>>(QStringLiteral("NULL")), std::nullopt);
    EXPECT_EQ(readBack<double>(QStringLiteral("3")), 3.0);

    auto db = DatabaseQueue::inMemory();
    auto stored = [&](const Value& v) {
        return *db->read(
            [&](Connection& c) { return c.fetchValue<QString>(QStringLiteral("SELECT ?"), {v}); });
    };
    EXPECT_EQ(stored(encode(QStringList{})), QStringLiteral("[]"));
    // The JSON writer escapes the slash as \/, while the read above also accepts it unescaped.
    EXPECT_EQ(stored(encode(QStringList{QStringLiteral("a/b"), QStringLiteral("ä")})),
              QStringLiteral("[\"a\\/b\",\"ä\"]"));
    EXPECT_EQ(stored(encode(Colour::darkBlue)), QStringLiteral("dark-blue"));
    EXPECT_TRUE(isNull(encode(std::optional<QString>{})));
    EXPECT_EQ(std::get<qint64>(encode(true)), 1);
}

TEST(Codec, EmptyTextAndDataAreNotNull) {
    auto db = DatabaseQueue::inMemory();
    const auto types = db->read([](Connection& c) {
        // A default QByteArray is null in Qt's sense, and SQLite binds a null data pointer as
        // NULL, so the codec has to treat this case on its own.
        return *c.fetchValue<QString>(QStringLiteral("SELECT typeof(?) || ',' || typeof(?)"),
                                      args(QString(QLatin1String("")), QByteArray()));
    });
    EXPECT_EQ(types, QStringLiteral("text,blob"));
}

TEST(Codec, IdListsAreTheJsonArrayOfTheIdsTexts) {
    struct Case {
        QList<QUuid> ids;
        QString text;
    };
    // In the last case the first id is given in braces and partly in capitals and comes out plain
    // and in lower case. The third id equals it and is still written: order and duplicates are
    // kept.
    const QList<Case> cases{
        {{}, QStringLiteral("[]")},
        {{QUuid()}, QStringLiteral(R"(["00000000-0000-0000-0000-000000000000"])")},
        {{QUuid::fromString(QStringLiteral("{0123ABCD-4567-89EF-fedc-ba9876543210}")),
          QUuid::fromString(QStringLiteral("ffffffff-ffff-ffff-ffff-ffffffffffff")),
          QUuid::fromString(QStringLiteral("0123abcd-4567-89ef-fedc-ba9876543210"))},
         QStringLiteral(R"(["0123abcd-4567-89ef-fedc-ba9876543210","ffffffff-ffff-ffff-ffff-ffffffffffff",)"
                        R"("0123abcd-4567-89ef-fedc-ba9876543210"])")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::get<QString>(uuidList(c.ids)), c.text);
}

TEST(Codec, IdListsBindAsOneArgumentOfAnyLength) {
    auto db = DatabaseQueue::inMemory();
    QList<QUuid> ids;
    // More ids than SQLite's default limit of 32766 bound parameters, so one placeholder per id
    // would fail.
    for (int i = 0; i < 40000; ++i)
        ids.append(QUuid::createUuid());
    db->write([&](Connection& c) {
        c.execute(QStringLiteral("CREATE TABLE t (id BLOB PRIMARY KEY)"));
        // Every seventh id, up to index 693: the matches are spread over the front of the list.
        for (int i = 0; i < 100; ++i)
            c.execute(QStringLiteral("INSERT INTO t VALUES (?)"), args(ids[i * 7]));
        // A row whose id is not in the list; a filter that lets everything through would count
        // 101.
        c.execute(QStringLiteral("INSERT INTO t VALUES (?)"), args(QUuid::createUuid()));
    });
    const auto found = db->read([&](Connection& c) {
        // json_each() turns the one text argument into a row per id. uuid_blob() is needed because
        // the column holds blobs, and in SQLite a text never equals a blob.
        return *c.fetchValue<qint64>(
            QStringLiteral("SELECT count(*) FROM t WHERE id IN (SELECT uuid_blob(value) FROM json_each(?))"),
            {uuidList(ids)});
    });
    EXPECT_EQ(found, 100);
}
