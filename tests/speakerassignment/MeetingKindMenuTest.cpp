/*
 * Checks the menu that shows and sets a meeting's kind, against the in-memory library and the call
 * log of SpeakerLibraryTest. A test gives the menu a meeting, reads back title, symbol and
 * selected kind, and then calls choose(). The effects are looked up in two places: the meetingKind
 * and speaker tables for what was stored, and the log for the services that were called and in
 * which order. The meeting has to be set before a choice, since the stored row and the calls carry
 * its id.
 */
#include "App/Sources/SpeakerAssignment/MeetingKindMenuState.h"
#include "SpeakerLibrary.h"

using fixtures::id;
using speakerassignment::MeetingKindMenuState;

namespace {

using MeetingKindMenuTest = SpeakerLibraryTest;

// With no row in meetingKind the getters fall back to online. Showing this default must neither
// add a row nor call a service.
TEST_F(MeetingKindMenuTest, WithoutAStoredKindItShowsOnlineAndStoresNothing) {
    MeetingKindMenuState menu;
    menu.setMeetingId(id(1));
    EXPECT_EQ(menu.title(), u"Online");
    EXPECT_EQ(menu.symbol(), u"video");
    EXPECT_EQ(menu.selected(), u"online");
    EXPECT_EQ(count("SELECT count(*) FROM meetingKind"), 0);
    EXPECT_EQ(log.calls, QStringList{});
}

TEST_F(MeetingKindMenuTest, AnotherMeetingReloadsTheKind) {
    script("INSERT INTO meeting (id, title, startedAt, status) VALUES (#2, 'B', '2025-03-05 09:00:00.000', "
           "'finished');"
           "INSERT INTO meetingKind (meetingId, kind, manual) VALUES (#2, 'hybrid', 0);");
    MeetingKindMenuState menu;
    menu.setMeetingId(id(2));
    EXPECT_EQ(menu.title(), u"Gemischt");
    EXPECT_EQ(menu.symbol(), u"person.3");
    // Meeting #1 has no stored kind, so the menu must drop the hybrid of #2 and fall back to
    // Online.
    menu.setMeetingId(id(1));
    EXPECT_EQ(menu.title(), u"Online");
}

// What a choice sets off: always stored by hand and the summary outdated; for a kind with a room
// a room separation while the microphone has fewer than two voices, else the own-voice step.
TEST_F(MeetingKindMenuTest, AChoiceAndWhatFollows) {
    // extraMicSpeakers is SQL run before the choice. The fixture has one microphone voice, #12. A
    // speaker #14 whose line is marked as echo leaves the count at 1, so the room separation still
    // runs; the same line without the mark makes it 2, and afterSeparation is called instead.
    const struct {
        const char* name;
        const char* extraMicSpeakers;
        QString kind;
        QStringList calls;
    } cases[] = {
        {"online", "", QStringLiteral("online"), {"speakersChanged #1"}},
        {"on site with one microphone voice",
         "",
         QStringLiteral("onSite"),
         {"speakersChanged #1", "runRoom #1 soniox"}},
        {"hybrid, a second voice only in echo",
         "INSERT INTO speaker (id, meetingId, trackKind, label) VALUES (#14, #1, 'mic', '1');"
         "INSERT INTO segment (id, meetingId, trackKind, speakerId, startMs, endMs, text, source, isEcho) "
         "VALUES (#107, #1, 'mic', #14, 0, 10, 'x', 'batch', 1);",
         QStringLiteral("hybrid"),
         {"speakersChanged #1", "runRoom #1 soniox"}},
        {"on site with two microphone voices",
         "INSERT INTO speaker (id, meetingId, trackKind, label) VALUES (#14, #1, 'mic', '1');"
         "INSERT INTO segment (id, meetingId, trackKind, speakerId, startMs, endMs, text, source) "
         "VALUES (#107, #1, 'mic', #14, 0, 10, 'x', 'batch');",
         QStringLiteral("onSite"),
         {"speakersChanged #1", "afterSeparation #1"}},
    };
    for (const auto& c : cases) {
        // Gives each case a new database, as the speaker #14 and the kind stored by one case would
        // change the next.
        SetUp();
        script(c.extraMicSpeakers);
        MeetingKindMenuState menu;
        menu.setMeetingId(id(1));
        menu.choose(c.kind);
        EXPECT_EQ(log.calls, c.calls) << c.name;
        EXPECT_EQ(menu.selected(), c.kind) << c.name;
        EXPECT_EQ(
            count(QStringLiteral(
                      "SELECT count(*) FROM meetingKind WHERE meetingId = #1 AND manual = 1 AND kind = '%1'")
                      .arg(c.kind)),
            1)
            << c.name;
        // SetUp() renews the library and the services but not the log, so it is emptied here for
        // the next case.
        log.calls.clear();
        TearDown();
    }
}

// Online links the user to the microphone; a kind with a room takes that link away again.
TEST_F(MeetingKindMenuTest, TheMicrophoneFollowsTheKind) {
    MeetingKindMenuState menu;
    menu.setMeetingId(id(1));
    menu.choose(QStringLiteral("online"));
    // id(1) is Mara here, the contact marked isSelf, not the meeting of the same number.
    EXPECT_EQ(contactOf(12), id(1));
    menu.choose(QStringLiteral("onSite"));
    EXPECT_EQ(contactOf(12), std::nullopt);
}

// Choosing the kind already shown stores it again, now by hand, and runs every step.
TEST_F(MeetingKindMenuTest, ChoosingTheShownKindAgain) {
    // Stored with manual 0, so the 1 found below can only come from choosing the same kind again.
    script("INSERT INTO meetingKind (meetingId, kind, manual) VALUES (#1, 'onSite', 0);");
    MeetingKindMenuState menu;
    menu.setMeetingId(id(1));
    menu.choose(QStringLiteral("onSite"));
    EXPECT_EQ(count("SELECT manual FROM meetingKind WHERE meetingId = #1"), 1);
    EXPECT_EQ(log.calls, (QStringList{"speakersChanged #1", "runRoom #1 soniox"}));
}

} // namespace
