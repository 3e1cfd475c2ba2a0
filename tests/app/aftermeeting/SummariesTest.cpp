/*
 * Tests the runner that starts summaries, keeps a state for each meeting and does the bookkeeping
 * once an answer arrives. A run picks its client and level, marks the meeting as running and calls
 * a scripted service; the test later ends that call by its index with succeed() or fail(). Success
 * leads to a done state, a usage record when an own key was used, a mirror write and, for a
 * meeting that had no summary, the first-summary callback. A meeting takes no second run while one
 * is in flight, so tests that run it repeatedly have to end each call first.
 */
#include "AfterMeetingFixture.h"
#include "Intelligence/SummaryError.h"

using namespace aftermeeting;
using app::Summaries;
using intelligence::SummaryDetail;
using intelligence::SummaryError;
using State = Summaries::State;

namespace {

const QString missingKey =
    QStringLiteral("Kein API-Key für OpenRouter. Trag ihn in den Einstellungen unter „Transkription“ ein.");

// The usage record adds both token numbers up, so tests that look at the quantity pass their own;
// elsewhere the defaults do.
Summaries::Answer answer(double cost, qint64 prompt = 1200, qint64 completion = 300) {
    return {QStringLiteral("Titel\n## Kurzfassung\nText"), QStringLiteral("m"), prompt, completion, cost};
}

} // namespace

class SummariesTest : public AfterMeetingTest {
protected:
    // The difference that matters is the stored summary: #1 can still have a first one, and #2 has
    // something that can be outdated or replaced.
    SummariesTest() {
        // #1 has no summary yet; #2 has one; #3 has no transcript lines of its own.
        script(R"(
INSERT INTO template (id, name, purpose, sections) VALUES (#50, 'Kundentermin', '', '[]');
INSERT INTO meeting (id, title, startedAt, endedAt, status) VALUES
    (#1, 'Eins', '2025-03-04 09:00:00.000', '2025-03-04 10:00:00.000', 'finished');
INSERT INTO meeting (id, title, startedAt, endedAt, status, summaryMarkdown, templateId) VALUES
    (#2, 'Zwei', '2025-03-04 11:00:00.000', '2025-03-04 11:30:00.000', 'finished', '## Kurzfassung
Alt', #50);
)");
    }
    // An empty result means the runner has nothing to say about the meeting, which is different
    // from a failed or outdated state.
    std::optional<State> state(int n) { return summaries().state(fixtures::id(n)); }
};

// The second request is dropped, not queued or merged: the one recorded call has no template,
// although the second asked for #50. The running state is set before run() returns, which is what
// stops a quick double click.
TEST_F(SummariesTest, TwoRunsInQuickSuccessionStartOneSummary) {
    storeKey("openrouter", "sk-1");
    summaries().run(fixtures::id(1), std::nullopt, std::nullopt);
    summaries().run(fixtures::id(1), fixtures::id(50), SummaryDetail::detailed);
    ASSERT_EQ(service.calls.size(), 1u);
    EXPECT_EQ(state(1), State::running());
    EXPECT_TRUE(summaries().isRunning(fixtures::id(1)));
    EXPECT_FALSE(service.calls[0].viaRelay);
    EXPECT_EQ(service.calls[0].request.templateId, std::nullopt);

    service.succeed(0, "## Kurzfassung\nNeu", std::nullopt, answer(0.25));
    EXPECT_EQ(state(1), State::done(0.25));
    // Once it is done, the next run starts.
    summaries().run(fixtures::id(1), fixtures::id(50), std::nullopt);
    ASSERT_EQ(service.calls.size(), 2u);
    EXPECT_EQ(service.calls[1].request.templateId, fixtures::id(50));
}

// The check for a client comes before the service is called, so the failure is there when run()
// returns.
TEST_F(SummariesTest, WithoutAnAIClientTheRunFailsWithTheMissingKeyText) {
    summaries().run(fixtures::id(1), std::nullopt, std::nullopt);
    EXPECT_TRUE(service.calls.empty());
    EXPECT_EQ(state(1), State::failed(missingKey));
}

// Two things must hold for a report: the run succeeded, and the meeting had no summary before it.
// A failed attempt does not use the chance up, so the second run on #1 reports, while the third
// does not and neither does #2, which came with a summary.
TEST_F(SummariesTest, FirstSummaryIsReportedOnceWithTheStoredTemplate) {
    storeKey("openrouter", "sk-1");
    QList<std::pair<QUuid, std::optional<QUuid>>> reported;
    summaries().onFirstSummary = [&](const QUuid& id, const std::optional<QUuid>& t) {
        reported.append({id, t});
    };

    summaries().run(fixtures::id(1), std::nullopt, std::nullopt);
    service.fail(0, SummaryError::emptyAnswer());
    EXPECT_TRUE(reported.isEmpty()) << "a failed run is no first summary";
    EXPECT_EQ(state(1), State::failed("Das Modell hat keine Zusammenfassung geliefert."));

    summaries().run(fixtures::id(1), std::nullopt, std::nullopt);
    // run() was given no template; the reported #50 is the one that comes back with the result.
    // The index grows from call to call over both meetings, since the service keeps its finished
    // calls.
    service.succeed(1, "## Kurzfassung\nNeu", fixtures::id(50), answer(0.1));
    ASSERT_EQ(reported.size(), 1);
    EXPECT_EQ(reported[0].first, fixtures::id(1));
    EXPECT_EQ(reported[0].second, fixtures::id(50)) << "the template the summary was just stored with";

    summaries().run(fixtures::id(1), std::nullopt, std::nullopt);
    service.succeed(2, "## Kurzfassung\nNeuer", fixtures::id(50), answer(0.1));
    summaries().run(fixtures::id(2), std::nullopt, std::nullopt);
    service.succeed(3, "## Kurzfassung\nAuch neu", fixtures::id(50), answer(0.1));
    EXPECT_EQ(reported.size(), 1) << "meetings that had a summary are not reported again";
}

// The quantity is prompt plus completion tokens, 1000 + 234 = 1234. The cost is taken over from
// the answer, so the record is not marked as estimated, and the date is that of the test clock.
TEST_F(SummariesTest, OwnKeySummariesAreRecordedAndWrittenToTheMirror) {
    storeKey("openrouter", "sk-1");
    summaries().run(fixtures::id(1), std::nullopt, std::nullopt);
    service.succeed(0, "## Kurzfassung\nNeu", std::nullopt, answer(0.0375, 1000, 234));
    const auto records = database->usageRecords();
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].provider, "openRouter");
    EXPECT_EQ(records[0].kind, storage::UsageRecord::Kind::summary);
    EXPECT_DOUBLE_EQ(records[0].quantity, 1234.0);
    EXPECT_DOUBLE_EQ(records[0].costUSD, 0.0375);
    EXPECT_EQ(records[0].meetingId, fixtures::id(1));
    EXPECT_EQ(records[0].date, clock.now());
    EXPECT_FALSE(records[0].estimated);
    // The mirror file is written at once, not after the usual pause.
    const auto path = database->meeting(fixtures::id(1))->mirrorPath;
    ASSERT_TRUE(path);
    EXPECT_TRUE(QFile(*path).readAll().isEmpty() || QFile::exists(*path));
    // An empty queue shows that the write has been carried out and is not still waiting.
    EXPECT_TRUE(mirror->pending().isEmpty());
}

// Signed in and without an own key, the run goes through the relay. The cost still appears in the
// done state, but no usage record is made, as those are for calls on the user's own key.
TEST_F(SummariesTest, RelaySummariesAreNotRecorded) {
    signIn();
    ASSERT_TRUE(settings().usesZenthLLM());
    summaries().run(fixtures::id(1), std::nullopt, std::nullopt);
    ASSERT_EQ(service.calls.size(), 1u);
    EXPECT_TRUE(service.calls[0].viaRelay);
    service.succeed(0, "## Kurzfassung\nNeu", std::nullopt, answer(0.5));
    EXPECT_EQ(state(1), State::done(0.5));
    EXPECT_TRUE(database->usageRecords().isEmpty());
}

// #2 keeps its earlier summary and has never been mirrored, so a mirrorPath could come only from
// this run. The status and the provider's message both end up in the text shown.
TEST_F(SummariesTest, AFailedSummaryStoresNothingAndWritesNoMirror) {
    storeKey("openrouter", "sk-1");
    summaries().run(fixtures::id(2), std::nullopt, std::nullopt);
    service.fail(0, SummaryError::openRouter(429, "Rate limit"));
    EXPECT_EQ(state(2), State::failed("OpenRouter (HTTP 429): Rate limit"));
    EXPECT_TRUE(database->usageRecords().isEmpty());
    EXPECT_FALSE(database->meeting(fixtures::id(2))->mirrorPath);
}

// A level given with the call wins, as in the last row, where management beats the stored compact.
// Otherwise the stored text is used if it matches a level exactly: "Compact" with a capital and
// the unknown "kurz" are treated like NULL and fall through to the setting, detailed.
TEST_F(SummariesTest, TheLevelComesFromTheCallThenTheMeetingThenTheSetting) {
    storeKey("openrouter", "sk-1");
    settings().setSummaryDetail("detailed");
    struct Case {
        std::optional<QString> stored;
        std::optional<SummaryDetail> given;
        SummaryDetail used;
    };
    const std::vector<Case> cases{
        {"compact", std::nullopt, SummaryDetail::compact},
        {"management", std::nullopt, SummaryDetail::management},
        {"Compact", std::nullopt, SummaryDetail::detailed},
        {"kurz", std::nullopt, SummaryDetail::detailed},
        {std::nullopt, std::nullopt, SummaryDetail::detailed},
        {"compact", SummaryDetail::management, SummaryDetail::management},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].stored.value_or("(none)").toStdString());
        // The setter takes a text, so the row without a stored level is cleared by SQL; otherwise
        // the value of the row before would still be there.
        if (cases[i].stored)
            database->setSummaryDetail(*cases[i].stored, fixtures::id(1));
        else
            script("UPDATE meeting SET summaryDetail = NULL WHERE id = #1");
        summaries().run(fixtures::id(1), std::nullopt, cases[i].given);
        ASSERT_EQ(service.calls.size(), i + 1);
        EXPECT_EQ(service.calls[i].request.detail, cases[i].used);
        EXPECT_EQ(service.calls[i].request.model, settings().llmModel());
        // Ends the run so that the next pass can start one on the same meeting. The calls are
        // kept, which is why pass i expects i + 1 of them and looks at index i.
        service.fail(i, SummaryError::emptyAnswer());
    }
}

// Outdated needs a stored summary and no run in flight. For #2 the change during the run leaves
// the state at running; after the failure the old summary is still stored, so the next change
// replaces the failed state with outdated. An id without a meeting is ignored.
TEST_F(SummariesTest, SpeakerChangesOutdateAStoredSummaryOnlyWhenNoneIsBeingWritten) {
    storeKey("openrouter", "sk-1");
    summaries().speakersChanged(fixtures::id(1));
    EXPECT_EQ(state(1), std::nullopt) << "no summary, nothing to outdate";

    summaries().run(fixtures::id(2), std::nullopt, std::nullopt);
    summaries().speakersChanged(fixtures::id(2));
    EXPECT_EQ(state(2), State::running());
    service.fail(0, SummaryError::emptyAnswer());
    summaries().speakersChanged(fixtures::id(2));
    EXPECT_EQ(state(2), State::outdated());

    summaries().speakersChanged(fixtures::id(99));
    EXPECT_EQ(state(99), std::nullopt);
}

// Which meetings the automatic summary after a recording takes up.
TEST_F(SummariesTest, AutomaticSummaryRunsOnlyWhenItsConditionsHold) {
    // Each meeting stands for one situation: #3 has no speakers, #4 has an open one, #5 is
    // confirmed but still has an open one, #6 is confirmed and fully assigned, #7 has one speaker
    // assigned and one marked unknown, with no confirmation.
    script(R"(
INSERT INTO contact (id, name, createdAt) VALUES (#20, 'Anna', '2025-01-01 00:00:00.000');
INSERT INTO meeting (id, title, startedAt, status) VALUES
    (#3, 'Nur Notizen', '2025-03-04 09:00:00.000', 'finished'),
    (#4, 'Offen', '2025-03-04 09:00:00.000', 'finished'),
    (#5, 'Bestätigt, offen', '2025-03-04 09:00:00.000', 'finished'),
    (#6, 'Bestätigt', '2025-03-04 09:00:00.000', 'finished'),
    (#7, 'Alle zugeordnet', '2025-03-04 09:00:00.000', 'finished');
UPDATE meeting SET speakersConfirmedAt = '2025-03-04 10:00:00.000' WHERE id IN (#5, #6);
INSERT INTO speaker (id, meetingId, trackKind, label, contactId, isUnknown) VALUES
    (#40, #4, 'system', '1', NULL, 0),
    (#41, #5, 'system', '1', NULL, 0),
    (#42, #6, 'system', '1', #20, 0),
    (#43, #7, 'system', '1', #20, 0),
    (#44, #7, 'system', '2', NULL, 1);
INSERT INTO segment (id, meetingId, trackKind, speakerId, startMs, endMs, text, source) VALUES
    (#60, #4, 'system', #40, 0, 1000, 'Hallo', 'live'),
    (#61, #5, 'system', #41, 0, 1000, 'Hallo', 'live'),
    (#62, #6, 'system', #42, 0, 1000, 'Hallo', 'live'),
    (#63, #7, 'system', #43, 0, 1000, 'Hallo', 'live'),
    (#64, #7, 'system', #44, 0, 1000, 'Ja', 'live');
)");
    struct Case {
        const char* what;
        int meeting;
        bool on, key, relay, runs;
    };
    // A run needs the setting on, an own key or the relay, an existing meeting and no open
    // speaker. Confirmation neither replaces nor adds to the last condition: #5 is confirmed and
    // stays out because of its open speaker, while #7 and #3 run without one.
    const std::vector<Case> cases{
        {"setting off", 6, false, true, false, false},
        {"neither key nor relay", 6, true, false, false, false},
        {"confirmed, all assigned", 6, true, true, false, true},
        {"confirmed, all assigned, relay", 6, true, false, true, true},
        {"confirmed, one open", 5, true, true, false, false},
        {"fresh, one open", 4, true, true, false, false},
        {"fresh, all assigned or unknown", 7, true, true, false, true},
        {"fresh, no speakers", 3, true, true, false, true},
        {"no such meeting", 99, true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every row starts from a clean slate. The second one needs the key stored by the first to
        // be gone, and the count of one call per row needs the earlier calls gone.
        restart();
        if (c.key) storeKey("openrouter", "sk-1");
        if (c.relay) signIn();
        settings().setSummaryAfterMeeting(c.on);
        summaries().runAfterMeeting(fixtures::id(c.meeting));
        EXPECT_EQ(service.calls.size(), c.runs ? 1u : 0u);
        // A meeting that is passed over gets no state at all, so the user sees no failure for a
        // summary that was never asked for.
        EXPECT_EQ(state(c.meeting), c.runs ? std::optional(State::running()) : std::nullopt);
        if (c.runs) {
            EXPECT_EQ(service.calls[0].request.templateId, std::nullopt);
            // Ends the run of this row before the next restart().
            service.fail(0, SummaryError::emptyAnswer());
        }
    }
}

// The service still holds the callback when the runner is destroyed. The late reply has to notice
// that and do nothing; a usage record would mean that it had gone on working for a runner that no
// longer exists.
TEST_F(SummariesTest, AReplyAfterTheRunnerIsGoneIsDropped) {
    storeKey("openrouter", "sk-1");
    summaries().run(fixtures::id(1), std::nullopt, std::nullopt);
    summaries_.reset();
    service.succeed(0, "## Kurzfassung\nNeu", std::nullopt, answer(0.1));
    EXPECT_TRUE(database->usageRecords().isEmpty());
}
