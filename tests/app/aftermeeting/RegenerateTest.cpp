/*
 * Opens a page on a stored meeting and checks what its regenerate, restore, hide and retry actions
 * set off. The page takes no constructor arguments; it finds the database, mirror, clock and
 * summary runner through the static MeetingPageServices::install(), so the fixture installs them
 * before a page is opened and clears them at the end. Regenerating stores the chosen level first,
 * then either starts the runner or, for an edited summary, waits for a confirmation. The runner
 * ends at a scripted service that records each call, and these tests read the template and level
 * from there. No call gets a reply here, so a started run stays in flight.
 */
#include "AfterMeetingFixture.h"
#include "App/Sources/MeetingPage/MeetingPage.h"
#include "App/Sources/MeetingPage/MeetingPageServices.h"
#include "App/Sources/SpeakerSeparation/SpeakerSeparation.h"
#include "Intelligence/DefaultTemplate.h"

#include <QSignalSpy>

using namespace aftermeeting;
using intelligence::SummaryDetail;

// The stored meeting page's regenerate menu over the summary runner and a scripted summary service.
class RegenerateTest : public AfterMeetingTest {
protected:
    // What makes a summary count as edited is summaryEditedAt: #2 and #3 carry one, #1 does not.
    // No actionItem or decision rows are inserted, so such rows for #3 can come only from the
    // markdown of its stored version.
    RegenerateTest() {
        // #1 plain summary with a template; #2 edited summary without template; #3 edited, with
        // an earlier version that holds a task and a decision.
        script(R"(
INSERT INTO template (id, name, purpose, sections) VALUES (#50, 'Kundentermin', '', '[]');
INSERT INTO meeting (id, title, startedAt, endedAt, status, summaryMarkdown, templateId) VALUES
    (#1, 'Eins', '2025-03-04 09:00:00.000', '2025-03-04 10:00:00.000', 'finished', '## Kurzfassung
Alt', #50);
INSERT INTO meeting (id, title, startedAt, endedAt, status, summaryMarkdown, summaryEditedAt) VALUES
    (#2, 'Zwei', '2025-03-04 11:00:00.000', '2025-03-04 11:30:00.000', 'finished', '## Kurzfassung
Von Hand', '2025-03-04 12:00:00.000'),
    (#3, 'Drei', '2025-03-04 13:00:00.000', '2025-03-04 13:30:00.000', 'finished', '## Kurzfassung
Neu', '2025-03-04 14:00:00.000');
INSERT INTO segment (id, meetingId, trackKind, startMs, endMs, text, source) VALUES
    (#80, #1, 'system', 0, 2000, 'Hallo.', 'batch');
INSERT INTO summaryVersion (id, meetingId, markdown, createdAt, wasEdited) VALUES
    (#70, #3, '## Kurzfassung
Früher

## Entscheidungen
- Start im April

## Aufgaben
- **@Anna** – Angebot schicken – 12.03.', '2025-03-04 13:40:00.000', 0);
)");
        // A run without a usable AI client fails before it reaches the service, so without this
        // key service.calls would stay empty in the tests that expect a call.
        storeKey("openrouter", "sk-1");
        app::MeetingPageServices::install({database, mirror.get(), &clock, &summaries()});
    }
    // The installed struct holds pointers into this fixture. The derived destructor runs before
    // the base members are destroyed, so the pointers are gone before what they point to.
    ~RegenerateTest() override { app::MeetingPageServices::install({}); }

    // Loading finishes in the event loop, so the page is handed out only after its state has
    // become "showing". The check is an EXPECT because a fatal ASSERT needs a function returning
    // void; after a timeout the caller still gets the page, with the failure recorded.
    std::unique_ptr<app::MeetingPage> open(int n) {
        auto page = std::make_unique<app::MeetingPage>();
        page->setMeetingId(fixtures::id(n).toString());
        EXPECT_TRUE(testsupport::processEventsUntil([&] { return page->state() == u"showing"; }));
        return page;
    }
    // Gives true only when the meeting exists and holds exactly this level; a NULL summaryDetail
    // never equals the text. The "#" before %1 stays in the SQL, and count() resolves "#1" to the
    // fixture id just as script() does.
    bool detailStored(int n, const QString& level) {
        return count(QStringLiteral("SELECT count(*) FROM meeting WHERE id = #%1 AND summaryDetail = '%2'")
                         .arg(n)
                         .arg(level)) == 1;
    }
};

// An empty template id means "keep the meeting's own", hence #50 in the request. The call is
// already recorded when regenerate() returns, so it is checked without processing events, while
// detailTitle follows later and has to be waited for.
TEST_F(RegenerateTest, APlainSummaryIsWrittenAnewAtOnceWithTheChosenLevelStored) {
    auto page = open(1);
    ASSERT_TRUE(page->canRegenerate());
    page->regenerate(QString(), QStringLiteral("detailed"));
    EXPECT_TRUE(detailStored(1, QStringLiteral("detailed")));
    EXPECT_FALSE(page->confirmingRegeneration());
    ASSERT_EQ(service.calls.size(), 1u);
    EXPECT_EQ(service.calls[0].request.templateId, fixtures::id(50)); // the meeting's own template
    EXPECT_EQ(service.calls[0].request.detail, SummaryDetail::detailed);
    EXPECT_TRUE(page->summaryRunning());
    EXPECT_TRUE(testsupport::processEventsUntil([&] { return page->detailTitle() == u"Ausführlich"; }));
}

// Storing the level and starting the run are separate steps: the level is written before the
// question is answered, and cancelling does not take it back. The cancelled pass goes first
// because the confirmed one leaves a run in flight for #2.
TEST_F(RegenerateTest, AnEditedSummaryAsksFirstAndOnlyTheConfirmedQuestionRuns) {
    // (confirm?, runs expected): "Abbrechen" keeps the stored level but starts nothing.
    for (const bool confirm : {false, true}) {
        SCOPED_TRACE(confirm ? "confirmed" : "cancelled");
        service.calls.clear();
        auto page = open(2);
        page->regenerate(QString(), QStringLiteral("management"));
        EXPECT_TRUE(detailStored(2, QStringLiteral("management")));
        EXPECT_TRUE(page->confirmingRegeneration());
        EXPECT_TRUE(service.calls.empty());
        if (confirm)
            page->confirmRegeneration();
        else
            page->cancelRegeneration();
        EXPECT_FALSE(page->confirmingRegeneration());
        if (!confirm) {
            EXPECT_TRUE(service.calls.empty());
            continue;
        }
        ASSERT_EQ(service.calls.size(), 1u);
        // No template of its own: the built-in one; the level is the stored one.
        EXPECT_EQ(service.calls[0].request.templateId, intelligence::DefaultTemplate::id());
        EXPECT_EQ(service.calls[0].request.detail, SummaryDetail::management);
    }
}

// With one template the list is empty, as there is nothing to choose between; with #50 and #51
// both are offered. "Interview" was inserted last yet comes first, so the order is not that of
// insertion. The choices are read again after the insert, and the id of a choice goes back into
// regenerate() as a string.
TEST_F(RegenerateTest, TemplatesAreOfferedFromTwoOn) {
    auto page = open(1);
    EXPECT_TRUE(page->templateChoices().isEmpty());
    script(QStringLiteral("INSERT INTO template (id, name, purpose, sections) VALUES (#51, 'Interview', '', '[]');"));
    const QVariantList choices = page->templateChoices();
    ASSERT_EQ(choices.size(), 2);
    EXPECT_EQ(choices[0].toMap()["title"].toString(), u"Mit „Interview“");
    EXPECT_EQ(choices[1].toMap()["title"].toString(), u"Mit „Kundentermin“");
    page->regenerate(choices[0].toMap()["id"].toString(), QString());
    ASSERT_EQ(service.calls.size(), 1u);
    EXPECT_EQ(service.calls[0].request.templateId, fixtures::id(51));
}

// The argument is an index into versions(), so the size is asserted first. Restoring parses the
// old markdown again: the bullet under "Aufgaben" becomes an actionItem row and the one under
// "Entscheidungen" a decision row. It needs no AI call, and though #3 is edited it happens without
// a question.
TEST_F(RegenerateTest, RestoringAVersionBringsBackItsTasksAndDecisions) {
    auto page = open(3);
    ASSERT_EQ(page->versions().size(), 1);
    ASSERT_TRUE(page->restoreVersion(0));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM actionItem WHERE meetingId = #3 AND text LIKE '%Angebot schicken%'")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM decision WHERE meetingId = #3 AND text = 'Start im April'")), 1);
    EXPECT_TRUE(service.calls.empty());
}

// The runner had no part in writing this summary; it was in the database from the start. Hiding a
// line it may rest on is enough to give the meeting an outdated state.
TEST_F(RegenerateTest, HidingATranscriptLineMarksTheSummaryOutdated) {
    auto page = open(1);
    ASSERT_TRUE(page->hideTranscriptLine(fixtures::id(80).toString()));
    ASSERT_TRUE(summaries().state(fixtures::id(1)).has_value());
    EXPECT_EQ(summaries().state(fixtures::id(1))->kind, app::Summaries::State::Kind::outdated);
}

TEST_F(RegenerateTest, TheTranscriptColumnShowsTheSeparationAndRetriesIt) {
    app::SpeakerSeparation separation(database, audiocapture::RecordingStore(dir.file("rec")), *mirror, settings(),
                                      clock);
    // The separation is passed in before the page is opened, so that the page can follow its
    // states from the start.
    app::MeetingPageServices::install({database, mirror.get(), &clock, &summaries(), &separation});
    auto page = open(1);
    QSignalSpy changed(page.get(), &app::MeetingPage::separationChanged);
    EXPECT_EQ(page->separationKind(), QString());
    separation.setStates({{fixtures::id(1), app::SpeakerSeparation::State::failed(QStringLiteral("Zeitüberschreitung"))}});
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(page->separationKind(), u"failed");
    EXPECT_EQ(page->separationText(), u"Zeitüberschreitung");
    // Another meeting's state is not this page's.
    separation.setStates({{fixtures::id(1), app::SpeakerSeparation::State::failed(QStringLiteral("Zeitüberschreitung"))},
                          {fixtures::id(2), app::SpeakerSeparation::State::running(QStringLiteral("läuft"))}});
    EXPECT_EQ(changed.count(), 1);
    // Again with the configured provider: without its key the run says so at once.
    page->retrySeparation();
    EXPECT_NE(page->separationText(), u"Zeitüberschreitung");
    EXPECT_GE(changed.count(), 2);
    // The page and the installed pointer must both let go of the separation, which is local to
    // this test. The fixture's destructor runs later, so services without it are installed here.
    page.reset();
    app::MeetingPageServices::install({database, mirror.get(), &clock, &summaries()});
}
