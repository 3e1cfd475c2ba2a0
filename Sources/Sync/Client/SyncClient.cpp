/*
 * Sends the sync client's JSON requests and keeps its device id, box key and space keys in the
 * secret store. `call` is the common path: it reads the credential, fits the time limit to the
 * calling thread's pass, signs when asked, sends, and turns the answer into a JSON object or a
 * SyncProblem. `lock_` is recursive and held for a whole request, so an operation that already
 * holds it can call in again. The passes have a lock of their own and are kept per thread.
 */
#include "Sync/Client/SyncClient.h"

#include "ZenthAccess/Base64URL.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonDocument>
#include <QThread>
#include <future>

namespace syncing {

using namespace zenthaccess;
namespace C = SyncCrypto;

// `node` is used only when no shared clock is passed in.
SyncClient::SyncClient(License license, Identity identity, std::shared_ptr<SyncSecretStore> secrets, QUrl base,
                       Send send, const QString& node, QString scope, support::Clock& clock, QString library,
                       std::shared_ptr<SyncClock> syncClock)
    : license_(std::move(license)), identity_(std::move(identity)), secrets_(std::move(secrets)),
      base_(std::move(base)), send_(std::move(send)), scope_(std::move(scope)), clock_now_(clock),
      library_(std::move(library)),
      clock_(syncClock ? std::move(syncClock) : std::make_shared<SyncClock>(node)) {}

// Turns a transport that answers by callback into one that blocks. `context` must outlive the
// returned function, and its thread must run an event loop, or a request queued from another
// thread is never sent.
SyncClient::Send SyncClient::blockingSend(SendFunction send, QObject* context) {
    return [send = std::move(send), context](const HttpRequest& request) -> TransportOutcome {
        // Waiting on a future here would block the very thread that has to deliver the answer, so
        // a local event loop keeps it running.
        if (QThread::currentThread() == context->thread()) {
            std::optional<TransportOutcome> outcome;
            QEventLoop loop;
            send(request, [&](TransportOutcome result) {
                outcome.emplace(std::move(result));
                loop.quit();
            });
            // The callback may already have run inside `send`. Its `quit` would then have come
            // before `exec`, and the loop would wait for ever.
            if (!outcome) loop.exec();
            return std::move(*outcome);
        }
        // A std::promise cannot be copied, while the callbacks that carry it may be; sharing it
        // also keeps it alive until the answer is set.
        auto promise = std::make_shared<std::promise<TransportOutcome>>();
        auto future = promise->get_future();
        QMetaObject::invokeMethod(context, [send, request, promise] {
            send(request, [promise](TransportOutcome result) { promise->set_value(std::move(result)); });
        });
        return future.get();
    };
}

// The domain example.org and the name Notes give "example.org.Notes"; without a domain the name
// stands alone.
QString SyncClient::defaultScope() {
    const QString name = QCoreApplication::organizationDomain().isEmpty()
                             ? QCoreApplication::applicationName()
                             : QCoreApplication::organizationDomain() + QLatin1Char('.') +
                                   QCoreApplication::applicationName();
    return name.isEmpty() ? QStringLiteral("app") : name;
}

QString SyncClient::accountId() const {
    const auto credential = license_ ? license_() : std::nullopt;
    if (!credential) return QStringLiteral("none");
    return Base64URL::credentialID(*credential).value_or(QStringLiteral("none"));
}

// The account id in the name keeps the entries of several accounts apart in one store. Signed out,
// "device" becomes "sync.device.none".
QString SyncClient::account(const QString& name) const {
    return QStringLiteral("sync.") + name + QLatin1Char('.') + accountId();
}

// Nullopt means that the store answered and has no such entry. A failed lookup throws, or `boxKey`
// would take it for a first use and overwrite the secret.
std::optional<QString> SyncClient::read(const QString& name) const {
    try {
        return secrets_->lookup(name);
    } catch (const support::Error&) {
        throw SyncProblem::secretStore();
    }
}

// The device id is part of the name, so a device that joins again under a new id does not go on
// from the old cursor.
QString SyncClient::headAccount() const {
    return QStringLiteral("sync.head.") + scope_ + QLatin1Char('.') + accountId() + QLatin1Char('.') +
           read(account(QStringLiteral("device"))).value_or(QStringLiteral("none"));
}

// The entry's name holds no account id, so all accounts in this store share the secret. The lock
// makes looking and storing one step; two threads could otherwise each make a key.
QByteArray SyncClient::boxKey() {
    std::lock_guard guard(lock_);
    if (const auto stored = read(QStringLiteral("sync.box"))) {
        const auto raw = C::decode(*stored);
        // A stored value that does not decode to 32 bytes is replaced by a new key.
        if (raw && raw->size() == 32) return *raw;
    }
    const QByteArray made = C::random(32);
    secrets_->set(C::encode(made), QStringLiteral("sync.box"));
    // Only a key that reads back is used: one the store dropped would be lost at the next start.
    if (read(QStringLiteral("sync.box")) != C::encode(made)) throw SyncProblem::secretStore();
    return made;
}

std::optional<QString> SyncClient::deviceId() const {
    return read(account(QStringLiteral("device")));
}

// Reads an object of the form {"3": {"i": ..., "k": ...}}, keyed by epoch. An entry whose epoch is
// no number or whose keys do not decode is skipped, and the others still load.
C::KeyMap SyncClient::spaceKeys() const {
    const auto text = read(account(QStringLiteral("keys")));
    if (!text) return {};
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8());
    if (!document.isObject()) return {};
    C::KeyMap keys;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        bool ok = false;
        const qint64 epoch = it.key().toLongLong(&ok);
        if (!ok) continue;
        const QJsonObject member = it.value().toObject();
        const auto i = C::decode(member.value(QLatin1String("i")).toString(QStringLiteral("*")));
        const auto k = C::decode(member.value(QLatin1String("k")).toString(QStringLiteral("*")));
        if (!i || !k) continue;
        keys[epoch] = C::SpaceKey{epoch, *i, *k};
    }
    return keys;
}

// Replaces the whole entry: an epoch missing from `keys` is lost, so pass the full map and not
// just a new key.
void SyncClient::store(const C::KeyMap& keys) {
    QJsonObject object;
    for (const auto& [epoch, key] : keys)
        object.insert(QString::number(epoch), QJsonObject{{"i", C::encode(key.idKey)}, {"k", C::encode(key.key)}});
    const QString text = QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
    secrets_->set(text, account(QStringLiteral("keys")));
    // A dropped write would leave the trust without its keys and be taken as a key lost.
    if (read(account(QStringLiteral("keys"))) != text) throw SyncProblem::secretStore();
}

std::optional<C::SpaceKey> SyncClient::current() const {
    const auto keys = spaceKeys();
    if (keys.empty()) return std::nullopt;
    // The map is sorted by epoch, so with 2, 3 and 7 held this is the key of 7.
    return keys.rbegin()->second;
}

// A device id alone is enough to sign requests, but sealing needs a space key as well.
bool SyncClient::isReady() const {
    return deviceId().has_value() && current().has_value();
}

DeviceIdentity SyncClient::identity() {
    try {
        return identity_();
    } catch (const std::exception&) {
        throw SyncProblem::secretStore();
    }
}

QJsonObject SyncClient::call(const QByteArray& method, const QString& path, const std::optional<QJsonObject>& body,
                             bool sign, const HeaderList& headers) {
    std::lock_guard guard(lock_);
    const auto credential = license_ ? license_() : std::nullopt;
    if (!credential || credential->isEmpty()) throw SyncProblem::signedOut();

    QString text = base_.toString(QUrl::FullyEncoded);
    // Paths bring their own leading slash, so a base ending in "/" would otherwise give a double
    // one.
    while (text.startsWith(QLatin1Char('/')))
        text.remove(0, 1);
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    const QUrl url(text + path, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) throw SyncProblem::offline();

    // A request of a pass ends with the pass, on the same clock: a slow answer cannot carry the
    // pass past its bound. None is begun once the time is up.
    qint64 limit = maxRequestMs;
    // With 5000 ms left in the pass the request gets 5000; with 60000 left it gets the 20000 of
    // `maxRequestMs`.
    if (const auto left = passLeft()) {
        if (*left <= 0) throw SyncProblem::unreachable();
        limit = std::min(limit, *left);
    }
    HttpRequest request;
    request.url = url;
    request.method = method;
    request.timeout = std::chrono::milliseconds(limit);
    request.totalTimeout = std::chrono::milliseconds(limit);
    // Keeps the token and the signature from being carried on to another address.
    request.followRedirects = false;
    // A page of 500 sealed records is larger than an account answer.
    request.maxAnswerBytes = maxPullAnswerBytes;
    request.setHeader("Authorization", "Token " + credential->toUtf8());
    request.setHeaders(headers);
    // The signature is made over these very bytes, so the body is serialized once; without a body
    // they stay empty.
    QByteArray bytes;
    if (body) {
        bytes = QJsonDocument(*body).toJson(QJsonDocument::Compact);
        request.body = bytes;
        request.setHeader("Content-Type", "application/json");
    }
    if (sign) {
        const auto device = deviceId();
        if (!device) throw SyncProblem::noKeys();
        const auto signature = identity().headers(method, url, bytes, *device, clock_now_.now());
        if (!signature) throw SyncProblem::secretStore();
        request.setHeaders(*signature);
    }

    const TransportOutcome outcome = send_(request);
    if (!outcome.ok()) {
        if (outcome.problem().noNetwork) throw SyncProblem::offline();
        if (outcome.problem().tooLarge) throw SyncProblem::server(0, QStringLiteral("too_large"));
        throw SyncProblem::unreachable();
    }
    const HttpAnswer& answer = outcome.value();
    const QJsonDocument document = QJsonDocument::fromJson(answer.data);
    // An error page that is not JSON leaves the object empty, so the problem carries the status
    // and no error text.
    const QJsonObject object = document.isObject() ? document.object() : QJsonObject();
    if (answer.status >= 200 && answer.status <= 299) {
        // An empty body says no more than "done"; anything else must be a JSON object.
        if (!document.isObject() && !answer.data.trimmed().isEmpty()) throw SyncProblem::badAnswer();
        return object;
    }
    const QString error = object.value(QLatin1String("error")).toString();
    if (error == QLatin1String("slow_down")) throw SyncProblem::slowDown();
    // On a slot path a refused proof means a wrong code. Elsewhere the same error is an ordinary
    // refusal and stays a server problem.
    if ((error == QLatin1String("bad_signature") || error == QLatin1String("bad_nonce")) &&
        path.contains(QLatin1String("/slots/")))
        throw SyncProblem::badCode();
    if (error == QLatin1String("unknown_device") && answer.status == 401) throw SyncProblem::pending();
    throw SyncProblem::server(answer.status, error);
}

void SyncClient::beginPass() {
    std::lock_guard guard(passesLock_);
    PassBound& bound = passes_[std::this_thread::get_id()];
    // Only the outermost pass sets the end. One nested 30 seconds in finds 90 of the 120 seconds
    // left and does not extend them.
    if (bound.depth++ == 0) bound.ends = clock_now_.now().toMSecsSinceEpoch() + maxPassMs;
}

// Must run on the thread that called `beginPass`. At depth 0 the entry goes, so the thread's later
// requests are bounded by `maxRequestMs` alone.
void SyncClient::endPass() {
    std::lock_guard guard(passesLock_);
    const auto found = passes_.find(std::this_thread::get_id());
    if (found != passes_.end() && --found->second.depth <= 0) passes_.erase(found);
}

// Zero or less means that the time is up, while nullopt means that no pass is open; callers must
// tell the two apart.
std::optional<qint64> SyncClient::passLeft() const {
    std::lock_guard guard(passesLock_);
    const auto found = passes_.find(std::this_thread::get_id());
    if (found == passes_.end()) return std::nullopt;
    return found->second.ends - clock_now_.now().toMSecsSinceEpoch();
}

bool SyncClient::endedByPass(const SyncProblem& problem) const {
    // Running out of time shows up only as these two kinds; a refusal by the service stays an
    // error even after the pass's end.
    if (problem.kind() != SyncProblem::Kind::unreachable && problem.kind() != SyncProblem::Kind::offline)
        return false;
    const auto left = passLeft();
    return left && *left <= 0;
}

// Takes no lock and applies no pass limit: the request's own time-outs hold, and a long transfer
// does not block `call`.
TransportOutcome SyncClient::transfer(const HttpRequest& request) {
    return send_(request);
}

} // namespace syncing
