#pragma once

#include "HttpTransport.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace zenthaccess {

// Why an account-service call failed. Callers that show it turn it into their own German text.
struct AccountProblem {
    enum class Kind {
        wrongCodeTries,
        server,
        notAvailable,
        wrongCode,
        codeExpired,
        codeUsed,
        noAccount,
        tooManyAttempts,
        codeMissing,
        tooManyTries,
        slowDown,
        testMailNotAllowed,
        invalidLink,
        unreachable,
        invalidEmail,
        emailNotAllowed,
        clockOff,
        offline,
        // This device cannot sign its requests (its key cannot be kept); nothing was sent.
        signing,
        // The answer was larger than the request allows.
        tooLarge,
    };

    AccountProblem(Kind kind) : kind(kind) {}
    static AccountProblem wrongCodeTries(int triesLeft);
    static AccountProblem server(int status, const QString& error);

    Kind kind;
    int triesLeft = 0; // wrongCodeTries only
    int status = 0;    // server only
    QString error;     // server only

    bool operator==(const AccountProblem& other) const;

    // The refusal of a non-2xx answer: the "error" member first, then the status.
    static AccountProblem problem(int status, const QJsonObject& object, const QByteArray& data);
    // offline when the system had no usable network, else unreachable.
    static AccountProblem transportProblem(const TransportFailure& failure);
};

// Readable problems in test output and logs.
QString toString(const AccountProblem& problem);

} // namespace zenthaccess
