#pragma once

#include "App/Sources/Attachments/AttachmentServices.h"
#include "App/Sources/Attachments/MeetingAttachments.h"
#include "App/Sources/Attachments/MeetingChats.h"
#include "KeltoUI/MeetingPanels/FollowUpMailSheetState.h"
#include "Sql/Record.h"
#include "ChatService.h"
#include "DisclosureStates.h"
#include "TestSupport.h"
#include "ZenthAccess/HttpTransport.h"

#include <QAccessible>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QTemporaryDir>

// What the chat view's Qt Quick tests drive: the application's chat store over a library in
// memory, answered by the chat-completions stand-in; with `client` false no AI client is there.
// Beside it the application's attachments over the same library, for the attachments row.
class ChatKit : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool client MEMBER client_)
public:
    ChatKit() {
        QString error;
        if (!service_.start(&error)) qFatal("%s", qPrintable(error));
        chats_ = std::make_unique<attachments::MeetingChats>(
            database_,
            attachments::MeetingChats::Settings{
                [this]() -> std::optional<intelligence::OpenRouterClient> {
                    if (!client_) return std::nullopt;
                    return intelligence::OpenRouterClient("sk-or-test", transport_.sender(), service_.endpoint());
                },
                [] { return QStringLiteral("openai/gpt-6-luna"); }, [] { return true; }},
            &clock_);
        attachments_ = std::make_unique<attachments::MeetingAttachments>(database_, root_.path(), nullptr, &clock_);
        attachments::AttachmentServices::install({attachments_.get(), chats_.get(), nullptr, {}, {}});
    }
    ~ChatKit() override { attachments::AttachmentServices::install({}); }

    // The next answer waits until release().
    Q_INVOKABLE void holdNext() {
        service_.script(QJsonArray{QJsonObject{{"content", "Gehaltene Antwort"}, {"hold", "before"}}});
    }
    Q_INVOKABLE bool held() { return service_.held() == 1; }
    Q_INVOKABLE void release() { service_.release(); }
    Q_INVOKABLE int requests() { return int(service_.log().size()); }
    // A meeting of its own; its id.
    Q_INVOKABLE QString addMeeting() {
        storage::Meeting meeting;
        meeting.id = QUuid::createUuid();
        meeting.title = QStringLiteral("Planung");
        meeting.startedAt = clock_.now();
        meeting.status = storage::Meeting::Status::finished;
        database_->writer().write([&](sql::Connection& db) { sql::insert(db, meeting); });
        return meeting.id.toString(QUuid::WithoutBraces);
    }
    // `count` attachment records with long names, as if attached.
    Q_INVOKABLE void attach(const QString& meetingId, int count) {
        for (int n = 0; n < count; ++n) {
            storage::Attachment record;
            record.id = QUuid::createUuid();
            record.meetingId = QUuid(meetingId);
            record.fileName = QStringLiteral("Quartalsbericht Vertrieb Region Süd %1 – endgültige Fassung.pdf").arg(n + 1);
            record.addedAt = clock_.now().addSecs(n);
            record.size = 2'000'000;
            database_->save(record);
        }
    }
    // Files the limits refuse, so that the meeting's row shows why.
    Q_INVOKABLE void refuse(const QString& meetingId, const QStringList& names) {
        QStringList paths;
        for (const QString& name : names) {
            const QString path = root_.filePath(QStringLiteral("Quelle-") + name);
            testsupport::writeFile(path, "x");
            paths << path;
        }
        attachments_->add(paths, QUuid(meetingId));
    }
    // A follow-up mail whose writer answers at once with the draft it was made with.
    Q_INVOKABLE keltoui::FollowUpMailSheetState* followUpMail() {
        using Mail = keltoui::FollowUpMailSheetState;
        const Mail::Draft draft{{QStringLiteral("anna@example.org")}, QStringLiteral("Follow-up: Planung"),
                                QStringLiteral("Hallo Anna,\n\ndanke.")};
        return new Mail(
            draft, QStringLiteral("Knapp."), QStringLiteral("Freundlich und knapp"),
            [draft](const QString&, std::function<void(std::optional<Mail::Draft>)> done) { done(draft); },
            [](const QString&) {}, [](const Mail::Draft&) { return std::optional<QUrl>(); }, this);
    }
    Q_INVOKABLE QStringList disclosureStates(QObject* item) const { return testsupport::disclosureStates(item); }
    Q_INVOKABLE void reset() {
        service_.reset();
        chats_->clear(attachments::MeetingChats::Scope::all());
        client_ = true;
    }

private:
    testsupport::ChatService service_;
    support::ManualClock clock_;
    zenthaccess::NetworkTransport transport_{clock_};
    std::shared_ptr<storage::AppDatabase> database_ = storage::AppDatabase::inMemory();
    std::unique_ptr<attachments::MeetingChats> chats_;
    QTemporaryDir root_;
    std::unique_ptr<attachments::MeetingAttachments> attachments_;
    bool client_ = true;
};
