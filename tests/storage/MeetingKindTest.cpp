#include "Storage/Meetings/MeetingKind.h"

#include "MeetingFixtures.h"
#include "Sql/Record.h"

using fixtures::id;
using namespace storage;

namespace {

struct DetectCase {
    bool callLink;
    bool place;
    qint64 systemSpeechMs;
    MeetingKind expected;
};

class DetectMeetingKindTest : public ::testing::TestWithParam<DetectCase> {};

TEST_P(DetectMeetingKindTest, followsTheDetectionTable) {
    const DetectCase& c = GetParam();
    EXPECT_EQ(detectMeetingKind(c.systemSpeechMs, c.callLink, c.place), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Boundaries, DetectMeetingKindTest,
                         ::testing::Values(DetectCase{false, false, 19999, MeetingKind::onSite},
                                           DetectCase{false, true, 19999, MeetingKind::onSite},
                                           DetectCase{false, false, 20000, MeetingKind::online},
                                           DetectCase{false, true, 20000, MeetingKind::hybrid},
                                           DetectCase{true, true, 19999, MeetingKind::online},
                                           DetectCase{true, true, 20000, MeetingKind::hybrid},
                                           DetectCase{true, false, 0, MeetingKind::online},
                                           DetectCase{true, false, 10'000'000, MeetingKind::online}));

TEST(MeetingKindText, casesInMenuOrderAndOnlyExactTextsRead) {
    const std::array<MeetingKind, 3> expected{MeetingKind::online, MeetingKind::onSite, MeetingKind::hybrid};
    EXPECT_EQ(allMeetingKinds, expected);
    for (MeetingKind kind : allMeetingKinds)
        EXPECT_EQ(support::parseEnum<MeetingKind>(toString(kind)), kind);
    EXPECT_EQ(toString(MeetingKind::onSite), QStringLiteral("onSite"));
    EXPECT_EQ(support::parseEnum<MeetingKind>(QStringLiteral("Online")), std::nullopt);
    EXPECT_EQ(support::parseEnum<MeetingKind>(QStringLiteral("onsite")), std::nullopt);
    EXPECT_TRUE(micIsSelf(MeetingKind::online));
    EXPECT_FALSE(micIsSelf(MeetingKind::onSite));
    EXPECT_FALSE(micIsSelf(MeetingKind::hybrid));
}

// Meeting #100 with the microphone speakers of a room recording: the live speaker (empty label,
// 3 segments) and two separated voices, "1" with 40 segments and "2" with 40 (a tie that label
// order settles), plus a voice "3" that belongs to Ben (#3). Contact #1 is the self contact.
const char* const roomMicrophone = R"(
INSERT INTO speaker (id, meetingId, trackKind, label, contactId) VALUES
    (#200, #100, 'mic', '', NULL),
    (#202, #100, 'mic', '2', NULL),
    (#201, #100, 'mic', '1', NULL),
    (#203, #100, 'mic', '3', #3),
    (#204, #100, 'system', '1', NULL);
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40)
INSERT INTO segment (id, meetingId, trackKind, speakerId, startMs, endMs, text, source, isEcho)
SELECT randomblob(16), #100, 'mic', #201, i * 1000, i * 1000 + 500, 'eins', 'batch', 0 FROM n
UNION ALL SELECT randomblob(16), #100, 'mic', #202, i * 1000, i * 1000 + 500, 'zwei', 'batch', i % 2 FROM n
UNION ALL SELECT randomblob(16), #100, 'mic', #200, i * 1000, i * 1000 + 500, 'live', 'live', 0 FROM n WHERE i <= 3
UNION ALL SELECT randomblob(16), #100, 'system', #204, i, i + 100000, 'fern', 'batch', 0 FROM n;
)";

class MeetingKindTest : public fixtures::MeetingLibraryTest {
protected:
    void SetUp() override {
        MeetingLibraryTest::SetUp();
        script(roomMicrophone);
    }
    // Label of every microphone speaker that carries the self contact.
    QString selfSpeakers() {
        return value("SELECT COALESCE(group_concat(label, ','), '') FROM "
                     "(SELECT label FROM speaker WHERE meetingId = #100 AND contactId = #1 ORDER BY label)");
    }
};

TEST_F(MeetingKindTest, onlineGivesTheUserTheBusiestFreeVoiceAndOnSiteTakesItBack) {
    database->setMeetingKind(MeetingKind::online, id(100), true);
    EXPECT_EQ(database->meetingKind(id(100)), MeetingKind::online);
    // Echoes count here: "2" ties with "1" at 40 segments, and label order picks "1".
    EXPECT_EQ(selfSpeakers(), QStringLiteral("1"));

    // Once a voice has the user, setting online again changes nothing.
    script("UPDATE segment SET speakerId = #202 WHERE speakerId = #200");
    database->setMeetingKind(MeetingKind::online, id(100), false);
    EXPECT_EQ(selfSpeakers(), QStringLiteral("1"));

    database->setMeetingKind(MeetingKind::onSite, id(100), true);
    EXPECT_EQ(selfSpeakers(), QString());
    EXPECT_EQ(value("SELECT hex(contactId) FROM speaker WHERE id = #203"),
              QString::fromLatin1(id(3).toRfc4122().toHex().toUpper()));
    EXPECT_EQ(rows("SELECT COUNT(*) FROM meetingKind"), 1);
    EXPECT_EQ(value("SELECT kind || '/' || manual FROM meetingKind WHERE meetingId = #100"),
              QStringLiteral("onSite/1"));
}

TEST_F(MeetingKindTest, onlineLeavesTheVoicesAloneWhenOneHasTheUserAlready) {
    script("UPDATE speaker SET contactId = #1 WHERE id = #200");
    database->setMeetingKind(MeetingKind::online, id(100), false);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM speaker WHERE contactId = #1"), 1);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM speaker WHERE id = #200 AND contactId = #1"), 1);
}

TEST_F(MeetingKindTest, takingTheUserOffTheLastVoiceRemovesOnlyTheSpeakerParticipantRow) {
    script("UPDATE speaker SET contactId = #1 WHERE id IN (#201, #204);"
           "INSERT INTO participant (meetingId, contactId, source) VALUES (#100, #1, 'speaker');");
    // The system voice still carries the user: the row stays.
    database->setMeetingKind(MeetingKind::hybrid, id(100), true);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM participant WHERE meetingId = #100 AND contactId = #1"), 1);

    script("UPDATE speaker SET contactId = #1 WHERE id = #201; UPDATE speaker SET contactId = NULL WHERE id "
           "= #204");
    database->setMeetingKind(MeetingKind::onSite, id(100), true);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM participant WHERE meetingId = #100 AND contactId = #1"), 0);

    // A participant the user added by hand is no voice assignment.
    script("UPDATE speaker SET contactId = #1 WHERE id = #201;"
           "INSERT INTO participant (meetingId, contactId, source) VALUES (#100, #1, 'manual');");
    database->setMeetingKind(MeetingKind::hybrid, id(100), true);
    EXPECT_EQ(value("SELECT source FROM participant WHERE meetingId = #100 AND contactId = #1"),
              QStringLiteral("manual"));
}

TEST_F(MeetingKindTest, withoutSelfContactOnlyTheKindIsStored) {
    script("UPDATE contact SET isSelf = 0 WHERE id = #1");
    database->setMeetingKind(MeetingKind::online, id(100), false);
    EXPECT_EQ(database->meetingKind(id(100)), MeetingKind::online);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM speaker WHERE meetingId = #100 AND contactId IS NOT NULL"), 1);
}

TEST_F(MeetingKindTest, aMissingMeetingGetsNoRow) {
    database->setMeetingKind(MeetingKind::hybrid, id(999), true);
    EXPECT_EQ(database->detectMeetingKind(id(999), false, false), MeetingKind::onSite);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM meetingKind"), 0);
    EXPECT_EQ(database->meetingKind(id(999)), std::nullopt);
    EXPECT_EQ(database->meetingKind(id(101)), std::nullopt);
}

TEST_F(MeetingKindTest, detectionSumsNonEchoSystemSpeechAndAppliesTheKind) {
    // 40 system segments of 100 s each: far above the threshold.
    EXPECT_EQ(database->detectMeetingKind(id(100), false, false), MeetingKind::online);
    EXPECT_EQ(selfSpeakers(), QStringLiteral("1"));
    EXPECT_EQ(value("SELECT quote(manual) FROM meetingKind WHERE meetingId = #100"), QStringLiteral("0"));

    // Just below: 19 999 ms of system speech, the rest echo, plus microphone speech that never counts.
    script("DELETE FROM segment WHERE trackKind = 'system';"
           "INSERT INTO segment (id, meetingId, trackKind, startMs, endMs, text, source, provider, isEcho) "
           "VALUES"
           " (randomblob(16), #100, 'system', 0, 19000, 'a', 'live', NULL, 0),"
           " (randomblob(16), #100, 'system', 30000, 30999, '', 'live', 'gap', 0),"
           " (randomblob(16), #100, 'system', 40000, 90000, 'echo', 'live', NULL, 1),"
           " (randomblob(16), #100, 'mic', 0, 900000, 'mic', 'live', NULL, 0);");
    EXPECT_EQ(database->detectMeetingKind(id(100), false, false), MeetingKind::onSite);
    EXPECT_EQ(database->meetingKind(id(100)), MeetingKind::onSite);
    EXPECT_EQ(selfSpeakers(), QString());
    script("UPDATE segment SET endMs = 31000 WHERE provider = 'gap'");
    EXPECT_EQ(database->detectMeetingKind(id(100), false, true), MeetingKind::hybrid);
}

TEST_F(MeetingKindTest, detectionNeverReplacesTheUsersChoice) {
    database->setMeetingKind(MeetingKind::hybrid, id(100), true);
    EXPECT_EQ(database->detectMeetingKind(id(100), false, false), MeetingKind::hybrid);
    EXPECT_EQ(value("SELECT kind || '/' || manual FROM meetingKind WHERE meetingId = #100"),
              QStringLiteral("hybrid/1"));
    EXPECT_EQ(selfSpeakers(), QString());
    // A detected kind is replaced by the next detection.
    database->setMeetingKind(MeetingKind::onSite, id(100), false);
    EXPECT_EQ(database->detectMeetingKind(id(100), false, false), MeetingKind::online);
}

TEST_F(MeetingKindTest, theMicrophoneBelongsToTheUserWithoutKindOrOnline) {
    const auto belongs = [&] {
        return read([](sql::Connection& c) { return micBelongsToUser(c, id(100)); });
    };
    EXPECT_TRUE(belongs());
    for (MeetingKind kind : allMeetingKinds) {
        database->setMeetingKind(kind, id(100), true);
        EXPECT_EQ(belongs(), kind == MeetingKind::online) << toString(kind).toStdString();
    }
}

TEST_F(MeetingKindTest, anUnknownStoredKindFailsTheRead) {
    script("INSERT INTO meetingKind (meetingId, kind, manual) VALUES (#101, 'remote', 0)");
    failure([&] { database->meetingKind(id(101)); });
    failure([&] { database->detectMeetingKind(id(101), false, false); });
}

} // namespace
