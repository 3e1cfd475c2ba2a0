#pragma once

#include "Intelligence/AIFailure.h"
#include "Intelligence/OpenRouterClient.h"
#include "Intelligence/SummaryDetail.h"
#include "Storage/Database/AppDatabase.h"
#include "Support/Clock.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

namespace app {

class MirrorWriter;
class TranscriptionSettings;

// The application's one runner of AI summaries. It keeps a state per meeting (only for this run of
// the program), starts a summary on request or by itself after a recording, keeps a second run of
// a meeting out while one is under way, marks a stored summary outdated when the meeting's speakers
// change, records the cost of summaries made with the user's own key, rewrites the meeting's
// Markdown mirror file after each new summary and reports a meeting's first summary through
// `onFirstSummary`. Main thread only; every operation returns at once, the summary itself answers
// later from the event loop.
class Summaries : public QObject {
    Q_OBJECT

public:
    // The state of one meeting's summary.
    struct State {
        enum class Kind { failed, done, waitingForSpeakers, running, outdated };
        Kind kind = Kind::running;
        QString message;    // failed: what the user is shown
        double costUSD = 0; // done: what the AI service reported
        int speakers = 0;   // waitingForSpeakers: speakers still to be assigned

        static State failed(QString message) { return {Kind::failed, std::move(message), 0, 0}; }
        static State done(double costUSD) { return {Kind::done, {}, costUSD, 0}; }
        static State waitingForSpeakers(int count) { return {Kind::waitingForSpeakers, {}, 0, count}; }
        static State running() { return {Kind::running, {}, 0, 0}; }
        static State outdated() { return {Kind::outdated, {}, 0, 0}; }
        bool operator==(const State&) const = default;
    };

    // What one run asks of the summary service.
    struct Request {
        QUuid meetingId;
        std::optional<QUuid> templateId;
        intelligence::SummaryDetail detail = intelligence::SummaryDetail::compact;
        QString model;
        bool operator==(const Request&) const = default;
    };
    using Answer = intelligence::OpenRouterClient::Answer;
    // Writes and stores the summary of a meeting with the given AI client and answers once, from
    // the event loop, with the AI service's answer (for its cost) or why there is none.
    using Service = std::function<void(const intelligence::OpenRouterClient& client, const Request& request,
                                       intelligence::AIReply<Answer> reply)>;

    // The summary service of the meeting intelligence over the library.
    static Service summaryService(std::shared_ptr<storage::AppDatabase> database,
                                  const support::Clock& clock = support::Clock::system());

    // `service` runs each summary; `clock` gives the date of the usage records.
    Summaries(std::shared_ptr<storage::AppDatabase> database, MirrorWriter& mirror,
              TranscriptionSettings& settings, Service service,
              support::Clock& clock = support::Clock::system(), QObject* parent = nullptr);
    ~Summaries() override;

    // Per meeting id; a meeting without an entry has had no run since the start.
    const QHash<QUuid, State>& states() const { return states_; }
    std::optional<State> state(const QUuid& meetingId) const;
    // Called after a meeting's first summary is stored, with the template it was stored with.
    std::function<void(const QUuid& meetingId, const std::optional<QUuid>& templateId)> onFirstSummary;

    const std::shared_ptr<storage::AppDatabase>& database() const { return database_; }
    TranscriptionSettings& settings() const { return settings_; }

    // Starts a summary of the meeting unless one is running for it. Without an AI client the state
    // becomes failed with the missing-key text. Without `detail` the meeting's stored level is used,
    // else the setting's.
    void run(const QUuid& meetingId, const std::optional<QUuid>& templateId,
             const std::optional<intelligence::SummaryDetail>& detail);
    bool isRunning(const QUuid& meetingId) const;
    // After a change of the meeting's speakers: a stored summary becomes outdated. A running
    // summary and a meeting without summary are left as they are.
    void speakersChanged(const QUuid& meetingId);
    // The automatic summary after a recording: runs only when "summaryAfterMeeting" is on, an own
    // AI key or the relay is there, and the speakers are settled: confirmed by the user with none
    // open, or, for a recording whose speakers were never confirmed, none open at all (every voice
    // assigned or marked unknown, or no speaker). Otherwise nothing changes. Virtual so the
    // recorder's tests can count the calls.
    virtual void runAfterMeeting(const QUuid& meetingId);

signals:
    // The state of that meeting changed.
    void stateChanged(const QUuid& meetingId);

private:
    void setState(const QUuid& meetingId, const State& state);
    void finished(const QUuid& meetingId, bool firstSummary, bool viaRelay,
                  const intelligence::AIOutcome<Answer>& outcome);
    std::optional<storage::Meeting> readMeeting(const QUuid& meetingId) const;

    std::shared_ptr<storage::AppDatabase> database_;
    MirrorWriter& mirror_;
    TranscriptionSettings& settings_;
    Service service_;
    support::Clock& clock_;
    QHash<QUuid, State> states_;
    // Guards replies that arrive after the runner is gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace app
