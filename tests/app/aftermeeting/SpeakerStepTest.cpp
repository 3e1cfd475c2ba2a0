/*
 * Checks the step in which the speakers of a finished meeting are matched to contacts. Two tests
 * cover static helpers for ranking speakers and quoting lines; the others drive a list model
 * filled by show() from a meeting document and its speakers. The model works on what show() was
 * given, so a test that changes rows through SQL calls show() again. An assignment goes the other
 * way: it writes to the database, marks the summary outdated and puts the meeting in the mirror's
 * queue.
 */
#include "App/Sources/AfterMeeting/SpeakerStep.h"

#include "AfterMeetingFixture.h"

#include <QSignalSpy>

using namespace aftermeeting;
using app::SpeakerStep;

// The result is how many entries from the front are shown at once. The first four count whatever
// their share, so {9, 1, 1, 0} gives 4 despite the zero. From the fifth on, an entry needs 5 % of
// the total: in {50, 30, 10, 5, 3, 2} the total is 100 and 3 falls short, which leaves 4. Six
// zeros also give 4, so a share of an empty total must not count as reaching the mark, although 0
// >= 0 would hold.
TEST(SpeakerSplitTest, TheFirstFourLeadAndLaterOnesNeedFivePercent) {
    struct Case {
        QList<qint64> counts;
        qsizetype leading;
    };
    const std::vector<Case> cases{
        {{}, 0},
        {{9, 1, 1, 0}, 4},
        {{50, 30, 10, 5, 3, 2}, 4},
        {{45, 30, 10, 5, 5, 5}, 6}, // 5 of 100 reaches the mark exactly
        {{0, 0, 0, 0, 0, 0}, 4},
        {{1000, 40, 1, 1, 1}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::vector<qint64>(c.counts.begin(), c.counts.end())));
        EXPECT_EQ(SpeakerStep::leadingCount(c.counts), c.leading);
    }
}

// A line of exactly 90 characters stays whole; the 91st brings the cut and the " …" inside the
// closing quotation mark.
TEST(SpeakerSplitTest, QuotesKeepNinetyCharactersAndTheLongestLineIsShownFirst) {
    const QString ninety(90, u'a');
    EXPECT_EQ(SpeakerStep::quote(ninety), "„" + ninety + "“");
    EXPECT_EQ(SpeakerStep::quote(ninety + "b"), "„" + ninety + " …“");
    // Characters as the reader sees them: a flag is one.
    const QString flags = QString(89, u'a') + "🇩🇪🇩🇪";
    EXPECT_EQ(SpeakerStep::quote(flags), "„" + QString(89, u'a') + "🇩🇪 …“");
    // Both long entries have 11 characters, and the earlier one wins the tie; the next check shows
    // the same for equal texts. In the last check two flags count as 2 against the 3 of "abc",
    // though they take up eight units.
    EXPECT_EQ(SpeakerStep::defaultLine({"kurz", "am längsten", "auch lang!!"}), 1);
    EXPECT_EQ(SpeakerStep::defaultLine({"gleich", "gleich", "x"}), 0);
    EXPECT_EQ(SpeakerStep::defaultLine({"🇩🇪🇩🇪", "abc"}), 1);
}

class SpeakerStepTest : public AfterMeetingTest {
protected:
    // The seven lines are spread 3, 2, 1, 1 over #42, #40, #41 and #43. Since the meeting has a
    // stored summary, a change of speakers has something to outdate.
    SpeakerStepTest() {
        // Anna is assigned (#40), #41 is marked unknown, #42 and #43 are open; #42 speaks three times.
        script(R"(
INSERT INTO contact (id, name, createdAt) VALUES (#20, 'Anna', '2025-01-01 00:00:00.000'),
    (#21, 'Bernd', '2025-01-01 00:00:00.000');
INSERT INTO meeting (id, title, startedAt, endedAt, status, summaryMarkdown) VALUES
    (#1, 'Runde', '2025-03-04 09:00:00.000', '2025-03-04 10:00:00.000', 'finished', '## Kurzfassung
Text');
INSERT INTO speaker (id, meetingId, trackKind, label, contactId, isUnknown) VALUES
    (#40, #1, 'system', '1', #20, 0),
    (#41, #1, 'system', '2', NULL, 1),
    (#42, #1, 'system', '3', NULL, 0),
    (#43, #1, 'system', '4', NULL, 0);
INSERT INTO segment (id, meetingId, trackKind, speakerId, startMs, endMs, text, source) VALUES
    (#60, #1, 'system', #42, 0, 1000, 'Eins', 'batch'),
    (#61, #1, 'system', #42, 1000, 2000, 'Der längste Beitrag', 'batch'),
    (#62, #1, 'system', #42, 2000, 3000, 'Drei', 'batch'),
    (#63, #1, 'system', #40, 3000, 4000, 'Hallo', 'batch'),
    (#64, #1, 'system', #40, 4000, 5000, 'Tschüss', 'batch'),
    (#65, #1, 'system', #41, 5000, 6000, 'Ja', 'batch'),
    (#66, #1, 'system', #43, 6000, 7000, 'Nein', 'batch');
)");
        // Services come before the first show(), as the suggestions shown in the rows are supplied
        // through them.
        installServices();
        show();
    }
    // Reads the document and the speakers anew from the database on each call, which is how a test
    // brings its SQL changes into the model. The step itself is kept, so what it remembers, such
    // as the chosen sample, carries over.
    void show() {
        step.show(fixtures::id(1), database->meetingDocument(fixtures::id(1)),
                  database->speakers(fixtures::id(1)));
    }
    QVariant at(int row, int role) { return step.data(step.index(row), role); }
    // Rows are ordered by number of contributions, so tests look a speaker up by id. Ids are
    // compared as QUuid, which makes the text format of the role irrelevant. A speaker folded away
    // is outside rowCount() and gives -1, like one that does not exist.
    int rowOf(int speaker) {
        for (int r = 0; r < step.rowCount(); ++r)
            if (QUuid::fromString(at(r, SpeakerStep::SpeakerIdRole).toString()) == fixtures::id(speaker))
                return r;
        return -1;
    }

    SpeakerStep step;
};

// A contact, the unknown mark, or neither decides the symbol, and only the last case is open.
// Someone marked unknown therefore counts as dealt with and gets "Ändern …" just like an assigned
// speaker.
TEST_F(SpeakerStepTest, RowsShowStatusTitleAndPickerByAssignment) {
    ASSERT_EQ(step.rowCount(), 4);
    EXPECT_EQ(rowOf(42), 0) << "most contributions first";
    struct Case {
        int speaker;
        const char* symbol;
        bool open;
        const char* picker;
    };
    for (const Case& c : std::vector<Case>{{40, "checkmark.circle.fill", false, "Ändern …"},
                                           {41, "questionmark.circle", false, "Ändern …"},
                                           {42, "circle", true, "Zuordnen …"}}) {
        SCOPED_TRACE(c.speaker);
        const int r = rowOf(c.speaker);
        EXPECT_EQ(at(r, SpeakerStep::SymbolRole).toString(), c.symbol);
        EXPECT_EQ(at(r, SpeakerStep::OpenRole).toBool(), c.open);
        EXPECT_EQ(at(r, SpeakerStep::PickerTitleRole).toString(), c.picker);
    }
    EXPECT_EQ(at(rowOf(40), SpeakerStep::TitleRole).toString(), "Anna · 2 Beiträge");
    EXPECT_TRUE(at(rowOf(41), SpeakerStep::TitleRole).toString().endsWith(" · 1 Beitrag"))
        << at(rowOf(41), SpeakerStep::TitleRole).toString().toStdString();
    // Four speakers are within the four that lead regardless of share, so none is quiet.
    EXPECT_EQ(step.quietCount(), 0);
}

// #42 has three lines and the longest is the second, hence "2/3" at the start. Two steps forward
// go to 3/3 and round to 1/3; one step back goes round to 3/3. Each step also asks the transcript
// to focus the line it lands on, so the signals carry #62, #60 and #62.
TEST_F(SpeakerStepTest, SamplesStartAtTheLongestLineAndWrapBothWays) {
    const int r = rowOf(42);
    QSignalSpy focus(&step, &SpeakerStep::focusRequested);
    EXPECT_EQ(at(r, SpeakerStep::CounterRole).toString(), "2/3");
    EXPECT_EQ(at(r, SpeakerStep::QuoteRole).toString(), "„Der längste Beitrag“");
    step.next(r);
    step.next(r);
    EXPECT_EQ(at(r, SpeakerStep::CounterRole).toString(), "1/3");
    step.previous(r);
    EXPECT_EQ(at(r, SpeakerStep::CounterRole).toString(), "3/3");
    ASSERT_EQ(focus.count(), 3);
    EXPECT_EQ(QUuid::fromString(focus.at(1).at(0).toString()), fixtures::id(60));
    EXPECT_EQ(QUuid::fromString(focus.at(2).at(0).toString()), fixtures::id(62));
    // Asks for the current line again without moving, which adds a fourth signal.
    step.focusSample(r);
    EXPECT_EQ(QUuid::fromString(focus.at(3).at(0).toString()), fixtures::id(62));
    EXPECT_EQ(at(r, SpeakerStep::CounterRole).toString(), "3/3") << "the quote keeps the index";
    // A speaker with one line: a quote, no counter to step.
    EXPECT_EQ(at(rowOf(43), SpeakerStep::SampleCountRole).toInt(), 1);
    // When the speaker has fewer lines later, the stored index is clamped.
    script("DELETE FROM segment WHERE id IN (#61, #62)");
    // The remembered index is 2 from the steps above, but only #60 is left. Without the clamp it
    // would point past the end of the samples.
    show();
    EXPECT_EQ(at(rowOf(42), SpeakerStep::CounterRole).toString(), "1/1");
}

// The callback gets the assignments already made as speaker to contact: #40 to Anna and nothing
// else, since #41 is unknown rather than assigned. It answers for three speakers, and the step
// filters: #42 is open and has a contact, #43 has a reason but no contact, #40 is already
// assigned.
TEST_F(SpeakerStepTest, OnlyAFirstSuggestionWithAContactOffersAButton) {
    app::AfterMeetingServices::shared().nameSuggestions = [](const storage::MeetingDocument&,
                                                             const QList<storage::Contact>& contacts,
                                                             const QHash<QUuid, QUuid>& assigned) {
        EXPECT_EQ(assigned.value(fixtures::id(40)), fixtures::id(20));
        EXPECT_EQ(assigned.size(), 1);
        QHash<QUuid, app::NameSuggestion> result;
        storage::Contact bernd;
        for (const auto& c : contacts)
            if (c.name == "Bernd") bernd = c;
        result.insert(fixtures::id(42), {bernd, "stellt sich als Bernd vor"});
        result.insert(fixtures::id(43), {std::nullopt, "Begrüßung"});
        result.insert(fixtures::id(40), {bernd, "schon zugeordnet"});
        return result;
    };
    show();
    EXPECT_EQ(at(rowOf(42), SpeakerStep::SuggestionRole).toString(), "Bernd?");
    EXPECT_EQ(at(rowOf(42), SpeakerStep::SuggestionReasonRole).toString(), "stellt sich als Bernd vor");
    EXPECT_EQ(at(rowOf(43), SpeakerStep::SuggestionRole).toString(), "");
    EXPECT_EQ(at(rowOf(40), SpeakerStep::SuggestionRole).toString(), "") << "an assigned speaker gets none";

    // Accepting does the same as picking the contact by hand: #42 gets Bernd's id, the number of
    // speakers stays at four, and both the runner and the mirror hear of it.
    step.acceptSuggestion(rowOf(42));
    EXPECT_EQ(database->speakers(fixtures::id(1)).size(), 4);
    EXPECT_EQ(count("SELECT COUNT(*) FROM speaker WHERE id = #42 AND contactId = #21"), 1);
    EXPECT_EQ(summaries().state(fixtures::id(1)), app::Summaries::State::outdated());
    EXPECT_EQ(mirror->pending(), QList<QUuid>{fixtures::id(1)});
}

// The notifications do not depend on the outcome of the write: contactId stays NULL, yet the
// summary is outdated and the meeting waits for the mirror.
TEST_F(SpeakerStepTest, AFailedAssignmentStillTellsRunnerAndMirror) {
    const auto speakers = database->speakers(fixtures::id(1));
    const auto open = std::find_if(speakers.begin(), speakers.end(),
                                   [](const auto& s) { return s.speaker.id == fixtures::id(43); });
    step.assign(*open, fixtures::id(999)); // no such contact: the write fails
    EXPECT_EQ(count("SELECT COUNT(*) FROM speaker WHERE id = #43 AND contactId IS NULL"), 1);
    EXPECT_EQ(summaries().state(fixtures::id(1)), app::Summaries::State::outdated());
    EXPECT_EQ(mirror->pending(), QList<QUuid>{fixtures::id(1)});
}

TEST_F(SpeakerStepTest, QuietSpeakersFoldAwayBehindTheToggle) {
    // Two more speakers with one line each among 7 + 20 contributions: under 5 %.
    QString sql = "INSERT INTO speaker (id, meetingId, trackKind, label) VALUES (#44, #1, 'mic', '5'), (#45, "
                  "#1, 'mic', '6');\n";
    // These lines exist to raise the total. Without them there would be 9 contributions and a
    // single one would be 11 %, enough to lead; with 29 it is about 3.4 %, so the fifth and sixth
    // speakers fold away.
    for (int i = 0; i < 20; ++i)
        sql += QString("INSERT INTO segment (id, meetingId, trackKind, speakerId, startMs, endMs, text, "
                       "source) VALUES "
                       "(#%1, #1, 'system', #40, %2, %3, 'x', 'batch');\n")
                   .arg(100 + i)
                   .arg(10000 + i * 10)
                   .arg(10005 + i * 10);
    sql += "INSERT INTO segment (id, meetingId, trackKind, speakerId, startMs, endMs, text, source) VALUES "
           "(#200, #1, 'mic', #44, 0, 1, 'a', 'batch'), (#201, #1, 'mic', #45, 0, 1, 'b', 'batch');";
    script(sql);
    show();
    EXPECT_EQ(step.rowCount(), 4);
    EXPECT_EQ(step.quietCount(), 2);
    EXPECT_EQ(step.toggleText(), "2 weitere mit wenig Redeanteil");
    step.toggle();
    EXPECT_EQ(step.rowCount(), 6);
    EXPECT_EQ(step.toggleText(), "Weniger zeigen");
    step.toggle();
    EXPECT_EQ(step.rowCount(), 4);
}

// picking() names the row whose picker is open and is empty when none is. A popover reports its
// closing with its own value, and the step ignores it unless it matches the current one; otherwise
// a late close of the first would shut the second.
TEST_F(SpeakerStepTest, OnePickerAtATime) {
    step.openPicker(0);
    const QString first = step.picking();
    step.openPicker(1);
    EXPECT_NE(step.picking(), first);
    step.pickerClosed(first); // the first popover closing does not close the second
    EXPECT_FALSE(step.picking().isEmpty());
    step.pickerClosed(step.picking());
    EXPECT_TRUE(step.picking().isEmpty());
}
