/*
 * Opens WebSocket connections that each run on a network thread of their own while the owner uses
 * them from an event loop. connect() checks the URL, builds a Connection and returns a BeastSocket
 * whose calls are posted to the Connection's io_context, so the queues and state there need no
 * lock. The opening is a chain of resolve, TCP connect, TLS for secure targets and WebSocket
 * upgrade; after it, waiting sends and receives are pumped one of each kind at a time. Results
 * travel back through the Mailbox as queued Qt calls. The worker thread lasts until the owner
 * closes the socket.
 */
#include "BeastSocketFactory.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <deque>
#include <mutex>
#include <thread>

namespace livetranscription {

namespace {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace net = boost::asio;
namespace ssl = net::ssl;
using tcp = net::ip::tcp;
using PlainStream = websocket::stream<beast::tcp_stream>;
using SecureStream = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;
using SendDone = std::function<void(std::optional<SocketError>)>;
using ReceiveDone = std::function<void(SocketReceived)>;

QString describe(const boost::system::error_code& error) {
    return BeastSocketFactory::describe(error);
}

SocketError cancelledError() {
    return SocketError::cancelled(describe(net::error::operation_aborted));
}

// Hands work to the thread of the connection's context while the context lives. The worker
// thread posts through it; the sentinel (a child of the context) closes it when it goes.
class Mailbox {
public:
    // The lock is held across invokeMethod so that the target cannot be destroyed between the
    // check and the call: its destructor has to wait in shut(). Once the mailbox is shut, work is
    // dropped silently and the callbacks inside it are never run.
    void post(std::function<void()> work) {
        std::lock_guard lock(mutex_);
        if (target_) QMetaObject::invokeMethod(target_, std::move(work), Qt::QueuedConnection);
    }
    void open(QObject* target) {
        std::lock_guard lock(mutex_);
        target_ = target;
    }
    void shut() {
        std::lock_guard lock(mutex_);
        target_ = nullptr;
    }

private:
    std::mutex mutex_;
    QObject* target_ = nullptr;
};

// Ties the mailbox to the life of the context. As a child object it is deleted together with its
// parent, and Qt then discards queued calls still addressed to it, so no answer arrives after the
// context is gone.
class Sentinel : public QObject {
public:
    Sentinel(std::shared_ptr<Mailbox> mailbox, QObject* parent)
        : QObject(parent), mailbox_(std::move(mailbox)) {
        mailbox_->open(this);
    }
    // This body runs before the QObject base is torn down, so the worker thread can no longer
    // reach the object once its destruction goes further.
    ~Sentinel() override { mailbox_->shut(); }

private:
    std::shared_ptr<Mailbox> mailbox_;
};

// The URL split into what the network steps need: host and port for resolving, host also for the
// TLS name check, hostHeader and path for the upgrade request.
struct Target {
    bool secure = false;
    std::string host;
    std::string port;
    std::string hostHeader;
    std::string path;
};

// The connection's state; used only on its worker thread (everything reaches it through post).
class Connection : public std::enable_shared_from_this<Connection> {
public:
    // Runs on the caller's thread before the worker starts, which is why it may touch the state
    // directly. Exactly one of the two streams is created, and withStream() relies on that.
    Connection(Target target, zenthaccess::HeaderList headers, std::chrono::milliseconds timeout,
               const QString& extraAuthority, std::shared_ptr<Mailbox> mailbox, QObject* sentinel)
        : target_(std::move(target)), headers_(std::move(headers)), timeout_(timeout),
          guard_(net::make_work_guard(io_)), resolver_(io_), ssl_(ssl::context::tls_client),
          mailbox_(std::move(mailbox)), sentinel_(sentinel) {
        if (target_.secure) {
            // Errors from loading authorities are not reported here. As the peer must be verified,
            // a missing authority shows up later as a failed TLS handshake.
            boost::system::error_code ignored;
            ssl_.set_default_verify_paths(ignored);
            if (!extraAuthority.isEmpty()) ssl_.load_verify_file(extraAuthority.toStdString(), ignored);
            ssl_.set_verify_mode(ssl::verify_peer);
            secure_ = std::make_unique<SecureStream>(io_, ssl_);
        } else {
            plain_ = std::make_unique<PlainStream>(io_);
        }
    }

    net::io_context& io() { return io_; }

    void run() {
        // The thread's lambda owns a reference to the connection, so the io_context outlives its
        // own run() even if the socket is already gone. Nobody joins the thread; it ends when the
        // work guard is released and the last handler has finished.
        std::thread([self = shared_from_this()] { self->io_.run(); }).detach();
    }

    // First step on the worker thread. An address rejected by connect() arrives here as an error,
    // so the owner learns of it through the callbacks of its sends and receives, like any network
    // failure.
    void begin(std::optional<SocketError> invalid) {
        if (invalid) {
            fail(*invalid);
            return;
        }
        resolver_.async_resolve(target_.host, target_.port,
                                [self = shared_from_this()](boost::system::error_code error,
                                                            tcp::resolver::results_type results) {
                                    // Each opening step checks the state first, because a time-out
                                    // or a close may have ended the connection while the operation
                                    // was pending; its waiting callers have then been answered
                                    // already.
                                    if (self->state_ != State::opening) return;
                                    if (error) return self->fail(SocketError::failed(describe(error)));
                                    self->connectTo(results);
                                });
    }

    // Accepted while still opening too: the message waits in the queue, and pumpWrites() does
    // nothing until the upgrade has succeeded. After the end it is answered at once with the
    // stored reason.
    void enqueueSend(SocketMessage message, SendDone done) {
        if (state_ == State::ended) return answerSend(done, ending_);
        const bool text = message.kind == SocketMessage::Kind::text;
        // Text is converted to UTF-8 here, so the queue holds plain bytes for both kinds and the
        // flag alone decides the frame type.
        sends_.push_back({text, text ? message.text.toUtf8() : message.data, std::move(done)});
        pumpWrites();
    }

    void enqueueReceive(ReceiveDone done) {
        if (state_ == State::ended) return answerReceive(done, *ending_);
        receives_.push_back(std::move(done));
        pumpReads();
    }

    void openingTimedOut() {
        // The timer may still fire after the connection has opened or ended; the state check makes
        // it harmless then.
        if (state_ == State::opening) fail(SocketError::failed(describe(net::error::timed_out)));
    }

    // The owner is done: everything waiting is answered as cancelled, a fully open connection says
    // goodbye with the owner's close code, and the worker thread ends once the network is torn down.
    void closeByOwner(int code) {
        // Must be read before the state changes below. With a write still in flight, or before the
        // upgrade is complete, the connection is torn down without a closing handshake.
        const bool graceful = state_ == State::open && !writing_;
        if (state_ != State::ended) {
            state_ = State::ended;
            ending_ = cancelledError();
            answerAll(*ending_);
        }
        // Also replaces an earlier network error, so anything that reaches the connection after
        // the owner's close counts as cancelled.
        ending_ = cancelledError();
        if (graceful) {
            withStream([self = shared_from_this(), code](auto& stream) {
                stream.async_close(websocket::close_reason(static_cast<std::uint16_t>(code)),
                                   [self](boost::system::error_code) { self->teardown(); });
            });
        } else {
            teardown();
        }
        // Without this run() would never return and the thread would stay alive. Handlers still
        // pending, such as the one of the closing handshake, are finished first.
        guard_.reset();
        // Posted after the cancellation answers, so these are delivered before the sentinel goes.
        // The raw pointer is valid inside the call because the sentinel itself is the receiver: if
        // it has died, the call is not made.
        mailbox_->post([sentinel = sentinel_] { sentinel->deleteLater(); });
    }

private:
    // Moves only forward, from opening to open to ended, or straight from opening to ended.
    // Nothing leaves ended, so a connection cannot be reopened.
    enum class State { opening, open, ended };
    struct Outgoing {
        bool text;
        QByteArray bytes;
        SendDone done;
    };

    // Calls f with whichever stream exists. The two are different types, so f has to be a generic
    // lambda that compiles for both.
    template <typename F> void withStream(F&& f) {
        if (secure_)
            f(*secure_);
        else
            f(*plain_);
    }

    void connectTo(const tcp::resolver::results_type& results) {
        withStream([&](auto& stream) {
            // The lowest layer is the TCP stream below WebSocket and, for secure targets, TLS. The
            // connect tries the resolved endpoints in turn until one accepts.
            beast::get_lowest_layer(stream).async_connect(
                results, [self = shared_from_this()](boost::system::error_code error, const tcp::endpoint&) {
                    if (self->state_ != State::opening) return;
                    if (error) return self->fail(SocketError::failed(describe(error)));
                    // A client masks each message in pieces of a few kilobytes; with Nagle's
                    // algorithm every piece after the first waits for the peer's delayed ACK.
                    boost::system::error_code ignored;
                    self->withStream([&](auto& open) {
                        beast::get_lowest_layer(open).socket().set_option(tcp::no_delay(true), ignored);
                    });
                    if (self->secure_)
                        self->secureHandshake();
                    else
                        self->upgrade(*self->plain_);
                });
        });
    }

    void secureHandshake() {
        auto& tls = secure_->next_layer();
        // The name has to be set before the handshake starts, as it goes out in the client's first
        // message and lets a server with several host names pick the matching certificate.
        if (!SSL_set_tlsext_host_name(tls.native_handle(), target_.host.c_str()))
            return fail(SocketError::failed(QStringLiteral("TLS: server name not accepted")));
        // Checks that the certificate was issued for this host; a valid chain alone would also
        // accept a certificate that belongs to another name.
        tls.set_verify_callback(ssl::host_name_verification(target_.host));
        tls.async_handshake(ssl::stream_base::client,
                            [self = shared_from_this()](boost::system::error_code error) {
                                if (self->state_ != State::opening) return;
                                if (error) return self->fail(SocketError::failed(describe(error)));
                                self->upgrade(*self->secure_);
                            });
    }

    // Last opening step, shared by both stream types. The options have to be in place before
    // async_handshake, which sends the request built with them.
    template <typename Stream> void upgrade(Stream& stream) {
        websocket::stream_base::timeout limits{};
        // The opening is timed on the owner's clock; this only bounds the closing handshake.
        limits.handshake_timeout =
            std::max(std::chrono::seconds(1), std::chrono::duration_cast<std::chrono::seconds>(timeout_));
        // A silent peer is not dropped while the connection is open, and no pings are sent to
        // probe it.
        limits.idle_timeout = websocket::stream_base::none();
        limits.keep_alive_pings = false;
        stream.set_option(limits);
        // The decorator keeps its own copy of the headers. As set() replaces a field of the same
        // name, the last of several equal names wins.
        stream.set_option(
            websocket::stream_base::decorator([headers = headers_](websocket::request_type& request) {
                for (const auto& [name, value] : headers)
                    request.set(beast::string_view(name.constData(), name.size()),
                                beast::string_view(value.constData(), value.size()));
            }));
        stream.read_message_max(BeastSocketFactory::maximumMessageSize);
        stream.async_handshake(response_, target_.hostHeader, target_.path,
                               [self = shared_from_this()](boost::system::error_code error) {
                                   if (self->state_ != State::opening) return;
                                   const unsigned status = self->response_.result_int();
                                   // Looked at before the error, since a refused upgrade also
                                   // reports one and the status would be lost in its general text.
                                   // Statuses from 400 up count as refusals; a redirect such as
                                   // 302 falls through to the error below.
                                   if (status > 399) {
                                       SocketRefused refused{static_cast<int>(status), std::nullopt};
                                       const auto header = self->response_.find("x-fair-use-reset");
                                       if (header != self->response_.end())
                                           refused.resetAt = SocketRefused::readTime(
                                               QString::fromStdString(std::string(header->value())));
                                       return self->fail(SocketError::refused(refused));
                                   }
                                   if (error) return self->fail(SocketError::failed(describe(error)));
                                   // Sends and receives that were queued during the opening start
                                   // only now, so the state has to change before the pumps are
                                   // called.
                                   self->state_ = State::open;
                                   self->pumpWrites();
                                   self->pumpReads();
                               });
    }

    // Starts at most one write, since a WebSocket stream allows only one at a time. It is called
    // after each enqueue, after the upgrade and after each finished write, which keeps messages in
    // the order they were queued.
    void pumpWrites() {
        if (state_ != State::open || writing_ || sends_.empty()) return;
        writing_ = true;
        // The write reads these bytes in place, so a sent message is popped only in the completion
        // handler. Appending to a deque leaves the reference valid.
        const Outgoing& next = sends_.front();
        withStream([&](auto& stream) {
            // The frame type is a setting of the stream and not of the write, so it is set anew
            // for each message.
            stream.text(next.text);
            stream.async_write(
                net::buffer(next.bytes.constData(), static_cast<std::size_t>(next.bytes.size())),
                [self = shared_from_this()](boost::system::error_code error, std::size_t) {
                    self->writing_ = false;
                    if (self->state_ != State::open) return; // already answered
                    if (error) return self->fail(SocketError::failed(describe(error)));
                    // The callback is moved out first because pop_front() destroys the entry that
                    // holds it.
                    SendDone done = std::move(self->sends_.front().done);
                    self->sends_.pop_front();
                    self->answerSend(done, std::nullopt);
                    self->pumpWrites();
                });
        });
    }

    // Reads only while a receive is waiting, one message per receive, so an owner that stops
    // asking slows the peer down instead of filling memory. Pings and the peer's close are also
    // handled only while a read is running.
    void pumpReads() {
        if (state_ != State::open || reading_ || receives_.empty()) return;
        reading_ = true;
        withStream([&](auto& stream) {
            stream.async_read(incoming_, [self = shared_from_this(), &stream](boost::system::error_code error,
                                                                              std::size_t) {
                self->reading_ = false;
                if (self->state_ != State::open) return;
                // The peer's close code is kept by the stream after its close frame has been read,
                // so it is taken from there and not from the error.
                if (error == websocket::error::closed)
                    return self->fail(SocketError::closedByPeer(stream.reason().code, describe(error)));
                if (error == websocket::error::message_too_big)
                    return self->fail(SocketError::frameTooLarge(describe(error)));
                if (error) return self->fail(SocketError::failed(describe(error)));
                const auto bytes = self->incoming_.cdata();
                // Copies the bytes, so the buffer can be emptied right after.
                const QByteArray payload(static_cast<const char*>(bytes.data()),
                                         static_cast<qsizetype>(bytes.size()));
                // async_read appends to the buffer; without this the next message would begin with
                // the content of this one.
                self->incoming_.consume(self->incoming_.size());
                const SocketMessage message = stream.got_text()
                                                  ? SocketMessage::fromText(QString::fromUtf8(payload))
                                                  : SocketMessage::fromData(payload);
                ReceiveDone done = std::move(self->receives_.front());
                self->receives_.pop_front();
                self->answerReceive(done, message);
                self->pumpReads();
            });
        });
    }

    // The connection is over: everything waiting and everything later gets `error`.
    void fail(const SocketError& error) {
        // The first error wins: later failures, often just a result of the teardown, do not
        // replace the stored reason. The work guard stays, so the thread lives on and answers
        // further calls with that reason until the owner closes.
        if (state_ == State::ended) return;
        state_ = State::ended;
        ending_ = error;
        answerAll(error);
        teardown();
    }

    // Empties both queues before answering. Each waiting callback is answered once, sends first
    // and then receives, each group in the order of its queue.
    void answerAll(const SocketError& error) {
        auto sends = std::move(sends_);
        auto receives = std::move(receives_);
        sends_.clear();
        receives_.clear();
        for (auto& send : sends)
            answerSend(send.done, error);
        for (auto& receive : receives)
            answerReceive(receive, error);
    }

    // Closing the socket makes pending operations finish with an error; their handlers see the
    // ended state and return. It may run twice, after a failure and again on the owner's close, so
    // errors from a closed socket are ignored.
    void teardown() {
        boost::system::error_code ignored;
        resolver_.cancel();
        withStream([&](auto& stream) {
            auto& socket = beast::get_lowest_layer(stream).socket();
            socket.shutdown(tcp::socket::shutdown_both, ignored);
            socket.close(ignored);
        });
    }

    // The callback runs on the context's thread and never on the worker, so it may call back into
    // the socket freely.
    void answerSend(const SendDone& done, std::optional<SocketError> error) {
        mailbox_->post([done, error] { done(error); });
    }
    void answerReceive(const ReceiveDone& done, SocketReceived received) {
        mailbox_->post([done, received] { done(received); });
    }

    Target target_;
    zenthaccess::HeaderList headers_;
    std::chrono::milliseconds timeout_;
    // Declared before the guard, the resolver and the streams: members are destroyed in reverse
    // order, and these objects need the io_context until they are gone.
    net::io_context io_;
    net::executor_work_guard<net::io_context::executor_type> guard_;
    tcp::resolver resolver_;
    ssl::context ssl_;
    std::unique_ptr<PlainStream> plain_;
    std::unique_ptr<SecureStream> secure_;
    std::shared_ptr<Mailbox> mailbox_;
    QObject* sentinel_;

    State state_ = State::opening;
    std::optional<SocketError> ending_;
    std::deque<Outgoing> sends_;
    bool writing_ = false;
    std::deque<ReceiveDone> receives_;
    bool reading_ = false;
    beast::flat_buffer incoming_;
    websocket::response_type response_;
};

// The owner's handle. Its own members are used without a lock, so it belongs to one thread;
// whatever concerns the network is posted to the connection.
class BeastSocket : public TranscriptionSocket {
public:
    BeastSocket(std::shared_ptr<Connection> connection, QObject* context)
        : connection_(std::move(connection)), context_(context) {}
    // Dropping the last reference closes the connection, which also lets the worker thread end.
    ~BeastSocket() override { close(); }

    void setTimeout(std::unique_ptr<support::TimerHandle> timeout) { timeout_ = std::move(timeout); }

    void send(const SocketMessage& message, std::function<void(std::optional<SocketError>)> done) override {
        // Even after the close the callback is delayed to the event loop, so it never runs inside
        // the send() call itself.
        if (closed_) return later([done] { done(cancelledError()); });
        net::post(connection_->io(), [connection = connection_, message, done = std::move(done)]() mutable {
            connection->enqueueSend(std::move(message), std::move(done));
        });
    }

    void receive(std::function<void(SocketReceived)> done) override {
        if (closed_) return later([done] { done(cancelledError()); });
        net::post(connection_->io(), [connection = connection_, done = std::move(done)]() mutable {
            connection->enqueueReceive(std::move(done));
        });
    }

    void close() override { close(websocket::close_code::normal); }

    void close(int code) override {
        // Later calls have no effect, so the first close code counts and the destructor can call
        // this after an explicit close.
        if (closed_) return;
        closed_ = true;
        timeout_.reset();
        net::post(connection_->io(), [connection = connection_, code] { connection->closeByOwner(code); });
    }

private:
    // Does not use the mailbox, which closes along with the sentinel soon after close(). If the
    // context is gone, the work is dropped.
    void later(std::function<void()> work) {
        if (context_) QMetaObject::invokeMethod(context_.data(), std::move(work), Qt::QueuedConnection);
    }

    std::shared_ptr<Connection> connection_;
    QPointer<QObject> context_;
    std::unique_ptr<support::TimerHandle> timeout_;
    bool closed_ = false;
};

bool isLoopback(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

BeastSocketFactory BeastSocketFactory::forLoopbackTests(support::Clock& clock) {
    BeastSocketFactory factory(clock);
    factory.allowPlainLoopback_ = true;
    return factory;
}

QString BeastSocketFactory::describe(const boost::system::error_code& error) {
    const auto text = [](const char* german) { return QCoreApplication::translate("BeastSocketFactory", german); };
    // Error numbers are unique only within their category, so the category is checked before the
    // value is read as an OpenSSL code.
    if (error.category() == net::error::get_ssl_category() || error.category() == ssl::error::get_stream_category()) {
        if (ERR_GET_REASON(static_cast<unsigned long>(error.value())) == SSL_R_CERTIFICATE_VERIFY_FAILED)
            return text("Sichere Verbindung abgelehnt: Das Zertifikat des Servers ist nicht vertrauenswürdig.");
        if (error == ssl::error::stream_truncated) return text("Die Verbindung zum Server ist abgebrochen.");
        return text("Die sichere Verbindung (TLS) zum Server kam nicht zustande.");
    }
    if (error.category() == net::error::get_netdb_category() || error.category() == net::error::get_addrinfo_category())
        return text("Server nicht gefunden. Ist dieser Computer mit dem Internet verbunden?");
    if (error == net::error::connection_refused) return text("Der Server hat die Verbindung abgelehnt.");
    if (error == net::error::timed_out || error == beast::error::timeout)
        return text("Der Server antwortet nicht (Zeitüberschreitung).");
    if (error == net::error::network_unreachable || error == net::error::network_down ||
        error == net::error::host_unreachable)
        return text("Kein Netz: Der Server ist nicht erreichbar.");
    if (error == net::error::connection_reset || error == net::error::connection_aborted ||
        error == net::error::broken_pipe || error == net::error::eof || error == beast::http::error::end_of_stream)
        return text("Die Verbindung zum Server ist abgebrochen.");
    if (error == websocket::error::closed) return text("Der Server hat die Verbindung beendet.");
    if (error == websocket::error::message_too_big) return text("Eine Nachricht des Servers war zu groß.");
    if (error == net::error::operation_aborted) return text("Abgebrochen.");
    return text("Netzwerkfehler (%1).").arg(QString::fromStdString(error.message()));
}

BeastSocketFactory& BeastSocketFactory::trustingAlso(const QString& certificateAuthorityFile) {
    extraAuthority_ = certificateAuthorityFile;
    return *this;
}

// Has to be called on the context's thread, since the sentinel becomes its child. A bad URL does
// not give a null result; the socket is returned as usual and its sends and receives report the
// error.
std::shared_ptr<TranscriptionSocket> BeastSocketFactory::connect(const zenthaccess::HttpRequest& request,
                                                                 QObject* context) const {
    const QUrl& url = request.url;
    Target target;
    std::optional<SocketError> invalid;
    const QString scheme = url.scheme().toLower();
    // The encoded form turns an international name into its ASCII form, which DNS, TLS and the
    // Host header expect.
    const QString host = url.host(QUrl::FullyEncoded);
    target.secure = scheme == QLatin1String("wss");
    if (!url.isValid() || host.isEmpty() || (scheme != QLatin1String("wss") && scheme != QLatin1String("ws")))
        invalid = SocketError::failed(QStringLiteral("Keine gültige WebSocket-Adresse"));
    else if (!target.secure && !(allowPlainLoopback_ && isLoopback(url.host())))
        invalid = SocketError::failed(QStringLiteral("Unverschlüsselte Verbindungen sind nicht erlaubt"));
    const int port = url.port(target.secure ? 443 : 80);
    target.host = host.toStdString();
    target.port = std::to_string(port);
    target.hostHeader = target.host;
    // The port is added only if it differs from the scheme's default: a wss URL with port 8443
    // gives "host:8443", one with port 443 just "host".
    if (port != (target.secure ? 443 : 80)) target.hostHeader += ":" + target.port;
    QString path = url.path(QUrl::FullyEncoded);
    if (path.isEmpty()) path = QStringLiteral("/");
    if (url.hasQuery()) path += QLatin1Char('?') + url.query(QUrl::FullyEncoded);
    target.path = path.toStdString();

    auto mailbox = std::make_shared<Mailbox>();
    auto* sentinel = new Sentinel(mailbox, context);
    auto connection = std::make_shared<Connection>(std::move(target), request.headers, request.timeout,
                                                   extraAuthority_, mailbox, sentinel);
    auto socket = std::make_shared<BeastSocket>(connection, context);
    // The time-out starts before the resolve, so it covers the whole opening. The callback only
    // posts to the worker, as the connection's state may not be touched from here.
    socket->setTimeout(clock_.schedule(request.timeout, sentinel, [connection] {
        net::post(connection->io(), [connection] { connection->openingTimedOut(); });
    }));
    // Queued before the thread starts and before the caller gets the socket, so begin() runs ahead
    // of any send, receive or close.
    net::post(connection->io(), [connection, invalid] { connection->begin(invalid); });
    connection->run();
    return socket;
}

} // namespace livetranscription
