/*
 * Runs the speaker views against the real voice recognition and name suggester instead of fakes,
 * on a fixture library. The fixture wraps the recognition in an adapter and installs that adapter
 * among the speaker services, where the views find it. The recognition must outlive the adapter,
 * and the adapter the services that point to it.
 */
#include "App/Sources/SpeakerAssignment/SpeakerPickerState.h"
#include "App/Sources/SpeakerAssignment/VoiceAdapter.h"
#include "App/Sources/SpeakerAssignment/VoiceRowsState.h"
#include "App/Sources/VoiceRecognition/VoiceRecognition.h"
#include "SpeakerLibrary.h"
#include "TestSupport.h"

#include <QSettings>
#include <QSignalSpy>

using fixtures::id;

namespace {

// The views over the application's own voice recognition and name suggester.
class AdaptersTest : public SpeakerLibraryTest {
protected:
    void SetUp() override {
        SpeakerLibraryTest::SetUp();
        app::VoiceRecognition::Services services;
        // Settings in the temporary folder keep the recognition switch out of the user's own
        // settings.
        services.defaults =
            std::make_shared<QSettings>(dir.file(QStringLiteral("defaults.ini")), QSettings::IniFormat);
        services.clock = &support::Clock::system();
        recognition = std::make_unique<app::VoiceRecognition>(
            database, audiocapture::RecordingStore(dir.file(QStringLiteral("rec"))), services);
        adapter = std::make_unique<speakerassignment::VoiceAdapter>(*recognition);
        // Starts from the services already installed and replaces two of them, so the rest of the
        // base fixture's set-up stays in force.
        auto installed = speakerassignment::SpeakerServices::installed();
        installed.voices = adapter.get();
        installed.suggestNames = speakerassignment::suggesterOfIntelligence();
        speakerassignment::SpeakerServices::install(installed);
    }
    // The reverse of SetUp: the installed services hold a plain pointer to the adapter, so the
    // base tears down first, then the adapter goes, then the recognition it refers to.
    void TearDown() override {
        SpeakerLibraryTest::TearDown();
        adapter.reset();
        recognition.reset();
    }

    testsupport::TempDir dir;
    std::unique_ptr<app::VoiceRecognition> recognition;
    std::unique_ptr<speakerassignment::VoiceAdapter> adapter;
};

// Switching voice recognition off takes the rows away without the strip asking again.
TEST_F(AdaptersTest, SuggestionRowsFollowTheSwitch) {
    recognition->setEnabled(true);
    speakerassignment::VoiceRowsState rows;
    rows.update(id(1), database->speakers(id(1)));
    EXPECT_TRUE(rows.shown());
    // The spy starts after update(), so it counts only what switching off causes. The number of
    // signals is left open; one is enough.
    QSignalSpy changed(&rows, &speakerassignment::VoiceRowsState::changed);
    recognition->switchOff();
    EXPECT_GT(changed.count(), 0);
    EXPECT_FALSE(rows.shown());
}

// A speaker who introduces herself is suggested under the name of the person she names.
TEST_F(AdaptersTest, ThePickerSuggestsANameHeardInTheTranscript) {
    script("UPDATE segment SET text = 'Hallo, ich bin Carla.' WHERE id = #100;");
    speakerassignment::SpeakerPickerState picker;
    picker.setSpeaker(id(1), id(10));
    // Fatal on failure, because the lines below read row 0.
    ASSERT_GE(picker.suggestions()->count(), 1);
    EXPECT_EQ(picker.suggestions()->get(0, "name").toString(), u"Carla");
    // The key is the id of contact 4 in upper case without braces, so the suggestion refers to a
    // person already in the library and not just to a name.
    EXPECT_EQ(picker.suggestions()->get(0, "key").toString(), id(4).toString(QUuid::WithoutBraces).toUpper());
    picker.chooseSuggestion(0);
    // Choosing the row has to reach the database: speaker 10 now belongs to contact 4.
    EXPECT_EQ(contactOf(10), id(4));
}

} // namespace
