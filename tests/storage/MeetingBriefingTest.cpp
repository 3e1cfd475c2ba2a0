#include "MeetingFixtures.h"
#include "Storage/Reports/MeetingExport.h"
#include "Support/StorageDate.h"

#include <QStringList>

namespace {

using fixtures::id;
using storage::Contact;
using storage::MeetingBriefing;
using BriefingInvitee = MeetingBriefing::Invitee;

using fixtures::number;

using fixtures::contact;

QString names(const QList<Contact>& contacts) {
    QStringList result;
    for (const Contact& c : contacts)
        result << c.name;
    return result.join(QLatin1Char(','));
}

TEST(MeetingBriefingContacts, MatchesInviteesByAddressThenName) {
    const QList<Contact> contacts{
        contact(1, "Ich", {}, "me@firma.de", true),
        contact(2, "Anna", {}, "anna@firma.de"),
        contact(3, "Ben", {"Benni"}),
        contact(4, "Chef", {"Ich", "Benni"}),
        contact(5, QString::fromUtf8("Jos\u00E9")),
        contact(6, QString::fromUtf8("M\u00FCller")),
    };
    const struct {
        const char* what;
        QList<BriefingInvitee> invitees;
        QString expected;
    } cases[] = {
        {"self never matches, an alias of another contact can", {{"Ich", "me@firma.de"}}, "Chef"},
        {"address wins over name", {{"Ben", "ANNA@Firma.de"}}, "Anna"},
        {"horizontal blanks trimmed", {{QString::fromUtf8(" \tAnna\u00A0"), std::nullopt}}, "Anna"},
        {"line break not trimmed", {{"Anna\n", std::nullopt}}, ""},
        {"alias, case-insensitive; first contact wins", {{"benni", std::nullopt}}, "Ben"},
        {"canonical equivalence",
         {{QString::fromUtf8("Jose\u0301"), std::nullopt}},
         QString::fromUtf8("Jos\u00E9")},
        {"diacritics count", {{"Muller", std::nullopt}}, ""},
        {"unknown address falls back to name", {{"Ben", "unbekannt@x.de"}}, "Ben"},
        {"nobody", {{"Unbekannt", "nobody@x.de"}}, ""},
        {"each contact once, at its first place",
         {{"Anna", std::nullopt}, {"Ben", std::nullopt}, {"x", "anna@firma.de"}},
         "Anna,Ben"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(names(MeetingBriefing::contacts(c.invitees, contacts)), c.expected) << c.what;
}

TEST(MeetingExportSections, SplitsASummaryIntoItsSections) {
    const QString summary =
        QString::fromUtf8("- vor jeder Überschrift\n"
                          "# 2. Kurzfassung der Sitzung\n"
                          "\t- **Keine.** \n"
                          "---\n"
                          "* erster **Punkt**\n"
                          "\n"
                          "## Sonstiges\n"
                          "nicht gesammelt\n"
                          "**Entscheidungen**\n"
                          "- <https://x.de> für @Ben\n"
                          "**Dies ist eine fett gesetzte Zeile, die zu lang für eine Überschrift ist**\n"
                          "### Offene Fragen\r\n"
                          "Wann?\r\n"
                          "### Aufgaben\n"
                          "- Angebot\n"
                          "#Kurzfassung\n"
                          "zweiter Teil\n");
    const storage::MeetingExport::Sections sections = storage::MeetingExport::sections(summary);
    EXPECT_EQ(sections.brief, QStringList({"erster Punkt", "zweiter Teil"}));
    EXPECT_EQ(
        sections.decisions,
        QStringList({"https://x.de für Ben",
                     QString::fromUtf8(
                         "Dies ist eine fett gesetzte Zeile, die zu lang für eine Überschrift ist")}));
    EXPECT_EQ(sections.openQuestions, QStringList({"Wann?"}));
    EXPECT_EQ(sections.tasks, QStringList({"Angebot"}));
}

// Anna (#2, anna@firma.de) and Ben (#3); the self contact is #1. now is 2025-03-10 09:00.
// #100 Anna+Ben, #101 Anna, #102 Ben, #103 Anna in the future, #104 Anna in the trash,
// #105 Anna+Ben at exactly now, #106 the user alone.
const char* const briefingLibrary = R"(
UPDATE contact SET email = 'anna@firma.de' WHERE id = #2;
INSERT INTO contact (id, name, isSelf, createdAt) VALUES (#4, 'Dora', 0, '2025-01-01 00:00:00.000');
INSERT INTO meeting (id, title, startedAt, status, summaryMarkdown) VALUES
    (#102, 'B', '2025-03-06 09:00:00.000', 'finished', '## Kurzfassung
Keine.'),
    (#103, 'Zukunft', '2025-04-01 09:00:00.000', 'finished', NULL),
    (#104, 'Papierkorb', '2025-03-03 09:00:00.000', 'finished', NULL),
    (#105, 'Jetzt', '2025-03-10 09:00:00.000', 'finished', 'Vorspann
**1. Kurzfassung**
- Wir haben **Budget** geklärt
* Termin mit [Anna](veskara://person/x) @steht
## Entscheidungen
- Nicht im Brief'),
    (#106, 'Allein', '2025-03-02 09:00:00.000', 'finished', NULL);
UPDATE meeting SET deletedAt = '2025-03-08 00:00:00.000' WHERE id = #104;
INSERT INTO participant (meetingId, contactId, source) VALUES
    (#100, #2, 'manual'), (#100, #3, 'manual'), (#101, #2, 'manual'), (#102, #3, 'manual'),
    (#103, #2, 'manual'), (#104, #2, 'manual'), (#105, #2, 'manual'), (#105, #3, 'manual'),
    (#106, #1, 'manual');
INSERT INTO actionItem (id, meetingId, assigneeContactId, text, dueDate, done) VALUES
    (#300, #100, #2, 'Anna undatiert', NULL, 0),
    (#301, #100, #2, 'erledigt', NULL, 1),
    (#302, #101, #2, 'Anna datiert', '2025-03-20 00:00:00.000', 0),
    (#303, #100, #1, 'Eigene', NULL, 0),
    (#304, #106, #1, 'Eigene fremd', NULL, 0),
    (#305, #103, #2, 'Zukunft', NULL, 0),
    (#306, #104, #2, 'Papierkorb', NULL, 0),
    (#307, #102, #3, 'Ben undatiert', NULL, 0);
INSERT INTO decision (id, meetingId, contactId, text) VALUES
    (#400, #100, NULL, 'a'), (#401, #100, NULL, 'b'), (#402, #101, NULL, 'c'),
    (#403, #105, NULL, 'd'), (#404, #105, NULL, 'e'), (#405, #105, NULL, 'f'),
    (#406, #105, NULL, 'g'), (#407, #103, NULL, 'Zukunft'), (#408, #104, NULL, 'Papierkorb');
)";

class MeetingBriefingTest : public fixtures::MeetingLibraryTest {
protected:
    void SetUp() override {
        MeetingLibraryTest::SetUp();
        script(briefingLibrary);
    }
    const QDateTime now = *support::StorageDate::decode("2025-03-10 09:00:00.000");
    const QList<BriefingInvitee> annaAndBen{{"Ben ", std::nullopt}, {"Irgendwer", "ANNA@firma.de"}};
};

QString meetings(const MeetingBriefing& briefing) {
    QStringList result;
    for (const auto& last : briefing.lastMeetings)
        result << QString::number(number(last.meeting.id));
    return result.join(QLatin1Char(' '));
}

TEST_F(MeetingBriefingTest, CollectsEarlierMeetingsTasksAndDecisionsOfTheMatchedPeople) {
    const std::optional<MeetingBriefing> briefing = database->briefing(annaAndBen, 10, now);
    ASSERT_TRUE(briefing);
    EXPECT_EQ(names(briefing->people), "Ben,Anna");
    // Future #103 and trashed #104 left out, #105 at exactly now in, shared #100 once.
    EXPECT_EQ(meetings(*briefing), "105 102 101 100");
    EXPECT_EQ(briefing->lastMeetings[0].meeting, database->meeting(id(105)));
    EXPECT_EQ(briefing->lastMeetings[0].brief,
              QString::fromUtf8("Wir haben Budget geklärt Termin mit Anna steht"));
    EXPECT_EQ(briefing->lastMeetings[1].brief, std::nullopt); // only "Keine."
    EXPECT_EQ(briefing->lastMeetings[2].brief, std::nullopt); // no summary

    // Dated first; undated by older meeting, not by collection order; the user's own task only
    // from an admitted meeting, owned by the user's name.
    QStringList tasks;
    for (const auto& open : briefing->openTasks)
        tasks << QStringLiteral("%1:%2@%3")
                     .arg(number(open.task.id))
                     .arg(open.owner)
                     .arg(number(open.meeting.id));
    EXPECT_EQ(tasks.join(QLatin1Char(' ')), "302:Anna@101 300:Anna@100 303:Ich@100 307:Ben@102");

    // Seven distinct decisions (those of #105 met through both people once each), latest meeting
    // first, cut to six.
    QStringList decisions;
    for (const auto& agreement : briefing->agreements)
        decisions << QString::number(number(agreement.decision.id));
    EXPECT_EQ(decisions.join(QLatin1Char(' ')), "403 404 405 406 402 400");
    EXPECT_FALSE(briefing->isEmpty());
}

TEST_F(MeetingBriefingTest, LimitsOnlyTheEarlierMeetings) {
    const struct {
        int lastMeetings;
        QString expected;
    } cases[] = {{2, "105 102"}, {0, ""}, {-3, ""}};
    const std::optional<MeetingBriefing> all = database->briefing(annaAndBen, 10, now);
    ASSERT_TRUE(all);
    for (const auto& c : cases) {
        const std::optional<MeetingBriefing> briefing = database->briefing(annaAndBen, c.lastMeetings, now);
        ASSERT_TRUE(briefing) << c.lastMeetings;
        EXPECT_EQ(meetings(*briefing), c.expected) << c.lastMeetings;
        EXPECT_EQ(briefing->openTasks, all->openTasks) << c.lastMeetings;
        EXPECT_EQ(briefing->agreements, all->agreements) << c.lastMeetings;
    }
}

TEST_F(MeetingBriefingTest, NothingWithoutAKnownPersonAndEmptyWithoutHistory) {
    EXPECT_EQ(database->briefing({}, 3, now), std::nullopt);
    EXPECT_EQ(database->briefing({{"Ich", std::nullopt}, {"Niemand", "x@y.de"}}, 3, now), std::nullopt);

    const std::optional<MeetingBriefing> dora = database->briefing({{"dora", std::nullopt}}, 3, now);
    ASSERT_TRUE(dora);
    EXPECT_EQ(names(dora->people), "Dora");
    EXPECT_TRUE(dora->isEmpty());
}

} // namespace
