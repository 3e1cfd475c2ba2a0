/*
 * Two tables pin how a failed account call becomes an AccountProblem. One feeds a status, the
 * parsed body and the raw body to AccountProblem::problem, the other feeds a TransportFailure to
 * AccountProblem::transportProblem. Both compare with a full expected value, which for some rows
 * carries the tries left, or the status and error text, besides the kind. The tests send nothing
 * and share no state, so a new mapping needs just a new row.
 */
#include "ZenthAccess/AccountProblem.h"
#include "PrintAccountProblem.h"

#include "TestSupport.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

using namespace zenthaccess;
using Kind = AccountProblem::Kind;

// A known error text decides first: 404 with "no_account" is noAccount, while a 404 with no body
// is notAvailable. An unknown text is kept together with its status, but under 429 it still
// becomes tooManyAttempts.
TEST(AccountProblemTest, RefusalsMapByErrorThenStatus) {
    struct Case {
        int status;
        QByteArray body;
        AccountProblem problem;
    };
    // triesLeft counts only as a whole JSON number: 2 gives wrongCodeTries(2), while "2" and 1.5
    // fall back to plain wrongCode. An error that is not a string, such as 7, is treated as no
    // text.
    const Case cases[] = {
        {404, "", Kind::notAvailable},
        {404, R"({"error":"not_found"})", Kind::notAvailable},
        {404, R"({"error":"no_account"})", Kind::noAccount},
        {404, R"({"error":"gone_fishing"})", AccountProblem::server(404, "gone_fishing")},
        {429, R"({"error":"slow_down"})", Kind::slowDown},
        {429, R"({"error":"other"})", Kind::tooManyAttempts},
        {429, "", Kind::tooManyAttempts},
        {400, R"({"error":"invalid_code","triesLeft":2})", AccountProblem::wrongCodeTries(2)},
        {400, R"({"error":"invalid_code"})", Kind::wrongCode},
        {400, R"({"error":"invalid_code","triesLeft":"2"})", Kind::wrongCode},
        {400, R"({"error":"invalid_code","triesLeft":1.5})", Kind::wrongCode},
        {500, "<html>oops</html>", AccountProblem::server(500, "")},
        {401, R"({"error":"unknown_device"})", AccountProblem::server(401, "unknown_device")},
        {200, R"({"error":"code_used"})", Kind::codeUsed}, // the error decides whatever the status
        {400, R"({"error":"invalid_email"})", Kind::invalidEmail},
        {403, R"({"error":"email_not_allowed"})", Kind::emailNotAllowed},
        {403, R"({"error":"not_allowed"})", Kind::emailNotAllowed},
        {401, R"({"error":"bad_timestamp"})", Kind::clockOff},
        {400, R"({"error":"code_missing"})", Kind::codeMissing},
        {400, R"({"error":"missing_code"})", Kind::codeMissing},
        {400, R"({"error":"too_many_tries"})", Kind::tooManyTries},
        {403, R"({"error":"test_mail_not_allowed"})", Kind::testMailNotAllowed},
        {400, R"({"error":"invalid_link"})", Kind::invalidLink},
        {400, R"({"error":"code_expired"})", Kind::codeExpired},
        {400, R"({"error":7})", AccountProblem::server(400, "")},
        {0, "", AccountProblem::server(0, "")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body.toStdString() + " " + std::to_string(c.status));
        // An empty or HTML body parses to a null document whose object() is empty, so those rows
        // reach the mapping without any members.
        const QJsonDocument document = QJsonDocument::fromJson(c.body);
        EXPECT_EQ(AccountProblem::problem(c.status, document.object(), c.body), c.problem);
    }
}

TEST(AccountProblemTest, TransportFailuresAreOfflineOnlyWithoutNetwork) {
    using E = QNetworkReply::NetworkError;
    // The same HostNotFoundError is unreachable or offline depending on the third value alone. The
    // two session and temporary network errors are offline even without it.
    const std::pair<TransportFailure, AccountProblem> cases[] = {
        {{E::TimeoutError, true, false}, Kind::unreachable},
        {{E::HostNotFoundError, false, false}, Kind::unreachable},
        {{E::ConnectionRefusedError, false, false}, Kind::unreachable},
        {{E::SslHandshakeFailedError, false, false}, Kind::unreachable},
        {{E::OperationCanceledError, false, false}, Kind::unreachable},
        {{E::HostNotFoundError, false, true}, Kind::offline},
        {{E::NetworkSessionFailedError, false, false}, Kind::offline},
        {{E::TemporaryNetworkFailureError, false, false}, Kind::offline},
        // An answer over its bound is named as such, not as a missing connection.
        {{E::UnknownContentError, false, false, true}, Kind::tooLarge},
    };
    for (const auto& [failure, problem] : cases)
        EXPECT_EQ(AccountProblem::transportProblem(failure), problem) << failure.code;
}

} // namespace
