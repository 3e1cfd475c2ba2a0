/*
 * Times inserts into table b of an in-memory database while 0 or 100 observations read table a;
 * the difference between the two runs is what the observations cost an unrelated write.
 */
#include "Sql/DatabaseQueue.h"
#include "Sql/ValueObservation.h"

#include <benchmark/benchmark.h>

// The cost an observation adds to a write that does not concern it.
static void BM_WriteBesideUnrelatedObservations(benchmark::State& state) {
    auto db = sql::DatabaseQueue::inMemory();
    db->write([](sql::Connection& c) {
        // Table a needs its one row because the observations' fetch dereferences the value it
        // reads.
        c.executeScript(QStringLiteral(
            "CREATE TABLE a (v INTEGER); CREATE TABLE b (v INTEGER); INSERT INTO a VALUES (0);"));
    });
    std::vector<std::unique_ptr<sql::Observation>> observations;
    for (int i = 0; i < state.range(0); ++i)
        observations.push_back(sql::observe<qint64>(
            db, [](sql::Connection& c) { return *c.fetchValue<qint64>(QStringLiteral("SELECT v FROM a")); },
            sql::Scheduler::immediate(), [](const qint64&) {}));
    for (auto _ : state)
        db->write([](sql::Connection& c) { c.execute(QStringLiteral("INSERT INTO b VALUES (1)")); });
}
BENCHMARK(BM_WriteBesideUnrelatedObservations)->Arg(0)->Arg(100);

BENCHMARK_MAIN();
