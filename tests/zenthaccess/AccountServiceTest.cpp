/*
 * Drives HalvorexAccountService against a scripted fake service and checks both the Outcome handed
 * to the callback and the requests that arrived. A test scripts answers for a route, starts a
 * call, waits for the reply and then reads the log for path, body, headers and signature state.
 * Device, store, transport and clock come from the base fixture and are shared by the calls of one
 * test, so a device id remembered by one call affects the next. Time-outs run on the fixture's
 * clock, which moves only when a test advances it.
 */
#include "FakeService.h"
#include "PrintAccountProblem.h"
#include "ZenthAccess/Base64URL.h"
#include "ZenthAccess/HalvorexAPI.h"
#include "ZenthAccess/HalvorexAccountService.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>
#include <gtest/gtest.h>

namespace {

using namespace zenthaccess;
using namespace std::chrono_literals;
using testsupport::answer;
using testsupport::await;
using testsupport::rawAnswer;
using testsupport::token;
using Kind = AccountProblem::Kind;

template <typename T> using Result = Outcome<T, AccountProblem>;

// A missing or unreadable body becomes an empty object, so a comparison with expected members
// fails instead of crashing.
QJsonObject bodyOf(const QJsonValue& entry) {
    return QJsonDocument::fromJson(entry[QLatin1String("body")].toString().toUtf8()).object();
}

// A header that was not sent reads as an empty string, which is how the tests show its absence.
// JSON keys match exactly, so names are passed in lower case, as the log holds them.
QString headerOf(const QJsonValue& entry, const char* name) {
    return entry[QLatin1String("headers")][QLatin1String(name)].toString();
}

class AccountServiceTest : public testsupport::FakeServiceTest {
protected:
    // Builds a new service on the shared device and transport. The "de" and "veskara" given here
    // come back as lang and app in the code request's body.
    HalvorexAccountService account() {
        return HalvorexAccountService(device, service->base(), "de", "veskara", transport->sender(),
                                      transport->uploader());
    }

    // T cannot be deduced from a lambda, so callers name it, as in call<Done>(...). An empty
    // optional means no reply came, which is why tests check the optional before they look at the
    // outcome.
    template <typename T>
    std::optional<Result<T>> call(const std::function<void(HalvorexAccountService&, AccountReply<T>)>& what) {
        // The service is a local that must outlive the wait, because the call is still running
        // when what() returns.
        HalvorexAccountService service = account();
        return await<Result<T>>([&](auto done) { what(service, done); });
    }

    // A credential whose device id is known, and the service knowing this device's key.
    QString signedInCredential() {
        // With an id remembered for this token, a session call goes straight to its route. Without
        // one it posts device/activate first, which would add an entry to the log.
        device->remember("dev-7", token("acct-7"));
        service->setKey(device->identity().signPub());
        return token("acct-7");
    }
};

TEST_F(AccountServiceTest, CodeRequestSendsThreeMembersUnsignedAnd204IsSuccess) {
    // A 204 has no body, so a Done reply must succeed on the status alone.
    service->script("POST", "account/login", {answer(204)});
    const auto result = call<Done>([](auto& s, auto done) { s.requestCode("a@example.org", done); });
    ASSERT_TRUE(result && result->ok());
    const QJsonArray log = service->log();
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(log[0][QLatin1String("path")].toString(), "/api/account/login");
    EXPECT_EQ(bodyOf(log[0]), (QJsonObject{{"email", "a@example.org"}, {"lang", "de"}, {"app", "veskara"}}));
    EXPECT_EQ(log[0][QLatin1String("sig")].toString(), "absent");
    EXPECT_EQ(headerOf(log[0], "authorization"), "");
}

// No setKey call comes first: the public key travels in the body as signPub. The body is compared
// as text rather than as parsed JSON, because the signature covers the bytes and a changed member
// order would change them.
TEST_F(AccountServiceTest, SignInWithCodeSendsASortedSignedBodyAndStoresTheDeviceId) {
    device->setName("Arbeitsrechner");
    const QJsonObject reply{{"token", token("acct-1")},
                            {"account", QJsonObject{{"email", "a@example.org"}}},
                            {"deviceId", "dev-1"},
                            {"devices", QJsonArray{QJsonObject{{"id", "dev-1"},
                                                               {"name", "Arbeitsrechner"},
                                                               {"platform", "linux"},
                                                               {"kind", "desktop"},
                                                               {"lastSeen", 1}}}}};
    service->script("POST", "account/verify", {answer(200, reply)});
    const auto result =
        call<AccountSession>([](auto& s, auto done) { s.signIn("a@example.org", "123456", done); });
    ASSERT_TRUE(result && result->ok());
    EXPECT_EQ(result->value().email, "a@example.org");
    EXPECT_EQ(result->value().token, token("acct-1"));
    EXPECT_EQ(result->value().deviceId, "dev-1");
    ASSERT_EQ(result->value().devices.size(), 1);
    // The id is filed under the account that the token names, acct-1, and not under the token
    // text.
    EXPECT_EQ(store->value("device.id.acct-1"), "dev-1");

    const QJsonArray log = service->log();
    ASSERT_EQ(log.size(), 1);
    // The adjacent raw literals join into one string without a break, and arg() puts the device's
    // public key in place of %1.
    const QString expected =
        QStringLiteral(R"({"code":"123456","device":{"name":"Arbeitsrechner","platform":)"
                       R"("linux","signPub":"%1"},"email":"a@example.org"})")
            .arg(device->identity().signPub());
    EXPECT_EQ(log[0][QLatin1String("body")].toString(), expected);
    EXPECT_EQ(log[0][QLatin1String("sig")].toString(), "valid"); // over exactly these bytes
    // The device id is known only once the answer arrives, so the sign-in itself cannot carry it.
    EXPECT_EQ(headerOf(log[0], "x-device"), "");
    EXPECT_EQ(headerOf(log[0], "authorization"), "");
}

// The answers are used in order, one per sign-in. The first has a device id but no token and the
// second is not JSON; both are notAvailable despite status 200.
TEST_F(AccountServiceTest, SignInAnswersWithoutTokenOrIdentifier) {
    service->script("POST", "account/verify",
                    {answer(200, {{"account", QJsonObject{{"email", "a@b"}}}, {"deviceId", "dev-1"}}),
                     rawAnswer(200, "<html>"), answer(200, {{"token", token("")}, {"deviceId", "dev-2"}})});
    for (int i = 0; i < 2; ++i) {
        const auto failed = call<AccountSession>([](auto& s, auto done) { s.signInWithToken("link", done); });
        ASSERT_TRUE(failed);
        EXPECT_EQ(failed->problem(), AccountProblem(Kind::notAvailable));
    }
    // The third token names an empty account. The sign-in still succeeds and hands out dev-2, but
    // there is no account to file the id under, so the store stays without one. The absent account
    // member leaves the email empty.
    const auto noLid = call<AccountSession>([](auto& s, auto done) { s.signInWithToken("link", done); });
    ASSERT_TRUE(noLid && noLid->ok());
    EXPECT_EQ(noLid->value().deviceId, "dev-2");
    EXPECT_EQ(noLid->value().email, "");
    EXPECT_TRUE(store->values().keys().filter("device.id.").isEmpty());
}

// Session calls put the token into the authorization header after "Bearer ", so a line break
// inside it would begin another header. A refused token must also leave no device id behind,
// although the answer supplies dev-1.
TEST_F(AccountServiceTest, OnlyAWellFormedSessionTokenIsTaken) {
    const struct {
        const char* name;
        QString token;
    } cases[] = {
        {"a header of its own", QStringLiteral("tok\r\nX-Injected: yes")},
        {"a line feed alone", QStringLiteral("tok\nX-Injected: yes")},
        {"empty", QString()},
        {"a space", QStringLiteral("tok en")},
        {"one character too long", QString(8 * 1024 + 1, u'a')},
        {"nearly a mebibyte", QString((1 << 20) - 64, u'a')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        service->reset();
        service->script("POST", "account/verify", {answer(200, {{"token", c.token}, {"deviceId", "dev-1"}})});
        const auto result = call<AccountSession>([](auto& s, auto done) { s.signInWithToken("link", done); });
        ASSERT_TRUE(result);
        ASSERT_FALSE(result->ok());
        EXPECT_EQ(result->problem(), AccountProblem(Kind::notAvailable));
        EXPECT_TRUE(store->values().keys().filter("device.id.").isEmpty());
    }
    // The longest one taken.
    service->script("POST", "account/verify", {answer(200, {{"token", QString(8 * 1024, u'a')}})});
    // This answer has no deviceId, so the row also shows that a sign-in succeeds without one.
    const auto longest = call<AccountSession>([](auto& s, auto done) { s.signInWithToken("link", done); });
    ASSERT_TRUE(longest && longest->ok());
}

TEST_F(AccountServiceTest, ASignInRedirectedToAnotherHostIsNotSentThere) {
    // 127.0.0.1 and localhost are the same stand-in but two origins: whatever reaches it a second
    // time was sent on.
    QUrl elsewhere = service->base();
    elsewhere.setHost("localhost");
    elsewhere.setPath(elsewhere.path() + "/account/verify");
    // A 307 repeats the method and the body, so following it would hand the login code to the
    // other origin. The second answer is a valid sign-in on purpose: a call that did follow would
    // succeed and be noticed.
    service->script("POST", "account/verify",
                    {QJsonObject{{"status", 307}, {"location", elsewhere.toString()}, {"json", QJsonObject{}}},
                     answer(200, {{"token", token("acct-9")}, {"deviceId", "dev-9"}})});
    const auto result =
        call<AccountSession>([](auto& s, auto done) { s.signIn("a@example.org", "123456", done); });
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->ok());
    const QJsonArray log = service->log();
    // One entry means the redirect was not followed, and its host header shows that the request
    // went to the original address.
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(log[0][QLatin1String("headers")][QLatin1String("host")].toString(),
              QStringLiteral("127.0.0.1:%1").arg(service->base().port()));
    EXPECT_TRUE(store->values().keys().filter("device.id.").isEmpty());

    // Within the origin the sign-in goes on.
    QUrl same = service->base();
    same.setPath(same.path() + "/account/verify");
    service->reset();
    service->script("POST", "account/verify",
                    {QJsonObject{{"status", 307}, {"location", same.toString()}, {"json", QJsonObject{}}},
                     answer(200, {{"token", token("acct-9")}, {"deviceId", "dev-9"}})});
    // The same 307 within the origin is followed, so the log holds two requests: the redirected
    // one and the one that got the token.
    const auto followed =
        call<AccountSession>([](auto& s, auto done) { s.signIn("a@example.org", "123456", done); });
    ASSERT_TRUE(followed && followed->ok());
    EXPECT_EQ(service->log().size(), 2);
}

// Runs the sign-in ways not covered by signIn and signInWithToken through one table, checking that
// each posts to its own route with its own member names and a valid signature.
TEST_F(AccountServiceTest, EverySignInWayPostsItsMembers) {
    const QJsonObject ok{{"token", token("x")}};
    for (const char* route : {"account/verify", "account/apple", "account/apple/exchange", "account/google"})
        service->script("POST", route, {answer(200, ok)});
    using Call = std::function<void(HalvorexAccountService&, AccountReply<AccountSession>)>;
    // The member lists are alphabetical because QJsonObject::keys() returns sorted keys. The two
    // signInWithApple rows differ by the optional authorization code: std::nullopt leaves the
    // member out instead of sending null.
    const std::tuple<Call, QString, QStringList> cases[] = {
        {[](auto& s, auto d) { s.signInWithLoginToken("e@x", "lt", d); },
         "/api/account/verify",
         {"device", "email", "loginToken"}},
        {[](auto& s, auto d) { s.signInWithApple("idt", "n", std::nullopt, d); },
         "/api/account/apple",
         {"device", "identityToken", "nonce"}},
        {[](auto& s, auto d) { s.signInWithApple("idt", "n", QStringLiteral("ac"), d); },
         "/api/account/apple",
         {"authorizationCode", "device", "identityToken", "nonce"}},
        {[](auto& s, auto d) { s.exchangeApple("c", "n", d); },
         "/api/account/apple/exchange",
         {"code", "device", "nonce"}},
        {[](auto& s, auto d) { s.signInWithGoogle("g", "n", d); },
         "/api/account/google",
         {"device", "idToken", "nonce"}},
    };
    for (const auto& [what, path, members] : cases) {
        SCOPED_TRACE(path.toStdString());
        // The reset empties the log, so the entry count and log[0] below belong to this row. The
        // routes have to be scripted again after it.
        service->reset();
        for (const char* route :
             {"account/verify", "account/apple", "account/apple/exchange", "account/google"})
            service->script("POST", route, {answer(200, ok)});
        const auto result = call<AccountSession>(what);
        ASSERT_TRUE(result && result->ok());
        const QJsonArray log = service->log();
        ASSERT_EQ(log.size(), 1);
        EXPECT_EQ(log[0][QLatin1String("path")].toString(), path);
        EXPECT_EQ(bodyOf(log[0]).keys(), members);
        EXPECT_EQ(log[0][QLatin1String("sig")].toString(), "valid");
    }
}

TEST_F(AccountServiceTest, RefusalsArriveAsProblems) {
    // One answer is used up per call, so the expected problems below must stay in the same order.
    // The plain text "down" gives server(500, "") because it holds no error member.
    service->script("POST", "account/verify",
                    {answer(400, {{"error", "invalid_code"}, {"triesLeft", 2}}),
                     answer(404, {{"error", "no_account"}}), answer(429, {{"error", "slow_down"}}),
                     rawAnswer(500, "down"), answer(401, {{"error", "bad_timestamp"}})});
    const AccountProblem expected[] = {AccountProblem::wrongCodeTries(2), Kind::noAccount, Kind::slowDown,
                                       AccountProblem::server(500, ""), Kind::clockOff};
    for (const AccountProblem& problem : expected) {
        const auto result = call<AccountSession>([](auto& s, auto done) { s.signIn("a@b", "1", done); });
        ASSERT_TRUE(result && !result->ok());
        EXPECT_EQ(result->problem(), problem);
    }
}

TEST_F(AccountServiceTest, SlowAnswerTimesOutOnTheClockAsUnreachable) {
    service->script("POST", "account/login", {testsupport::heldAnswer(200)});
    std::optional<Result<Done>> result;
    // This test calls the service directly instead of through call(), since it has to move the
    // clock while the reply is pending. The result and the service are locals that must outlive
    // the callback.
    HalvorexAccountService s = account();
    s.requestCode("a@b", [&](Result<Done> r) { result = r; });
    // The clock may move only once the request has reached the service; advanced earlier, the test
    // would not be measuring the wait for an answer.
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return service->held() == 1; }));
    // The limit is 15 s: at 14999 ms there is no result yet, and one more millisecond ends the
    // call.
    clock.advance(14'999ms);
    EXPECT_FALSE(result);
    clock.advance(1ms);
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result->problem(), AccountProblem(Kind::unreachable));
    service->release();
}

// A service that sends a byte just inside the idle time-out, again and again: the call's total
// deadline ends it, on the transport's clock, as unreachable. Sign-in and session calls alike.
TEST_F(AccountServiceTest, ATricklingAnswerEndsAtTheCallDeadline) {
    const QString credential = signedInCredential();
    // idle is the idle time-out that applies to the row's call, and the step size below is derived
    // from it. The path must match the route that the call posts to, or the scripted parts are not
    // served.
    struct Case {
        const char* name;
        const char* method;
        const char* path;
        std::chrono::milliseconds idle;
        std::function<void(HalvorexAccountService&, std::optional<Result<Done>>&)> call;
    };
    const Case cases[] = {
        {"code request", "POST", "account/login", 15s,
         [](HalvorexAccountService& s, auto& result) {
             s.requestCode("a@b", [&](Result<Done> r) { result = r; });
         }},
        {"logout", "POST", "account/logout", 15s,
         [credential](HalvorexAccountService& s, auto& result) {
             s.logout(credential, [&](Result<Done> r) { result = r; });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service->reset();
        service->setKey(device->identity().signPub());
        // Each release lets one part go, and a lone "{" never completes the JSON. At 14 s per step
        // the 40 parts last 560 s, so the deadline must lie below that for the loop to end before
        // they run out.
        QJsonArray parts;
        for (int i = 0; i < 40; ++i)
            parts.append(QStringLiteral("{"));
        service->script(c.method, c.path, {QJsonObject{{"status", 200}, {"parts", parts}}});
        int moved = 0;
        // Counts progress seen by the transport, not by the service, because it is the transport's
        // idle timer that a received byte must restart.
        const auto counting =
            QObject::connect(transport.get(), &NetworkTransport::dataMoved, [&] { ++moved; });
        std::optional<Result<Done>> result;
        HalvorexAccountService s = account();
        c.call(s, result);
        ASSERT_TRUE(testsupport::processEventsUntil([&] { return service->held() == 1; }));
        // One second less than the idle time-out, so 14 s here: long enough to reach the deadline
        // in few steps, short enough that the idle timer does not fire first.
        const auto step = c.idle - 1s;
        std::chrono::milliseconds elapsed{0};
        // Steps while another one still ends before the deadline. If the deadline were 60 s, four
        // steps would run and elapsed would stop at 56 s.
        while (elapsed + step < HalvorexAPI::callDeadline) {
            clock.advance(step);
            elapsed += step;
            ASSERT_FALSE(result) << elapsed.count();
            // Taken before the release so that the new byte can be told from earlier ones. The
            // clock must not move until the byte has arrived, since two steps without one make 28
            // s and would trip the 15 s idle time-out.
            const int before = moved;
            service->release();
            ASSERT_TRUE(
                testsupport::processEventsUntil([&] { return moved > before && service->held() == 1; }));
        }
        // Goes to one millisecond before the deadline. The rest is at most one step, so the idle
        // timer still cannot be what ends the call.
        clock.advance(HalvorexAPI::callDeadline - elapsed - 1ms);
        // The return value is ignored on purpose: this bounded wait gives a reply that came too
        // early the chance to show up before the check that there is none.
        testsupport::processEventsUntil([&] { return result.has_value(); }, 200);
        ASSERT_FALSE(result);
        clock.advance(1ms);
        ASSERT_TRUE(testsupport::processEventsUntil([&] { return result.has_value(); }));
        EXPECT_EQ(result->problem(), AccountProblem(Kind::unreachable));
        // The lambda refers to moved, which ends with this pass, while the transport lives on into
        // the next one. Without the disconnect a later signal would write to a dead variable.
        QObject::disconnect(counting);
        service->release();
    }
}

TEST_F(AccountServiceTest, ClosedPortIsUnreachable) {
    HalvorexAccountService s = account();
    // The address is replaced after construction, so the test needs its own service object instead
    // of call(). It relies on nothing listening on port 1.
    s.base = QUrl("http://127.0.0.1:1");
    const auto result = await<Result<Done>>([&](auto done) { s.requestCode("a@b", done); });
    ASSERT_TRUE(result);
    EXPECT_EQ(result->problem(), AccountProblem(Kind::unreachable));
}

TEST_F(AccountServiceTest, SessionCallsCarryAuthorizationAndASignatureOverAnEmptyBody) {
    const QString credential = signedInCredential();
    service->script("GET", "account", {answer(200, {{"devices", QJsonArray{}}})});
    const auto overview = call<AccountOverview>([&](auto& s, auto done) { s.overview(credential, done); });
    ASSERT_TRUE(overview && overview->ok());
    // An empty device list and no other members must equal a default AccountOverview, so absent
    // members are not an error.
    EXPECT_EQ(overview->value(), AccountOverview{});

    service->script("DELETE", "account", {answer(200, {{"apple", QJsonArray{"a", "b"}}})});
    // A code and an Apple proof are both passed, yet the body checked below holds just the proof's
    // members. The nullopt leaves out the authorization code. The strings in the answer's apple
    // array become the result.
    const auto deleted = call<QStringList>([&](auto& s, auto done) {
        s.deleteAccountWithProof(credential, QStringLiteral("123"),
                                 AppleDeletionProof{"idt", "n", std::nullopt}, done);
    });
    ASSERT_TRUE(deleted && deleted->ok());
    EXPECT_EQ(deleted->value(), QStringList({"a", "b"}));

    const QJsonArray log = service->log();
    ASSERT_EQ(log.size(), 2);
    for (const QJsonValue& entry : log) {
        EXPECT_EQ(entry[QLatin1String("sig")].toString(), "valid");
        EXPECT_EQ(headerOf(entry, "authorization"), "Bearer " + credential);
        EXPECT_EQ(headerOf(entry, "x-device"), "dev-7");
        EXPECT_EQ(headerOf(entry, "x-feature"), ""); // not a relay path
    }
    EXPECT_EQ(bodyOf(log[1]), (QJsonObject{{"appleIdentityToken", "idt"}, {"nonce", "n"}}));
    EXPECT_EQ(headerOf(log[1], "content-type"), "application/json");
}

TEST_F(AccountServiceTest, FirstSessionCallRegistersThisDeviceAndFailedRegistrationSendsNothing) {
    // The first registration is refused and the second is granted by the fake service, which gives
    // out the id dev-acct-8 for this account.
    service->script("POST", "device/activate", {answer(503), QJsonObject{{"register", true}}});
    service->script("POST", "account/logout", {answer(200)});
    // The failed registration surfaces as offline, not as server(503, ...), and the logout is
    // never posted, since it would have no device id to carry.
    const auto failed = call<Done>([](auto& s, auto done) { s.logout(token("acct-8"), done); });
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->problem(), AccountProblem(Kind::offline));
    ASSERT_EQ(service->log().size(), 1); // only the registration

    const auto done = call<Done>([](auto& s, auto d) { s.logout(token("acct-8"), d); });
    ASSERT_TRUE(done && done->ok());
    const QJsonArray log = service->log();
    // The failed attempt is not remembered: entry 0 is the refused registration, entry 1 the
    // repeated one and entry 2 the logout itself.
    ASSERT_EQ(log.size(), 3);
    EXPECT_EQ(log[1][QLatin1String("path")].toString(), "/device/activate"); // at the base's origin
    EXPECT_EQ(log[2][QLatin1String("path")].toString(), "/api/account/logout");
    EXPECT_EQ(headerOf(log[2], "x-device"), "dev-acct-8");
    EXPECT_EQ(log[2][QLatin1String("sig")].toString(), "valid");
    // Logout forgets the id again.
    EXPECT_EQ(device->deviceId(token("acct-8")), std::nullopt);
}

// Only a successful logout forgets the device id. A refusal keeps it, even when the service says
// that it does not know the device, so a later call can still use the id.
TEST_F(AccountServiceTest, RefusedLogoutKeepsTheDeviceId) {
    const QString credential = signedInCredential();
    service->script("POST", "account/logout", {answer(401, {{"error", "unknown_device"}})});
    const auto result = call<Done>([&](auto& s, auto done) { s.logout(credential, done); });
    ASSERT_TRUE(result);
    EXPECT_EQ(result->problem(), AccountProblem::server(401, "unknown_device"));
    EXPECT_EQ(device->deviceId(credential), "dev-7");
}

TEST_F(AccountServiceTest, RegionIsReadWithDefaultsAndSetWithNullForAutomatic) {
    const QString credential = signedInCredential();
    // The first answer has just a region, and the remaining fields must keep their defaults. The
    // second has a number in its place, which makes the whole answer notAvailable.
    service->script("GET", "account/region", {answer(200, {{"region", "eu"}}), answer(200, {{"region", 5}})});
    const auto read = call<RecognitionRegion>([&](auto& s, auto done) { s.region(credential, done); });
    ASSERT_TRUE(read && read->ok());
    RecognitionRegion expected;
    expected.region = "eu";
    EXPECT_EQ(read->value(), expected);
    const auto bad = call<RecognitionRegion>([&](auto& s, auto done) { s.region(credential, done); });
    EXPECT_EQ(bad->problem(), AccountProblem(Kind::notAvailable));

    // The reset also clears the log, so the counts below cover just the change. The device's key
    // is handed over again before the next signed calls.
    service->reset();
    service->setKey(device->identity().signPub());
    service->script("PUT", "account/region", {answer(200, {{"ok", true}})});
    service->script("GET", "account/region",
                    {answer(200, {{"region", "us"}, {"chosen", "us"}, {"managed", true}})});
    // Setting takes two requests: the PUT answers with {"ok":true} and no region, so the result,
    // "us" and managed, can only come from the GET that follows. std::nullopt is sent as an
    // explicit null.
    const auto set =
        call<RecognitionRegion>([&](auto& s, auto done) { s.setRegion(std::nullopt, credential, done); });
    ASSERT_TRUE(set && set->ok());
    EXPECT_EQ(set->value().region, "us");
    EXPECT_TRUE(set->value().managed);
    const QJsonArray log = service->log();
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(log[0][QLatin1String("body")].toString(), R"({"region":null})");
    EXPECT_EQ(log[1][QLatin1String("method")].toString(), "GET");
}

TEST_F(AccountServiceTest, DeletionBodies) {
    const AppleDeletionProof full{"idt", "n", QStringLiteral("ac")};
    // The proof wins over the code: "1" does not appear when both are given. With neither, the
    // body is an empty object.
    EXPECT_EQ(AppleDeletionProof::deleteBody(QStringLiteral("1"), full),
              (QJsonObject{{"appleIdentityToken", "idt"}, {"nonce", "n"}, {"appleAuthorizationCode", "ac"}}));
    EXPECT_EQ(AppleDeletionProof::deleteBody(QStringLiteral("1"), std::nullopt),
              (QJsonObject{{"code", "1"}}));
    EXPECT_EQ(AppleDeletionProof::deleteBody(std::nullopt, std::nullopt), QJsonObject());
}

TEST_F(AccountServiceTest, AppleWebStartUrlAndCallback) {
    HalvorexAccountService s(device, QUrl("https://api.example"), "en", "veskara", transport->sender());
    // The ampersand in the state must become %26, or it would end the value and start another
    // parameter. The space in the nonce becomes %20.
    EXPECT_EQ(s.appleWebStartURL("st&1", "n o")->toString(QUrl::FullyEncoded),
              "https://api.example/apple/signin-start?app=veskara&state=st%261&nonce=n%20o&lang=en");

    using K = AppleWebCallback::Kind;
    // The checks run in order: address, state, error, code. A cancelled sign-in with a foreign
    // state is therefore reported as a state failure, and user_cancelled wins over a code that is
    // also present. An empty state fails even when an empty one is expected. Of a repeated
    // parameter the first value counts, and the address must match exactly, without a trailing
    // slash.
    const std::tuple<QString, QString, AppleWebCallback> cases[] = {
        {"veskara://auth/apple?state=s1&code=c1", "s1", {K::code, "c1"}},
        {"veskara://auth/apple/?state=s1&code=c1", "s1", {K::failed, "callback"}},
        {"veskara://auth/apple", "s1", {K::failed, "callback"}},
        {"other://auth/apple?state=s1&code=c1", "s1", {K::failed, "callback"}},
        {"veskara://auth/apple?state=s2&code=c1", "s1", {K::failed, "state"}},
        {"veskara://auth/apple?state=s2&error=user_cancelled", "s1", {K::failed, "state"}},
        {"veskara://auth/apple?state=&code=c1", "", {K::failed, "state"}},
        {"veskara://auth/apple?state=s1&error=user_cancelled&code=c1", "s1", {K::cancelled, ""}},
        {"veskara://auth/apple?state=s1&error=access_denied", "s1", {K::failed, "access_denied"}},
        {"veskara://auth/apple?state=s1&code=", "s1", {K::failed, "code"}},
        {"veskara://auth/apple?state=s1&state=s2&code=c1", "s1", {K::code, "c1"}},
    };
    for (const auto& [url, state, expected] : cases) {
        SCOPED_TRACE(url.toStdString());
        EXPECT_EQ(AppleWebCallback::parse(QUrl(url), "veskara", state), expected);
    }
}

// A build without the account service must still answer: each call replies with notAvailable
// through its callback, so callers waiting for a reply do not hang.
TEST_F(AccountServiceTest, UnbuiltServiceIsNeverAvailable) {
    const UnbuiltAccountService s;
    EXPECT_EQ(s.appleWebStartURL("s", "n"), std::nullopt);
    const AccountProblem notAvailable(Kind::notAvailable);
    using S = Result<AccountSession>;
    // The replies differ in type, so each lambda reduces its own to the AccountProblem and one
    // loop can run them. p is captured by value because the reply may arrive after the lambda has
    // returned.
    std::vector<std::function<void(std::function<void(AccountProblem)>)>> calls{
        [&](auto p) { s.requestCode("e", [p](Result<Done> r) { p(r.problem()); }); },
        [&](auto p) { s.signIn("e", "c", [p](S r) { p(r.problem()); }); },
        [&](auto p) { s.signInWithToken("t", [p](S r) { p(r.problem()); }); },
        [&](auto p) { s.overview("c", [p](Result<AccountOverview> r) { p(r.problem()); }); },
        [&](auto p) { s.region("c", [p](Result<RecognitionRegion> r) { p(r.problem()); }); },
        [&](auto p) { s.setRegion(std::nullopt, "c", [p](Result<RecognitionRegion> r) { p(r.problem()); }); },
        [&](auto p) { s.logout("c", [p](Result<Done> r) { p(r.problem()); }); },
        [&](auto p) { s.deleteAccount("c", "1", [p](Result<Done> r) { p(r.problem()); }); },
        [&](auto p) {
            s.deleteAccountWithProof("c", std::nullopt, std::nullopt,
                                     [p](Result<QStringList> r) { p(r.problem()); });
        },
        [&](auto p) { s.signInWithLoginToken("e", "l", [p](S r) { p(r.problem()); }); },
        [&](auto p) { s.signInWithApple("i", "n", std::nullopt, [p](S r) { p(r.problem()); }); },
        [&](auto p) { s.exchangeApple("c", "n", [p](S r) { p(r.problem()); }); },
        [&](auto p) { s.signInWithGoogle("g", "n", [p](S r) { p(r.problem()); }); },
    };
    for (const auto& c : calls) {
        const auto problem = await<AccountProblem>(c);
        ASSERT_TRUE(problem);
        EXPECT_EQ(*problem, notAvailable);
    }
}

} // namespace
