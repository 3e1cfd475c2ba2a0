#include "HttpTransport.h"

#include "Support/PeerText.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkInformation>
#include <QNetworkRequest>
#include <QPointer>
#include <algorithm>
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

void RequestCancel::cancel() {
    if (cancelled_) return;
    cancelled_ = true;
    const auto running = std::exchange(running_, {});
    for (const auto& reply : running)
        if (reply) reply->abort();
}

NetworkTransport::NetworkTransport(support::Clock& clock, QObject* parent)
    : QObject(parent), clock_(clock), manager_(new QNetworkAccessManager(this)) {}

NetworkTransport::~NetworkTransport() = default;

NetworkTransport& NetworkTransport::shared() {
    static NetworkTransport* transport = [] {
        auto* made = new NetworkTransport(support::Clock::system());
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

bool NetworkTransport::carriesSecret(const HttpRequest& request) {
    // A body may hold a sign-in code, a token or a signed message; a header not on this list may
    // be a credential or a signature (Authorization, x-sig, x-ts, a presigned upload's headers).
    static const QByteArray plain[] = {"accept", "accept-language", "content-type", "content-length",
                                       "user-agent", "prefer", "x-title"};
    if (request.body || request.method != "GET") return true;
    for (const auto& [name, value] : request.headers) {
        const QByteArray lower = name.toLower();
        if (std::find(std::begin(plain), std::end(plain), lower) == std::end(plain)) return true;
    }
    return false;
}

bool NetworkTransport::redirectAllowed(const QUrl& from, const QUrl& to, bool authorized) {
    // Never from https to anything less.
    if (from.scheme() == QLatin1String("https") && to.scheme() != QLatin1String("https")) return false;
    if (!authorized) return true;
    const auto port = [](const QUrl& url) {
        return url.port(url.scheme() == QLatin1String("https") ? 443 : 80);
    };
    return from.scheme() == to.scheme() && from.host() == to.host() && port(from) == port(to);
}

void NetworkTransport::run(const HttpRequest& request, QIODevice* bodyDevice, TransportCallback done) {
    // Lets a failure tell "no network" (offline) from "service not reachable"; without a backend
    // every failure counts as not reachable. Loaded with the first request, not with the start:
    // the window's first frame waits for no plugin.
    static const bool reachability =
        QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    Q_UNUSED(reachability);
    if (request.cancel && request.cancel->isCancelled()) {
        delete bodyDevice;
        post([done] { done(TransportFailure{QNetworkReply::OperationCanceledError}); });
        return;
    }
    // A value with a line break would end its header and start one the peer chose.
    for (const auto& [name, value] : request.headers) {
        if (!support::isSafeHeaderValue(name) || !support::isSafeHeaderValue(value)) {
            delete bodyDevice;
            post([done] { done(TransportFailure{QNetworkReply::ProtocolInvalidOperationError}); });
            return;
        }
    }
    QNetworkRequest qrequest(request.url);
    qrequest.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    qrequest.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    qrequest.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    qrequest.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    // Our own clock runs the time-out (it counts idle time, as Qt's would, but testably).
    qrequest.setTransferTimeout(0);
    for (const auto& [name, value] : request.headers)
        qrequest.setRawHeader(name, value);
    // Qt would take every header along to wherever a redirect points; the credential must not leave
    // the origin it was meant for.
    qrequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                          request.followRedirects ? QNetworkRequest::UserVerifiedRedirectPolicy
                                                  : QNetworkRequest::ManualRedirectPolicy);

    QNetworkReply* reply = nullptr;
    if (bodyDevice)
        reply = manager_->sendCustomRequest(qrequest, request.method, bodyDevice);
    else if (request.body)
        reply = manager_->sendCustomRequest(qrequest, request.method, *request.body);
    else
        reply = manager_->sendCustomRequest(qrequest, request.method);
    if (bodyDevice) bodyDevice->setParent(reply);
    if (request.cancel) {
        auto& running = request.cancel->running_;
        running.removeIf([](const QPointer<QNetworkReply>& entry) { return entry.isNull(); });
        running.append(reply);
    }
    auto followed = std::make_shared<int>(0);
    connect(reply, &QNetworkReply::redirected, this,
            [reply, followed, from = request.url,
             authorized = carriesSecret(request) || bodyDevice](const QUrl& to) {
                if (redirectAllowed(from, to, authorized)) {
                    ++*followed;
                    emit reply->redirectAllowed();
                } else {
                    reply->abort();
                }
            });

    // The time-out in force; replacing the handle cancels the one before.
    struct Watch {
        std::unique_ptr<support::TimerHandle> timer;
        std::unique_ptr<support::TimerHandle> deadline;
        bool timedOut = false;
        bool tooLarge = false;
        bool cut = false;
        // The answer taken out of Qt's buffer as it comes.
        QByteArray body;
        qint64 sent = 0;
        qint64 received = 0;
    };
    auto watch = std::make_shared<Watch>();
    const std::weak_ptr<Watch> weakWatch = watch;
    auto restart = [this, reply, weakWatch, timeout = request.timeout] {
        const auto current = weakWatch.lock();
        if (!current) return;
        current->timer = clock_.schedule(timeout, reply, [reply, weakWatch] {
            if (const auto fired = weakWatch.lock()) fired->timedOut = true;
            reply->abort();
        });
    };
    restart();
    if (request.totalTimeout) {
        watch->deadline = clock_.schedule(*request.totalTimeout, reply, [reply, weakWatch] {
            if (const auto fired = weakWatch.lock()) fired->timedOut = true;
            reply->abort();
        });
    }
    // Qt's network thread hands over no more than a buffer's worth until it is read; the answer is
    // taken out as it comes and counted, so an endless one never piles up in memory.
    const qint64 limit = std::max<qint64>(request.maxAnswerBytes, 0);
    reply->setReadBufferSize(std::min<qint64>(limit + 1, 1 << 20));
    auto refuse = [reply, weakWatch, cut = request.statusIsTheAnswer] {
        if (const auto current = weakWatch.lock()) (cut ? current->cut : current->tooLarge) = true;
        reply->abort();
    };
    connect(reply, &QNetworkReply::metaDataChanged, this, [reply, limit, refuse] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > limit) refuse();
    });
    // Only bytes that moved since the last report count: a repeated report is no progress.
    auto moved = [this, watch, restart](qint64 sent, qint64 received) {
        if (watch->timedOut || (sent <= watch->sent && received <= watch->received)) return;
        watch->sent = std::max(sent, watch->sent);
        watch->received = std::max(received, watch->received);
        restart();
        emit dataMoved(watch->sent, watch->received);
    };
    connect(reply, &QNetworkReply::uploadProgress, this,
            [moved, watch](qint64 sent, qint64) { moved(sent, watch->received); });
    connect(reply, &QNetworkReply::downloadProgress, this,
            [moved, watch](qint64 received, qint64) { moved(watch->sent, received); });
    // Qt reports progress at most every 100 ms and drops the reports in between; what was taken
    // out counts every part that came in.
    connect(reply, &QIODevice::readyRead, this, [moved, watch, reply, limit, refuse] {
        if (watch->tooLarge || watch->cut) return;
        watch->body += reply->readAll();
        if (watch->body.size() > limit) {
            watch->body.truncate(limit);
            return refuse();
        }
        moved(watch->sent, watch->body.size());
    });
    connect(reply, &QNetworkReply::finished, this,
            [reply, watch, limit, followed, statusIsTheAnswer = request.statusIsTheAnswer, done = std::move(done)] {
        watch->timer.reset();
        watch->deadline.reset();
        const bool timedOut = watch->timedOut;
        reply->deleteLater();
        if (!watch->tooLarge && !watch->cut && !timedOut && reply->isOpen()) watch->body += reply->readAll();
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (statusIsTheAnswer && status.isValid() &&
            (watch->cut || (status.toInt() >= 200 && status.toInt() < 300))) {
            if (watch->body.size() > limit) watch->body.truncate(limit);
            done(HttpAnswer{std::move(watch->body), status.toInt()});
            return;
        }
        if (watch->tooLarge || watch->body.size() > limit) {
            done(TransportFailure{QNetworkReply::UnknownContentError, false, false, true});
            return;
        }
        // Redirects followed and still no final answer: Qt gave up on a loop (and reports no error).
        const int code = status.toInt();
        if (*followed > 0 && status.isValid() && (code < 200 || (code >= 300 && code < 400))) {
            done(TransportFailure{QNetworkReply::TooManyRedirectsError});
            return;
        }
        const auto error = reply->error();
        // An HTTP refusal is an answer, not a transport failure. Below 400 an error means that the
        // body did not arrive whole (the connection broke, Qt's guard against packed bombs).
        const bool refusal = status.toInt() >= 400 && error != QNetworkReply::OperationCanceledError;
        if (!timedOut && status.isValid() && (error == QNetworkReply::NoError || refusal)) {
            done(HttpAnswer{std::move(watch->body), status.toInt()});
            return;
        }
        if (!timedOut && error == QNetworkReply::NoError) {
            done(HttpAnswer{std::move(watch->body), 0});
            return;
        }
        const auto* info = QNetworkInformation::instance();
        const bool noNetwork =
            info && info->reachability() == QNetworkInformation::Reachability::Disconnected;
        done(TransportFailure{timedOut ? QNetworkReply::TimeoutError : error, timedOut, noNetwork});
    });
}

} // namespace zenthaccess
