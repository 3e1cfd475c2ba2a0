/*
 * Checks the Microsoft Graph client's functions on fixed input, without a network or the real
 * clock. They form a chain: the authorize URL carries a challenge and a state, the callback gives
 * back a code under the same state, code and verifier go into a token request, and the access
 * token from its answer authorizes the calendar requests. Refused callbacks, token answers and
 * calendar pages are thrown as a GraphError, whose kind the tables compare; unreadable stored
 * tokens and user answers come back empty instead. One configuration, one PKCE set and one moment
 * are shared, so URLs and bodies can be compared as literal text.
 */
#include "CalendarSources/MicrosoftGraph.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTimeZone>
#include <QUrlQuery>
#include <gtest/gtest.h>

using namespace calendarsources;
using namespace calendarsources::graph;
using Kind = GraphError::Kind;

namespace {

// The client ID has the form of a UUID because isConfigured refuses others. The redirect address,
// with its final slash, appears again in the expected URLs and bodies below.
Config testConfig() {
    Config config;
    config.clientID = QStringLiteral("6731de76-14a6-49ae-97bc-6eba6914391e");
    config.redirectURI = QStringLiteral("http://localhost:41234/");
    return config;
}

// Verifier and challenge belong together and can only be changed as a pair. The state mixes upper
// and lower case so that the callback cases can show that its case counts.
PKCE fixedPKCE() {
    return {QStringLiteral("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
            QStringLiteral("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"), QStringLiteral("St4te_xyz")};
}

// Functions that depend on the time take it as an argument, so expiry can be checked to the
// second.
const QDateTime now(QDate(2024, 3, 5), QTime(8, 0), QTimeZone::utc());

// Turns a thrown GraphError into a value that a table can compare, with an empty optional for
// success. Other exceptions are not caught and fail the test.
template <typename F> std::optional<GraphError> errorOf(F&& work) {
    try {
        work();
    } catch (const GraphError& error) {
        return error;
    }
    return std::nullopt;
}

TEST(MicrosoftGraph, PKCEFollowsRFC7636) {
    // RFC 7636, appendix B.
    EXPECT_EQ(PKCE::challengeFor(QStringLiteral("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk")),
              QStringLiteral("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"));
    // A SHA-256 hash has 32 bytes, 256 bits; at six bits a character that makes 43 characters
    // without padding.
    const QRegularExpression base64url(QStringLiteral("^[A-Za-z0-9_-]{43}$"));
    const PKCE first = PKCE::make();
    const PKCE second = PKCE::make();
    for (const QString& value : {first.verifier, first.challenge, first.state})
        EXPECT_TRUE(base64url.match(value).hasMatch()) << value.toStdString();
    EXPECT_EQ(first.challenge, PKCE::challengeFor(first.verifier));
    EXPECT_NE(first.verifier, second.verifier);
    // The state travels in the sign-in URL while the verifier is held back until the token
    // request, so one must not give away the other.
    EXPECT_NE(first.verifier, first.state);
}

TEST(MicrosoftGraph, ConfigurationNeedsARealClientID) {
    Config config = testConfig();
    EXPECT_TRUE(config.isConfigured());
    // The placeholder is refused by its value, the text below by its form.
    config.clientID = Config::placeholderClientID;
    EXPECT_FALSE(config.isConfigured());
    config.clientID = QStringLiteral("not-a-uuid");
    EXPECT_FALSE(config.isConfigured());
}

TEST(MicrosoftGraph, Callbacks) {
    struct Case {
        const char* query;
        std::optional<Kind> error; // none: the code "c0de"
    };
    // An error is looked at first: it wins over a code sent along with it, and it is reported even
    // without a state. A code counts only if it is not empty and comes with exactly the expected
    // state, so one letter in the other case is an invalid response.
    const Case cases[] = {
        {"code=c0de&state=St4te_xyz", std::nullopt},
        {"error=server_error&code=c0de&state=St4te_xyz", Kind::service},
        {"error=access_denied&state=St4te_xyz", Kind::cancelled},
        {"error=invalid_request&error_description=AADSTS65001%3A%20NEEDS%20CONSENT", Kind::adminConsentRequired},
        {"code=c0de", Kind::invalidResponse},
        {"code=c0de&state=st4te_xyz", Kind::invalidResponse},
        {"code=&state=St4te_xyz", Kind::invalidResponse},
        {"", Kind::invalidResponse},
    };
    for (const Case& c : cases) {
        QUrl callback(QStringLiteral("http://localhost:41234/"));
        // The empty row leaves the URL without any query, as when someone opens the bare address.
        if (*c.query)
            callback.setQuery(QString::fromUtf8(c.query));
        QString got;
        // The code is stored through the capture because errorOf hands back nothing but the error.
        const auto error = errorOf([&] { got = code(callback, fixedPKCE()); });
        EXPECT_EQ(error ? std::optional(error->kind()) : std::nullopt, c.error) << c.query;
        if (!c.error) {
            EXPECT_EQ(got, "c0de");
        }
    }
}

TEST(MicrosoftGraph, ErrorMapping) {
    // A null text means that the wording is not checked for that row, just the kind.
    struct Case {
        const char* code;
        std::optional<const char*> description;
        Kind kind;
        const char* text;
    };
    // Codes are compared with their case: InvalidAuthenticationToken means an expired sign-in, the
    // lower-case spelling an ordinary service error. The description can override the code, as
    // AADSTS90094 does for invalid_client. A service error shows the description if there is one,
    // else the code.
    const Case cases[] = {
        {"invalid_grant", std::nullopt, Kind::signInExpired, "Die Anmeldung bei Microsoft ist abgelaufen. Bitte neu verbinden."},
        {"invalidauthenticationtoken", std::nullopt, Kind::service, "Microsoft: invalidauthenticationtoken"},
        {"InvalidAuthenticationToken", "x", Kind::signInExpired, nullptr},
        {"access_denied", std::nullopt, Kind::cancelled, "Anmeldung abgebrochen."},
        {"invalid_client", "AADSTS90094: Admin needed", Kind::adminConsentRequired, nullptr},
        {"x", "AADSTS90095", Kind::adminConsentRequired, nullptr},
        {"x", "Needs ADMIN approval and Consent", Kind::adminConsentRequired, nullptr},
        {"consent_required", std::nullopt, Kind::adminConsentRequired, nullptr},
        {"temporarily_unavailable", "Try later", Kind::service, "Microsoft: Try later"},
    };
    for (const Case& c : cases) {
        const GraphError error = GraphError::from(
            QString::fromUtf8(c.code), c.description ? std::optional(QString::fromUtf8(*c.description)) : std::nullopt);
        EXPECT_EQ(error.kind(), c.kind) << c.code;
        if (c.text) {
            EXPECT_EQ(error.text(), QString::fromUtf8(c.text)) << c.code;
        }
    }
}

TEST(MicrosoftGraph, SignInAndConsentURLs) {
    const QUrl plain = authorizeURL(testConfig(), fixedPKCE(), std::nullopt);
    // The literal also pins the order of the parameters. Colons and slashes of the redirect
    // address stay as they are in this query, while the token request body below escapes them.
    EXPECT_EQ(plain.toString(QUrl::FullyEncoded),
              "https://login.microsoftonline.com/common/oauth2/v2.0/authorize?client_id=6731de76-14a6-49ae-97bc-"
              "6eba6914391e&response_type=code&redirect_uri=http://localhost:41234/&response_mode=query&scope="
              "Calendars.Read%20User.Read%20offline_access&state=St4te_xyz&code_challenge=E9Melhoa2OwvFrEMTJguCHaoeK1"
              "t8URWbuGJSstw-cM&code_challenge_method=S256&prompt=select_account");
    const QUrl hinted = authorizeURL(testConfig(), fixedPKCE(), QStringLiteral("ana@contoso.example"));
    const auto items = QUrlQuery(hinted).queryItems(QUrl::FullyDecoded);
    // The nine parameters of the plain URL and the hint, which is appended last.
    ASSERT_EQ(items.size(), 10);
    EXPECT_EQ(items.last(), qMakePair(QStringLiteral("login_hint"), QStringLiteral("ana@contoso.example")));

    const QUrl consent = adminConsentURL(testConfig());
    // Consent is asked under organizations, not under common as the sign-in is, and the scopes are
    // written with Graph's full address and without offline_access.
    EXPECT_EQ(consent.path(), "/organizations/v2.0/adminconsent");
    EXPECT_EQ(QUrlQuery(consent).queryItemValue(QStringLiteral("scope"), QUrl::FullyDecoded),
              "https://graph.microsoft.com/Calendars.Read https://graph.microsoft.com/User.Read");
    const QString message = adminConsentMessage(testConfig());
    // The link must stand alone on its line with an empty line after it, so that no neighbouring
    // text runs into it.
    EXPECT_TRUE(message.contains(QLatin1Char('\n') + consent.toString(QUrl::FullyEncoded) + QStringLiteral("\n\n")));
    EXPECT_FALSE(message.contains(QStringLiteral("Mac")));
}

TEST(MicrosoftGraph, TokenRequestBodies) {
    // The slash and the plus test the escaping: in a form body a bare plus would be read as a
    // space, so it has to go out as %2B.
    const Request refresh = refreshRequest(testConfig(), QStringLiteral("rt/1+ü"));
    EXPECT_EQ(refresh.method, "POST");
    EXPECT_EQ(refresh.url.toString(), "https://login.microsoftonline.com/common/oauth2/v2.0/token");
    // Compared byte for byte, so the order of the fields, alphabetical in both bodies, is part of
    // what is checked.
    EXPECT_EQ(*refresh.body, QByteArray("client_id=6731de76-14a6-49ae-97bc-6eba6914391e&grant_type=refresh_token&"
                                        "refresh_token=rt%2F1%2B\xc3\xbc&scope=Calendars.Read%20User.Read%20offline_access"));
    // Here the verifier is sent and not the challenge; the service hashes it and compares the
    // result with the challenge from the sign-in. The redirect address has to be the one used
    // there.
    const Request redeem = tokenRequest(testConfig(), QStringLiteral("c0de"), fixedPKCE());
    EXPECT_EQ(*redeem.body, QByteArray("client_id=6731de76-14a6-49ae-97bc-6eba6914391e&code=c0de&code_verifier="
                                       "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk&grant_type=authorization_code&"
                                       "redirect_uri=http%3A%2F%2Flocalhost%3A41234%2F&scope=Calendars.Read%20User."
                                       "Read%20offline_access"));
}

TEST(MicrosoftGraph, TokenAnswers) {
    // Stands for the tokens held before a renewal, from which the refresh token and the account
    // can be carried over.
    const Tokens previous{QStringLiteral("old"), QStringLiteral("rt-old"), now, QStringLiteral("ana@contoso.example")};
    // The renewal flag decides whether the previous tokens are handed in; refresh and expiresIn
    // matter only in rows without an error.
    struct Case {
        const char* body;
        bool renewal;
        std::optional<Kind> error;
        const char* refresh;
        qint64 expiresIn;
    };
    // Without expires_in an hour is assumed, but a lifetime given as text is refused. A refresh
    // token may be absent in a renewal, where the old one stays in use, and not in a first
    // sign-in. An error in the answer wins even if an access token stands beside it.
    const Case cases[] = {
        {R"({"access_token":"a","refresh_token":"r","expires_in":600})", false, std::nullopt, "r", 600},
        // A lifetime outside five minutes to a day is clamped, before it can overflow.
        {R"({"access_token":"a","refresh_token":"r","expires_in":120})", false, std::nullopt, "r", 300},
        {R"({"access_token":"a","refresh_token":"r","expires_in":1e300})", false, std::nullopt, "r", 86400},
        {R"({"access_token":"a","refresh_token":"r","expires_in":1e12})", false, std::nullopt, "r", 86400},
        {R"({"access_token":"a","refresh_token":"r","expires_in":-1e9})", false, std::nullopt, "r", 300},
        {R"({"access_token":"a","refresh_token":"r","expires_in":0})", false, std::nullopt, "r", 300},
        // Tokens that would not survive a header.
        {R"({"access_token":"a\r\nX: 1","refresh_token":"r"})", false, Kind::invalidResponse, nullptr, 0},
        {R"({"access_token":"a","refresh_token":""})", false, Kind::invalidResponse, nullptr, 0},
        {R"({"access_token":"","refresh_token":"r"})", false, Kind::invalidResponse, nullptr, 0},
        {R"({"access_token":"a","refresh_token":"r"})", false, std::nullopt, "r", 3600},
        {R"({"access_token":"a"})", true, std::nullopt, "rt-old", 3600},
        {R"({"access_token":"a"})", false, Kind::invalidResponse, nullptr, 0},
        {R"({"access_token":"a","refresh_token":"r","expires_in":"3600"})", false, Kind::invalidResponse, nullptr, 0},
        {R"({"error":"invalid_grant","access_token":"a"})", true, Kind::signInExpired, nullptr, 0},
        {R"({"refresh_token":"r"})", false, Kind::invalidResponse, nullptr, 0},
        {"<html>", false, Kind::invalidResponse, nullptr, 0},
    };
    for (const Case& c : cases) {
        Tokens got;
        const auto error = errorOf([&] { got = tokens(c.body, c.renewal ? std::optional(previous) : std::nullopt, now); });
        EXPECT_EQ(error ? std::optional(error->kind()) : std::nullopt, c.error) << c.body;
        if (c.error)
            continue;
        EXPECT_EQ(got.refreshToken, c.refresh) << c.body;
        // Measured from the same moment that was passed in, so the clamped lifetime shows exactly:
        // 120 seconds become 300, and 1e12 becomes 86400.
        EXPECT_EQ(now.secsTo(got.expiresAt), c.expiresIn) << c.body;
        // A token answer brings no account of its own: a renewal keeps the previous one and a
        // first sign-in leaves it empty.
        EXPECT_EQ(got.account, c.renewal ? previous.account : std::nullopt) << c.body;
    }
}

TEST(MicrosoftGraph, StoredTokensAndFreshness) {
    // The quotation mark in the token tests the JSON escaping, and the 1500 milliseconds test that
    // the fraction of a second survives storing.
    const Tokens withAccount{QStringLiteral("a\"1"), QStringLiteral("r"), now.addMSecs(1500), QStringLiteral("x@y")};
    const QJsonObject json = QJsonDocument::fromJson(withAccount.toJSON()).object();
    // 2024-03-05T08:00:01.5Z is 731 318 401.5 s after 2001-01-01T00:00:00Z.
    EXPECT_DOUBLE_EQ(json.value(QStringLiteral("expiresAt")).toDouble(), 731318401.5);
    // The text has a fixed member order, with expiresAt after refreshToken. A QJsonObject sorts
    // its keys and would write them the other way round.
    EXPECT_TRUE(withAccount.toJSON().startsWith("{\"accessToken\":\"a\\\"1\",\"refreshToken\":\"r\",\"expiresAt\":"));
    EXPECT_EQ(Tokens::fromJSON(withAccount.toJSON()), withAccount);
    // The account is the one optional part. Left out or null, it reads as none, whereas a missing
    // refresh token makes the whole text unreadable.
    Tokens without = withAccount;
    without.account.reset();
    EXPECT_EQ(Tokens::fromJSON(without.toJSON()), without);
    EXPECT_EQ(Tokens::fromJSON(R"({"accessToken":"a","refreshToken":"r","expiresAt":0,"account":null})")->account,
              std::nullopt);
    EXPECT_EQ(Tokens::fromJSON(R"({"accessToken":"a","expiresAt":0})"), std::nullopt);

    // A token stops counting as fresh about two minutes before it expires, so that a request begun
    // now does not outlive it: 119 seconds left are too few, 121 are enough.
    const Tokens soon{QStringLiteral("a"), QStringLiteral("r"), now.addSecs(119), std::nullopt};
    const Tokens later{QStringLiteral("a"), QStringLiteral("r"), now.addSecs(121), std::nullopt};
    EXPECT_FALSE(soon.isFresh(now));
    EXPECT_TRUE(later.isFresh(now));
}

TEST(MicrosoftGraph, UserAnswers) {
    // The mail address is preferred, and the principal name is used if mail is null. An empty mail
    // is still taken as it is. Error answers and text that is not JSON give no account and throw
    // nothing.
    const std::pair<const char*, std::optional<const char*>> cases[] = {
        {R"({"mail":"m@x","userPrincipalName":"u@x"})", "m@x"},
        {R"({"mail":null,"userPrincipalName":"u@x"})", "u@x"},
        {R"({"mail":"","userPrincipalName":"u@x"})", ""},
        {R"({"error":{"code":"x"}})", std::nullopt},
        {"not json", std::nullopt},
    };
    for (const auto& [body, expected] : cases)
        EXPECT_EQ(account(body), expected ? std::optional(QString::fromUtf8(*expected)) : std::nullopt) << body;
}

TEST(MicrosoftGraph, CalendarViewRequest) {
    // The start is given one hour ahead of UTC, so 09:00 has to appear as 08:00Z; the end is
    // already in UTC and stays.
    const QUrl url = calendarViewURL(testConfig(), QDateTime(QDate(2024, 3, 5), QTime(9, 0), QTimeZone(3600)),
                                     QDateTime(QDate(2024, 3, 5), QTime(18, 0), QTimeZone::utc()));
    EXPECT_EQ(url.toString(QUrl::FullyDecoded),
              "https://graph.microsoft.com/v1.0/me/calendarView?startDateTime=2024-03-05T08:00:00Z&endDateTime="
              "2024-03-05T18:00:00Z&$select=subject,start,end,isAllDay,isCancelled,responseStatus,attendees,organizer,"
              "onlineMeeting,location,bodyPreview&$top=50");
    // The Prefer header asks for times in UTC. The page reader relies on that, since it takes
    // times without a zone suffix as UTC.
    const Request request = authorized(url, QStringLiteral("tok"));
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.headers, (QList<std::pair<QByteArray, QByteArray>>{{"Authorization", "Bearer tok"},
                                                                         {"Prefer", "outlook.timezone=\"UTC\""}}));
}

// The link to the next page comes out of an answer, so its origin is compared before the token
// goes along. Scheme, whole host and port must agree; the host's case and a written-out 443 make
// no difference, while a user name in front or a longer host that merely begins alike is refused.
TEST(MicrosoftGraph, OnlyGraphsOwnHttpsOriginGetsTheToken) {
    const std::pair<const char*, bool> cases[] = {
        {"https://graph.microsoft.com/v1.0/me/calendarView?$skip=50", true},
        {"https://GRAPH.microsoft.com:443/v1.0/x", true},
        {"http://graph.microsoft.com/v1.0/x", false},
        {"https://graph.microsoft.com.evil.example/v1.0/x", false},
        {"https://graph.microsoft.com:8443/v1.0/x", false},
        {"https://user@graph.microsoft.com/v1.0/x", false},
        {"https://example.org/v1.0/me/calendarView", false},
    };
    for (const auto& [link, allowed] : cases)
        EXPECT_EQ(isOnGraphOrigin(testConfig(), QUrl(QString::fromUtf8(link))), allowed) << link;
}

TEST(MicrosoftGraph, PageEvents) {
    // The first event gathers the odd attendees: the organizer again in other letters, the user, a
    // room, a blank name, a name without address, and two entries with neither. The other events
    // cover a declined answer, an unreadable date and a tentative acceptance.
    const QByteArray page = R"({
      "@odata.nextLink": "https://graph.microsoft.com/v1.0/me/calendarView?$skip=50",
      "value": [
        {"subject": "  Planung\n", "start": {"dateTime": "2024-03-05T09:30:00.0000000", "timeZone": "UTC"},
         "end": {"dateTime": "2024-03-05T10:00:00"}, "isCancelled": true,
         "organizer": {"emailAddress": {"name": "Ana Lima", "address": "ana@contoso.example"}},
         "attendees": [
           {"type": "required", "emailAddress": {"name": "Ana L.", "address": " ANA@contoso.example "}},
           {"type": "required", "emailAddress": {"name": "Ich", "address": " ME@contoso.example"}},
           {"type": "Resource", "emailAddress": {"name": "Raum 4", "address": "raum4@contoso.example"}},
           {"type": "optional", "emailAddress": {"name": "  ", "address": "bo.berg@contoso.example"}},
           {"type": "optional", "emailAddress": {"name": "Cleo"}},
           {"type": "optional", "emailAddress": {"name": ""}},
           {"type": "optional"}],
         "onlineMeeting": {"joinUrl": "not a url"},
         "location": {"displayName": "Raum 4"},
         "bodyPreview": "Beitreten: https://teams.microsoft.com/l/meetup-join/19%3a1 danke"},
        {"start": {"dateTime": "2024-03-05T11:00:00Z"}, "end": {"dateTime": "2024-03-05T12:00:00Z"},
         "responseStatus": {"response": "DECLINED"}, "isAllDay": false},
        {"subject": "kein Datum", "start": {"dateTime": "morgen"}, "end": {"dateTime": "2024-03-05T12:00:00"}},
        {"subject": "Antwort", "start": {"dateTime": "2024-03-05T13:00:00"}, "end": {"dateTime": "2024-03-05T14:00:00"},
         "responseStatus": {"response": "tentativelyAccepted"}}
      ]})";
    // The user's address differs in case from the attendee entry, which also has a leading space;
    // both must still be taken for the same person.
    const Page read = events(page, QStringLiteral("me@Contoso.example"));
    // Four events are listed, but the one starting at "morgen" is dropped without failing the
    // page, so index 2 below is the last one listed.
    ASSERT_EQ(read.events.size(), 3);
    const CalendarEvent& first = read.events[0];
    EXPECT_EQ(first.title, "Planung");
    EXPECT_EQ(first.start, QDateTime(QDate(2024, 3, 5), QTime(9, 30), QTimeZone::utc()));
    EXPECT_EQ(first.end, QDateTime(QDate(2024, 3, 5), QTime(10, 0), QTimeZone::utc()));
    // The user did not decline this one: a cancelled event is reported through the same flag.
    EXPECT_TRUE(first.isDeclined);
    // Organizer and attendee are merged by address, and the organizer's name is kept. The room is
    // left out by its type, and a blank name is replaced by the part of the address before the @
    // sign.
    EXPECT_EQ(first.invitees, (QList<CalendarEvent::Invitee>{{QStringLiteral("Ana Lima"), QStringLiteral("ana@contoso.example")},
                                                              {QStringLiteral("bo.berg"), QStringLiteral("bo.berg@contoso.example")},
                                                              {QStringLiteral("Cleo"), std::nullopt}}));
    // The joinUrl field holds no usable link, so the link is found in the body preview, without
    // the word that follows it.
    EXPECT_EQ(first.joinURL, QUrl(QStringLiteral("https://teams.microsoft.com/l/meetup-join/19%3a1")));
    // An event without a subject is kept, with an empty title.
    EXPECT_EQ(read.events[1].title, "");
    EXPECT_TRUE(read.events[1].isDeclined);
    // A tentative acceptance is not a refusal, so the event stays open.
    EXPECT_FALSE(read.events[2].isDeclined);
    EXPECT_EQ(read.next, QUrl(QStringLiteral("https://graph.microsoft.com/v1.0/me/calendarView?$skip=50")));

    // Without the user's own address nobody is left out as self.
    EXPECT_EQ(events(page, std::nullopt).events[0].invitees.size(), 4);
}

TEST(MicrosoftGraph, BadPages) {
    struct Case {
        const char* body;
        std::optional<Kind> error;
    };
    // A member of the wrong type, or a start without dateTime, fails the whole page, unlike a date
    // text that cannot be read. An error object wins over a value list beside it. A page without
    // any value list is accepted.
    const Case cases[] = {
        {R"({"error": {"code": "InvalidAuthenticationToken", "message": "expired"}, "value": []})", Kind::signInExpired},
        {R"({"error": {"message": "Busy"}})", Kind::service},
        {R"({"value": [{"subject": 5}]})", Kind::invalidResponse},
        {R"({"value": [{"start": {"timeZone": "UTC"}, "end": {"dateTime": "2024-03-05T12:00:00"}}]})", Kind::invalidResponse},
        {R"({"value": {}})", Kind::invalidResponse},
        {"<html>", Kind::invalidResponse},
        {R"({"@odata.nextLink": "https://graph.microsoft.com/x"})", std::nullopt},
        {R"({"value": [{"subject": "x"}], "@odata.nextLink": "::"})", std::nullopt},
    };
    for (const Case& c : cases) {
        Page read;
        const auto error = errorOf([&] { read = events(c.body, std::nullopt); });
        EXPECT_EQ(error ? std::optional(error->kind()) : std::nullopt, c.error) << c.body;
    }
    // The link is kept even though the page holds no events, so paging can go on past it.
    EXPECT_TRUE(events(R"({"@odata.nextLink": "https://graph.microsoft.com/x"})", std::nullopt).next.has_value());
    // A link that is no valid URL is treated as none, which ends the paging and keeps the page.
    EXPECT_FALSE(events(R"({"value": [], "@odata.nextLink": "::"})", std::nullopt).next.has_value());
    // With an empty code the message alone makes the text, as for an error object that has only a
    // message.
    EXPECT_EQ(GraphError::from(QString(), QStringLiteral("Busy")).text(), "Microsoft: Busy");
}

} // namespace
