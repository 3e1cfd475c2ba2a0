/*
 * Saves summaries and files meetings through the database object, then reads the rows back, mostly
 * with SQL, so stored state is checked apart from the call that wrote it. The tests share the
 * fixture's library plus a second template, one summary task and one decision on meeting #100.
 * Failing writes are checked by comparing rows with what was there before, since a summary, its
 * version, mentions, tasks and decisions must change together or not at all. The last test follows
 * the same writes through an observed meeting list and counts the deliveries.
 */
#include "Deliveries.h"
#include "MeetingFixtures.h"
#include "Storage/Database/StorageError.h"

#include <gtest/gtest.h>

using fixtures::Deliveries;
using fixtures::id;
using fixtures::utc;
using namespace storage;

namespace {

const QUuid filedMeeting = id(100);

// The base SetUp must run first: the rows added here refer to its meeting #100. Tests that save
// without items rely on #500 and #510 surviving, and tests that save with items rely on them being
// there to replace.
class SummaryFilingTest : public fixtures::MeetingLibraryTest {
protected:
    void SetUp() override {
        MeetingLibraryTest::SetUp();
        script("INSERT INTO template (id, name, purpose, sections) VALUES (#13, 'Kurz', '', '[]');"
               "INSERT INTO actionItem (id, meetingId, text, source) VALUES (#500, #100, 'Angebot senden', "
               "'summary');"
               "INSERT INTO decision (id, meetingId, text) VALUES (#510, #100, 'Messe findet statt');");
    }
    // A missing meeting reads as a default Meeting, so the expectation on the field fails instead
    // of an empty optional being dereferenced.
    Meeting stored() { return database->meeting(filedMeeting).value_or(Meeting{}); }
    // Rowid order puts the version written last at the end, which is why index 1 is the newest one
    // after two replacements.
    QList<SummaryVersion> versions() {
        return all<SummaryVersion>("SELECT * FROM summaryVersion WHERE meetingId = #100 ORDER BY rowid");
    }
    qint64 summaryMentions() { return rows("SELECT count(*) FROM mention WHERE target = 'summary'"); }

    // Stands at 12:00 UTC until a test advances it, so the creation time of a version can be
    // compared exactly.
    support::ManualClock clock{utc(2025, 3, 4, 12)};
};

TEST_F(SummaryFilingTest, TheFirstSummaryIsNoVersionAndEachDifferentOneKeepsTheOneItReplaces) {
    database->saveSummary(QStringLiteral("Erste @Anna"), id(12), filedMeeting, std::nullopt, clock);
    EXPECT_TRUE(versions().isEmpty());
    EXPECT_EQ(stored().summaryMarkdown, QStringLiteral("Erste @Anna"));
    EXPECT_EQ(stored().templateId, id(12));
    EXPECT_EQ(summaryMentions(), 1);

    // The user edits it; a newly written summary puts the edited text aside marked as edited.
    script("UPDATE meeting SET summaryEditedAt = '2025-03-04 11:00:00.000' WHERE id = #100");
    // Separates the two saves: the version must carry 12:00 + 5 min = 12:05, the moment the text
    // was replaced, not the moment it was first saved.
    clock.advance(std::chrono::minutes(5));
    database->saveSummary(QStringLiteral("Zweite"), id(13), filedMeeting, std::nullopt, clock);
    const QList<SummaryVersion> afterSecond = versions();
    // An assertion rather than an expectation, because the lines below index into the list.
    ASSERT_EQ(afterSecond.size(), 1);
    EXPECT_EQ(afterSecond[0].markdown, QStringLiteral("Erste @Anna"));
    EXPECT_EQ(afterSecond[0].createdAt, utc(2025, 3, 4, 12, 5));
    EXPECT_TRUE(afterSecond[0].wasEdited);
    EXPECT_EQ(stored().summaryEditedAt, std::nullopt);
    EXPECT_EQ(stored().templateId, id(13));
    // "Zweite" names nobody, so the mention from "Erste @Anna" has to go; mentions follow the
    // current text, not the versions.
    EXPECT_EQ(summaryMentions(), 0);

    // The same text again: no version, yet the edit mark and the template link are reset.
    script("UPDATE meeting SET summaryEditedAt = '2025-03-04 13:00:00.000' WHERE id = #100");
    // Passing no template clears the link to #13 rather than keeping it.
    database->saveSummary(QStringLiteral("Zweite"), std::nullopt, filedMeeting, std::nullopt, clock);
    EXPECT_EQ(versions().size(), 1);
    EXPECT_EQ(stored().summaryEditedAt, std::nullopt);
    EXPECT_EQ(stored().templateId, std::nullopt);

    // An unedited summary replaced gives a version not marked as edited.
    database->saveSummary(QStringLiteral("Dritte"), std::nullopt, filedMeeting, std::nullopt, clock);
    ASSERT_EQ(versions().size(), 2);
    EXPECT_FALSE(versions()[1].wasEdited);
}

// No items and empty items mean different things. The first save passes std::nullopt and leaves
// #500 and #510 alone; the second passes a value with one task and an empty decision list, which
// swaps the task and deletes the decision.
TEST_F(SummaryFilingTest, ItemsReplaceTheSummaryTasksAndDecisionsOnlyWhenGiven) {
    database->saveSummary(QStringLiteral("Text"), std::nullopt, filedMeeting, std::nullopt, clock);
    EXPECT_EQ(rows("SELECT count(*) FROM actionItem WHERE meetingId = #100"), 1);
    EXPECT_EQ(rows("SELECT count(*) FROM decision WHERE meetingId = #100"), 1);

    const SummaryItems items{.tasks = {{.person = QStringLiteral("Ben"),
                                        .text = QStringLiteral("Stand buchen"),
                                        .dueDate = std::nullopt}},
                             .decisions = {}};
    database->saveSummary(QStringLiteral("Text"), std::nullopt, filedMeeting, items, clock);
    const QList<ActionItem> tasks = all<ActionItem>("SELECT * FROM actionItem WHERE meetingId = #100");
    ASSERT_EQ(tasks.size(), 1);
    EXPECT_EQ(tasks[0].text, QStringLiteral("Stand buchen"));
    // The name "Ben" is resolved to contact #3 while saving.
    EXPECT_EQ(tasks[0].assigneeContactId, id(3));
    EXPECT_EQ(rows("SELECT count(*) FROM decision WHERE meetingId = #100"), 0);
}

TEST_F(SummaryFilingTest, AMissingMeetingFailsAndWritesNothing) {
    try {
        // The text has a mention and the items are given but empty, so any step that ran despite
        // the missing meeting would show in the counts below.
        database->saveSummary(QStringLiteral("Verloren @Anna"), id(12), id(999), SummaryItems{}, clock);
        ADD_FAILURE() << "succeeded";
    } catch (const StorageError& error) {
        EXPECT_EQ(error, StorageError::meetingNotFound());
        EXPECT_EQ(error.description(), QStringLiteral("Das Meeting wurde nicht gefunden."));
    }
    EXPECT_EQ(rows("SELECT count(*) FROM summaryVersion"), 0);
    EXPECT_EQ(rows("SELECT count(*) FROM mention"), 0);
    // The seeded task #500 is still there, although empty items would have removed it from its own
    // meeting.
    EXPECT_EQ(rows("SELECT count(*) FROM actionItem"), 1);
}

TEST_F(SummaryFilingTest, AFailingLaterStepRollsTheWholeSummaryBack) {
    // Saved before the trigger exists and without a mention, so this summary goes in normally and
    // gives the next save something to replace.
    database->saveSummary(QStringLiteral("Alt"), id(12), filedMeeting, std::nullopt, clock);
    // The edit mark makes a partial reset visible. The trigger fires only when a mention is
    // inserted, so the new text needs "@Anna" to make the save fail.
    script(
        "UPDATE meeting SET summaryEditedAt = '2025-03-04 11:00:00.000' WHERE id = #100;"
        "CREATE TRIGGER noMentions BEFORE INSERT ON mention BEGIN SELECT RAISE(ABORT, 'no mentions'); END;");
    const Meeting before = stored();
    failure(
        [&] { database->saveSummary(QStringLiteral("Neu @Anna"), id(13), filedMeeting, SummaryItems{}, clock); });
    // Compares the whole meeting: text "Alt", template #12 and the edit mark must all be back.
    EXPECT_EQ(stored(), before);
    EXPECT_TRUE(versions().isEmpty());
    EXPECT_EQ(rows("SELECT count(*) FROM actionItem WHERE meetingId = #100"), 1);
}

TEST_F(SummaryFilingTest, FilingUnderAProjectCopiesItsAreaAndFilingInAnAreaDropsTheProject) {
    database->assignToProject(filedMeeting, id(11));
    EXPECT_EQ(stored().projectId, id(11));
    EXPECT_EQ(stored().areaId, id(10));

    // A second area, different from the project's #10, so that a leftover area would be noticed.
    script("INSERT INTO area (id, name) VALUES (#30, 'Privat')");
    database->assignToArea(filedMeeting, id(30));
    EXPECT_EQ(stored().projectId, std::nullopt);
    EXPECT_EQ(stored().areaId, id(30));

    // Removing the project also clears the area, even though #30 had been set directly.
    database->assignToProject(filedMeeting, std::nullopt);
    EXPECT_EQ(stored().projectId, std::nullopt);
    EXPECT_EQ(stored().areaId, std::nullopt);

    // Ids without their rows fail on the foreign keys and leave the filing as it was.
    database->assignToProject(filedMeeting, id(11));
    failure([&] { database->assignToProject(filedMeeting, id(998)); });
    failure([&] { database->assignToArea(filedMeeting, id(998)); });
    EXPECT_EQ(stored().projectId, id(11));
    EXPECT_EQ(stored().areaId, id(10));

    // A missing meeting is filed nowhere, without error.
    database->assignToArea(id(999), id(10));
    EXPECT_EQ(rows("SELECT count(*) FROM meeting"), 2);
}

TEST_F(SummaryFilingTest, SavingARecordInsertsANewIdAndOverwritesEveryColumnOfAnExistingOne) {
    // An empty name is stored as it is; no name check stands in the way.
    database->save(Area{.id = id(30), .name = QString(), .sortIndex = 4, .colorIndex = 2});
    database->save(
        Area{.id = id(10), .name = QStringLiteral("Büro"), .sortIndex = 0, .colorIndex = std::nullopt});
    // Ordered by descending sortIndex, so the new area (4) comes before "Büro" (0). The "-" shows
    // that the missing colour was written as NULL over the row.
    EXPECT_EQ(value("SELECT group_concat(name || ':' || sortIndex || ':' || ifnull(colorIndex, '-'), ',') "
                    "FROM (SELECT * FROM area ORDER BY sortIndex DESC)"),
              QStringLiteral(":4:2,Büro:0:-"));

    database->save(Project{.id = id(11),
                           .areaId = id(30),
                           .name = QStringLiteral("Messe"),
                           .sortIndex = 1,
                           .pinnedAt = std::nullopt});
    // quote() renders the id as a blob literal, so the expected side is expanded to the same form.
    EXPECT_EQ(value("SELECT quote(areaId) FROM project WHERE id = #11"),
              fixtures::expand(QStringLiteral("#30")));

    database->save(Tag{.id = id(20), .name = QStringLiteral("Kunde"), .colorIndex = 5});
    EXPECT_EQ(rows("SELECT colorIndex FROM tag WHERE id = #20"), 5);
    // The column's case-insensitive uniqueness refuses a second "kunde".
    failure([&] { database->save(Tag{.id = id(25), .name = QStringLiteral("kunde"), .colorIndex = 0}); });
    EXPECT_EQ(rows("SELECT count(*) FROM tag"), 3);
}

TEST_F(SummaryFilingTest, ListItemsSortTagsInPlainTextOrder) {
    script("INSERT INTO tag (id, name) VALUES (#23, 'beta'), (#24, 'Alpha'), (#25, 'Ärger');");
    // The ids are given in an order that differs from the expected one, so the sorting has to come
    // from the list itself.
    database->setTags({id(23), id(24), id(25)}, filedMeeting);
    const QList<MeetingListItem> list = database->meetingList();
    ASSERT_EQ(list.size(), 2);
    QStringList names;
    for (const Tag& tag : list[1].tags)
        names.append(tag.name);
    // Code-point order: "A" (U+0041), "b" (U+0062), "Ä" (U+00C4). Sorting by German rules would
    // put "Ärger" next to "Alpha".
    EXPECT_EQ(names, (QStringList{QStringLiteral("Alpha"), QStringLiteral("beta"), QStringLiteral("Ärger")}));
}

TEST_F(SummaryFilingTest, TheObservedListSeesEachFilingOnceAndNothingOfAFailedOne) {
    // Declared before the observation and therefore destroyed after it, as the observation is
    // given its context and handlers.
    Deliveries<QList<MeetingListItem>> seen;
    auto observation = database->observeMeetingList(&seen.context, seen.onValue(), seen.onError());
    // The first delivery is the list as it stands; waiting for it keeps it apart from the one
    // caused by the filing below.
    ASSERT_TRUE(seen.waitFor(1));

    database->assignToProject(filedMeeting, id(11));
    ASSERT_TRUE(seen.waitFor(2));
    EXPECT_EQ(seen.values[1][1].projectName, QStringLiteral("Messe"));
    EXPECT_EQ(seen.values[1][1].areaName, QStringLiteral("Arbeit"));

    failure([&] { database->assignToArea(filedMeeting, id(998)); });
    database->assignToProject(filedMeeting, id(11)); // the same filing again
    // Neither the rolled back write nor the one that changes nothing may add a third delivery.
    EXPECT_TRUE(seen.quietAt(2));

    database->saveSummary(QStringLiteral("Neu"), std::nullopt, filedMeeting, std::nullopt, clock);
    ASSERT_TRUE(seen.waitFor(3));
    // The list knows there is a summary now; its text is the meeting's own to read.
    EXPECT_EQ(seen.values[2][1].meeting->summaryMarkdown, QString());
    EXPECT_EQ(database->meeting(filedMeeting)->summaryMarkdown, QStringLiteral("Neu"));
    EXPECT_FALSE(seen.error);
}

} // namespace
