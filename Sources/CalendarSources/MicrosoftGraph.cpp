/*
 * Builds the URLs and requests for a Microsoft sign-in and a calendar query, and turns the answers
 * into tokens and events. A sign-in runs from PKCE::make through authorizeURL, code and
 * tokenRequest to tokens, and needs the same Config and PKCE values throughout; refreshRequest
 * later leads to tokens again, this time with the previous ones. Calendar pages go from
 * calendarViewURL and authorized to events, which maps the entries through mappedEvent. The JSON
 * field readers throw Unreadable on a wrong type, and tokens, account and events turn that into a
 * GraphError or an empty result, so it does not reach their callers.
 */
#include "CalendarSources/MicrosoftGraph.h"

#include "Support/PeerText.h"
#include "Support/TextTrimming.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTimeZone>
#include <QUrlQuery>
#include <QUuid>
#include <algorithm>
#include <cmath>
#include <sodium.h>

#ifndef VESKARA_MICROSOFT_CLIENT_ID
#define VESKARA_MICROSOFT_CLIENT_ID "00000000-0000-0000-0000-000000000000"
#endif

namespace calendarsources::graph {

namespace {

// The epoch of the stored "expiresAt".
const QDateTime referenceDate(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());

// The URL alphabet without padding keeps "+", "/" and "=" out of the text, so it can stand in a
// query or form value unescaped.
QString base64url(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// OAuth takes the scopes as one value separated by spaces; the spaces are encoded later, when the
// query or form is written.
QString joinedScopes(const Config& config) {
    return config.scopes.join(QLatin1Char(' '));
}

// Replaces whatever path the origin has and keeps its scheme, host and port, so an origin with a
// loopback port works the same way. The path must begin with a slash.
QUrl onOrigin(const QUrl& origin, const QString& path) {
    QUrl url = origin;
    url.setPath(path);
    return url;
}

// Letters, digits and "-._~" stay; everything else as percent-encoded UTF-8.
QByteArray formEncoded(const QString& value) {
    QByteArray out;
    // Walks code points and not QChars, so a character stored as a surrogate pair is encoded as
    // one UTF-8 sequence and not as two broken halves.
    for (char32_t point : value.toUcs4()) {
        const QString one = QString::fromUcs4(&point, 1);
        if (QChar::isLetterOrNumber(point) || QChar::isMark(point) || point == U'-' || point == U'.' ||
            point == U'_' || point == U'~') {
            out += one.toUtf8();
            continue;
        }
        // The cast keeps bytes above 127 from turning negative where char is signed, and the
        // padding gives small bytes their second digit: a space is byte 32 and becomes "%20", a
        // line feed is byte 10 and becomes "%0A".
        for (char byte : one.toUtf8())
            out += '%' + QByteArray::number(static_cast<unsigned char>(byte), 16).toUpper().rightJustified(2, '0');
    }
    return out;
}

// The first query item of that name and its value; an item without "=" has no value.
std::optional<QString> firstQueryValue(const QUrl& url, const QString& name) {
    if (!url.hasQuery())
        return std::nullopt;
    // The query is split while it is still encoded. Decoding first would let an encoded "&" or "="
    // inside a value cut it apart: "a=1%262" has to give "1&2" for "a".
    for (const QString& item : url.query(QUrl::FullyEncoded).split(QLatin1Char('&'))) {
        const qsizetype equals = item.indexOf(QLatin1Char('='));
        const QString key = QUrl::fromPercentEncoding(item.left(equals < 0 ? item.size() : equals).toUtf8());
        if (key != name)
            continue;
        // The first item with the name decides, so a bare "state" ends the search even if
        // "state=x" follows.
        if (equals < 0)
            return std::nullopt;
        return QUrl::fromPercentEncoding(item.mid(equals + 1).toUtf8());
    }
    return std::nullopt;
}

// Leaves the escaping to Qt by writing a one-element array and cutting off its brackets: the text
// a"b becomes ["a\"b"] and then "a\"b" with its quotes. This needs the compact form, since the
// indented one puts line breaks and blanks inside the brackets.
QByteArray jsonText(const QString& text) {
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

// Strict field reads: absent or null is none, another JSON type makes the whole answer unreadable.
struct Unreadable {};

// An undefined value means that the key is absent, which is treated like null. Whoever calls this
// or its sibling readers must have a catch for Unreadable further up the stack.
std::optional<QString> textField(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString())
        throw Unreadable{};
    return value.toString();
}

std::optional<bool> flagField(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isBool())
        throw Unreadable{};
    return value.toBool();
}

std::optional<QJsonObject> objectField(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isObject())
        throw Unreadable{};
    return value.toObject();
}

std::optional<QJsonArray> arrayField(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isArray())
        throw Unreadable{};
    return value.toArray();
}

// Meant for array elements, where nothing may stand in for the object: unlike objectField, this
// throws on null too.
QJsonObject asObject(const QJsonValue& value) {
    if (!value.isObject())
        throw Unreadable{};
    return value.toObject();
}

// A `Time` object's date-time text; "dateTime" is required when the object is there.
std::optional<QString> timeField(const QJsonObject& event, const char* key) {
    const std::optional<QJsonObject> time = objectField(event, key);
    if (!time)
        return std::nullopt;
    const std::optional<QString> dateTime = textField(*time, "dateTime");
    if (!dateTime)
        throw Unreadable{};
    // Read just for the type check, which throws when "timeZone" is present but not text. The
    // value itself is not used, because authorized asks for times in UTC.
    textField(*time, "timeZone");
    return dateTime;
}

struct Address {
    std::optional<QString> name;
    std::optional<QString> address;
};

std::optional<Address> addressField(const QJsonObject& holder) {
    const std::optional<QJsonObject> object = objectField(holder, "emailAddress");
    if (!object)
        return std::nullopt;
    return Address{textField(*object, "name"), textField(*object, "address")};
}

// Reads all the fields it uses before judging them, so a wrong JSON type throws and fails the
// whole page, even in an event that would have been dropped. After that, a missing or unreadable
// start or end drops this one event. `selfEmail` must already be in lower case, as events passes
// it, because it is compared with lowered addresses.
std::optional<CalendarEvent> mappedEvent(const QJsonObject& event, const std::optional<QString>& selfEmail) {
    const std::optional<QString> subject = textField(event, "subject");
    const std::optional<QString> startText = timeField(event, "start");
    const std::optional<QString> endText = timeField(event, "end");
    const std::optional<bool> allDay = flagField(event, "isAllDay");
    const std::optional<bool> cancelled = flagField(event, "isCancelled");
    std::optional<QString> response;
    if (const auto status = objectField(event, "responseStatus"))
        response = textField(*status, "response");
    struct Candidate {
        std::optional<QString> type;
        std::optional<Address> address;
    };
    // The organizer goes in front of the attendees. Graph may list the same person in both places,
    // and the duplicate test below keeps whichever entry comes first.
    QList<Candidate> candidates;
    if (const auto organizer = objectField(event, "organizer"))
        candidates.append({QStringLiteral("required"), addressField(*organizer)});
    if (const auto attendees = arrayField(event, "attendees"))
        for (const QJsonValue& value : *attendees) {
            const QJsonObject attendee = asObject(value);
            candidates.append({textField(attendee, "type"), addressField(attendee)});
        }
    std::optional<QString> joinUrl;
    if (const auto online = objectField(event, "onlineMeeting"))
        joinUrl = textField(*online, "joinUrl");
    std::optional<QString> location;
    if (const auto place = objectField(event, "location"))
        location = textField(*place, "displayName");
    const std::optional<QString> preview = textField(event, "bodyPreview");

    if (!startText || !endText)
        return std::nullopt;
    const std::optional<QDateTime> start = graphDateTime(*startText);
    const std::optional<QDateTime> end = graphDateTime(*endText);
    if (!start || !end)
        return std::nullopt;
    CalendarEvent result;
    result.title = subject.value_or(QString()).trimmed();
    result.start = *start;
    result.end = *end;
    result.isAllDay = allDay.value_or(false);
    // A cancelled event is folded into "declined", so users of CalendarEvent have one flag to test
    // for both.
    result.isDeclined = cancelled.value_or(false) ||
                        (response && response->compare(QLatin1String("declined"), Qt::CaseInsensitive) == 0);
    QList<QString> takenAddresses;
    for (const Candidate& candidate : candidates) {
        if (!candidate.address)
            continue;
        // The type "resource" marks rooms and equipment, not people. The organizer was given
        // "required" above and therefore passes.
        if (candidate.type && candidate.type->compare(QLatin1String("resource"), Qt::CaseInsensitive) == 0)
            continue;
        std::optional<QString> address;
        // The user's own address and addresses already taken are left out, whatever their case. A
        // candidate without an address cannot be compared, so it is kept by its name even when
        // that name repeats.
        if (candidate.address->address) {
            address = support::trimmedBlanks(*candidate.address->address);
            const QString lowered = address->toLower();
            if ((selfEmail && lowered == *selfEmail) || takenAddresses.contains(lowered))
                continue;
        }
        QString name = support::trimmedBlanks(candidate.address->name.value_or(QString()));
        // A blank name is replaced by the part of the address before the "@". If that is empty as
        // well, or there is no address, nothing could be displayed and the candidate is dropped.
        if (name.isEmpty()) {
            if (!address)
                continue;
            name = address->section(QLatin1Char('@'), 0, 0);
            if (name.isEmpty())
                continue;
        }
        // Recorded only once the candidate is accepted, so an entry dropped for lack of a name
        // does not hide a later one with the same address.
        if (address)
            takenAddresses.append(address->toLower());
        result.invitees.append({name, address});
    }
    if (joinUrl) {
        // Strict parsing refuses malformed text, and the scheme test refuses relative references:
        // "meeting/1" is a valid QUrl but has no scheme, so it could not be opened.
        const QUrl url(*joinUrl, QUrl::StrictMode);
        if (url.isValid() && !url.scheme().isEmpty())
            result.joinURL = url;
    }
    // The location and then the preview text are searched only when nothing better was found; the
    // meeting's own link takes precedence over both.
    if (!result.joinURL)
        result.joinURL = joinURL(location);
    if (!result.joinURL)
        result.joinURL = joinURL(preview);
    return result;
}

} // namespace

// ----- errors

GraphError GraphError::from(const QString& code, const std::optional<QString>& description) {
    // Code and description are searched together, because the platform puts its "AADSTS" numbers
    // into the description while the code stays general. The consent tests must come first:
    // "access_denied" with "AADSTS90094" in its description is adminConsentRequired, and testing
    // the code first would report it as cancelled.
    const QString test = (code + QLatin1Char(' ') + description.value_or(QString())).toLower();
    if (test.contains(QLatin1String("aadsts90094")) || test.contains(QLatin1String("aadsts90095")) ||
        test.contains(QLatin1String("aadsts65001")) ||
        (test.contains(QLatin1String("admin")) && test.contains(QLatin1String("consent"))) ||
        test.contains(QLatin1String("consent_required")))
        return GraphError(Kind::adminConsentRequired);
    if (code == QLatin1String("access_denied"))
        return GraphError(Kind::cancelled);
    if (code == QLatin1String("invalid_grant") || code == QLatin1String("InvalidAuthenticationToken"))
        return GraphError(Kind::signInExpired);
    // An unmapped error keeps the service's own words, or its code when there is no description.
    return service(description.value_or(code));
}

// Only the service kind displays `message_`; the other kinds have a fixed sentence, so a message
// given to them does not appear here.
QString GraphError::text() const {
    switch (kind_) {
    case Kind::service:
        return QStringLiteral("Microsoft: ") + message_;
    case Kind::adminConsentRequired:
        return QStringLiteral("Deine Firma muss veskara einmal freigeben: Die Kalender-Berechtigung braucht die "
                              "Zustimmung eines Administrators.");
    case Kind::cancelled:
        return QStringLiteral("Anmeldung abgebrochen.");
    case Kind::signInExpired:
        return QStringLiteral("Die Anmeldung bei Microsoft ist abgelaufen. Bitte neu verbinden.");
    case Kind::notConfigured:
        return QStringLiteral("Die Microsoft-Anbindung ist in dieser Version noch nicht eingerichtet.");
    case Kind::invalidResponse:
        return QStringLiteral("Unerwartete Antwort von Microsoft.");
    }
    return {};
}

// ----- configuration

const QString Config::placeholderClientID = QStringLiteral("00000000-0000-0000-0000-000000000000");

Config Config::veskara() {
    Config config;
    config.clientID = QStringLiteral(VESKARA_MICROSOFT_CLIENT_ID);
    return config;
}

// The client id comes from a build macro that can hold any text. Text that is not a UUID parses to
// a null one and so counts as not configured.
bool Config::isConfigured() const {
    return clientID != placeholderClientID && !QUuid::fromString(clientID).isNull();
}

// ----- PKCE

QString PKCE::randomString() {
    // A function-local static runs sodium_init once, even with several threads. It returns 0 on
    // the first success and 1 if the library was already set up, so both count as ready.
    static const bool ready = sodium_init() >= 0;
    Q_ASSERT(ready);
    QByteArray bytes(32, Qt::Uninitialized);
    randombytes_buf(bytes.data(), static_cast<size_t>(bytes.size()));
    const QString text = base64url(bytes);
    // sodium_memzero is used because a plain memset on a buffer that is about to be freed may be
    // optimized away.
    sodium_memzero(bytes.data(), static_cast<size_t>(bytes.size()));
    return text;
}

// The digest covers the verifier's text and not the random bytes behind it, since that text is
// what tokenRequest sends and what the service hashes to compare.
QString PKCE::challengeFor(const QString& verifier) {
    return base64url(QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256));
}

// The state is drawn separately from the verifier. Challenge and state travel in the browser's
// URL, while the verifier is held back until tokenRequest, so the state must not reveal anything
// about it.
PKCE PKCE::make() {
    PKCE pkce;
    pkce.verifier = randomString();
    pkce.challenge = challengeFor(pkce.verifier);
    pkce.state = randomString();
    return pkce;
}

// ----- tokens

bool Tokens::isFresh(const QDateTime& now) const {
    // The comparison is strict: with exactly 120 s left the token is no longer fresh. An invalid
    // `expiresAt` gives a distance of 0 and therefore also counts as not fresh.
    return now.msecsTo(expiresAt) > 120'000;
}

// Written by hand so that the key order and the three decimals are fixed. One and a half minutes
// after the reference date is stored as 90.000, and the 'f' format keeps large values free of an
// exponent.
QByteArray Tokens::toJSON() const {
    const double seconds = static_cast<double>(referenceDate.msecsTo(expiresAt)) / 1000.0;
    QByteArray out = "{\"accessToken\":" + jsonText(accessToken) + ",\"refreshToken\":" + jsonText(refreshToken) +
                     ",\"expiresAt\":" + QByteArray::number(seconds, 'f', 3);
    if (account)
        out += ",\"account\":" + jsonText(*account);
    return out + '}';
}

// The inverse of toJSON. A missing or mistyped token or time rejects the whole record, as does an
// account that is neither text nor null; a null account reads like an absent one.
std::optional<Tokens> Tokens::fromJSON(const QByteArray& json) {
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue access = object.value(QLatin1String("accessToken"));
    const QJsonValue refresh = object.value(QLatin1String("refreshToken"));
    const QJsonValue expires = object.value(QLatin1String("expiresAt"));
    const QJsonValue account = object.value(QLatin1String("account"));
    if (!access.isString() || !refresh.isString() || !expires.isDouble())
        return std::nullopt;
    if (!account.isUndefined() && !account.isNull() && !account.isString())
        return std::nullopt;
    Tokens tokens;
    tokens.accessToken = access.toString();
    tokens.refreshToken = refresh.toString();
    // Rounding restores the exact millisecond, which a binary fraction may miss by a hair; 90.5
    // gives 90500 ms.
    tokens.expiresAt = referenceDate.addMSecs(qRound64(expires.toDouble() * 1000.0));
    if (account.isString())
        tokens.account = account.toString();
    return tokens;
}

// ----- sign-in

QUrl authorizeURL(const Config& config, const PKCE& pkce, const std::optional<QString>& loginHint) {
    // Only the challenge and the state go into this URL, not the verifier. The redirect URI must
    // be the very one that tokenRequest sends later, because OAuth requires the two to match; a
    // port added for the loopback listener therefore has to be in the Config used for both calls.
    QUrl url = onOrigin(config.identityOrigin, QLatin1Char('/') + config.tenant + QLatin1String("/oauth2/v2.0/authorize"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("client_id"), config.clientID);
    query.addQueryItem(QStringLiteral("response_type"), QStringLiteral("code"));
    query.addQueryItem(QStringLiteral("redirect_uri"), config.redirectURI);
    query.addQueryItem(QStringLiteral("response_mode"), QStringLiteral("query"));
    query.addQueryItem(QStringLiteral("scope"), joinedScopes(config));
    query.addQueryItem(QStringLiteral("state"), pkce.state);
    query.addQueryItem(QStringLiteral("code_challenge"), pkce.challenge);
    query.addQueryItem(QStringLiteral("code_challenge_method"), QStringLiteral("S256"));
    query.addQueryItem(QStringLiteral("prompt"), QStringLiteral("select_account"));
    if (loginHint)
        query.addQueryItem(QStringLiteral("login_hint"), *loginHint);
    url.setQuery(query);
    return url;
}

QUrl adminConsentURL(const Config& config) {
    QUrl url = onOrigin(config.identityOrigin, QStringLiteral("/organizations/v2.0/adminconsent"));
    QStringList scopes;
    const QString graph = config.graphOrigin.toString(QUrl::StripTrailingSlash);
    // Each permission is written in full with the Graph origin in front, so "User.Read" becomes
    // origin, slash, "User.Read". "offline_access" is left out because it belongs to the identity
    // platform and is not a Graph permission.
    for (const QString& scope : config.scopes)
        if (scope != QLatin1String("offline_access"))
            scopes.append(graph + QLatin1Char('/') + scope);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("client_id"), config.clientID);
    query.addQueryItem(QStringLiteral("scope"), scopes.join(QLatin1Char(' ')));
    query.addQueryItem(QStringLiteral("redirect_uri"), config.redirectURI);
    url.setQuery(query);
    return url;
}

// The link is fully encoded, so the spaces between its scopes stay "%20" and do not cut it off
// when the text is pasted into a mail. The permissions are spelled out in the sentence below and
// do not follow `config.scopes`; a change there needs a change here.
QString adminConsentMessage(const Config& config) {
    return QStringLiteral("Hallo, ich möchte die App veskara auf meinem Computer mit meinem Microsoft-365-Kalender "
                          "verbinden. Dafür braucht es einmal die Zustimmung eines Administrators:\n") +
           adminConsentURL(config).toString(QUrl::FullyEncoded) +
           QStringLiteral("\n\nWas veskara liest: nur den Kalender (Titel, Zeit, Eingeladene und Teams-Link des "
                          "laufenden Termins) und die eigene E-Mail-Adresse, nur lesend (Calendars.Read, User.Read, "
                          "delegiert, keine Anwendungsberechtigung). Die Daten gehen direkt von Microsoft auf meinen "
                          "Computer, nicht über einen Server des Herstellers. Schreiben, Mail und Dateien sind nicht "
                          "dabei. Die Anmeldung lässt sich jederzeit in der App trennen.");
}

// An error answer is thrown before the state is looked at. A caller that wants to pass over
// callbacks of another sign-in asks carriesState first. Without an error, both a matching state
// and a non-empty code are required.
QString code(const QUrl& callback, const PKCE& pkce) {
    if (const std::optional<QString> error = firstQueryValue(callback, QStringLiteral("error")))
        throw GraphError::from(*error, firstQueryValue(callback, QStringLiteral("error_description")));
    const std::optional<QString> state = firstQueryValue(callback, QStringLiteral("state"));
    if (!state || *state != pkce.state)
        throw GraphError(GraphError::Kind::invalidResponse);
    const std::optional<QString> value = firstQueryValue(callback, QStringLiteral("code"));
    if (!value || value->isEmpty())
        throw GraphError(GraphError::Kind::invalidResponse);
    return *value;
}

// A callback without a state compares as an empty optional and matches nothing, not even an empty
// `state`.
bool carriesState(const QUrl& callback, const QString& state) {
    return firstQueryValue(callback, QStringLiteral("state")) == state;
}

// The client id and scope are inserted after the caller's fields and replace any of the same name.
// Keys are written without encoding and must therefore be plain ASCII names; values go through
// formEncoded. The sorted map makes the body predictable: a code exchange yields client_id, code,
// code_verifier, grant_type, redirect_uri, scope.
Request tokenRequest(const Config& config, const QMap<QString, QString>& form) {
    Request request;
    request.url = onOrigin(config.identityOrigin, QLatin1Char('/') + config.tenant + QLatin1String("/oauth2/v2.0/token"));
    request.method = "POST";
    request.headers.append(std::pair<QByteArray, QByteArray>("Content-Type", "application/x-www-form-urlencoded"));
    QMap<QString, QString> fields = form; // QMap keeps its keys sorted
    fields.insert(QStringLiteral("client_id"), config.clientID);
    fields.insert(QStringLiteral("scope"), joinedScopes(config));
    QList<QByteArray> parts;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        parts.append(it.key().toUtf8() + '=' + formEncoded(it.value()));
    request.body = parts.join('&');
    return request;
}

// The verifier is sent here for the first time and proves that this request comes from whoever
// started the sign-in.
Request tokenRequest(const Config& config, const QString& code, const PKCE& pkce) {
    return tokenRequest(config, {{QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
                                 {QStringLiteral("code"), code},
                                 {QStringLiteral("redirect_uri"), config.redirectURI},
                                 {QStringLiteral("code_verifier"), pkce.verifier}});
}

Request refreshRequest(const Config& config, const QString& refreshToken) {
    return tokenRequest(config, {{QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
                                 {QStringLiteral("refresh_token"), refreshToken}});
}

// Serves the first exchange, with no `previous`, and later refreshes. A mistyped field counts as
// an invalid response even if the answer also carries an error; otherwise the error is thrown
// before the tokens are checked, as an error answer has none.
Tokens tokens(const QByteArray& answer, const std::optional<Tokens>& previous, const QDateTime& now) {
    const QJsonDocument document = QJsonDocument::fromJson(answer);
    if (!document.isObject())
        throw GraphError(GraphError::Kind::invalidResponse);
    std::optional<QString> access, refresh, error, description;
    std::optional<double> expiresIn;
    try {
        const QJsonObject object = document.object();
        access = textField(object, "access_token");
        refresh = textField(object, "refresh_token");
        error = textField(object, "error");
        description = textField(object, "error_description");
        const QJsonValue expires = object.value(QLatin1String("expires_in"));
        if (!expires.isUndefined() && !expires.isNull()) {
            if (!expires.isDouble())
                throw Unreadable{};
            expiresIn = expires.toDouble();
        }
    } catch (const Unreadable&) {
        throw GraphError(GraphError::Kind::invalidResponse);
    }
    if (error)
        throw GraphError::from(*error, description);
    // Both go into the keyring and into a header as they are.
    if (!access || !support::isWellFormedToken(*access))
        throw GraphError(GraphError::Kind::invalidResponse);
    if (refresh && !support::isWellFormedToken(*refresh))
        throw GraphError(GraphError::Kind::invalidResponse);
    // A refresh answer may leave out the refresh token, which means that the old one stays in use.
    // On a first sign-in there is no old one to fall back on.
    if (!refresh && !previous)
        throw GraphError(GraphError::Kind::invalidResponse);
    Tokens result;
    result.accessToken = *access;
    result.refreshToken = refresh ? *refresh : previous->refreshToken;
    // A lifetime outside a minute to a day is the service's mistake: clamped before it becomes a time,
    // so that neither an overflow nor a token refreshed at every lookup can follow.
    double seconds = expiresIn.value_or(3600.0);
    // std::clamp would hand a NaN through, because its comparisons with both bounds are false.
    if (!std::isfinite(seconds)) seconds = 3600.0;
    // A lifetime of 30 s is raised to 300 s, and one of a week, 604800 s, is cut to 86400 s.
    seconds = std::clamp(seconds, double(minTokenLifetime.count()), double(maxTokenLifetime.count()));
    result.expiresAt = now.addMSecs(qRound64(seconds * 1000.0));
    // Token answers are not read for the user's address, so a refresh carries it over; after a
    // first sign-in it is still empty.
    if (previous)
        result.account = previous->account;
    return result;
}

QUrl meRequestURL(const Config& config) {
    QUrl url = onOrigin(config.graphOrigin, QStringLiteral("/v1.0/me"));
    url.setQuery(QStringLiteral("$select=mail,userPrincipalName"));
    return url;
}

// Prefers "mail" and falls back to the principal name when "mail" is null or absent. An unreadable
// answer gives none instead of throwing, unlike tokens and events.
std::optional<QString> account(const QByteArray& answer) {
    const QJsonDocument document = QJsonDocument::fromJson(answer);
    if (!document.isObject())
        return std::nullopt;
    try {
        const std::optional<QString> mail = textField(document.object(), "mail");
        const std::optional<QString> principal = textField(document.object(), "userPrincipalName");
        return mail ? mail : principal;
    } catch (const Unreadable&) {
        return std::nullopt;
    }
}

// ----- calendar view

QUrl calendarViewURL(const Config& config, const QDateTime& from, const QDateTime& to) {
    // The "Z" is a literal in the format, so both times must be converted to UTC first; otherwise
    // local times would be labelled as UTC.
    const QString format = QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'");
    QUrl url = onOrigin(config.graphOrigin, QStringLiteral("/v1.0/me/calendarView"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("startDateTime"), from.toUTC().toString(format));
    query.addQueryItem(QStringLiteral("endDateTime"), to.toUTC().toString(format));
    query.addQueryItem(QStringLiteral("$select"), QStringLiteral("subject,start,end,isAllDay,isCancelled,responseStatus,"
                                                                 "attendees,organizer,onlineMeeting,location,bodyPreview"));
    // A page holds up to 50 entries; further ones are reached through the `next` link that events
    // returns.
    query.addQueryItem(QStringLiteral("$top"), QStringLiteral("50"));
    url.setQuery(query);
    return url;
}

// The Prefer header is what lets graphDateTime read times without a zone as UTC. The token goes to
// whatever host `url` names, so a link taken from an answer must pass isOnGraphOrigin first.
Request authorized(const QUrl& url, const QString& token) {
    Request request;
    request.url = url;
    request.headers.append(std::pair<QByteArray, QByteArray>("Authorization", "Bearer " + token.toUtf8()));
    request.headers.append(std::pair<QByteArray, QByteArray>("Prefer", "outlook.timezone=\"UTC\""));
    return request;
}

// Cuts the fraction, restores the "Z" and parses the rest: "2024-03-05T09:30:00.0000000" becomes
// "2024-03-05T09:30:00Z". The pattern enforces the full shape, as Qt's ISO parser accepts shorter
// forms, and the validity test then refuses values such as month 13.
std::optional<QDateTime> graphDateTime(const QString& text) {
    static const QRegularExpression shape(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}Z$"));
    QString value = text.section(QLatin1Char('.'), 0, 0);
    if (!value.endsWith(QLatin1Char('Z')))
        value += QLatin1Char('Z');
    if (!shape.match(value).hasMatch())
        return std::nullopt;
    const QDateTime parsed = QDateTime::fromString(value, Qt::ISODate);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed.toUTC();
}

// Fills the page only after the entries have been read, so one unreadable entry fails the whole
// answer. A missing "value" gives an empty page.
Page events(const QByteArray& answer, const std::optional<QString>& selfEmail) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(answer, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        throw GraphError(GraphError::Kind::invalidResponse);
    const QJsonObject object = document.object();
    const std::optional<QString> self = selfEmail ? std::optional<QString>(selfEmail->toLower()) : std::nullopt;
    Page page;
    std::optional<std::pair<QString, std::optional<QString>>> error;
    try {
        if (const auto body = objectField(object, "error"))
            error = std::pair{textField(*body, "code").value_or(QString()), textField(*body, "message")};
        const std::optional<QString> next = textField(object, "@odata.nextLink");
        QList<CalendarEvent> mapped;
        if (const auto values = arrayField(object, "value"))
            for (const QJsonValue& value : *values)
                if (auto event = mappedEvent(asObject(value), self))
                    mapped.append(std::move(*event));
        page.events = std::move(mapped);
        // A next link that is malformed or relative is ignored, which ends the paging here without
        // an error.
        if (next) {
            const QUrl url(*next, QUrl::StrictMode);
            if (url.isValid() && !url.scheme().isEmpty())
                page.next = url;
        }
    } catch (const Unreadable&) {
        throw GraphError(GraphError::Kind::invalidResponse);
    }
    // Thrown after the reading, so an answer that is also mistyped elsewhere is reported as
    // invalid and not by its error code.
    if (error)
        throw GraphError::from(error->first, error->second);
    return page;
}

// The default argument makes a link without a port equal to one with ":443". Both sides must be
// https, so with a plain-http `graphOrigin` the result is false for every link. The path is not
// compared.
bool isOnGraphOrigin(const Config& config, const QUrl& url) {
    return url.scheme() == QLatin1String("https") && config.graphOrigin.scheme() == QLatin1String("https") &&
           url.host().compare(config.graphOrigin.host(), Qt::CaseInsensitive) == 0 &&
           url.port(443) == config.graphOrigin.port(443) && url.userInfo().isEmpty();
}

} // namespace calendarsources::graph
