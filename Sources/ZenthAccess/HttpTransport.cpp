#include "HttpTransport.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkInformation>
#include <QNetworkRequest>
#include <QPointer>
#include <memory>

namespace zenthaccess {

void HttpRequest::setHeader(const QByteArray& name, const QByteArray& value) {
    headers.removeIf([&](const auto& entry) { return entry.first.compare(name, Qt::CaseInsensitive) == 0; });
    headers.append({name, value});
}

void HttpRequest::setHeaders(const HeaderList& list) {
    for (const auto& [name, value] : list)
        setHeader(name, value);
}

std::optional<QByteArray> HttpRequest::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    }
    return std::nullopt;
}

NetworkTransport::NetworkTransport(support::Clock& clock, QObject* parent)
    : QObject(parent), clock_(clock), manager_(new QNetworkAccessManager(this)) {}

NetworkTransport::~NetworkTransport() = default;

NetworkTransport& NetworkTransport::shared() {
    static NetworkTransport* transport = [] {
        auto* made = new NetworkTransport(support::Clock::system());
        // Lets a failure tell "no network" (offline) from "service not reachable"; without a
        // backend every failure counts as not reachable.
        QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
        made->moveToThread(QCoreApplication::instance()->thread());
        return made;
    }();
    return *transport;
}

SendFunction NetworkTransport::sender() {
    QPointer<NetworkTransport> self(this);
    return [self](const HttpRequest& request, TransportCallback done) {
        if (!self) {
            post([done] { done(TransportFailure{QNetworkReply::OperationCanceledError}); });
            return;
        }
        self->send(request, std::move(done));
    };
}

UploadFunction NetworkTransport::uploader() {
    QPointer<NetworkTransport> self(this);
    return [self](const HttpRequest& request, const QString& filePath, TransportCallback done) {
        if (!self) {
            post([done] { done(TransportFailure{QNetworkReply::OperationCanceledError}); });
            return;
        }
        self->upload(request, filePath, std::move(done));
    };
}

void NetworkTransport::send(const HttpRequest& request, TransportCallback done) {
    run(request, nullptr, std::move(done));
}

void NetworkTransport::upload(const HttpRequest& request, const QString& filePath, TransportCallback done) {
    auto* file = new QFile(filePath);
    if (!file->open(QIODevice::ReadOnly)) {
        delete file;
        post([done] { done(TransportFailure{QNetworkReply::ContentNotFoundError}); });
        return;
    }
    HttpRequest sized = request;
    if (!sized.header("Content-Length")) sized.setHeader("Content-Length", QByteArray::number(file->size()));
    run(sized, file, std::move(done));
}

void NetworkTransport::run(const HttpRequest& request, QIODevice* bodyDevice, TransportCallback done) {
    QNetworkRequest qrequest(request.url);
    qrequest.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    qrequest.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    qrequest.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    qrequest.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    // Our own clock runs the time-out.
    qrequest.setTransferTimeout(0);
    for (const auto& [name, value] : request.headers)
        qrequest.setRawHeader(name, value);

    QNetworkReply* reply = nullptr;
    if (bodyDevice)
        reply = manager_->sendCustomRequest(qrequest, request.method, bodyDevice);
    else if (request.body)
        reply = manager_->sendCustomRequest(qrequest, request.method, *request.body);
    else
        reply = manager_->sendCustomRequest(qrequest, request.method);
    if (bodyDevice) bodyDevice->setParent(reply);

    auto timedOut = std::make_shared<bool>(false);
    std::shared_ptr<support::TimerHandle> timer = clock_.schedule(request.timeout, reply, [reply, timedOut] {
        *timedOut = true;
        reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [reply, timedOut, timer, done = std::move(done)] {
        timer->cancel();
        reply->deleteLater();
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const auto error = reply->error();
        // An HTTP refusal is an answer, not a transport failure.
        if (!*timedOut && status.isValid() && error != QNetworkReply::OperationCanceledError) {
            done(HttpAnswer{reply->readAll(), status.toInt()});
            return;
        }
        if (!*timedOut && error == QNetworkReply::NoError) {
            done(HttpAnswer{reply->readAll(), 0});
            return;
        }
        const auto* info = QNetworkInformation::instance();
        const bool noNetwork =
            info && info->reachability() == QNetworkInformation::Reachability::Disconnected;
        done(TransportFailure{*timedOut ? QNetworkReply::TimeoutError : error, *timedOut, noNetwork});
    });
}

} // namespace zenthaccess
