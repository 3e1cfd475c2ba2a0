/*
 * Turns account operations into HTTP requests and their answers into typed results or an
 * AccountProblem. Sign-in calls go through signInPost() and signedPost(), which sign with the
 * device's identity, as there is no session yet; calls with a credential go through sessionCall(),
 * which leaves signing to the device. Both paths, and the unsigned requestCode(), end in
 * perform(), where the status decides between answer and problem. Callbacks capture copies of what
 * they need, never `this`, so a service object may be destroyed while its call is running.
 */
#include "HalvorexAccountService.h"

#include "HalvorexAPI.h"
#include "ProxyUsage.h"
#include "Support/CanonicalJson.h"
#include "Support/PeerText.h"
#include "ZenthAccessError.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace zenthaccess {

namespace {

// These set a request's `timeout`: the shorter one for session calls and requestCode(), the longer
// one for signed sign-in posts. The limit on the whole call is set separately, from
// HalvorexAPI::callDeadline.
constexpr std::chrono::seconds sessionTimeout{15};
constexpr std::chrono::seconds signInTimeout{20};

// Reports a failure found before anything was sent. The reply goes through post() and is not
// called directly, so that here too it comes from the event loop and not from inside the caller's
// own call.
template <typename T> void fail(const AccountReply<T>& reply, AccountProblem problem) {
    post([reply, problem] { reply(problem); });
}

} // namespace

// The switch has no default, so compilers that warn about unhandled enumerators can point out one
// added later. The return after it covers a value outside the enumeration.
AccountProblem signingProblem(ZenthDeviceProblem problem) {
    switch (problem) {
    case ZenthDeviceProblem::signing:
        return AccountProblem::Kind::signing;
    case ZenthDeviceProblem::clock:
        return AccountProblem::Kind::clockOff;
    case ZenthDeviceProblem::unavailable:
        return AccountProblem::Kind::offline;
    }
    return AccountProblem::Kind::offline;
}

// The parameters have the same names as the members; inside the parentheses the parameter is
// meant. An empty `upload` is replaced by the shared transport's uploader, whereas `send` has no
// substitute and must be callable, because perform() calls it unchecked.
HalvorexAccountService::HalvorexAccountService(std::shared_ptr<ZenthDevice> device, QUrl base,
                                               QString language, QString app, SendFunction send,
                                               UploadFunction upload)
    : device(std::move(device)), base(std::move(base)), send(std::move(send)), language(std::move(language)),
      app(std::move(app)), upload(upload ? std::move(upload) : NetworkTransport::shared().uploader()) {}

QString HalvorexAccountService::defaultApp() {
    // The identifier is lowercased first, so its spelling in capitals does not matter.
    return ProxyUsage::bundleIdentifier().toLower().contains(QLatin1String("tarnello"))
               ? QStringLiteral("tarnello")
               : QStringLiteral("veskara");
}

// Gives one reply on each of three ways: no answer at all, a status from 200 to 299, or any other
// status. The body is parsed before the status is looked at, because a refusal's object also goes
// into problem(). A 2xx answer whose body is no JSON object still counts as success, with an empty
// object, so callers must check for the members they need.
void HalvorexAccountService::perform(const HttpRequest& request, AccountReply<AccountAnswer> reply) const {
    send(request, [reply](TransportOutcome outcome) {
        if (!outcome.ok()) {
            reply(transportProblem(outcome.problem()));
            return;
        }
        const HttpAnswer& answer = outcome.value();
        const QJsonObject object = jsonObject(answer.data);
        if (answer.status >= 200 && answer.status <= 299)
            reply(AccountAnswer{object, answer.data});
        else
            reply(problem(answer.status, object, answer.data));
    });
}

std::optional<QJsonObject> HalvorexAccountService::deviceBody() const {
    try {
        return QJsonObject{{"signPub", device->identity().signPub()},
                           {"name", device->name()},
                           {"platform", QString(DeviceIdentity::platform)}};
    } catch (const ZenthAccessError&) {
        // An identity that cannot be had becomes an empty result, which signInPost() reports as a
        // signing problem; the exception does not reach the caller.
        return std::nullopt;
    }
}

void HalvorexAccountService::signedPost(const QString& path, const QJsonObject& body,
                                        AccountReply<AccountAnswer> reply) const {
    HttpRequest request;
    request.url = HalvorexAPI::url(base, path);
    request.method = "POST";
    request.timeout = signInTimeout;
    request.totalTimeout = HalvorexAPI::callDeadline;
    // The body must be in place before headers() is called below: its hash is part of the
    // signature, so the bytes hashed have to be the very bytes sent. Changing address, method or
    // body after signing would make the signature fail to match.
    request.body = support::CanonicalJson::write(body);
    request.setHeader("Content-Type", "application/json");
    std::optional<HeaderList> headers;
    try {
        // No device id: the service may not know this device yet.
        headers = device->identity().headers("POST", request.url, *request.body, std::nullopt, device->now());
    } catch (const ZenthAccessError&) {
    }
    // Empty in two cases: the identity threw, or headers() could not make a signature. In both,
    // nothing is sent.
    if (!headers) {
        fail(reply, AccountProblem::Kind::signing);
        return;
    }
    request.setHeaders(*headers);
    perform(request, std::move(reply));
}

// Reads a sign-in answer. Only the token is required, and it is checked before the device is told
// anything, so a refused answer leaves nothing remembered. E-mail and device id are taken when
// they are texts and otherwise stay unset; a missing "account" reads as an empty object and needs
// no check of its own.
Outcome<AccountSession, AccountProblem> HalvorexAccountService::session(const AccountAnswer& answer) const {
    const QJsonValue token = answer.object.value(QLatin1String("token"));
    // It goes into the keyring and into every later request's header as it is.
    if (!token.isString() || !support::isWellFormedToken(token.toString()))
        return AccountProblem(AccountProblem::Kind::notAvailable);
    AccountSession session;
    session.token = token.toString();
    const QJsonValue email =
        answer.object.value(QLatin1String("account")).toObject().value(QLatin1String("email"));
    if (email.isString()) session.email = email.toString();
    const QJsonValue deviceId = answer.object.value(QLatin1String("deviceId"));
    if (deviceId.isString()) {
        session.deviceId = deviceId.toString();
        // The id is handed over together with the token it came with. Without an id this step is
        // skipped and the sign-in still succeeds.
        device->remember(*session.deviceId, session.token);
    }
    session.devices = ZenthDevice::devices(answer.data);
    return session;
}

// The common path of all sign-in ways: adds this device's description to the given members, posts
// them signed and turns the answer into a session. `members` is taken by value because the
// "device" entry is added to it.
void HalvorexAccountService::signInPost(const QString& path, QJsonObject members,
                                        AccountReply<AccountSession> reply) const {
    const auto deviceObject = deviceBody();
    if (!deviceObject) {
        fail(reply, AccountProblem::Kind::signing);
        return;
    }
    members.insert(QStringLiteral("device"), *deviceObject);
    // The answer arrives after this function has returned, when the object it was called on may be
    // gone. The copy keeps what session() needs and shares the same device, so remember() acts on
    // the caller's device.
    const HalvorexAccountService self = *this;
    signedPost(path, members, [self, reply](Outcome<AccountAnswer, AccountProblem> outcome) {
        if (!outcome.ok())
            reply(outcome.problem());
        else
            reply(self.session(outcome.value()));
    });
}

// Sent without signature and device description, unlike the sign-in that follows it. Any 2xx
// answer counts as done; its contents are not looked at.
void HalvorexAccountService::requestCode(const QString& email, AccountReply<Done> reply) const {
    HttpRequest request;
    request.url = HalvorexAPI::url(base, QStringLiteral("account/login"));
    request.method = "POST";
    request.timeout = sessionTimeout;
    request.totalTimeout = HalvorexAPI::callDeadline;
    request.setHeader("Content-Type", "application/json");
    request.body = QJsonDocument(QJsonObject{{"email", email}, {"lang", language}, {"app", app}})
                       .toJson(QJsonDocument::Compact);
    perform(request, [reply](Outcome<AccountAnswer, AccountProblem> outcome) {
        if (outcome.ok())
            reply(Done{});
        else
            reply(outcome.problem());
    });
}

void HalvorexAccountService::signIn(const QString& email, const QString& code,
                                    AccountReply<AccountSession> reply) const {
    // Three sign-in ways post to this same path and differ only in their members: e-mail with
    // "code", e-mail with "loginToken", or "token" alone.
    signInPost(QStringLiteral("account/verify"), {{"email", email}, {"code", code}}, std::move(reply));
}

void HalvorexAccountService::signInWithLoginToken(const QString& email, const QString& loginToken,
                                                  AccountReply<AccountSession> reply) const {
    signInPost(QStringLiteral("account/verify"), {{"email", email}, {"loginToken", loginToken}},
               std::move(reply));
}

void HalvorexAccountService::signInWithToken(const QString& token, AccountReply<AccountSession> reply) const {
    signInPost(QStringLiteral("account/verify"), {{"token", token}}, std::move(reply));
}

void HalvorexAccountService::signInWithApple(const QString& appleIdentityToken, const QString& nonce,
                                             const std::optional<QString>& authorizationCode,
                                             AccountReply<AccountSession> reply) const {
    QJsonObject members{{"identityToken", appleIdentityToken}, {"nonce", nonce}};
    // Without a code the member is left out altogether, not sent as null or as an empty text.
    if (authorizationCode) members.insert(QStringLiteral("authorizationCode"), *authorizationCode);
    signInPost(QStringLiteral("account/apple"), members, std::move(reply));
}

void HalvorexAccountService::exchangeApple(const QString& code, const QString& nonce,
                                           AccountReply<AccountSession> reply) const {
    // Here the service receives a code in place of the identity token that signInWithApple()
    // sends; the answer is read as a session in the same way.
    signInPost(QStringLiteral("account/apple/exchange"), {{"code", code}, {"nonce", nonce}},
               std::move(reply));
}

void HalvorexAccountService::signInWithGoogle(const QString& googleIdToken, const QString& nonce,
                                              AccountReply<AccountSession> reply) const {
    signInPost(QStringLiteral("account/google"), {{"idToken", googleIdToken}, {"nonce", nonce}},
               std::move(reply));
}

// Builds an address and sends nothing. The service's path comes from `base`, so the page belongs
// to the same host as the other calls.
std::optional<QUrl> HalvorexAccountService::appleWebStartURL(const QString& state,
                                                             const QString& nonce) const {
    QUrl url = HalvorexAPI::url(base, QStringLiteral("apple/signin-start"));
    // Query values are percent-encoded in full, so "&", "=" and "+" inside them stay data.
    QStringList parts;
    const QList<QPair<QString, QString>> items{
        {"app", app}, {"state", state}, {"nonce", nonce}, {"lang", language}};
    // A state of "a&b=c" becomes "state=a%26b%3Dc". The encoded text is pure ASCII, which is why
    // fromLatin1() loses nothing.
    for (const auto& [key, value] : items)
        parts.append(key + QLatin1Char('=') + QString::fromLatin1(QUrl::toPercentEncoding(value)));
    url.setQuery(parts.join(QLatin1Char('&')), QUrl::StrictMode);
    if (!url.isValid()) return std::nullopt;
    return url;
}

void HalvorexAccountService::sessionCall(const QByteArray& method, const QString& path,
                                         const QString& credential, const std::optional<QJsonObject>& body,
                                         AccountReply<AccountAnswer> reply) const {
    HttpRequest request;
    request.url = HalvorexAPI::url(base, path);
    request.method = method;
    request.timeout = sessionTimeout;
    request.totalTimeout = HalvorexAPI::callDeadline;
    request.setHeader("Authorization", HalvorexAPI::sessionAuthorization(credential).toUtf8());
    // No body and an empty object are different things: the first sends neither body nor
    // Content-Type, the second sends "{}" with the JSON type.
    if (body) {
        request.body = QJsonDocument(*body).toJson(QJsonDocument::Compact);
        request.setHeader("Content-Type", "application/json");
    }
    const HalvorexAccountService self = *this;
    // The request must be complete at this point, since the device works on what it is given here.
    // What goes out is the signed request it returns, not the local `request`.
    device->sign(request, credential, [self, reply](Outcome<HttpRequest, ZenthDeviceProblem> signedRequest) {
        // Never sent without its signature.
        if (!signedRequest.ok()) {
            reply(signingProblem(signedRequest.problem()));
            return;
        }
        self.perform(signedRequest.value(), reply);
    });
}

void HalvorexAccountService::overview(const QString& credential, AccountReply<AccountOverview> reply) const {
    sessionCall("GET", QStringLiteral("account"), credential, std::nullopt,
                [reply](Outcome<AccountAnswer, AccountProblem> outcome) {
                    if (!outcome.ok()) {
                        reply(outcome.problem());
                        return;
                    }
                    AccountOverview overview;
                    const QJsonValue email = outcome.value()
                                                 .object.value(QLatin1String("account"))
                                                 .toObject()
                                                 .value(QLatin1String("email"));
                    // A missing e-mail leaves the field unset and does not turn the answer into a
                    // failure.
                    if (email.isString()) overview.email = email.toString();
                    overview.devices = ZenthDevice::devices(outcome.value().data);
                    reply(overview);
                });
}

void HalvorexAccountService::region(const QString& credential, AccountReply<RecognitionRegion> reply) const {
    sessionCall("GET", QStringLiteral("account/region"), credential, std::nullopt,
                [reply](Outcome<AccountAnswer, AccountProblem> outcome) {
                    if (!outcome.ok()) {
                        reply(outcome.problem());
                        return;
                    }
                    // A 2xx answer from which no region can be read is reported as notAvailable,
                    // because there is no value to hand on.
                    if (const auto region = RecognitionRegion::fromJson(outcome.value().object))
                        reply(*region);
                    else
                        reply(AccountProblem(AccountProblem::Kind::notAvailable));
                });
}

void HalvorexAccountService::setRegion(const std::optional<QString>& region, const QString& credential,
                                       AccountReply<RecognitionRegion> reply) const {
    // An unset region is sent as an explicit null, {"region":null}, so the member is present in
    // either case.
    const QJsonObject body{{"region", region ? QJsonValue(*region) : QJsonValue(QJsonValue::Null)}};
    const HalvorexAccountService self = *this;
    sessionCall("PUT", QStringLiteral("account/region"), credential, body,
                [self, credential, reply](Outcome<AccountAnswer, AccountProblem> outcome) {
                    if (!outcome.ok()) {
                        reply(outcome.problem());
                        return;
                    }
                    // When the answer to the change carries no readable region, a second call asks
                    // for it. The caller still gets one reply, that of the second call, so a
                    // failure there is reported even though the change itself was accepted.
                    if (const auto read = RecognitionRegion::fromJson(outcome.value().object))
                        reply(*read);
                    else
                        self.region(credential, reply);
                });
}

void HalvorexAccountService::logout(const QString& credential, AccountReply<Done> reply) const {
    // A local copy of the shared pointer for the callback to hold, so the device outlives the call
    // whatever happens to this object.
    const auto device = this->device;
    sessionCall("POST", QStringLiteral("account/logout"), credential, std::nullopt,
                [device, credential, reply](Outcome<AccountAnswer, AccountProblem> outcome) {
                    if (!outcome.ok()) {
                        reply(outcome.problem());
                        return;
                    }
                    // Reached only after a 2xx answer. A failed logout keeps what the device
                    // remembers for this credential, and forgetting comes before the reply, so the
                    // caller finds it already done.
                    device->forget(credential);
                    reply(Done{});
                });
}

void HalvorexAccountService::deleteAccountWithProof(const QString& credential,
                                                    const std::optional<QString>& code,
                                                    const std::optional<AppleDeletionProof>& apple,
                                                    AccountReply<QStringList> reply) const {
    sessionCall("DELETE", QStringLiteral("account"), credential, AppleDeletionProof::deleteBody(code, apple),
                [reply](Outcome<AccountAnswer, AccountProblem> outcome) {
                    if (!outcome.ok()) {
                        reply(outcome.problem());
                        return;
                    }
                    QStringList apple;
                    const QJsonValue list = outcome.value().object.value(QLatin1String("apple"));
                    // The list counts only as a whole: ["a", 1] gives an empty result, not "a". A
                    // missing or different value gives an empty list too, since toArray() is then
                    // empty and the loop does not run. The reply is a success in each case, as the
                    // deletion has been accepted.
                    bool allTexts = list.isArray();
                    for (const QJsonValue& entry : list.toArray()) {
                        allTexts = allTexts && entry.isString();
                        apple.append(entry.toString());
                    }
                    reply(allTexts ? apple : QStringList());
                });
}

void HalvorexAccountService::deleteAccount(const QString& credential, const QString& code,
                                           AccountReply<Done> reply) const {
    // The same deletion with an e-mailed or otherwise supplied code and no Apple proof; the list
    // of texts in the answer is dropped and only success or the problem is passed on.
    deleteAccountWithProof(credential, code, std::nullopt,
                           [reply](Outcome<QStringList, AccountProblem> outcome) {
                               if (outcome.ok())
                                   reply(Done{});
                               else
                                   reply(outcome.problem());
                           });
}

} // namespace zenthaccess
