#include "Storage/People/PersonTerms.h"

#include "MeetingFixtures.h"

namespace {

using fixtures::id;
using storage::Contact;
using storage::DictionaryTerm;
namespace PersonTerms = storage::PersonTerms;

// People: the user #1 "Sonja Sommer"; #2 Anna and #3 Ben (ben@firma.de); #4 Jörg Bauer and
// #7 Jörg Klein share a first name; #5 has a middle name; #6 Lena has aliases; #8 speaks often;
// #9 is known by e-mail.
// Filing: project #11 in area #10 holds #100; #101 lies in area #10 itself; project #13 in area
// #12 holds #102; #103 to #105 are unfiled and #104 is in the trash.
// Who was there: #4 speaks in #100; #6 took part in #101; #3 speaks in #102 and #103; #8 speaks in
// #103, #104 and #105. Invitees of #105: "ANNA", "G. Person" <GAST@firma.de>, "Ben" <ben@privat.de>.
const char* const termPeople = R"(
UPDATE contact SET name = 'Sonja Sommer' WHERE id = #1;
UPDATE contact SET email = 'ben@firma.de' WHERE id = #3;
INSERT INTO contact (id, name, aliases, email, isSelf, createdAt) VALUES
    (#4, 'Jörg Bauer', '[]', NULL, 0, '2025-01-01 00:00:00.000'),
    (#5, 'Hans Peter Özdemir', '[]', NULL, 0, '2025-01-01 00:00:00.000'),
    (#6, 'Lena', '["L","Leni",""]', NULL, 0, '2025-01-01 00:00:00.000'),
    (#7, 'Jörg Klein', '[]', NULL, 0, '2025-01-01 00:00:00.000'),
    (#8, 'Max Oft', '[]', NULL, 0, '2025-01-01 00:00:00.000'),
    (#9, 'Gast Extern', '[]', 'gast@firma.de', 0, '2025-01-01 00:00:00.000');
INSERT INTO area (id, name) VALUES (#12, 'Privat');
INSERT INTO project (id, areaId, name) VALUES (#13, #12, 'Umzug');
UPDATE meeting SET projectId = #11 WHERE id = #100;
UPDATE meeting SET areaId = #10 WHERE id = #101;
INSERT INTO meeting (id, title, startedAt, status, projectId, deletedAt) VALUES
    (#102, 'Kisten', '2025-03-06 09:00:00.000', 'finished', #13, NULL),
    (#103, 'Eins', '2025-03-07 09:00:00.000', 'finished', NULL, NULL),
    (#104, 'Zwei', '2025-03-08 09:00:00.000', 'finished', NULL, '2025-03-09 00:00:00.000'),
    (#105, 'Drei', '2025-03-09 09:00:00.000', 'finished', NULL, NULL);
INSERT INTO speaker (id, meetingId, trackKind, label, contactId) VALUES
    (#500, #100, 'system', 'A', #4), (#501, #102, 'system', 'A', #3), (#502, #103, 'system', 'A', #3),
    (#503, #103, 'system', 'B', #8), (#504, #104, 'system', 'A', #8), (#505, #105, 'system', 'A', #8),
    (#506, #105, 'system', 'B', #8), (#507, #105, 'system', 'C', NULL);
INSERT INTO participant (meetingId, contactId, source) VALUES (#101, #6, 'manual');
INSERT INTO invitee (meetingId, name, email) VALUES
    (#105, 'ANNA', NULL), (#105, 'G. Person', 'GAST@firma.de'), (#105, 'Ben', 'ben@privat.de');
)";

DictionaryTerm term(const QString& text, std::optional<int> scope = std::nullopt) {
    return DictionaryTerm{.id = QUuid::createUuid(),
                          .term = text,
                          .aliases = {QStringLiteral("Anna")}, // misrecognitions are never consulted
                          .scopeId = scope ? std::optional<QUuid>(id(*scope)) : std::nullopt};
}

const QList<DictionaryTerm> terms{
    term("Jörg"),        term("bauer "),     term("Peter"), term("OZDEMIR"), term("Leni"),
    term("L"),           term("Sonja"),      term("Anna"),  term("Ben"),     term("\tMax Oft"),
    term("Özdemir", 10), term("Kubernetes"), term("Gast"),
};

class PersonTermsTest : public fixtures::MeetingLibraryTest {
protected:
    QStringList kept(const QList<QUuid>& chain, std::optional<int> meeting) {
        const QList<DictionaryTerm> result = read([&](sql::Connection& c) {
            return PersonTerms::filter(terms, chain,
                                       meeting ? std::optional<QUuid>(id(*meeting)) : std::nullopt, c);
        });
        QStringList texts;
        for (const DictionaryTerm& t : result)
            texts << t.term.trimmed();
        return texts;
    }
};

TEST_F(PersonTermsTest, WithoutOtherPeopleEveryTermStays) {
    script("DELETE FROM contact WHERE id IN (#2, #3)");
    EXPECT_EQ(kept({}, std::nullopt).size(), terms.size());
}

TEST_F(PersonTermsTest, KeepsOnlyTheNamesOfRelatedPeople) {
    script(termPeople);
    // Never person terms: a middle name, a one-letter alias, the user's own name, a scoped term,
    // a word nobody is called. #8 is related everywhere (speaker in three meetings, one of them in
    // the trash); #3 with two meetings is not.
    const QStringList always{"Peter", "L", "Sonja", "Max Oft", "Özdemir", "Kubernetes"};
    struct Case {
        const char* what;
        QList<QUuid> chain;
        std::optional<int> meeting;
        QStringList alsoKept;
    };
    const QList<Case> cases{
        {"live, no scope: frequent people only", {}, std::nullopt, {}},
        {"live in the project: its speaker, whose first name is shared",
         {id(11), id(10)},
         std::nullopt,
         {"Jörg", "bauer"}},
        {"live in the area: also the area's own meetings", {id(10)}, std::nullopt, {"Jörg", "bauer", "Leni"}},
        {"project of another area", {id(13), id(12)}, std::nullopt, {"Ben"}},
        {"a meeting's own speakers", {}, 103, {"Ben"}},
        {"invitees by name key, by e-mail, by name with another e-mail", {}, 105, {"Anna", "Ben", "Gast"}},
    };
    for (const Case& c : cases) {
        QStringList expected;
        for (const DictionaryTerm& t : terms) {
            const QString text = t.term.trimmed();
            if (always.contains(text) || c.alsoKept.contains(text)) expected << text;
        }
        EXPECT_EQ(kept(c.chain, c.meeting), expected) << c.what;
    }
}

TEST_F(PersonTermsTest, NameFormsAreTheWholeNameItsOuterWordsAndAliases) {
    const auto forms = [](const QString& name, const QStringList& aliases = {}) {
        QStringList result = PersonTerms::forms(Contact{.name = name, .aliases = aliases}).values();
        result.sort();
        return result;
    };
    EXPECT_EQ(forms("Jörg Bauer"), (QStringList{"bauer", "jorg", "jorg bauer"}));
    EXPECT_EQ(forms("Hans  Peter Özdemir"), (QStringList{"hans", "hans  peter ozdemir", "ozdemir"}));
    EXPECT_EQ(forms("Lena", {"L", "", " Leni\t"}), (QStringList{"lena", "leni"}));
    EXPECT_EQ(forms("X"), QStringList{});
    // Characters, not UTF-16 units: one letter beyond the BMP, or with a spacing mark, is one.
    EXPECT_EQ(forms("\U0002000B", {"\u0915\u093E", "\U0001D504\U0001D505"}),
              QStringList{"\U0001D504\U0001D505"});
    EXPECT_EQ(PersonTerms::nameKey(QStringLiteral(" \tMÜLLER ")), "muller");
}

TEST_F(PersonTermsTest, NoPersonTermReadsNothingMore) {
    script(termPeople);
    script("DROP TABLE invitee"); // a read of it would fail
    const QList<DictionaryTerm> plain{term("Kubernetes"), term("Özdemir", 10)};
    const QList<DictionaryTerm> result =
        read([&](sql::Connection& c) { return PersonTerms::filter(plain, {id(10)}, id(105), c); });
    EXPECT_EQ(result, plain);
    EXPECT_THROW(read([&](sql::Connection& c) { return PersonTerms::filter(terms, {id(10)}, id(105), c); }),
                 sql::DatabaseError);
}

} // namespace
