#include "Sql/RecordCache.h"

#include "Sql/DatabaseQueue.h"

#include <gtest/gtest.h>

using namespace sql;

namespace {

struct Item {
    static constexpr const char* databaseTableName = "item";
    QUuid id;
    std::optional<QString> note;
    double amount = 0;

    static void columns(auto& self, auto&& column) {
        column("id", self.id);
        column("note", self.note);
        column("amount", self.amount);
    }
    bool operator==(const Item&) const = default;
};

// Rows 1 to 4 by `position`; ids X'..01' to X'..04'.
const char* const items = R"(
CREATE TABLE item (id, note, amount, position);
INSERT INTO item VALUES
    (X'00000000000000000000000000000001', 'Ärger', 1.5, 1),
    (X'00000000000000000000000000000002', NULL, 2, 2),
    (X'00000000000000000000000000000003', 'abc', 3, 3),
    (X'00000000000000000000000000000004', 'xyz', 4, 4);
)";

QUuid idOf(int n) {
    QByteArray bytes(16, '\0');
    bytes[15] = char(n);
    return QUuid::fromRfc4122(bytes);
}

// One row as read: its id (decoded independently of the record), the record or the error, and
// the record object the caller got.
struct Read {
    QByteArray id;
    QString outcome;
    const Item* object = nullptr;
};

QString describe(const Item& item) {
    return item.id.toString() + QLatin1Char('|') + (item.note ? *item.note : QStringLiteral("NULL")) +
           QLatin1Char('|') + QString::number(item.amount, 'g', 17);
}

std::vector<Read> readThrough(Connection& c, RecordCache<Item>& cache,
                              std::vector<std::shared_ptr<const Item>>& keep) {
    std::vector<Read> rows;
    RecordCache<Item>::Pass pass(cache);
    c.query(QStringLiteral("SELECT * FROM item ORDER BY position"), {}, [&](const Row& row) {
        Read read{row.bytes(0).toByteArray(), {}, nullptr};
        try {
            const std::shared_ptr<const Item> item = pass.read(row);
            read.outcome = describe(*item);
            read.object = item.get();
            keep.push_back(item);
        } catch (const DatabaseError& e) {
            read.outcome = QStringLiteral("error: ") + e.message();
        }
        rows.push_back(read);
    });
    return rows;
}

// The independent reading: every row decoded by name, nothing kept.
std::vector<QString> decodedFresh(Connection& c) {
    std::vector<QString> rows;
    c.query(QStringLiteral("SELECT * FROM item ORDER BY position"), {}, [&](const Row& row) {
        try {
            rows.push_back(describe(decodeRecord<Item>(row)));
        } catch (const DatabaseError& e) {
            rows.push_back(QStringLiteral("error: ") + e.message());
        }
    });
    return rows;
}

} // namespace

// A changed row is decoded again, however small the change (same length, same bytes in another
// storage class); the rows left alone are the records the pass before gave, in any order.
TEST(RecordCache, RereadsChangedRowsAndSharesTheOthers) {
    struct Case {
        const char* change;
        const char* script;
        std::vector<int> touched; // the rows that must not come from the cache
    };
    const Case cases[] = {
        {"nothing", "", {}},
        {"text of the same length", "UPDATE item SET note = 'abd' WHERE position = 3", {3}},
        {"text to NULL", "UPDATE item SET note = NULL WHERE position = 4", {4}},
        {"NULL to empty text", "UPDATE item SET note = '' WHERE position = 2", {2}},
        {"text to a blob of its bytes", "UPDATE item SET note = CAST(note AS BLOB) WHERE position = 3", {3}},
        {"integer to the equal real", "UPDATE item SET amount = 2.0 WHERE position = 2", {2}},
        {"real to text", "UPDATE item SET amount = '1.5' WHERE position = 1", {1}},
        {"text to a number of its digits",
         "UPDATE item SET note = '12' WHERE position = 4; "
         "UPDATE item SET note = 12 WHERE position = 4",
         {4}},
        {"another id", "UPDATE item SET id = X'00000000000000000000000000000009' WHERE position = 4", {4}},
        {"an id that is no id", "UPDATE item SET id = 'x' WHERE position = 1", {1}},
        {"rows in another order", "UPDATE item SET position = 5 - position", {}},
        {"a row gone", "DELETE FROM item WHERE position = 2", {}},
        {"a row added in between",
         "INSERT INTO item VALUES (X'00000000000000000000000000000005', 'neu', 5, 2.5)",
         {}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.change);
        auto db = DatabaseQueue::inMemory();
        db->write([](Connection& c) { c.executeScript(QString::fromUtf8(items)); });
        RecordCache<Item> cache;
        std::vector<std::shared_ptr<const Item>> keep;
        const std::vector<Read> before = db->read([&](Connection& c) { return readThrough(c, cache, keep); });
        if (*test.script) db->write([&](Connection& c) { c.executeScript(QString::fromUtf8(test.script)); });

        db->read([&](Connection& c) {
            const std::vector<Read> after = readThrough(c, cache, keep);
            const std::vector<QString> fresh = decodedFresh(c);
            ASSERT_EQ(after.size(), fresh.size());
            for (std::size_t i = 0; i < after.size(); ++i)
                EXPECT_EQ(after[i].outcome, fresh[i]) << "row " << i;
            // Rows that kept their id: changed ones decoded anew, the others the very objects of
            // the first read.
            for (const Read& row : after) {
                const auto earlier =
                    std::find_if(before.begin(), before.end(), [&](const Read& b) { return b.id == row.id; });
                if (earlier == before.end() || !row.object) continue;
                const bool touched = std::any_of(test.touched.begin(), test.touched.end(),
                                                 [&](int n) { return row.id == idOf(n).toRfc4122(); });
                if (touched)
                    EXPECT_NE(row.object, earlier->object) << row.outcome.toStdString();
                else
                    EXPECT_EQ(row.object, earlier->object) << row.outcome.toStdString();
            }
            // A third read of the same rows shares everything with the second.
            const std::vector<Read> again = readThrough(c, cache, keep);
            ASSERT_EQ(again.size(), after.size());
            for (std::size_t i = 0; i < again.size(); ++i) {
                EXPECT_EQ(again[i].outcome, after[i].outcome);
                if (again[i].id.size() == 16) {
                    EXPECT_EQ(again[i].object, after[i].object) << "row " << i;
                }
            }
        });
    }
}

// A read that leaves out rows (fewer rows, or an error) keeps only what it read; the rows come
// back decoded as they are.
TEST(RecordCache, APassThatStopsEarlyLeavesNoStaleRecords) {
    auto db = DatabaseQueue::inMemory();
    db->write([](Connection& c) { c.executeScript(QString::fromUtf8(items)); });
    RecordCache<Item> cache;
    std::vector<std::shared_ptr<const Item>> keep;
    db->read([&](Connection& c) {
        readThrough(c, cache, keep);
        RecordCache<Item>::Pass pass(cache);
        c.query(QStringLiteral("SELECT * FROM item WHERE position <= 2 ORDER BY position"), {},
                [&](const Row& row) { keep.push_back(pass.read(row)); });
    });
    db->write(
        [](Connection& c) { c.execute(QStringLiteral("UPDATE item SET note = 'uvw' WHERE position = 4")); });
    db->read([&](Connection& c) {
        const std::vector<Read> rows = readThrough(c, cache, keep);
        ASSERT_EQ(rows.size(), 4u);
        EXPECT_EQ(rows[3].outcome, decodedFresh(c)[3]);
        EXPECT_TRUE(rows[3].outcome.contains(QStringLiteral("uvw")));
    });
}

// The owner of a pass keeps every record the pass handed out for as long as it lives, also once
// the pass and the cache are gone, and lets them go with it: rows decoded on the first read, rows
// from the cache in line or not, rows decoded again, rows without an id.
TEST(RecordCache, OwnerHoldsEveryRecordHandedOutAndNothingLonger) {
    struct Case {
        const char* change;
        const char* script; // none: the pass under test is the first
    };
    const Case cases[] = {
        {"first read", nullptr},
        {"nothing changed", ""},
        {"one row changed", "UPDATE item SET note = 'neu' WHERE position = 3"},
        {"rows in another order", "UPDATE item SET position = 5 - position"},
        {"a row gone, one added",
         "DELETE FROM item WHERE position = 1; "
         "INSERT INTO item VALUES (X'00000000000000000000000000000005', 'neu', 5, 5)"},
        // An id stored as text decodes but is not the 16 bytes the cache knows rows by.
        {"a row without an id",
         "UPDATE item SET id = '00000000-0000-0000-0000-000000000002' WHERE position = 2"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.change);
        auto db = DatabaseQueue::inMemory();
        db->write([](Connection& c) { c.executeScript(QString::fromUtf8(items)); });
        auto cache = std::make_unique<RecordCache<Item>>();
        if (test.script) {
            std::vector<std::shared_ptr<const Item>> earlier;
            db->read([&](Connection& c) { readThrough(c, *cache, earlier); });
            if (*test.script)
                db->write([&](Connection& c) { c.executeScript(QString::fromUtf8(test.script)); });
        }
        std::vector<std::weak_ptr<const Item>> handedOut;
        std::shared_ptr<const void> owner;
        db->read([&](Connection& c) {
            RecordCache<Item>::Pass pass(*cache);
            c.query(QStringLiteral("SELECT * FROM item ORDER BY position"), {},
                    [&](const Row& row) { handedOut.emplace_back(pass.read(row)); });
            owner = pass.owner();
            EXPECT_EQ(pass.owner(), owner);
        });
        cache.reset();
        ASSERT_EQ(handedOut.size(), 4u);
        for (std::size_t i = 0; i < handedOut.size(); ++i)
            EXPECT_FALSE(handedOut[i].expired()) << "row " << i;
        owner.reset();
        for (std::size_t i = 0; i < handedOut.size(); ++i)
            EXPECT_TRUE(handedOut[i].expired()) << "row " << i;
    }
}
