#include "Sql/Connection.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace sql;

namespace {

std::unique_ptr<Connection> connection() {
    ConnectionOptions options;
    options.create = true;
    auto c = Connection::open(QStringLiteral(":memory:"), options);
    // Ten tables: more than the connection keeps names of, so that they take turns.
    QString script;
    for (int i = 0; i < 10; ++i)
        script += QStringLiteral("CREATE TABLE t%1 (v INTEGER);").arg(i);
    // Each insert into t0 writes a row into every other table, in turn.
    script += QStringLiteral("CREATE TRIGGER fan AFTER INSERT ON t0 BEGIN ");
    for (int i = 1; i < 10; ++i)
        script += QStringLiteral("INSERT INTO t%1 VALUES (new.v); ").arg(i);
    script += QStringLiteral("END;");
    c->executeScript(script);
    c->takeCommittedChanges();
    return c;
}

QStringList insertedOrDeleted(Connection& c) {
    QStringList tables;
    const DatabaseChanges changes = c.takeCommittedChanges();
    for (auto it = changes.tables().cbegin(); it != changes.tables().cend(); ++it)
        if (it->rowsInsertedOrDeleted) tables << it.key();
    tables.sort();
    return tables;
}

} // namespace

// Every committed insert or delete is reported, however often the same tables are written, after
// a rollback, and while triggers interleave the rows of many tables.
TEST(CommittedChanges, EveryCommitReportsEachTableItInsertedInto) {
    struct Case {
        const char* name;
        QStringList statements; // run in order; only the last commit is looked at
        QStringList expected;
    };
    QStringList all;
    for (int i = 0; i < 10; ++i)
        all << QStringLiteral("t%1").arg(i);
    const QString into1 = QStringLiteral("INSERT INTO t1 VALUES (1)");
    const std::vector<Case> cases = {
        {"a second commit of the same table", {into1, into1}, {"t1"}},
        {"after a rolled-back one", {"BEGIN", into1, "ROLLBACK", "BEGIN", into1, "COMMIT"}, {"t1"}},
        {"a delete after an insert", {into1, "DELETE FROM t1"}, {"t1"}},
        {"rows of ten tables in turn", {"INSERT INTO t0 VALUES (1)", "BEGIN", "INSERT INTO t0 VALUES (2)",
                                        "INSERT INTO t0 VALUES (3)", "COMMIT"}, all},
    };
    for (const Case& test : cases) {
        auto c = connection();
        for (qsizetype i = 0; i < test.statements.size(); ++i) {
            if (i == test.statements.size() - 1 || test.statements[i] == QLatin1String("BEGIN")) c->takeCommittedChanges();
            c->execute(test.statements[i]);
        }
        EXPECT_EQ(insertedOrDeleted(*c), test.expected) << test.name;
    }
}
