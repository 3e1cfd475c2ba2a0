#include "Intelligence/SpeakerNameSuggester.h"
#include "PeopleFixtures.h"

#include <QUuid>
#include <gtest/gtest.h>

using intelligence::SpeakerNameSuggester;
using Line = storage::MeetingDocument::Line;
using Suggestion = SpeakerNameSuggester::Suggestion;

namespace {

const QUuid A = QUuid::fromString(QStringLiteral("{00000000-0000-4000-8000-00000000000a}"));
const QUuid B = QUuid::fromString(QStringLiteral("{00000000-0000-4000-8000-00000000000b}"));

using fixtures::contact;

storage::Invitee invitee(const QString& name) {
    storage::Invitee i;
    i.name = name;
    return i;
}

// A line of a speaker label; `self` marks the user's own speech.
Line line(std::optional<QUuid> speaker, const QString& text, bool self = false) {
    storage::Segment segment;
    segment.id = QUuid::createUuid();
    segment.speakerId = speaker;
    segment.text = text;
    return Line(segment, QStringLiteral("x"), self);
}

// The suggestions as "name score reason" texts, per label.
QHash<QUuid, QStringList> shown(const QHash<QUuid, QList<Suggestion>>& result) {
    QHash<QUuid, QStringList> texts;
    for (auto it = result.begin(); it != result.end(); ++it)
        for (const Suggestion& s : it.value())
            texts[it.key()].append(QStringLiteral("%1 %2 %3").arg(s.name).arg(s.score).arg(s.reason));
    return texts;
}

QHash<QUuid, QStringList> suggest(const QList<Line>& lines, const QList<storage::Contact>& contacts = {},
                                  const QList<storage::Invitee>& invitees = {},
                                  const QHash<QUuid, QUuid>& assigned = {}) {
    return shown(SpeakerNameSuggester::suggest(lines, contacts, invitees, assigned));
}

} // namespace

TEST(SpeakerNameSuggesterTest, HeardNamesFromIntroductionsAndGreetings) {
    const std::optional<QUuid> none;
    struct Case {
        const char* what;
        QList<Line> lines;
        QHash<QUuid, QStringList> expected;
    } cases[] = {
        {"nothing", {}, {}},
        {"introduction",
         {line(A, "Hallo zusammen, ich bin die Anna")},
         {{A, {"Anna 3 stellt sich vor: „ich bin die Anna“"}}}},
        {"key phrase in any case",
         {line(A, "ICH BIN Anna")},
         {{A, {"Anna 3 stellt sich vor: „ICH BIN Anna“"}}}},
        {"name in capitals or lower case", {line(A, "ich bin ANNA, ich bin anna")}, {}},
        {"name cut where lower case ends",
         {line(A, "Hallo Anna-Lena"), line(B, "Ja?")},
         {{B, {"Anna 1 wird angesprochen: „Hallo Anna“"}}}},
        {"not names", {line(A, "Danke Schön. Hallo Zusammen. Ich bin So"), line(B, "Gern")}, {}},
        {"own introduction", {line(A, "Ich bin Max", true)}, {}},
        {"own greeting",
         {line(A, "Danke, Peter", true), line(B, "Bitte")},
         {{B, {"Peter 1 wird angesprochen: „Danke, Peter“"}}}},
        {"introduction without label", {line(none, "Ich bin Max")}, {}},
        {"next two lines by the greeter", {line(A, "Danke, Peter"), line(A, "so"), line(A, "ja")}, {}},
        {"own line skipped",
         {line(A, "Danke, Peter"), line(B, "so", true), line(B, "ja")},
         {{B, {"Peter 1 wird angesprochen: „Danke, Peter“"}}}},
        {"two own lines", {line(A, "Danke, Peter"), line(B, "so", true), line(B, "ja", true)}, {}},
        {"unlabelled line stops the search", {line(A, "Danke, Peter"), line(none, "so"), line(B, "ja")}, {}},
        {"greeting in the last line", {line(B, "ja"), line(A, "Danke, Peter")}, {}},
        {"third line not examined",
         {line(A, "Danke, Peter"), line(A, "so"), line(A, "na"), line(B, "ja")},
         {}},
        {"unlabelled greeter, labelled answer",
         {line(none, "Hi Bob"), line(B, "Hi")},
         {{B, {"Bob 1 wird angesprochen: „Hi Bob“"}}}},
        {"repeated introduction keeps the first reason",
         {line(A, "Mein Name ist Eva. Ich heiße Eva, ich heisse Eva")},
         {{A, {"Eva 9 stellt sich vor: „Mein Name ist Eva“"}}}},
        {"introduction and greeting add up",
         {line(B, "Hallo Eva"), line(A, "Hi, this is Eva")},
         {{A, {"Eva 4 wird angesprochen: „Hallo Eva“"}}}},
        {"equal scores by name",
         {line(A, "I'm Berta. I am Anna. My name is Zoe")},
         {{A,
           {"Anna 3 stellt sich vor: „I am Anna“", "Berta 3 stellt sich vor: „I'm Berta“",
            "Zoe 3 stellt sich vor: „My name is Zoe“"}}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(suggest(c.lines), c.expected) << c.what;
}

TEST(SpeakerNameSuggesterTest, HeardNamesResolveToContactsAndInvitees) {
    const storage::Contact self = contact(QStringLiteral("Jörg Selbst"), {}, true);
    const storage::Contact joerg = contact(QStringLiteral("Jörg Weber"));
    const storage::Contact other = contact(QStringLiteral("Jörg Schmidt"));
    const storage::Contact kai = contact(QStringLiteral("Kai-Uwe Brandt"), {QStringLiteral("Kalle")});
    const QList<storage::Contact> contacts{self, joerg, other, kai};
    const QList<storage::Invitee> invitees{invitee(QStringLiteral("Lena Roth")),
                                           invitee(QStringLiteral("Jorg Weber")),
                                           invitee(QStringLiteral("Lena Ott"))};

    const auto result = SpeakerNameSuggester::suggest(
        {line(A, "Ich bin Jorg, ich bin Kalle, ich bin Lena, ich bin Mia")}, contacts, invitees, {});
    ASSERT_EQ(result.value(A).size(), 4);
    // Jorg: a contact (the earlier Jörg, never the user) and an invitee's first name.
    EXPECT_EQ(result[A][0], (Suggestion{"Jörg Weber", joerg, "stellt sich vor: „Ich bin Jorg“", 5}));
    EXPECT_EQ(result[A][0].id(), joerg.id.toString(QUuid::WithoutBraces).toUpper());
    EXPECT_EQ(result[A][1], (Suggestion{"Kai-Uwe Brandt", kai, "stellt sich vor: „ich bin Kalle“", 4}));
    EXPECT_EQ(result[A][2], (Suggestion{"Lena Roth", std::nullopt, "stellt sich vor: „ich bin Lena“", 4}));
    EXPECT_EQ(result[A][3], (Suggestion{"Mia", std::nullopt, "stellt sich vor: „ich bin Mia“", 3}));
    EXPECT_EQ(result[A][3].id(), QStringLiteral("Mia"));

    EXPECT_EQ(SpeakerNameSuggester::matchContact(QStringLiteral("JÖRG"), contacts), joerg);
    EXPECT_EQ(SpeakerNameSuggester::matchContact(QStringLiteral("Weber"), contacts), std::nullopt);
    EXPECT_EQ(SpeakerNameSuggester::matchContact(QStringLiteral("Jörg"), {self}), std::nullopt);
}

TEST(SpeakerNameSuggesterTest, TheOnlyOpenInviteeGoesToTheOnlyOpenLabel) {
    const storage::Contact self = contact(QStringLiteral("Max Muster"), {}, true);
    const storage::Contact carla = contact(QStringLiteral("Carla Díaz"));
    const storage::Contact dora = contact(QStringLiteral("Dora Klein"));
    const QList<storage::Contact> contacts{self, carla, dora};
    const QList<storage::Invitee> invitees{invitee(QStringLiteral("MAX MUSTER")),
                                           invitee(QStringLiteral("carla díaz")),
                                           invitee(QStringLiteral("Dora Klein"))};
    const QList<Line> lines{line(std::nullopt, "Start"), line(A, "Guten Tag"), line(B, "Morgen", true),
                            line(B, "Hallo")};
    const QString calendar = QStringLiteral("einzige noch offene Person aus dem Kalender");

    // Nobody assigned: A and B are open (B's own line does not count, its other one does).
    EXPECT_EQ(suggest(lines, contacts, {invitees[0], invitees[1]}), (QHash<QUuid, QStringList>{}));
    // B has Dora: A is the one open label, and Carla the one open invitee besides the user.
    const auto result = SpeakerNameSuggester::suggest(lines, contacts, invitees, {{B, dora.id}});
    ASSERT_EQ(result.value(A).size(), 1);
    EXPECT_EQ(result[A][0], (Suggestion{"Carla Díaz", carla, calendar, 2}));
    // B's contact is unknown: Carla and Dora are both open.
    EXPECT_EQ(suggest(lines, contacts, invitees, {{B, QUuid::createUuid()}}), (QHash<QUuid, QStringList>{}));
    // An invitee without a contact is offered by its name; after evidence for someone stronger.
    const QList<Line> greeted{line(B, "Danke, Ida"), line(A, "Gern"), line(B, "Hallo")};
    EXPECT_EQ(
        suggest(greeted, contacts, {invitee(QStringLiteral("Eva Ott"))}, {{B, dora.id}}),
        (QHash<QUuid, QStringList>{{A, {"Eva Ott 2 " + calendar, "Ida 1 wird angesprochen: „Danke, Ida“"}}}));
    // Evidence already naming the invitee (in any case) is not repeated.
    const QList<Line> introduced{line(A, "Ich bin Eva"), line(B, "Hallo")};
    EXPECT_EQ(suggest(introduced, {}, {invitee(QStringLiteral("eva"))}, {{B, dora.id}}),
              (QHash<QUuid, QStringList>{{A, {"eva 4 stellt sich vor: „Ich bin Eva“"}}}));
}

TEST(SpeakerNameSuggesterTest, NotNames) {
    EXPECT_EQ(SpeakerNameSuggester::notNames().size(), 18);
    EXPECT_TRUE(SpeakerNameSuggester::notNames().contains(QStringLiteral("schön")));
}
