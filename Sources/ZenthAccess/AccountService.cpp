/*
 * Reads the account service's JSON and the Apple web callback into plain values, and supplies the
 * fallback behaviour of the service interface. The optional calls of AccountService answer
 * notAvailable, so an implementation overrides just those it supports; the exceptions are
 * deleteAccountWithProof, which goes on to deleteAccount, and appleWebStartURL, which returns
 * nothing at once. UnbuiltAccountService fills in the remaining pure virtual calls the same way
 * and inherits the rest. The parsers are static and keep no state.
 */
#include "AccountService.h"

#include <QJsonArray>
#include <QUrlQuery>

namespace zenthaccess {

namespace {

// The reply goes through post rather than being called here, so a caller is not re-entered while
// still inside its own call. The lambda holds a copy of the reply because the reference may be
// gone by the time it runs.
template <typename T> void notAvailable(const AccountReply<T>& reply) {
    post([reply] { reply(AccountProblem(AccountProblem::Kind::notAvailable)); });
}

// All or nothing: ["eu", 3] gives nothing, so the caller keeps its default, while an empty array
// gives an empty list that replaces the default.
std::optional<QStringList> texts(const QJsonValue& value) {
    if (!value.isArray()) return std::nullopt;
    QStringList result;
    for (const QJsonValue& entry : value.toArray()) {
        if (!entry.isString()) return std::nullopt;
        result.append(entry.toString());
    }
    return result;
}

} // namespace

std::optional<RecognitionRegion> RecognitionRegion::fromJson(const QJsonObject& object) {
    const QJsonValue region = object.value(QLatin1String("region"));
    if (!region.isString()) return std::nullopt;
    RecognitionRegion result;
    result.region = region.toString();
    if (const QJsonValue v = object.value(QLatin1String("chosen")); v.isString())
        result.chosen = v.toString();
    // The JSON name "default" is a C++ keyword, hence the field name standard.
    if (const QJsonValue v = object.value(QLatin1String("default")); v.isString())
        result.standard = v.toString();
    if (const auto v = texts(object.value(QLatin1String("allowed")))) result.allowed = *v;
    if (const QJsonValue v = object.value(QLatin1String("managed")); v.isBool()) result.managed = v.toBool();
    if (const auto v = texts(object.value(QLatin1String("available")))) result.available = *v;
    if (const QJsonValue v = object.value(QLatin1String("country")); v.isString())
        result.country = v.toString();
    return result;
}

QJsonObject AppleDeletionProof::deleteBody(const std::optional<QString>& code,
                                           const std::optional<AppleDeletionProof>& apple) {
    // The proof is looked at first, so it wins when both are given. A code that is present but
    // empty is still sent as "code".
    if (apple) {
        QJsonObject body{{"appleIdentityToken", apple->identityToken}, {"nonce", apple->nonce}};
        if (apple->authorizationCode)
            body.insert(QStringLiteral("appleAuthorizationCode"), *apple->authorizationCode);
        return body;
    }
    if (code) return QJsonObject{{"code", *code}};
    return QJsonObject();
}

AppleWebCallback AppleWebCallback::parse(const QUrl& url, const QString& scheme,
                                         const QString& expectedState) {
    const auto failed = [](const QString& why) { return AppleWebCallback{Kind::failed, why}; };
    if (!url.isValid() || url.scheme() != scheme || url.host(QUrl::FullyEncoded) != QLatin1String("auth") ||
        url.path(QUrl::FullyEncoded) != QLatin1String("/apple") || !url.hasQuery())
        return failed(QStringLiteral("callback"));
    const QUrlQuery query(url);
    // The first item of a name counts; an item without value counts as absent.
    const auto item = [&](const QString& name) -> std::optional<QString> {
        for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded)) {
            if (key == name) return value.isNull() ? std::nullopt : std::optional<QString>(value);
        }
        return std::nullopt;
    };
    const auto state = item(QStringLiteral("state"));
    // The state is checked before error and code are read, so a callback that belongs to another
    // sign-in can neither cancel this one nor deliver a code. An empty expectedState is refused,
    // as otherwise "state=" would match it.
    if (!state || expectedState.isEmpty() || *state != expectedState) return failed(QStringLiteral("state"));
    if (const auto error = item(QStringLiteral("error"))) {
        // A cancel by the user is kept apart from a failure and carries no text. Other error names
        // become the text of the failure.
        if (*error == QLatin1String("user_cancelled")) return AppleWebCallback{Kind::cancelled, QString()};
        return failed(*error);
    }
    // "code=" yields an empty text rather than an absent one, so emptiness is tested separately.
    if (const auto code = item(QStringLiteral("code")); code && !code->isEmpty())
        return AppleWebCallback{Kind::code, *code};
    return failed(QStringLiteral("code"));
}

void AccountService::region(const QString&, AccountReply<RecognitionRegion> reply) const {
    notAvailable(reply);
}

void AccountService::setRegion(const std::optional<QString>&, const QString&,
                               AccountReply<RecognitionRegion> reply) const {
    notAvailable(reply);
}

void AccountService::deleteAccountWithProof(const QString& credential, const std::optional<QString>& code,
                                            const std::optional<AppleDeletionProof>&,
                                            AccountReply<QStringList> reply) const {
    // The default knows just the code: a missing one is passed as an empty text, and the proof
    // plays no part. Success becomes an empty list because deleteAccount returns nothing to list.
    // For UnbuiltAccountService this ends in its deleteAccount and so in notAvailable.
    deleteAccount(credential, code.value_or(QString()), [reply](Outcome<Done, AccountProblem> outcome) {
        if (outcome.ok())
            reply(QStringList());
        else
            reply(outcome.problem());
    });
}

void AccountService::signInWithLoginToken(const QString&, const QString&,
                                          AccountReply<AccountSession> reply) const {
    notAvailable(reply);
}

void AccountService::signInWithApple(const QString&, const QString&, const std::optional<QString>&,
                                     AccountReply<AccountSession> reply) const {
    notAvailable(reply);
}

// Answers directly instead of through a reply, so nothing stands for "no web sign-in here".
std::optional<QUrl> AccountService::appleWebStartURL(const QString&, const QString&) const {
    return std::nullopt;
}

void AccountService::exchangeApple(const QString&, const QString&, AccountReply<AccountSession> reply) const {
    notAvailable(reply);
}

void AccountService::signInWithGoogle(const QString&, const QString&,
                                      AccountReply<AccountSession> reply) const {
    notAvailable(reply);
}

// This and the following overrides cover the calls that are pure virtual in the base; without them
// the class could not be instantiated.
void UnbuiltAccountService::requestCode(const QString&, AccountReply<Done> reply) const {
    notAvailable(reply);
}

void UnbuiltAccountService::signIn(const QString&, const QString&, AccountReply<AccountSession> reply) const {
    notAvailable(reply);
}

void UnbuiltAccountService::signInWithToken(const QString&, AccountReply<AccountSession> reply) const {
    notAvailable(reply);
}

void UnbuiltAccountService::overview(const QString&, AccountReply<AccountOverview> reply) const {
    notAvailable(reply);
}

void UnbuiltAccountService::logout(const QString&, AccountReply<Done> reply) const {
    notAvailable(reply);
}

void UnbuiltAccountService::deleteAccount(const QString&, const QString&, AccountReply<Done> reply) const {
    notAvailable(reply);
}

} // namespace zenthaccess
