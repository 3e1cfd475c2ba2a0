#include "Storage/People/TaskRecords.h"

#include "LibraryFixtures.h"
#include "Sql/Record.h"
#include "Storage/Database/AppDatabase.h"
#include "TestSupport.h"

#include <functional>
#include <gtest/gtest.h>

using fixtures::id;
using storage::ActionItem;
using storage::AppDatabase;
using storage::Decision;
using storage::DeletedTask;
using storage::DictionaryTerm;
using storage::DismissedTask;
using storage::SummaryVersion;

namespace {

// #1 a contact, #2 a meeting; the other ids are free.
const char* const meetingWithContact = R"(
INSERT INTO contact (id, name, createdAt) VALUES (#1, 'Anna', '2025-01-01 00:00:00.000');
INSERT INTO meeting (id, startedAt, status) VALUES (#2, '2025-03-04 09:00:00.000', 'done');
)";

const QDateTime due(QDate(2025, 3, 7), QTime(17, 0, 0, 250), Qt::UTC);

class TaskRecordsTest : public ::testing::Test {
protected:
    template <class F> auto write(F&& body) { return database->writer().write(std::forward<F>(body)); }
    template <class F> auto read(F&& body) { return database->writer().read(std::forward<F>(body)); }
    void SetUp() override {
        write([](sql::Connection& c) { fixtures::script(c, QString::fromUtf8(meetingWithContact)); });
    }
    // The first row of `query` ("#n" ids), its columns as SQLite's quote() shows them.
    QString quoted(const QString& query) {
        return read([&](sql::Connection& c) {
            return c.fetchValue<QString>(fixtures::expand(query)).value_or(QStringLiteral("<no row>"));
        });
    }
    template <class R> QList<R> all() {
        return read([](sql::Connection& c) { return sql::fetchAllOf<R>(c); });
    }
    template <class R> void expectUnreadable() {
        try {
            all<R>();
            ADD_FAILURE() << "read";
        } catch (const sql::DatabaseError& error) {
            EXPECT_EQ(error.kind(), sql::DatabaseError::Kind::decoding) << error.message().toStdString();
        }
    }
    std::optional<QUuid> storedScope(int term) {
        return read([&](sql::Connection& c) {
            return *c.fetchValue<std::optional<QUuid>>(
                QStringLiteral("SELECT scopeId FROM dictionaryTerm WHERE id = ?"), sql::args(id(term)));
        });
    }

    testsupport::TempDir dir;
    std::shared_ptr<AppDatabase> database = AppDatabase::open(dir.file(QStringLiteral("veskara.sqlite")));
};

ActionItem task(int n) {
    return ActionItem{id(n),
                      id(2),
                      std::nullopt,
                      QStringLiteral("Angebot schicken"),
                      std::nullopt,
                      false,
                      ActionItem::Source::summary};
}

} // namespace

TEST_F(TaskRecordsTest, EachRecordReadsBackAsWrittenWithAbsentFieldsAsNull) {
    const ActionItem full{
        id(10), id(2), id(1), QStringLiteral("Angebot schicken"), due, true, ActionItem::Source::manual};
    const ActionItem bare = task(11);
    const DismissedTask dismissed{id(12), id(2), id(1), QStringLiteral("Alt"), due};
    const Decision decision{id(13), id(2), std::nullopt, QStringLiteral("Wir bauen um")};
    const SummaryVersion version{id(14), id(2), QStringLiteral("# Früher\n- a/b"), due, true};
    write([&](sql::Connection& c) {
        sql::insert(c, full);
        sql::insert(c, bare);
        sql::insert(c, dismissed);
        sql::insert(c, decision);
        sql::insert(c, version);
    });

    EXPECT_EQ(all<ActionItem>(), (QList<ActionItem>{full, bare}));
    EXPECT_EQ(all<DismissedTask>(), QList<DismissedTask>{dismissed});
    EXPECT_EQ(all<Decision>(), QList<Decision>{decision});
    EXPECT_EQ(all<SummaryVersion>(), QList<SummaryVersion>{version});
    EXPECT_EQ(quoted(QStringLiteral("SELECT quote(assigneeContactId) || ' ' || quote(dueDate) || ' ' || done "
                                    "FROM actionItem WHERE id = #11")),
              "NULL NULL 0");
    EXPECT_EQ(quoted(QStringLiteral("SELECT dueDate || ' ' || done FROM actionItem WHERE id = #10")),
              "2025-03-07 17:00:00.250 1");
    EXPECT_EQ(quoted(QStringLiteral("SELECT quote(contactId) FROM decision")), "NULL");
}

TEST_F(TaskRecordsTest, DeletingTheAssigneeUnassignsTasksButDismissedTasksKeepIt) {
    const ActionItem assigned{
        id(10), id(2), id(1), QStringLiteral("Tun"), std::nullopt, false, ActionItem::Source::notes};
    const Decision decision{id(11), id(2), id(1), QStringLiteral("Ja")};
    const DismissedTask dismissed{id(12), id(2), id(1), QStringLiteral("Lassen"), due};
    write([&](sql::Connection& c) {
        sql::insert(c, assigned);
        sql::insert(c, decision);
        sql::insert(c, dismissed);
        fixtures::script(c, QStringLiteral("DELETE FROM contact WHERE id = #1"));
    });

    ActionItem unassigned = assigned;
    unassigned.assigneeContactId.reset();
    EXPECT_EQ(all<ActionItem>(), QList<ActionItem>{unassigned});
    EXPECT_EQ(all<Decision>(), (QList<Decision>{{id(11), id(2), std::nullopt, QStringLiteral("Ja")}}));
    EXPECT_EQ(all<DismissedTask>(), QList<DismissedTask>{dismissed});
}

TEST_F(TaskRecordsTest, SourceIsStoredAsItsTextAndAnyOtherTextFailsTheFetch) {
    struct Case {
        ActionItem::Source source;
        const char* text;
    };
    for (const Case& k :
         {Case{ActionItem::Source::summary, "summary"}, Case{ActionItem::Source::notes, "notes"},
          Case{ActionItem::Source::manual, "manual"}}) {
        SCOPED_TRACE(k.text);
        ActionItem item = task(10);
        item.source = k.source;
        write([&](sql::Connection& c) { sql::upsert(c, item); });
        EXPECT_EQ(quoted(QStringLiteral("SELECT source FROM actionItem")), QLatin1String(k.text));
        EXPECT_EQ(all<ActionItem>(), QList<ActionItem>{item});
    }
    for (const char* text : {"Summary", "later", ""}) {
        SCOPED_TRACE(text);
        write([&](sql::Connection& c) {
            c.execute(QStringLiteral("UPDATE actionItem SET source = ?"), sql::args(QString::fromUtf8(text)));
        });
        expectUnreadable<ActionItem>();
    }
}

TEST_F(TaskRecordsTest, RowsFromBeforeTheSourceAndScopeColumnsReadWithTheirDefaults) {
    const QString path = dir.file(QStringLiteral("old.sqlite"));
    {
        auto old = fixtures::libraryUpTo(path, QStringLiteral("v4_audioRetention"));
        old->write([](sql::Connection& c) {
            fixtures::script(c, QString::fromUtf8(meetingWithContact) + QStringLiteral(R"(
INSERT INTO actionItem (id, meetingId, text) VALUES (#10, #2, 'Alt');
INSERT INTO dictionaryTerm (id, term, aliases) VALUES (#11, 'Kelto', '["Celto"]');
)"));
        });
    }
    auto upgraded = AppDatabase::open(path);
    upgraded->writer().read([](sql::Connection& c) {
        ActionItem old = task(10);
        old.text = QStringLiteral("Alt");
        EXPECT_EQ(sql::fetchAllOf<ActionItem>(c), QList<ActionItem>{old});
        EXPECT_EQ(sql::fetchAllOf<DictionaryTerm>(c),
                  (QList<DictionaryTerm>{
                      {id(11), QStringLiteral("Kelto"), {QStringLiteral("Celto")}, std::nullopt}}));
    });
}

TEST_F(TaskRecordsTest, EveryFieldTakesPartInEqualityAndHashing) {
    const ActionItem base = task(10);
    const std::pair<const char*, std::function<void(ActionItem&)>> changes[] = {
        {"id", [](ActionItem& t) { t.id = id(11); }},
        {"meetingId", [](ActionItem& t) { t.meetingId = id(3); }},
        {"assigneeContactId", [](ActionItem& t) { t.assigneeContactId = id(1); }},
        {"assignee null id", [](ActionItem& t) { t.assigneeContactId = QUuid(); }},
        {"text", [](ActionItem& t) { t.text += QLatin1Char('.'); }},
        {"dueDate", [](ActionItem& t) { t.dueDate = due; }},
        {"done", [](ActionItem& t) { t.done = true; }},
        {"source", [](ActionItem& t) { t.source = ActionItem::Source::notes; }},
    };
    for (const auto& [field, change] : changes) {
        SCOPED_TRACE(field);
        ActionItem changed = base;
        change(changed);
        EXPECT_NE(changed, base);
        EXPECT_NE(qHash(changed), qHash(base));
    }
    const ActionItem same = task(10);
    EXPECT_EQ(same, base);
    EXPECT_EQ(qHash(same), qHash(base));

    // An empty earlier summary is still one: it differs from none.
    EXPECT_EQ((DeletedTask{base, std::nullopt}), (DeletedTask{base, std::nullopt}));
    EXPECT_NE((DeletedTask{base, std::nullopt}), (DeletedTask{base, QString()}));
    EXPECT_NE((DeletedTask{base, QString()}), (DeletedTask{same, QStringLiteral("# S")}));
}

TEST_F(TaskRecordsTest, AliasesAreAJsonListOfTextsAndNothingElseReads) {
    const DictionaryTerm term{id(10), QStringLiteral("Veskara"), {}, std::nullopt};
    database->save(term);
    EXPECT_EQ(quoted(QStringLiteral("SELECT quote(aliases) FROM dictionaryTerm")), "'[]'");
    EXPECT_EQ(all<DictionaryTerm>(), QList<DictionaryTerm>{term});

    for (const char* aliases : {R"(["a", 1])", R"({"a": "b"})", "Weskara", "null"}) {
        SCOPED_TRACE(aliases);
        write([&](sql::Connection& c) {
            c.execute(QStringLiteral("UPDATE dictionaryTerm SET aliases = ?"),
                      sql::args(QString::fromUtf8(aliases)));
        });
        expectUnreadable<DictionaryTerm>();
    }
}

// The record's own columns leave an absent scope out.
TEST_F(TaskRecordsTest, ARecordUpdateWithoutScopeKeepsTheStoredScopeAndAnInsertStoresNull) {
    DictionaryTerm term{id(10), QStringLiteral("Kelto"), {QStringLiteral("Celto")}, id(3)};
    write([&](sql::Connection& c) { sql::insert(c, term); });
    term.scopeId.reset();
    term.term = QStringLiteral("Kelto GmbH");
    write([&](sql::Connection& c) { ASSERT_TRUE(sql::update(c, term)); });
    EXPECT_EQ(storedScope(10), id(3));
    EXPECT_EQ(quoted(QStringLiteral("SELECT term FROM dictionaryTerm")), "Kelto GmbH");

    term.id = id(11);
    write([&](sql::Connection& c) { sql::insert(c, term); });
    EXPECT_EQ(storedScope(11), std::nullopt);
}

TEST_F(TaskRecordsTest, SavingATermWritesItWithExactlyItsScope) {
    struct Case {
        const char* name;
        bool storedBefore;
        std::optional<QUuid> scopeBefore;
        std::optional<QUuid> scope;
    };
    const Case cases[] = {
        {"new, all meetings", false, std::nullopt, std::nullopt},
        {"new, scoped", false, std::nullopt, id(3)},
        {"scoped, moved to all meetings", true, id(3), std::nullopt},
        {"scoped, moved to another scope", true, id(3), id(4)},
        {"unscoped, given a scope", true, std::nullopt, id(4)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        write([](sql::Connection& c) { c.execute(QStringLiteral("DELETE FROM dictionaryTerm")); });
        if (k.storedBefore)
            database->save(
                DictionaryTerm{id(10), QStringLiteral("Kelto"), {QStringLiteral("Celto")}, k.scopeBefore});
        ASSERT_EQ(storedScope(10).value_or(QUuid()), k.scopeBefore.value_or(QUuid()));

        const DictionaryTerm term{id(10),
                                  QStringLiteral("Veskara"),
                                  {QStringLiteral("Weskara"), QStringLiteral("Fe/skara")},
                                  k.scope};
        database->save(term);
        EXPECT_EQ(all<DictionaryTerm>(), QList<DictionaryTerm>{term});
    }
}

TEST_F(TaskRecordsTest, ASaveThatFailsHalfWayLeavesTheStoredTermAsItWas) {
    const DictionaryTerm stored{id(10), QStringLiteral("Kelto"), {QStringLiteral("Celto")}, id(3)};
    database->save(stored);
    // Only the step that clears the scope fails, after the term's own columns were updated.
    write([](sql::Connection& c) {
        c.execute(QStringLiteral("CREATE TRIGGER refuseUnscoping BEFORE UPDATE OF scopeId ON dictionaryTerm "
                                 "WHEN NEW.scopeId IS NULL BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    });

    EXPECT_THROW(database->save(DictionaryTerm{id(10), QStringLiteral("Veskara"), {}, std::nullopt}),
                 sql::DatabaseError);
    EXPECT_EQ(all<DictionaryTerm>(), QList<DictionaryTerm>{stored});
}
