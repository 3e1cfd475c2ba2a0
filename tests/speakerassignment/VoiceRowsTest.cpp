/*
 * Checks the rows that suggest people from voice matches and offer to remember a voice. A test
 * scripts the fake voice recognition, calls show() to hand the meeting's speakers to the rows, and
 * reads the suggestion and remember lists as text. Adopting writes the person to the library and
 * calls the services; remembering first asks for consent and calls the service only after
 * confirmation.
 */
#include "App/Sources/SpeakerAssignment/VoiceRowsState.h"
#include "SpeakerLibrary.h"

using fixtures::id;
using speakerassignment::VoiceRowsState;

namespace {

// The rows take their speakers from update(), so the tests call show() again after changing the
// fakes.
class VoiceRowsTest : public SpeakerLibraryTest {
protected:
    // Reads the speakers afresh from the library and empties the log, which then holds only what a
    // later action calls.
    void show() {
        rows.update(id(1), database->speakers(id(1)));
        log.calls.clear();
    }
    // One text per row: sentence, confidence, symbol, tone, and "button" or "-" for whether the
    // row can be adopted by itself.
    QStringList suggestionRows() {
        QStringList out;
        for (const auto& r : rows.suggestions()->rows())
            out << QStringList{r.value("text").toString(), r.value("confidence").toString(),
                               r.value("symbol").toString(), r.value("tone").toString(),
                               r.value("adoptable").toBool() ? "button" : "-"}
                       .join(u'|');
        return out;
    }
    QStringList rememberRows() {
        QStringList out;
        for (const auto& r : rows.remember()->rows())
            out << r.value("title").toString();
        return out;
    }
    VoiceRowsState rows;
};

TEST_F(VoiceRowsTest, NothingWhileVoiceRecognitionIsOff) {
    // The data set below would otherwise give a running comparison, a sure suggestion for #10 and
    // a remember row for Anna, so the switch alone must hide them.
    voices.on = false;
    voices.meetingState = testsupport::FakeVoices::State::running;
    voices.setMatch(10, 3, 0.9);
    voices.setPrint(11);
    show();
    EXPECT_FALSE(rows.shown());
    EXPECT_FALSE(rows.comparing());
    EXPECT_EQ(rows.suggestions()->count(), 0);
    EXPECT_EQ(rows.remember()->count(), 0);
    EXPECT_EQ(rows.adoptSureTitle(), u"");
}

TEST_F(VoiceRowsTest, ARunningComparisonWithoutMatchesShowsOnlyTheNote) {
    voices.meetingState = testsupport::FakeVoices::State::running;
    show();
    EXPECT_TRUE(rows.comparing());
    EXPECT_EQ(rows.suggestions()->count(), 0);
    voices.meetingState = testsupport::FakeVoices::State::done;
    show();
    EXPECT_FALSE(rows.comparing());
}

// Rows follow the match table's order; the confidence decides symbol, colour and button.
TEST_F(VoiceRowsTest, ConfidenceOfEachRow) {
    // The matches are entered out of order in speaker and similarity, which shows that the rows
    // are not sorted. The limits are those of the picker: 0.69 is unsure, 0.7 likely and 0.85
    // sure. The last two matches lack a speaker or a person and give no row. A sure row has no
    // button of its own, as the title checked below offers to adopt the sure ones together.
    voices.setMatch(12, 4, 0.69);
    voices.setMatch(10, 3, 0.85);
    voices.setMatch(13, 4, 0.7);
    voices.setMatch(55, 3, 0.99);  // no such speaker in the strip
    voices.setMatch(10, 66, 0.99); // no such person
    show();
    EXPECT_EQ(
        suggestionRows(),
        (QStringList{"Ich ist Carla|Unsicher|questionmark.circle|unsure|button",
                     "Sprecher A ist Ben|Sicher|checkmark.seal.fill|sure|-",
                     "Sprecher C (unbekannt) ist Carla|Wahrscheinlich|checkmark.circle|likely|button"}));
    EXPECT_EQ(rows.adoptSureTitle(), u"Sichere übernehmen");
}

// Similarities from 0.85 count as sure. None gives no title, one gives a title without a number,
// and 0.9, 0.86 and 0.85 give the one with (3).
TEST_F(VoiceRowsTest, TheAdoptAllButtonCountsSureSuggestions) {
    const struct {
        QList<double> similarities;
        QString title;
    } cases[] = {
        {{0.7, 0.6}, QString()},
        {{0.9, 0.6}, QStringLiteral("Sichere übernehmen")},
        {{0.9, 0.86, 0.85}, QStringLiteral("Alle sicheren übernehmen (3)")},
    };
    for (const auto& c : cases) {
        // Removes the matches of the case before, which would otherwise be counted along.
        voices.matchTable.clear();
        const int speakers[] = {10, 12, 13};
        for (int i = 0; i < c.similarities.size(); ++i)
            voices.setMatch(speakers[i], 3, c.similarities[i]);
        show();
        EXPECT_EQ(rows.adoptSureTitle(), c.title);
    }
}

// All sure suggestions go in one after another; the summary runner and the mirror hear of it
// once, at the end.
TEST_F(VoiceRowsTest, AdoptingAllSureNotifiesOnceAfterAllAssignments) {
    voices.setMatch(10, 3, 0.9);
    // A similarity of 0.5 is not sure, so #12 must stay without a person.
    voices.setMatch(12, 4, 0.5);
    voices.setMatch(13, 4, 0.95);
    show();
    rows.adoptAllSure();
    EXPECT_EQ(contactOf(10), id(3));
    EXPECT_EQ(contactOf(13), id(4));
    EXPECT_EQ(contactOf(12), std::nullopt);
    // Voice recognition is told of each person before the summary runner and the mirror, the
    // reverse of the order in the picker.
    EXPECT_EQ(log.calls,
              (QStringList{"assigned #10 #3", "assigned #13 #4", "speakersChanged #1", "mirror #1 2000ms"}));
}

TEST_F(VoiceRowsTest, AFailedWriteIsSkippedAndTheRestGoesOn) {
    voices.setMatch(10, 3, 0.9);
    voices.setMatch(13, 4, 0.95);
    show();
    // Done after show(), so the rows still suggest Ben for #10 when the writes start, and the
    // write for #13 comes after the failing one.
    script("DELETE FROM contact WHERE id = #3;"); // the first write now fails
    rows.adoptAllSure();
    EXPECT_EQ(contactOf(13), id(4));
    EXPECT_EQ(log.calls,
              (QStringList{"assigned #10 #3", "assigned #13 #4", "speakersChanged #1", "mirror #1 2000ms"}));
}

// 0.75 is only likely, so it is adopted by its own button. It makes the same closing calls as
// adopting the sure ones.
TEST_F(VoiceRowsTest, AdoptingOneLikelySuggestion) {
    voices.setMatch(10, 3, 0.75);
    show();
    rows.adopt(id(10).toString());
    EXPECT_EQ(contactOf(10), id(3));
    EXPECT_EQ(log.calls, (QStringList{"assigned #10 #3", "speakersChanged #1", "mirror #1 2000ms"}));
}

// Remembering is offered for people of the other side only, whose voice is not stored yet and
// whose print is at hand.
TEST_F(VoiceRowsTest, WhoseVoiceCanBeRemembered) {
    script("UPDATE speaker SET contactId = #1 WHERE id = #13;"   // the user
           "UPDATE speaker SET contactId = #4 WHERE id = #12;"   // a microphone speaker
           "UPDATE speaker SET contactId = #3 WHERE id = #10;"); // Ben, without a print
    // Gives each speaker a print, so that for #12 and #13 the print cannot be the reason for
    // leaving them out. Only #10 loses it again below.
    for (int s : {10, 11, 12, 13})
        voices.printTable.insert(id(s), {1.0f});
    voices.printTable.remove(id(10));
    show();
    EXPECT_EQ(rememberRows(), QStringList{"Stimme von Anna für künftige Meetings merken …"});
    // Marks Anna's voice as stored, which removes the last remaining row.
    voices.profiledIds.insert(id(2));
    show();
    EXPECT_EQ(rememberRows(), QStringList{});
}

TEST_F(VoiceRowsTest, TheVoiceIsStoredOnlyAfterConsent) {
    voices.setPrint(11);
    show();
    // Asking opens the question and calls nothing, and neither does cancelling.
    rows.askToRemember(id(11).toString());
    EXPECT_TRUE(rows.confirming());
    EXPECT_EQ(rows.confirmTitle(), u"Hat Anna zugestimmt?");
    EXPECT_EQ(log.calls, QStringList{});
    rows.cancelRemember();
    EXPECT_FALSE(rows.confirming());
    EXPECT_EQ(log.calls, QStringList{});

    rows.askToRemember(id(11).toString());
    rows.confirmRemember();
    EXPECT_FALSE(rows.confirming());
    // A single entry after two rounds shows that the cancelled one left nothing behind. It names
    // the speaker whose print is used and the person it is stored for.
    EXPECT_EQ(log.calls, QStringList{"learn #11 #2"});
}

} // namespace
