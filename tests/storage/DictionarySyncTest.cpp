#include "Storage/Dictionary/DictionarySync.h"

#include "TestSupport.h"

#include <QObject>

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

// Rows another program wrote that a person could not have typed here never reach the library,
// whose save would rewrite every transcript with them; each is reported once, a good row beside
// them still comes in.
TEST_F(DictionarySyncTest, ARowAPersonCouldNotHaveTypedIsSkippedAndReportedOnce) {
    const struct {
        const char* name;
        QString term;
        QStringList aliases;
        const char* reason;
    } cases[] = {
        {"empty term", "", {"wir", "den", "und", "die"}, "der Begriff ist leer"},
        {"blank term", " \t ", {"wir"}, "der Begriff ist leer"},
        {"term its own alias", "und", {"und"}, "eine falsche Schreibweise gleicht dem Begriff"},
        {"alias the term in capitals", "und", {"Und"}, "eine falsche Schreibweise gleicht dem Begriff"},
        {"empty alias", "Atlas", {"Adlas", ""}, "eine falsche Schreibweise ist leer"},
        {"blank alias", "Atlas", {"  "}, "eine falsche Schreibweise ist leer"},
        {"alias twice", "Atlas", {"adlas", "Adlas"}, "eine falsche Schreibweise steht doppelt"},
        {"line break in the term", "At\nlas", {"Adlas"}, "der Begriff enthält Steuerzeichen"},
        {"control character in an alias", "Atlas", {"Ad\u0007las"}, "eine falsche Schreibweise enthält Steuerzeichen"},
        {"alias too long", "Atlas", {QString(201, u'a')}, "eine falsche Schreibweise ist zu lang"},
        {"too many aliases", "Atlas", [] {
             QStringList many;
             for (int i = 0; i < 201; ++i) many << QStringLiteral("Adlas%1").arg(i);
             return many;
         }(), "er hat zu viele falsche Schreibweisen"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir folder;
        auto file = SharedDictionary::open(folder.file(QStringLiteral("dictionary.sqlite")));
        const DictionaryTerm mine{termId(7), "Borealis", {"Boreales"}, std::nullopt};
        file->put(mine, clock.now());
        file->put({termId(1), c.term, c.aliases, std::nullopt}, clock.now());
        file->put({termId(2), "Kubernetes", {"kuber netis"}, std::nullopt}, clock.now());
        // The library held a good version of the term the sibling broke: it stays.
        QList<DictionaryTerm> library{mine, {termId(1), "Atlas", {"Adlas"}, std::nullopt}};
        QList<DictionaryTerm> saves;
        DictionarySync::Local local;
        local.terms = [&] { return library; };
        local.save = [&](const DictionaryTerm& term) {
            saves.append(term);
            library.append(term);
        };
        local.remove = [&](const QUuid& gone) { library.removeIf([&](const auto& t) { return t.id == gone; }); };
        local.fillers = [] { return QStringList(); };
        local.setFillers = [](const QStringList&) {};
        DictionarySync pulling(*file, local, clock);
        QStringList reports;
        QObject::connect(&pulling, &DictionarySync::refused, [&](const QString& problem) { reports << problem; });
        pulling.pull();
        pulling.pull();
        EXPECT_EQ(saves, (QList<DictionaryTerm>{{termId(2), "Kubernetes", {"kuber netis"}, std::nullopt}}));
        ASSERT_EQ(reports.size(), 1);
        EXPECT_TRUE(reports[0].startsWith(QStringLiteral("Eintrag „"))) << reports[0].toStdString();
        EXPECT_TRUE(reports[0].endsWith(QString::fromUtf8(c.reason) + u'.')) << reports[0].toStdString();
        EXPECT_TRUE(library.contains(DictionaryTerm{termId(1), "Atlas", {"Adlas"}, std::nullopt}));
    }
}

// Filler words the file holds must be words someone could type; blank or broken ones are left
// out of the user's list (they would be removed from every stored segment).
TEST_F(DictionarySyncTest, BrokenFillerWordsAreNotTakenOver) {
    shared->writer().write([&](sql::Connection& c) {
        for (const char* word : {"sozusagen", " ", "wir\nden", "HALT "})
            c.execute(QStringLiteral(R"(INSERT INTO filler (word, updatedAt, deleted) VALUES (?, '2026-05-04 10:00:00.000', 0))"),
                      sql::args(QString::fromUtf8(word)));
    });
    QStringList reports;
    QObject::connect(sync.get(), &DictionarySync::refused, [&](const QString& problem) { reports << problem; });
    sync->pull();
    sync->pull();
    EXPECT_EQ(fillers, (QStringList{"halt", "sozusagen"}));
    EXPECT_EQ(reports.size(), 2) << reports.join(u'\n').toStdString();
}

// A push that keeps failing no longer holds back every later pull: the term it carries is left
// alone while it is tried again, other terms of the sibling still arrive, and after the last try
// the file decides that term again.
TEST_F(DictionarySyncTest, APushThatKeepsFailingNoLongerHoldsThePullsBack) {
    shared->put({termId(1), "Atlas", {}, std::nullopt}, clock.now());
    library = {{termId(1), "Atlas", {}, std::nullopt}};
    shared->writer().write([&](sql::Connection& c) {
        c.execute(QStringLiteral("CREATE TRIGGER broken BEFORE UPDATE ON term WHEN OLD.term = 'Atlas' "
                                 "BEGIN SELECT RAISE(ABORT, 'broken'); END"));
    });
    library[0].term = QStringLiteral("Atlas Cloud");
    sync->saved(library[0]);
    shared->put({termId(2), "Borealis", {}, std::nullopt}, clock.now());
    sync->pull();
    ASSERT_EQ(library.size(), 2);
    EXPECT_EQ(library[0].term, QStringLiteral("Atlas Cloud")) << "the pending edit stays";
    EXPECT_EQ(library[1].term, QStringLiteral("Borealis"));
    for (int i = 0; i < DictionarySync::pushAttempts; ++i) sync->pull();
    EXPECT_FALSE(sync->hasPendingPushes());
    EXPECT_EQ(library[0].term, QStringLiteral("Atlas")) << "given up: the file decides";
    shared->put({termId(3), "Cirrus", {}, std::nullopt}, clock.now());
    sync->pull();
    EXPECT_EQ(library.size(), 3);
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

