/*
 * Takes a question through its whole life: checks it, records it as a turn, prepares the material
 * on the thread pool, calls the model from the main thread and stores the answer or the failure.
 * The conversations live in one hash by scope that is touched on the main thread alone; the worker
 * gets copies and hands its result back through the event loop. The answering flag is set in ask
 * and reset in finished, and it keeps a scope to one question at a time.
 */
#include "App/Sources/Attachments/MeetingChats.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

namespace attachments {

MeetingChats::MeetingChats(std::shared_ptr<storage::AppDatabase> database, Settings settings, support::Clock* clock,
                           QObject* parent)
    : QObject(parent), database_(std::move(database)), settings_(std::move(settings)), clock_(clock) {}

QString MeetingChats::noClientMessage() {
    return QCoreApplication::translate(
        "MeetingChats", "Für Fragen braucht veskara_ einen KI-Schlüssel (Einstellungen › KI) oder ein angemeldetes Konto.");
}

QString MeetingChats::tooLongMessage() {
    // The limit is filled in from the constant that ask checks, so message and check stay in step.
    return QCoreApplication::translate("MeetingChats", "Die Frage ist zu lang. Frag bitte kürzer (höchstens %1 Zeichen).")
        .arg(maxQuestionCharacters);
}

void MeetingChats::ask(const QString& given, const Scope& scope) {
    const QString question = given.trimmed();
    if (question.isEmpty()) return;
    // conversation() returns a copy and adds no entry for a scope not used so far.
    if (conversation(scope).answering) return;
    // Counted after trimming and in UTF-16 units: 10000 pass, 10001 are refused. A refused
    // question is not added as a turn.
    if (question.size() > maxQuestionCharacters) {
        conversations_[scope].error = tooLongMessage();
        emit conversationsChanged();
        return;
    }
    // Read now and carried along to finished, so a setting changed while the answer is pending
    // does not alter how it is booked. Without the function the relay is assumed and nothing is
    // booked.
    const bool relay = settings_.usesRelay ? settings_.usesRelay() : true;
    const std::optional<intelligence::OpenRouterClient> client =
        settings_.client ? settings_.client() : std::nullopt;
    if (!client) {
        conversations_[scope].error = noClientMessage();
        emit conversationsChanged();
        return;
    }
    // This reference points into the hash, which a slot of the signal below may change, so it is
    // not used after the emit.
    Conversation& conversation = conversations_[scope];
    // Taken before the append: the history holds the earlier turns, and the new question is passed
    // on separately.
    const QList<Turn> history = conversation.turns;
    conversation.turns.append(Turn(Turn::Role::user, question));
    conversation.answering = true;
    conversation.error.reset();
    emit conversationsChanged();
    const QString model = settings_.model ? settings_.model() : intelligence::OpenRouterClient::defaultModel;

    // The library reads (the whole meeting list for the library scope) leave the main thread; the
    // model is called from here once the material is back.
    QPointer<MeetingChats> self(this);
    auto finish = [self, scope, relay](intelligence::AIOutcome<intelligence::MeetingChat::Answer> outcome) {
        if (self) self->finished(scope, relay, std::move(outcome));
    };
    // The worker captures values and a share of the database, so it can finish even when this
    // object is destroyed meanwhile.
    QThreadPool::globalInstance()->start([self, finish, question, history, scope, database = database_,
                                          client = *client, model, now = clock_->now()] {
        std::optional<intelligence::MeetingChat::Prepared> prepared;
        // An exception must not leave the pool's thread; it is carried to the main thread and
        // becomes the failure shown.
        std::exception_ptr error;
        try {
            prepared = intelligence::MeetingChat::prepare(question, scope, *database, now);
        } catch (...) {
            error = std::current_exception();
        }
        // Queued on the application object, which puts the check of self on the main thread, where
        // this object lives.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, finish, question, history, scope, client, model, prepared = std::move(prepared), error] {
                if (!self) return;
                if (!prepared) return finish(intelligence::AIFailure(error));
                intelligence::MeetingChat::answer(question, history, scope, *prepared, client, model, finish);
            },
            Qt::QueuedConnection);
    });
}

void MeetingChats::finished(const Scope& scope, bool relay,
                            intelligence::AIOutcome<intelligence::MeetingChat::Answer> outcome) {
    Conversation& entry = conversations_[scope];
    if (outcome.ok()) {
        const auto& answer = outcome.value();
        entry.turns.append(Turn(Turn::Role::assistant, answer.markdown));
        // Answers through the relay are not booked here. The record names a meeting only for a
        // meeting scope, since the other scopes' ids belong to something else.
        if (!relay) {
            storage::UsageRecord record;
            record.id = QUuid::createUuid();
            record.date = clock_->now();
            record.provider = QStringLiteral("openRouter");
            record.kind = storage::UsageRecord::Kind::chat;
            record.quantity = 1;
            record.costUSD = answer.costUSD;
            if (scope.kind == Scope::Kind::meeting) record.meetingId = scope.id;
            record.estimated = false;
            try {
                database_->recordUsage(record);
            } catch (const std::exception&) {
                // The answer counts more than its booking.
            }
        }
    } else {
        // The question stays as the last turn without an answer, and the next ask passes it on as
        // part of the history.
        entry.error = outcome.problem().description();
    }
    // Reset before the signal, so views see the answer and the end of waiting in one reload.
    entry.answering = false;
    emit conversationsChanged();
}

void MeetingChats::clear(const Scope& scope) {
    // A scope without an entry causes no signal.
    if (conversations_.remove(scope)) emit conversationsChanged();
}

} // namespace attachments
