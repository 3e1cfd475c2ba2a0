#include "MeetingFixtures.h"

#include <gtest/gtest.h>

using fixtures::id;
using namespace storage;

namespace {

// Meeting #100 with speakers #200 (system) and #201 (mic) and segment #300 by #200; meeting #101
// with speaker #210.
const char* const editedTranscript = R"(
INSERT INTO speaker (id, meetingId, trackKind, label) VALUES
    (#200, #100, 'system', '1'), (#201, #100, 'mic', ''), (#210, #101, 'system', '1');
INSERT INTO segment (id, meetingId, trackKind, speakerId, startMs, endMs, text, source) VALUES
    (#300, #100, 'system', #200, 0, 10, 'Wir planen den Messestand', 'batch');
)";

class TranscriptEditsTest : public fixtures::MeetingLibraryTest {
protected:
    void SetUp() override {
        MeetingLibraryTest::SetUp();
        script(editedTranscript);
    }
    QString text() { return value("SELECT text FROM segment WHERE id = #300"); }
    QString speaker() { return value("SELECT quote(speakerId) FROM segment WHERE id = #300"); }
    static QString stored(int n) { return fixtures::expand(QStringLiteral("#%1").arg(n)); }
};

TEST_F(TranscriptEditsTest, AnEditIsStoredTrimmedAndABlankOneIsIgnored) {
    const struct {
        const char* to;
        const char* stored;
    } cases[] = {
        {"  Wir  planen den Stand \n", "Wir  planen den Stand"},
        {" \n\t \u2003\r\n", "Wir  planen den Stand"},
        {"", "Wir  planen den Stand"},
        {"\u00A0Neu\u2028", "Neu"},
    };
    for (const auto& c : cases) {
        database->editSegmentText(id(300), QString::fromUtf8(c.to));
        EXPECT_EQ(text(), QString::fromUtf8(c.stored)) << c.to;
    }
    // A paste of megabytes is cut to a long text's bound, and a NUL would end it for SQLite.
    database->editSegmentText(id(300), QStringLiteral("Stand\0 ").repeated(2 * 1024 * 1024 / 7));
    EXPECT_EQ(rows("SELECT count(*) FROM segment WHERE id = #300 AND length(text) <= 1048576 "
                   "AND instr(text, char(0)) = 0 AND text LIKE 'Stand Stand %'"),
              1);
    database->editSegmentText(id(999), QStringLiteral("Niemand")); // no such segment: no error
    EXPECT_EQ(rows("SELECT count(*) FROM segment"), 1);
}

TEST_F(TranscriptEditsTest, TheSearchFindsTheNewWordsAndNoLongerTheOldOnes) {
    EXPECT_EQ(database->searchMeetings(QStringLiteral("Messestand")), QList<QUuid>{id(100)});
    database->editSegmentText(id(300), QStringLiteral("Wir buchen die Standplatz"));
    EXPECT_TRUE(database->searchMeetings(QStringLiteral("Messestand")).isEmpty());
    EXPECT_EQ(database->searchMeetings(QStringLiteral("Standplatz")), QList<QUuid>{id(100)});
}

TEST_F(TranscriptEditsTest, ASegmentMovesOnlyToASpeakerOfItsOwnMeeting) {
    database->moveSegment(id(300), id(201)); // the other track of the same meeting
    EXPECT_EQ(speaker(), stored(201));
    database->moveSegment(id(300), id(201)); // already there
    EXPECT_EQ(speaker(), stored(201));
    database->moveSegment(id(300), id(210)); // another meeting's speaker
    EXPECT_EQ(speaker(), stored(201));
    database->moveSegment(id(300), id(999)); // no such speaker
    EXPECT_EQ(speaker(), stored(201));
    database->moveSegment(id(999), id(200)); // no such segment
    database->moveSegment(id(300), id(200));
    EXPECT_EQ(speaker(), stored(200));
}

} // namespace
