#include "MeetingFixtures.h"
#include "Support/Clock.h"

#include <chrono>

namespace {

using fixtures::id;
using fixtures::utc;
using storage::ActionItem;
using storage::Meeting;
using storage::StorageError;
using storage::SummaryItems;
using storage::SummaryVersion;
using namespace std::chrono_literals;

// Meeting #100 has a summary as the writer made it, one summary task and one decision;
// meeting #101 has no summary.
const char* const summaryLibrary = R"(
UPDATE meeting SET summaryMarkdown = '# Erste Fassung' WHERE id = #100;
INSERT INTO actionItem (id, meetingId, text, source) VALUES (#300, #100, 'Angebot schicken', 'summary');
INSERT INTO decision (id, meetingId, text) VALUES (#400, #100, 'Messe findet statt');
)";

class SummaryVersionsTest : public fixtures::MeetingLibraryTest {
protected:
    void SetUp() override {
        MeetingLibraryTest::SetUp();
        script(summaryLibrary);
    }
    Meeting meeting(int n) { return *database->meeting(id(n)); }
    QStringList versions(int n) {
        QStringList result;
        for (const SummaryVersion& v : database->summaryVersions(id(n)))
            result << v.markdown + (v.wasEdited ? QStringLiteral(" (edited)") : QString());
        return result;
    }

    support::ManualClock clock{utc(2025, 3, 4, 12)};
};

TEST_F(SummaryVersionsTest, EachReplacedTextBecomesAVersionMarkedWithItsEditState) {
    database->editSummary(QStringLiteral("# Zweite Fassung"), id(100), std::nullopt, clock);
    EXPECT_EQ(meeting(100).summaryMarkdown, "# Zweite Fassung");
    EXPECT_EQ(meeting(100).summaryEditedAt, utc(2025, 3, 4, 12));
    const QList<SummaryVersion> first = database->summaryVersions(id(100));
    ASSERT_EQ(first.size(), 1);
    EXPECT_EQ(first[0].meetingId, id(100));
    EXPECT_EQ(first[0].createdAt, utc(2025, 3, 4, 12));
    EXPECT_FALSE(first[0].wasEdited);

    clock.advance(1min);
    database->editSummary(QStringLiteral("# Dritte Fassung"), id(100), std::nullopt, clock);
    EXPECT_EQ(versions(100), (QStringList{"# Zweite Fassung (edited)", "# Erste Fassung"}));
    EXPECT_EQ(meeting(100).summaryEditedAt, utc(2025, 3, 4, 12, 1));

    // Bringing back the first text: the replaced one becomes the newest version, the old one stays.
    clock.advance(1min);
    database->editSummary(first[0].markdown, id(100), std::nullopt, clock);
    EXPECT_EQ(meeting(100).summaryMarkdown, "# Erste Fassung");
    EXPECT_EQ(meeting(100).summaryEditedAt, utc(2025, 3, 4, 12, 2));
    EXPECT_EQ(versions(100),
              (QStringList{"# Dritte Fassung (edited)", "# Zweite Fassung (edited)", "# Erste Fassung"}));
    EXPECT_EQ(versions(101), QStringList{});
}

TEST_F(SummaryVersionsTest, SavingUnchangedTextMarksItEditedAndRewritesMentionsWithoutAVersion) {
    script("UPDATE meeting SET summaryMarkdown = 'Mit @Anna besprochen' WHERE id = #100");
    database->editSummary(QStringLiteral("Mit @Anna besprochen"), id(100), std::nullopt, clock);
    EXPECT_EQ(versions(100), QStringList{});
    EXPECT_EQ(meeting(100).summaryEditedAt, utc(2025, 3, 4, 12));
    EXPECT_EQ(value("SELECT quote(contactId) || ':' || rangeStart || ':' || rangeLength FROM mention "
                    "WHERE meetingId = #100 AND target = 'summary'"),
              fixtures::expand("#2:4:5"));
}

TEST_F(SummaryVersionsTest, AMeetingWithoutSummaryGetsAnEditedOneAndNoVersion) {
    database->editSummary(QStringLiteral("# Neu"), id(101), std::nullopt, clock);
    EXPECT_EQ(meeting(101).summaryMarkdown, "# Neu");
    EXPECT_EQ(meeting(101).summaryEditedAt, utc(2025, 3, 4, 12));
    EXPECT_EQ(versions(101), QStringList{});
}

TEST_F(SummaryVersionsTest, TasksAndDecisionsFollowOnlyWhenItemsAreGiven) {
    database->editSummary(QStringLiteral("# Ohne Aufgaben"), id(100), std::nullopt, clock);
    EXPECT_EQ(rows("SELECT count(*) FROM actionItem WHERE id = #300"), 1);
    EXPECT_EQ(rows("SELECT count(*) FROM decision WHERE id = #400"), 1);

    const SummaryItems items{.tasks = {{.person = QStringLiteral("Ben"),
                                        .text = QStringLiteral("Stand bauen"),
                                        .dueDate = std::nullopt}},
                             .decisions = {}};
    database->editSummary(QStringLiteral("# Aufgaben\n- Ben: Stand bauen"), id(100), items, clock);
    const QList<ActionItem> tasks = database->tasks(id(100));
    ASSERT_EQ(tasks.size(), 1);
    EXPECT_EQ(tasks[0].text, "Stand bauen");
    EXPECT_EQ(tasks[0].assigneeContactId, id(3));
    EXPECT_EQ(rows("SELECT count(*) FROM decision WHERE meetingId = #100"), 0);
}

TEST_F(SummaryVersionsTest, AFailingStepLeavesSummaryVersionsAndItemsAsTheyWere) {
    script("CREATE TRIGGER refuse BEFORE INSERT ON decision BEGIN SELECT RAISE(ABORT, 'refused'); END");
    const SummaryItems items{.tasks = {},
                             .decisions = {{.text = QStringLiteral("Neu"), .person = std::nullopt}}};
    EXPECT_THROW(database->editSummary(QStringLiteral("# Zweite"), id(100), items, clock),
                 sql::DatabaseError);
    EXPECT_EQ(meeting(100).summaryMarkdown, "# Erste Fassung");
    EXPECT_FALSE(meeting(100).summaryEditedAt);
    EXPECT_EQ(versions(100), QStringList{});
    EXPECT_EQ(rows("SELECT count(*) FROM actionItem WHERE id = #300"), 1);
}

TEST_F(SummaryVersionsTest, EditingADeletedMeetingFailsInsteadOfLosingTheText) {
    script("DELETE FROM meeting WHERE id = #101");
    try {
        database->editSummary(QStringLiteral("# Verloren?"), id(101), std::nullopt, clock);
        ADD_FAILURE() << "succeeded";
    } catch (const StorageError& error) {
        EXPECT_EQ(error, StorageError::meetingNotFound());
        EXPECT_EQ(error.description(), "Das Meeting wurde nicht gefunden.");
    }
    EXPECT_EQ(rows("SELECT count(*) FROM summaryVersion"), 0);
    EXPECT_EQ(rows("SELECT count(*) FROM mention"), 0);
}

} // namespace
