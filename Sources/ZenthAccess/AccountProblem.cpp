/*
 * Sorts a failed account-service call into one AccountProblem and gives that problem a short text
 * for logs. A refusal that came as an HTTP answer goes through problem(), which looks at the
 * "error" name in the body before the status; a request that failed in transport goes through
 * transportProblem(). Returns that name just a Kind rely on the non-explicit constructor to become
 * a problem, while wrongCodeTries() and server() fill in the data that belongs to their kinds.
 * Nothing here changes shared state, so the calls need no order.
 */
#include "AccountProblem.h"

#include <QHash>
#include <cmath>
#include <limits>

namespace zenthaccess {

AccountProblem AccountProblem::wrongCodeTries(int triesLeft) {
    AccountProblem problem(Kind::wrongCodeTries);
    problem.triesLeft = triesLeft;
    return problem;
}

AccountProblem AccountProblem::server(int status, const QString& error) {
    AccountProblem problem(Kind::server);
    problem.status = status;
    problem.error = error;
    return problem;
}

// Compares just the data that belongs to the kind: server(500, "a") differs from server(500, "b"),
// while two offline problems are equal whatever their other fields hold.
bool AccountProblem::operator==(const AccountProblem& other) const {
    if (kind != other.kind) return false;
    if (kind == Kind::wrongCodeTries) return triesLeft == other.triesLeft;
    if (kind == Kind::server) return status == other.status && error == other.error;
    return true;
}

AccountProblem AccountProblem::problem(int status, const QJsonObject& object, const QByteArray&) {
    // Built once, on the first call. Two spellings may lead to one kind, as "code_missing" and
    // "missing_code" do. "invalid_code" is absent because it needs the number of tries as well.
    static const QHash<QString, Kind> byError{
        {"invalid_email", Kind::invalidEmail},
        {"email_not_allowed", Kind::emailNotAllowed},
        {"not_allowed", Kind::emailNotAllowed},
        {"bad_timestamp", Kind::clockOff},
        {"code_missing", Kind::codeMissing},
        {"missing_code", Kind::codeMissing},
        {"too_many_tries", Kind::tooManyTries},
        {"slow_down", Kind::slowDown},
        {"test_mail_not_allowed", Kind::testMailNotAllowed},
        {"invalid_link", Kind::invalidLink},
        {"code_expired", Kind::codeExpired},
        {"code_used", Kind::codeUsed},
        {"no_account", Kind::noAccount},
    };
    const QJsonValue errorValue = object.value(QLatin1String("error"));
    // An "error" that is not a text counts as absent, which matters for the 404 case below.
    const std::optional<QString> error =
        errorValue.isString() ? std::optional<QString>(errorValue.toString()) : std::nullopt;
    if (error) {
        if (*error == QLatin1String("invalid_code")) {
            const QJsonValue tries = object.value(QLatin1String("triesLeft"));
            const double n = tries.toDouble();
            // The range is checked before the cast because converting a double that does not fit
            // an int is undefined. A triesLeft of 3 gives wrongCodeTries(3); 2.5, "3" or a missing
            // member gives plain wrongCode.
            if (tries.isDouble() && std::floor(n) == n && n >= std::numeric_limits<int>::min() &&
                n <= std::numeric_limits<int>::max())
                return wrongCodeTries(static_cast<int>(n));
            return Kind::wrongCode;
        }
        // A known name wins over the status: 429 with "slow_down" is slowDown, and 429 with an
        // unknown name falls through to tooManyAttempts.
        if (const auto it = byError.constFind(*error); it != byError.constEnd()) return *it;
    }
    if (status == 404) {
        // A bare 404 or "not_found" means the call itself does not exist there. Another unknown
        // name keeps its text in server(404, name).
        if (!error || *error == QLatin1String("not_found")) return Kind::notAvailable;
        return server(404, *error);
    }
    if (status == 429) return Kind::tooManyAttempts;
    return server(status, error.value_or(QString()));
}

AccountProblem AccountProblem::transportProblem(const TransportFailure& failure) {
    // The flags come before the code, so a request that failed for lack of a network is offline
    // whatever error code it carries.
    if (failure.noNetwork) return Kind::offline;
    if (failure.tooLarge) return Kind::tooLarge;
    switch (failure.code) {
    // Qt's words for a network that is gone or not allowed.
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
        return Kind::offline;
    default:
        return Kind::unreachable;
    }
}

QString toString(const AccountProblem& problem) {
    using Kind = AccountProblem::Kind;
    switch (problem.kind) {
    case Kind::wrongCodeTries:
        return QStringLiteral("wrongCodeTries(%1)").arg(problem.triesLeft);
    case Kind::server:
        // The error text is inserted last, so a "%1" inside it is not taken for a placeholder.
        return QStringLiteral("server(%1, \"%2\")").arg(problem.status).arg(problem.error);
    case Kind::notAvailable:
        return QStringLiteral("notAvailable");
    case Kind::wrongCode:
        return QStringLiteral("wrongCode");
    case Kind::codeExpired:
        return QStringLiteral("codeExpired");
    case Kind::codeUsed:
        return QStringLiteral("codeUsed");
    case Kind::noAccount:
        return QStringLiteral("noAccount");
    case Kind::tooManyAttempts:
        return QStringLiteral("tooManyAttempts");
    case Kind::codeMissing:
        return QStringLiteral("codeMissing");
    case Kind::tooManyTries:
        return QStringLiteral("tooManyTries");
    case Kind::slowDown:
        return QStringLiteral("slowDown");
    case Kind::testMailNotAllowed:
        return QStringLiteral("testMailNotAllowed");
    case Kind::invalidLink:
        return QStringLiteral("invalidLink");
    case Kind::unreachable:
        return QStringLiteral("unreachable");
    case Kind::invalidEmail:
        return QStringLiteral("invalidEmail");
    case Kind::emailNotAllowed:
        return QStringLiteral("emailNotAllowed");
    case Kind::clockOff:
        return QStringLiteral("clockOff");
    case Kind::offline:
        return QStringLiteral("offline");
    case Kind::signing:
        return QStringLiteral("signing");
    case Kind::tooLarge:
        return QStringLiteral("tooLarge");
    }
    // Reached only by a value outside the enum. The switch has no default, which lets compilers
    // warn when a new kind is not handled.
    return QStringLiteral("?");
}

} // namespace zenthaccess
