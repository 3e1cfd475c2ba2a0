/*
 * Sets the colours of tags and areas through the database and reads the raw columns back, with ids
 * that match no row among them.
 */
#include "MeetingFixtures.h"

namespace {

using fixtures::id;

class ColoursTest : public fixtures::MeetingLibraryTest {};

TEST_F(ColoursTest, IndexesAreStoredUncheckedAndAnAreaCanLoseItsColour) {
    database->setColorOfTag(id(20), 42);
    database->setColorOfTag(id(21), -3);
    database->setColorOfArea(id(10), 5);
    database->setColorOfTag(id(99), 1); // no such rows: nothing, no error
    database->setColorOfArea(id(99), 1);
    // The third tag was never touched and keeps 0.
    EXPECT_EQ(value("SELECT group_concat(colorIndex, ' ') FROM (SELECT colorIndex FROM tag ORDER BY rowid)"),
              "42 -3 0");
    EXPECT_EQ(value("SELECT quote(colorIndex) FROM area WHERE id = #10"), "5");

    database->setColorOfArea(id(10), std::nullopt);
    // quote() turns a missing value into the text NULL, so it can be compared as a string.
    EXPECT_EQ(value("SELECT quote(colorIndex) FROM area WHERE id = #10"), "NULL");
    EXPECT_EQ(rows("SELECT count(*) FROM area"), 1);
}

} // namespace
