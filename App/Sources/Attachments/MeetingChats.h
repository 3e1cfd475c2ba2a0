#pragma once

#include "Intelligence/MeetingChat.h"
#include "Intelligence/OpenRouterClient.h"
#include "Storage/Database/AppDatabase.h"
#include "Support/Clock.h"

#include <QHash>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>

namespace attachments {

// The application's conversations about meetings, one per chat scope, in memory only: takes a
// question, has the meeting chat answer it with the scope's earlier turns, appends the answer or
// the failure, and books an answer that the user's own gateway key paid for in the usage ledger.
// One pending question per scope. Main thread; the library reads run on the thread pool.
class MeetingChats : public QObject {
    Q_OBJECT
public:
    using Scope = intelligence::MeetingChat::Scope;
    using Turn = intelligence::MeetingChat::Turn;

    struct Conversation {
        QList<Turn> turns;
        bool answering = false;
        std::optional<QString> error;
        bool operator==(const Conversation&) const = default;
    };
    // Where the AI client, the model and the relay flag come from (the transcription settings).
    struct Settings {
        std::function<std::optional<intelligence::OpenRouterClient>()> client;
        std::function<QString()> model;
        std::function<bool()> usesRelay;
    };

    MeetingChats(std::shared_ptr<storage::AppDatabase> database, Settings settings,
                 support::Clock* clock = &support::Clock::system(), QObject* parent = nullptr);

    // Shown when neither an own key nor a signed-in account can answer.
    static QString noClientMessage();
    // Longer questions are refused: the library search takes every word of a question, and a
    // pasted book would hold the application for many seconds and fill the prompt.
    static constexpr qsizetype maxQuestionCharacters = 10000;
    static QString tooLongMessage();

    Conversation conversation(const Scope& scope) const { return conversations_.value(scope); }
    void ask(const QString& question, const Scope& scope);
    void clear(const Scope& scope);

signals:
    // Some conversation changed; views read theirs again.
    void conversationsChanged();

private:
    void finished(const Scope& scope, bool relay, intelligence::AIOutcome<intelligence::MeetingChat::Answer> outcome);

    std::shared_ptr<storage::AppDatabase> database_;
    Settings settings_;
    support::Clock* clock_;
    QHash<Scope, Conversation> conversations_;
};

} // namespace attachments
