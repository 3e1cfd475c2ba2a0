#include "Storage/Dictionary/DictionarySync.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace storage;

namespace {

QUuid termId(int n) { return QUuid(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'))); }

// The library side as plain lists; its writes are reported back to the sync as the owner does.
class DictionarySyncTest : public ::testing::Test {
protected:
    DictionarySyncTest() {
        DictionarySync::Local local;
        local.terms = [this] { return library; };
        local.save = [this](const DictionaryTerm& term) {
            auto it = std::find_if(library.begin(), library.end(), [&](const auto& t) { return t.id == term.id; });
            if (it != library.end()) *it = term; else library.append(term);
            ++libraryWrites;
            sync->saved(term);
        };
        local.remove = [this](const QUuid& gone) {
            library.removeIf([&](const auto& t) { return t.id == gone; });
            ++libraryWrites;
            sync->deleted(gone);
        };
        local.fillers = [this] { return fillers; };
        local.setFillers = [this](const QStringList& words) {
            fillers = words;
            sync->fillersChanged(words);
        };
        sync = std::make_unique<DictionarySync>(*shared, local, clock);
    }
    QList<SharedDictionary::Term> live() {
        QList<SharedDictionary::Term> terms = shared->terms();
        terms.removeIf([](const auto& t) { return t.deleted; });
        return terms;
    }
    void failWrites(bool fail) {
        shared->writer().write([&](sql::Connection& c) {
            c.execute(fail ? QStringLiteral("CREATE TRIGGER busy BEFORE UPDATE ON term BEGIN SELECT RAISE(ABORT, 'busy'); END")
                           : QStringLiteral("DROP TRIGGER busy"));
        });
    }

    testsupport::TempDir dir;
    support::ManualClock clock;
    std::unique_ptr<SharedDictionary> shared = SharedDictionary::open(dir.file(QStringLiteral("dictionary.sqlite")));
    QList<DictionaryTerm> library;
    QStringList fillers;
    int libraryWrites = 0;
    std::unique_ptr<DictionarySync> sync;
};

TEST_F(DictionarySyncTest, AFirstPullPushesTheLibraryAndChangesNothingThere) {
    library = {{termId(1), "Atlas", {"Adlas"}, std::nullopt}, {termId(2), "atlas", {}, termId(9)}};
    sync->pull();
    ASSERT_EQ(live().size(), 2);
    EXPECT_EQ(live()[0].id, termId(1));
    EXPECT_EQ(live()[1].scopeId, termId(9));
    EXPECT_EQ(libraryWrites, 0);
}

TEST_F(DictionarySyncTest, ADuplicateUnderFoldingBecomesTheSharedTerm) {
    shared->put({termId(1), "Kubernetes", {"Cube"}, std::nullopt}, clock.now());
    library = {{termId(2), " kubérnetes", {"Kuba"}, std::nullopt}};
    sync->pull();
    EXPECT_EQ(library, (QList<DictionaryTerm>{{termId(1), "Kubernetes", {"Cube", "Kuba"}, std::nullopt}}));
    EXPECT_EQ(live().size(), 1);
}

TEST_F(DictionarySyncTest, TheFileDecidesEveryTermItHasSeen) {
    shared->put({termId(1), "Atlas", {"A", "B"}, std::nullopt}, clock.now());
    shared->put({termId(2), "Borealis", {}, std::nullopt}, clock.now());
    shared->put({termId(3), "Cirrus", {}, std::nullopt}, clock.now());
    shared->deleteTerm(termId(3), clock.now());
    // Other alias order, a term the sibling deleted, a term deleted in the file but still here.
    library = {{termId(1), "Atlas", {"B", "A"}, std::nullopt}, {termId(2), "Borealis", {}, std::nullopt},
               {termId(3), "Cirrus", {}, std::nullopt}};
    const QDateTime before = clock.now();
    clock.advance(std::chrono::seconds(5));
    shared->deleteTerm(termId(2), before);
    sync->pull();
    EXPECT_EQ(library, (QList<DictionaryTerm>{{termId(1), "Atlas", {"A", "B"}, std::nullopt}}));
    // The library's deletion reports of the pull were not pushed back.
    for (const auto& term : shared->terms()) EXPECT_EQ(term.updatedAt, before) << term.term.toStdString();
}

TEST_F(DictionarySyncTest, AFailedPushIsRetriedAndThePullWaitsForIt) {
    shared->put({termId(1), "Atlas", {}, std::nullopt}, clock.now());
    library = {{termId(1), "Atlas", {}, std::nullopt}};
    failWrites(true);
    library[0].term = QStringLiteral("Atlas Cloud");
    sync->saved(library[0]);
    EXPECT_TRUE(sync->hasPendingPushes());
    sync->pull();
    EXPECT_EQ(library[0].term, QStringLiteral("Atlas Cloud"));
    failWrites(false);
    sync->pull();
    EXPECT_FALSE(sync->hasPendingPushes());
    EXPECT_EQ(library[0].term, QStringLiteral("Atlas Cloud"));
    EXPECT_EQ(live()[0].term, QStringLiteral("Atlas Cloud"));
}

TEST_F(DictionarySyncTest, FillerWordsBecomeTheFilesLiveWordsSorted) {
    shared->setFillers({"halt", "quasi", "sozusagen"}, clock.now());
    shared->setFillers({"halt", "sozusagen"}, clock.now());
    fillers = {"Quasi", "Eben", "HALT"};
    sync->pull();
    // "Eben" was new to the file; "quasi" the file holds as deleted.
    EXPECT_EQ(fillers, (QStringList{"eben", "halt", "sozusagen"}));
    QStringList stored;
    for (const auto& row : shared->fillers())
        if (!row.deleted) stored.append(row.word);
    stored.sort();
    EXPECT_EQ(stored, fillers);
}

} // namespace

