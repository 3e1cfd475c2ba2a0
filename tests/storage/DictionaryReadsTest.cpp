#include "MeetingFixtures.h"

namespace {

using fixtures::id;
using storage::AppDatabase;
using storage::DictionaryTerm;

// Meeting #100 lies in project #11 of area #10, and Anna (#2) speaks in it; Ben (#3) has nothing
// to do with it. Area #30 is somebody else's.
class DictionaryReadsTest : public fixtures::MeetingLibraryTest {
protected:
    void SetUp() override {
        MeetingLibraryTest::SetUp();
        script(R"(
UPDATE meeting SET projectId = #11 WHERE id = #100;
INSERT INTO area (id, name) VALUES (#30, 'Privat');
INSERT INTO speaker (id, meetingId, trackKind, label, contactId) VALUES (#500, #100, 'system', 'A', #2);
)");
        add("Kubernetes", {"Kuba Netties", "Cube"});
        add("Ben", {"Benn"});
        add("Messestand", {"Messe Stand"}, 11);
        add("Anna", {});
        add("Urlaub", {"Ur Laub"}, 30);
    }
    void add(const char* term, QStringList aliases, std::optional<int> scope = std::nullopt) {
        database->save(DictionaryTerm{.id = QUuid::createUuid(),
                                      .term = QString::fromUtf8(term),
                                      .aliases = std::move(aliases),
                                      .scopeId = scope ? std::optional<QUuid>(id(*scope)) : std::nullopt});
    }
    QStringList visible(std::optional<QUuid> meeting) {
        QStringList terms;
        for (const DictionaryTerm& term : database->dictionary(meeting))
            terms << term.term;
        return terms;
    }
};

TEST_F(DictionaryReadsTest, TermsOfAMeetingLeaveOutUnrelatedPeopleOnly) {
    EXPECT_EQ(visible(id(100)), (QStringList{"Anna", "Ben", "Kubernetes", "Messestand"}));
    EXPECT_EQ(database->dictionaryTerms(id(100)), (QStringList{"Anna", "Kubernetes", "Messestand"}));
    // Without a meeting (or with a missing one) only unscoped terms apply, and nobody is related.
    for (const std::optional<QUuid>& meeting : {std::optional<QUuid>(), std::optional<QUuid>(id(999))}) {
        EXPECT_EQ(visible(meeting), (QStringList{"Anna", "Ben", "Kubernetes"}));
        EXPECT_EQ(database->dictionaryTerms(meeting), (QStringList{"Kubernetes"}));
    }
}

TEST_F(DictionaryReadsTest, CorrectionsPairEveryAliasOfTheVisibleTerms) {
    // The people filter is for priming only: a misheard name is still corrected.
    const QList<AppDatabase::DictionaryPair> expected{{"Benn", "Ben"},
                                                      {"Kuba Netties", "Kubernetes"},
                                                      {"Cube", "Kubernetes"},
                                                      {"Messe Stand", "Messestand"}};
    EXPECT_EQ(database->dictionaryCorrections(id(100)), expected);
    EXPECT_EQ(database->dictionaryCorrections(id(101)).size(), 3);
}

} // namespace
