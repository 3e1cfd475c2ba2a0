#pragma once

#include "BatchTranscription/BatchFailure.h"
#include "BatchTranscription/BatchProvider.h"
#include "ZenthAccess/HttpTransport.h"
#include "ZenthAccess/Outcome.h"

#include <QByteArray>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

namespace batchtranscription {

using HTTPReply = std::function<void(zenthaccess::TransportOutcome)>;
using CheckedReply = std::function<void(zenthaccess::Outcome<QByteArray, BatchFailure>)>;

// The seam between the cloud clients and the network, so that a test can stand in for it. Both
// calls reply exactly once, from the event loop of the thread the client lives on, never inside
// the call; a request whose cancel token is used ends with QNetworkReply::OperationCanceledError.
class HTTPClient {
public:
    virtual ~HTTPClient() = default;

    // Sends the request as it is, its own body included.
    virtual void data(const zenthaccess::HttpRequest& request, HTTPReply reply) = 0;
    // Sends the request with the file's bytes as its body, streamed from the file.
    virtual void upload(const zenthaccess::HttpRequest& request, const QString& file, HTTPReply reply) = 0;

    // upload() when a file is given, else data(). The body of an answer from 200 to 299; any other
    // status is BatchError::http with errorMessage() of the body. A transport failure passes on
    // as it is, except that a request given up through its cancel token reports Cancelled.
    void checked(const zenthaccess::HttpRequest& request, BatchProvider provider,
                 const std::optional<QString>& file, CheckedReply reply);

    // The first 500 bytes of an error answer as UTF-8 text; empty when they are not valid UTF-8
    // (a body that is not text, or a cut through a character).
    static QString errorMessage(const QByteArray& body);
    // The failure of a request that did not get an answer.
    static BatchFailure failure(const zenthaccess::HttpRequest& request,
                                const zenthaccess::TransportFailure& failure);
};

// The production client: Qt Network through a NetworkTransport, with neither cache nor cookies.
// A request waits for more data as long as its own `timeout` says, and ends after an hour at the
// latest whatever its data does. Use it on the transport's thread.
class URLSessionHTTPClient : public HTTPClient {
public:
    static constexpr std::chrono::seconds totalTimeout{3600};

    // Through the process's transport (NetworkTransport::shared()).
    URLSessionHTTPClient();
    explicit URLSessionHTTPClient(zenthaccess::NetworkTransport& transport);

    void data(const zenthaccess::HttpRequest& request, HTTPReply reply) override;
    void upload(const zenthaccess::HttpRequest& request, const QString& file, HTTPReply reply) override;

private:
    zenthaccess::HttpRequest limited(zenthaccess::HttpRequest request) const;

    zenthaccess::SendFunction send_;
    zenthaccess::UploadFunction upload_;
};

} // namespace batchtranscription
