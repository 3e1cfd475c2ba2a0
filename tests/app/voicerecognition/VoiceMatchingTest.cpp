/*
 * Follows a meeting's system track through voice recognition: prepare() turns it into one print
 * per speaker, the prints are compared with the stored profiles, and the outcome is read through
 * matchFor() and matches(). assigned() and learn() carry a print back into a contact's profile,
 * while deleteProfile() and switchOff() take profiles and suggestions away. State is kept per
 * meeting inside the VoiceRecognition object, so a test that needs a fresh start calls make()
 * again. Profiles are stored before make(), and prepared() waits until the run has left the
 * running state. The later tests replace a meeting's speakers and check that prints of the old
 * ones do not survive.
 */
#include "VoiceFixture.h"

#include <QScopeGuard>
#include <QTest>

namespace voicetest {
namespace {

using audiocapture::TrackKind;
using Kind = VoiceRecognition::State::Kind;
using storage::VoicePrint::Confidence;

// Meeting #100: the other side has speakers #500 (0-10 s) and #501 (10-20 s); the microphone
// speaker #502 talks 20-30 s.
const char* const twoVoices = R"(
    INSERT INTO speaker (id, meetingId, trackKind, label) VALUES
        (#500, #100, 'system', '1'), (#501, #100, 'system', '2'), (#502, #100, 'mic', '');
    INSERT INTO segment (id, meetingId, trackKind, speakerId, startMs, endMs, text, source, isEcho) VALUES
        (#600, #100, 'system', #500, 0, 10000, 'eins', 'batch', 0),
        (#601, #100, 'system', #501, 10000, 20000, 'zwei', 'batch', 0),
        (#602, #100, 'mic', #502, 20000, 30000, 'ich', 'live', 0);
)";

// The geometry makes similarities easy to read: speaker #500 sounds like (1, 0, 0) and #501 like
// (0, 0, 1). A profile built from at(0.8) is therefore 0.8 similar to #500 and 0 to #501.
class VoiceMatchingTest : public VoiceTest {
protected:
    // The base set-up comes first because it provides the library that the script writes to.
    void SetUp() override {
        VoiceTest::SetUp();
        script(twoVoices);
        track(100, TrackKind::system);
        // The third cluster lies in the microphone speaker's time. At (1, 1, 0) it would be about
        // 0.71 similar to (1, 0, 0), enough for a suggestion if the microphone were prepared by
        // mistake.
        diarizer({{0, 10, {1, 0, 0}}, {10, 20, {0, 0, 1}}, {20, 30, {1, 1, 0}}});
    }
    // Writes straight to the database with a fixed consent time, so a later change of the time or
    // the meeting count can be told from this first learning.
    void profile(int contact, double cosine) {
        database->learnVoice(id(contact), list(at(cosine)), fixtures::utc(2025, 1, 1),
                             fixtures::utc(2025, 1, 1));
    }
};

TEST_F(VoiceMatchingTest, SuggestionsFollowFloorAndMargin) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, double>> profiles; // contact, similarity to speaker #500
        std::optional<int> suggested;
        Confidence confidence = Confidence::unsure;
    } cases[] = {
        {"one profile at exactly the floor", {{2, 0.6}}, 2, Confidence::unsure},
        {"just below the floor", {{2, 0.59}}, std::nullopt},
        {"runner-up within the margin", {{2, 0.80}, {3, 0.75}}, std::nullopt},
        {"runner-up far enough behind", {{2, 0.80}, {3, 0.70}}, 2, Confidence::likely},
        {"sure from 0.85", {{3, 0.9}}, 3, Confidence::sure},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Profiles of the previous case would otherwise act as runners-up in this one.
        database->deleteAllVoiceProfiles();
        for (const auto& [contact, cosine] : c.profiles)
            profile(contact, cosine);
        // A new object per case is needed because a meeting that has been prepared is not prepared
        // again by the same one.
        VoiceRecognition& voices = make();
        voices.prepare(id(100));
        ASSERT_TRUE(prepared(100));
        EXPECT_EQ(voices.state(id(100)), VoiceRecognition::State::done());
        const auto found = voices.matchFor(id(100), id(500));
        ASSERT_EQ(found.has_value(), c.suggested.has_value());
        if (found) {
            EXPECT_EQ(found->contactId, id(*c.suggested));
            EXPECT_EQ(found->confidence(), c.confidence);
        }
        // Speaker #501's print is orthogonal to every profile.
        EXPECT_FALSE(voices.matchFor(id(100), id(501)));
    }
}

TEST_F(VoiceMatchingTest, PreparationHandsTheEngineAPrivateWavAndSpeakerLabels) {
    VoiceRecognition& voices = make();
    voices.prepare(id(100));
    // The state is set before prepare() returns, so a caller can show progress at once.
    EXPECT_EQ(voices.state(id(100)), VoiceRecognition::State::running());
    ASSERT_TRUE(prepared(100));

    ASSERT_EQ(callCount(), 1u);
    const PrintCall& call = calls[0];
    const QFileInfo wav(call.file);
    // The file is gone by now, so its path is checked from the name, while existence and mode were
    // recorded when the engine was called.
    EXPECT_EQ(wav.absolutePath(), QFileInfo(*support::privateTemporaryFolder()).absoluteFilePath());
    EXPECT_TRUE(wav.fileName().startsWith(QLatin1String("veskara-")));
    EXPECT_TRUE(call.existed);
    // Readable and writable by the owner alone, since the file holds recorded speech.
    EXPECT_EQ(call.mode, 0600u);
    EXPECT_FALSE(QFileInfo::exists(call.file)) << "removed after use";
    EXPECT_EQ(call.minimum, 8.0);
    // The engine knows speakers by label, here the upper-case id without braces. Turn times are in
    // seconds: the segment from 10000 to 20000 ms becomes 10.0 to 20.0.
    const QString a = id(500).toString(QUuid::WithoutBraces).toUpper();
    const QString b = id(501).toString(QUuid::WithoutBraces).toUpper();
    EXPECT_EQ(call.turns, (std::vector<LocalSpeechEngine::Turn>{{a, 0.0, 10.0}, {b, 10.0, 20.0}}));

    EXPECT_EQ(voices.prints().value(id(100)).keys().size(), 2);
    EXPECT_TRUE(voices.canLearn(id(100), id(500)));
    EXPECT_FALSE(voices.canLearn(id(100), id(502))) << "the microphone is never prepared";
}

// The second voice is more than 0.9999 similar to the first, so both speakers would get contact
// #2. One person cannot be both, and nothing tells which is right, so neither is suggested.
TEST_F(VoiceMatchingTest, OnePersonForTwoSpeakersIsSuggestedForNeither) {
    diarizer({{0, 10, {1, 0, 0}}, {10, 20, {1, 0.01f, 0}}});
    profile(2, 1.0);
    VoiceRecognition& voices = make();
    voices.prepare(id(100));
    ASSERT_TRUE(prepared(100));
    EXPECT_EQ(voices.matches().value(id(100)).size(), 0);
    // The meeting has an entry that is empty: it was compared and nothing was found, as opposed to
    // not having been compared yet.
    EXPECT_TRUE(voices.matches().contains(id(100)));
}

// #503 already has a contact and #504 is marked as unknown. Both match contact #2 better than #500
// does (1.0 against 0.6), so if they took part they would compete with #500 for her.
TEST_F(VoiceMatchingTest, SettledSpeakersMicrophoneAndOtherModelsAreNeverSuggested) {
    script(R"(
        INSERT INTO speaker (id, meetingId, trackKind, label, contactId) VALUES (#503, #100, 'system', '3', #3);
        INSERT INTO speaker (id, meetingId, trackKind, label, isUnknown) VALUES (#504, #100, 'system', '4', 1);
        INSERT INTO segment (id, meetingId, trackKind, speakerId, startMs, endMs, text, source, isEcho) VALUES
            (#603, #100, 'system', #503, 30000, 40000, 'drei', 'batch', 0),
            (#604, #100, 'system', #504, 40000, 50000, 'vier', 'batch', 0);
    )");
    // The added speakers talk until 50 s, beyond the 30 s of the track from the set-up.
    track(100, TrackKind::system, 60);
    // #500 has (1, 0, 0), #503 and #504 the same voice as Anna's; #501 fits only the old model's profile.
    diarizer({{0, 10, {1, 0, 0}}, {10, 20, {0, 0, 1}}, {30, 40, {0.6f, 0.8f, 0}}, {40, 50, {0.6f, 0.8f, 0}}});
    profile(2, 0.6);
    script(
        R"(INSERT INTO contact (id, name, isSelf, createdAt) VALUES (#4, 'Dora', 0, '2025-01-01 00:00:00.000');)");
    database->learnVoice(id(4), {0, 0, 1}, fixtures::utc(2025, 1, 1), fixtures::utc(2025, 1, 1));
    // The profile of #4 equals the print of #501, so the model name is the one thing that rules it
    // out. Vectors of different models cannot be compared.
    script("UPDATE voiceProfile SET model = 'frueher' WHERE contactId = #4");

    VoiceRecognition& voices = make();
    voices.prepare(id(100));
    ASSERT_TRUE(prepared(100));
    const auto matches = voices.matches().value(id(100));
    EXPECT_EQ(matches.keys(), QList<QUuid>{id(500)});
}

// The stored turn of #501 lasts 10 s, but the diarizer hears a voice for 7.9 s of it, just under
// the 8 s minimum. A missing print is a normal result and not a failure.
TEST_F(VoiceMatchingTest, ShortSpeechGivesNoPrintButThePreparationIsDone) {
    diarizer({{0, 10, {1, 0, 0}}, {10, 17.9, {0, 0, 1}}});
    VoiceRecognition& voices = make();
    voices.prepare(id(100));
    ASSERT_TRUE(prepared(100));
    EXPECT_EQ(voices.state(id(100)), VoiceRecognition::State::done());
    EXPECT_TRUE(voices.canLearn(id(100), id(500)));
    EXPECT_FALSE(voices.canLearn(id(100), id(501)));
}

TEST_F(VoiceMatchingTest, PreparationRunsOncePerMeetingAndOnlyWhenUsable) {
    VoiceRecognition& off = make(false);
    off.prepare(id(100));
    // Switched off, prepare() leaves no state at all, which differs from unavailable.
    EXPECT_FALSE(off.state(id(100)));

    VoiceRecognition& voices = make();
    voices.prepare(id(101)); // no recording
    EXPECT_EQ(voices.state(id(101)), VoiceRecognition::State::unavailable());
    voices.prepare(id(100));
    ASSERT_TRUE(prepared(100));
    voices.prepare(id(100));
    voices.prepare(id(101));
    // Neither repeated call reaches the engine: #100 is done, and #101 keeps the state it was
    // given without a recording.
    EXPECT_EQ(callCount(), 1u);
    EXPECT_EQ(voices.state(id(101)), VoiceRecognition::State::unavailable());

    // A meeting that was resumed after a stop has no single track to take voices from.
    track(101, TrackKind::system);
    // With a track and 10 s of speech #101 now has what a preparation needs, so the continuation
    // saved below is the remaining reason to refuse it.
    script(R"(
        INSERT INTO speaker (id, meetingId, trackKind, label) VALUES (#510, #101, 'system', '1');
        INSERT INTO segment (id, meetingId, trackKind, speakerId, startMs, endMs, text, source, isEcho) VALUES
            (#610, #101, 'system', #510, 0, 10000, 'eins', 'batch', 0);
    )");
    store.save(manifest(101, fixtures::utc(2025, 3, 5, 9), std::nullopt));
    store.save(manifest(102, fixtures::utc(2025, 3, 5, 10), id(101)));
    // The earlier object already holds unavailable for #101 and would not look again.
    VoiceRecognition& again = make();
    again.prepare(id(101));
    EXPECT_EQ(again.state(id(101)), VoiceRecognition::State::unavailable());
}

// A failed run must end in a state with the error's text and leave no prints entry, so that it is
// not taken for a finished run without voices.
TEST_F(VoiceMatchingTest, EngineFailureIsTheMeetingsState) {
    VoiceRecognition::Services services;
    services.printer = [](const QString&, std::vector<LocalSpeechEngine::Turn>, double) {
        // The exception is thrown on the worker's thread and travels in the future, as a real
        // engine error would.
        return localtranscription::onOwnThread<LocalSpeechEngine::Prints>([]() -> LocalSpeechEngine::Prints {
            throw localtranscription::SpeechToolkitError(QStringLiteral("Sprechermodell fehlt"));
        });
    };
    services.clock = &clock;
    services.defaults = defaults;
    defaults->setValue(QStringLiteral("voiceProfilesEnabled"), true);
    VoiceRecognition voices(database, store, services);
    voices.prepare(id(100));
    // prepared() looks at the fixture's own object, not at this local one, so the wait is spelled
    // out here.
    ASSERT_TRUE(waitFor([&] { return voices.state(id(100))->kind != Kind::running; }));
    EXPECT_EQ(voices.state(id(100)), VoiceRecognition::State::failed(QStringLiteral("Sprechermodell fehlt")));
    EXPECT_FALSE(voices.prints().contains(id(100)));

    // A track that cannot be read fails the same way, with the file's error.
    VoiceRecognition& real = make();
    const QString caf = store.fileURL(id(100), TrackKind::system);
    // A folder in place of the track exists but cannot be read as a file, which leads to failed
    // and not to unavailable.
    ASSERT_TRUE(QFile::remove(caf) && QDir().mkdir(caf));
    real.prepare(id(100));
    ASSERT_TRUE(prepared(100));
    EXPECT_EQ(real.state(id(100))->kind, Kind::failed);
    EXPECT_FALSE(real.state(id(100))->message.isEmpty());
    // The track is read before the engine is asked, so the recording printer from make() saw no
    // call.
    EXPECT_EQ(callCount(), 0u);
}

// Consent is given when a voice is learned, not when a name is assigned. assigned() therefore
// updates a profile that exists and does nothing for a contact without one.
TEST_F(VoiceMatchingTest, AssignmentRefinesAStoredVoiceButNeverCreatesOne) {
    profile(2, 0.9);
    VoiceRecognition& voices = make();
    voices.prepare(id(100));
    ASSERT_TRUE(prepared(100));
    ASSERT_TRUE(voices.matchFor(id(100), id(500)));

    // Ben has no stored voice: linking #501 to him stores none.
    database->assignSpeaker(id(501), id(3));
    voices.assigned(id(100), id(501), id(3));
    EXPECT_FALSE(database->voiceProfile(id(3)));

    // Anna's voice is refined with #500's print; her consent time stays.
    clock.set(fixtures::utc(2025, 6, 1));
    database->assignSpeaker(id(500), id(2));
    voices.assigned(id(100), id(500), id(2));
    const storage::VoiceProfile anna = *database->voiceProfile(id(2));
    // Counted from 1 at the first learning to 2 now. The update time follows the clock, the
    // consent time does not.
    EXPECT_EQ(anna.meetings, 2);
    EXPECT_EQ(anna.consentAt, fixtures::utc(2025, 1, 1));
    EXPECT_EQ(anna.updatedAt, fixtures::utc(2025, 6, 1));
    EXPECT_FALSE(voices.matchFor(id(100), id(500))) << "a speaker with a person gets no suggestion";
}

TEST_F(VoiceMatchingTest, LearningNeedsConsentGivenPrintAndRecognitionOn) {
    clock.set(fixtures::utc(2025, 5, 5));
    VoiceRecognition& voices = make();
    // Without a preparation there is no print to learn from, and the call passes without effect.
    voices.learn(id(100), id(500), id(2)); // nothing prepared yet
    EXPECT_FALSE(database->voiceProfile(id(2)));
    voices.prepare(id(100));
    ASSERT_TRUE(prepared(100));
    voices.learn(id(100), id(500), id(2));
    const auto stored = database->voiceProfile(id(2));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->consentAt, fixtures::utc(2025, 5, 5));
    EXPECT_EQ(voices.profileCount(), 1);
    EXPECT_TRUE(voices.isProfiled(id(2)));

    voices.setEnabled(false);
    // #501 had a print after the preparation, so it is the switch that stops this call.
    voices.learn(id(100), id(501), id(3));
    EXPECT_FALSE(database->voiceProfile(id(3)));
}

TEST_F(VoiceMatchingTest, DeletingAVoiceTakesItsSuggestionsAlong) {
    profile(2, 0.9);
    VoiceRecognition& voices = make();
    voices.prepare(id(100));
    ASSERT_TRUE(prepared(100));
    ASSERT_TRUE(voices.matchFor(id(100), id(500)));
    voices.deleteProfile(id(2));
    // Checked without pumping the event loop: the suggestion disappears together with the profile.
    EXPECT_FALSE(voices.matchFor(id(100), id(500)));
    EXPECT_EQ(voices.profileCount(), 0);
}

// Contact #1 is the user, whose voice has its own switch. Profiles of others go, along with the
// states, prints and matches held in memory.
TEST_F(VoiceMatchingTest, SwitchingOffKeepsOnlyTheUsersOwnVoice) {
    profile(1, 1.0);
    profile(2, 0.9);
    VoiceRecognition& voices = make();
    voices.prepare(id(100));
    ASSERT_TRUE(prepared(100));
    voices.switchOff();
    EXPECT_FALSE(voices.enabled());
    EXPECT_TRUE(voices.ownVoiceEnabled());
    EXPECT_TRUE(database->voiceProfile(id(1)));
    EXPECT_FALSE(database->voiceProfile(id(2)));
    EXPECT_TRUE(voices.states().isEmpty());
    EXPECT_TRUE(voices.prints().isEmpty());
    EXPECT_TRUE(voices.matches().isEmpty());
    defaults->sync();
    QSettings written(defaults->fileName(), QSettings::IniFormat);
    EXPECT_EQ(written.value(QStringLiteral("voiceProfilesEnabled")).toString(), QStringLiteral("false"));
}

// Profiles that cannot be deleted are biometric data left behind: switching off says so instead
// of "Aus.", and switching on again clears the note.
TEST_F(VoiceMatchingTest, SwitchingOffSaysWhichProfilesStayedBehind) {
    profile(1, 1.0);
    profile(2, 0.9);
    profile(3, 0.8);
    VoiceRecognition& voices = make();
    write([](sql::Connection& db) {
        // The trigger refuses each deletion from voiceProfile while inserts and updates still
        // work, which imitates a database that cannot delete.
        db.executeScript(QStringLiteral("CREATE TRIGGER keepVoices BEFORE DELETE ON voiceProfile "
                                        "BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
    });
    voices.switchOff();
    EXPECT_FALSE(voices.enabled());
    // Three profiles are stored but two are reported: the user's own is kept on purpose and does
    // not count as left behind.
    EXPECT_EQ(voices.switchOffProblem(),
              QStringLiteral("2 Stimmprofile konnten nicht gelöscht werden. Sie sind noch auf diesem Computer."));
    EXPECT_TRUE(database->voiceProfile(id(2)));
    voices.setEnabled(true);
    EXPECT_TRUE(voices.switchOffProblem().isEmpty());
    write([](sql::Connection& db) { db.executeScript(QStringLiteral("DROP TRIGGER keepVoices;")); });
    // With the trigger gone the same call succeeds, so a failed attempt does not stand in the way
    // of a later one.
    voices.switchOff();
    EXPECT_TRUE(voices.switchOffProblem().isEmpty());
    EXPECT_FALSE(database->voiceProfile(id(2)));
}

// After a separation gave the other side new speakers, the prints of the old speakers stand for
// nobody: the meeting is prepared again and only the new speakers carry prints and suggestions.
TEST_F(VoiceMatchingTest, PrintsOfReplacedSpeakersAreNotReused) {
    profile(2, 0.9);
    VoiceRecognition& voices = make();
    voices.prepare(id(100));
    ASSERT_TRUE(prepared(100));
    ASSERT_TRUE(voices.matchFor(id(100), id(500)));

    // The separation replaces the track: one speaker for the first 10 s, another after.
    using Turn = storage::AppDatabase::SpeakerTurn;
    database->replaceMeetingTrack(
        id(100), QStringLiteral("soniox"),
        {Turn{.speaker = "1", .startMs = 0, .endMs = 10000, .text = "eins", .language = "de"},
         Turn{.speaker = "2", .startMs = 10000, .endMs = 20000, .text = "zwei", .language = "de"}},
        QStringLiteral("system"), std::nullopt);
    // The replacement creates speakers with new ids, so they have to be read back. #500 must not
    // be among them, or the test would prove nothing.
    QSet<QUuid> now;
    for (const auto& span : database->speakerTurns(id(100), QStringLiteral("system")))
        now.insert(span.speakerId);
    ASSERT_FALSE(now.contains(id(500)));

    bool done = false;
    voices.afterSeparation(id(100), [&] { done = true; });
    voices.prepare(id(100)); // the speaker strip shows the meeting again
    // Waits for both, as the callback alone does not say that the new preparation has finished.
    ASSERT_TRUE(waitFor([&] { return done && voices.state(id(100)) == VoiceRecognition::State::done(); }));
    const auto prints = voices.prints().value(id(100));
    EXPECT_EQ(QSet<QUuid>(prints.keyBegin(), prints.keyEnd()), now);
    const auto matches = voices.matches().value(id(100));
    // The diarizer script is unchanged, so the new speaker of the first 10 s is again 0.9 similar
    // to contact #2 and the other one 0.
    ASSERT_EQ(matches.size(), 1);
    EXPECT_TRUE(now.contains(matches.keys().first()));
    EXPECT_FALSE(voices.canLearn(id(100), id(500)));
}

// Two runs overlap here. The first holds the turns of the old speakers and is stopped before the
// engine, the second finishes with the new ones. The late result of the first must then be dropped
// and not overwrite the newer prints.
TEST_F(VoiceMatchingTest, APreparationOvertakenBySeparationKeepsNothingOfTheOldSpeakers) {
    profile(2, 0.9);
    scripted::Gate gate;
    beforeEngine = [&](std::size_t call) {
        // Call 0 alone waits at the gate; the run started after the separation goes straight
        // through.
        if (call == 0) gate.pass();
    };
    // Opens the gate even when an ASSERT leaves the test early, as the waiting thread could not
    // finish otherwise.
    const auto release = qScopeGuard([&] { gate.open(); });
    VoiceRecognition& voices = make();
    voices.prepare(id(100));
    gate.waitReached(); // the old speakers' turns are with the engine

    using Turn = storage::AppDatabase::SpeakerTurn;
    database->replaceMeetingTrack(
        id(100), QStringLiteral("soniox"),
        {Turn{.speaker = "1", .startMs = 0, .endMs = 10000, .text = "eins", .language = "de"},
         Turn{.speaker = "2", .startMs = 10000, .endMs = 20000, .text = "zwei", .language = "de"}},
        QStringLiteral("system"), std::nullopt);
    bool done = false;
    voices.afterSeparation(id(100), [&] { done = true; });
    ASSERT_TRUE(waitFor([&] { return done && voices.state(id(100)) == VoiceRecognition::State::done(); }));
    // Only now does the overtaken run come back.
    gate.open();
    // Both engine calls have returned, but their results still reach the object through the event
    // loop. The short wait that follows runs it, so a wrongly accepted late result would show in
    // the checks.
    ASSERT_TRUE(waitFor([&] { return returned == 2; }));
    QTest::qWait(50);

    QSet<QUuid> now;
    for (const auto& span : database->speakerTurns(id(100), QStringLiteral("system")))
        now.insert(span.speakerId);
    const auto prints = voices.prints().value(id(100));
    EXPECT_EQ(QSet<QUuid>(prints.keyBegin(), prints.keyEnd()), now);
    const auto matches = voices.matches().value(id(100));
    ASSERT_EQ(matches.size(), 1);
    EXPECT_TRUE(now.contains(matches.keys().first()));
}

// label() is static and needs neither library nor recordings, hence a plain TEST. Each confidence
// pairs a word with a symbol name of its own.
TEST(VoiceRecognitionLabel, WordsAndSymbols) {
    using Label = VoiceRecognition::Label;
    EXPECT_EQ(VoiceRecognition::label(Confidence::sure), (Label{"Sicher", "checkmark.seal.fill"}));
    EXPECT_EQ(VoiceRecognition::label(Confidence::likely), (Label{"Wahrscheinlich", "checkmark.circle"}));
    EXPECT_EQ(VoiceRecognition::label(Confidence::unsure), (Label{"Unsicher", "questionmark.circle"}));
}

} // namespace
} // namespace voicetest
