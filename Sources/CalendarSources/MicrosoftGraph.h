#pragma once

#include "CalendarSources/CalendarEvent.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <utility>

// The network-free side of the Microsoft 365 calendar: the sign-in with PKCE (authorization code
// over a loopback redirect), token answers and their stored form, the user's address, the calendar
// view and its pages. Everything builds requests or reads bytes; sending is the caller's work.
// Nothing here logs, and no token or PKCE value is ever part of an error text.
namespace calendarsources::graph {

// The failure of the whole Microsoft connection; `text()` is what the user sees.
class GraphError : public std::exception {
public:
    enum class Kind { service, adminConsentRequired, cancelled, signInExpired, notConfigured, invalidResponse };

    explicit GraphError(Kind kind, QString message = {}) : kind_(kind), message_(std::move(message)) {}
    static GraphError service(const QString& message) { return GraphError(Kind::service, message); }
    // The mapped error of an identity-platform or Graph error code and its description.
    static GraphError from(const QString& code, const std::optional<QString>& description);

    Kind kind() const { return kind_; }
    const QString& message() const { return message_; }
    QString text() const;
    const char* what() const noexcept override { return "Microsoft Graph error"; }
    bool operator==(const GraphError& other) const { return kind_ == other.kind_ && message_ == other.message_; }

private:
    Kind kind_;
    QString message_;
};

struct Config {
    QString clientID;
    QString tenant = QStringLiteral("common");
    // The registered redirect; a sign-in attempt adds its loopback port.
    QString redirectURI = QStringLiteral("http://localhost");
    QStringList scopes{QStringLiteral("Calendars.Read"), QStringLiteral("User.Read"), QStringLiteral("offline_access")};
    // The identity platform's and Graph's origins; tests point them at a fake on loopback.
    QUrl identityOrigin{QStringLiteral("https://login.microsoftonline.com")};
    QUrl graphOrigin{QStringLiteral("https://graph.microsoft.com")};

    static const QString placeholderClientID;
    // The application's registration: the client id set at build time, or the placeholder.
    static Config veskara();

    bool isConfigured() const;
    bool operator==(const Config&) const = default;
};

// The one-time values of one sign-in attempt; only in memory.
struct PKCE {
    QString verifier;
    QString challenge;
    QString state;

    static PKCE make();
    // 32 bytes from the system's secure source as base64url without padding (43 characters).
    static QString randomString();
    // S256: base64url of the SHA-256 digest of the verifier's UTF-8 bytes.
    static QString challengeFor(const QString& verifier);
};

struct Tokens {
    QString accessToken;
    QString refreshToken;
    QDateTime expiresAt;
    std::optional<QString> account;

    // True while the access token stays valid for more than 120 s after `now`.
    bool isFresh(const QDateTime& now) const;
    // The stored form: JSON with "expiresAt" in seconds since 2001-01-01T00:00:00Z.
    QByteArray toJSON() const;
    static std::optional<Tokens> fromJSON(const QByteArray& json);
    bool operator==(const Tokens&) const = default;
};

// A request as built here; the application's transport sends it.
struct Request {
    QUrl url;
    QByteArray method = "GET";
    QList<std::pair<QByteArray, QByteArray>> headers;
    std::optional<QByteArray> body;
    int timeoutMs = 60'000;
};

QUrl authorizeURL(const Config& config, const PKCE& pkce, const std::optional<QString>& loginHint);
QUrl adminConsentURL(const Config& config);
QString adminConsentMessage(const Config& config);
// The authorization code of a callback; throws GraphError.
QString code(const QUrl& callback, const PKCE& pkce);
// Whether the callback's (first) state is `state`: the callback belongs to this sign-in.
bool carriesState(const QUrl& callback, const QString& state);
Request tokenRequest(const Config& config, const QMap<QString, QString>& form);
Request tokenRequest(const Config& config, const QString& code, const PKCE& pkce);
Request refreshRequest(const Config& config, const QString& refreshToken);
// The range a token's lifetime ("expires_in") is clamped to.
// The lower end lies above the two minutes before expiry at which a token is renewed: a shorter
// lifetime would ask for a token at every lookup.
inline constexpr std::chrono::seconds minTokenLifetime{5 * 60};
inline constexpr std::chrono::seconds maxTokenLifetime{24 * 3600};
// Reads a token answer (the body alone decides); throws GraphError. Both tokens must be
// well-formed (support::isWellFormedToken); the lifetime is clamped to the range above.
Tokens tokens(const QByteArray& answer, const std::optional<Tokens>& previous, const QDateTime& now);
QUrl meRequestURL(const Config& config);
std::optional<QString> account(const QByteArray& answer);

QUrl calendarViewURL(const Config& config, const QDateTime& from, const QDateTime& to);
// A GET that carries the access token and asks for UTC times.
Request authorized(const QUrl& url, const QString& token);

struct Page {
    QList<CalendarEvent> events;
    std::optional<QUrl> next;
};
// One calendar-view page; throws GraphError.
Page events(const QByteArray& answer, const std::optional<QString>& selfEmail);
// A Graph date-time ("2024-03-05T09:30:00.0000000", UTC), or none.
std::optional<QDateTime> graphDateTime(const QString& text);
// Whether a next link may carry the token: https on the Graph origin (scheme, host and port).
bool isOnGraphOrigin(const Config& config, const QUrl& url);

} // namespace calendarsources::graph
