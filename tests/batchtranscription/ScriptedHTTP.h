#pragma once

#include "BatchTranscription/HTTPClient.h"

#include <QList>
#include <functional>

namespace batchtest {

// An HTTP client that answers from a function in the test, from the event loop, and records every
// request it got.
class ScriptedHTTP : public batchtranscription::HTTPClient {
public:
    struct Sent {
        zenthaccess::HttpRequest request;
        std::optional<QString> file;
        QByteArray fileBytes; // what the file held when it was sent
    };
    using Answer = std::function<zenthaccess::TransportOutcome(const Sent&)>;

    explicit ScriptedHTTP(Answer answer) : answer_(std::move(answer)) {}

    void data(const zenthaccess::HttpRequest& request, batchtranscription::HTTPReply reply) override {
        handle({request, std::nullopt, {}}, std::move(reply));
    }
    void upload(const zenthaccess::HttpRequest& request, const QString& file,
                batchtranscription::HTTPReply reply) override;

    QList<Sent> sent;
    // "METHOD path" of every request, in order.
    QStringList lines() const;

private:
    void handle(Sent sent, batchtranscription::HTTPReply reply);
    Answer answer_;
};

zenthaccess::TransportOutcome json(int status, const QByteArray& body);

} // namespace batchtest
