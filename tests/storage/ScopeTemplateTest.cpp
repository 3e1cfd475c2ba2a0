#include "Storage/Library/ScopeTemplate.h"

#include "MeetingFixtures.h"

#include <gtest/gtest.h>

using fixtures::id;
using namespace storage;

namespace {

// Area #10 "Arbeit" with projects #11 "Messe" and #14 "Website", area #30 "Kunden"; templates #12
// (T) and #13 (U). Meetings: #100 unfiled, #101 in project #11 only (no area of its own), #102
// directly in area #10, #103 in project #14 and trashed, #104 in area #30.
const char* const templateScopes = R"(
INSERT INTO template (id, name, purpose, sections) VALUES (#13, 'Kurz', '', '[]');
INSERT INTO area (id, name) VALUES (#30, 'Kunden');
INSERT INTO project (id, areaId, name) VALUES (#14, #10, 'Website'), (#31, #30, 'Website');
UPDATE meeting SET projectId = #11 WHERE id = #101;
INSERT INTO meeting (id, title, startedAt, status, projectId, areaId, deletedAt) VALUES
    (#102, 'C', '2025-03-06 09:00:00.000', 'finished', NULL, #10, NULL),
    (#103, 'D', '2025-03-07 09:00:00.000', 'finished', #14, #10, '2025-04-01 00:00:00.000'),
    (#104, 'E', '2025-03-08 09:00:00.000', 'finished', NULL, #30, NULL);
)";

class ScopeTemplateTest : public fixtures::MeetingLibraryTest {
protected:
    void SetUp() override {
        MeetingLibraryTest::SetUp();
        script(templateScopes);
    }
};

TEST_F(ScopeTemplateTest, APresetIsSetReplacedAndRemovedPerScope) {
    EXPECT_EQ(database->scopeTemplateId(id(10)), std::nullopt);
    database->setScopeTemplate(id(12), id(10));
    database->setScopeTemplate(id(13), id(10));
    EXPECT_EQ(database->scopeTemplateId(id(10)), id(13));
    EXPECT_EQ(all<ScopeTemplate>("SELECT * FROM scopeTemplate"),
              (QList<ScopeTemplate>{{.scopeId = id(10), .templateId = id(13)}}));

    database->setScopeTemplate(std::nullopt, id(10));
    EXPECT_EQ(database->scopeTemplateId(id(10)), std::nullopt);
    database->setScopeTemplate(std::nullopt, id(10)); // none to remove: no error

    // A template without its row is refused and the old preset stays.
    database->setScopeTemplate(id(12), id(11));
    failure([&] { database->setScopeTemplate(id(999), id(11)); });
    EXPECT_EQ(database->scopeTemplateId(id(11)), id(12));
}

TEST_F(ScopeTemplateTest, AMeetingTakesItsOwnTemplateElseTheNearestPresetOfItsChain) {
    struct Case {
        const char* setup;
        int meeting;
        std::optional<int> expected;
    };
    const Case cases[] = {
        {"", 101, std::nullopt},
        // Area preset T reaches a meeting of a project without one (area through the project).
        {"INSERT INTO scopeTemplate VALUES (#10, #12)", 101, 12},
        {"", 102, 12},           // filed directly in the area
        {"", 100, std::nullopt}, // unfiled: only its own template
        // The project's preset U wins over the area's.
        {"INSERT INTO scopeTemplate VALUES (#11, #13)", 101, 13},
        // The meeting's own template wins over both.
        {"UPDATE meeting SET templateId = #12 WHERE id = #101", 101, 12},
        {"UPDATE meeting SET templateId = #13 WHERE id = #100", 100, 13},
        {"", 999, std::nullopt}, // no such meeting
    };
    for (const Case& c : cases) {
        script(c.setup);
        const std::optional<QUuid> expected = c.expected ? std::optional(id(*c.expected)) : std::nullopt;
        EXPECT_EQ(database->templateId(id(c.meeting)), expected) << c.setup << " / meeting " << c.meeting;
    }
    // Deleting a template takes its presets along.
    script("DELETE FROM template WHERE id = #13");
    EXPECT_EQ(database->scopeTemplateId(id(11)), std::nullopt);
}

TEST_F(ScopeTemplateTest, APersonsMeetingsAreTheUntrashedOnesWithParticipantOrSpeakerNewestFirst) {
    script(R"(
INSERT INTO participant (meetingId, contactId, source) VALUES (#100, #2, 'manual'), (#103, #2, 'manual'),
    (#102, #2, 'speaker');
INSERT INTO speaker (id, meetingId, trackKind, label, contactId) VALUES
    (#200, #102, 'system', '1', #2), (#201, #104, 'system', '1', #2), (#202, #101, 'system', '1', #3);
)");
    EXPECT_EQ(database->meetingIdsWithContact(id(2)), (QList<QUuid>{id(104), id(102), id(100)}));
    EXPECT_EQ(database->meetingIdsWithContact(id(3)), QList<QUuid>{id(101)});
    EXPECT_TRUE(database->meetingIdsWithContact(id(1)).isEmpty());
}

TEST_F(ScopeTemplateTest, AScopesMeetingsIncludeItsProjectsAndTheTrash) {
    EXPECT_EQ(database->meetingIdsInScope(id(10)), (QSet<QUuid>{id(101), id(102), id(103)}));
    EXPECT_EQ(database->meetingIdsInScope(id(11)), QSet<QUuid>{id(101)});
    EXPECT_EQ(database->meetingIdsInScope(id(14)), QSet<QUuid>{id(103)});
    EXPECT_TRUE(database->meetingIdsInScope(id(999)).isEmpty());
    EXPECT_EQ(read([](sql::Connection& db) { return AppDatabase::meetingIdsInScope(std::nullopt, db); }),
              std::nullopt);
}

TEST_F(ScopeTemplateTest, AScopeTitleNamesTheAreaAndForAProjectItsAreaFirst) {
    EXPECT_EQ(database->scopeTitle(id(31)), QStringLiteral("Kunden \u203A Website"));
    EXPECT_EQ(database->scopeTitle(id(30)), QStringLiteral("Kunden"));
    EXPECT_EQ(database->scopeTitle(id(999)), std::nullopt);
}

} // namespace
