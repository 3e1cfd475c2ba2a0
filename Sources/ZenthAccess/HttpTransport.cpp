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
    Hop hop{request.url, carriesSecret(request) || bodyDevice != nullptr, 0, std::nullopt};
    if (request.totalTimeout)
        hop.deadline = clock_.now().addMSecs(request.totalTimeout->count());
    run(request, bodyDevice, std::move(done), std::move(hop));
}

void NetworkTransport::run(const HttpRequest& request, QIODevice* bodyDevice, TransportCallback done, Hop hop) {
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
    // Redirects are followed here, hop by hop, not by Qt: Qt would take every header along to
    // wherever one points, and Qt 6.4's network thread can spin for good once it has followed a
    // loop, stalling every later request.
    qrequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);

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
    if (hop.deadline) {
        const auto left = std::chrono::milliseconds(std::max<qint64>(clock_.now().msecsTo(*hop.deadline), 0));
        watch->deadline = clock_.schedule(left, reply, [reply, weakWatch] {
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
            [this, reply, watch, limit, request, bodyDevice, hop, statusIsTheAnswer = request.statusIsTheAnswer,
             done = std::move(done)]() mutable {
        watch->timer.reset();
        watch->deadline.reset();
        const bool timedOut = watch->timedOut;
        reply->deleteLater();
        if (!timedOut && !watch->tooLarge && !watch->cut && request.followRedirects &&
            follow(reply, request, bodyDevice, done, hop))
            return;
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

bool NetworkTransport::follow(QNetworkReply* reply, const HttpRequest& request, QIODevice* bodyDevice,
                              TransportCallback& done, const Hop& hop) {
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 301 && status != 302 && status != 303 && status != 307 && status != 308)
        return false;
    const QByteArray location = reply->rawHeader("Location");
    if (location.isEmpty())
        return false;
    const QUrl target = reply->url().resolved(QUrl::fromEncoded(location));
    if (!target.isValid() || !redirectAllowed(hop.origin, target, hop.authorized)) {
        post([done] { done(TransportFailure{QNetworkReply::OperationCanceledError}); });
        return true;
    }
    if (hop.followed >= maxRedirects) {
        post([done] { done(TransportFailure{QNetworkReply::TooManyRedirectsError}); });
        return true;
    }
    HttpRequest next = request;
    next.url = target;
    QIODevice* nextBody = nullptr;
    // As browsers do: a 303, or a 301/302 after a POST, asks again with GET and no body.
    if (status == 303 || ((status == 301 || status == 302) && request.method == "POST")) {
        next.method = "GET";
        next.body.reset();
        next.headers.removeIf([](const auto& header) {
            return header.first.compare("Content-Type", Qt::CaseInsensitive) == 0 ||
                   header.first.compare("Content-Length", Qt::CaseInsensitive) == 0;
        });
    } else if (bodyDevice) {
        // The body is sent again from its start: a file is opened anew.
        const auto* file = qobject_cast<QFile*>(bodyDevice);
        auto* again = file ? new QFile(file->fileName()) : nullptr;
        if (!again || !again->open(QIODevice::ReadOnly)) {
            delete again;
            post([done] { done(TransportFailure{QNetworkReply::ContentNotFoundError}); });
            return true;
        }
        nextBody = again;
    }
    Hop after = hop;
    ++after.followed;
    run(next, nextBody, std::move(done), std::move(after));
    return true;
}

} // namespace zenthaccess
