#include "HTTPClient.h"

#include <QStringDecoder>

namespace batchtranscription {

QString HTTPClient::errorMessage(const QByteArray& body) {
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    const QString text = decoder(body.left(500));
    return decoder.hasError() ? QString() : text;
}

BatchFailure HTTPClient::failure(const zenthaccess::HttpRequest& request,
                                 const zenthaccess::TransportFailure& failure) {
    if (request.cancel && request.cancel->isCancelled() &&
        failure.code == QNetworkReply::OperationCanceledError)
        return Cancelled{};
    return failure;
}

void HTTPClient::checked(const zenthaccess::HttpRequest& request, BatchProvider provider,
                         const std::optional<QString>& file, CheckedReply reply) {
    auto answered = [request, provider, reply = std::move(reply)](zenthaccess::TransportOutcome outcome) {
        if (!outcome.ok()) {
            reply(failure(request, outcome.problem()));
            return;
        }
        const zenthaccess::HttpAnswer& answer = outcome.value();
        if (answer.status >= 200 && answer.status <= 299)
            reply(answer.data);
        else
            reply(BatchFailure(BatchError::http(provider, answer.status, errorMessage(answer.data))));
    };
    if (file)
        upload(request, *file, std::move(answered));
    else
        data(request, std::move(answered));
}

URLSessionHTTPClient::URLSessionHTTPClient()
    : URLSessionHTTPClient(zenthaccess::NetworkTransport::shared()) {}

URLSessionHTTPClient::URLSessionHTTPClient(zenthaccess::NetworkTransport& transport)
    : send_(transport.sender()), upload_(transport.uploader()) {}

zenthaccess::HttpRequest URLSessionHTTPClient::limited(zenthaccess::HttpRequest request) const {
    if (!request.totalTimeout || *request.totalTimeout > totalTimeout) request.totalTimeout = totalTimeout;
    return request;
}

void URLSessionHTTPClient::data(const zenthaccess::HttpRequest& request, HTTPReply reply) {
    send_(limited(request), std::move(reply));
}

void URLSessionHTTPClient::upload(const zenthaccess::HttpRequest& request, const QString& file,
                                  HTTPReply reply) {
    upload_(limited(request), file, std::move(reply));
}

} // namespace batchtranscription
