#pragma once

#include "MeetingPayload.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <optional>
#include <variant>

namespace delivery {

// A resolved Notion page, or a database's data source (each meeting becomes a row).
struct NotionDestination {
    QString id;
    bool isDataSource = false;
    std::optional<QString> titleProperty;
    QString name;
    bool operator==(const NotionDestination&) const = default;
};

// One place finished meetings go to. Addresses, secrets and tokens live only in the secret store,
// under the account names below.
struct DeliveryTarget {
    enum class Kind { webhook, slack, notion, teams };
    enum class Service { zapier, make, n8n, custom };
    struct Contents {
        bool summary = true;
        bool decisions = true;
        bool tasks = true;
        bool openQuestions = true;
        static Contents all() { return {}; }
        bool operator==(const Contents&) const = default;
    };

    QUuid id;
    Kind kind = Kind::webhook;
    Service service = Service::custom;
    QString name;
    QString host;
    bool enabled = true;
    bool includeTranscript = false;
    QList<QUuid> templateIds;
    QDateTime createdAt;
    std::optional<NotionDestination> notion;
    QList<QUuid> scopeIds;
    Contents contents;
    bool includeNotes = false;
    bool includeAttachments = false;

    static QString kindText(Kind kind);
    static std::optional<Kind> kindFromText(const QString& text);
    static QString serviceText(Service service);
    static std::optional<Service> serviceFromText(const QString& text);

    bool accepts(const std::optional<QUuid>& templateId, const QList<QUuid>& chain) const;
    bool accepts(const std::optional<QUuid>& templateId) const;
    MeetingPayload trimmed(MeetingPayload payload) const;

    QString urlAccount() const;
    QString secretAccount() const;
    QString tokenAccount() const;

    bool operator==(const DeliveryTarget&) const = default;
};

// One send of one meeting (or one test) to one target.
struct Delivery {
    enum class Status { waiting, sent, failed };
    static QString statusText(Status status);
    static std::optional<Status> statusFromText(const QString& text);

    QUuid id;
    QUuid targetId;
    QString targetName;
    std::optional<QUuid> meetingId;
    MeetingPayload::Event event = MeetingPayload::Event::meetingSummarized;
    QDateTime createdAt;
    int attempts = 0;
    Status status = Status::waiting;
    std::optional<QDateTime> nextAttemptAt;
    std::optional<QDateTime> lastAttemptAt;
    std::optional<int> statusCode;
    std::optional<QString> problem;

    bool finished() const { return status != Status::waiting; }
    bool operator==(const Delivery&) const = default;
};

// "delivery.json": the targets and the queue and history of deliveries, newest first.
// Keeps every waiting delivery and the 50 newest finished ones (the list is newest first).
void trimDeliveries(QList<Delivery>& deliveries);

struct DeliveryFile {
    static constexpr int currentVersion = 1;
    // Far above any real queue; a larger file is set aside and only its records are read, one at a
    // time.
    static constexpr qint64 maxFileBytes = 16ll << 20;

    int version = currentVersion;
    QList<DeliveryTarget> targets;
    QList<Delivery> deliveries;

    DeliveryFile() = default;
    DeliveryFile(QList<DeliveryTarget> targets, QList<Delivery> deliveries)
        : targets(std::move(targets)), deliveries(std::move(deliveries)) {}

    // Never fails: a missing or unreadable file gives the empty value. A file that exists but
    // cannot be read is kept beside it as "delivery.json.unreadable-<time>" first, so that the
    // next save does not wipe what someone might still recover; so is a link (never read or
    // written through) and a file over `maxFileBytes`. Of the latter every record that can still
    // be read is kept (over-long names cut), and `loss` gets a German text saying what was lost.
    static DeliveryFile load(const QString& path, QString* loss = nullptr);
    // Pretty JSON, sorted keys, through a locked 0600 temporary file renamed into place. Throws
    // support::Error.
    void save(const QString& path) const;
    // Keeps every waiting delivery and the 50 newest finished ones.
    void trim();

    QByteArray encoded() const;
    // Nothing when the bytes are not a whole, valid file.
    static std::optional<DeliveryFile> decode(const QByteArray& bytes);

    bool operator==(const DeliveryFile&) const = default;
};

// The address rules of targets: https, or http to this machine; Slack and Teams on their hosts.
namespace DeliveryURL {

enum class Problem { empty, invalid, notHTTPS };
using Check = std::variant<QUrl, Problem>;

inline constexpr char slackHost[] = "hooks.slack.com";

Check validate(const QString& text);
Check validateSlack(const QString& text);
Check validateTeams(const QString& text);
Check validate(const QString& text, DeliveryTarget::Kind kind);
bool isLoopbackHost(const QString& host);

} // namespace DeliveryURL

} // namespace delivery
