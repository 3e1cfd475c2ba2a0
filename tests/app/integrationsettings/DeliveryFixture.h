#pragma once

#include "Delivery/DeliveryCenter.h"
#include "Receiver.h"
#include "SessionServices.h"

#include <QObject>
#include <QVariantList>
#include <memory>

namespace app {
class LibraryModel;
}
namespace storage {
class AppDatabase;
class Keychain;
}

// One real delivery centre for the view tests: a library on a temporary file, the Secret Service
// of a private session bus, the receivers' stand-in on 127.0.0.1 (also as the Notion API), all
// installed as the integration services. A new one per test through `fixtures.create()`.
class DeliveryFixture : public QObject {
    Q_OBJECT
public:
    explicit DeliveryFixture(QString startProblem);
    ~DeliveryFixture() override;

    Q_INVOKABLE bool ready() const { return problem_.isEmpty(); }
    Q_INVOKABLE QString problem() const { return problem_; }
    Q_INVOKABLE QString url(const QString& path) const { return receiver_.url(path); }
    // A stored target with its address (no Notion); returns its id.
    Q_INVOKABLE QString addTarget(const QString& kind, const QString& name, const QString& path);
    Q_INVOKABLE QString addMeeting(const QString& title);
    // A year of usage: a few records most days, live, separation, summaries and questions.
    Q_INVOKABLE void addYearOfUsage();
    // One usage record of kind "live", "batch", "summary", "chat" or "comparison", now.
    Q_INVOKABLE void addUsage(const QString& provider, const QString& kind, double cost);
    // A stored Notion target whose check found the database `destination`.
    Q_INVOKABLE QString addNotionTarget(const QString& name, const QString& destination);
    // Queues the meeting's send for every enabled target; with the queue stopped it stays waiting.
    Q_INVOKABLE void summarized(const QString& meetingId);
    Q_INVOKABLE void setQueueRunning(bool on);
    Q_INVOKABLE void script(const QString& path, const QVariantList& answers);
    // Every target as {id, name, kind, host, enabled}.
    Q_INVOKABLE QVariantList targets() const;
    // Every delivery as {id, targetId, status, problem, meetingId}, newest first.
    Q_INVOKABLE QVariantList deliveries() const;
    // The Secret Service item of a target's account ("url", "secret", "token"), read by secret-tool;
    // the empty text when there is none.
    Q_INVOKABLE QString keyringText(const QString& targetId, const QString& suffix) const;
    // The receiver's own check of each request to `path` with the secret secret-tool reads.
    Q_INVOKABLE QStringList verify(const QString& path, const QString& targetId);
    Q_INVOKABLE int requestCount(const QString& path);
    // The clipboard text checked by Python's json: {sortedKeys, plainSlashes, summary, brief,
    // transcript, decisions, tasks, openQuestions, notes, attachments}; {error} when it is no JSON.
    Q_INVOKABLE QVariantMap clipboardReport() const;
    Q_INVOKABLE bool deliveryFileMentions(const QString& text) const;
    // The "enabled" of the file's first target as written, or null without one.
    Q_INVOKABLE QVariant fileTargetEnabled() const;

    // A new start on the file as it is plus one target whose address alone passes the file's bound.
    Q_INVOKABLE void restartWithOversizedFile();

    delivery::DeliveryCenter& center() { return *center_; }

private:
    void makeCenter();

    QString problem_;
    testsupport::TempDir dir_;
    QString service_;
    deliverytest::Receiver receiver_;
    std::shared_ptr<storage::AppDatabase> database_;
    std::unique_ptr<app::LibraryModel> library_;
    std::shared_ptr<storage::Keychain> keychain_;
    std::unique_ptr<delivery::DeliveryCenter> center_;
};

class DeliveryFixtures : public QObject {
    Q_OBJECT
public:
    // The private bus and its Secret Service; before anything in the process reaches a session bus.
    void start();
    Q_INVOKABLE DeliveryFixture* create();
    void clear() { current_.reset(); }

private:
    // One Secret Service for the whole run; each fixture keeps its items under a service of its own.
    bool started_ = false;
    QString startProblem_;
    testsupport::SecretServiceDaemon secrets_;
    std::unique_ptr<DeliveryFixture> current_;
};
