// The dictionary's heavy writes and its pull:
//   - saving an unscoped term with one wrong spelling, which corrects every stored meeting, and
//     re-filtering every transcript, on a copy of library_bench's library of 10 000 meetings
//     (2 million segments); aim 3 s each;
//   - a pull with 2 000 terms on each side and nothing changed; aim 20 ms;
//   - the common word pulled from the shared dictionary back and forth eight times, keeping what
//     it replaced: the kept texts' rows and bytes and the library's growth, as counters;
//   - beside the common word, the same rows rewritten by one plain UPDATE (the floor): the save
//     should stay within 1.5 times of it.
//
//   dictionary_bench [--library=PATH] [benchmark options]
//
// The library is copied into the private temporary folder first and the copy removed at the end;
// the original is never opened. Without --library it is the 10 000-meeting library that
// library_bench generates beside this program (made on first use); a missing library given skips
// the two library benchmarks.
#include "GeneratedLibrary.h"
#include "Storage/Database/AppDatabase.h"
#include "Storage/Dictionary/DictionarySync.h"
#include "Storage/Dictionary/SharedDictionary.h"
#include "Support/Clock.h"
#include "Support/PrivateTemporaryFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

QString libraryPath;

// The copy of the library, made once for the process.
class LibraryCopy {
public:
    static LibraryCopy* shared() {
        static std::unique_ptr<LibraryCopy> copy = [] {
            auto made = std::make_unique<LibraryCopy>();
            return made->database ? std::move(made) : nullptr;
        }();
        return copy.get();
    }
    LibraryCopy() {
        const auto folder = support::privateTemporaryFolder();
        if (libraryPath.isEmpty()) libraryPath = bench::generatedLibrary(10000);
        if (!folder || !QFileInfo::exists(libraryPath)) return;
        dir = std::make_unique<QTemporaryDir>(QDir(*folder).filePath(QStringLiteral("dictionary_bench-XXXXXX")));
        const QString copy = dir->filePath(QStringLiteral("veskara.sqlite"));
        if (!QFile::copy(libraryPath, copy)) return;
        QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        database = storage::AppDatabase::open(copy);
    }
    std::unique_ptr<QTemporaryDir> dir;
    std::shared_ptr<storage::AppDatabase> database;
};

// Two terms that turn a word into the other: saving them in turn corrects the library back and
// forth, so every save has the same real work to do.
void saveFlipping(benchmark::State& state, const QString& word, const QString& misspelt) {
    LibraryCopy* library = LibraryCopy::shared();
    if (!library) {
        state.SkipWithError("no library at the path given");
        return;
    }
    const storage::DictionaryTerm there{QUuid::createUuid(), misspelt, {word}, std::nullopt};
    const storage::DictionaryTerm back{QUuid::createUuid(), word, {misspelt}, std::nullopt};
    bool forth = true;
    for (auto _ : state) {
        library->database->save(forth ? there : back);
        forth = !forth;
    }
    if (!forth) library->database->save(back);
}

void BM_SaveUnscopedTermRareWord(benchmark::State& state) {
    saveFlipping(state, QStringLiteral("Kaltenbrunner"), QStringLiteral("Kaltenbruner"));
}
BENCHMARK(BM_SaveUnscopedTermRareWord)->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();

void BM_SaveUnscopedTermCommonWord(benchmark::State& state) {
    saveFlipping(state, QStringLiteral("Angebot"), QStringLiteral("Angebott"));
}
BENCHMARK(BM_SaveUnscopedTermCommonWord)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// The floor for the common word: the same rows rewritten by SQLite alone, one UPDATE with the
// full-text index following through its triggers, as the sqlite3 program would run it.
void BM_RawUpdateCommonWord(benchmark::State& state) {
    LibraryCopy* library = LibraryCopy::shared();
    if (!library) {
        state.SkipWithError("no library at the path given");
        return;
    }
    bool forth = true;
    const auto flip = [&] {
        const QString from = forth ? QStringLiteral("Angebot") : QStringLiteral("Angebott");
        const QString to = forth ? QStringLiteral("Angebott") : QStringLiteral("Angebot");
        library->database->writer().write([&](sql::Connection& c) {
            c.execute(QStringLiteral(R"(UPDATE "segment" SET "text" = replace("text", ?1, ?2) WHERE instr("text", ?1) > 0)"),
                      sql::args(from, to));
        });
        forth = !forth;
    };
    for (auto _ : state) flip();
    if (!forth) flip();
}
BENCHMARK(BM_RawUpdateCommonWord)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// A pulled term keeps what it replaced (for a take-back). The same two terms pulled in turn, as
// two devices that disagree would: what stays kept, and how far the file grows.
void BM_PulledCommonWordKeptTexts(benchmark::State& state) {
    LibraryCopy* library = LibraryCopy::shared();
    if (!library) {
        state.SkipWithError("no library at the path given");
        return;
    }
    const auto pages = [&] {
        return library->database->writer().read([](sql::Connection& c) {
            return c.fetchValue<qint64>(QStringLiteral("PRAGMA page_count")).value_or(0) -
                   c.fetchValue<qint64>(QStringLiteral("PRAGMA freelist_count")).value_or(0);
        });
    };
    const qint64 pageSize = library->database->writer().read(
        [](sql::Connection& c) { return c.fetchValue<qint64>(QStringLiteral("PRAGMA page_size")).value_or(0); });
    const qint64 pagesBefore = pages();
    const storage::DictionaryTerm there{QUuid::createUuid(), QStringLiteral("Angebott"), {QStringLiteral("Angebot")},
                                        std::nullopt};
    const storage::DictionaryTerm back{QUuid::createUuid(), QStringLiteral("Angebot"), {QStringLiteral("Angebott")},
                                       std::nullopt};
    const support::Clock& clock = support::Clock::system();
    for (auto _ : state)
        for (int i = 0; i < 8; ++i)
            library->database->save(i % 2 ? back : there, clock, storage::AppDatabase::FormerTexts::kept);
    const auto [rows, bytes] = library->database->writer().read([](sql::Connection& c) {
        std::pair<qint64, qint64> out;
        c.query(QStringLiteral(R"(SELECT count(*), coalesce(sum(length("before") + length("after")), 0)
                                  FROM "textRevision")"),
                {}, [&](const sql::Row& row) { out = {row.get<qint64>(0), row.get<qint64>(1)}; });
        return out;
    });
    state.counters["kept_rows"] = double(rows);
    state.counters["kept_MB"] = double(bytes) / 1e6;
    state.counters["growth_MB"] = double((pages() - pagesBefore) * pageSize) / 1e6;
    // Eight saves leave the texts as they were; the next benchmarks start without the kept ones.
    library->database->writer().write([](sql::Connection& c) { c.execute(QStringLiteral(R"(DELETE FROM "textRevision")")); });
}
BENCHMARK(BM_PulledCommonWordKeptTexts)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_RefilterTranscripts(benchmark::State& state) {
    LibraryCopy* library = LibraryCopy::shared();
    if (!library) {
        state.SkipWithError("no library at the path given");
        return;
    }
    for (auto _ : state)
        library->database->refilterTranscripts();
}
BENCHMARK(BM_RefilterTranscripts)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// 2 000 terms on both sides, already in step: a pull that finds nothing to do.
void BM_PullUnchanged(benchmark::State& state) {
    QTemporaryDir dir;
    auto shared = storage::SharedDictionary::open(dir.filePath(QStringLiteral("dictionary.sqlite")));
    QList<storage::DictionaryTerm> library;
    for (int i = 0; i < 2'000; ++i)
        library.append({QUuid::createUuid(), QStringLiteral("Begriff %1").arg(i),
                        {QStringLiteral("Begrif %1").arg(i), QStringLiteral("Begriv %1").arg(i)}, std::nullopt});
    storage::DictionarySync::Local local;
    local.terms = [&library] { return library; };
    local.save = [](const storage::DictionaryTerm&) {};
    local.remove = [](const QUuid&) {};
    local.fillers = [] { return QStringList{QStringLiteral("äh"), QStringLiteral("ähm")}; };
    local.setFillers = [](const QStringList&) {};
    storage::DictionarySync sync(*shared, local);
    sync.pull(); // the file learns the library's terms
    if (shared->terms().size() != library.size()) {
        state.SkipWithError("the first pull did not push the terms");
        return;
    }
    for (auto _ : state)
        sync.pull();
}
BENCHMARK(BM_PullUnchanged)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    // Nothing here announces anything on the user's session bus.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/dictionary-bench-has-no-bus");
    QCoreApplication app(argc, argv);
    for (int i = 1; i < argc; ++i)
        if (qstrncmp(argv[i], "--library=", 10) == 0) libraryPath = QString::fromLocal8Bit(argv[i] + 10);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
