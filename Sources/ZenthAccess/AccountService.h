#pragma once

#include "AccountProblem.h"
#include "Outcome.h"
#include "ZenthDevice.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

namespace zenthaccess {

template <typename T> using AccountReply = std::function<void(Outcome<T, AccountProblem>)>;

// The result of every sign-in.
struct AccountSession {
    QString email;
    QString token;
    std::optional<QString> deviceId;
    QList<ZenthDeviceInfo> devices;
    bool operator==(const AccountSession&) const = default;
};

struct AccountOverview {
    std::optional<QString> email;
    QList<ZenthDeviceInfo> devices;
    bool operator==(const AccountOverview&) const = default;
};

// Where the relay recognises the user's audio; the client passes the service's fields through.
struct RecognitionRegion {
    QString region;
    std::optional<QString> chosen;
    QString standard = QStringLiteral("eu");
    QStringList allowed{QStringLiteral("eu")};
    bool managed = false;
    QStringList available{QStringLiteral("eu")};
    std::optional<QString> country;

    // Nothing when "region" is missing or not a text; other members fall back to their defaults.
    static std::optional<RecognitionRegion> fromJson(const QJsonObject& object);
    bool operator==(const RecognitionRegion&) const = default;
};

// A fresh proof of the Apple identity that deletes an account linked to Apple.
struct AppleDeletionProof {
    QString identityToken;
    QString nonce;
    std::optional<QString> authorizationCode;

    // With a proof its members (a code is then not sent); else {"code"} when there is a code;
    // else the empty object.
    static QJsonObject deleteBody(const std::optional<QString>& code,
                                  const std::optional<AppleDeletionProof>& apple);
    bool operator==(const AppleDeletionProof&) const = default;
};

// The callback of the web sign-in with Apple.
struct AppleWebCallback {
    enum class Kind { code, failed, cancelled };
    Kind kind;
    QString text; // the code, or why it failed

    static AppleWebCallback parse(const QUrl& url, const QString& scheme, const QString& expectedState);
    bool operator==(const AppleWebCallback&) const = default;
};

// How the account session reaches the account service. Every asynchronous call replies once, from
// the event loop, with its value or an AccountProblem. Calls with a default fail with notAvailable.
class AccountService {
public:
    virtual ~AccountService() = default;

    virtual void requestCode(const QString& email, AccountReply<Done> reply) const = 0;
    virtual void signIn(const QString& email, const QString& code,
                        AccountReply<AccountSession> reply) const = 0;
    virtual void signInWithToken(const QString& token, AccountReply<AccountSession> reply) const = 0;
    virtual void overview(const QString& credential, AccountReply<AccountOverview> reply) const = 0;
    virtual void region(const QString& credential, AccountReply<RecognitionRegion> reply) const;
    virtual void setRegion(const std::optional<QString>& region, const QString& credential,
                           AccountReply<RecognitionRegion> reply) const;
    virtual void logout(const QString& credential, AccountReply<Done> reply) const = 0;
    virtual void deleteAccount(const QString& credential, const QString& code,
                               AccountReply<Done> reply) const = 0;
    virtual void deleteAccountWithProof(const QString& credential, const std::optional<QString>& code,
                                        const std::optional<AppleDeletionProof>& apple,
                                        AccountReply<QStringList> reply) const;
    virtual void signInWithLoginToken(const QString& email, const QString& loginToken,
                                      AccountReply<AccountSession> reply) const;
    virtual void signInWithApple(const QString& appleIdentityToken, const QString& nonce,
                                 const std::optional<QString>& authorizationCode,
                                 AccountReply<AccountSession> reply) const;
    virtual std::optional<QUrl> appleWebStartURL(const QString& state, const QString& nonce) const;
    virtual void exchangeApple(const QString& code, const QString& nonce,
                               AccountReply<AccountSession> reply) const;
    virtual void signInWithGoogle(const QString& googleIdToken, const QString& nonce,
                                  AccountReply<AccountSession> reply) const;
};

// A service that is not there: every call fails with notAvailable without traffic.
class UnbuiltAccountService : public AccountService {
public:
    void requestCode(const QString& email, AccountReply<Done> reply) const override;
    void signIn(const QString& email, const QString& code, AccountReply<AccountSession> reply) const override;
    void signInWithToken(const QString& token, AccountReply<AccountSession> reply) const override;
    void overview(const QString& credential, AccountReply<AccountOverview> reply) const override;
    void logout(const QString& credential, AccountReply<Done> reply) const override;
    void deleteAccount(const QString& credential, const QString& code,
                       AccountReply<Done> reply) const override;
};

} // namespace zenthaccess
