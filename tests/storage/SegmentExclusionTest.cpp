/*
 * Checks what excluding transcript lines, one by one or through their speaker, does to the segment
 * marks, the excludedSegment table, the speaker row and the participant rows, and which of it
 * restoring undoes. SetUp loads one small transcript, the tests call the exclusion methods on it,
 * and hidden() and count() read the result from two sides. The two can differ: a segment marked by
 * the echo filter is hidden but is not among those the user excluded.
 */
#include "MeetingFixtures.h"
#include "TableSnapshot.h"

#include <gtest/gtest.h>

using fixtures::id;
using namespace storage;

namespace {

// Meeting #100: Anna's speaker #200 (with her "speaker" participant row) said #300 and #301;
// #302 is Ben's (#201); #303 was marked by the echo filter. Meeting #101 has segment #310.
const char* const transcript = R"(
INSERT INTO speaker (id, meetingId, trackKind, label, contactId) VALUES
    (#200, #100, 'system', '1', #2), (#201, #100, 'system', '2', #3), (#202, #100, 'system', '3', NULL);
INSERT INTO participant (meetingId, contactId, source) VALUES (#100, #2, 'speaker'), (#100, #3, 'speaker');
INSERT INTO segment (id, meetingId, trackKind, speakerId, startMs, endMs, text, source, isEcho) VALUES
    (#300, #100, 'system', #200, 0, 10, 'Eins', 'batch', 0),
    (#301, #100, 'system', #200, 10, 20, 'Zwei', 'batch', 0),
    (#302, #100, 'system', #201, 20, 30, 'Drei', 'batch', 0),
    (#303, #100, 'mic', #200, 0, 10, 'Eins', 'live', 1),
    (#310, #101, 'system', NULL, 0, 10, 'Anderswo', 'batch', 0);
)";

class SegmentExclusionTest : public fixtures::MeetingLibraryTest {
protected:
    void SetUp() override {
        MeetingLibraryTest::SetUp();
        script(transcript);
    }
    // The ids of the segments marked echo, as "#n" numbers.
    QString hidden() {
        // The first field of each QUuid carries the fixture's number, so #300 reads as 300. The
        // query has no meeting filter, so a mark wrongly set on #310 in the other meeting would
        // show up as well.
        QStringList marked;
        for (const Segment& s : all<Segment>("SELECT * FROM segment WHERE isEcho = 1 ORDER BY startMs, id"))
            marked.append(QString::number(s.id.data1));
        return marked.join(QLatin1Char(' '));
    }
    qint64 count() { return database->excludedSegmentCount(id(100)); }
};

TEST_F(SegmentExclusionTest, OnlyTheMeetingsUnmarkedSegmentsAreHiddenCountedAndShownAgain) {
    // One new segment, one already marked, one of another meeting, one that does not exist, and a
    // repeat of the first: only 300 may become an excluded row.
    database->excludeSegments({id(300), id(303), id(310), id(999), id(300)}, id(100));
    EXPECT_EQ(hidden(), QStringLiteral("300 303"));
    EXPECT_EQ(count(), 1); // the echo filter's mark is not the user's
    // Excluding the same segment in a second call must not add a second row.
    database->excludeSegments({id(300)}, id(100));
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(rows("SELECT count(*) FROM excludedSegment"), 1);

    // An empty list is valid and changes nothing, so the count of 2 below is 300 plus 302.
    database->excludeSegments({}, id(100));
    database->excludeSegments({id(302)}, id(100));
    EXPECT_EQ(count(), 2);
    EXPECT_EQ(database->excludedSegmentCount(id(101)), 0);

    // Restoring clears the marks of the rows in excludedSegment only; 303 has no such row and
    // keeps its mark.
    database->includeExcludedSegments(id(100));
    EXPECT_EQ(hidden(), QStringLiteral("303"));
    EXPECT_EQ(count(), 0);
    EXPECT_EQ(rows("SELECT count(*) FROM excludedSegment"), 0);
}

TEST_F(SegmentExclusionTest, ARowWhoseSegmentIsGoneIsNotCounted) {
    database->excludeSegments({id(300), id(301)}, id(100));
    // The segment is deleted by plain SQL, not through an exclusion method, so the count has to
    // depend on segments that still exist: 300 remains.
    script("DELETE FROM segment WHERE id = #301");
    EXPECT_EQ(count(), 1);
}

TEST_F(SegmentExclusionTest, ExcludingASpeakerHidesItsLinesAndMakesItUnknownWhichStaysAfterRestoring) {
    database->excludeSpeaker(id(200));
    // Ordered by start time and then id: 300 and 303 both start at 0, 301 at 10. The speaker also
    // owns 303, but that was marked before, which is why the count is 2 and not 3.
    EXPECT_EQ(hidden(), QStringLiteral("300 303 301"));
    EXPECT_EQ(count(), 2);
    const QList<Speaker> speaker = all<Speaker>("SELECT * FROM speaker WHERE id = #200");
    ASSERT_EQ(speaker.size(), 1);
    EXPECT_EQ(speaker[0].contactId, std::nullopt);
    EXPECT_TRUE(speaker[0].isUnknown);
    EXPECT_EQ(rows("SELECT count(*) FROM participant WHERE contactId = #2"), 0);
    EXPECT_EQ(rows("SELECT count(*) FROM participant WHERE contactId = #3"), 1);

    // Only the lines come back. The speaker stays unknown, so its contact is not linked again by a
    // restore.
    database->includeExcludedSegments(id(100));
    EXPECT_EQ(hidden(), QStringLiteral("303"));
    EXPECT_TRUE(all<Speaker>("SELECT * FROM speaker WHERE id = #200")[0].isUnknown);
}

TEST_F(SegmentExclusionTest, ASpeakerWithoutLinesIsOnlyMarkedAndAnUnknownIdChangesNothing) {
    database->excludeSpeaker(id(202));
    EXPECT_TRUE(all<Speaker>("SELECT * FROM speaker WHERE id = #202")[0].isUnknown);
    EXPECT_EQ(hidden(), QStringLiteral("303"));

    const auto tables = [&] {
        // All four tables are read in one call, so a single comparison shows a change in any of
        // them.
        return read([](sql::Connection& c) {
            QStringList rows;
            for (const char* table : {"segment", "speaker", "participant", "excludedSegment"})
                rows += fixtures::snapshot(c, QString::fromLatin1(table));
            return rows;
        });
    };
    const QStringList before = tables();
    database->excludeSpeaker(id(999));
    EXPECT_EQ(tables(), before);
}

TEST_F(SegmentExclusionTest, ExcludingASpeakerIsOneWriteSoAFailedMarkKeepsTheLinesShown) {
    // The trigger aborts any update that sets isUnknown, so the failure hits the speaker step of
    // the exclusion. Marks and excludedSegment rows written in the same transaction must then roll
    // back, and the contact must stay linked.
    script("CREATE TRIGGER keepSpeakers BEFORE UPDATE OF isUnknown ON speaker "
           "BEGIN SELECT RAISE(ABORT, 'speaker locked'); END;");
    failure([&] { database->excludeSpeaker(id(200)); });
    EXPECT_EQ(hidden(), QStringLiteral("303"));
    EXPECT_EQ(count(), 0);
    EXPECT_EQ(rows("SELECT count(*) FROM excludedSegment"), 0);
    // quote() returns the stored id as an SQL literal, which can be compared with the expanded
    // form of #2.
    EXPECT_EQ(value("SELECT quote(contactId) FROM speaker WHERE id = #200"),
              fixtures::expand(QStringLiteral("#2")));
}

} // namespace
