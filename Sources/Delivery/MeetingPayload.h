#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>
#include <functional>
#include <optional>

namespace storage {
struct MeetingDocument;
struct ActionItem;
struct Decision;
struct Contact;
} // namespace storage

namespace delivery {

// The delivered form of a meeting (schema "veskara.meeting.v1"): the webhook body and the source
// of the Slack, Teams and Notion bodies. Plain values; any thread.
struct MeetingPayload {
    enum class Event { meetingSummarized, test };
    static QString eventText(Event event);
    static std::optional<Event> eventFromText(const QString& text);

    struct Person {
        QString name;
        std::optional<QString> email;
        std::optional<QString> company;
        std::optional<QString> role;
        bool isSelf = false;
        bool operator==(const Person&) const = default;
    };
    struct Task {
        QString text;
        std::optional<QString> assignee;
        std::optional<QString> due; // "yyyy-MM-dd"
        bool done = false;
        bool operator==(const Task&) const = default;
    };
    struct Decision {
        QString text;
        std::optional<QString> by;
        bool operator==(const Decision&) const = default;
    };
    struct Line {
        QString speaker;
        double start = 0;
        double end = 0;
        QString text;
        bool operator==(const Line&) const = default;
    };
    struct Attachment {
        QString name;
        qint64 size = 0;
        std::optional<QString> type;
        std::optional<QUrl> url;
        std::optional<QDateTime> expiresAt;
        std::optional<QString> problem;
        bool operator==(const Attachment&) const = default;
    };
    struct Meeting {
        QUuid id;
        QString title;
        QDateTime startedAt;
        std::optional<QDateTime> endedAt;
        std::optional<qint64> durationMinutes;
        QStringList languages;
        std::optional<QString> area;
        std::optional<QString> project;
        QStringList tags;
        std::optional<QString> templateName; // key "template"
        QList<Person> participants;
        QString summaryMarkdown;
        std::optional<QString> brief;
        QList<Decision> decisions;
        QStringList openQuestions;
        QList<Task> tasks;
        std::optional<QList<Line>> transcript;
        std::optional<QString> notes;
        std::optional<QList<Attachment>> attachments;
        bool operator==(const Meeting&) const = default;
    };

    static inline const QString schemaName = QStringLiteral("veskara.meeting.v1");

    QString schema = schemaName;
    Event event = Event::meetingSummarized;
    QUuid deliveryId;
    QDateTime sentAt;
    QString app;
    Meeting meeting;
    std::optional<QString> footer;
    std::optional<QString> footerURL;

    MeetingPayload() = default;
    // Applies the footer rule: "Erstellt mit veskara_" and the homepage when the share footer is on.
    MeetingPayload(Event event, const QUuid& deliveryId, const QDateTime& sentAt, const QString& app,
                   Meeting meeting);

    // Compact JSON, keys sorted, plain slashes, whole-second UTC dates, absent values left out.
    QByteArray encoded() const;
    // Reads what encoded() writes; throws support::Error on anything else.
    static MeetingPayload decode(const QByteArray& bytes);

    // name (size), linked by `link`; else with " – " and the problem when there is one.
    static QString attachmentLine(const Attachment& attachment,
                                  const std::function<QString(const QString& label, const QUrl& url)>& link);
    // The platform's file-size text in decimal units ("245 KB").
    static QString sizeText(qint64 bytes);

    // From a stored meeting. Cannot fail.
    static MeetingPayload make(const storage::MeetingDocument& document, const QList<storage::ActionItem>& tasks,
                               const QList<storage::Decision>& decisions, const QList<storage::Contact>& contacts,
                               const std::optional<QString>& templateName, bool includeTranscript, Event event,
                               const QUuid& deliveryId, const QString& app, const QDateTime& now);
    // The fixed German example that "Test senden" delivers.
    static MeetingPayload sample(const QUuid& deliveryId, const QString& app, bool includeTranscript,
                                 const QDateTime& now);

    bool operator==(const MeetingPayload&) const = default;
};

} // namespace delivery
