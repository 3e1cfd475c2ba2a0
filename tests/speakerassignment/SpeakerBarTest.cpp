/*
 * Checks the speaker strip of a meeting and the row in it that offers a new separation.
 * SpeakerBarState is a list model that loads through the event loop, so its tests wait for
 * speakersChanged before they read chips, status or the open count. Writes to the library reach
 * the open strip without a new call from the test. ResplitRowState is driven directly instead:
 * update() hands it a document and the number of voices found, and its actions are read from the
 * call log.
 */
#include "App/Sources/SpeakerAssignment/SpeakerBarState.h"
#include "SpeakerLibrary.h"
#include "TestSupport.h"

#include <QSignalSpy>

using fixtures::id;
using speakerassignment::ResplitRowState;
using speakerassignment::SpeakerBarState;

namespace {

// Adds helpers for a model that fills itself only when events are processed.
class SpeakerBarTest : public SpeakerLibraryTest {
protected:
    // Opens the strip on meeting `n` and waits for its first speaker list.
    void open(SpeakerBarState& bar, int n) {
        // The spy has to exist before the meeting is set, or a signal sent during that call would
        // be missed and the wait would time out. A failed ASSERT_TRUE leaves this helper but not
        // the test that called it.
        QSignalSpy seen(&bar, &SpeakerBarState::speakersChanged);
        bar.setMeetingId(id(n));
        ASSERT_TRUE(testsupport::processEventsUntil([&] { return seen.count() > 0; }));
    }
    // Turns each row into one text of name, line count and an optional mark, such as "Sprecher A 3
    // open", so that a single comparison covers order and content.
    QStringList chips(const SpeakerBarState& bar) const {
        QStringList out;
        for (int row = 0; row < bar.rowCount(); ++row) {
            const auto index = bar.index(row);
            out << QStringLiteral("%1 %2%3")
                       .arg(index.data(SpeakerBarState::NameRole).toString())
                       .arg(index.data(SpeakerBarState::CountRole).toInt())
                       .arg(index.data(SpeakerBarState::OpenRole).toBool() ? " open" : "");
        }
        return out;
    }
};

// Lines are counted per speaker: 3 for #10, 2 for #11 and 1 each for #13 and #12. In that tie the
// speaker of the meeting track stands before the one of the microphone. Open are #10 and #12,
// which gives the 2 in the status.
TEST_F(SpeakerBarTest, ChipsOfBothTracksMostLinesFirst) {
    SpeakerBarState bar;
    open(bar, 1);
    EXPECT_TRUE(bar.shown());
    // An unknown speaker is settled, not open.
    EXPECT_EQ(chips(bar),
              (QStringList{"Sprecher A 3 open", "Anna 2", "Sprecher C (unbekannt) 1", "Ich 1 open"}));
    EXPECT_EQ(bar.status(), u"2 Sprecher noch zuordnen");
    EXPECT_TRUE(bar.hasChip(id(12).toString()));
    EXPECT_FALSE(bar.hasChip(id(99).toString()));
}

// The strip follows the library: an assignment made anywhere shows in the next speaker list.
TEST_F(SpeakerBarTest, StatusFollowsTheAssignments) {
    SpeakerBarState bar;
    open(bar, 1);
    const struct {
        const char* write;
        QString status;
    } steps[] = {
        {"UPDATE speaker SET contactId = #3 WHERE id = #10;", QStringLiteral("1 Sprecher noch zuordnen")},
        {"UPDATE speaker SET isUnknown = 1 WHERE id = #12;", QStringLiteral("Alle Sprecher zugeordnet")},
    };
    for (const auto& step : steps) {
        // A new spy for each step starts at zero, so the wait ends on the list that follows this
        // write and not on an earlier one.
        QSignalSpy seen(&bar, &SpeakerBarState::speakersChanged);
        script(step.write);
        ASSERT_TRUE(testsupport::processEventsUntil([&] { return seen.count() > 0; })) << step.write;
        EXPECT_EQ(bar.status(), step.status) << step.write;
    }
    EXPECT_EQ(bar.openCount(), 0);
}

// Voice prints are prepared once for a meeting with speakers, and never for one without.
TEST_F(SpeakerBarTest, VoicesArePreparedOnlyForAShownStrip) {
    // The only line of speaker #20 is marked as echo. Having a speaker is therefore not enough for
    // the strip to be shown or for voices to be prepared.
    script("INSERT INTO meeting (id, title, startedAt, status) VALUES (#2, 'Leer', '2025-03-05 "
           "09:00:00.000', 'finished');"
           "INSERT INTO speaker (id, meetingId, trackKind, label) VALUES (#20, #2, 'system', '1');"
           "INSERT INTO segment (id, meetingId, trackKind, speakerId, startMs, endMs, text, source, isEcho) "
           "VALUES (#200, #2, 'system', #20, 0, 10, 'Echo', 'batch', 1);");
    SpeakerBarState bar;
    open(bar, 2);
    EXPECT_FALSE(bar.shown());
    EXPECT_EQ(log.calls, QStringList{});

    open(bar, 1);
    script("UPDATE speaker SET contactId = #3 WHERE id = #10;");
    // The assignment brings a second speaker list for the same meeting. Waiting until one open
    // speaker is left lets that list arrive first, so the single "prepare #1" below also covers
    // the reload.
    testsupport::processEventsUntil([&] { return bar.openCount() == 1; });
    EXPECT_EQ(log.calls, QStringList{"prepare #1"});
}

// The re-separation row hears how many voices the meeting track has, not the microphone's.
TEST_F(SpeakerBarTest, TheResplitRowCountsTheMeetingTrackOnly) {
    // Four invitees are chosen to tell the tracks apart. The meeting track has 3 voices (#10, #11,
    // #13); counting #12 of the microphone as well would give 4, equal to the people entered, and
    // the row would show no text.
    script("INSERT INTO invitee (meetingId, name) VALUES (#1, 'A'), (#1, 'B'), (#1, 'C'), (#1, 'D');");
    SpeakerBarState bar;
    open(bar, 1);
    EXPECT_EQ(bar.resplit()->info(), u"3 Stimmen erkannt, 4 Personen eingetragen");
}

// Tests the row without the strip around it, on documents built in memory.
class ResplitRowTest : public SpeakerLibraryTest {
protected:
    // Other participants get ids from 50 upwards, so they never collide with the user's id(1). The
    // user is added only on request, because the row must leave that person out of its count.
    storage::MeetingDocument document(int others, bool withSelf, int invitees) {
        storage::MeetingDocument d;
        d.meeting.id = id(1);
        for (int i = 0; i < others; ++i)
            d.participants << storage::Contact{.id = id(50 + i)};
        if (withSelf) d.participants << storage::Contact{.id = id(1), .isSelf = true};
        for (int i = 0; i < invitees; ++i)
            d.invitees << storage::Invitee{id(1), QStringLiteral("I%1").arg(i)};
        return d;
    }
};

// The people entered are the larger of two numbers, participants without the user and invitees.
// With 3 others, the user and 2 invitees that is 3, so 2 voices found give a text; with 1 other
// and 5 invitees it is 5. The text stays empty when no voice was found, when nobody is entered or
// when both numbers agree.
TEST_F(ResplitRowTest, TheInformationText) {
    const struct {
        int found, others;
        bool self;
        int invitees;
        QString info;
    } cases[] = {
        {2, 3, true, 2, QStringLiteral("2 Stimmen erkannt, 3 Personen eingetragen")},
        {2, 1, false, 5, QStringLiteral("2 Stimmen erkannt, 5 Personen eingetragen")},
        {0, 3, false, 0, QString()}, // nothing found on the meeting track
        {3, 3, false, 2, QString()}, // as many as expected
        {1, 0, true, 0, QString()},  // nobody entered but the user
    };
    for (const auto& c : cases) {
        ResplitRowState row;
        row.update(document(c.others, c.self, c.invitees), c.found);
        EXPECT_EQ(row.info(), c.info) << c.found << ' ' << c.others << ' ' << c.invitees;
    }
}

TEST_F(ResplitRowTest, WhatEachEntryStarts) {
    ResplitRowState row;
    row.update(document(0, false, 0), 1);
    row.separateAutomatically();
    row.separateFor(3);
    row.separateFor(9); // not offered
    // Asking only raises the question. The log compared below still ends with the two local runs,
    // and cancelling adds nothing either; the run starts with sendToSoniox(), the one entry here
    // logged with eu=1.
    row.askForSoniox();
    EXPECT_TRUE(row.askSoniox());
    EXPECT_EQ(log.calls, (QStringList{"run #1 local none eu=0", "run #1 local exactly 3 eu=0"}));
    row.cancelSoniox();
    EXPECT_FALSE(row.askSoniox());
    EXPECT_EQ(log.calls.size(), 2);
    row.askForSoniox();
    row.sendToSoniox();
    EXPECT_FALSE(row.askSoniox());
    EXPECT_EQ(log.calls.last(), u"run #1 soniox none eu=1");
}

TEST_F(ResplitRowTest, UnusableProvidersAndARunningSeparationStartNothing) {
    ResplitRowState row;
    row.update(document(0, false, 0), 1);
    // Without a usable provider the menu itself stays enabled while both of its entries are off,
    // and calling the actions anyway must have no effect.
    separation.keys.clear();
    EXPECT_TRUE(row.menuEnabled());
    EXPECT_FALSE(row.localEnabled());
    EXPECT_FALSE(row.sonioxEnabled());
    row.separateAutomatically();
    row.separateFor(2);
    row.askForSoniox();
    EXPECT_FALSE(row.askSoniox());

    separation.keys = {speakerassignment::BatchProvider::local, speakerassignment::BatchProvider::soniox};
    // With the providers back, the running separation alone has to disable the menu. There is no
    // new update() in between, so the row must answer from the present state of the port. The
    // empty log at the end covers both halves of the test.
    separation.running = true;
    EXPECT_FALSE(row.menuEnabled());
    row.separateAutomatically();
    EXPECT_EQ(log.calls, QStringList{});
}

} // namespace
