#include "App/Sources/Attachments/MeetingChats.h"

#include <QCoreApplication>
#include <QPointer>

namespace attachments {

MeetingChats::MeetingChats(std::shared_ptr<storage::AppDatabase> database, Settings settings, support::Clock* clock,
                           QObject* parent)
    : QObject(parent), database_(std::move(database)), settings_(std::move(settings)), clock_(clock) {}

QString MeetingChats::noClientMessage() {
    return QCoreApplication::translate(
        "MeetingChats", "Für Fragen braucht veskara_ einen KI-Schlüssel (Einstellungen › KI) oder ein angemeldetes Konto.");
}

QString MeetingChats::tooLongMessage() {
    return QCoreApplication::translate("MeetingChats", "Die Frage ist zu lang. Frag bitte kürzer (höchstens %1 Zeichen).")
        .arg(maxQuestionCharacters);
}

void MeetingChats::ask(const QString& given, const Scope& scope) {
    const QString question = given.trimmed();
    if (question.isEmpty()) return;
    if (conversation(scope).answering) return;
    if (question.size() > maxQuestionCharacters) {
        conversations_[scope].error = tooLongMessage();
        emit conversationsChanged();
        return;
    }
    const bool relay = settings_.usesRelay ? settings_.usesRelay() : true;
    const std::optional<intelligence::OpenRouterClient> client =
        settings_.client ? settings_.client() : std::nullopt;
    if (!client) {
        conversations_[scope].error = noClientMessage();
        emit conversationsChanged();
        return;
    }
    Conversation& conversation = conversations_[scope];
    const QList<Turn> history = conversation.turns;
    conversation.turns.append(Turn(Turn::Role::user, question));
    conversation.answering = true;
    conversation.error.reset();
    emit conversationsChanged();
    const QString model = settings_.model ? settings_.model() : intelligence::OpenRouterClient::defaultModel;

    QPointer<MeetingChats> self(this);
    intelligence::MeetingChat::ask(
        question, history, scope, *database_, *client, model, clock_->now(),
        [self, scope, relay](intelligence::AIOutcome<intelligence::MeetingChat::Answer> outcome) {
            if (!self) return;
            Conversation& entry = self->conversations_[scope];
            if (outcome.ok()) {
                const auto& answer = outcome.value();
                entry.turns.append(Turn(Turn::Role::assistant, answer.markdown));
                if (!relay) {
                    storage::UsageRecord record;
                    record.id = QUuid::createUuid();
                    record.date = self->clock_->now();
                    record.provider = QStringLiteral("openRouter");
                    record.kind = storage::UsageRecord::Kind::chat;
                    record.quantity = 1;
                    record.costUSD = answer.costUSD;
                    if (scope.kind == Scope::Kind::meeting) record.meetingId = scope.id;
                    record.estimated = false;
                    try {
                        self->database_->recordUsage(record);
                    } catch (const std::exception&) {
                        // The answer counts more than its booking.
                    }
                }
            } else {
                entry.error = outcome.problem().description();
            }
            entry.answering = false;
            emit self->conversationsChanged();
        });
}

void MeetingChats::clear(const Scope& scope) {
    if (conversations_.remove(scope)) emit conversationsChanged();
}

} // namespace attachments
