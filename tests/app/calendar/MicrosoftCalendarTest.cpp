/*
 * Drives the Microsoft calendar connection end to end: sign-in, token renewal, paged reading,
 * refusals and the loopback listener. The fixture starts a local TLS server and hands the calendar
 * a browser opener that only records the address, so a sign-in stays pending until playBrowser
 * fetches the recorded page and follows its redirect. Tests then steer the server through its
 * /_fake/ paths and judge the calendar by its state, by the server's request log and by the item
 * in the keyring. Expiry depends on a manual clock that moves only when a test advances it.
 * Server, keyring and clock are shared by every calendar made within one test.
 */
#include "App/Sources/Calendar/MicrosoftCalendar.h"

#include "Platform/LibsecretBackend.h"
#include "SessionServices.h"
#include "Storage/Keychain/Keychain.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QUrlQuery>

using app::MicrosoftCalendar;
using Kind = calendarsources::graph::GraphError::Kind;
using namespace std::chrono_literals;

namespace {

// The identity platform and Graph from a fake of our own over TLS on 127.0.0.1; the test plays
// the browser; the sign-in lands in a real Secret Service on a private bus.
class MicrosoftSignIn : public testsupport::SecretServiceTest {
protected:
    // The order matters: the base prepares the keyring service, then the certificate is made and
    // trusted, and only then does the server start with it.
    void SetUp() override {
        SecretServiceTest::SetUp();
        // A skip or fatal failure in the base only returns from the base's SetUp, so it has to be
        // checked here or the rest would run anyway.
        if (IsSkipped() || HasFatalFailure())
            return;
        const QString cert = dir.file(u"cert.pem"_qs);
        const QString key = dir.file(u"key.pem"_qs);
        const auto made = testsupport::run(
            u"openssl"_qs, {u"req"_qs, u"-x509"_qs, u"-newkey"_qs, u"rsa:2048"_qs, u"-nodes"_qs, u"-days"_qs, u"2"_qs,
                            u"-subj"_qs, u"/CN=127.0.0.1"_qs, u"-addext"_qs,
                            u"subjectAltName=IP:127.0.0.1,DNS:localhost"_qs, u"-keyout"_qs, key, u"-out"_qs, cert});
        ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
        // The process-wide default is changed because the code under test builds its own requests;
        // those that bring no configuration of their own pick up the added certificate.
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.addCaCertificates(QSslCertificate::fromPath(cert));
        QSslConfiguration::setDefaultConfiguration(configuration);
        QString error;
        // Port 0 means the server did not start, and the reason is then in error.
        port = testsupport::startStandIn(
            server, {QStringLiteral(VESKARA_TEST_SOURCE_DIR "/app/calendar/graph_server.py"), cert, key},
            u"graph fake"_qs, &error);
        ASSERT_NE(port, 0) << error.toStdString();
    }
    void TearDown() override {
        testsupport::endStandIn(server);
        SecretServiceTest::TearDown();
    }

    QUrl origin() const { return QUrl(u"https://127.0.0.1:"_qs + QString::number(port)); }

    // Each call builds a new calendar and a new keychain over the same Secret Service, so a second
    // calendar behaves like a restarted program and finds what the first one stored. The services
    // point back into the fixture, so the calendar must not outlive it.
    std::unique_ptr<MicrosoftCalendar> makeCalendar(bool configured = true) {
        MicrosoftCalendar::Services services;
        services.config.clientID =
            configured ? u"6731de76-14a6-49ae-97bc-6eba6914391e"_qs : calendarsources::graph::Config::placeholderClientID;
        services.config.identityOrigin = origin();
        services.config.graphOrigin = origin();
        services.keychain = std::make_shared<storage::Keychain>(std::make_shared<platform::LibsecretBackend>());
        services.send = transport.sender();
        services.clock = &clock;
        // Returning true reports the page as opened, although nothing is fetched until playBrowser
        // runs.
        services.openBrowser = [this](const QUrl& url) {
            opened.append(url);
            return true;
        };
        services.copyText = [this](const QString& text) { copied = text; };
        return std::make_unique<MicrosoftCalendar>(std::move(services));
    }

    // Turns the asynchronous transport into a blocking call by running the event loop until the
    // answer is in. If none comes, the expectation fails and the caller gets a plain
    // TransportFailure.
    zenthaccess::TransportOutcome get(const QUrl& url) {
        std::optional<zenthaccess::TransportOutcome> outcome;
        zenthaccess::HttpRequest request;
        request.url = url;
        request.followRedirects = false;
        transport.send(request, [&](zenthaccess::TransportOutcome result) { outcome = std::move(result); });
        EXPECT_TRUE(testsupport::processEventsUntil([&] { return outcome.has_value(); }));
        return outcome.value_or(zenthaccess::TransportOutcome(zenthaccess::TransportFailure{}));
    }
    void setMode(const char* mode) { get(QUrl(origin().toString() + u"/_fake/mode?m="_qs + QString::fromUtf8(mode))); }
    // Every request the fake saw: path, host and whether it carried a token.
    QJsonArray log() { return QJsonDocument::fromJson(get(QUrl(origin().toString() + u"/_fake/log"_qs)).value().data).array(); }
    // Counts by the start of the path over the server's whole log. Nothing resets that log, so
    // counts within a test add up: 1 after a sign-in, 2 after one renewal.
    int requestsTo(const QString& pathStart) {
        int count = 0;
        for (const QJsonValue& entry : log())
            count += entry[u"path"_qs].toString().startsWith(pathStart);
        return count;
    }

    // The browser: opens the sign-in page and follows its redirect to our loopback listener.
    void playBrowser(MicrosoftCalendar& calendar) {
        // An ASSERT in a helper leaves only the helper, not the test, so callers check
        // isConnected() themselves afterwards.
        ASSERT_TRUE(calendar.isConnecting());
        ASSERT_FALSE(opened.isEmpty());
        // The port in the redirect address is known only from the sign-in page's query, and the
        // value is percent-encoded there, hence the full decoding.
        const QString redirect = QUrlQuery(opened.last()).queryItemValue(u"redirect_uri"_qs, QUrl::FullyDecoded);
        EXPECT_TRUE(redirect.startsWith(u"http://localhost:"_qs)) << redirect.toStdString();
        QNetworkAccessManager browser;
        auto fetch = [&](const QUrl& url) {
            QNetworkRequest request(url);
            // Redirects are not followed automatically, so that the Location header can be
            // compared with the announced redirect address before it is fetched.
            request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
            QNetworkReply* reply = browser.get(request);
            reply->setParent(&browser);
            EXPECT_TRUE(testsupport::processEventsUntil([&] { return reply->isFinished(); }));
            return reply;
        };
        const QUrl location = QUrl::fromEncoded(fetch(opened.last())->rawHeader("Location"));
        ASSERT_TRUE(location.toString().startsWith(redirect)) << location.toString().toStdString();
        EXPECT_EQ(fetch(location)->error(), QNetworkReply::NoError);
        // The listener's answer to the browser does not mean the sign-in has ended, so this waits
        // for the attempt itself. It ends on failure too: a missing consent also gets past this
        // line.
        ASSERT_TRUE(testsupport::processEventsUntil([&] { return !calendar.isConnecting(); }));
    }

    // Reads the keyring directly instead of asking the calendar, so it shows what was really
    // written. Without an item it is empty.
    std::optional<QJsonObject> storedItem() {
        const auto items = testsupport::keyringItems({{u"account"_qs, u"microsoft.graph"_qs}});
        if (items.isEmpty())
            return std::nullopt;
        return QJsonDocument::fromJson(items.first().secret).object();
    }

    // Asks for the ten hours from midnight (36000 s) and waits for the callback. A timeout also
    // returns an empty list but fails the expectation first, so a test that expects no events
    // cannot pass by it.
    QList<calendarsources::CalendarEvent> eventsOf(MicrosoftCalendar& calendar) {
        std::optional<QList<calendarsources::CalendarEvent>> result;
        calendar.events(window, window.addSecs(36000), [&](auto events) { result = events; });
        EXPECT_TRUE(testsupport::processEventsUntil([&] { return result.has_value(); }, 60000));
        return result.value_or(QList<calendarsources::CalendarEvent>{});
    }

    testsupport::TempDir dir;
    QProcess server;
    int port = 0;
    const QDateTime window{QDate(2024, 3, 5), QTime(0, 0), Qt::UTC};
    // Declared before transport, which takes it in its initializer: members are constructed in
    // order of declaration.
    support::ManualClock clock{QDateTime(QDate(2024, 3, 5), QTime(8, 0), Qt::UTC)};
    zenthaccess::NetworkTransport transport{clock};
    QList<QUrl> opened;
    QString copied;
};

TEST_F(MicrosoftSignIn, SignsInReadsFivePagesAndForgets) {
    auto calendar = makeCalendar();
    calendar->connect();
    calendar->connect(); // a second press opens no second page
    EXPECT_EQ(opened.size(), 1);
    const QUrlQuery signIn(opened.first());
    // S256 means that the page address carries a hash of the verifier, not the verifier itself.
    EXPECT_EQ(signIn.queryItemValue(u"code_challenge_method"_qs), "S256");
    playBrowser(*calendar);
    EXPECT_EQ(calendar->problemText(), "");
    ASSERT_TRUE(calendar->isConnected());
    EXPECT_EQ(calendar->accountText(), "me@contoso.example");

    const auto item = storedItem();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->value(u"accessToken"_qs).toString(), "at-1");
    EXPECT_EQ(item->value(u"refreshToken"_qs).toString(), "rt-1");
    EXPECT_EQ(item->value(u"account"_qs).toString(), "me@contoso.example");

    // Six pages on the server, five read; the user's own address is no invitee.
    const auto events = eventsOf(*calendar);
    QStringList titles;
    for (const auto& event : events)
        titles.append(event.title);
    EXPECT_EQ(titles, (QStringList{u"Termin 1"_qs, u"Termin 2"_qs, u"Termin 3"_qs, u"Termin 4"_qs, u"Termin 5"_qs}));
    ASSERT_FALSE(events.isEmpty());
    EXPECT_EQ(events[0].invitees.size(), 1);
    EXPECT_EQ(requestsTo(u"/v1.0/me/calendarView"_qs), 5);

    // A restart finds the sign-in; disconnecting removes the item.
    auto restarted = makeCalendar();
    // True straight after construction, with no event loop run in between: the stored sign-in is
    // read without waiting.
    EXPECT_TRUE(restarted->isConnected());
    restarted->disconnect();
    EXPECT_FALSE(storedItem());
    EXPECT_FALSE(makeCalendar()->isConnected());
    EXPECT_TRUE(eventsOf(*restarted).isEmpty());
    EXPECT_EQ(requestsTo(u"/v1.0/me/calendarView"_qs), 5); // nothing asked while not connected
}

TEST_F(MicrosoftSignIn, RenewsShortlyBeforeExpiryAndKeepsARefusedSignIn) {
    auto calendar = makeCalendar();
    calendar->connect();
    playBrowser(*calendar);
    ASSERT_TRUE(calendar->isConnected());
    // The token lasts 3600 s. At 3479 s there are 121 s left and it is used as it is; two seconds
    // later 119 s are left and it is renewed, which puts the margin at about 120 s.
    clock.advance(std::chrono::seconds(3600 - 121)); // still fresh
    eventsOf(*calendar);
    // This one request is the redemption of the sign-in code.
    EXPECT_EQ(requestsTo(u"/common/oauth2/v2.0/token"_qs), 1);
    clock.advance(2s); // 119 s left: renewed first
    EXPECT_EQ(eventsOf(*calendar).size(), 5);
    EXPECT_EQ(requestsTo(u"/common/oauth2/v2.0/token"_qs), 2);
    EXPECT_EQ(storedItem()->value(u"accessToken"_qs).toString(), "at-2");

    setMode("refuse_refresh");
    // The second token was issued at 3481 s, so this brings the clock to its end at 7081 s and
    // forces a renewal, which the server now refuses.
    clock.advance(3600s);
    EXPECT_TRUE(eventsOf(*calendar).isEmpty());
    // A refused renewal does not drop the connection; the problem text asks the user to connect
    // again.
    EXPECT_TRUE(calendar->isConnected());
    EXPECT_EQ(calendar->problem()->kind(), Kind::signInExpired);
    EXPECT_EQ(calendar->problemText(), "Die Anmeldung bei Microsoft ist abgelaufen. Bitte neu verbinden.");
}

TEST_F(MicrosoftSignIn, ATokenEndedEarlyIsRenewedOnceBeforeTheUserIsAsked) {
    auto calendar = makeCalendar();
    calendar->connect();
    playBrowser(*calendar);
    ASSERT_TRUE(calendar->isConnected());
    get(QUrl(origin().toString() + u"/_fake/revoke"_qs));
    EXPECT_EQ(eventsOf(*calendar).size(), 5);
    // The clock has not moved, so by its lifetime the token still looks fresh. Only the server's
    // refusal can have led to this second token request.
    EXPECT_EQ(requestsTo(u"/common/oauth2/v2.0/token"_qs), 2);
    EXPECT_FALSE(calendar->problem());

    // Once only: a refusal after the renewal stands, and the user is asked.
    get(QUrl(origin().toString() + u"/_fake/revoke"_qs));
    setMode("refuse_refresh");
    EXPECT_TRUE(eventsOf(*calendar).isEmpty());
    // Exactly one more than before: the refused renewal is not tried again.
    EXPECT_EQ(requestsTo(u"/common/oauth2/v2.0/token"_qs), 3);
    ASSERT_TRUE(calendar->problem());
    EXPECT_EQ(calendar->problem()->kind(), Kind::signInExpired);
}

TEST_F(MicrosoftSignIn, ALifetimeOutOfRangeIsClamped) {
    struct Case {
        const char* expiresIn;
        std::chrono::seconds stillFresh; // a lookup this long after the sign-in needs no new token
    };
    // The upper limit is one day: 86400 - 121 s is still fresh, and 2 s later 119 s remain. Zero
    // and negative lifetimes are raised to 300 s, as 300 - 121 = 179 shows. 1e300 fits no integer
    // type, so the limit has to apply before any conversion.
    const Case cases[] = {{"1e300", 86400s - 121s}, {"1e12", 86400s - 121s}, {"-1e9", 179s}, {"0", 179s}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expiresIn);
        get(QUrl(origin().toString() + u"/_fake/expires?s="_qs + QString::fromUtf8(c.expiresIn)));
        auto calendar = makeCalendar();
        calendar->connect();
        playBrowser(*calendar);
        ASSERT_TRUE(calendar->isConnected());
        // Taken anew in each case, because the log also holds the token requests of the earlier
        // cases.
        const int issued = requestsTo(u"/common/oauth2/v2.0/token"_qs);
        clock.advance(c.stillFresh);
        EXPECT_EQ(eventsOf(*calendar).size(), 5);
        // The second lookup matters: with a lifetime taken as zero, each lookup would fetch a new
        // token.
        EXPECT_EQ(eventsOf(*calendar).size(), 5);
        EXPECT_EQ(requestsTo(u"/common/oauth2/v2.0/token"_qs), issued) << "no token at every lookup";
        clock.advance(2s);
        EXPECT_EQ(eventsOf(*calendar).size(), 5);
        EXPECT_EQ(requestsTo(u"/common/oauth2/v2.0/token"_qs), issued + 1) << "renewed before it ends";
        EXPECT_FALSE(calendar->problem());
        // Removes the stored item; otherwise the next case's calendar would start out connected.
        calendar->disconnect();
    }
    get(QUrl(origin().toString() + u"/_fake/expires?s=3600"_qs));
}

TEST_F(MicrosoftSignIn, AForeignNextLinkSeesNoToken) {
    auto calendar = makeCalendar();
    calendar->connect();
    playBrowser(*calendar);
    setMode("foreign_next");
    // The first page's event is kept although the link to the next page is not followed.
    EXPECT_EQ(eventsOf(*calendar).size(), 1);
    for (const QJsonValue& entry : log())
        EXPECT_FALSE(entry[u"host"_qs].toString().startsWith(u"localhost"_qs)) << entry[u"path"_qs].toString().toStdString();
}

TEST_F(MicrosoftSignIn, ABrokenPageKeepsTheEarlierOnes) {
    auto calendar = makeCalendar();
    calendar->connect();
    playBrowser(*calendar);
    setMode("broken_page");
    // Events and a problem can come together: the two pages before the broken one are delivered,
    // and the problem says the list is incomplete.
    EXPECT_EQ(eventsOf(*calendar).size(), 2);
    EXPECT_EQ(calendar->problem()->kind(), Kind::invalidResponse);
    setMode("normal");
    eventsOf(*calendar);
    EXPECT_FALSE(calendar->problem()); // a good page clears it
}

TEST_F(MicrosoftSignIn, ConsentAndFailedSignIns) {
    {
        // The blocks share one server, keyring and clock, so each one that signs in successfully
        // must disconnect before the next makes its calendar.
        SCOPED_TRACE("the company's consent is missing");
        auto calendar = makeCalendar();
        setMode("consent");
        calendar->connect();
        // The refusal comes back through the same redirect as a success, so the browser's part is
        // unchanged.
        playBrowser(*calendar);
        EXPECT_FALSE(calendar->isConnected());
        EXPECT_TRUE(calendar->needsAdminConsent());
        calendar->copyAdminConsentMessage();
        EXPECT_TRUE(copied.contains(u"/organizations/v2.0/adminconsent?client_id=6731de76"_qs));
        EXPECT_FALSE(storedItem());
    }
    {
        SCOPED_TRACE("the user request fails after the code was redeemed");
        setMode("me_error");
        auto calendar = makeCalendar();
        calendar->connect();
        playBrowser(*calendar);
        // An error body is an answer: the sign-in is kept without an address.
        EXPECT_TRUE(calendar->isConnected());
        EXPECT_EQ(calendar->accountText(), "");
        EXPECT_FALSE(storedItem()->contains(u"account"_qs));
        calendar->disconnect();
    }
    {
        SCOPED_TRACE("the browser is closed");
        auto calendar = makeCalendar();
        calendar->connect();
        // Reaching the limit ends the attempt quietly: no problem is left behind, and connect()
        // can start again at once.
        clock.advance(MicrosoftCalendar::signInLimit);
        EXPECT_FALSE(calendar->isConnecting());
        EXPECT_FALSE(calendar->problem());
        calendar->connect();
        EXPECT_TRUE(calendar->isConnecting());
        calendar->cancelSignIn();
        EXPECT_FALSE(calendar->isConnecting());
        EXPECT_FALSE(calendar->isConnected());
    }
    {
        SCOPED_TRACE("a build without a registration");
        // The earlier blocks left their pages in the list, which would hide whether this one opens
        // any.
        opened.clear();
        auto calendar = makeCalendar(false);
        calendar->connect();
        EXPECT_TRUE(opened.isEmpty());
        EXPECT_EQ(calendar->problem()->kind(), Kind::notConfigured);
    }
}

TEST_F(MicrosoftSignIn, TheListenerTakesOneCallbackOfItsOwnSignInOnly) {
    auto calendar = makeCalendar();
    calendar->connect();
    const QUrl redirect = calendar->redirectURI();
    ASSERT_EQ(redirect.host(), "localhost");
    // Neither a stray request nor a callback with another state (any local program can send one)
    // ends the attempt; the browser's own callback still signs in, and the listener is gone after it.
    QNetworkAccessManager browser;
    // Calls the listener by its numeric address and returns both the network error and the HTTP
    // status, since a refused connection has no status and reads as 0.
    auto fetch = [&](const QString& target) {
        QNetworkReply* reply = browser.get(QNetworkRequest(QUrl(u"http://127.0.0.1:"_qs +
                                                                QString::number(redirect.port()) + target)));
        reply->setParent(&browser);
        EXPECT_TRUE(testsupport::processEventsUntil([&] { return reply->isFinished(); }));
        return std::pair(reply->error(), reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt());
    };
    EXPECT_EQ(fetch(u"/favicon.ico"_qs).second, 404);
    EXPECT_TRUE(calendar->isConnecting());
    // A wrong state, a missing state and an error without a state are all turned away with 400, so
    // a stray error cannot end the attempt either.
    for (const QString& forged : {u"/?code=abc&state=forged"_qs, u"/?code=abc"_qs, u"/?error=access_denied"_qs})
        EXPECT_EQ(fetch(forged).second, 400) << forged.toStdString();
    EXPECT_TRUE(calendar->isConnecting());
    EXPECT_FALSE(calendar->problem());
    // The forged codes were never sent on for redemption.
    EXPECT_EQ(requestsTo(u"/common/oauth2/v2.0/token"_qs), 0);
    playBrowser(*calendar);
    EXPECT_TRUE(calendar->isConnected());
    // A refused connection, unlike a 400, shows that the port itself is closed.
    EXPECT_EQ(fetch(u"/?code=abc&state=forged"_qs).first, QNetworkReply::ConnectionRefusedError);
    calendar->disconnect();
}

} // namespace
