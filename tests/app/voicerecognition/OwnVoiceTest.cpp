/*
 * Checks how the user's own voice, kept as the profile of contact #1, is learned and used. There
 * are two ways in: learnOwnVoice() goes back through stored meetings, and afterSeparation()
 * handles one meeting and then calls the given callback. The tests write rows and silent tracks
 * first, script what the diarizer hears, and let make() build the object under test on the same
 * database and recordings. Results arrive through the event loop, so a test pumps it until a flag
 * or counter changes before it reads the database. The last test covers how the two switches are
 * read from and written to the settings.
 */
#include "VoiceFixture.h"

namespace voicetest {
namespace {

using audiocapture::TrackKind;

// Ids are derived from the meeting number so that rows can be told apart: meeting 104 gets
// microphone speaker #504 and segment #904. The tracks hold silence, because the voices come from
// the scripted diarizer and not from the sound.
class OwnVoiceTest : public VoiceTest {
protected:
    // A meeting on day `day` of March 2025 whose microphone speaker #(meeting + 400) talks from 0
    // for `speechMs`, with a recorded microphone track, and optionally a stored kind.
    void meeting(int meeting, int day, qint64 speechMs, const char* kind = nullptr) {
        // Each arg() fills the lowest marker left, wherever it occurs, so the calls must stay in
        // the order %1 to %5. The day is padded to two digits (5 becomes 05) to keep the timestamp
        // well formed.
        script(qPrintable(QStringLiteral(R"(
            INSERT INTO meeting (id, title, startedAt, status) VALUES (#%1, 'M', '2025-03-%2 09:00:00.000', 'finished');
            INSERT INTO speaker (id, meetingId, trackKind, label) VALUES (#%3, #%1, 'mic', '');
            INSERT INTO segment (id, meetingId, trackKind, speakerId, startMs, endMs, text, source, isEcho) VALUES
                (#%4, #%1, 'mic', #%3, 0, %5, 'ich', 'live', 0);
        )")
                              .arg(meeting)
                              .arg(day, 2, 10, QLatin1Char('0'))
                              .arg(meeting + 400)
                              .arg(meeting + 800)
                              .arg(speechMs)));
        // Without a kind no meetingKind row is written at all, which is a case of its own: such a
        // meeting is expected to count as online.
        if (kind)
            script(qPrintable(
                QStringLiteral("INSERT INTO meetingKind (meetingId, kind, manual) VALUES (#%1, '%2', 1)")
                    .arg(meeting)
                    .arg(QLatin1String(kind))));
        track(meeting, TrackKind::mic);
    }
    // Stores the user's voice as (1, 0, 0), the axis that at() measures its cosine from, then sets
    // the meeting count directly instead of learning that many times. It bypasses
    // VoiceRecognition, so it runs before make() or is followed by reloadProfiles().
    void ownProfile(qint64 meetings) {
        database->learnVoice(id(1), {1, 0, 0}, fixtures::utc(2025, 1, 1), fixtures::utc(2025, 1, 1));
        script(qPrintable(
            QStringLiteral("UPDATE voiceProfile SET meetings = %1 WHERE contactId = #1").arg(meetings)));
    }
    // Also true at once when learning never started, so a test that cares checks
    // learningOwnVoice() first.
    bool learned() {
        return waitFor([&] { return !voices->learningOwnVoice(); });
    }
    // Meeting ids whose WAV the engine saw, in order (the WAV name says nothing; the turns do).
    std::size_t engineCalls() { return callCount(); }
};

// The user's profile is left out of profileCount() but is part of profiled(). ownVoiceMeetings()
// is empty, not 0, as long as there is no own profile.
TEST_F(OwnVoiceTest, ProfileSummaryCountsOthersAndKnowsTheUsersMeetings) {
    VoiceRecognition& voices = make();
    EXPECT_EQ(voices.profileCount(), 0);
    EXPECT_TRUE(voices.profiled().isEmpty());
    EXPECT_FALSE(voices.ownVoiceMeetings());

    ownProfile(4);
    voices.reloadProfiles();
    EXPECT_EQ(voices.profileCount(), 0);
    EXPECT_EQ(voices.profiled(), QSet<QUuid>{id(1)});
    EXPECT_EQ(voices.ownVoiceMeetings(), 4);

    database->learnVoice(id(2), {0, 0, 1}, fixtures::utc(2025, 1, 1), fixtures::utc(2025, 1, 1));
    voices.reloadProfiles();
    EXPECT_EQ(voices.profileCount(), 1);
    EXPECT_EQ(voices.profiled(), (QSet<QUuid>{id(1), id(2)}));
}

// Candidates are tried from the newest day backwards until three have given a print. 110 and 105
// are passed over for their kind and 107 for its continuation; 109 reaches the engine but yields
// nothing; 108, 106 and 104 make up the three.
TEST_F(OwnVoiceTest, LearnsFromTheThreeNewestOnlineMeetingsThatGiveAPrint) {
    // The script is the same for each recording, so what differs between the meetings is their
    // kind, their turns and their manifests.
    diarizer({{0, 10, {1, 0, 0}}});
    meeting(110, 20, 10000, "onSite"); // newest, but the room shares the microphone
    meeting(109, 19, 5000, "online");  // too little speech: does not count
    meeting(108, 18, 10000);           // no stored kind counts as online
    meeting(107, 17, 10000, "online"); // resumed after a stop
    store.save(manifest(107, fixtures::utc(2025, 3, 17, 9), std::nullopt));
    // Recording 111 names 107 as the meeting it continues, which is what marks 107 as resumed.
    store.save(manifest(111, fixtures::utc(2025, 3, 17, 10), id(107)));
    meeting(106, 16, 10000, "online");
    meeting(105, 15, 10000, "hybrid");
    meeting(104, 14, 10000, "online");
    meeting(103, 13, 10000, "online"); // never reached

    VoiceRecognition& voices = make();
    voices.learnOwnVoice();
    EXPECT_TRUE(voices.learningOwnVoice());
    ASSERT_TRUE(learned());
    EXPECT_EQ(voices.ownVoiceMeetings(), 3);
    EXPECT_FALSE(voices.ownVoiceProblem());
    // Four calls for three prints: the 5 s of meeting 109 are below the engine's 8 s minimum, and
    // that is found out by asking it.
    EXPECT_EQ(engineCalls(), 4u) << "109, 108, 106, 104";
    EXPECT_EQ(voices.profileCount(), 0);

    // Learning again merges into the existing profile.
    voices.learnOwnVoice();
    ASSERT_TRUE(learned());
    // The second run takes the same recordings again and adds its three to the three already
    // counted: 3 + 3 = 6.
    EXPECT_EQ(voices.ownVoiceMeetings(), 6);
}

TEST_F(OwnVoiceTest, NothingToLearnFromSaysSo) {
    meeting(105, 15, 10000, "onSite");
    meeting(104, 14, 10000, "hybrid");
    VoiceRecognition& voices = make();
    voices.learnOwnVoice();
    // The message is there without pumping the event loop, since with no candidate no background
    // work is started.
    EXPECT_EQ(
        voices.ownVoiceProblem(),
        QStringLiteral("Kein Online-Meeting mit Audio gefunden. Nach dem nächsten Online-Meeting geht es."));
    EXPECT_FALSE(voices.learningOwnVoice());
    EXPECT_FALSE(database->voiceProfile(id(1)));
    EXPECT_EQ(engineCalls(), 0u);
}

// A switched-off own voice makes learnOwnVoice() do nothing, without reporting a problem. A second
// call during a run is ignored as well.
TEST_F(OwnVoiceTest, LearningRunsOnlyWhenWantedAndOnceAtATime) {
    diarizer({{0, 10, {1, 0, 0}}});
    meeting(104, 14, 10000, "online");
    VoiceRecognition& off = make(true, false);
    off.learnOwnVoice();
    EXPECT_FALSE(off.learningOwnVoice());
    EXPECT_FALSE(off.ownVoiceProblem());

    // make() replaces the object the fixture owns, so the reference `off` must not be used from
    // here on.
    VoiceRecognition& voices = make();
    voices.learnOwnVoice();
    voices.learnOwnVoice();
    ASSERT_TRUE(learned());
    EXPECT_EQ(engineCalls(), 1u);
    EXPECT_EQ(voices.ownVoiceMeetings(), 1);

    voices.deleteOwnVoice();
    EXPECT_FALSE(voices.ownVoiceMeetings());
    // Deleting the voice removes the profile but leaves the switch on, so it can be learned again.
    EXPECT_TRUE(voices.ownVoiceEnabled());
}

TEST_F(OwnVoiceTest, AfterSeparationWithoutOwnVoiceGoesOnAtOnce) {
    meeting(104, 14, 10000, "online");
    for (bool ownVoiceOn : {false, true}) {
        SCOPED_TRACE(ownVoiceOn);
        VoiceRecognition& voices = make(true, ownVoiceOn); // no own profile either way
        int done = 0;
        voices.afterSeparation(id(104), [&] { ++done; });
        // Nothing pumps the event loop in between: with no own profile the callback runs before
        // afterSeparation() returns.
        EXPECT_EQ(done, 1);
    }
    EXPECT_EQ(engineCalls(), 0u);
}

// The callback comes whether or not the meeting gave a print. 5 s of speech leave the count at 2,
// the 10 s of meeting 104 raise it to 3, and the consent time stays that of the first learning.
TEST_F(OwnVoiceTest, AfterAnOnlineSeparationTheOwnVoiceCountsOneMoreMeeting) {
    diarizer({{0, 10, {1, 0, 0}}});
    meeting(104, 14, 10000, "online");
    meeting(105, 15, 5000, "online");
    ownProfile(2);
    VoiceRecognition& voices = make();

    int done = 0;
    voices.afterSeparation(id(105), [&] { ++done; });
    ASSERT_TRUE(waitFor([&] { return done == 1; }));
    EXPECT_EQ(database->voiceProfile(id(1))->meetings, 2) << "less than 8 s of speech";

    voices.afterSeparation(id(104), [&] { ++done; });
    ASSERT_TRUE(waitFor([&] { return done == 2; }));
    const storage::VoiceProfile own = *database->voiceProfile(id(1));
    EXPECT_EQ(own.meetings, 3);
    EXPECT_EQ(own.consentAt, fixtures::utc(2025, 1, 1));
    EXPECT_EQ(voices.ownVoiceMeetings(), 3);
    EXPECT_TRUE(voices.states().isEmpty()) << "the step never prepares the meeting";
    // One more round of events would bring out a callback that is delivered twice.
    QCoreApplication::processEvents();
    EXPECT_EQ(done, 2);
}

TEST_F(OwnVoiceTest, OnSiteTheUserIsFoundAmongTheRoomsVoicesOnlyWhenClear) {
    struct Case {
        const char* name;
        double first;
        std::optional<double> second; // none: the second voice is too short for a print
        std::optional<int> linked;
    } cases[] = {
        {"0.80 against 0.70", 0.80, 0.70, 520},
        {"0.72 against 0.66 is too close", 0.72, 0.66, std::nullopt},
        {"the runner-up may be the best", 0.70, 0.80, 521},
        {"a single voice at 0.70", 0.70, std::nullopt, 520},
        {"a single voice at 0.69", 0.69, std::nullopt, std::nullopt},
    };
    ownProfile(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing the speakers also removes the link made in the previous case, so a link found
        // below belongs to this one.
        script(R"(
            DELETE FROM segment; DELETE FROM speaker; DELETE FROM meetingKind;
            INSERT INTO meetingKind (meetingId, kind, manual) VALUES (#100, 'onSite', 1);
            INSERT INTO speaker (id, meetingId, trackKind, label) VALUES (#520, #100, 'mic', '1'), (#521, #100, 'mic', '2');
            INSERT INTO segment (id, meetingId, trackKind, speakerId, startMs, endMs, text, source, isEcho) VALUES
                (#620, #100, 'mic', #520, 0, 10000, 'a', 'batch', 0),
                (#621, #100, 'mic', #521, 10000, 20000, 'b', 'batch', 0);
        )");
        track(100, TrackKind::mic);
        // Without a second similarity the second voice ends at 15 s. Its 5 s are under the 8 s
        // minimum, so the embedding at(0) never becomes a print.
        diarizer({{0, 10, at(c.first)}, {10, c.second ? 20.0 : 15.0, at(c.second.value_or(0))}});
        VoiceRecognition& voices = make();
        bool done = false;
        voices.afterSeparation(id(100), [&] { done = true; });
        ASSERT_TRUE(waitFor([&] { return done; }));
        std::optional<int> linked;
        // The fixture ids carry their number in the first field, so speaker #520 reads back as
        // 520.
        for (const auto& s : database->speakers(id(100)))
            if (s.speaker.contactId == id(1)) linked = static_cast<int>(s.speaker.id.data1);
        EXPECT_EQ(linked, c.linked);
    }
}

// An own profile exists and both voices talk long enough, so the link from #520 to contact #1 is
// what makes the engine call unnecessary. The callback must come all the same.
TEST_F(OwnVoiceTest, OnSiteNothingIsComputedWhenTheUserIsAlreadyInTheRoom) {
    ownProfile(1);
    script(R"(
        INSERT INTO meetingKind (meetingId, kind, manual) VALUES (#100, 'hybrid', 1);
        INSERT INTO speaker (id, meetingId, trackKind, label, contactId) VALUES (#520, #100, 'mic', '1', #1);
        INSERT INTO speaker (id, meetingId, trackKind, label) VALUES (#521, #100, 'mic', '2');
        INSERT INTO segment (id, meetingId, trackKind, speakerId, startMs, endMs, text, source, isEcho) VALUES
            (#620, #100, 'mic', #520, 0, 10000, 'a', 'batch', 0),
            (#621, #100, 'mic', #521, 10000, 20000, 'b', 'batch', 0);
    )");
    track(100, TrackKind::mic);
    VoiceRecognition& voices = make();
    bool done = false;
    voices.afterSeparation(id(100), [&] { done = true; });
    EXPECT_TRUE(waitFor([&] { return done; }));
    EXPECT_EQ(engineCalls(), 0u);
}

} // namespace
} // namespace voicetest

namespace voicetest {
namespace {

// Builds the object by hand because make() would write both switches first. Here the own voice key
// is absent from the file and must read as off.
TEST_F(VoiceTest, SettingsAreReadOnceAndWrittenOnEveryAssignmentWhileTheyPersist) {
    testsupport::writeFile(defaults->fileName(), "[General]\nvoiceProfilesEnabled=true\n");
    defaults = std::make_shared<QSettings>(defaults->fileName(), QSettings::IniFormat);
    VoiceRecognition::Services services;
    services.clock = &clock;
    services.defaults = defaults;
    VoiceRecognition voices(database, store, services);
    EXPECT_TRUE(voices.enabled());
    EXPECT_FALSE(voices.ownVoiceEnabled());
    // Flushes pending changes and reads through a second QSettings. A key that was never written
    // gives an empty string, which differs from "false".
    auto stored = [&](const char* key) {
        defaults->sync();
        return QSettings(defaults->fileName(), QSettings::IniFormat).value(QLatin1String(key));
    };

    QSignalSpy ownVoiceChanged(&voices, &VoiceRecognition::ownVoiceEnabledChanged);
    voices.setOwnVoiceEnabled(false); // unchanged, still written
    EXPECT_EQ(stored("ownVoiceEnabled").toString(), QStringLiteral("false"));
    EXPECT_EQ(ownVoiceChanged.count(), 0);

    // From here on an assignment changes the object but not the file, which keeps the earlier
    // "true".
    voices.setPersists(false);
    voices.setEnabled(false);
    EXPECT_FALSE(voices.enabled());
    EXPECT_EQ(stored("voiceProfilesEnabled").toString(), QStringLiteral("true"));
}

} // namespace
} // namespace voicetest
