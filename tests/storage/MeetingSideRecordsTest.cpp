/*
 * Runs the side records of a meeting through the database: the consent note, the diagnostics row
 * and the quality figures. The tests write through database methods or raw SQL and compare what
 * the reading methods return. An agreement needs a consent note to exist first, and diagnostics
 * are changed by a callback that works on the stored row. Quality is computed from segments,
 * tracks and related tables, and takes the stored diagnostics along. In script text, #100 stands
 * for id(100).
 */
#include "MeetingFixtures.h"
#include "Storage/Reports/MeetingConsent.h"
#include "Storage/Reports/MeetingDiagnostics.h"
#include "Storage/Reports/MeetingQuality.h"


using fixtures::id;
using fixtures::utc;
using storage::MeetingConsent;
using storage::MeetingDiagnostics;
using storage::MeetingQuality;

namespace {

class MeetingConsentTest : public fixtures::MeetingLibraryTest {
protected:
    // The note belongs to meeting 100 and is timed in the hour after 09:00, so note(4, ...) is
    // noted at 09:04. Without agreedAt it carries no agreement, which must not be read as
    // withdrawing one that is already stored.
    MeetingConsent note(int minute, MeetingConsent::Channel channel, const char* text,
                        std::optional<QDateTime> agreedAt = std::nullopt) {
        return MeetingConsent{.meetingId = id(100),
                              .notedAt = utc(2025, 3, 4, 9, minute),
                              .channel = channel,
                              .text = QString::fromUtf8(text),
                              .agreedAt = agreedAt};
    }
};

class MeetingDiagnosticsTest : public fixtures::MeetingLibraryTest {};
class MeetingQualityTest : public fixtures::MeetingLibraryTest {};

} // namespace

TEST_F(MeetingConsentTest, ARepeatedNoticeReplacesTheNoteButKeepsTheAgreement) {
    database->noteConsent(note(1, MeetingConsent::Channel::chat, "erst"));
    database->noteAgreement(id(100), utc(2025, 3, 4, 9, 2));
    database->noteAgreement(id(100), utc(2025, 3, 4, 9, 3)); // the first agreement wins
    // This note overwrites time, channel and text of the one row but brings no agreement, so 09:02
    // has to survive. Replacing the whole row blindly would lose it.
    database->noteConsent(note(4, MeetingConsent::Channel::spoken, "dann"));
    EXPECT_EQ(database->consent(id(100)),
              note(4, MeetingConsent::Channel::spoken, "dann", utc(2025, 3, 4, 9, 2)));
    EXPECT_EQ(rows("SELECT COUNT(*) FROM meetingConsent"), 1);
    EXPECT_EQ(value("SELECT channel FROM meetingConsent"), QStringLiteral("spoken"));

    // A note that brings its own agreement replaces the stored one.
    database->noteConsent(note(5, MeetingConsent::Channel::chat, "neu", utc(2025, 3, 4, 9, 6)));
    EXPECT_EQ(database->consent(id(100))->agreedAt, utc(2025, 3, 4, 9, 6));
}

TEST_F(MeetingConsentTest, NothingIsNotedWithoutTheMeetingOrBeforeTheNotice) {
    MeetingConsent orphan = note(1, MeetingConsent::Channel::chat, "x");
    orphan.meetingId = id(999);
    // Neither this call nor the next one throws: a note for a meeting that does not exist and an
    // agreement without a note are dropped silently, and the row count shows that nothing stays
    // behind.
    database->noteConsent(orphan);
    database->noteAgreement(id(100), utc(2025, 3, 4, 9, 2)); // no note yet: nothing to agree to
    EXPECT_EQ(rows("SELECT COUNT(*) FROM meetingConsent"), 0);
    EXPECT_EQ(database->consent(id(100)), std::nullopt);

    // The early agreement is not held back for later: the note of 09:03 starts without one,
    // although 09:02 was offered before.
    database->noteConsent(note(3, MeetingConsent::Channel::chat, "x"));
    EXPECT_EQ(database->consent(id(100))->agreedAt, std::nullopt);

    // Deleted with its meeting; an unknown channel fails to read.
    script("UPDATE meetingConsent SET channel = 'mail'");
    EXPECT_THROW(database->consent(id(100)), sql::DatabaseError);
    // The unreadable channel does not get in the way here, as the row goes with its meeting and is
    // not read through consent().
    script("DELETE FROM meeting WHERE id = #100");
    EXPECT_EQ(rows("SELECT COUNT(*) FROM meetingConsent"), 0);
}

TEST_F(MeetingDiagnosticsTest, DiagnosticsUpdatesAddUpOnTheStoredRow) {
    // Until the first update there is no row, and reading says so with nullopt instead of a record
    // full of zeros. The update below then creates the row from what its callback fills in.
    EXPECT_EQ(database->diagnostics(id(100)), std::nullopt);
    database->updateDiagnostics(id(100), [](MeetingDiagnostics& d) {
        d.startSource = MeetingDiagnostics::StartSource::automatic;
        d.detectedAt = utc(2025, 3, 4, 8, 59);
    });
    // Starting from 0, the two calls give 2 gaps and 3000 + 4500 = 7500 ms. That sum comes out
    // only if the second call gets what the first one stored.
    for (qint64 gap : {3000, 4500})
        database->updateDiagnostics(id(100), [gap](MeetingDiagnostics& d) {
            d.liveGapCount += 1;
            d.liveGapMs += gap;
        });
    database->updateDiagnostics(id(100), [](MeetingDiagnostics& d) {
        // The stored start source is already automatic, so the condition is false and resumed is
        // not written. A callback that was handed a blank record would overwrite the source here.
        if (!d.startSource) d.startSource = MeetingDiagnostics::StartSource::resumed;
        d.endSource = MeetingDiagnostics::EndSource::switched;
    });
    MeetingDiagnostics expected(id(100));
    expected.startSource = MeetingDiagnostics::StartSource::automatic;
    expected.endSource = MeetingDiagnostics::EndSource::switched;
    expected.detectedAt = utc(2025, 3, 4, 8, 59);
    expected.liveGapCount = 2;
    expected.liveGapMs = 7500;
    EXPECT_EQ(database->diagnostics(id(100)), expected);
    EXPECT_EQ(value("SELECT startSource || '/' || endSource FROM meetingDiagnostics"),
              QStringLiteral("automatic/switched"));

    bool called = false;
    // For a meeting that does not exist the callback is not run at all, so callers cannot count on
    // its side effects.
    database->updateDiagnostics(id(999), [&](MeetingDiagnostics&) { called = true; });
    EXPECT_FALSE(called);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM meetingDiagnostics"), 1);

    script("UPDATE meetingDiagnostics SET endSource = 'aborted'");
    EXPECT_THROW(database->diagnostics(id(100)), sql::DatabaseError);
    // Even a callback that changes nothing fails, because the stored row must be read before it
    // can be handed over.
    EXPECT_THROW(database->updateDiagnostics(id(100), [](MeetingDiagnostics&) {}), sql::DatabaseError);
}

// A missing meeting gives nullopt, while an existing one without content gives a record. Both
// tracks are listed even then, microphone first and system second; the other quality tests rely on
// that order when they index tracks.
TEST_F(MeetingQualityTest, QualityOfAnEmptyOrMissingMeeting) {
    EXPECT_EQ(MeetingQuality::measure(*database, id(999)), std::nullopt);
    const std::optional<MeetingQuality> quality = MeetingQuality::measure(*database, id(101));
    ASSERT_TRUE(quality);
    MeetingQuality expected;
    expected.tracks = {MeetingQuality::Track{.kind = QStringLiteral("mic")},
                       MeetingQuality::Track{.kind = QStringLiteral("system")}};
    expected.hasSummary = false;
    EXPECT_EQ(*quality, expected);
}

// The silence before a track's first segment and after its last, up to the end of its audio,
// are pauses too: a 46 s track with one segment has one.
TEST_F(MeetingQualityTest, ThePausesBeforeTheFirstAndAfterTheLastSegmentCount) {
    struct Case {
        QList<std::pair<int, int>> segments; // (startMs, endMs) on the microphone
        // Text, because it is pasted into the SQL, where NULL marks a track whose length is not
        // known.
        const char* audioMs;
        // In whole seconds, while the segments and the audio length are in milliseconds.
        qint64 longest;
        qint64 over30s;
    };
    // In the fifth case the pauses are 2 s before and 1 s between, and 46000 − 50000 = −4000 ms
    // after the last segment is no pause, so the longest is 2.
    const QList<Case> cases{
        {{{10000, 17000}}, "46000", 29, 0},               // 10 s before, 29 s after
        {{{35000, 42000}}, "46000", 35, 1},               // 35 s before
        {{{0, 7000}}, "46000", 39, 1},                    // only after
        {{{0, 7000}, {8000, 9000}}, "NULL", 1, 0},        // no known end: between them only
        {{{2000, 5000}, {6000, 50000}}, "46000", 2, 0},   // the last one ends past the audio
        {{}, "46000", 46, 1},                             // no speech: the whole track
    };
    for (const Case& c : cases) {
        // Both tables are emptied for each case, so that earlier rows add no pauses and the
        // segment ids from 310 on are free again.
        QString sql = QStringLiteral("DELETE FROM segment; DELETE FROM audioTrack; "
                                     "INSERT INTO audioTrack (meetingId, kind, filePath, durationMs) VALUES "
                                     "(#100, 'mic', 'm.caf', %1);")
                          .arg(QLatin1String(c.audioMs));
        int n = 0;
        // Each arg() fills the lowest placeholder still open, so the calls must keep the order id,
        // start, end. The first case becomes row #310 from 10000 to 17000.
        for (const auto& [start, end] : c.segments)
            sql += QStringLiteral("INSERT INTO segment (id, meetingId, trackKind, speakerId, startMs, endMs, text, "
                                  "source, isEcho) VALUES (#%1, #100, 'mic', NULL, %2, %3, 't', 'live', 0);")
                       .arg(310 + n++)
                       .arg(start)
                       .arg(end);
        // The temporary byte array lives until the end of this statement, so the pointer is good
        // for the call but must not be kept after it.
        script(sql.toUtf8().constData());
        const std::optional<MeetingQuality> q = MeetingQuality::measure(*database, id(100));
        ASSERT_TRUE(q);
        EXPECT_EQ(q->tracks[0].longestGapSeconds, c.longest) << c.segments.size() << " segments";
        EXPECT_EQ(q->tracks[0].gapsOver30s, c.over30s) << c.segments.size() << " segments";
        EXPECT_EQ(q->tracks[1].longestGapSeconds, 0) << "no audio, no segments on the meeting side";
    }
}

// One set of rows feeds all the figures, with values right at the limits: 30000 ms is not over 30
// s, 30001 ms is. Segment #306 ends after its track's audio, and #305 lies inside #304.
TEST_F(MeetingQualityTest, QualityMeasuresTracksSpeakersOverlapAndFollowUp) {
    // System speakers A, A, B, none, none; microphone 0–10 s against system 5–8 s and 9–20 s.
    script(R"(
UPDATE meeting SET endedAt = '2025-03-04 10:00:00.000', speakersConfirmedAt = '2025-03-04 10:01:30.000',
    summaryMarkdown = '' WHERE id = #100;
INSERT INTO speaker (id, meetingId, trackKind, label, contactId, isUnknown) VALUES
    (#200, #100, 'system', '1', NULL, 0), (#201, #100, 'system', '2', NULL, 1),
    (#202, #100, 'system', '3', #2, 0), (#203, #100, 'mic', '', NULL, 0);
INSERT INTO segment (id, meetingId, trackKind, speakerId, startMs, endMs, text, source, isEcho) VALUES
    (#300, #100, 'mic', NULL, 0, 10000, 'a', 'live', 0),
    (#301, #100, 'system', #200, 5000, 8000, 'b', 'live', 0),
    (#302, #100, 'system', #200, 9000, 20000, 'c', 'live', 1),
    (#303, #100, 'system', #201, 50001, 90001, 'd', 'live', 0),
    (#304, #100, 'system', NULL, 120001, 150001, 'e', 'live', 0),
    (#305, #100, 'system', NULL, 140000, 141000, 'f', 'live', 0),
    (#306, #100, 'mic', NULL, 40000, 70000, 'g', 'live', 0);
INSERT INTO audioTrack (meetingId, kind, filePath, durationMs) VALUES
    (#100, 'mic', 'm.caf', 59999), (#100, 'system', 's.caf', NULL);
INSERT INTO participant (meetingId, contactId, source) VALUES (#100, #1, 'manual'), (#100, #2, 'manual'),
    (#100, #3, 'speaker');
INSERT INTO invitee (meetingId, name) VALUES (#100, 'X');
INSERT INTO actionItem (id, meetingId, assigneeContactId, text) VALUES (#400, #100, #2, 't'), (#401, #100, NULL, 'u');
INSERT INTO decision (id, meetingId, text) VALUES (#500, #100, 'd');
)");
    // Must come before the measurement, which picks up the stored row; the last assertions read it
    // from the result.
    database->updateDiagnostics(id(100), [](MeetingDiagnostics& d) { d.separationFailed = true; });
    const std::optional<MeetingQuality> q = MeetingQuality::measure(*database, id(100));
    // Sums are made in milliseconds and then cut to whole seconds: 59999 ms of audio gives 59.
    // System speech is 85000 ms, with overlapping segments counted in full and the echo segment
    // #302 included. The pause of 30001 ms shows as 30 s but still counts as over 30 s, so the
    // limit is tested before cutting.
    ASSERT_TRUE(q);
    // mic: gap 10 000 → 40 000 is exactly 30 000 (not counted); segment 30 000 not over 30 s.
    EXPECT_EQ(q->tracks[0], (MeetingQuality::Track{.kind = QStringLiteral("mic"),
                                                   .audioSeconds = 59,
                                                   .segments = 2,
                                                   .speechSeconds = 40,
                                                   .longestGapSeconds = 30,
                                                   .gapsOver30s = 0,
                                                   .segmentsOver30s = 0,
                                                   .longestSegmentSeconds = 30,
                                                   .echoSegments = 0}));
    // system: gaps 1 000, 30 001, 30 000, −10 001; durations 3 000, 11 000, 40 000, 30 000, 1 000.
    EXPECT_EQ(q->tracks[1], (MeetingQuality::Track{.kind = QStringLiteral("system"),
                                                   .audioSeconds = 0,
                                                   .segments = 5,
                                                   .speechSeconds = 85,
                                                   .longestGapSeconds = 30,
                                                   .gapsOver30s = 1,
                                                   .segmentsOver30s = 1,
                                                   .longestSegmentSeconds = 40,
                                                   .echoSegments = 1}));
    // Three speakers are on the system track, but #202 has no segment; the 2 matches #200 and
    // #201, who do.
    EXPECT_EQ(q->meetingTrackSpeakers, 2);
    // A to A is no change and A to B is one, so 1 of 2 steps. The two segments without a speaker
    // add no steps.
    EXPECT_DOUBLE_EQ(q->speakerChangeRate, 0.5); // A A B – –
    // 3 000 + 1 000 from the first mic segment, 19 999 from the second against #303.
    EXPECT_EQ(q->overlapSeconds, 23);
    EXPECT_EQ(q->otherParticipants, 2);
    EXPECT_EQ(q->invitees, 1);
    // Lacking a contact is not enough to be counted: #200, #201 and #203 all have none, yet 2 are
    // expected.
    EXPECT_EQ(q->unassignedSpeakers, 2);
    // From 10:00:00 to 10:01:30 are 90 s, cut to 1 full minute.
    EXPECT_EQ(q->minutesToConfirmation, 1);
    EXPECT_TRUE(q->hasSummary);
    EXPECT_EQ(q->tasks, 2);
    // Task #400 has an assignee and #401 has NULL, so one of the two counts.
    EXPECT_EQ(q->tasksWithPerson, 1);
    EXPECT_EQ(q->decisions, 1);
    ASSERT_TRUE(q->diagnostics);
    EXPECT_TRUE(q->diagnostics->separationFailed);
}
