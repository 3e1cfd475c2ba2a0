#pragma once

#include "AccountService.h"
#include "AttachmentLinks.h"
#include "HttpTransport.h"
#include "ZenthDevice.h"

#include <QUuid>
#include <memory>

namespace zenthaccess {

// The answer of a call: the JSON object (empty when the body is not one) and the bytes.
struct AccountAnswer {
    QJsonObject object;
    QByteArray data;
};

// The client of the maker's account service. A value: copies share the device. Each call builds a
// fresh request below `base`, signs it through the device where the call needs it, and replies
// once from the event loop; nothing is retried. Use it on the application thread.
class HalvorexAccountService : public AccountService {
public:
    HalvorexAccountService(std::shared_ptr<ZenthDevice> device, QUrl base, QString language, QString app,
                           SendFunction send, UploadFunction upload = {});

    std::shared_ptr<ZenthDevice> device;
    QUrl base;
    SendFunction send;
    QString language;
    QString app;
    // Carries attachment uploads (streamed from the file); by default the shared network transport.
    UploadFunction upload;

    // "tarnello" when this application's identifier names it, else "veskara".
    static QString defaultApp();

    // AccountService
    void requestCode(const QString& email, AccountReply<Done> reply) const override;
    void signIn(const QString& email, const QString& code, AccountReply<AccountSession> reply) const override;
    void signInWithToken(const QString& token, AccountReply<AccountSession> reply) const override;
    void overview(const QString& credential, AccountReply<AccountOverview> reply) const override;
    void region(const QString& credential, AccountReply<RecognitionRegion> reply) const override;
    void setRegion(const std::optional<QString>& region, const QString& credential,
                   AccountReply<RecognitionRegion> reply) const override;
    void logout(const QString& credential, AccountReply<Done> reply) const override;
    void deleteAccount(const QString& credential, const QString& code,
                       AccountReply<Done> reply) const override;
    void deleteAccountWithProof(const QString& credential, const std::optional<QString>& code,
                                const std::optional<AppleDeletionProof>& apple,
                                AccountReply<QStringList> reply) const override;
    void signInWithLoginToken(const QString& email, const QString& loginToken,
                              AccountReply<AccountSession> reply) const override;
    void signInWithApple(const QString& appleIdentityToken, const QString& nonce,
                         const std::optional<QString>& authorizationCode,
                         AccountReply<AccountSession> reply) const override;
    std::optional<QUrl> appleWebStartURL(const QString& state, const QString& nonce) const override;
    void exchangeApple(const QString& code, const QString& nonce,
                       AccountReply<AccountSession> reply) const override;
    void signInWithGoogle(const QString& googleIdToken, const QString& nonce,
                          AccountReply<AccountSession> reply) const override;

    // A call with the session credential: Authorization, 15 s, the body as JSON when given, signed
    // by the device (over an empty body) with this device's id, registering first when needed.
    void sessionCall(const QByteArray& method, const QString& path, const QString& credential,
                     const std::optional<QJsonObject>& body, AccountReply<AccountAnswer> reply) const;

    // Announces, uploads and confirms one attachment; always replies with a link, whose `problem`
    // names what went wrong. Upload targets must be https (or loopback http where admitted).
    void shareAttachment(const QString& filePath, const QString& name, const QUuid& meetingId,
                         const QString& credential, int days,
                         std::function<void(AttachmentLink)> reply) const;
    static QString attachmentReason(const AccountProblem& problem);

    // Sends a prepared request and reads its answer: 2xx gives the object, else a problem.
    void perform(const HttpRequest& request, AccountReply<AccountAnswer> reply) const;
    static AccountProblem problem(int status, const QJsonObject& object, const QByteArray& data) {
        return AccountProblem::problem(status, object, data);
    }
    static AccountProblem transportProblem(const TransportFailure& failure) {
        return AccountProblem::transportProblem(failure);
    }

private:
    std::optional<QJsonObject> deviceBody() const;
    void signedPost(const QString& path, const QJsonObject& body, AccountReply<AccountAnswer> reply) const;
    void signInPost(const QString& path, QJsonObject members, AccountReply<AccountSession> reply) const;
    Outcome<AccountSession, AccountProblem> session(const AccountAnswer& answer) const;
    void confirmAttachment(const AttachmentLink& partial, const QString& id, const QString& credential,
                           std::function<void(AttachmentLink)> reply) const;
};

// A signing failure as the problem of a session call.
AccountProblem signingProblem(ZenthDeviceProblem problem);

} // namespace zenthaccess
