/*
 * Checks how a library files meetings under areas, projects and tags, with a fresh in-memory
 * database for each test. Rows go in as SQL in which "#n" stands for a fixed id, an AppDatabase
 * operation runs, and the outcome is read back as raw column values or as libraryStructure()
 * rendered to one line. That line carries names, order and live meeting counts, so one string
 * comparison covers all three; what it leaves out, such as sortIndex, pins and trashed meetings,
 * needs a query of its own. The last two tests follow observers, first with delivery before the
 * write returns, then through an event loop.
 */
#include "LibraryFixtures.h"
#include "MeetingFixtures.h"
#include "Sql/Record.h"
#include "Storage/Database/AppDatabase.h"
#include "Support/Clock.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>
#include <thread>

using namespace storage;
using fixtures::id;

namespace {

// Areas #10 to #13 (two share sortIndex 1 with names that sort differently by bytes and by
// letters), projects #20 #21 in #10 and #22 in #11, tags #30 to #32, meetings #100 to #104:
//   #100 finished, project #20 / area #10, tags Apfel and Birne
//   #101 being recorded, area #10 only, tag Apfel
//   #102 in the trash, project #20 / area #10, tags Apfel and äpfel
//   #103 project #22 without an area of its own
//   #104 filed nowhere
const char* const organisedLibrary = R"(
INSERT INTO area (id, name, sortIndex) VALUES (#10, 'Arbeit', 1), (#11, 'Privat', 0), (#12, 'alpha', 1),
    (#13, 'Zeta', 1);
INSERT INTO project (id, areaId, name, sortIndex) VALUES (#20, #10, 'Messe', 0), (#21, #10, 'Ausstellung', 0),
    (#22, #11, 'Garten', 4);
INSERT INTO tag (id, name, colorIndex) VALUES (#30, 'Apfel', 0), (#31, 'Birne', 1), (#32, 'äpfel', 2);
INSERT INTO meeting (id, startedAt, status, projectId, areaId, deletedAt) VALUES
    (#100, '2025-03-01 09:00:00.000', 'finished', #20, #10, NULL),
    (#101, '2025-03-02 09:00:00.000', 'recording', NULL, #10, NULL),
    (#102, '2025-03-03 09:00:00.000', 'finished', #20, #10, '2025-03-04 00:00:00.000'),
    (#103, '2025-03-04 09:00:00.000', 'finished', #22, NULL, NULL),
    (#104, '2025-03-05 09:00:00.000', 'finished', NULL, NULL, NULL);
INSERT INTO meetingTag (meetingId, tagId) VALUES (#100, #30), (#100, #31), (#101, #30), (#102, #30), (#102, #32);
)";

// "Area count [Project count, …] | …  # Tag count, …": the whole structure in one line.
QString render(const LibraryStructure& structure) {
    // Entries keep the order the structure lists them in, so comparing the text also tests the
    // sorting. An area's number is its own meetingCount, not the sum of its projects: "Privat 0
    // [Garten 1]" is a valid result.
    QStringList areas;
    for (const LibraryStructure::AreaNode& node : structure.areas) {
        QStringList projects;
        for (const auto& entry : node.projects)
            projects << QStringLiteral("%1 %2").arg(entry.project.name).arg(entry.meetingCount);
        // Each arg() fills the lowest-numbered marker still left, so a fixture name must not
        // contain a percent sign followed by a digit.
        areas << QStringLiteral("%1 %2 [%3]")
                     .arg(node.area.name)
                     .arg(node.meetingCount)
                     .arg(projects.join(", "));
    }
    QStringList tags;
    for (const LibraryStructure::TagCount& entry : structure.tags)
        tags << QStringLiteral("%1 %2").arg(entry.tag.name).arg(entry.meetingCount);
    // The separator is there even when both lists are empty, so an empty library renders as " # ".
    return areas.join(QStringLiteral(" | ")) + QStringLiteral(" # ") + tags.join(QStringLiteral(", "));
}

class LibraryStructureTest : public ::testing::Test {
protected:
    // The text is decoded as UTF-8 because the fixture names contain umlauts, and its "#n" ids are
    // expanded before SQLite sees them.
    void script(const char* text) {
        database->writer().write([&](sql::Connection& c) { fixtures::script(c, QString::fromUtf8(text)); });
    }
    // A query without a result gives "<no row>", which cannot be mistaken for a stored name.
    // Queries on nullable columns wrap them in quote(), so that NULL arrives as the text "NULL".
    QString value(const char* query) {
        return database->writer().read([&](sql::Connection& c) {
            return c.fetchValue<QString>(fixtures::expand(QString::fromUtf8(query))).value_or("<no row>");
        });
    }
    // A query that yields no value counts as -1, so it cannot pass where 0 rows are expected.
    qint64 rows(const char* query) {
        return database->writer().read([&](sql::Connection& c) { return fixtures::count(c, query); });
    }
    // FTS5's own check that the meeting index still matches the meeting rows.
    void expectSearchIndexIntact() {
        // FTS5 takes its commands as an INSERT into the column named after the table, hence
        // write() although no row is added. Rank 1 makes it compare the index with the content
        // table too, not just check the index's own structure; a mismatch fails the statement.
        EXPECT_NO_THROW(database->writer().write([](sql::Connection& c) {
            c.execute("INSERT INTO meetingSearch(meetingSearch, rank) VALUES('integrity-check', 1)");
        }));
    }
    QString structure() { return render(database->libraryStructure()); }

    // GoogleTest builds a new fixture object for each test, so no test sees rows left by another.
    std::shared_ptr<AppDatabase> database = AppDatabase::inMemory();
};

// SetUp() runs after the base class has been constructed, so the database is already open when the
// rows go in.
class OrganisedLibraryTest : public LibraryStructureTest {
protected:
    void SetUp() override { script(organisedLibrary); }
};

// Later tests build on this: the first tag takes colour 0 only because a new database brings no
// tags of its own.
TEST_F(LibraryStructureTest, EmptyLibraryHasNoAreasAndNoTags) {
    const LibraryStructure empty = database->libraryStructure();
    EXPECT_TRUE(empty.areas.isEmpty());
    EXPECT_TRUE(empty.tags.isEmpty());
}

// Arbeit's 2 are #100 and #101, while Messe has only #100. Apfel is linked to three meetings but
// counts 2, and äpfel counts 0 because its single link is to the trashed #102. Ausstellung and
// Messe share sortIndex 0, so their names decide.
TEST_F(OrganisedLibraryTest, CountsLiveMeetingsOnlyAndOrdersEveryList) {
    // Areas by sortIndex, then bytes ("Zeta" before "alpha"); tags by letters ("äpfel" between
    // "Apfel" and "Birne"). The trashed #102 counts nowhere; #103 counts for its project only,
    // #101 (being recorded) for its area only.
    EXPECT_EQ(structure(), "Privat 0 [Garten 1] | Arbeit 2 [Ausstellung 0, Messe 1] | Zeta 0 [] | alpha 0 [] "
                           "# Apfel 2, äpfel 0, Birne 1");
}

TEST_F(OrganisedLibraryTest, BlankNamesAreRefusedBeforeAnythingIsWritten) {
    // The last two hold a line separator, a no-break space and an ideographic space: trimming
    // ASCII blanks alone would let them through.
    const QStringList blanks = {"", "   ", "\t\n", "\r\n \u2028", "\u00A0\u3000"};
    // The ids given here belong to existing rows, so the name is the only ground for a refusal.
    const std::vector<std::pair<const char*, std::function<void(const QString&)>>> operations = {
        {"createArea", [&](const QString& n) { database->createArea(n); }},
        {"createProject", [&](const QString& n) { database->createProject(n, id(10)); }},
        {"tag", [&](const QString& n) { database->tag(n); }},
        {"renameArea", [&](const QString& n) { database->renameArea(id(10), n); }},
        {"renameProject", [&](const QString& n) { database->renameProject(id(20), n); }},
        {"renameTag", [&](const QString& n) { database->renameTag(id(30), n); }},
    };
    // The rendered line contains the names of areas, projects and tags, so a row created or
    // renamed by one of the 30 calls would show in the comparison at the end.
    const QString before = structure();
    for (const auto& [name, operation] : operations)
        for (const QString& blank : blanks) {
            SCOPED_TRACE(name);
            try {
                operation(blank);
                ADD_FAILURE() << "accepted a blank name";
            } catch (const StorageError& error) {
                EXPECT_EQ(error, StorageError::emptyName());
                EXPECT_EQ(error.description(), "Der Name darf nicht leer sein.");
            }
        }
    EXPECT_EQ(structure(), before);
    EXPECT_EQ(AppDatabase::validName(" \tNeu\n"), "Neu");
}

TEST_F(OrganisedLibraryTest, NewAreasAndProjectsGoLastAndNamesAreTrimmed) {
    const Area area = database->createArea("  Verein \n");
    EXPECT_EQ(area.name, "Verein");
    EXPECT_EQ(area.sortIndex, 2); // highest is 1
    EXPECT_EQ(area.colorIndex, std::nullopt);

    // Projects are numbered within their area: Verein has none yet, so this one gets 0 although
    // Garten has 4 in another area.
    EXPECT_EQ(database->createProject("Sommerfest", area.id).sortIndex, 0); // first of its area
    const Project afterGap = database->createProject("\tBeet", id(11));
    EXPECT_EQ(afterGap.sortIndex, 5); // Garten has 4
    EXPECT_EQ(afterGap.pinnedAt, std::nullopt);

    // Reading the row back shows that the returned value matches what was stored in every compared
    // field, not just in the name.
    const QList<Area> stored = database->writer().read([&](sql::Connection& c) {
        return sql::fetchAll<Area>(c, "SELECT * FROM area WHERE id = ?", sql::args(area.id));
    });
    EXPECT_EQ(stored, QList<Area>{area});

    // Only the foreign key guards the area.
    EXPECT_THROW(database->createProject("Waise", id(99)), sql::DatabaseError);

    script("DELETE FROM project; DELETE FROM area;");
    // With no area left there is no highest index to add to, so numbering starts at 0 again.
    EXPECT_EQ(database->createArea("Erste").sortIndex, 0);
}

TEST_F(OrganisedLibraryTest, TagNamedFindsTheTagUnderTheColumnCollation) {
    struct Case {
        const char* name;
        std::optional<int> existing; // the fixture tag it must return unchanged
    };
    const Case cases[] = {
        {" apfel\t", 30}, // ASCII case and blanks
        {"BIRNE", 31},
        {"Äpfel", 32}, // non-ASCII case: a NOCASE lookup misses it and the insert would fail
        {"ÄPFEL\n", 32},
        {"Apfél", std::nullopt}, // accents count: a new tag
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Counted anew in each round, because the cases share one database and a tag created by
        // one of them stays.
        const qint64 tagsBefore = rows("SELECT COUNT(*) FROM tag");
        const Tag tag = database->tag(QString::fromUtf8(c.name));
        if (c.existing) {
            EXPECT_EQ(tag.id, id(*c.existing));
            // The query is plain ASCII, so the local 8-bit text from qPrintable() is also the
            // UTF-8 that value() expects.
            EXPECT_EQ(
                value(qPrintable(QStringLiteral("SELECT name FROM tag WHERE id = #%1").arg(*c.existing))),
                tag.name); // stored name kept
            EXPECT_EQ(rows("SELECT COUNT(*) FROM tag"), tagsBefore);
        } else {
            EXPECT_EQ(tag.name, QString::fromUtf8(c.name).trimmed());
            EXPECT_EQ(rows("SELECT COUNT(*) FROM tag"), tagsBefore + 1);
        }
    }
}

TEST_F(LibraryStructureTest, NewTagsTakeTheNextPaletteColour) {
    QList<qint64> colours;
    for (int i = 0; i < 9; ++i)
        colours << database->tag(QStringLiteral("Tag %1").arg(i)).colorIndex;
    // The expected colours are the number of tags already there modulo 8: the ninth tag finds 8
    // and gets 0.
    EXPECT_EQ(colours, (QList<qint64>{0, 1, 2, 3, 4, 5, 6, 7, 0}));
    // The inner tag() call finds the existing "Tag 0" and adds nothing, so the deletion takes the
    // count from 9 to 8.
    database->deleteTag(database->tag("Tag 0").id);
    EXPECT_EQ(database->tag("Neu").colorIndex, 0); // 8 left: colours repeat after deletions
}

TEST_F(OrganisedLibraryTest, RenamesChangeOnlyTheNameAndKeepTagNamesUnique) {
    database->renameArea(id(10), " Büro ");
    database->renameProject(id(20), "Messe 2026");
    database->renameTag(id(31), "Birnen");
    database->renameArea(id(99), "niemand"); // no row: nothing happens
    EXPECT_EQ(structure(),
              "Privat 0 [Garten 1] | Büro 2 [Ausstellung 0, Messe 2026 1] | Zeta 0 [] | alpha 0 [] "
              "# Apfel 2, äpfel 0, Birnen 1");
    // The comparison yields 1 when the area is unchanged, so "0/1" means index 0 and still in #10.
    // It needs its parentheses because || binds tighter than =.
    EXPECT_EQ(value("SELECT sortIndex || '/' || (areaId = #10) FROM project WHERE id = #20"), "0/1");

    // Another tag's name under the collation: the unique index refuses, nothing changes.
    EXPECT_THROW(database->renameTag(id(31), "APFEL"), sql::DatabaseError);
    EXPECT_EQ(value("SELECT name FROM tag WHERE id = #31"), "Birnen");
}

TEST_F(OrganisedLibraryTest, DeletesCascadeToLinksButNeverToMeetings) {
    script(R"(
INSERT INTO contact (id, name, createdAt) VALUES (#1, 'Anna', '2025-01-01 00:00:00.000');
INSERT INTO contactArea (contactId, areaId) VALUES (#1, #10), (#1, #11);
INSERT INTO contactProject (contactId, projectId) VALUES (#1, #20), (#1, #22);
INSERT INTO template (id, name, purpose, sections) VALUES (#5, 'Standard', '', '[]');
INSERT INTO scopeTemplate (scopeId, templateId) VALUES (#10, #5), (#20, #5);
INSERT INTO scopeRetention (scopeId, days) VALUES (#10, 30), (#20, 7);
)");

    database->deleteProject(id(22));
    // The meeting survives with its project link cleared. It had no area of its own, and it does
    // not inherit the deleted project's area #11.
    EXPECT_EQ(value("SELECT quote(projectId) || ' ' || quote(areaId) FROM meeting WHERE id = #103"),
              "NULL NULL");
    EXPECT_EQ(rows("SELECT COUNT(*) FROM contactProject WHERE projectId = #22"), 0);

    database->deleteArea(id(10));
    EXPECT_EQ(rows("SELECT COUNT(*) FROM meeting"), 5);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM project WHERE areaId = #10"), 0);
    // #100 and #102 lose both links and #101 its area; #103 was cleared by the project's deletion,
    // and #104 never had a link.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM meeting WHERE projectId IS NOT NULL OR areaId IS NOT NULL"), 0);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM contactArea"), 1);    // #11's link stays
    EXPECT_EQ(rows("SELECT COUNT(*) FROM contactProject"), 0); // #20 went with its area
    EXPECT_EQ(rows("SELECT COUNT(*) FROM scopeTemplate"), 2);  // keyed by scope, no foreign key
    EXPECT_EQ(rows("SELECT COUNT(*) FROM scopeRetention"), 2);

    database->deleteTag(id(30));
    EXPECT_EQ(rows("SELECT COUNT(*) FROM meetingTag WHERE tagId = #30"), 0);
    database->deleteTag(id(99));
    EXPECT_EQ(structure(), "Privat 0 [] | Zeta 0 [] | alpha 0 [] # äpfel 0, Birne 1");
    expectSearchIndexIntact(); // the SET NULL updates went through the meeting triggers
}

// Expected orders come from taking the area out and putting it back in front of the target: C
// before A leaves A B, then gives C A B, numbered 0 to 2.
TEST_F(LibraryStructureTest, MoveAreaPutsItBeforeTheTargetAndRenumbersEveryArea) {
    struct Case {
        const char* moved;
        std::optional<const char*> before;
        const char* order;
    };
    // Starting from A B C with gaps in their indexes.
    const Case cases[] = {
        {"A", std::nullopt, "B0 C1 A2"}, {"A", "A", "B0 C1 A2"}, // absent, or itself: last
        {"A", "B", "A0 B1 C2"},                                  // already there: only renumbered
        {"C", "A", "C0 A1 B2"},          {"A", "Z", "B0 C1 A2"}, // no such area: last
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.moved) + " before " + c.before.value_or("-"));
        // Each case starts again from the indexes 3, 7 and 20, so a result of 0, 1, 2 proves that
        // every area was renumbered, even where the order stays the same.
        script("DELETE FROM area; INSERT INTO area (id, name, sortIndex) VALUES (#1, 'A', 3), (#2, 'B', 7), "
               "(#3, 'C', 20);");
        // Maps A, B and C to ids 1 to 3; Z becomes 26, which has no row.
        const auto idOf = [](const char* name) { return id(name[0] - 'A' + 1); };
        database->moveArea(idOf(c.moved), c.before ? std::optional(idOf(*c.before)) : std::nullopt);
        EXPECT_EQ(
            value("SELECT group_concat(name || sortIndex, ' ') FROM (SELECT * FROM area ORDER BY sortIndex)"),
            c.order);
    }
}

TEST_F(OrganisedLibraryTest, MovedProjectTakesItsMeetingsToTheNewArea) {
    // Messe (#20, with #100 and the trashed #102) moves from Arbeit into Privat before Garten.
    database->moveProject(id(20), id(11), id(22));
    // Privat rises to 1 through #100. The trashed #102 moves along uncounted, and #103 still has
    // no area of its own, so it counts for Garten only.
    EXPECT_EQ(structure(), "Privat 1 [Messe 1, Garten 1] | Arbeit 1 [Ausstellung 0] | Zeta 0 [] | alpha 0 [] "
                           "# Apfel 2, äpfel 0, Birne 1");
    EXPECT_EQ(rows("SELECT COUNT(*) FROM meeting WHERE projectId = #20 AND areaId = #11"), 2); // trash too
    // Sorting by areaId puts #10's remaining project first. Garten fell from 4 to 1 because the
    // receiving area is renumbered from 0.
    EXPECT_EQ(
        value("SELECT group_concat(name || sortIndex, ' ') FROM (SELECT * FROM project ORDER BY areaId, "
              "sortIndex)"),
        "Ausstellung0 Messe0 Garten1");
    expectSearchIndexIntact();

    // Within one area only the order changes; the former area kept its gap.
    database->moveProject(id(20), id(11), std::nullopt);
    EXPECT_EQ(
        value("SELECT group_concat(name || sortIndex, ' ') FROM (SELECT * FROM project WHERE areaId = #11 "
              "ORDER BY sortIndex)"),
        "Garten0 Messe1");

    // An area without a row fails the first step and rolls the whole move back.
    const QString before = structure();
    EXPECT_THROW(database->moveProject(id(20), id(99), std::nullopt), sql::DatabaseError);
    EXPECT_EQ(structure(), before);
    // Both meetings of Messe, the trashed one included, are still in #11; the rendered structure
    // could not show that for #102.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM meeting WHERE areaId = #11"), 2);
}

TEST_F(OrganisedLibraryTest, TagLinksAreIdempotentAndCheckedByForeignKeys) {
    database->addTag(id(31), id(101));
    database->addTag(id(31), id(101));
    EXPECT_EQ(rows("SELECT COUNT(*) FROM meetingTag WHERE tagId = #31 AND meetingId = #101"), 1);
    database->removeTag(id(31), id(100));
    database->removeTag(id(31), id(100)); // none left: no error
    // The link that remains is the one to #101 added above.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM meetingTag WHERE tagId = #31"), 1);
    EXPECT_THROW(database->addTag(id(31), id(999)), sql::DatabaseError);
    EXPECT_THROW(database->addTag(id(99), id(100)), sql::DatabaseError);
}

TEST_F(OrganisedLibraryTest, PinningStampsTheClockAndRenewsThePin) {
    support::ManualClock clock(fixtures::utc(2025, 5, 1, 8));
    const auto pins = [&] {
        // Each side of the join is fixed to a single id, so the query gives one row with both
        // stamps.
        return value("SELECT quote(m.pinnedAt) || ' ' || quote(p.pinnedAt) FROM meeting m, project p "
                     "WHERE m.id = #100 AND p.id = #20");
    };
    database->setPinnedOfMeeting(false, id(100), clock);
    EXPECT_EQ(pins(), "NULL NULL");
    database->setPinnedOfMeeting(true, id(100), clock);
    database->setPinnedOfProject(true, id(20), clock);
    EXPECT_EQ(pins(), "'2025-05-01 08:00:00.000' '2025-05-01 08:00:00.000'");
    clock.advance(std::chrono::milliseconds(90'500));
    // Pinning a meeting that is already pinned replaces its stamp: 90,500 ms after 08:00:00.000 is
    // 08:01:30.500.
    database->setPinnedOfMeeting(true, id(100), clock);
    database->setPinnedOfProject(false, id(20), clock);
    database->setPinnedOfProject(true, id(99), clock); // no row
    EXPECT_EQ(pins(), "'2025-05-01 08:01:30.500' NULL");
}

TEST_F(OrganisedLibraryTest, PathsJoinAreaAndProject) {
    // The paths are worked out from this snapshot alone, so the cases need no further query.
    const LibraryStructure s = database->libraryStructure();
    using P = std::optional<QUuid>;
    struct Case {
        P project;
        P area;
        std::optional<QString> path;
    };
    const Case cases[] = {
        {id(20), std::nullopt, "Arbeit \u203A Messe"},
        {id(20), id(11), "Arbeit \u203A Messe"}, // the project wins
        {id(99), id(11), "Privat"},              // unknown project: the area
        {std::nullopt, id(13), "Zeta"},
        {std::nullopt, id(99), std::nullopt},
        {std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(s.path(c.project, c.area), c.path);
    EXPECT_EQ(s.path(id(22)), "Privat \u203A Garten");
    EXPECT_EQ(s.path(id(10)), std::nullopt); // an area is no project
}

TEST_F(OrganisedLibraryTest, ObservationDeliversChangesAndDropsEqualValues) {
    // The immediate scheduler delivers before the observing or writing call returns, which is why
    // the sizes can be checked without running an event loop.
    QList<LibraryStructure> values;
    auto observation = database->observeLibraryStructure([&](const LibraryStructure& s) { values.append(s); },
                                                         sql::Scheduler::immediate());
    ASSERT_EQ(values.size(), 1);
    EXPECT_EQ(values[0], database->libraryStructure());

    database->renameArea(id(10), "Arbeit");                  // same name: equal value
    script("UPDATE meeting SET notes = 'Neu', title = 'X'"); // nothing the structure shows
    database->setPinnedOfMeeting(true, id(100));
    EXPECT_EQ(values.size(), 1);

    script("UPDATE meeting SET deletedAt = '2025-06-01 00:00:00.000' WHERE id = #100");
    ASSERT_EQ(values.size(), 2);
    // Without #100, Arbeit keeps only #101, Messe and Birne drop to 0, and Apfel keeps its link to
    // #101.
    EXPECT_EQ(render(values[1]),
              "Privat 0 [Garten 1] | Arbeit 1 [Ausstellung 0, Messe 0] | Zeta 0 [] | alpha 0 [] "
              "# Apfel 1, äpfel 0, Birne 0");

    database->setPinnedOfProject(true, id(21)); // a project field is part of the value
    EXPECT_EQ(values.size(), 3);

    // Dropping the handle ends the observation; otherwise the new area would arrive as a fourth
    // value.
    observation.reset();
    database->createArea("Später");
    EXPECT_EQ(values.size(), 3);
}

TEST_F(OrganisedLibraryTest, ObservationDeliversOnTheObserversThreadAndEndsWithAReadError) {
    // These locals are declared before the observation, so they are destroyed after it; its
    // callbacks hold references to them.
    QObject context;
    QList<LibraryStructure> values;
    bool onContextThread = true;
    std::exception_ptr failure;
    auto observation = database->observeLibraryStructure(
        [&](const LibraryStructure& s) {
            // Once false, the flag stays false, so one delivery on a wrong thread is enough to
            // fail the test.
            onContextThread = onContextThread && QThread::currentThread() == context.thread();
            values.append(s);
        },
        sql::Scheduler::on(&context), [&](std::exception_ptr e) { failure = e; });
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return values.size() == 1; }));

    // The write comes from another thread, yet the value must arrive on the context's thread. The
    // join makes sure the write is finished before the wait begins.
    std::thread([&] { database->createArea("Verein"); }).join();
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return values.size() == 2; }));
    EXPECT_EQ(values[1].areas.size(), 5);
    EXPECT_TRUE(onContextThread);

    // SQLite stores text it cannot convert to a number as it is, so this write succeeds and the
    // error appears only when the observation reads the tag.
    script("UPDATE tag SET colorIndex = 'rot' WHERE id = #30"); // no longer readable as a Tag
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return failure != nullptr; }));
    EXPECT_THROW(std::rethrow_exception(failure), sql::DatabaseError);
    // The rows are readable again, but the read error has ended the observation, so the change
    // brings no third value.
    script("UPDATE tag SET colorIndex = 0");
    QCoreApplication::processEvents();
    EXPECT_EQ(values.size(), 2);
    EXPECT_TRUE(observation->isCancelled());
}

} // namespace
