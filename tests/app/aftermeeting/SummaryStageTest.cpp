/*
 * Checks what the after-meeting page shows and does for one meeting. The static functions of
 * SummaryStage are tested with plain values first: the step bar, the date change and the line
 * rewrite. The remaining tests run on SummaryStageTest, which fills a library with three meetings,
 * installs the services and builds a stage for one of them. A test then changes rows, settings,
 * separation states or the summary runner and reads the answer back from the stage, the database
 * and the recorded service calls. Settings and keys have to be in place before the call that
 * depends on them, so the order of lines inside a test matters.
 */
#include "App/Sources/AfterMeeting/SummaryStage.h"

#include "AfterMeetingFixture.h"
#include "Storage/Meetings/SpeakerReminder.h"

#include <QSignalSpy>

using namespace aftermeeting;
using app::FlowStep;
using app::SeparationState;
using app::SummaryStage;
using StepState = FlowStep::State;

namespace {

// Flattens the steps into one string so that a single comparison covers title, detail, state and
// order. Fields are split by "|" and steps by " / "; an empty detail therefore shows as "||", as
// in "Zusammenfassung||waiting".
QString row(const QList<FlowStep>& steps) {
    QStringList parts;
    for (const auto& s : steps)
        parts << s.title + "|" + s.detail + "|" + app::toString(s.state);
    return parts.join(" / ");
}

} // namespace

// The four steps, each case written out as the bar shows it.
TEST(FlowStepsTest, StepsFollowTranscriptSeparationSpeakersAndRunner) {
    // The texts given here must not reach the bar: the expected rows say "läuft …" and
    // "fehlgeschlagen", not "Teil 1 von 2 …" or "Kein Schlüssel". The stage hands out the longer
    // text through separationText() instead.
    const SeparationState running{SeparationState::Kind::running, "Teil 1 von 2 …"};
    const SeparationState failed{SeparationState::Kind::failed, "Kein Schlüssel"};
    const SeparationState done{SeparationState::Kind::done, {}};
    // The fields up to running are the arguments of SummaryStage::steps in call order. They are
    // chosen by hand, so a row can combine values that are hard to reach through a database.
    struct Case {
        const char* what;
        qsizetype lines;
        // No value means no separation state is held for the meeting, which is different from a
        // state of kind done.
        std::optional<SeparationState> separation;
        bool separated;
        // Open speakers are part of speakers and have neither a contact nor the unknown mark. The
        // bar shows the others: 3 speakers with 1 open give "2 von 3", and no speakers at all give
        // "keine".
        qsizetype speakers, open;
        // Confirmed is what turns the speaker step to done and the summary step from waiting to
        // active. Running concerns the summary, not the separation.
        bool confirmed, running;
        QString expected;
    };
    // Neighbouring rows differ in what decides a state. With 2 open speakers, a running separation
    // holds the speaker step at waiting, while no separation leaves it active. A failed separation
    // wins over separated = true, so the step reads "fehlgeschlagen" although the voices are
    // already apart, and the speakers can still be assigned.
    const std::vector<Case> cases{
        {"notes only, nothing separated", 0, std::nullopt, false, 0, 0, false, false,
         "Transkript|nur Notizen|done / Sprecher trennen|nicht gelaufen|waiting / Sprecher zuordnen|keine|active / "
         "Zusammenfassung||waiting"},
        {"one line", 1, done, false, 1, 1, false, false,
         "Transkript|1 Beitrag|done / Sprecher getrennt||done / Sprecher zuordnen|0 von 1|active / "
         "Zusammenfassung||waiting"},
        {"separation running", 12, running, false, 2, 2, false, false,
         "Transkript|12 Beiträge|done / Sprecher trennen|läuft …|running / Sprecher zuordnen|0 von 2|waiting "
         "/ "
         "Zusammenfassung||waiting"},
        {"separation failed", 12, failed, true, 3, 1, false, false,
         "Transkript|12 Beiträge|done / Sprecher trennen|fehlgeschlagen|failed / Sprecher zuordnen|2 von "
         "3|active / "
         "Zusammenfassung||waiting"},
        {"one voice per live track, no separation", 12, std::nullopt, false, 2, 2, false, false,
         "Transkript|12 Beiträge|done / Sprecher trennen|nicht gelaufen|waiting / Sprecher zuordnen|0 von 2|active / "
         "Zusammenfassung||waiting"},
        {"confirmed", 12, std::nullopt, true, 3, 0, true, false,
         "Transkript|12 Beiträge|done / Sprecher getrennt||done / Sprecher zuordnen|3 von 3|done / "
         "Zusammenfassung||active"},
        {"summary being written", 12, std::nullopt, true, 3, 0, true, true,
         "Transkript|12 Beiträge|done / Sprecher getrennt||done / Sprecher zuordnen|3 von 3|done / "
         "Zusammenfassung|wird erstellt …|running"},
    };
    for (const Case& c : cases) {
        // All rows share one expectation, so the trace is what names the failing case.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(row(SummaryStage::steps(c.lines, c.separation, c.separated, c.speakers, c.open, c.confirmed, c.running)),
                  c.expected);
    }
}

// The index counts the date expressions inside the block from 0. Here 0 is "3.4." and 1 is
// "10.4.".
TEST(FlowStepsTest, ADateChangeRewritesOnlyTheAddressedExpressionInTheFirstLineHoldingTheBlock) {
    // 17 March 2026 is a Tuesday.
    const QDateTime date(QDate(2026, 3, 17), QTime(12, 0), QTimeZone::utc());
    // Anna's line holds the block twice and Ben's line holds it once. That tells three outcomes
    // apart: changing one occurrence, changing the whole first line, and changing the whole
    // summary. The expected one is the middle one.
    const QString summary =
        "## Aufgaben\n- Anna – Bericht bis 3.4. oder 10.4. – Bericht bis 3.4. oder 10.4.\n"
        "- Ben – Bericht bis 3.4. oder 10.4.";
    const QString block = "Bericht bis 3.4. oder 10.4.";
    // Index 1 replaces "10.4." in both copies on Anna's line. Both "3.4." stay, and so does the
    // equal block on Ben's line.
    EXPECT_EQ(SummaryStage::changedDate(summary, block, 1, date, QTimeZone::utc()),
              "## Aufgaben\n- Anna – Bericht bis 3.4. oder Di, 17.03. – Bericht bis 3.4. oder Di, 17.03.\n"
              "- Ben – Bericht bis 3.4. oder 10.4.");
    EXPECT_EQ(SummaryStage::changedDate(summary, block, 0, date, QTimeZone::utc()),
              "## Aufgaben\n- Anna – Bericht bis Di, 17.03. oder 10.4. – Bericht bis Di, 17.03. oder 10.4.\n"
              "- Ben – Bericht bis 3.4. oder 10.4.");
    // The block has two dates, so 0 and 1 are the valid indexes. The first index past the end and
    // a negative one both give no value instead of an unchanged text, which lets a caller tell
    // "nothing to do" from a result.
    EXPECT_EQ(SummaryStage::changedDate(summary, block, 2, date, QTimeZone::utc()), std::nullopt);
    EXPECT_EQ(SummaryStage::changedDate(summary, block, -1, date, QTimeZone::utc()), std::nullopt);
    // The index fits the one date in this block, but no line of the summary contains the block, so
    // there is nothing to rewrite.
    EXPECT_EQ(SummaryStage::changedDate(summary, "Carla – 3.4.", 0, date, QTimeZone::utc()), std::nullopt);
}

// Lines are compared as a whole. Of the two "- x" lines only the second line of the text changes;
// the last one keeps its old wording.
TEST(FlowStepsTest, ALineRewriteChangesOnlyTheFirstEqualLine) {
    EXPECT_EQ(SummaryStage::replacedLine("a\n- x\nb\n- x", "- x", "- y"), "a\n- y\nb\n- x");
    // The trailing space makes the search text differ from "- x". Nothing is trimmed before
    // comparing, so no line matches and no value comes back.
    EXPECT_EQ(SummaryStage::replacedLine("a\n- x", "- x ", "- y"), std::nullopt);
}

// Holds three finished meetings that cover the three kinds of content: #1 has a transcript and no
// summary, #2 has a summary, #3 has neither. The speakers of #1 cover the three cases a speaker
// can be in: #40 has a contact, #41 is marked unknown, #42 is still open. Many expected counts
// below rest on exactly these rows.
class SummaryStageTest : public AfterMeetingTest {
protected:
    SummaryStageTest() {
        // A number after # names the same id as fixtures::id() with that number, so rows written
        // here can be found from the tests. The summary of #2 contains real line breaks, including
        // the empty line between its two sections.
        script(R"(
INSERT INTO contact (id, name, createdAt) VALUES (#20, 'Anna', '2025-01-01 00:00:00.000');
INSERT INTO template (id, name, purpose, sections) VALUES
    (#50, 'Kundentermin', '', '[]'), (#51, 'Interview', '', '[]');
INSERT INTO meeting (id, title, startedAt, endedAt, status, notes) VALUES
    (#1, 'Ohne Zusammenfassung', '2025-03-04 09:00:00.000', '2025-03-04 10:00:00.000', 'finished', ''),
    (#3, 'Leer', '2025-03-04 09:00:00.000', '2025-03-04 10:00:00.000', 'finished', '');
INSERT INTO meeting (id, title, startedAt, endedAt, status, summaryMarkdown) VALUES
    (#2, 'Mit Zusammenfassung', '2025-03-04 11:00:00.000', '2025-03-04 11:30:00.000', 'finished', '## Kurzfassung
Wir planen.

## Entscheidungen
- Start am 12.03.2025');
INSERT INTO speaker (id, meetingId, trackKind, label, contactId, isUnknown) VALUES
    (#40, #1, 'system', '1', #20, 0),
    (#41, #1, 'system', '2', NULL, 1),
    (#42, #1, 'system', '3', NULL, 0);
INSERT INTO segment (id, meetingId, trackKind, speakerId, startMs, endMs, text, source) VALUES
    (#60, #1, 'system', #40, 0, 1000, 'Hallo zusammen', 'batch'),
    (#61, #1, 'system', #41, 1000, 2000, 'Ja', 'batch'),
    (#62, #1, 'system', #42, 2000, 3000, 'Gut', 'batch');
)");
        // No AI key is stored at this point, so a test starts without the means to write a summary
        // unless it calls withKey() or signs in.
        installServices();
    }
    // As started with an own AI key.
    void withKey() {
        // The key is stored between the restart and the installation, so the new services find it
        // when they are set up. Build the stage under test after this call, since the services are
        // replaced.
        restart();
        storeKey("openrouter", "sk-1");
        installServices();
    }
    // Each call builds a new stage that reads the meeting afresh. A test that wants to know
    // whether an open page follows a change has to keep one stage and ask it again. The meeting
    // must be set before the stage is asked anything.
    std::unique_ptr<SummaryStage> stage(int n) {
        auto s = std::make_unique<SummaryStage>();
        s->setMeetingId(fixtures::id(n).toString());
        return s;
    }
};

// A stored summary comes first, then the steps if there is a transcript or notes, and "empty" is
// left when there is none of these.
TEST_F(SummaryStageTest, ContentFollowsSummaryTranscriptAndNotes) {
    EXPECT_EQ(stage(1)->content(), "steps");
    EXPECT_EQ(stage(2)->content(), "summary");
    EXPECT_EQ(stage(3)->content(), "empty");
    // Notes alone are enough for the steps. Meeting #3 still has no segment, which is why its
    // first step then says "nur Notizen".
    script("UPDATE meeting SET notes = 'Notiz' WHERE id = #3");
    EXPECT_EQ(stage(3)->content(), "steps");
    EXPECT_EQ(stage(3)->steps().at(0).detail, "nur Notizen");
    // An empty summary is a summary: no steps.
    script("UPDATE meeting SET summaryMarkdown = '' WHERE id = #3");
    // Meeting #3 still has its notes here, so this also shows that a summary takes precedence over
    // them. What counts is whether the column is NULL, not whether its text is empty.
    EXPECT_EQ(stage(3)->content(), "summary");
}

// The lead is the first section with its heading, the rest begins at the next heading. The empty
// line between them belongs to neither part, so a view has to add its own spacing.
TEST_F(SummaryStageTest, TheLeadSectionIsSetApartFromTheRest) {
    auto s = stage(2);
    EXPECT_EQ(s->lead(), "## Kurzfassung\nWir planen.");
    EXPECT_EQ(s->rest(), "## Entscheidungen\n- Start am 12.03.2025");
}

// The two figures are complements: of 3 speakers only #42 is open, which gives "2 von 3" in the
// step and 1 in the note. #41 is already marked unknown, so the note doesn't count it.
TEST_F(SummaryStageTest, SpeakersCountAndTheUnnamedNote) {
    auto s = stage(1);
    EXPECT_EQ(s->steps().at(2).detail, "2 von 3");
    EXPECT_EQ(s->unnamedNote(), "1 Sprecher ohne Namen gilt als unbekannt");
    // Taking the mark from #41 makes it open again, so the note counts #41 and #42 and needs the
    // plural wording. The stage is the same one as before and is not refreshed by the test.
    script("UPDATE speaker SET isUnknown = 0 WHERE id = #41");
    EXPECT_EQ(s->unnamedNote(), "2 Sprecher ohne Namen gelten als unbekannt");
    // With no open speaker the note is empty, so a view can hide it by its text.
    EXPECT_EQ(stage(3)->unnamedNote(), "");
}

// Walks one open stage through the states of a meeting without a summary. A separation state is
// set in the fixture only, with no signal sent, so the stage has to look it up each time it is
// asked.
TEST_F(SummaryStageTest, CurrentStepFollowsSeparationAndRunner) {
    withKey();
    auto s = stage(1);
    EXPECT_EQ(s->currentStep(), "assign");
    separations[fixtures::id(1)] = {SeparationState::Kind::running, "Sprecher werden getrennt …"};
    EXPECT_EQ(s->currentStep(), "separating");
    EXPECT_EQ(s->separationText(), "Sprecher werden getrennt …");
    separations[fixtures::id(1)] = {SeparationState::Kind::failed, "Soniox (HTTP 500)"};
    EXPECT_EQ(s->currentStep(), "separationFailed");
    // A retry hands over the meeting and the provider that the settings name at that moment. The
    // size is asserted first because the next lines index into the list.
    s->retrySeparation();
    ASSERT_EQ(separationRuns.size(), 1u);
    EXPECT_EQ(separationRuns[0].first, fixtures::id(1));
    EXPECT_EQ(separationRuns[0].second, settings().batchProvider());
    // Removes the failed separation, so that the running summary alone decides the step.
    separations.clear();
    summaries().run(fixtures::id(1), std::nullopt, std::nullopt);
    EXPECT_EQ(s->currentStep(), "summarizing");
}

// Either an own key or a sign-in is enough to write. Each of the two is set up after its own
// restart and before the services are installed, so each gets tested as a starting condition.
TEST_F(SummaryStageTest, WithoutKeyOrRelayNoSummaryCanStart) {
    EXPECT_FALSE(stage(1)->canWrite());
    restart();
    storeKey("openrouter", "sk-1");
    installServices();
    EXPECT_TRUE(stage(1)->canWrite());
    restart();
    signIn();
    installServices();
    EXPECT_TRUE(stage(1)->canWrite());
}

// A key saved in Einstellungen › KI reaches a page that is already open: it stops asking for the
// key without another meeting being chosen, and asks again once the key is removed.
TEST_F(SummaryStageTest, AKeySavedWhileThePageIsOpenTurnsItAtOnce) {
    // This one stage is kept for the whole test. Building a new one after the change would pass
    // even if an open page never noticed the key.
    auto s = stage(1);
    ASSERT_FALSE(s->canWrite());
    QSignalSpy changed(s.get(), &SummaryStage::changed);
    settings().keys().set(QStringLiteral("sk-1"), QStringLiteral("openrouter"), false);
    // Storing the key and announcing it are two steps. Only after keysEdited() does the test
    // expect the signal and the new answer.
    settings().keysEdited();
    // At least one signal is required, not exactly one, because a change may be announced more
    // than once.
    EXPECT_GE(changed.count(), 1);
    EXPECT_TRUE(s->canWrite());
    // Drops the signals of the saving, so that the next count can only come from the removal.
    changed.clear();
    settings().keys().remove(QStringLiteral("openrouter"));
    settings().keysEdited();
    EXPECT_GE(changed.count(), 1);
    EXPECT_FALSE(s->canWrite());
}

// The detail shown is the meeting's own choice if it has a valid one, otherwise the one from the
// settings. Templates are sorted by name: "Interview" comes first although its id #51 follows #50.
TEST_F(SummaryStageTest, TemplatesByNameAndTheShownDetail) {
    settings().setSummaryDetail("detailed");
    auto s = stage(1);
    const auto templates = s->templates();
    ASSERT_EQ(templates.size(), 2);
    EXPECT_EQ(templates[0].toMap()["name"], "Interview");
    EXPECT_EQ(s->detail(), "detailed");
    // The choice is written to the meeting and leaves the setting alone, which is why the last
    // check can still fall back to "detailed".
    s->chooseDetail("compact");
    EXPECT_EQ(database->meeting(fixtures::id(1))->summaryDetail, "compact");
    EXPECT_EQ(s->detail(), "compact");
    // "knapp" is not a detail the stage accepts, so the stored value is passed over and the
    // setting applies again. The refresh makes the open stage read the row that was written behind
    // its back.
    script("UPDATE meeting SET summaryDetail = 'knapp' WHERE id = #1");
    s->refresh();
    EXPECT_EQ(s->detail(), "detailed");
}

// A confirmation does three things in one call: it closes the open speakers, records the time and
// starts the summary with the chosen template.
TEST_F(SummaryStageTest, ConfirmMarksOnlyOpenSpeakersUnknownConfirmsAndStarts) {
    withKey();
    auto s = stage(1);
    s->confirm(fixtures::id(51).toString());
    // Anna's row must stay as it was. Marking every speaker of the meeting unknown would lose her
    // assignment.
    EXPECT_EQ(count("SELECT COUNT(*) FROM speaker WHERE id = #40 AND contactId = #20 AND isUnknown = 0"), 1);
    // #41 was unknown before and #42 was open, so the expected 2 is one old mark plus one new one.
    EXPECT_EQ(
        count("SELECT COUNT(*) FROM speaker WHERE id IN (#41, #42) AND contactId IS NULL AND isUnknown = 1"),
        2);
    EXPECT_EQ(database->meeting(fixtures::id(1))->speakersConfirmedAt, clock.now());
    ASSERT_EQ(service.calls.size(), 1u);
    EXPECT_EQ(service.calls[0].request.templateId, fixtures::id(51));
    EXPECT_EQ(s->steps().at(2).state, StepState::done);
    // The service has recorded the call but not answered it, so the summary step stays at running.
    EXPECT_EQ(s->steps().at(3).state, StepState::running);
}

TEST_F(SummaryStageTest, SavingTheEditorStoresTheTextAndSchedulesTheMirror) {
    auto s = stage(2);
    // Entering the editor copies the stored summary into the draft. Further typing touches only
    // the draft until saveEdit() is called.
    s->setEditing(true);
    EXPECT_EQ(s->content(), "editor");
    EXPECT_EQ(s->draft(), database->meeting(fixtures::id(2))->summaryMarkdown);
    s->setDraft("## Kurzfassung\nNeu geschrieben.");
    s->saveEdit();
    EXPECT_FALSE(s->editing());
    EXPECT_EQ(s->error(), "");
    const auto meeting = database->meeting(fixtures::id(2));
    EXPECT_EQ(meeting->summaryMarkdown, "## Kurzfassung\nNeu geschrieben.");
    // The edit time comes from the fixture's clock and can be compared exactly.
    EXPECT_EQ(meeting->summaryEditedAt, clock.now());
    EXPECT_EQ(database->summaryVersions(fixtures::id(2)).size(), 1);
    // Saving only queues the meeting for the Markdown mirror. The test checks the queue and does
    // not wait for a file.
    EXPECT_EQ(mirror->pending(), QList<QUuid>{fixtures::id(2)});
}

// Opening the editor and saving without a change is no hand edit: no version, no edit mark.
TEST_F(SummaryStageTest, SavingAnUnchangedEditLeavesTheSummaryUnmarked) {
    auto s = stage(2);
    s->setEditing(true);
    s->saveEdit();
    EXPECT_FALSE(s->editing());
    const auto meeting = database->meeting(fixtures::id(2));
    // The draft still equals the stored text, so saving closes the editor without writing an edit
    // time.
    EXPECT_EQ(meeting->summaryEditedAt, std::nullopt);
    EXPECT_TRUE(database->summaryVersions(fixtures::id(2)).isEmpty());
    // A line rewritten to itself is no edit either.
    s->replaceLine("Wir planen.", "Wir planen.");
    EXPECT_EQ(database->meeting(fixtures::id(2))->summaryEditedAt, std::nullopt);
}

TEST_F(SummaryStageTest, AFailedSaveKeepsTheEditorOpenWithItsDraft) {
    auto s = stage(2);
    s->setEditing(true);
    s->setDraft("## Kurzfassung\nNeu.");
    // The row disappears while the editor is open, which makes the following save fail. The draft
    // is then the only copy of the user's text, so the editor has to stay open and keep it.
    script("DELETE FROM meeting WHERE id = #2");
    s->saveEdit();
    EXPECT_TRUE(s->editing());
    EXPECT_EQ(s->draft(), "## Kurzfassung\nNeu.");
    EXPECT_TRUE(s->error().startsWith("Zusammenfassung konnte nicht gespeichert werden: "))
        << s->error().toStdString();
    // Something must follow the prefix, so the user also sees a reason. Its wording is left open
    // because it comes from below the stage.
    EXPECT_GT(s->error().size(), QString("Zusammenfassung konnte nicht gespeichert werden: ").size());
}

TEST_F(SummaryStageTest, ALineRewriteIsStoredAsAnEdit) {
    auto s = stage(2);
    // The old line is given with its full text, including the list mark, and is swapped for the
    // new one. The rest of the Markdown, with its empty line, must come out unchanged.
    s->replaceLine("- Start am 12.03.2025", "- Start am 13.03.2025");
    EXPECT_EQ(database->meeting(fixtures::id(2))->summaryMarkdown,
              "## Kurzfassung\nWir planen.\n\n## Entscheidungen\n- Start am 13.03.2025");
    EXPECT_EQ(database->meeting(fixtures::id(2))->summaryEditedAt, clock.now());
    EXPECT_EQ(s->rest(), "## Entscheidungen\n- Start am 13.03.2025");
    // A rewrite of a line that is not there changes nothing and says nothing.
    s->replaceLine("- gibt es nicht", "- x");
    EXPECT_EQ(s->error(), "");
}

TEST_F(SummaryStageTest, StatusShowsFailureAndOutdatedOnly) {
    withKey();
    auto s = stage(2);
    EXPECT_EQ(s->status(), "");
    summaries().run(fixtures::id(2), std::nullopt, std::nullopt);
    // A summary being written is no status of its own here: the text stays empty until the run
    // fails or the result goes out of date.
    EXPECT_EQ(s->status(), "");
    // Answers the first recorded call with a failure. The index counts the calls in the order in
    // which they were started.
    service.fail(0, intelligence::SummaryError::emptyAnswer());
    EXPECT_EQ(s->status(), "failed");
    EXPECT_EQ(s->statusText(), "Das Modell hat keine Zusammenfassung geliefert.");
    QSignalSpy changed(s.get(), &SummaryStage::changed);
    // The summary of #2 is older than this change of speakers, so its names may be wrong. The
    // status moves on from "failed" to "outdated".
    summaries().speakersChanged(fixtures::id(2));
    EXPECT_GE(changed.count(), 1) << "the stage follows the runner";
    EXPECT_EQ(s->status(), "outdated");
    EXPECT_EQ(s->statusText(),
              "Sprecher wurden geändert. Erzeuge die Zusammenfassung neu, damit die Namen stimmen.");
}

// A recording with one voice per live track (PocketSphinx, no labels) was not separated; voices
// labelled by the live service or a separation were.
TEST_F(SummaryStageTest, TwoLiveTracksWithoutLabelsAreNotSeparated) {
    // Both speakers have an empty label and come from different tracks. Two speakers alone must
    // not count as a separation, because each track brings one of its own.
    script(R"(
INSERT INTO speaker (id, meetingId, trackKind, label, contactId, isUnknown) VALUES
    (#43, #3, 'mic', '', NULL, 0),
    (#44, #3, 'system', '', NULL, 0);
INSERT INTO segment (id, meetingId, trackKind, speakerId, startMs, endMs, text, source) VALUES
    (#63, #3, 'mic', #43, 0, 1000, 'hello there', 'live'),
    (#64, #3, 'system', #44, 1000, 2000, 'thank you', 'live');
)");
    auto live = stage(3);
    EXPECT_EQ(live->steps().at(1).title, "Sprecher trennen");
    EXPECT_EQ(live->steps().at(1).detail, "nicht gelaufen");
    EXPECT_EQ(live->steps().at(1).state, StepState::waiting);
    // The speakers of #1 carry the labels 1 to 3 and no separation state is set, so the labels
    // alone are enough for "Sprecher getrennt".
    EXPECT_EQ(stage(1)->steps().at(1).title, "Sprecher getrennt") << "labelled voices";
    EXPECT_EQ(stage(1)->steps().at(1).state, StepState::done);
}

// Without an AI key the speakers can still be confirmed: the step is done, the reminder ends and
// no summary is started.
TEST_F(SummaryStageTest, WithoutAKeyTheSpeakersCanStillBeConfirmed) {
    auto s = stage(1);
    ASSERT_FALSE(s->canWrite());
    EXPECT_TRUE(s->canConfirm());
    EXPECT_FALSE(stage(3)->canConfirm()) << "nobody to confirm";
    const QDateTime afterTheMeeting = QDateTime::fromString("2025-03-04T11:00:00Z", Qt::ISODate);
    // Asserted before confirming, with the same arguments as below, so that the later false can
    // only come from the confirmation.
    ASSERT_TRUE(storage::SpeakerReminder::isWaiting(*database->meeting(fixtures::id(1)), afterTheMeeting, 600, 604800));
    s->confirmSpeakers();
    EXPECT_EQ(database->meeting(fixtures::id(1))->speakersConfirmedAt, clock.now());
    // As with confirm(), an open speaker becomes unknown; only the start of a summary is left out.
    EXPECT_EQ(count("SELECT COUNT(*) FROM speaker WHERE id = #42 AND isUnknown = 1"), 1);
    EXPECT_FALSE(storage::SpeakerReminder::isWaiting(*database->meeting(fixtures::id(1)), afterTheMeeting, 600, 604800));
    EXPECT_EQ(s->steps().at(2).state, StepState::done);
    // The summary step is active, not running: it is the next thing to do, but nothing was sent,
    // as the empty list of calls shows.
    EXPECT_EQ(s->steps().at(3).state, StepState::active);
    // Once confirmed there is nothing left to confirm, so the offer goes away on the same stage.
    EXPECT_FALSE(s->canConfirm());
    EXPECT_TRUE(service.calls.empty());
    withKey();
    EXPECT_FALSE(stage(1)->canConfirm()) << "with a key, creating the summary confirms";
}

// Offline, nothing came live and the separation after the meeting failed: the page shows the
// failure with its retry instead of saying there is no transcript.
TEST_F(SummaryStageTest, AFailedSeparationOfAMeetingWithoutLinesIsShownWithItsRetry) {
    // One stage is kept through all the states, so the content has to switch between "empty" and
    // "steps" while the page is open.
    auto s = stage(3);
    EXPECT_EQ(s->content(), "empty");
    separations[fixtures::id(3)] = {SeparationState::Kind::failed, "Keine Verbindung zum Server. Später noch einmal versuchen."};
    EXPECT_EQ(s->content(), "steps");
    EXPECT_EQ(s->currentStep(), "separationFailed");
    // Unlike meeting #3 with notes, which shows "nur Notizen" as done, this meeting has no text at
    // all. The transcript step says "noch keines" and waits, since a retry may still bring one.
    EXPECT_EQ(s->steps().at(0).detail, "noch keines");
    EXPECT_EQ(s->steps().at(0).state, StepState::waiting);
    EXPECT_EQ(s->steps().at(1).state, StepState::failed);
    separations[fixtures::id(3)] = {SeparationState::Kind::running, "Meeting-Ton wird transkribiert …"};
    EXPECT_EQ(s->content(), "steps");
    // A finished separation that brought no lines leaves nothing to show, so the page goes back to
    // "empty".
    separations[fixtures::id(3)] = {SeparationState::Kind::done, {}};
    EXPECT_EQ(s->content(), "empty");
    // After a restart the separation holds no state; the failure stored with the meeting's
    // diagnostics still offers the retry.
    separations.clear();
    script("INSERT INTO meetingDiagnostics (meetingId, separationFailed) VALUES (#3, 1)");
    EXPECT_EQ(s->content(), "steps");
    EXPECT_EQ(s->currentStep(), "separationFailed");
    // The stored mark says only that the separation failed, not why, so a general sentence takes
    // the place of the message.
    EXPECT_EQ(s->separationText(), "Die Sprecher-Trennung nach dem Meeting ist fehlgeschlagen.");
}

// A meeting whose speakers nothing separated: the page says why the separation never ran and what
// would run it, and offers it where it can run now.
TEST_F(SummaryStageTest, ASeparationThatNeverRanSaysWhyAndWhatWouldRunIt) {
    using batchtranscription::BatchProvider;
    // Without notes or a transcript the content would be "empty" and there would be no steps to
    // explain.
    script("UPDATE meeting SET notes = 'Notiz' WHERE id = #3");
    struct Case {
        const char* what;
        // Runs just before the stage is built. The effects stay in place, so each case starts from
        // what the earlier ones set.
        std::function<void()> set;
        QString why;
        bool offered;
    };
    // The order matters because the cases build on each other. The fourth switches on the
    // automatic run and relies on the provider and key from the third. The last still has all of
    // these, which shows that deleted audio outweighs them.
    const Case cases[] = {
        {"no key for the provider",
         [&] { settings().setBatchProvider(BatchProvider::soniox); },
         "Die Sprecher wurden nicht getrennt: für Soniox fehlt ein API-Key. Trag ihn unter Einstellungen › "
         "Transkription ein, dann lassen sie sich hier trennen.",
         false},
        {"no local model",
         [&] { settings().setBatchProvider(BatchProvider::local); },
         "Die Sprecher wurden nicht getrennt: das Modell für die Sprechertrennung ist nicht geladen. Lade es "
         "unter Einstellungen › Transkription, dann lassen sie sich hier trennen.",
         false},
        {"not after each meeting",
         [&] {
             // The previous case left the provider at local, so it has to be set back before the
             // key can count.
             settings().setBatchProvider(BatchProvider::soniox);
             settings().keys().set(QStringLiteral("key-1"), QStringLiteral("soniox"), false);
             settings().keysEdited();
             settings().setBatchAfterMeeting(false);
         },
         "Die Sprecher wurden nicht getrennt: „Automatisch nach jedem Meeting“ ist unter Einstellungen › "
         "Transkription aus. „Sprecher trennen“ trennt sie jetzt.",
         true},
        {"after each meeting, but not after this one",
         [&] { settings().setBatchAfterMeeting(true); },
         "Die Sprecher wurden nach diesem Meeting nicht getrennt. „Sprecher trennen“ trennt sie jetzt.", true},
        {"the audio is deleted",
         [&] { script("UPDATE meeting SET audioDeletedAt = '2025-03-05 09:00:00.000' WHERE id = #3"); },
         "Die Sprecher wurden nicht getrennt, und das Audio dieses Meetings ist gelöscht: trennen lassen sie "
         "sich nicht mehr.",
         false},
    };
    // The checks for content and detail are assertions because a reason makes sense only while the
    // separation step says "nicht gelaufen".
    for (const Case& c : cases) {
        c.set();
        auto s = stage(3);
        ASSERT_EQ(s->content(), "steps") << c.what;
        ASSERT_EQ(s->steps().at(1).detail, "nicht gelaufen") << c.what;
        EXPECT_EQ(s->separationWhy(), c.why) << c.what;
        EXPECT_EQ(s->canSeparate(), c.offered) << c.what;
    }
    // A meeting whose voices are already apart gives no reason and no offer, even though the
    // settings changed above would allow a run.
    EXPECT_EQ(stage(1)->separationWhy(), "") << "separated";
    EXPECT_FALSE(stage(1)->canSeparate());
}
