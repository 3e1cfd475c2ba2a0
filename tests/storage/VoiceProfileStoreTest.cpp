/*
 * Checks how voice profiles are learned, merged, replaced and deleted in the database, and which
 * speakers and stretches of speech the queries return. Learning goes through learnVoice and is
 * read back with voiceProfile, with the vectors compared to an oracle's results. Rows for the
 * queries are put in by SQL scripts, where #2 names the same row as id(2) in the calls. Each
 * script mixes rows that must be returned with rows that miss one condition, so a dropped filter
 * shows as an extra result.
 */
#include "MeetingFixtures.h"
#include "VoicePrintOracle.h"

namespace {

using fixtures::id;
using fixtures::utc;
using storage::AppDatabase;
using storage::VoiceProfile;
namespace VoicePrint = storage::VoicePrint;

// Adds nothing of its own but the suite name. The contacts and the meetings #100 and #101 that the
// tests use without inserting them come from the base fixture.
class VoiceProfileStoreTest : public fixtures::MeetingLibraryTest {};

TEST_F(VoiceProfileStoreTest, LearningCreatesThenMergesAsARunningMean) {
    oracle::Generator random(7);
    // Declarators are initialized in order, so first, second and shorter take the same parts of
    // the seeded sequence in each run.
    const QList<float> first = random.vector(192), second = random.vector(192), shorter = random.vector(64);

    database->learnVoice(id(2), first, utc(2025, 3, 1), utc(2025, 3, 4));
    const VoiceProfile created = *database->voiceProfile(id(2));
    // A new profile holds the normalized vector, so just that field of the oracle's result counts;
    // the empty partner and the 0 serve to fill the case.
    const QList<oracle::Result> one = oracle::compute({{first, {}, 0}});
    // Consent and update carry different days, so swapping the two arguments on the way to the row
    // would fail here.
    EXPECT_EQ(created, (VoiceProfile{.contactId = id(2),
                                     .embedding = VoicePrint::bytes(one[0].normalized),
                                     .meetings = 1,
                                     .model = VoicePrint::model,
                                     .consentAt = utc(2025, 3, 1),
                                     .updatedAt = utc(2025, 3, 4)}));

    // A second meeting: the mean of the stored and the new vector; the first consent stays.
    database->learnVoice(id(2), second, utc(2025, 3, 9), utc(2025, 3, 10));
    const VoiceProfile merged = *database->voiceProfile(id(2));
    // The oracle starts from the stored vector, already normalized and rounded to floats, with
    // weight 1 for the one meeting behind it. Starting from the raw first vector would give it
    // another length and so another share in the mean.
    const QList<oracle::Result> two = oracle::compute({{created.vector(), second, 1}});
    EXPECT_EQ(oracle::bits(merged.vector()), oracle::bits(two[0].merged));
    EXPECT_EQ(merged.meetings, 2);
    EXPECT_EQ(merged.consentAt, utc(2025, 3, 1));
    EXPECT_EQ(merged.updatedAt, utc(2025, 3, 10));

    // Another length replaces the vector, and still counts as a meeting.
    database->learnVoice(id(2), shorter, utc(2025, 3, 9), utc(2025, 3, 11));
    // Vectors of 192 and 64 values have no mean, so the new one is stored as a first one would be,
    // while the count goes on from 2 to 3.
    const VoiceProfile replaced = *database->voiceProfile(id(2));
    EXPECT_EQ(oracle::bits(replaced.vector()),
              oracle::bits(oracle::compute({{shorter, {}, 0}})[0].normalized));
    EXPECT_EQ(replaced.meetings, 3);

    // A profile of another model is started afresh, with the new consent.
    script("UPDATE voiceProfile SET model = 'frueher' WHERE contactId = #2");
    database->learnVoice(id(2), first, utc(2025, 4, 1), utc(2025, 4, 2));
    // The count falls from 3 to 1 and the consent moves from 1 March to 1 April. The same input
    // vector normalizes to the same bytes, hence the embedding of the first profile again.
    EXPECT_EQ(*database->voiceProfile(id(2)), (VoiceProfile{.contactId = id(2),
                                                            .embedding = created.embedding,
                                                            .meetings = 1,
                                                            .model = VoicePrint::model,
                                                            .consentAt = utc(2025, 4, 1),
                                                            .updatedAt = utc(2025, 4, 2)}));
}

TEST_F(VoiceProfileStoreTest, NoProfileWithoutItsPerson) {
    database->learnVoice(id(9), {1, 0}, utc(2025, 3, 1),
                         utc(2025, 3, 1)); // no such contact: silently nothing
    EXPECT_EQ(database->voiceProfiles(), QList<VoiceProfile>{});

    // Two profiles, so that removing one contact can be told from emptying the table.
    database->learnVoice(id(2), {1, 0}, utc(2025, 3, 1), utc(2025, 3, 1));
    database->learnVoice(id(3), {0, 1}, utc(2025, 3, 1), utc(2025, 3, 1));
    EXPECT_EQ(database->voiceProfiles().size(), 2);
    // Deleting the contact's row by plain SQL must take its profile along, without a call to
    // deleteVoiceProfile.
    script("DELETE FROM contact WHERE id = #3");
    EXPECT_FALSE(database->voiceProfile(id(3)));

    database->deleteVoiceProfile(id(3)); // none: no error
    database->deleteVoiceProfile(id(2));
    EXPECT_FALSE(database->voiceProfile(id(2)));
    // A deleted profile does not bar its person from being learned again. Together with the second
    // person this gives deleteAllVoiceProfiles more than one row to remove.
    database->learnVoice(id(2), {1, 0}, utc(2025, 3, 1), utc(2025, 3, 1));
    database->learnVoice(id(1), {1, 0}, utc(2025, 3, 1), utc(2025, 3, 1));
    database->deleteAllVoiceProfiles();
    EXPECT_EQ(database->voiceProfiles(), QList<VoiceProfile>{});
}

TEST_F(VoiceProfileStoreTest, SamplesAreOtherSideSpeakersWithSpeechNewestMeetingFirst) {
    // Four speakers must drop out for contact #2: #502 because its meeting has a deletedAt, #503
    // because its one segment is echo, #504 because it is on the mic track, and #506 because it
    // belongs to contact #3. Speaker #505 has the highest id of those that remain but the oldest
    // meeting, so sorting by id instead of startedAt would be noticed.
    script(R"(
        INSERT INTO meeting (id, title, startedAt, status, deletedAt) VALUES
            (#102, 'Papierkorb', '2025-03-06 09:00:00.000', 'finished', '2025-03-07 00:00:00.000');
        INSERT INTO meeting (id, title, startedAt, status) VALUES
            (#103, 'Nur Echo', '2025-03-07 09:00:00.000', 'finished'),
            (#104, 'Früh', '2025-01-01 09:00:00.000', 'finished');
        INSERT INTO speaker (id, meetingId, trackKind, label, contactId) VALUES
            (#500, #100, 'system', 'A', #2), (#501, #101, 'system', 'B', #2), (#502, #102, 'system', 'A', #2),
            (#503, #103, 'system', 'A', #2), (#504, #100, 'mic', '', #2), (#505, #104, 'system', 'A', #2),
            (#506, #101, 'system', 'A', #3);
        INSERT INTO segment (id, meetingId, trackKind, speakerId, startMs, endMs, text, source, isEcho) VALUES
            (#600, #100, 'system', #500, 0, 1, 'a', 'live', 0), (#601, #101, 'system', #501, 0, 1, 'a', 'live', 0),
            (#602, #102, 'system', #502, 0, 1, 'a', 'live', 0), (#603, #103, 'system', #503, 0, 1, 'a', 'live', 1),
            (#604, #100, 'mic', #504, 0, 1, 'a', 'live', 0), (#605, #104, 'system', #505, 0, 1, 'a', 'live', 0),
            (#606, #101, 'system', #506, 0, 1, 'a', 'live', 0);
    )");
    // The limit of 5 is above the three matches, so it cuts nothing off here; the call with 1
    // below shows that it does cut.
    EXPECT_EQ(database->voiceSamples(id(2), 5),
              (QList<AppDatabase::VoiceSample>{{id(101), id(501), utc(2025, 3, 5, 9)},
                                               {id(100), id(500), utc(2025, 3, 4, 9)},
                                               {id(104), id(505), utc(2025, 1, 1, 9)}}));
    EXPECT_EQ(database->voiceSamples(id(2), 1).size(), 1);
    EXPECT_EQ(database->voiceSamples(id(1), 5).size(), 0);
}

TEST_F(VoiceProfileStoreTest, TurnsAreTheTracksAssignedSpeechByStart) {
    // The segment starting at 5000 is inserted before the one at 1000, so insertion order would
    // give the wrong sequence. #602 has no speaker, #603 is echo, #604 is on the other track and
    // #605 is in another meeting without a speaker; none of them may show among the system turns.
    script(R"(
        INSERT INTO speaker (id, meetingId, trackKind, label) VALUES
            (#500, #100, 'system', 'A'), (#501, #100, 'system', 'B'), (#502, #100, 'mic', '');
        INSERT INTO segment (id, meetingId, trackKind, speakerId, startMs, endMs, text, source, isEcho) VALUES
            (#600, #100, 'system', #501, 5000, 7000, 'b', 'batch', 0),
            (#601, #100, 'system', #500, 1000, 4000, 'a', 'batch', 0),
            (#602, #100, 'system', NULL, 4000, 5000, 'x', 'batch', 0),
            (#603, #100, 'system', #500, 8000, 9000, 'echo', 'batch', 1),
            (#604, #100, 'mic', #502, 0, 9000, 'ich', 'live', 0),
            (#605, #101, 'system', NULL, 0, 1, 'andere', 'live', 0);
    )");
    EXPECT_EQ(database->speakerTurns(id(100), QStringLiteral("system")),
              (QList<AppDatabase::SpeakerSpan>{{id(500), 1000, 4000}, {id(501), 5000, 7000}}));
    // The mic segment comes from the source 'live' and the system ones from 'batch': turns are
    // returned for both.
    EXPECT_EQ(database->speakerTurns(id(100), QStringLiteral("mic")),
              (QList<AppDatabase::SpeakerSpan>{{id(502), 0, 9000}}));
}

} // namespace
