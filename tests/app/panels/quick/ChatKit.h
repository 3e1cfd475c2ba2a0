#pragma once

#include "App/Sources/Attachments/AttachmentServices.h"
#include "App/Sources/Attachments/MeetingChats.h"
#include "ChatService.h"
#include "TestSupport.h"
#include "ZenthAccess/HttpTransport.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>

// What the chat view's Qt Quick tests drive: the application's chat store over a library in
// memory, answered by the chat-completions stand-in; with `client` false no AI client is there.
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
        attachments::AttachmentServices::install({nullptr, chats_.get(), nullptr, {}, {}});
    }
    ~ChatKit() override { attachments::AttachmentServices::install({}); }

    // The next answer waits until release().
    Q_INVOKABLE void holdNext() {
        service_.script(QJsonArray{QJsonObject{{"content", "Gehaltene Antwort"}, {"hold", "before"}}});
    }
    Q_INVOKABLE bool held() { return service_.held() == 1; }
    Q_INVOKABLE void release() { service_.release(); }
    Q_INVOKABLE int requests() { return int(service_.log().size()); }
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
    bool client_ = true;
};
