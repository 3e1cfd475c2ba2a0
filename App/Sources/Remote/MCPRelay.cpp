/*
 * Holds one outgoing WebSocket to a relay server, reads request frames from it, passes their
 * bodies to a handler and sends the replies back under the same id. Control runs from connecting
 * through preparing the request and opening the socket into a loop of receive, answer on a pool
 * thread, send, receive again. A connection ends either in a timed retry or in a stop that needs a
 * new start. A generation counter, raised at each connect and each end, ties callbacks to their
 * connection, so late ones drop out instead of touching its successor.
 */
#include "MCPRelay.h"

#include "Support/PeerText.h"
#include "Support/SortedJson.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QThreadPool>
#include <algorithm>

namespace app {

namespace {

using livetranscription::SocketError;
using livetranscription::SocketMessage;
using livetranscription::SocketReceived;

QString relayText(const char* text) {
    return QCoreApplication::translate("MCPRelay", text);
}

// `path` below the base path, with exactly one "/" between them.
QUrl below(const QUrl& base, const QString& path) {
    QUrl url = base;
    // Trailing slashes go first: a base path of "/api//" becomes "/api" and then "/api/mcp", and
    // an empty one gives "/mcp".
    QString basePath = base.path();
    while (basePath.endsWith(QLatin1Char('/')))
        basePath.chop(1);
    url.setPath(basePath + QLatin1Char('/') + path);
    return url;
}

// A JSON text whose top level is an object or an array.
std::optional<QJsonValue> readStructured(const QByteArray& text) {
    // Broken text and a bare scalar such as 42 both come back as nullopt, so callers cannot tell
    // them apart.
    if (!support::SortedJson::wellFormed(text)) return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError) return std::nullopt;
    if (document.isObject()) return QJsonValue(document.object());
    if (document.isArray()) return QJsonValue(document.array());
    return std::nullopt;
}

// The JSON-RPC reply for a body that is no object or array. Its id is null because no call id
// could be read from such a body; the frame's own id travels outside it.
QJsonObject parseErrorBody() {
    return QJsonObject{{QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
                       {QStringLiteral("id"), QJsonValue::Null},
                       {QStringLiteral("error"), QJsonObject{{QStringLiteral("code"), -32700},
                                                             {QStringLiteral("message"), QStringLiteral("Parse error")}}}};
}

// Negative values count as zero and fractions below a millisecond are cut: 0.25 gives 250 ms, -3
// gives 0.
std::chrono::milliseconds seconds(double value) {
    return std::chrono::milliseconds(static_cast<qint64>(std::max(0.0, value) * 1000.0));
}

const QByteArray pingFrame = QByteArrayLiteral("{\"type\":\"ping\"}");

} // namespace

MCPRelay::MCPRelay(QUrl url, std::shared_ptr<const livetranscription::TranscriptionSocketFactory> sockets,
                   RequestPreparation prepare, Handler handler, support::Clock& clock, QObject* parent)
    : QObject(parent), url_(std::move(url)), sockets_(std::move(sockets)), prepare_(std::move(prepare)),
      handler_(std::move(handler)), clock_(clock) {}

MCPRelay::~MCPRelay() {
    // The QPointer in pending callbacks is still set while this destructor runs, so the raised
    // generation is what turns away a callback that closing might trigger.
    ++generation_;
    if (socket_) socket_->close(1001);
}

QUrl MCPRelay::relayURL(const QUrl& base) {
    QUrl url = below(base, QStringLiteral("mcp/relay"));
    // Plain http maps to ws; every other scheme, https included, maps to wss.
    url.setScheme(base.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0 ? QStringLiteral("ws")
                                                                                        : QStringLiteral("wss"));
    return url;
}

QUrl MCPRelay::remoteURL(const QUrl& base) {
    return below(base, QStringLiteral("mcp"));
}

QString MCPRelay::preparationProblem() {
    return relayText("Für die Freigabe über das Internet braucht veskara_ ein Konto, das auf diesem Computer "
                     "angemeldet ist.");
}

QString MCPRelay::refusedProblem() {
    return relayText("Der Server hat die Freigabe abgelehnt, weil auf diesem Computer kein aktives Konto gefunden "
                     "wurde.");
}

QString MCPRelay::replacedProblem() {
    return relayText("veskara_ hat sich auf diesem Computer neu verbunden. Schalte die Freigabe aus und wieder ein, "
                     "falls nichts mehr ankommt.");
}

QString MCPRelay::tooLargeProblem() {
    return relayText("Der Server hat eine zu große Nachricht geschickt, neuer Versuch …");
}

QString MCPRelay::silentProblem() {
    return relayText("Der Server antwortet nicht, neuer Versuch …");
}

// Does nothing while running, a pending retry included. After an end without retry running_ is
// false, so this starts afresh from the first delay.
void MCPRelay::start() {
    if (running_) return;
    running_ = true;
    attempt_ = 0;
    connectOnce();
}

void MCPRelay::stop() {
    // Raised before the socket is closed, so neither its last callback nor a late preparation can
    // bring the relay back to life.
    ++generation_;
    running_ = false;
    retryTimer_.reset();
    pingTimer_.reset();
    firstFrameTimer_.reset();
    if (socket_) socket_->close(1001);
    socket_.reset();
    setState(State{});
}

void MCPRelay::connectOnce() {
    const quint64 generation = ++generation_;
    retryTimer_.reset();
    setState(State{State::Kind::connecting, {}, false});
    zenthaccess::HttpRequest request;
    request.url = url_;
    request.timeout = std::chrono::seconds(20);
    QPointer<MCPRelay> self(this);
    prepare_(request, [self, generation](std::optional<zenthaccess::HttpRequest> prepared) {
        // The preparation may answer after a stop or a newer connect; its request is then dropped.
        if (!self || self->generation_ != generation) return;
        if (!prepared) return self->finish(End::fail, preparationProblem());
        self->open(*prepared);
    });
}

void MCPRelay::open(const zenthaccess::HttpRequest& request) {
    socket_ = sockets_->connect(request, this);
    // Opening the socket does not yet count as connected: that takes a first frame, and the timer
    // below forces a retry if none comes.
    delivered_ = false;
    schedulePing();
    firstFrameTimer_ = clock_.schedule(seconds(firstFrameTimeout), this,
                                       [this] { finish(End::retry, silentProblem()); });
    receiveNext();
}

void MCPRelay::receiveNext() {
    const quint64 generation = generation_;
    QPointer<MCPRelay> self(this);
    socket_->receive([self, generation](SocketReceived received) {
        if (!self || self->generation_ != generation) return;
        if (const auto* error = std::get_if<SocketError>(&received)) return self->ended(*error);
        self->received(std::get<SocketMessage>(received));
    });
}

void MCPRelay::received(const SocketMessage& message) {
    // The first frame proves the connection works. Only here does the retry count return to zero,
    // so a server that accepts but never sends keeps moving towards the later delays.
    if (!delivered_) {
        delivered_ = true;
        firstFrameTimer_.reset();
        attempt_ = 0;
        setState(State{State::Kind::connected, {}, false});
    }
    // Binary frames are read as UTF-8 too; decoding and encoding again replaces invalid bytes
    // before the JSON check.
    const QByteArray frame =
        message.kind == SocketMessage::Kind::text ? message.text.toUtf8() : QString::fromUtf8(message.data).toUtf8();

    // Answered on a worker thread; the next frame is read only once this answer is handed over.
    const quint64 generation = generation_;
    QPointer<MCPRelay> self(this);
    // Copied so that the worker never reaches into this object, which may be destroyed meanwhile.
    // The handler therefore runs on a pool thread and must cope with that.
    const Handler handler = handler_;
    QThreadPool::globalInstance()->start([self, generation, frame, handler] {
        const Note note = [self](const std::optional<QString>& client) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [self, client] { if (self) self->noted(client); }, Qt::QueuedConnection);
        };
        std::optional<QByteArray> response = answer(frame, handler, note);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, generation, response = std::move(response)] {
                // An answer finished after its connection ended is discarded, not sent over the
                // next one.
                if (!self || self->generation_ != generation || !self->socket_) return;
                if (response)
                    self->socket_->send(SocketMessage::fromText(QString::fromUtf8(*response)),
                                        [](std::optional<SocketError>) {});
                // Also reached when the frame called for no answer; without it reading would stop
                // for good.
                self->receiveNext();
            },
            Qt::QueuedConnection);
    });
}

// The order decides: close codes come before refusals. 4002 and a refusal with 401 or 403 end the
// relay, anything else retries; a 503 before any frame, for instance, is reported as unreachable
// and tried again.
void MCPRelay::ended(const SocketError& error) {
    if (error.closeCode == 4002) return finish(End::replaced, replacedProblem());
    if (error.closeCode == 4001) return finish(End::retry, relayText("Vom Server getrennt, neuer Versuch …"));
    if (error.refusal && (error.refusal->status == 401 || error.refusal->status == 403))
        return finish(End::fail, refusedProblem());
    if (error.tooLarge) return finish(End::retry, tooLargeProblem());
    finish(End::retry, delivered_ ? relayText("Verbindung unterbrochen, neuer Versuch …")
                                  : relayText("Server nicht erreichbar, neuer Versuch …"));
}

void MCPRelay::finish(End end, const QString& text) {
    // Keeps the closing socket's own callback from ending the same connection twice.
    ++generation_;
    pingTimer_.reset();
    firstFrameTimer_.reset();
    if (socket_) socket_->close(1001);
    socket_.reset();
    if (end != End::retry) {
        running_ = false;
        setState(State::problem(end == End::replaced ? replacedProblem() : text, true));
        return;
    }
    // The last delay repeats once the list is used up: with three entries, attempts 0, 1, 2, 3
    // take entries 0, 1, 2, 2.
    const double delay = retryDelays.isEmpty() ? 60.0
                                               : retryDelays.at(static_cast<qsizetype>(std::min<qint64>(
                                                     attempt_, retryDelays.size() - 1)));
    ++attempt_;
    setState(State::problem(text, false));
    retryTimer_ = clock_.schedule(seconds(delay), this, [this] {
        if (running_) connectOnce();
    });
}

void MCPRelay::schedulePing() {
    // Each ping schedules the next, until finish or stop resets the timer.
    pingTimer_ = clock_.schedule(seconds(pingInterval), this, [this] {
        if (socket_) socket_->send(SocketMessage::fromText(QString::fromLatin1(pingFrame)), [](auto) {});
        schedulePing();
    });
}

void MCPRelay::setState(const State& state) {
    if (state_ == state) return;
    state_ = state;
    emit stateChanged();
}

void MCPRelay::noted(const std::optional<QString>& client) {
    // A request without a client name clears the name of the one before.
    lastClient_ = client;
    lastRequestAt_ = clock_.now();
    emit lastRequestChanged();
}

// Frames that are not requests with an id yield nullopt and stay unanswered. Every other frame
// gets a response, even when the handler has nothing to say, so the asking side can match it by
// id.
std::optional<QByteArray> MCPRelay::answer(const QByteArray& frame, const Handler& handler, const Note& note) {
    const std::optional<QJsonValue> parsed = readStructured(frame);
    if (!parsed || !parsed->isObject()) return std::nullopt;
    const QJsonObject request = parsed->toObject();
    if (request.value(QStringLiteral("type")) != QJsonValue(QStringLiteral("request")) ||
        !request.contains(QStringLiteral("id")))
        return std::nullopt;

    const QJsonValue client = request.value(QStringLiteral("client"));
    const QJsonValue name = client.toObject().value(QStringLiteral("name"));
    // Shown as the last app that asked: bounded and without direction marks.
    if (note)
        note(client.isObject() && name.isString()
                 ? std::optional(support::withoutBidiControls(name.toString(), maxClientNameLength))
                 : std::nullopt);

    // Stays null if there is no handler, it returns nothing, or its reply is not a JSON object or
    // array.
    QJsonValue body = QJsonValue::Null;
    const QJsonValue message = request.value(QStringLiteral("body"));
    if (message.isObject() || message.isArray()) {
        const std::optional<QByteArray> reply = handler ? handler(support::SortedJson::compact(message)) : std::nullopt;
        if (reply) {
            if (const std::optional<QJsonValue> value = readStructured(*reply)) body = *value;
        }
    } else {
        // A request with id 7 and the body "x" lands here: the handler is not called, and the
        // parse error goes back under id 7.
        body = parseErrorBody();
    }
    return support::SortedJson::compact(QJsonObject{{QStringLiteral("body"), body},
                                                   {QStringLiteral("id"), request.value(QStringLiteral("id"))},
                                                   {QStringLiteral("type"), QStringLiteral("response")}});
}

} // namespace app
