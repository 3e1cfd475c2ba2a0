#include "Storage/Database/LibraryCollation.h"

#include "Sql/Connection.h"
#include "Storage/Database/AppDatabase.h"
#include "TestSupport.h"

#include <QLocale>
#include <clocale>
#include <gtest/gtest.h>

using storage::LibraryCollation::compare;

namespace {

int sign(int v) {
    return (v > 0) - (v < 0);
}

} // namespace

// Case never matters, accents do, and German rules order umlauts with their base letter.
TEST(LibraryCollation, ComparesCaseInsensitivelyByGermanRules) {
    struct Case {
        const char* a;
        const char* b;
        int expected;
    };
    const Case cases[] = {
        {"über", "Über", 0},    {"PROJEKT", "projekt", 0}, {"uber", "über", -1},     {"Äpfel", "Birne", -1},
        {"apfel", "Birne", -1}, {"Zebra", "äsen", 1},      {"Ölsardine", "Opa", -1}, {"a", "", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sign(compare(QString::fromUtf8(c.a), QString::fromUtf8(c.b))), c.expected)
            << c.a << " / " << c.b;
}

// Two programs with different locales must agree, or the unique index of tag names breaks.
TEST(LibraryCollation, DoesNotFollowTheProcessLocale) {
    const int before = compare(QStringLiteral("Zebra"), QStringLiteral("Öl"));
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Swedish, QLocale::Sweden)); // Swedish sorts Ö after Z
    std::setlocale(LC_COLLATE, "sv_SE.UTF-8");
    const int after = compare(QStringLiteral("Zebra"), QStringLiteral("Öl"));
    QLocale::setDefault(saved);
    std::setlocale(LC_COLLATE, "C");
    EXPECT_EQ(sign(before), 1);
    EXPECT_EQ(sign(after), sign(before));
}

// The rules are loaded when a statement first needs them: on a connection that has only opened
// the file, ordering and the unique index still follow them.
TEST(LibraryCollation, IsThereWhenAStatementFirstNeedsIt) {
    const testsupport::TempDir folder;
    const QString path = folder.file(QStringLiteral("library.sqlite"));
    storage::AppDatabase::open(path)->writer().write([](sql::Connection& c) {
        c.executeScript(
            QStringLiteral("INSERT INTO tag (id, name, colorIndex) VALUES (X'01', 'zebra', 0);"
                           "INSERT INTO tag (id, name, colorIndex) VALUES (X'02', '\u00c4rger', 0);"));
    });
    const QStringList names = storage::AppDatabase::openReadOnly(path)->writer().read([](sql::Connection& c) {
        return c.fetchColumn<QString>(QStringLiteral("SELECT name FROM tag ORDER BY name"));
    });
    EXPECT_EQ(names, (QStringList{QStringLiteral("\u00c4rger"), QStringLiteral("zebra")}));
    const auto database = storage::AppDatabase::open(path);
    EXPECT_THROW(database->writer().write([](sql::Connection& c) {
        c.execute(QStringLiteral("INSERT INTO tag (id, name, colorIndex) VALUES (X'03', 'ZEBRA', 0)"));
    }),
                 sql::DatabaseError);
}
