#include "Sql/Record.h"

#include "Sql/DatabaseQueue.h"

#include <QTimeZone>
#include <gtest/gtest.h>

using namespace sql;

namespace {

struct Note {
    static constexpr const char* databaseTableName = "note";
    QUuid id;
    QString text;
    std::optional<QDateTime> editedAt;
    QStringList tags;
    bool pinned = false;

    static void columns(auto& self, auto&& column) {
        column("id", self.id);
        column("text", self.text);
        column("editedAt", self.editedAt);
        column("tags", self.tags);
        column("pinned", self.pinned);
    }
    bool operator==(const Note&) const = default;
};

std::shared_ptr<DatabaseQueue> makeDatabase() {
    auto db = DatabaseQueue::inMemory();
    db->write([](Connection& c) {
        c.executeScript(QStringLiteral(
            "CREATE TABLE note (id TEXT PRIMARY KEY NOT NULL, text TEXT NOT NULL, editedAt DATETIME,"
            " tags TEXT NOT NULL DEFAULT '[]', pinned BOOLEAN NOT NULL DEFAULT 0, extra TEXT);"));
    });
    return db;
}

} // namespace

TEST(Record, RoundTripsByColumnNameAndIgnoresUnknownColumns) {
    auto db = makeDatabase();
    Note note{QUuid::createUuid(),
              QStringLiteral("Hallo"),
              QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5, 6), Qt::UTC),
              {QStringLiteral("x")},
              true};
    db->write([&](Connection& c) { insert(c, note); });
    const auto rows = db->read([](Connection& c) {
        // Columns in another order, plus one the record does not know.
        return fetchAll<Note>(c, QStringLiteral("SELECT extra, pinned, tags, editedAt, text, id FROM note"));
    });
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first(), note);
}

TEST(Record, WritingAWholeRecordClearsWhatItLeavesAbsent) {
    auto db = makeDatabase();
    Note note{QUuid::createUuid(), QStringLiteral("a"), QDateTime::currentDateTimeUtc(), {}, false};
    db->write([&](Connection& c) { insert(c, note); });
    note.editedAt.reset();
    note.text = QStringLiteral("b");
    const bool updated = db->write([&](Connection& c) { return update(c, note); });
    EXPECT_TRUE(updated);
    const auto stored = db->read([&](Connection& c) {
        return *c.fetchValue<QString>(
            QStringLiteral("SELECT text || '|' || ifnull(editedAt, 'NULL') || '|' || tags FROM note"));
    });
    EXPECT_EQ(stored, QStringLiteral("b|NULL|[]"));
}

TEST(Record, UpdateOfAMissingRowReportsItAndSaveInserts) {
    auto db = makeDatabase();
    Note note{QUuid::createUuid(), QStringLiteral("a"), std::nullopt, {}, false};
    EXPECT_FALSE(db->write([&](Connection& c) { return update(c, note); }));
    db->write([&](Connection& c) { save(c, note); });
    note.text = QStringLiteral("b");
    db->write([&](Connection& c) { save(c, note); });
    const auto all = db->read([](Connection& c) { return fetchAllOf<Note>(c); });
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all.first().text, QStringLiteral("b"));
    EXPECT_TRUE(db->write([&](Connection& c) { return deleteRecord(c, note); }));
    EXPECT_TRUE(db->read([](Connection& c) { return fetchAllOf<Note>(c); }).isEmpty());
}

TEST(Record, AMissingRequiredColumnFailsAndAMissingOptionalOneIsAbsent) {
    auto db = makeDatabase();
    db->write([](Connection& c) {
        c.execute(QStringLiteral("INSERT INTO note (id, text) VALUES (?, 'x')"), args(QUuid::createUuid()));
    });
    const auto partial = db->read([](Connection& c) {
        return fetchOne<Note>(c, QStringLiteral("SELECT id, text, tags, pinned FROM note"));
    });
    ASSERT_TRUE(partial);
    EXPECT_FALSE(partial->editedAt);
    EXPECT_THROW(db->read([](Connection& c) {
        return fetchOne<Note>(c, QStringLiteral("SELECT id, tags FROM note"));
    }),
                 DatabaseError);
}
