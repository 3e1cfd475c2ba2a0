#include "App/Sources/Summaries/Summaries.h"

#include "App/Sources/Mirror/MirrorWriter.h"
#include "App/Sources/Transcription/TranscriptionSettings.h"
#include "Intelligence/SummaryError.h"
#include "Intelligence/SummaryService.h"
#include "Storage/Database/Usage.h"
#include "Support/EnumText.h"

namespace app {

using intelligence::SummaryDetail;

Summaries::Summaries(std::shared_ptr<storage::AppDatabase> database, MirrorWriter& mirror,
                     TranscriptionSettings& settings, Service service, support::Clock& clock, QObject* parent)
    : QObject(parent), database_(std::move(database)), mirror_(mirror), settings_(settings),
      service_(std::move(service)), clock_(clock) {}

Summaries::~Summaries() {
    *alive_ = false;
}

Summaries::Service Summaries::summaryService(std::shared_ptr<storage::AppDatabase> database,
                                             const support::Clock& clock) {
    return [database = std::move(database), &clock](const intelligence::OpenRouterClient& client,
                                                    const Request& request,
                                                    intelligence::AIReply<Answer> reply) {
        intelligence::SummaryService(database, client, clock)
            .summarize(request.meetingId, request.templateId, request.detail, request.model,
                       std::move(reply));
    };
}

std::optional<Summaries::State> Summaries::state(const QUuid& meetingId) const {
    const auto it = states_.constFind(meetingId);
    if (it == states_.constEnd()) return std::nullopt;
    return *it;
}

bool Summaries::isRunning(const QUuid& meetingId) const {
    const auto current = state(meetingId);
    return current && current->kind == State::Kind::running;
}

void Summaries::setState(const QUuid& meetingId, const State& state) {
    states_.insert(meetingId, state);
    emit stateChanged(meetingId);
}

std::optional<storage::Meeting> Summaries::readMeeting(const QUuid& meetingId) const {
    try {
        return database_->meeting(meetingId);
    } catch (const support::Error&) {
        // Counts as a missing meeting everywhere the runner reads it.
        return std::nullopt;
    }
}

void Summaries::run(const QUuid& meetingId, const std::optional<QUuid>& templateId,
                    const std::optional<SummaryDetail>& detail) {
    if (isRunning(meetingId)) return;
    const bool viaRelay = settings_.usesZenthLLM();
    const auto client = settings_.llmClient();
    if (!client || !service_) {
        setState(meetingId, State::failed(intelligence::SummaryError::missingAPIKey().description()));
        return;
    }
    setState(meetingId, State::running());

    Request request{meetingId, templateId, SummaryDetail::compact, settings_.llmModel()};
    const auto meeting = readMeeting(meetingId);
    std::optional<SummaryDetail> level = detail;
    if (!level && meeting && meeting->summaryDetail)
        level = support::parseEnum<SummaryDetail>(*meeting->summaryDetail);
    if (!level) level = support::parseEnum<SummaryDetail>(settings_.summaryDetail());
    request.detail = level.value_or(SummaryDetail::compact);
    const bool firstSummary = !meeting || !meeting->summaryMarkdown;

    service_(
        *client, request,
        [this, alive = alive_, meetingId, firstSummary, viaRelay](intelligence::AIOutcome<Answer> outcome) {
            if (!*alive) return;
            finished(meetingId, firstSummary, viaRelay, outcome);
        });
}

void Summaries::finished(const QUuid& meetingId, bool firstSummary, bool viaRelay,
                         const intelligence::AIOutcome<Answer>& outcome) {
    if (!outcome.ok()) {
        setState(meetingId, State::failed(outcome.problem().description()));
        return;
    }
    const Answer& answer = outcome.value();
    setState(meetingId, State::done(answer.costUSD));
    if (firstSummary && onFirstSummary) {
        std::optional<QUuid> templateId;
        if (const auto meeting = readMeeting(meetingId)) templateId = meeting->templateId;
        onFirstSummary(meetingId, templateId);
    }
    if (!viaRelay) {
        storage::UsageRecord record;
        record.id = QUuid::createUuid();
        record.date = clock_.now();
        record.provider = QStringLiteral("openRouter");
        record.kind = storage::UsageRecord::Kind::summary;
        record.quantity = double(answer.promptTokens + answer.completionTokens);
        record.costUSD = answer.costUSD;
        record.meetingId = meetingId;
        record.estimated = false;
        try {
            database_->recordUsage(record);
        } catch (const support::Error&) {
            // The ledger misses one entry; the summary itself is stored.
        }
    }
    mirror_.writeNow(meetingId);
}

void Summaries::speakersChanged(const QUuid& meetingId) {
    if (isRunning(meetingId)) return;
    const auto meeting = readMeeting(meetingId);
    if (!meeting || !meeting->summaryMarkdown) return;
    setState(meetingId, State::outdated());
}

void Summaries::runAfterMeeting(const QUuid& meetingId) {
    if (!settings_.summaryAfterMeeting()) return;
    if (!settings_.keys().value(QStringLiteral("openrouter")) && !settings_.usesZenthLLM()) return;
    const auto meeting = readMeeting(meetingId);
    if (!meeting) return;
    const bool confirmed = meeting->speakersConfirmedAt.has_value();
    // A fresh recording has no confirmation: nothing sets it but the user's "Zusammenfassung
    // erstellen". It goes ahead only when there is nothing to confirm (no open speaker); a read
    // that fails cannot show that. A confirmed meeting lets a failed read pass.
    std::optional<qint64> open;
    try {
        open = database_->unassignedSpeakerCount(meetingId);
    } catch (const support::Error&) {
    }
    if (open ? *open != 0 : !confirmed) return;
    run(meetingId, std::nullopt, std::nullopt);
}

} // namespace app
