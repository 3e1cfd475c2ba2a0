#include "LibraryFixtures.h"
#include "Sql/Migrator.h"
#include "Storage/Database/AppDatabase.h"
#include "TestSupport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <gtest/gtest.h>

using fixtures::script;
using storage::AppDatabase;

namespace {

// The schema as Python's own sqlite3 module sees the file (tests/storage/library_schema.py).
QJsonObject describe(const QString& path) {
    const testsupport::ProcessResult result = testsupport::run(
        testsupport::python(), {QStringLiteral(VESKARA_TEST_SOURCE_DIR "/storage/library_schema.py"), path,
                                QString::fromLatin1(sql::Migrator::tableName)});
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(result.out, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << result.out.toStdString();
    return document.object();
}

// The schema written down by hand from the documented tables.
QJsonObject documentedSchema() {
    QFile file(QStringLiteral(VESKARA_TEST_SOURCE_DIR "/storage/library_schema.json"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    return document.object();
}

std::string text(const QJsonValue& value) {
    if (value.isUndefined()) return "<missing>";
    return QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).toStdString();
}

// Compares object by object, so a failure names the table and the part of it that differs.
void expectSame(const QJsonValue& actual, const QJsonValue& expected, const QString& where) {
    if (!actual.isObject() || !expected.isObject()) {
        EXPECT_EQ(text(actual), text(expected)) << where.toStdString();
        return;
    }
    const QJsonObject a = actual.toObject();
    const QJsonObject e = expected.toObject();
    QSet<QString> keys;
    for (const QString& key : a.keys())
        keys.insert(key);
    for (const QString& key : e.keys())
        keys.insert(key);
    for (const QString& key : keys)
        expectSame(a.value(key), e.value(key), where + QLatin1Char('/') + key);
}

// An index's key columns as the description writes them, and whether it covers only some rows.
struct IndexKeys {
    QStringList columns;
    bool partial = false;
    bool unique = false;
};
IndexKeys indexKeys(QString text) {
    IndexKeys keys;
    keys.unique = text.startsWith(QLatin1String("UNIQUE "));
    const qsizetype open = text.indexOf(QLatin1Char('('));
    const qsizetype close = text.indexOf(QLatin1Char(')'), open);
    for (const QString& column : text.mid(open + 1, close - open - 1).split(QLatin1Char(',')))
        keys.columns.append(column.trimmed());
    keys.partial = text.mid(close).contains(QLatin1String(" WHERE "));
    return keys;
}

} // namespace

TEST(SchemaTest, NewLibraryHasExactlyTheDocumentedSchema) {
    testsupport::TempDir dir;
    const QString path = dir.file(QStringLiteral("library/veskara.sqlite"));
    AppDatabase::open(path);

    expectSame(describe(path), documentedSchema(), QString());
}

TEST(SchemaTest, FullTextIndexesFollowEveryChangeOfTheirContentTables) {
    testsupport::TempDir dir;
    const QString path = dir.file(QStringLiteral("veskara.sqlite"));
    {
        auto database = AppDatabase::open(path);
        database->writer().write([](sql::Connection& c) {
            script(c, QStringLiteral(R"(
INSERT INTO meeting (id, title, startedAt, status, notes, summaryMarkdown)
VALUES (#1, 'Über die Straße', '2025-03-04 09:05:07.120', 'done', 'Budget', NULL),
       (#2, 'Planung', '2025-03-05 10:00:00.000', 'done', 'Entwurf', 'Kurzfassung'),
       (#3, 'Rückblick', '2025-03-06 10:00:00.000', 'done', '', NULL);
INSERT INTO segment (id, meetingId, trackKind, startMs, endMs, text, source)
VALUES (#11, #1, 'mic', 0, 900, 'Erste Fassung', 'live'),
       (#12, #2, 'mic', 0, 900, 'Zweiter Satz', 'live'),
       (#13, #3, 'mic', 0, 900, 'Dritter Satz', 'live');
)"));
        });
        database->writer().write([](sql::Connection& c) {
            script(c, QStringLiteral(R"(
UPDATE segment SET text = 'Neue Fassung' WHERE id = #11;
UPDATE meeting SET notes = 'Haushalt', summaryMarkdown = 'Ergebnis' WHERE id = #1;
UPDATE meeting SET deletedAt = '2025-03-07 08:00:00.000' WHERE id = #2;
DELETE FROM segment WHERE id = #12;
DELETE FROM meeting WHERE id = #3;
)"));
        });

        const auto matches = [&](const char* table, const char* query) {
            return database->writer().read([&](sql::Connection& c) {
                return c.fetchColumn<qint64>(
                    QStringLiteral("SELECT rowid FROM \"%1\" WHERE \"%1\" MATCH ? ORDER BY rowid")
                        .arg(QLatin1String(table)),
                    sql::args(QString::fromUtf8(query)));
            });
        };
        const auto rowidOf = [&](const char* table, int n) {
            return database->writer().read([&](sql::Connection& c) {
                return *c.fetchValue<qint64>(
                    QStringLiteral("SELECT rowid FROM \"%1\" WHERE id = ?").arg(QLatin1String(table)),
                    sql::args(fixtures::id(n)));
            });
        };

        // unicode61 folds case and drops diacritics: "uber" finds "Über".
        EXPECT_EQ(matches("meetingSearch", "uber"), QList<qint64>{rowidOf("meeting", 1)});
        EXPECT_EQ(matches("meetingSearch", "haushalt"), QList<qint64>{rowidOf("meeting", 1)});
        EXPECT_EQ(matches("meetingSearch", "ergebnis"), QList<qint64>{rowidOf("meeting", 1)});
        EXPECT_EQ(matches("meetingSearch", "budget"), QList<qint64>{});
        EXPECT_EQ(matches("meetingSearch", "kurzfassung"), QList<qint64>{rowidOf("meeting", 2)});
        EXPECT_EQ(matches("meetingSearch", "ruckblick"), QList<qint64>{});
        EXPECT_EQ(matches("segmentSearch", "fassung"), QList<qint64>{rowidOf("segment", 11)});
        EXPECT_EQ(matches("segmentSearch", "erste"), QList<qint64>{});
        EXPECT_EQ(matches("segmentSearch", "satz"), QList<qint64>{});
    }

    // The independent check compares each index with its content table row by row.
    const QJsonObject integrity =
        describe(dir.file(QStringLiteral("veskara.sqlite"))).value(QStringLiteral("ftsIntegrity")).toObject();
    EXPECT_EQ(integrity.value(QStringLiteral("meetingSearch")).toString(), QStringLiteral("ok"));
    EXPECT_EQ(integrity.value(QStringLiteral("segmentSearch")).toString(), QStringLiteral("ok"));
}

// Each write updates every index of its table: one that only repeats the start of another serves
// no lookup the longer one does not, save the row order (an index sorts by its columns, then the
// row). The segments' meeting index is kept for that: the search map reads each meeting's first
// and last segment row.
TEST(SchemaTest, NoIndexRepeatsTheFirstColumnsOfAnother) {
    testsupport::TempDir dir;
    const QString path = dir.file(QStringLiteral("veskara.sqlite"));
    AppDatabase::open(path);
    const QSet<QString> forRowOrder{QStringLiteral("index_segment_on_meetingId")};
    const QJsonObject tables = describe(path).value(QStringLiteral("tables")).toObject();
    ASSERT_FALSE(tables.isEmpty());
    for (auto table = tables.begin(); table != tables.end(); ++table) {
        const QJsonObject indexes = table.value().toObject().value(QStringLiteral("indexes")).toObject();
        for (auto shorter = indexes.begin(); shorter != indexes.end(); ++shorter) {
            const IndexKeys a = indexKeys(shorter.value().toString());
            if (a.unique || a.partial) continue; // a constraint, or rows the other does not cover
            if (forRowOrder.contains(shorter.key())) continue;
            for (auto longer = indexes.begin(); longer != indexes.end(); ++longer) {
                const IndexKeys b = indexKeys(longer.value().toString());
                if (longer == shorter || b.partial || b.columns.size() < a.columns.size()) continue;
                EXPECT_NE(b.columns.mid(0, a.columns.size()), a.columns)
                    << table.key().toStdString() << ": " << shorter.key().toStdString() << " repeats "
                    << longer.key().toStdString();
            }
        }
    }
}

// Deleting a meeting, a speaker or a contact finds the rows that refer to it through an index
// whose first column is the referring one; without one every delete reads the whole table (the
// segments: the whole transcript library). Areas and templates are few and rarely deleted.
TEST(SchemaTest, EveryReferenceIsFollowedThroughAnIndex) {
    testsupport::TempDir dir;
    const QString path = dir.file(QStringLiteral("veskara.sqlite"));
    AppDatabase::open(path);
    const QSet<QString> scanned{QStringLiteral("meeting.areaId"), QStringLiteral("scopeTemplate.templateId")};
    const QJsonObject tables = describe(path).value(QStringLiteral("tables")).toObject();
    int references = 0;
    for (auto table = tables.begin(); table != tables.end(); ++table) {
        const QJsonObject description = table.value().toObject();
        const QJsonObject indexes = description.value(QStringLiteral("indexes")).toObject();
        for (const QString& columns : description.value(QStringLiteral("foreignKeys")).toObject().keys()) {
            if (scanned.contains(table.key() + QLatin1Char('.') + columns)) continue;
            ++references;
            const QStringList referring = columns.split(QStringLiteral(", "));
            bool served = false;
            for (const QJsonValue& index : indexes) {
                const IndexKeys keys = indexKeys(index.toString());
                served = served || (!keys.partial && keys.columns.mid(0, referring.size()) == referring);
            }
            EXPECT_TRUE(served) << table.key().toStdString() << "." << columns.toStdString();
        }
    }
    EXPECT_GT(references, 10);
}
