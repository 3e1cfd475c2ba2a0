/*
 * Lists the connected clients, requests a pair code and disconnects a client over HTTP. Each of
 * these hands a method, path parts and a status test to one shared routine, which has the request
 * prepared, sends it and passes on either the body or a failure. The bodies of the first two then
 * go through strict parsers that turn times into UTC. A failure at any stage reaches the caller
 * through the same reply as a success.
 */
#include "MCPRemoteClients.h"

#include "MCPRelay.h"
#include "Support/PeerText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace app {

namespace {

using Failure = MCPRemoteClientsFailure;

// Nothing means the bytes do not parse, which callers report as syntax. An array at the top comes
// back as a value, so that callers can report it as unreadable instead.
std::optional<QJsonValue> structured(const QByteArray& data) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError) return std::nullopt;
    return document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
}

// Seconds, or milliseconds above 1e11, since 1970 up to the end of the year 9999; anything else is
// no date (a huge number would otherwise overflow into nonsense).
std::optional<QDateTime> fromNumber(double value) {
    // 1700000000 is taken as seconds; 1700000000000 is above 1e11 and is divided down to the same
    // moment.
    const double seconds = value > 1e11 ? value / 1000.0 : value;
    constexpr double end = 253402300800.0; // 10000-01-01T00:00:00Z
    // Written as a negated range so that NaN, for which both comparisons are false, is refused
    // too.
    if (!(seconds >= 0 && seconds < end)) return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(seconds * 1000.0)), Qt::UTC);
}

} // namespace

// A base path of "/api/" with the parts "mcp", "clients" and "a/b" gives "/api/mcp/clients/a%2Fb".
// Scheme, host and any query of the base stay as they are.
QUrl MCPRemoteClients::url(const QUrl& base, const QStringList& parts) {
    // Taken in encoded form because it is joined with encoded parts and set as encoded text below.
    QString path = base.path(QUrl::FullyEncoded);
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    // Each part percent-encoded as one component: "/" and ".." never reach another path.
    for (const QString& part : parts) {
        // Dots are left unencoded here, which is why revoke turns away "." and ".." beforehand.
        const QByteArray encoded = QUrl::toPercentEncoding(part);
        path += QLatin1Char('/') + QString::fromLatin1(encoded);
    }
    QUrl url = base;
    // The default mode would read the path as decoded text and turn the "%" of each escape into
    // "%25".
    url.setPath(path, QUrl::StrictMode);
    return url;
}

std::optional<QDateTime> MCPRemoteClients::date(const QJsonValue& value) {
    if (value.isDouble()) return fromNumber(value.toDouble());
    if (!value.isString()) return std::nullopt;
    // Demands a zone, since the ISO parser alone would read a text without one as local time.
    // "2026-12-18T14:05:00+01:00" passes and becomes 13:05 UTC; without "+01:00" it is refused, as
    // are fractions of a second.
    static const QRegularExpression iso(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(Z|[+-]\\d{2}:?\\d{2})$"));
    const QString text = value.toString();
    if (!iso.match(text).hasMatch()) return std::nullopt;
    const QDateTime parsed = QDateTime::fromString(text, Qt::ISODate);
    // The pattern checks the shape alone: a month 13 matches it and is caught here.
    if (!parsed.isValid()) return std::nullopt;
    return parsed.toUTC();
}

// An element that is no object fails the whole answer, while an object without a text id is just
// skipped. A missing name or an unusable date does not drop the client. An empty array is a
// success with an empty list.
zenthaccess::Outcome<QList<MCPRemoteClient>, Failure> MCPRemoteClients::parse(const QByteArray& data) {
    const std::optional<QJsonValue> root = structured(data);
    if (!root) return Failure{Failure::Kind::syntax};
    const QJsonValue clients = root->toObject().value(QStringLiteral("clients"));
    // For an array at the top, toObject gives an empty object, so the lookup above is harmless and
    // the answer ends here as unreadable.
    if (!root->isObject() || !clients.isArray()) return Failure{Failure::Kind::unreadable};
    QList<MCPRemoteClient> list;
    for (const QJsonValue& element : clients.toArray()) {
        if (!element.isObject()) return Failure{Failure::Kind::unreadable};
        const QJsonObject object = element.toObject();
        const QJsonValue id = object.value(QStringLiteral("id"));
        if (!id.isString()) continue;
        const QJsonValue name = object.value(QStringLiteral("name"));
        // Shown in the list and in messages: bounded like the relay's client names, without direction marks.
        list.append({id.toString(),
                     name.isString() ? support::withoutBidiControls(name.toString(), MCPRelay::maxClientNameLength)
                                     : QStringLiteral("KI-App"),
                     date(object.value(QStringLiteral("createdAt"))), date(object.value(QStringLiteral("lastUsedAt")))});
    }
    return list;
}

zenthaccess::Outcome<MCPPairCode, Failure> MCPRemoteClients::parsePair(const QByteArray& data) {
    const std::optional<QJsonValue> root = structured(data);
    if (!root) return Failure{Failure::Kind::syntax};
    const QJsonObject object = root->toObject();
    const QJsonValue code = object.value(QStringLiteral("code"));
    const QJsonValue expires = object.value(QStringLiteral("expiresAt"));
    if (!root->isObject() || !code.isString() || !expires.isDouble()) return Failure{Failure::Kind::unreadable};
    // Checks the range only: a code that has already run out is still returned, and its expiry is
    // left to the caller to compare.
    const std::optional<QDateTime> expiry = fromNumber(expires.toDouble());
    if (!expiry) return Failure{Failure::Kind::unreadable};
    return MCPPairCode{code.toString(), *expiry};
}

void MCPRemoteClients::call(const QByteArray& method, const QStringList& path, std::function<bool(int)> success,
                            std::function<void(zenthaccess::Outcome<QByteArray, Failure>)> done) const {
    zenthaccess::HttpRequest request;
    request.url = url(base_, path);
    request.method = method;
    request.timeout = std::chrono::seconds(15);
    request.totalTimeout = std::chrono::seconds(15);
    // The callbacks hold copies of the send function, the status test and the reply rather than
    // this object, so it may be gone before the answer arrives.
    prepare_(request, [send = send_, success, done](std::optional<zenthaccess::HttpRequest> prepared) {
        if (!prepared) return done(Failure{Failure::Kind::prepare});
        send(*prepared, [success, done](zenthaccess::TransportOutcome outcome) {
            if (!outcome.ok())
                return done(Failure{outcome.problem().tooLarge ? Failure::Kind::tooLarge : Failure::Kind::transport});
            const int status = outcome.value().status;
            // The status is judged before the body is passed on, so an error page never reaches a
            // parser; a 500 to list becomes a status failure carrying 500.
            if (!success(status)) return done(Failure::withStatus(status));
            done(outcome.value().data);
        });
    });
}

void MCPRemoteClients::list(Reply<QList<MCPRemoteClient>> reply) const {
    call("GET", {QStringLiteral("mcp"), QStringLiteral("clients")}, [](int status) { return status == 200; },
         [reply](zenthaccess::Outcome<QByteArray, Failure> outcome) {
             if (!outcome.ok()) return reply(outcome.problem());
             reply(parse(outcome.value()));
         });
}

void MCPRemoteClients::pair(Reply<MCPPairCode> reply) const {
    call("POST", {QStringLiteral("mcp"), QStringLiteral("pair")}, [](int status) { return status == 200; },
         [reply](zenthaccess::Outcome<QByteArray, Failure> outcome) {
             if (!outcome.ok()) return reply(outcome.problem());
             reply(parsePair(outcome.value()));
         });
}

// The refusal is posted instead of called directly, so that it arrives from the event loop like
// other answers.
void MCPRemoteClients::revoke(const QString& id, Reply<zenthaccess::Done> reply) const {
    // "." and ".." are dot segments in every URL, percent-encoded too, and would name another path.
    if (id.isEmpty() || id == QLatin1String(".") || id == QLatin1String(".."))
        return zenthaccess::post([reply] { reply(Failure{Failure::Kind::unreadable}); });
    call("DELETE", {QStringLiteral("mcp"), QStringLiteral("clients"), id},
         [](int status) { return (status >= 200 && status <= 299) || status == 404; },
         [reply](zenthaccess::Outcome<QByteArray, Failure> outcome) {
             if (!outcome.ok()) return reply(outcome.problem());
             reply(zenthaccess::Done{});
         });
}

} // namespace app
