/*
 * Drives the consent card against a recorder on scripted engines and a database, and checks when
 * the card shows, what it stores and what it forgets between recordings. A test builds the card
 * state, starts a recording, calls the card's methods as its buttons would, and reads the stored
 * record back through db().consent(). The card is handed neither settings nor database: it finds
 * the fixture's through the shared live context, so a change made with appSettings() reaches it.
 * Delays are run by advancing the fixture's clock, not by waiting.
 */
#include "App/Sources/LivePage/ConsentCardState.h"
#include "LiveFixture.h"
#include "Storage/Database/AppDatabase.h"
#include "Storage/Reports/MeetingConsent.h"
#include "App/Sources/Startup/ConsentCopy.h"
#include "KeltoUI/Shell/ConsentAnnouncement.h"

#include <QClipboard>
#include <QGuiApplication>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

class ConsentCard : public livetest::LiveTest {
protected:
    // Dereferences the optional id unchecked, so call it only while a recording is current.
    QUuid meeting() { return *recorder().currentMeetingID(); }
    // Runs raw SQL through the database's own writer. The tests use it to add and drop triggers,
    // which makes the card's next store fail inside SQLite while reading still works.
    void refuse(const char* statement) {
        db().writer().write([&](sql::Connection& c) { c.execute(statement); });
    }
};

TEST_F(ConsentCard, ShowsWhileAStoredMeetingIsRecordedTheCardIsOnAndNotClosed) {
    livepage::ConsentCardState card;
    EXPECT_FALSE(card.shown()) << "idle";
    startRecording();
    ASSERT_TRUE(recorder().currentMeetingID());
    EXPECT_TRUE(card.shown());
    // The settings object lives for this one statement. The card has to look the value up again,
    // because nothing tells it directly that the switch changed.
    appSettings()->setValue("consentCardEnabled", false);
    EXPECT_FALSE(card.shown());
    appSettings()->setValue("consentCardEnabled", true);
    EXPECT_TRUE(card.shown());
    // Closing hides the card although the setting is still on, and it must not count as an answer:
    // the meeting has no consent record afterwards.
    card.close();
    EXPECT_FALSE(card.shown());
    EXPECT_EQ(db().consent(meeting()), std::nullopt) << "closing stores nothing";
    stopRecording();
    EXPECT_FALSE(card.shown());
}

TEST_F(ConsentCard, InformingStoresTheRecordAndAnAgreementClosesTheCardFourSecondsLater) {
    livepage::ConsentCardState card;
    startRecording();
    card.markInformed();
    auto stored = db().consent(meeting());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->channel, storage::MeetingConsent::Channel::spoken);
    EXPECT_EQ(stored->text, card.text());
    EXPECT_EQ(card.state(), "informed");

    card.markAgreed();
    EXPECT_EQ(card.state(), "agreed");
    // Kept as a value, to compare with the record after it is written a second time below.
    const auto agreedAt = db().consent(meeting())->agreedAt;
    ASSERT_TRUE(agreedAt);
    // Told again by chat: the newest channel and time, the agreement kept.
    card.copy();
    card.markInformed();
    stored = db().consent(meeting());
    EXPECT_EQ(stored->channel, storage::MeetingConsent::Channel::chat);
    EXPECT_EQ(stored->agreedAt, agreedAt);

    // The clock has not been advanced since markAgreed(), so this tests the exact edge: at 3999 ms
    // the card still shows, at 4000 ms it is gone.
    clock.advance(3999ms);
    EXPECT_TRUE(card.shown());
    clock.advance(1ms);
    EXPECT_FALSE(card.shown());
}

// Reading aloud only changes the size of the text; the language chosen after copying is the one
// reported, by chat.
TEST_F(ConsentCard, ReadingAloudTogglesAndTheChosenLanguageIsReportedAfterACopy) {
    livepage::ConsentCardState card;
    startRecording();
    card.toggleReading();
    EXPECT_TRUE(card.reading());
    card.toggleReading();
    EXPECT_FALSE(card.reading());
    card.setLanguage("de");
    card.copy();
    // The text is taken when markInformed() runs, not when copy() ran: copied in German, switched
    // to English, stored in English. The switch does not undo the copy, so the channel stays chat.
    card.setLanguage("en");
    EXPECT_TRUE(card.copied());
    card.markInformed();
    const auto stored = db().consent(meeting());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->channel, storage::MeetingConsent::Channel::chat);
    EXPECT_TRUE(stored->text.startsWith("Quick note:")) << stored->text.toStdString();
}

TEST_F(ConsentCard, AFailedStoreShowsTheErrorAndKeepsTheChoiceOpen) {
    livepage::ConsentCardState card;
    startRecording();
    // RAISE(ABORT) undoes the insert, so no row is left behind and the state has to stay at
    // "open".
    refuse("CREATE TRIGGER refuseConsent BEFORE INSERT ON meetingConsent BEGIN SELECT RAISE(ABORT, 'voll'); "
           "END");
    card.markInformed();
    EXPECT_EQ(db().consent(meeting()), std::nullopt);
    EXPECT_EQ(card.state(), "open") << "nothing was stored, so nothing may read as informed";
    EXPECT_FALSE(card.error().isEmpty());

    // The same card is tried again without being rebuilt: a store that succeeds must also clear
    // the earlier error.
    refuse("DROP TRIGGER refuseConsent");
    card.markInformed();
    EXPECT_EQ(card.state(), "informed");
    EXPECT_TRUE(card.error().isEmpty());

    // The agreement changes the row that already exists, so this trigger fires on UPDATE. The
    // informed record from the step before survives the failure.
    refuse("CREATE TRIGGER refuseAgreement BEFORE UPDATE ON meetingConsent BEGIN SELECT RAISE(ABORT, "
           "'voll'); END");
    card.markAgreed();
    EXPECT_EQ(card.state(), "informed");
    EXPECT_FALSE(card.error().isEmpty());
    // Five seconds is past the four-second delay, so a closing delay started in spite of the
    // failed store would show up here.
    clock.advance(5s);
    EXPECT_TRUE(card.shown()) << "the agreement can still be given";
}

TEST_F(ConsentCard, AContinuedMeetingWhoseParticipantsAgreedDoesNotShowTheCard) {
    livepage::ConsentCardState card;
    startRecording();
    const QUuid id = meeting();
    card.markInformed();
    card.markAgreed();
    clock.advance(11s); // shorter recordings are not kept
    stopRecording();
    recorder().closeResumeWindow(false);
    livepage::ConsentCardState rebuilt; // a page built anew: no view state left
    resumeMeeting(id);
    ASSERT_EQ(recorder().currentMeetingID(), id);
    EXPECT_FALSE(rebuilt.shown());
    EXPECT_EQ(rebuilt.state(), "agreed");
}

// A copy, the large text and a chosen language on one recording's card say nothing of the next:
// "Informiert" there is spoken unless the text was copied on that card.
TEST_F(ConsentCard, EachRecordingStartsWithAFreshCard) {
    livepage::ConsentCardState card;
    // Picks the language that is not preferred, so that the reset is visible on any machine: "en"
    // if "de" is preferred, otherwise "de".
    const QString preferred =
        keltoui::ConsentAnnouncement::code(keltoui::ConsentAnnouncement::preferredLanguage());
    const QString other = preferred == "de" ? "en" : "de";
    startRecording();
    card.setLanguage(other);
    card.copy();
    card.toggleReading();
    ASSERT_TRUE(card.copied());
    clock.advance(11s);
    stopRecording();
    recorder().closeResumeWindow(false);

    // The same card object meets the second recording, so the reset has to come from the change of
    // meeting and not from a constructor.
    startRecording();
    EXPECT_TRUE(card.shown());
    EXPECT_EQ(card.state(), "open");
    EXPECT_FALSE(card.copied()) << "\"Kopiert\" from the last meeting";
    EXPECT_FALSE(card.reading());
    EXPECT_EQ(card.language(), preferred);
    card.markInformed();
    const auto stored = db().consent(meeting());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->channel, storage::MeetingConsent::Channel::spoken);
    EXPECT_EQ(stored->text, card.text());
}

// The recorder's copy when a recording starts, through real starts: it needs the card and the
// automatic copy switched on, and copies the text of the preferred language; the card itself
// still counts as not copied.
TEST_F(ConsentCard, ARealStartCopiesTheTextOnlyWithTheCardAndTheAutomaticCopyOn) {
    // Shared between the test and the ConsentCopy, so the switches set in the loop are the ones
    // the copy reads.
    std::shared_ptr<QSettings> defaults = appSettings();
    app::ConsentCopy copy(defaults);
    recorder().consentAnnouncement = &copy;
    // Own texts keep the expected value independent of the built-in wording.
    defaults->setValue("consentText.de", "Aufnahme, okay?");
    defaults->setValue("consentText.en", "Recording, okay?");
    const QString expected =
        keltoui::ConsentAnnouncement::preferredLanguage() == keltoui::ConsentAnnouncement::Language::de
            ? "Aufnahme, okay?"
            : "Recording, okay?";
    struct Case {
        bool card, autoCopy, copies;
    };
    livepage::ConsentCardState card;
    QClipboard* clipboard = QGuiApplication::clipboard();
    // One case with both switches on, then one with each of them off alone: only the first may
    // touch the clipboard.
    for (const Case& c : {Case{true, true, true}, Case{false, true, false}, Case{true, false, false}}) {
        defaults->setValue("consentCardEnabled", c.card);
        defaults->setValue("consentAutoCopy", c.autoCopy);
        defaults->sync();
        // Reset in each round, so text copied in an earlier round cannot be mistaken for a new
        // copy.
        clipboard->setText("vorher");
        startRecording();
        ASSERT_TRUE(recorder().currentMeetingID());
        EXPECT_EQ(clipboard->text(), c.copies ? expected : QString("vorher")) << c.card << c.autoCopy;
        EXPECT_FALSE(card.copied());
        clock.advance(11s);
        stopRecording();
        recorder().closeResumeWindow(false);
    }
    // The copy is a local of this test while the recorder belongs to the fixture, so the pointer
    // is taken back before the copy is destroyed.
    recorder().consentAnnouncement = nullptr;
}

} // namespace
