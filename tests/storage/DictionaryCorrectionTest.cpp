/*
 * Checks how misheard spellings become dictionary terms, in three steps. apply rewrites a text
 * with a given list of terms, visible picks and trims that list for a chain of scopes, and the
 * database tests show how a meeting yields its chain and its terms. The first two work on values
 * in memory; the last group needs the library fixture and its seeded rows.
 */
#include "Storage/Library/DictionaryCorrection.h"

#include "MeetingFixtures.h"
#include "Storage/Library/DictionaryScope.h"

#include <gtest/gtest.h>

using fixtures::id;
using namespace storage;

namespace {

// Each call makes a new random id, so two terms built from the same arguments are still distinct.
// The scope test therefore builds its expected lists from copies of the terms it passed in.
DictionaryTerm term(const QString& text, const QStringList& aliases, std::optional<QUuid> scope = {}) {
    return DictionaryTerm{.id = QUuid::createUuid(), .term = text, .aliases = aliases, .scopeId = scope};
}

} // namespace

TEST(DictionaryCorrectionApply, ReplacesWholeWordAliasesIgnoringCaseButNotDiacritics) {
    const QList<DictionaryTerm> kubernetes{
        term(QStringLiteral("Kubernetes"), {QStringLiteral("Kubernetis")})};
    // In "rt, rt" the alias " rt" matches with its leading space, so the first word stays and the
    // second match takes the space with it: "rt,Rot". The chained pair shows why order counts:
    // alpha becomes Beta and then Gamma, while with Gamma first its alias finds no "beta" yet and
    // the result stops at Beta. The filler "Äh" goes together with its comma and space.
    const struct {
        QList<DictionaryTerm> terms;
        QString text;
        bool removingFillers;
        QString expected;
    } cases[] = {
        {kubernetes, QStringLiteral("wir nutzen kubernetis"), false, QStringLiteral("wir nutzen Kubernetes")},
        {kubernetes, QStringLiteral("KUBERNETIS, kubernetis."), false,
         QStringLiteral("Kubernetes, Kubernetes.")},
        // Letters and numbers glue; hyphens, apostrophes and punctuation are boundaries.
        {kubernetes, QStringLiteral("kubernetisch Kubernetis2 xKubernetis"), false,
         QStringLiteral("kubernetisch Kubernetis2 xKubernetis")},
        {kubernetes, QStringLiteral("Kubernetis-Cluster (Kubernetis's)"), false,
         QStringLiteral("Kubernetes-Cluster (Kubernetes's)")},
        {{term(QStringLiteral("Müller"), {QStringLiteral("Muller")})},
         QStringLiteral("Muller und Müller"),
         false,
         QStringLiteral("Müller und Müller")},
        {{term(QStringLiteral("Meier"), {QStringLiteral("Meyer")})},
         QStringLiteral("Meÿer"),
         false,
         QStringLiteral("Meÿer")},
        // Metacharacters in an alias are literal; the term is inserted literally.
        {{term(QStringLiteral("C$1\\0"), {QStringLiteral("c++"), QStringLiteral("a.b")})},
         QStringLiteral("c++ und axb und a.b"),
         false,
         QStringLiteral("C$1\\0 und axb und C$1\\0")},
        // Blank aliases are skipped (they would eat every space); others are used as stored.
        {{term(QStringLiteral("X"), {QString(), QStringLiteral(" "), QStringLiteral("\t ")})},
         QStringLiteral("a b\tc"),
         false,
         QStringLiteral("a b\tc")},
        {{term(QStringLiteral("Rot"), {QStringLiteral(" rt")})},
         QStringLiteral("rt, rt"),
         false,
         QStringLiteral("rt,Rot")},
        // Terms in order, each working on the result of the one before.
        {{term(QStringLiteral("Beta"), {QStringLiteral("alpha")}),
          term(QStringLiteral("Gamma"), {QStringLiteral("beta")})},
         QStringLiteral("alpha"),
         false,
         QStringLiteral("Gamma")},
        {{term(QStringLiteral("Gamma"), {QStringLiteral("beta")}),
          term(QStringLiteral("Beta"), {QStringLiteral("alpha")})},
         QStringLiteral("alpha"),
         false,
         QStringLiteral("Beta")},
        // Fillers go first, and only when asked.
        {kubernetes, QStringLiteral("Äh, kubernetis läuft"), true, QStringLiteral("Kubernetes läuft")},
        {kubernetes, QStringLiteral("Äh, kubernetis läuft"), false, QStringLiteral("Äh, Kubernetes läuft")},
        {{}, QStringLiteral("ähm"), false, QStringLiteral("ähm")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DictionaryCorrection::apply(c.terms, c.text, c.removingFillers), c.expected)
            << c.text.toStdString();
}

TEST(DictionaryScopeVisible, NarrowerScopesShadowSpellingsOfWiderOnes) {
    const QUuid project = id(11);
    const QUuid area = id(10);
    const DictionaryTerm kubernetes = term(QStringLiteral("Kubernetes"), {QStringLiteral("Kubernetis")});
    // The spaces around " kubernetis " do not stop it from claiming the spelling: visible compares
    // aliases trimmed and without regard to case, yet returns acme with the alias as stored.
    const DictionaryTerm acme =
        term(QStringLiteral("Acme"), {QStringLiteral("Akme"), QStringLiteral(" kubernetis ")}, area);
    const DictionaryTerm mueller = term(QStringLiteral("Müller"), {QStringLiteral("Muller")}, project);
    const DictionaryTerm muller = term(QStringLiteral("MULLER"), {QStringLiteral("Mueller")});
    // Scope #99 is in none of the chains below, so this term does not show up in any result.
    const DictionaryTerm other = term(QStringLiteral("Fremd"), {}, id(99));
    const DictionaryTerm alpha = term(QStringLiteral("Alpha"), {QStringLiteral("alfa")});
    const DictionaryTerm alpha2 = term(QStringLiteral("alpha"), {QStringLiteral("Alfa")});
    const QList<DictionaryTerm> all{kubernetes, acme, mueller, muller, other, alpha, alpha2};

    // Losing an alias leaves the term in the list; losing the spelling of the term itself, as
    // MULLER does, drops the term.
    DictionaryTerm kubernetesShadowed = kubernetes;
    kubernetesShadowed.aliases.clear();
    // Project and area: the area claims "kubernetis" before the unscoped term; the project's alias
    // "Muller" removes the unscoped "MULLER" altogether. Equal ranks keep each other.
    EXPECT_EQ(DictionaryScope::visible(all, {project, area}),
              (QList<DictionaryTerm>{kubernetesShadowed, acme, mueller, alpha, alpha2}));
    // Without the project in the chain its Müller is gone, and with it the claim on "Muller", so
    // the unscoped MULLER returns with its alias.
    EXPECT_EQ(DictionaryScope::visible(all, {area}),
              (QList<DictionaryTerm>{kubernetesShadowed, acme, muller, alpha, alpha2}));
    EXPECT_EQ(DictionaryScope::visible(all, {}), (QList<DictionaryTerm>{kubernetes, muller, alpha, alpha2}));
}

namespace {

class DictionaryScopeTest : public fixtures::MeetingLibraryTest {
protected:
    void SetUp() override {
        // The base fixture has to run first: the updates below change meetings #100 and #101 and
        // rely on project #11, none of which this script inserts.
        MeetingLibraryTest::SetUp();
        script(R"(
            INSERT INTO area (id, name) VALUES (#30, 'Privat');
            INSERT INTO project (id, areaId, name) VALUES (#31, #30, 'Umzug');
            UPDATE meeting SET projectId = #11 WHERE id = #100;
            UPDATE meeting SET areaId = #30 WHERE id = #101;
            INSERT INTO meeting (id, title, startedAt, status, projectId, areaId) VALUES
                (#102, 'Gemischt', '2025-03-06 09:00:00.000', 'finished', #11, #30),
                (#103, 'Lose', '2025-03-07 09:00:00.000', 'finished', NULL, NULL);
        )");
    }
    QList<QUuid> chain(std::optional<QUuid> meetingId) {
        return read([&](sql::Connection& db) { return AppDatabase::chain(meetingId, db); });
    }
    // Renders a term as "term=alias,alias", so "alpha=" is a term without aliases.
    QStringList visibleTerms(std::optional<QUuid> meetingId) {
        return read([&](sql::Connection& db) {
            QStringList result;
            for (const DictionaryTerm& t : AppDatabase::dictionary(meetingId, db))
                result.append(t.term + QLatin1Char('=') + t.aliases.join(QLatin1Char(',')));
            return result;
        });
    }
};

} // namespace

TEST_F(DictionaryScopeTest, ChainIsProjectThenOwnAreaOrTheProjectsArea) {
    EXPECT_EQ(chain(id(100)), (QList<QUuid>{id(11), id(10)}));
    EXPECT_EQ(chain(id(101)), (QList<QUuid>{id(30)}));
    // Meeting #102 sits in project #11, which belongs to area #10, but its own area #30 wins.
    EXPECT_EQ(chain(id(102)), (QList<QUuid>{id(11), id(30)}));
    EXPECT_EQ(chain(id(103)), QList<QUuid>{});
    EXPECT_EQ(chain(id(999)), QList<QUuid>{});
    EXPECT_EQ(chain(std::nullopt), QList<QUuid>{});
}

TEST_F(DictionaryScopeTest, TermsOfAMeetingAreTheVisibleOnesOrderedByTermIgnoringCase) {
    script(R"(
        INSERT INTO dictionaryTerm (id, term, aliases, scopeId) VALUES
            (#200, 'zeta', '["zeda"]', NULL),
            (#201, 'Müller', '["Muller"]', #11),
            (#202, 'Beta', '[]', #30),
            (#203, 'Acme', '["Akme"]', #10),
            (#204, 'alpha', '[]', NULL),
            (#205, 'Muller', '[]', NULL),
            (#206, 'ALPHA', '[]', NULL);
    )");
    // The chain is #11, #10: the alias of Müller hides the unscoped "Muller", and Beta of area #30
    // is out of scope. For #101, in area #30, it is the other way round.
    EXPECT_EQ(visibleTerms(id(100)),
              (QStringList{"Acme=Akme", "alpha=", "ALPHA=", "Müller=Muller", "zeta=zeda"}));
    EXPECT_EQ(visibleTerms(id(101)), (QStringList{"alpha=", "ALPHA=", "Beta=", "Muller=", "zeta=zeda"}));
    EXPECT_EQ(visibleTerms(std::nullopt), (QStringList{"alpha=", "ALPHA=", "Muller=", "zeta=zeda"}));
    // An unknown meeting has an empty chain, so it sees the unscoped terms, the same as no
    // meeting.
    EXPECT_EQ(visibleTerms(id(999)), visibleTerms(std::nullopt));
}
