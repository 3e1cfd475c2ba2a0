/*
 * Checks the picker that answers who a speaker is. The PickerSuggestions tests call the static
 * suggestionsFor() on values built in memory and need no library. The SpeakerPickerTest ones open
 * a speaker of the fixture meeting, then search, choose, create, remove or listen, and compare the
 * stored rows with the calls logged. A successful assignment goes from the write to the services
 * and ends with the done signal, while a failed write stops before the services.
 */
#include "App/Sources/SpeakerAssignment/SpeakerPickerState.h"
#include "SpeakerLibrary.h"

#include <QSignalSpy>

using fixtures::id;
using speakerassignment::NameSuggestion;
using speakerassignment::SpeakerPickerState;
using storage::Contact;

namespace {

// Builds a contact in memory only; nothing is written to the library.
Contact person(int n, const QString& name, std::optional<QString> email = std::nullopt) {
    Contact c;
    c.id = id(n);
    c.name = name;
    c.email = std::move(email);
    return c;
}

storage::Invitee invitee(const QString& name, std::optional<QString> email = std::nullopt) {
    return {id(1), name, std::move(email)};
}

// The names of a suggestion list with their reasons, in order, as one text per entry.
QStringList shown(const QList<NameSuggestion>& list) {
    QStringList out;
    for (const auto& s : list)
        out << s.name + u'|' + s.reason + u'|' + QString::number(s.score);
    return out;
}

// A suggester that finds the given names, with scores falling in order, for speaker #10 only.
speakerassignment::SuggestNames finds(const QList<NameSuggestion>& names) {
    // Copies the names, as the returned function outlives the reference passed in. The four
    // arguments are ignored.
    return [names](const auto&, const auto&, const auto&, const auto&) {
        return QHash<QUuid, QList<NameSuggestion>>{{id(10), names}};
    };
}

// Imitates a name found in the transcript. The score of 5 lies well below the 100 that a voice
// match gets.
NameSuggestion heard(const QString& name, const std::optional<Contact>& contact = std::nullopt,
                     int score = 5) {
    return {name, contact, QStringLiteral("sagt ihren Namen"), score};
}

// The list has three sources in fixed order: the person of the voice match, then at most three
// names from the transcript, then invitees until there are six entries. A voice match, three names
// and ten invitees thus give 1 + 3 + 2.
TEST(PickerSuggestions, CombineVoiceNamesAndInvitees) {
    const Contact anna = person(2, QStringLiteral("Anna"), QStringLiteral("anna@acme.de"));
    const Contact ben = person(3, QStringLiteral("Ben"));
    const Contact carla = person(4, QStringLiteral("Carla"));
    const Contact dora = person(5, QStringLiteral("Dora"));
    const QList<Contact> people{anna, ben, carla, dora};
    const QList<NameSuggestion> fiveNames{heard("Anna", anna), heard("Ben", ben), heard("Carla", carla),
                                          heard("Eva"), heard("Fritz")};
    QList<storage::Invitee> ten;
    for (const char* name : {"I1", "I2", "I3", "I4", "I5", "I6", "I7", "I8", "I9", "I10"})
        ten << invitee(name);

    // Two cases hide a rule. When the voice belongs to Ben, the names are cut to Anna, Ben and
    // Carla before Ben is dropped as a duplicate, so Eva does not move up and three entries
    // remain. For the confidence, 0.85 and 0.7 are the lowest values of their levels; 0.7f is
    // slightly smaller than the double 0.7, so comparing it with the double would make that case
    // unsure.
    const struct {
        const char* name;
        // Names found by the suggester for speaker #10.
        QList<NameSuggestion> names;
        // The match is looked up among the people passed in; id(9) is not there, so that case gets
        // no voice entry.
        std::optional<speakerassignment::Match> voice;
        // An invitee is matched to a person by e-mail without regard to case, and the entry then
        // carries the person's name: "A. Schmidt" becomes "Anna".
        QList<storage::Invitee> invitees;
        // People already taking part. An invitee matched to one of them is left out.
        QList<Contact> participants;
        QStringList expected;
    } cases[] = {
        {"five names keep three",
         fiveNames,
         {},
         {},
         {},
         {"Anna|sagt ihren Namen|5", "Ben|sagt ihren Namen|5", "Carla|sagt ihren Namen|5"}},
        {"a voice on a fourth person comes first",
         fiveNames,
         speakerassignment::Match{id(5), 0.9f},
         {},
         {},
         {"Dora|Stimme: Sicher|100", "Anna|sagt ihren Namen|5", "Ben|sagt ihren Namen|5",
          "Carla|sagt ihren Namen|5"}},
        {"the voice's person among the names is listed once",
         fiveNames,
         speakerassignment::Match{id(3), 0.75f},
         {},
         {},
         {"Ben|Stimme: Wahrscheinlich|100", "Anna|sagt ihren Namen|5", "Carla|sagt ihren Namen|5"}},
        {"a voice of a deleted person adds nothing",
         {heard("Eva")},
         speakerassignment::Match{id(9), 0.95f},
         {},
         {},
         {"Eva|sagt ihren Namen|5"}},
        {"0.85 is sure", {}, speakerassignment::Match{id(4), 0.85f}, {}, {}, {"Carla|Stimme: Sicher|100"}},
        {"0.84 is likely",
         {},
         speakerassignment::Match{id(4), 0.84f},
         {},
         {},
         {"Carla|Stimme: Wahrscheinlich|100"}},
        {"0.7 is likely",
         {},
         speakerassignment::Match{id(4), 0.7f},
         {},
         {},
         {"Carla|Stimme: Wahrscheinlich|100"}},
        {"0.69 is unsure",
         {},
         speakerassignment::Match{id(4), 0.69f},
         {},
         {},
         {"Carla|Stimme: Unsicher|100"}},
        {"an invitee taking part already (e-mail in other case) is left out",
         {},
         {},
         {invitee("A. Schmidt", QStringLiteral("ANNA@acme.de"))},
         {anna},
         {}},
        {"an invitee matched by e-mail is named as the person",
         {},
         {},
         {invitee("A. Schmidt", QStringLiteral("ANNA@acme.de"))},
         {},
         {"Anna|im Kalender eingeladen|0"}},
        {"invitees differing in case only come once",
         {},
         {},
         {invitee("Gero Lang"), invitee("gero lang")},
         {},
         {"Gero Lang|im Kalender eingeladen|0"}},
        {"an invitee already named by the transcript comes once",
         {heard("Eva")},
         {},
         {invitee("eva")},
         {},
         {"Eva|sagt ihren Namen|5"}},
        {"ten invitees give six",
         {},
         {},
         ten,
         {},
         {"I1|im Kalender eingeladen|0", "I2|im Kalender eingeladen|0", "I3|im Kalender eingeladen|0",
          "I4|im Kalender eingeladen|0", "I5|im Kalender eingeladen|0", "I6|im Kalender eingeladen|0"}},
        {"invitees fill up to six after the names",
         fiveNames,
         speakerassignment::Match{id(5), 0.9f},
         ten,
         {},
         {"Dora|Stimme: Sicher|100", "Anna|sagt ihren Namen|5", "Ben|sagt ihren Namen|5",
          "Carla|sagt ihren Namen|5", "I1|im Kalender eingeladen|0", "I2|im Kalender eingeladen|0"}},
    };
    for (const auto& c : cases) {
        storage::MeetingDocument document;
        document.meeting.id = id(1);
        document.invitees = c.invitees;
        document.participants = c.participants;
        const auto list =
            SpeakerPickerState::suggestionsFor(id(10), document, people, {}, c.voice, finds(c.names));
        EXPECT_EQ(shown(list), c.expected) << c.name;
    }
}

// The suggester is told which speakers have a person already (the first entry of an id wins).
TEST(PickerSuggestions, SuggesterLearnsTheAssignedSpeakers) {
    storage::AppDatabase::SpeakerSummary withAnna;
    withAnna.speaker.id = id(11);
    withAnna.contact = person(2, QStringLiteral("Anna"));
    // Has no contact, so it must be missing from the map; the expected map holds only the pair #11
    // and #2.
    storage::AppDatabase::SpeakerSummary open;
    open.speaker.id = id(10);
    QHash<QUuid, QUuid> seen;
    SpeakerPickerState::suggestionsFor(
        id(10), {}, {}, {withAnna, open}, std::nullopt,
        [&](const auto&, const auto&, const auto&, const QHash<QUuid, QUuid>& assigned) {
            // Copied out for the comparison after the call, which works because the suggester runs
            // before suggestionsFor() returns.
            seen = assigned;
            return QHash<QUuid, QList<NameSuggestion>>{};
        });
    EXPECT_EQ(seen, (QHash<QUuid, QUuid>{{id(11), id(2)}}));
}

// Keeps one picker per test. gtest constructs the fixture before it runs SetUp(), so the picker
// exists before the services are installed and must not need them in its constructor.
class SpeakerPickerTest : public SpeakerLibraryTest {
protected:
    void open(int speaker) {
        picker.setSpeaker(id(1), id(speaker));
        // Drops what opening the speaker logged, so that a test compares only the calls of its own
        // action. Entries wanted from before have to be read before open().
        log.calls.clear();
    }
    // Joins title and detail with a bar. A person without role and company leaves it at the end,
    // as in "Carla|".
    QStringList resultTitles() {
        QStringList titles;
        for (const auto& row : picker.results()->rows())
            titles << row.value("title").toString() + u'|' + row.value("detail").toString();
        return titles;
    }
    SpeakerPickerState picker;
};

// The user comes first although Mara would sort last by name. The detail joins role and company,
// or shows the one that is set, as with Ben. An empty search offers nothing to create.
TEST_F(SpeakerPickerTest, EmptySearchListsPeopleWithTheUserFirst) {
    open(10);
    EXPECT_EQ(picker.title(), u"Wer ist Sprecher A?");
    EXPECT_EQ(picker.countText(), u"3 Beiträge · gilt für alle");
    EXPECT_EQ(resultTitles(), (QStringList{"Mara (ich)|", "Anna|Produkt · Acme", "Ben|Beta", "Carla|"}));
    EXPECT_EQ(picker.createTitle(), u"");
    EXPECT_TRUE(picker.canLeaveUnknown());
    EXPECT_FALSE(picker.hasContact());
}

// Only the eight people listed are looked at: a person of exactly the typed name further down
// the search is created a second time.
TEST_F(SpeakerPickerTest, OnlyTheEightListedPeopleCount) {
    script("INSERT INTO contact (id, name, isSelf, createdAt) VALUES (#29, 'Zora Jung', 0, '2025-01-01 "
           "00:00:00.000');");
    // These eight names contain the search text and sort before "Zora Jung", so they fill the
    // eight places and push #29 out of the list.
    for (int n = 20; n < 28; ++n)
        script(QStringLiteral(
                   "INSERT INTO contact (id, name, isSelf, createdAt) VALUES (#%1, 'A Zora Jung %1', 0, "
                   "'2025-01-01 00:00:00.000');")
                   .arg(n));
    open(10);
    EXPECT_EQ(picker.results()->count(), 8);
    picker.setQuery(QStringLiteral("Zora Jung"));
    EXPECT_EQ(picker.results()->count(), 8);
    EXPECT_EQ(picker.createTitle(), u"„Zora Jung“ neu anlegen");
    picker.createFromQuery();
    EXPECT_EQ(count("SELECT count(*) FROM contact WHERE name = 'Zora Jung'"), 2);
    EXPECT_NE(contactOf(10), id(29));
}

// The search text is trimmed before use. "  bEN\t" becomes "bEN", equals the listed Ben apart from
// case and assigns #3 without a new contact; " Dora Weiß " matches nobody and raises the number of
// contacts from 4 to 5. Blanks alone neither write nor send done.
TEST_F(SpeakerPickerTest, CreatingFromTheSearchText) {
    const struct {
        const char* name;
        QString query;
        bool created;
        std::optional<int> assigned; // the fixture contact, when an existing one
        QString createTitle;
    } cases[] = {
        {"spaces only do nothing", QStringLiteral("  \t "), false, {}, {}},
        {"a listed name in other case with blanks assigns that person",
         QStringLiteral("  bEN\t"),
         false,
         3,
         {}},
        {"a new name creates the person",
         QStringLiteral(" Dora Weiß "),
         true,
         {},
         QStringLiteral("„Dora Weiß“ neu anlegen")},
    };
    for (const auto& c : cases) {
        // Starts again from the fixture data, so that speaker #10 is open in each case and a
        // person created earlier is not found.
        SetUp();
        SpeakerPickerState state;
        state.setSpeaker(id(1), id(10));
        QSignalSpy done(&state, &SpeakerPickerState::done);
        state.setQuery(c.query);
        EXPECT_EQ(state.createTitle(), c.createTitle) << c.name;
        // Compared as a difference, so the test does not depend on how many people the fixture
        // holds.
        const qint64 before = count("SELECT count(*) FROM contact");
        state.createFromQuery();
        EXPECT_EQ(count("SELECT count(*) FROM contact"), before + (c.created ? 1 : 0)) << c.name;
        if (c.created) {
            EXPECT_EQ(count("SELECT count(*) FROM speaker s JOIN contact c ON c.id = s.contactId "
                            "WHERE s.id = #10 AND c.name = 'Dora Weiß' AND c.email IS NULL"),
                      1)
                << c.name;
        } else if (c.assigned) {
            EXPECT_EQ(contactOf(10), id(*c.assigned)) << c.name;
        } else {
            EXPECT_EQ(contactOf(10), std::nullopt) << c.name;
        }
        // done tells the host to close the picker, so it must come once after an assignment and
        // not at all when nothing was assigned.
        EXPECT_EQ(done.count(), (c.created || c.assigned) ? 1 : 0) << c.name;
        TearDown();
    }
}

// An invitee that matches nobody becomes a person with the invitee's e-mail when chosen.
TEST_F(SpeakerPickerTest, ChoosingAnInviteeCreatesThePersonWithTheEmail) {
    script("INSERT INTO invitee (meetingId, name, email) VALUES (#1, 'Gero Lang', 'gero@lang.de');");
    open(10);
    // The lines of the fixture yield no name, so the invitee is the only entry. ASSERT ends the
    // test here if that changes, since the calls below use index 0.
    ASSERT_EQ(picker.suggestions()->count(), 1);
    EXPECT_EQ(picker.suggestions()->get(0, "reason").toString(), u"im Kalender eingeladen");
    picker.chooseSuggestion(0);
    EXPECT_EQ(
        count("SELECT count(*) FROM speaker s JOIN contact c ON c.id = s.contactId "
              "WHERE s.id = #10 AND c.name = 'Gero Lang' AND c.email = 'gero@lang.de' AND c.isSelf = 0"),
        1);
}

// After an assignment the summary runner, the mirror and voice recognition are told in this
// order, and only then the host closes the picker.
TEST_F(SpeakerPickerTest, AssigningTellsTheServicesInOrder) {
    open(10);
    // Writes into the same log as the services, which fixes the place of done after the last of
    // them. The "stop" in the expected list comes even though nothing was being played.
    QObject::connect(&picker, &SpeakerPickerState::done, [&] { log.add("done"); });
    picker.chooseContact(id(4).toString());
    EXPECT_EQ(contactOf(10), id(4));
    EXPECT_EQ(log.calls,
              (QStringList{"speakersChanged #1", "mirror #1 2000ms", "stop", "assigned #10 #4", "done"}));
}

// Goes through the same calls as an assignment; the dash in "assigned #11 -" stands for no person.
TEST_F(SpeakerPickerTest, RemovingTheAssignment) {
    open(11);
    EXPECT_TRUE(picker.hasContact());
    picker.removeAssignment();
    EXPECT_EQ(contactOf(11), std::nullopt);
    EXPECT_EQ(log.calls, (QStringList{"speakersChanged #1", "mirror #1 2000ms", "stop", "assigned #11 -"}));
}

// Leaving unknown and excluding tell only the summary runner.
TEST_F(SpeakerPickerTest, UnknownAndExcludedTellOnlyTheSummaryRunner) {
    open(10);
    // Leaving unknown logs neither a mirror nor a voice recognition entry, unlike an assignment.
    picker.leaveUnknown();
    EXPECT_EQ(count("SELECT isUnknown FROM speaker WHERE id = #10"), 1);
    EXPECT_EQ(log.calls, QStringList{"speakersChanged #1"});

    log.calls.clear();
    open(11);
    picker.exclude();
    // Excluding #11 leaves none of its lines counted as non-echo, here #103 and #104, and also
    // takes away its person Anna.
    EXPECT_EQ(count("SELECT count(*) FROM segment WHERE speakerId = #11 AND isEcho = 0"), 0);
    EXPECT_EQ(contactOf(11), std::nullopt);
    EXPECT_EQ(log.calls, QStringList{"speakersChanged #1"});
}

// Speaker #13 is marked unknown already and has no person, so neither action applies. Its single
// line also checks the singular of the count text.
TEST_F(SpeakerPickerTest, AnUnknownSpeakerOffersNoUnknownButton) {
    open(13);
    EXPECT_EQ(picker.countText(), u"1 Beitrag · gilt für alle");
    EXPECT_FALSE(picker.canLeaveUnknown());
    EXPECT_FALSE(picker.hasContact());
}

// A failed write shows its text, keeps the picker open and tells nobody.
TEST_F(SpeakerPickerTest, AFailedAssignmentIsShownAndAnnouncedNowhere) {
    open(10);
    QSignalSpy done(&picker, &SpeakerPickerState::done);
    picker.chooseContact(id(77).toString()); // no such person: the write fails
    EXPECT_FALSE(picker.error().isEmpty());
    EXPECT_EQ(done.count(), 0);
    // The write comes before any service call, so its failure must leave the log empty, even of
    // "stop".
    EXPECT_EQ(log.calls, QStringList{});
    EXPECT_EQ(contactOf(10), std::nullopt);
}

// Both conditions are needed: #12 belongs to the microphone and cannot be heard even with the file
// present, and #10 cannot be heard without it.
TEST_F(SpeakerPickerTest, ListeningNeedsAMeetingTrackSpeakerAndItsFile) {
    const struct {
        int speaker;
        bool file;
        bool canListen;
    } cases[] = {{10, true, true}, {12, true, false}, {10, false, false}};
    for (const auto& c : cases) {
        // Set before setSpeaker(), so that the new picker already finds the file present or absent
        // when it opens.
        systemTrack = c.file;
        SpeakerPickerState state;
        state.setSpeaker(id(1), id(c.speaker));
        EXPECT_EQ(state.canListen(), c.canListen) << c.speaker << ' ' << c.file;
    }
    // The last case left the flag at false, which would keep the picker from playing.
    systemTrack = true;
    open(10);
    picker.toggleListen();
    EXPECT_TRUE(picker.playing());
    picker.toggleListen();
    EXPECT_FALSE(picker.playing());
    EXPECT_EQ(log.calls, (QStringList{"play #10", "stop"}));
}

// A voice match that arrives while the picker is open adds its suggestion at once.
TEST_F(SpeakerPickerTest, AVoiceMatchArrivingLaterIsSuggestedAtOnce) {
    open(10);
    EXPECT_EQ(picker.suggestions()->count(), 0);
    // Speaker, person and similarity. No events are processed before the next check, so the picker
    // has to rebuild its list during this call.
    voices.setMatch(10, 3, 0.9);
    ASSERT_EQ(picker.suggestions()->count(), 1);
    EXPECT_EQ(picker.suggestions()->get(0, "name").toString(), u"Ben");
    EXPECT_EQ(picker.suggestions()->get(0, "reason").toString(), u"Stimme: Sicher");
    picker.chooseSuggestion(0);
    EXPECT_EQ(contactOf(10), id(3));
}

} // namespace
