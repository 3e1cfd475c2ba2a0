#include "AccountFixture.h"
#include "KeltoUI/Account/AccountTexts.h"
#include "ZenthAccess/DeviceIdentity.h"
#include "storage/ScriptedSecretBackend.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrlQuery>

namespace {

using keltoui::ZenthState;
using testsupport::Answer;
using testsupport::answer;
using testsupport::heldAnswer;
using testsupport::keyringItems;
using testsupport::processEventsUntil;
using testsupport::succeeded;
using zenthaccess::AccountProblem;

const QString ada = QStringLiteral("ada@example.org");
const QString mallory = QStringLiteral("mallory@example.org");

// The attributes under which the family store files an entry in the Secret Service. They are
// spelled out here so that a lookup through keyringItems does not depend on the store's own
// reading code.
QMap<QString, QString> item(const QString& account) {
    return {{"service", QString(storage::KeltoIDs::shared)}, {"account", account}};
}

class ZenthStateTest : public testsupport::AccountTest {};

TEST_F(ZenthStateTest, SignInByCodeKeepsTheSessionInTheKeychainOnly) {
    auto state = makeState();
    EXPECT_FALSE(state->hasAccount());
    QSignalSpy credentialChanges(state.get(), &ZenthState::zenthCredentialChanged);

    // The blanks around the address are dropped on the way: the mail is looked up under the bare
    // address, and the later sign-in with that address matches this request.
    ASSERT_EQ(requestCode(*state, QStringLiteral(" ada@example.org ")), succeeded);
    const QString code = fake->mail(ada).value(QLatin1String("code")).toString();
    // The wrong code must differ from the mailed one even if that happens to be 000000; then
    // 111111 is used.
    const QString wrong =
        code == QLatin1String("000000") ? QStringLiteral("111111") : QStringLiteral("000000");
    // One wrong try leaves two more, and the code stays valid: the next call signs in with it.
    EXPECT_EQ(signIn(*state, ada, wrong), Answer(QStringLiteral("Der Code stimmt nicht. Noch 2 Versuche.")));
    EXPECT_FALSE(state->hasAccount());
    EXPECT_EQ(credentialChanges.count(), 0);

    EXPECT_EQ(signIn(*state, ada, code), succeeded);
    ASSERT_TRUE(state->hasAccount());
    EXPECT_TRUE(state->canSignOut());
    EXPECT_EQ(state->accountEmail(), ada);
    EXPECT_EQ(credentialChanges.count(), 1);
    const QString credential = state->zenthCredential().value_or(QString());
    ASSERT_FALSE(credential.isEmpty());
    ASSERT_TRUE(state->license());
    EXPECT_EQ(state->license()->lid(), std::optional<QString>("acc-1"));
    // The sign-in answer's device list (this device, marked current) is the list at once.
    ASSERT_EQ(state->listedDevices().size(), 1);
    EXPECT_EQ(state->listedDevices()[0].current, std::optional(true));
    // A real id from the service, not the placeholder that stands for this device while signed
    // out.
    EXPECT_NE(state->listedDevices()[0].id, ZenthState::thisDeviceID);

    // secret-tool, not our own reader, finds the session in the family service.
    const auto tokens = keyringItems(item("account.token"));
    ASSERT_EQ(tokens.size(), 1);
    EXPECT_EQ(QString::fromUtf8(tokens[0].secret), credential);
    const auto emails = keyringItems(item("account.email"));
    ASSERT_EQ(emails.size(), 1);
    EXPECT_EQ(emails[0].secret, ada.toUtf8());
    // No settings file holds the credential or the address.
    EXPECT_EQ(configFilesContaining(credential), QStringList());
    EXPECT_EQ(configFilesContaining(ada), QStringList());
    // Searched by the part before the first dot as well, which also finds a credential that was
    // stored cut off or split.
    EXPECT_EQ(configFilesContaining(credential.section(QLatin1Char('.'), 0, 0)), QStringList());

    // A second state, as the next start makes it, finds the session in the keychain.
    auto second = makeState(familyStore());
    EXPECT_TRUE(second->hasAccount());
    EXPECT_EQ(second->zenthCredential(), std::optional(credential));
    EXPECT_EQ(second->accountEmail(), ada);
    EXPECT_EQ(second->license(), state->license());
}

TEST_F(ZenthStateTest, ReadyWaitsForTheStoredSession) {
    familyStore().setValue(testsupport::token("acc-7"), "account.token");
    // Built by hand because makeState runs the event loop until the session is loaded, and this
    // test needs the time before that. It passes neither settings nor a browser opener, since it
    // uses neither.
    keltoui::ZenthState::Parts parts{familyStore(), device, nullptr, service, fake->base(), &clock, nullptr};
    ZenthState state(std::move(parts));
    QSignalSpy loadingChanges(&state, &ZenthState::loadingChanged);
    EXPECT_TRUE(state.loading());
    EXPECT_FALSE(state.hasAccount());
    std::optional<bool> signedInWhenReady;
    state.ready([&] { signedInWhenReady = state.hasAccount(); });
    // Tests whether the callback has run at all, not what it saw: an optional is true as soon as
    // it holds a value, even false.
    EXPECT_FALSE(signedInWhenReady);

    EXPECT_TRUE(processEventsUntil([&] { return signedInWhenReady.has_value(); }));
    EXPECT_EQ(signedInWhenReady, std::optional(true));
    EXPECT_FALSE(state.loading());
    EXPECT_EQ(loadingChanges.count(), 1);
    EXPECT_EQ(state.zenthCredential(), testsupport::token("acc-7"));
    EXPECT_EQ(state.license()->lid(), std::optional<QString>("acc-7"));
    // Once loaded, ready() answers from the event loop at once.
    bool again = false;
    state.ready([&again] { again = true; });
    // The callback does not run within ready() itself, so a caller gets the same order of events
    // whether or not loading is over.
    EXPECT_FALSE(again);
    EXPECT_TRUE(processEventsUntil([&again] { return again; }));
}

TEST_F(ZenthStateTest, AStoredSessionThatIsNoTokenIsNotTaken) {
    // The first value holds a line break, which would start a new header line if it were sent in a
    // request; the second is 8193 characters long, one more than 8 KiB. Both are treated as no
    // session at all.
    for (const QString& stored : {QStringLiteral("tok\r\nX-Injected: yes"), QString(8 * 1024 + 1, u'a')}) {
        familyStore().setValue(stored, "account.token");
        auto state = makeState(familyStore());
        EXPECT_FALSE(state->hasAccount());
        EXPECT_FALSE(state->zenthCredential());
    }
}

TEST_F(ZenthStateTest, SignInFailsWhenTheKeychainCannotKeepTheSession) {
    auto backend = std::make_shared<testsupport::ScriptedSecretBackend>();
    // The failure is limited to adding the token entry. The device keeps its key in the family
    // store, not in this backend, so the code request before the sign-in works as usual.
    backend->fail(testsupport::ScriptedSecretBackend::Call::add, platform::SecretStatus::notAvailable,
                  [](const platform::SecretQuery& query) { return query.account == "account.token"; });
    auto state = makeState(storage::KeychainStore(QString(storage::KeltoIDs::shared),
                                                  std::make_shared<storage::Keychain>(backend)));
    ASSERT_EQ(requestCode(*state, ada), succeeded);
    const Answer answer = signIn(*state, ada, fake->mail(ada).value(QLatin1String("code")).toString());
    // The outer optional says that a reply came, the inner one that it names a problem; both must
    // hold before the text is read.
    ASSERT_TRUE(answer && *answer);
    EXPECT_TRUE((*answer)->startsWith("Die Anmeldung kann nicht im Schlüsselbund gespeichert werden."));
    EXPECT_FALSE(state->hasAccount());
    // The service accepted the code, yet without a kept session the state must stay signed out in
    // memory too; otherwise the account would seem signed in until the next start and then be
    // gone.
    EXPECT_FALSE(state->zenthCredential());
    EXPECT_EQ(configFilesContaining(ada), QStringList());
}

// A sign-in link is taken only as the answer to a code request of this device: within 15
// minutes, once, and adopted only for the address that was requested.
TEST_F(ZenthStateTest, ForgedLinkWithoutPendingSignInChangesNothing) {
    auto state = makeState();
    const QUrl link = linkRequestedElsewhere(mallory);
    QSignalSpy changes(state.get(), &ZenthState::zenthCredentialChanged);
    const int requestsBefore = fake->log().size();

    EXPECT_FALSE(state->handle(link));
    // The condition is never true, so this runs the event loop up to its limit and gives a wrongly
    // started request the chance to show up in the log.
    processEventsUntil([] { return false; }, 200);
    EXPECT_FALSE(state->hasAccount());
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(fake->log().size(), requestsBefore);
    // The mailed link is genuine and still unused: refusing it did not spend it.
    EXPECT_FALSE(fake->mail(mallory).value(QLatin1String("used")).toBool());
    EXPECT_TRUE(keyringItems(item("account.token")).isEmpty());
}

TEST_F(ZenthStateTest, OtherLinksAreNotSignInLinksAndLeaveThePendingRequest) {
    auto state = makeState();
    ASSERT_EQ(requestCode(*state, ada), succeeded);
    const QUrl link(fake->mail(ada).value(QLatin1String("link")).toString());
    const QString token = QUrlQuery(link).queryItemValue("t");
    // Each misses the form of a sign-in link: no token, an empty one, a web scheme, another
    // target, the Apple callback, or another scheme. The token, where one is given, is the valid
    // one, so only the form of the link can be the reason for the refusal.
    for (const QString& other :
         QStringList{"veskara://login", "veskara://login?t=", "https://example.org/login?t=" + token,
                     "veskara://meeting/42?t=" + token, "veskara://auth/apple?state=s&code=c",
                     "veskara-date:2025-03-04?t=" + token})
        EXPECT_FALSE(state->handle(QUrl(other))) << other.toStdString();
    EXPECT_FALSE(routes().contains("POST account/verify"));

    // The request is still open for its own link, also in the form with "login" as the last step.
    QUrl pathForm(QStringLiteral("veskara:///mail/login"));
    pathForm.setQuery(link.query());
    // This form has an empty host and the path /mail/login, so the link is recognised by its last
    // path step; the query with the token is the same.
    EXPECT_TRUE(state->handle(pathForm));
    EXPECT_TRUE(processEventsUntil([&] { return state->hasAccount(); }));
}

TEST_F(ZenthStateTest, LinkAnsweringThisDevicesCodeRequest) {
    struct Case {
        const char* name;
        std::chrono::milliseconds wait;
        bool otherAddress;
        bool taken;
        bool signedIn;
    };
    using namespace std::chrono_literals;
    // The limit includes its end: at exactly 15 minutes the link is taken, one millisecond later
    // it is refused. The last case is taken at first, because a request is pending and the link
    // itself does not name its address, and then ends in a failure once the service has answered.
    const Case cases[] = {
        {"own link at once", 0ms, false, true, true},
        {"own link just inside 15 minutes", 15min, false, true, true},
        {"own link after 15 minutes", 15min + 1ms, false, false, false},
        {"link of another address", 1min, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake->reset();
        fake->enableAccounts();
        auto state = makeState(familyStore());
        QSignalSpy failures(state.get(), &ZenthState::signInFailed);
        ASSERT_EQ(requestCode(*state, ada), succeeded);
        // The state has its own request for ada pending here, so mallory's link meets an open
        // sign-in, unlike in the test of the forged link.
        const QUrl link = c.otherAddress ? linkRequestedElsewhere(mallory)
                                         : QUrl(fake->mail(ada).value(QLatin1String("link")).toString());
        clock.advance(c.wait);

        EXPECT_EQ(state->handle(link), c.taken);
        if (c.taken) {
            // Signed in or failed, either ends the wait; a refused link starts nothing to wait
            // for.
            EXPECT_TRUE(processEventsUntil([&] { return state->hasAccount() || failures.count() > 0; }));
        }
        EXPECT_EQ(state->hasAccount(), c.signedIn);
        EXPECT_EQ(keyringItems(item("account.token")).size(), c.signedIn ? 1 : 0);
        if (c.otherAddress) {
            ASSERT_EQ(failures.count(), 1);
            EXPECT_EQ(failures[0][0].toString(), keltoui::AccountTexts::otherAccount());
            // This device does not stay in somebody else's account.
            EXPECT_TRUE(processEventsUntil([&] { return routes().contains("POST account/logout"); }));
        }
        // Once: the same link a second time is refused without asking the service.
        const int requests = fake->log().size();
        EXPECT_FALSE(state->handle(link));
        EXPECT_EQ(fake->log().size(), requests);

        // The next round opens a state over the same keychain and would find this session there.
        if (state->hasAccount()) {
            bool out = false;
            state->signOutOfAccount([&out] { out = true; });
            processEventsUntil([&out] { return out; });
        }
    }
}

TEST_F(ZenthStateTest, AppleInTheBrowserComesBackWithThisDevicesState) {
    fake->enableAccounts({{"appleEmail", "grace@example.org"}});
    auto state = makeState();
    // A callback before any sign-in was started here is refused.
    EXPECT_FALSE(state->handle(QUrl("veskara://auth/apple?state=x&code=y")));

    Answer started;
    state->startAppleSignIn([&started](std::optional<QString> problem) { started = problem; });
    ASSERT_TRUE(processEventsUntil([&] { return started.has_value(); }));
    ASSERT_EQ(started, succeeded);
    ASSERT_EQ(opened.size(), 1);
    const QUrl start = opened[0];
    EXPECT_EQ(start.path(), "/api/apple/signin-start");
    const QString sentState = QUrlQuery(start).queryItemValue("state");
    // 43 is the length of 32 bytes in base64 without padding: 256 bits at 6 per character make
    // 42.67, rounded up.
    EXPECT_EQ(sentState.size(), 43); // 32 random bytes

    // The browser: the service's start page sends it on to our scheme.
    QNetworkAccessManager browser;
    QNetworkRequest request(start);
    // The redirect leads to the app's own scheme, which QNetworkAccessManager cannot fetch, so it
    // is not followed and the target is read from the Location header.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = browser.get(request);
    processEventsUntil([reply] { return reply->isFinished(); });
    const QUrl callback(QString::fromUtf8(reply->rawHeader("Location")));
    reply->deleteLater();
    ASSERT_EQ(callback.scheme(), "veskara");

    // A callback with another state is refused and leaves the sign-in pending.
    QUrl forged = callback;
    QUrlQuery forgedQuery(callback);
    forgedQuery.removeAllQueryItems("state");
    forgedQuery.addQueryItem("state", "forged");
    forged.setQuery(forgedQuery);
    EXPECT_FALSE(state->handle(forged));

    EXPECT_TRUE(state->handle(callback));
    EXPECT_TRUE(processEventsUntil([&] { return state->hasAccount(); }));
    EXPECT_EQ(state->accountEmail(), "grace@example.org");
    EXPECT_EQ(routes().filter("account/apple/exchange").size(), 1);
    // Used once.
    EXPECT_FALSE(state->handle(callback));
}

TEST_F(ZenthStateTest, SignOutForgetsTheSessionAndSaysWhenTheServiceDidNotConfirm) {
    using namespace std::chrono_literals;
    struct Case {
        const char* name;
        std::optional<QJsonObject> logoutAnswer; // none: the service's own answer
        std::chrono::milliseconds wait;
        bool confirmed;
    };
    // The local result is the same in all three cases: the session is gone. They differ in whether
    // deviceProblem() carries the note that the service did not confirm. In the third, the answer
    // is held back and moving the clock by 16 seconds ends the wait.
    const Case cases[] = {
        {"confirmed", std::nullopt, 0ms, true},
        {"refused", answer(500, {{"error", "boom"}}), 0ms, false},
        {"no answer in time", heldAnswer(200), 16s, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake->reset();
        fake->enableAccounts();
        auto state = makeState(familyStore());
        signInByCode(*state, ada);
        if (c.logoutAnswer) fake->script("POST", "account/logout", {*c.logoutAnswer});
        QSignalSpy credentialChanges(state.get(), &ZenthState::zenthCredentialChanged);

        bool done = false;
        state->signOutOfAccount([&done] { done = true; });
        if (c.wait.count()) {
            processEventsUntil([&] { return fake->held() > 0; });
            clock.advance(c.wait);
        }
        ASSERT_TRUE(processEventsUntil([&done] { return done; }));
        // Lets go of the held answer, so that it does not carry over into the next round; the
        // sign-out is already done by now.
        fake->release();

        EXPECT_FALSE(state->hasAccount());
        EXPECT_FALSE(state->zenthCredential());
        EXPECT_FALSE(state->license());
        EXPECT_FALSE(state->accountEmail());
        EXPECT_EQ(credentialChanges.count(), 1);
        EXPECT_TRUE(keyringItems(item("account.token")).isEmpty());
        EXPECT_TRUE(keyringItems(item("account.email")).isEmpty());
        EXPECT_EQ(routes().filter("account/logout").size(), 1);
        const std::optional<QString> expected =
            c.confirmed ? std::nullopt : std::optional(keltoui::AccountTexts::logoutNotConfirmed());
        EXPECT_EQ(state->deviceProblem(), expected);
        auto next = makeState(familyStore());
        EXPECT_FALSE(next->hasAccount());
    }
}

TEST_F(ZenthStateTest, SignInClearsTheDeviceProblemAndAnotherAccountNotifiesReaders) {
    auto state = makeState();
    signInByCode(*state, ada);
    fake->script("POST", "account/logout", {answer(500)});
    bool done = false;
    state->signOutOfAccount([&done] { done = true; });
    processEventsUntil([&done] { return done; });
    ASSERT_TRUE(state->deviceProblem());
    fake->reset();
    fake->enableAccounts();

    signInByCode(*state, ada);
    EXPECT_FALSE(state->deviceProblem());
    QSignalSpy credentialChanges(state.get(), &ZenthState::zenthCredentialChanged);
    const auto first = state->license();
    signInByCode(*state, QStringLiteral("grace@example.org"));
    // The spy starts after the first sign-in, so the one signal is for the direct change from ada
    // to grace, with no signed-out step reported in between.
    EXPECT_EQ(credentialChanges.count(), 1);
    EXPECT_NE(state->license()->lid(), first->lid());
    EXPECT_EQ(state->accountEmail(), "grace@example.org");
}

TEST_F(ZenthStateTest, DevicesLoadRenameAndSignOut) {
    auto state = makeState();
    // Signed out: one placeholder for this device, named after the device.
    bool done = false;
    state->loadDevices([&done] { done = true; });
    processEventsUntil([&done] { return done; });
    EXPECT_EQ(state->deviceName(), device->name());
    auto listed = state->listedDevices();
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed[0].id, "this-device");
    EXPECT_EQ(listed[0].name, device->name());
    EXPECT_EQ(listed[0].platform, "linux");
    EXPECT_EQ(listed[0].kind, "computer");
    // Milliseconds since the epoch as a double, taken from the manual clock and therefore exactly
    // comparable.
    EXPECT_EQ(listed[0].lastSeen, double(clock.now().toMSecsSinceEpoch()));
    EXPECT_EQ(listed[0].current, std::optional(true));

    signInByCode(*state, ada);
    // A second device of the same account.
    auto phone = makeService(makeDevice(std::make_shared<zenthaccess::MemoryZenthDeviceStore>()));
    std::optional<QString> requested;
    // The code is read inside the callback, when the request has been answered and the mail
    // therefore exists.
    phone->requestCode(ada, [&](auto) { requested = fake->mail(ada).value("code").toString(); });
    processEventsUntil([&] { return requested.has_value(); });
    std::optional<QString> phoneId;
    phone->signIn(ada, *requested, [&](auto outcome) {
        // A failed sign-in gives an empty string rather than no value, so that the wait ends and
        // the comparison of ids below fails instead.
        phoneId = outcome.ok() ? outcome.value().deviceId.value_or("") : QString();
    });
    processEventsUntil([&] { return phoneId.has_value(); });

    done = false;
    state->loadDevices([&done] { done = true; });
    processEventsUntil([&done] { return done; });
    listed = state->listedDevices();
    ASSERT_EQ(listed.size(), 2);
    // This device is listed first, which the checks by index below rely on.
    EXPECT_EQ(listed[0].current, std::optional(true));
    EXPECT_EQ(listed[1].id, *phoneId);
    EXPECT_EQ(listed[1].current, std::optional(false));

    done = false;
    state->rename(*phoneId, QStringLiteral(" \tAdas Telefon\t "), [&done] { done = true; });
    processEventsUntil([&done] { return done; });
    EXPECT_EQ(state->listedDevices()[1].name, "Adas Telefon");
    // A blank name sends nothing.
    const int requests = fake->log().size();
    done = false;
    state->rename(*phoneId, QStringLiteral(" \t "), [&done] { done = true; });
    // The callback still comes, so a caller waiting for it is not left hanging.
    processEventsUntil([&done] { return done; });
    EXPECT_EQ(fake->log().size(), requests);

    // Signing another device out tells the readers (the sync) once it went through.
    QSignalSpy othersSignedOut(state.get(), &ZenthState::otherDeviceSignedOut);
    done = false;
    // An id the service does not know: the refusal sets the device problem, but no signal is sent,
    // as no device was signed out.
    state->signOut(QStringLiteral("dev-unknown"), [&done] { done = true; });
    processEventsUntil([&done] { return done; });
    EXPECT_EQ(othersSignedOut.count(), 0);
    EXPECT_TRUE(state->deviceProblem());
    done = false;
    state->signOut(*phoneId, [&done] { done = true; });
    processEventsUntil([&done] { return done; });
    ASSERT_EQ(othersSignedOut.count(), 1);
    EXPECT_EQ(othersSignedOut[0][0].toString(), *phoneId);
    ASSERT_EQ(state->listedDevices().size(), 1);
    EXPECT_EQ(state->listedDevices()[0].current, std::optional(true));
}

TEST_F(ZenthStateTest, LoadDevicesFallsBackToTheDeviceListAndReportsWhatTheUserCanActOn) {
    using namespace std::chrono_literals;
    struct Case {
        const char* name;
        QJsonObject overview;
        std::optional<QJsonObject> list;
        std::chrono::milliseconds wait;
        int devices;
        std::optional<QString> problem;
    };
    const QString noConnection = QStringLiteral("Keine Verbindung zum Server. Später noch einmal versuchen.");
    const QString clockText =
        QStringLiteral("Die Uhr dieses Geräts geht falsch. Bitte Datum und Uhrzeit automatisch einstellen.");
    // The overview is asked first and the device list is the second choice. Where both fail, the
    // list from the sign-in answer stays, so one device remains in each case. A list failure after
    // a refused overview is reported; after an overview that did not come in time it is not, as
    // the last case shows with its 500 from the list.
    const Case cases[] = {
        {"overview refused, list answers", answer(500), std::nullopt, 0ms, 1, std::nullopt},
        {"both refused", answer(500), answer(500), 0ms, 1, noConnection},
        {"list refuses the clock", answer(400, {{"error", "bad_timestamp"}}),
         answer(400, {{"error", "bad_timestamp"}}), 0ms, 1, clockText},
        {"server not reached", heldAnswer(200), answer(500), 16s, 1, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake->reset();
        fake->enableAccounts();
        auto state = makeState(familyStore());
        signInByCode(*state, ada);
        fake->script("GET", "account", {c.overview});
        if (c.list) fake->script("GET", "account/devices", {*c.list});
        bool done = false;
        state->loadDevices([&done] { done = true; });
        if (c.wait.count()) {
            processEventsUntil([&] { return fake->held() > 0; });
            clock.advance(c.wait);
        }
        ASSERT_TRUE(processEventsUntil([&done] { return done; }));
        fake->release();
        EXPECT_EQ(state->listedDevices().size(), c.devices);
        EXPECT_EQ(state->deviceProblem(), c.problem);
        EXPECT_EQ(routes().filter(QRegularExpression("^GET account/devices$")).size(), 1);
    }
}

// The service's overview names another account than the one signed in: neither its address nor
// its devices are taken, and the keychain keeps the signed-in address. The same address in
// other letter case is the same account.
TEST_F(ZenthStateTest, AnOverviewOfAnotherAccountIsNotTaken) {
    auto state = makeState();
    signInByCode(*state, ada);
    const auto listed = state->listedDevices();
    const QJsonArray devices{QJsonObject{{"id", "dev-m"},
                                         {"name", "Mallorys Rechner"},
                                         {"platform", "linux"},
                                         {"kind", "computer"},
                                         {"lastSeen", 1.0},
                                         {"current", false}}};
    fake->script("GET", "account",
                 {answer(200, {{"account", QJsonObject{{"email", mallory}}}, {"devices", devices}})});
    bool done = false;
    state->loadDevices([&done] { done = true; });
    ASSERT_TRUE(processEventsUntil([&done] { return done; }));
    EXPECT_EQ(state->accountEmail(), ada);
    EXPECT_EQ(state->listedDevices(), listed);
    const auto emails = keyringItems(item("account.email"));
    ASSERT_EQ(emails.size(), 1);
    EXPECT_EQ(emails[0].secret, ada.toUtf8());

    fake->script("GET", "account",
                 {answer(200, {{"account", QJsonObject{{"email", ada.toUpper()}}}, {"devices", devices}})});
    done = false;
    state->loadDevices([&done] { done = true; });
    ASSERT_TRUE(processEventsUntil([&done] { return done; }));
    const auto taken = state->listedDevices();
    EXPECT_TRUE(std::any_of(taken.begin(), taken.end(), [](const auto& d) { return d.id == "dev-m"; }));
}

TEST_F(ZenthStateTest, DeletingTheAccountNeedsTheMailedCodeAndForgetsTheSession) {
    auto state = makeState();
    signInByCode(*state, ada);
    Answer answer;
    state->requestDeletionCode([&answer](std::optional<QString> problem) { answer = problem; });
    processEventsUntil([&answer] { return answer.has_value(); });
    ASSERT_EQ(answer, succeeded);
    const QString code = fake->mail(ada).value(QLatin1String("code")).toString();

    answer.reset();
    // As at sign-in, a wrong code costs one try and changes nothing else: the account stays and
    // the right code still works afterwards.
    state->deleteAccount(code == "000000" ? "111111" : "000000",
                         [&answer](std::optional<QString> problem) { answer = problem; });
    processEventsUntil([&answer] { return answer.has_value(); });
    EXPECT_EQ(answer, Answer(QStringLiteral("Der Code stimmt nicht. Noch 2 Versuche.")));
    EXPECT_TRUE(state->hasAccount());

    answer.reset();
    state->deleteAccount(code, [&answer](std::optional<QString> problem) { answer = problem; });
    processEventsUntil([&answer] { return answer.has_value(); });
    EXPECT_EQ(answer, succeeded);
    EXPECT_FALSE(state->hasAccount());
    EXPECT_FALSE(state->accountEmail());
    EXPECT_TRUE(keyringItems(item("account.token")).isEmpty());
    EXPECT_TRUE(keyringItems(item("account.email")).isEmpty());
    // The service forgot the account: signing in again makes a new one.
    signInByCode(*state, ada);
    EXPECT_EQ(state->license()->lid(), std::optional<QString>("acc-3"));
}

TEST_F(ZenthStateTest, SharedDefaultsAreTheFamilyFileAndGiveUpAnOldAddress) {
    const auto defaults = ZenthState::sharedDefaults();
    EXPECT_EQ(defaults->fileName(), config->path() + "/kelto/group.app.kelto.shared.conf");
    // The permission bits beyond the owner's; the check below fails if even one of them is set.
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                      QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    EXPECT_FALSE(QFileInfo(defaults->fileName()).permissions() & others);
    familyStore().setValue(testsupport::token("acc-9"), "account.token");
    defaults->setValue(ZenthState::emailKey, ada);
    // Written to disk now, so the address really is in the file when the state loads, and the
    // search at the end can tell that it was removed.
    defaults->sync();

    auto state = makeState();
    // Loading alone finds the address, moves it into the keychain and deletes it from the settings
    // file.
    EXPECT_EQ(state->accountEmail(), ada);
    EXPECT_EQ(keyringItems(item("account.email")).size(), 1);
    EXPECT_EQ(configFilesContaining(ada), QStringList());
}

TEST(ZenthStateLanguage, GermanForEveryGermanLocaleElseEnglish) {
    const std::pair<QLocale, QString> cases[] = {
        {QLocale(QLocale::German, QLocale::Germany), "de"},
        {QLocale(QLocale::German, QLocale::Switzerland), "de"},
        {QLocale(QLocale::German, QLocale::Austria), "de"},
        {QLocale(QLocale::English, QLocale::UnitedStates), "en"},
        {QLocale(QLocale::French, QLocale::France), "en"},
        {QLocale::c(), "en"},
    };
    for (const auto& [locale, code] : cases)
        EXPECT_EQ(ZenthState::preferredLanguageCode(locale), code) << locale.name().toStdString();
}


// The recognition region against the stand-in's own region of the account.
class RegionTest : public ZenthStateTest {
protected:
    void SetUp() override {
        ZenthStateTest::SetUp();
        // Called a second time, after the base class, to give the accounts a region: eu and us are
        // allowed, only eu is available.
        fake->enableAccounts(QJsonObject{
            {"region", QJsonObject{{"allowed", QJsonArray{"eu", "us"}}, {"available", QJsonArray{"eu"}},
                                   {"country", "DE"}}}});
        state = makeState();
    }
    // The callback is waited for in each case, since it also comes when signed out or when the
    // service fails. An ASSERT here leaves only this helper, not the test.
    void load() {
        bool done = false;
        state->loadRegion([&done] { done = true; });
        ASSERT_TRUE(processEventsUntil([&done] { return done; }));
    }
    void choose(const std::optional<QString>& key) {
        bool done = false;
        state->chooseRegion(key, [&done] { done = true; });
        ASSERT_TRUE(processEventsUntil([&done] { return done; }));
    }
    // The JSON bodies of the region changes the service received.
    QList<QJsonValue> sentChoices() {
        QList<QJsonValue> sent;
        for (const QJsonValue entry : fake->log())
            if (entry["method"] == "PUT" && entry["route"] == "account/region")
                sent.append(QJsonDocument::fromJson(entry["body"].toString().toUtf8()).object().value("region"));
        return sent;
    }
    static const QString problemText;
    std::unique_ptr<ZenthState> state;
};
const QString RegionTest::problemText =
    QStringLiteral("Die Region ließ sich gerade nicht ändern. Versuch es gleich noch einmal.");

TEST_F(RegionTest, LoadsAndChangesTheAccountsRegion) {
    // Signed out: nothing is asked and nothing is shown.
    load();
    EXPECT_FALSE(state->region());
    choose(QStringLiteral("us"));
    EXPECT_TRUE(sentChoices().isEmpty());

    signInByCode(*state, ada);
    load();
    ASSERT_TRUE(state->region());
    EXPECT_EQ(state->region()->region, "eu");
    EXPECT_EQ(state->region()->chosen, std::nullopt);
    EXPECT_EQ(state->region()->allowed, QStringList({"eu", "us"}));
    EXPECT_EQ(state->region()->country, std::optional<QString>("DE"));

    QSignalSpy regionChanges(state.get(), &ZenthState::regionChanged);
    choose(QStringLiteral("us"));
    EXPECT_EQ(state->region()->chosen, std::optional<QString>("us"));
    EXPECT_EQ(state->region()->region, "us");
    choose(std::nullopt);
    EXPECT_EQ(state->region()->chosen, std::nullopt);
    EXPECT_EQ(state->region()->region, "eu");
    // Taking the choice back is sent as an explicit null, and the service then returns to eu.
    EXPECT_EQ(sentChoices(), (QList<QJsonValue>{QJsonValue("us"), QJsonValue(QJsonValue::Null)}));
    EXPECT_EQ(regionChanges.count(), 2);
    EXPECT_FALSE(state->regionProblem());

    // Signing out keeps the region until the next load finds no credential.
    bool done = false;
    state->signOutOfAccount([&done] { done = true; });
    ASSERT_TRUE(processEventsUntil([&done] { return done; }));
    EXPECT_TRUE(state->region());
    load();
    EXPECT_FALSE(state->region());
}

TEST_F(RegionTest, FailuresKeepTheRegionAndOnlyAChangeReportsOne) {
    signInByCode(*state, ada);
    load();
    const auto shown = state->region();
    ASSERT_TRUE(shown);

    // Loading: a server error and an answer without "region" change nothing and report nothing.
    fake->script("GET", "account/region",
                 {answer(500), answer(200, {{"chosen", "us"}, {"allowed", QJsonArray{"us"}}})});
    // The two loads use up the two scripted answers in order. The second answer has usable chosen
    // and allowed values, but without region it is dropped as a whole.
    load();
    load();
    EXPECT_EQ(state->region(), shown);
    EXPECT_FALSE(state->regionProblem());

    // A refused change (a key outside "allowed") keeps the region and says so.
    choose(QStringLiteral("ap-south"));
    EXPECT_EQ(state->region(), shown);
    EXPECT_EQ(state->regionProblem(), problemText);
    // The next attempt clears the line as it starts, before any answer.
    fake->script("PUT", "account/region", {heldAnswer(200, {{"region", "us"}, {"chosen", "us"}})});
    QSignalSpy problemChanges(state.get(), &ZenthState::regionProblemChanged);
    // A null callback is accepted. The next two checks come before the event loop runs again, so
    // the problem was cleared within the call itself.
    state->chooseRegion(QStringLiteral("us"), nullptr);
    EXPECT_FALSE(state->regionProblem());
    EXPECT_EQ(problemChanges.count(), 1);
    ASSERT_TRUE(processEventsUntil([&] { return fake->held() == 1; }));
    fake->release();
    EXPECT_TRUE(processEventsUntil([&] { return state->region()->region == "us"; }));
    // An unknown key in the answer is shown as the service sent it.
    fake->script("PUT", "account/region", {answer(200, {{"region", "ap-south"}, {"chosen", "ap-south"}})});
    choose(QStringLiteral("ap-south"));
    EXPECT_EQ(state->region()->region, "ap-south");
    // The answer came without allowed: the list then becomes just eu, neither the earlier pair nor
    // extended by the shown key.
    EXPECT_EQ(state->region()->allowed, QStringList({"eu"}));
}

TEST_F(RegionTest, OnlyTheAnswerToTheNewestChoiceIsApplied) {
    signInByCode(*state, ada);
    load();
    // The first choice's answer comes last.
    fake->script("PUT", "account/region",
                 {heldAnswer(200, {{"region", "us"}, {"chosen", "us"}, {"allowed", QJsonArray{"eu", "us"}}}),
                  answer(200, {{"region", "eu"}, {"chosen", "eu"}, {"allowed", QJsonArray{"eu", "us"}}})});
    bool firstDone = false;
    state->chooseRegion(QStringLiteral("us"), [&] { firstDone = true; });
    // Waits until the first request is held, so that the scripted answers go to the two choices in
    // the intended order.
    ASSERT_TRUE(processEventsUntil([&] { return fake->held() == 1; }));
    choose(QStringLiteral("eu"));
    EXPECT_EQ(state->region()->chosen, std::optional<QString>("eu"));
    fake->release();
    // The overtaken choice still calls back, although its answer is dropped.
    ASSERT_TRUE(processEventsUntil([&] { return firstDone; }));
    EXPECT_EQ(state->region()->chosen, std::optional<QString>("eu"));

    // An older change that fails after a newer one succeeded reports nothing either.
    fake->script("PUT", "account/region",
                 {heldAnswer(500), answer(200, {{"region", "us"}, {"chosen", "us"}})});
    firstDone = false;
    // Now the older choice, eu, ends with a 500 after the newer one, us, has been applied; an
    // overtaken failure must not show a problem for a choice that worked.
    state->chooseRegion(QStringLiteral("eu"), [&] { firstDone = true; });
    ASSERT_TRUE(processEventsUntil([&] { return fake->held() == 1; }));
    choose(QStringLiteral("us"));
    fake->release();
    ASSERT_TRUE(processEventsUntil([&] { return firstDone; }));
    EXPECT_EQ(state->region()->chosen, std::optional<QString>("us"));
    EXPECT_FALSE(state->regionProblem());
}

} // namespace
