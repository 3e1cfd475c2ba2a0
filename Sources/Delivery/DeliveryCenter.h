#pragma once

#include "DeliveryModel.h"
#include "DeliverySender.h"
#include "MeetingPayload.h"
#include "NotionAPI.h"
#include "Storage/Keychain/KeychainStore.h"
#include "Support/Clock.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

namespace delivery {

// The one keeper of the user's delivery targets and of the persistent queue: queues one delivery
// per matching target when a meeting gets its first summary, sends due ones in their target's
// format, retries on the fixed schedule and records every outcome. Outcomes go into the records,
// never to callers. Lives on the main thread for the life of the process.
class DeliveryCenter : public QObject {
    Q_OBJECT
public:
    struct SourceAnswer {
        MeetingPayload payload;
        std::optional<QUuid> templateId;
    };
    // The payload of a stored meeting for one target and delivery; nothing when the meeting is gone.
    using PayloadSource =
        std::function<std::optional<SourceAnswer>(const QUuid& meetingId, const DeliveryTarget& target, const QUuid& deliveryId)>;
    using AttachmentLinks =
        std::function<void(const QUuid& meetingId, std::function<void(QList<MeetingPayload::Attachment>)> reply)>;

    // At most this many requests to one host are on the wire at once; the others wait before
    // their time-outs start.
    static constexpr int perHostLimit = 6;
    // At most this many deliveries of one target are being prepared or sent at once, so a long
    // queue neither builds every payload in one turn nor lets one stuck target hold up the others.
    static constexpr int perTargetRuns = 2 * perHostLimit;
    // Outcomes of attempts reach the file at most this often; a queue of thousands would otherwise
    // rewrite the whole file per answer. Losing the last interval to a crash only means a repeat
    // with the same delivery id.
    static constexpr std::chrono::milliseconds writeInterval{1000};

    DeliveryCenter(QString fileURL, storage::KeychainStore keychain, std::shared_ptr<DeliveryTransport> transport,
                   QString app, QList<double> retryDelays, QUrl notionBase, PayloadSource source,
                   support::Clock& clock = support::Clock::system(), QObject* parent = nullptr);
    ~DeliveryCenter() override;

    const QList<DeliveryTarget>& targets() const { return targets_; }
    const QList<Delivery>& deliveries() const { return deliveries_; }
    const QString& fileURL() const { return fileURL_; }
    // Empty, or the German text saying what of a queue file over its bound could not be kept at
    // the start.
    const QString& fileProblem() const { return fileProblem_; }
    const QString& app() const { return app_; }
    const QSet<QUuid>& running() const { return running_; }
    bool timerArmed() const { return static_cast<bool>(timer_); }

    AttachmentLinks attachmentLinks;

    // Off: nothing is sent and no timer is armed; queued deliveries wait in the file for a start
    // with the real library. The application switches it off on the in-memory fallback.
    void setQueueRunning(bool running);
    bool queueRunning() const { return queueRunning_; }

    // ---- Sending ----
    bool hasEnabledTargets() const;
    void meetingSummarized(const QUuid& meetingId, const std::optional<QUuid>& templateId, const QList<QUuid>& chain);
    void sendNow(const QUuid& meetingId);
    // A new delivery like the given one (a test again for a test); nothing when its target is gone.
    void retry(const Delivery& delivery);
    // One attempt with the sample payload; `done` gets the finished record (sent or failed).
    void sendTest(const DeliveryTarget& target, std::function<void(Delivery)> done = {});

    // ---- Targets (throw DeliveryURL problems as DeliveryURLError, and keychain errors) ----
    void add(DeliveryTarget target, const QString& url);
    void addNotion(DeliveryTarget target, const QString& notionToken);
    void update(const DeliveryTarget& target);
    void setURL(const QString& url, const DeliveryTarget& target);
    void setNotionToken(const QString& token, const DeliveryTarget& target);
    void remove(const DeliveryTarget& target);
    void renewSecret(const DeliveryTarget& target);
    QString url(const DeliveryTarget& target) const;
    QString secret(const DeliveryTarget& target) const;
    QString notionToken(const DeliveryTarget& target) const;
    void notionDestination(const QString& token, const QString& link, NotionAPI::DestinationReply reply);

    // Writes what a coalesced save still holds (also done on destruction).
    void flush();

signals:
    void targetsChanged();
    void deliveriesChanged();
    // The line just logged (without secrets), for the views' diagnostics and the tests.
    void logged(const QString& line);

private:
    void enqueue(const DeliveryTarget& target, const std::optional<QUuid>& meetingId, MeetingPayload::Event event);
    void schedulePass();
    void pass();
    void run(Delivery delivery);
    void attempt(Delivery delivery, const DeliveryTarget& target, const MeetingPayload& payload, bool retries,
                 std::function<void(Delivery)> done);
    void finishAttempt(Delivery delivery, const DeliveryTarget& target, bool retries,
                       const std::optional<DeliveryResponse>& answer, const std::optional<DeliveryError>& error,
                       std::function<void(Delivery)> done);
    HttpRequest makeRequest(const DeliveryTarget& target, const MeetingPayload& payload) const;
    void dispatch(const HttpRequest& request, std::function<void(DeliveryOutcome)> done);
    void store(const Delivery& delivery);
    // Trims at once; `now` writes the file before returning, else on the next turn of the event loop
    // or, right after a write, once `writeInterval` has passed since it.
    void save(bool now = false);
    void writeFile();
    void setDeliveries(QList<Delivery> deliveries);
    void setTargets(QList<DeliveryTarget> targets);
    const DeliveryTarget* target(const QUuid& id) const;
    QString storeURL(const QString& text, const DeliveryTarget& target);
    void log(const QString& line, bool error = false);

    QString fileURL_;
    QString fileProblem_;
    storage::KeychainStore keychain_;
    std::shared_ptr<DeliveryTransport> transport_;
    QString app_;
    QList<double> retryDelays_;
    QUrl notionBase_;
    PayloadSource source_;
    support::Clock& clock_;

    QList<DeliveryTarget> targets_;
    QList<Delivery> deliveries_;
    QSet<QUuid> running_;
    QHash<QUuid, int> runsPerTarget_;
    // Test sends under way: the scheduler leaves their records to their own attempt.
    QSet<QUuid> testing_;
    std::unique_ptr<support::TimerHandle> timer_;
    bool queueRunning_ = true;
    bool passPosted_ = false;
    bool dirty_ = false;
    bool flushPosted_ = false;
    std::optional<std::chrono::nanoseconds> lastWrite_;
    std::unique_ptr<support::TimerHandle> flushTimer_;

    struct HostQueue {
        int inFlight = 0;
        QList<std::pair<HttpRequest, std::function<void(DeliveryOutcome)>>> waiting;
    };
    QHash<QString, HostQueue> hosts_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// A DeliveryURL problem thrown by the target operations.
class DeliveryURLError : public support::Error {
public:
    explicit DeliveryURLError(DeliveryURL::Problem problem) : problem(problem) {}
    QString description() const override;
    DeliveryURL::Problem problem;
};

} // namespace delivery
