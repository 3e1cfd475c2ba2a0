#pragma once

#include "Storage/Keychain/KeychainStore.h"
#include "Support/Clock.h"
#include "ZenthAccess/AccountService.h"
#include "ZenthAccess/ZenthDevice.h"

#include <QJsonObject>
#include <QList>
#include <QLocale>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QSettings;

namespace keltoui {

class SignInGate;

// The signed-in account's record: its credential and the payload that the credential carries.
// Others read only the account identifier ("lid").
struct ZenthLicense {
    QString token;
    QJsonObject payload; // the credential's first part as JSON; empty when it cannot be read

    std::optional<QString> lid() const;
    static ZenthLicense fromToken(const QString& token);
    bool operator==(const ZenthLicense&) const = default;
};

// The account session of the maker's service: the signed-in account and its credential, sign-in
// by mailed code, by a sign-in link and through the browser with Apple, sign-out, deletion and the
// account's device list. One shared instance, made at start-up; used on the main thread only,
// every reply and signal comes from its event loop.
//
// The session (credential and e-mail) lives only in the family keychain store, as the items
// "account.token" and "account.email"; it is never written to a settings file or a log line.
// Without a working keychain a sign-in fails with a German text rather than keep the session
// anywhere else.
class ZenthState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool hasAccount READ hasAccount NOTIFY sessionChanged)
    Q_PROPERTY(bool canSignOut READ canSignOut NOTIFY sessionChanged)
    Q_PROPERTY(QString accountEmail READ accountEmailText NOTIFY accountEmailChanged)
    Q_PROPERTY(QString deviceName READ deviceName WRITE setDeviceName NOTIFY deviceNameChanged)
    Q_PROPERTY(QString deviceProblem READ deviceProblemText NOTIFY deviceProblemChanged)
    Q_PROPERTY(QString regionProblem READ regionProblemText NOTIFY regionProblemChanged)
    Q_PROPERTY(bool showSignIn READ showSignIn WRITE setShowSignIn NOTIFY showSignInChanged)
    Q_PROPERTY(bool showDeleteAccount READ showDeleteAccount WRITE setShowDeleteAccount NOTIFY
                   showDeleteAccountChanged)

public:
    // The id of the placeholder entry that stands for this device while no list is loaded.
    static constexpr QLatin1String thisDeviceID{"this-device"};
    // The application's URL scheme: sign-in links and the browser's callbacks come back on it.
    static constexpr QLatin1String scheme{"veskara"};
    // Keychain items of the session (family store) and the e-mail key of the shared defaults.
    static constexpr QLatin1String tokenItem{"account.token"};
    static constexpr QLatin1String emailItem{"account.email"};
    static constexpr QLatin1String emailKey{"account.email"};

    using OpenURL = std::function<bool(const QUrl&)>;
    // What a state is made over. Empty members take the process's own: `service` a
    // HalvorexAccountService at `base` (HalvorexAPI::base() when empty) speaking
    // preferredLanguageCode(); `openURL` the default opener (setDefaultOpener).
    struct Parts {
        storage::KeychainStore keychain;
        std::shared_ptr<zenthaccess::ZenthDevice> device;
        std::shared_ptr<QSettings> sharedDefaults;
        std::shared_ptr<const zenthaccess::AccountService> service;
        QUrl base;
        support::Clock* clock = nullptr;
        OpenURL openURL;
    };

    // Over the family keychain store (KeltoIDs::shared), ZenthDevice::shared() and
    // sharedDefaults(). Loads the stored session from the event loop (loading() until then).
    explicit ZenthState(QObject* parent = nullptr);
    explicit ZenthState(Parts parts, QObject* parent = nullptr);
    ~ZenthState() override;

    // The defaults shared with the sibling application: the INI file "group.app.kelto.shared.conf"
    // beside the application's own (DefaultsMigration::domainPath(KeltoIDs::appGroup)), 0600.
    static std::shared_ptr<QSettings> sharedDefaults();
    // "de" for every German locale, else "en": the language the service writes its mails in.
    static QString preferredLanguageCode(const QLocale& locale = QLocale());
    // How states without an opener of their own open the browser; the view layer sets it
    // (QDesktopServices). Until then opening fails.
    static void setDefaultOpener(OpenURL open);

    // Calls `done` from the event loop once the stored session is loaded (at once when it is).
    void ready(std::function<void()> done);
    bool loading() const { return loading_; }

    // The signed-in account's credential; absent while signed out. Every change (sign-in, sign-out,
    // another account) emits zenthCredentialChanged.
    const std::optional<QString>& zenthCredential() const { return credential_; }
    const std::optional<ZenthLicense>& license() const { return license_; }
    bool hasAccount() const { return credential_.has_value(); }
    bool canSignOut() const { return credential_.has_value(); }
    const std::optional<QString>& accountEmail() const { return email_; }
    QString accountEmailText() const { return email_.value_or(QString()); }

    QString deviceName() const { return deviceName_; }
    void setDeviceName(const QString& name);
    const std::optional<QString>& deviceProblem() const { return deviceProblem_; }
    QString deviceProblemText() const { return deviceProblem_.value_or(QString()); }
    // The loaded device list, or one placeholder entry for this device while it is empty.
    QList<zenthaccess::ZenthDeviceInfo> listedDevices() const;

    // Storage of the recognition region and the text of its last failed change.
    const std::optional<zenthaccess::RecognitionRegion>& region() const { return region_; }
    void setRegion(const std::optional<zenthaccess::RecognitionRegion>& region);
    const std::optional<QString>& regionProblem() const { return regionProblem_; }
    QString regionProblemText() const { return regionProblem_.value_or(QString()); }
    void setRegionProblem(const std::optional<QString>& problem);
    // Asks the service for the account's region; signed out, forgets it. A failure changes nothing.
    void loadRegion(std::function<void()> done);
    Q_INVOKABLE void loadRegion() { loadRegion(nullptr); }
    // Sends a choice (none: automatic) and shows the service's answer; a failure leaves the region
    // and says so in regionProblem. Only the answer to the newest request is applied: an earlier
    // one arriving later would show a region the account no longer has.
    void chooseRegion(const std::optional<QString>& key, std::function<void()> done);
    // The empty text chooses automatic.
    Q_INVOKABLE void chooseRegion(const QString& key) {
        chooseRegion(key.isEmpty() ? std::nullopt : std::optional(key), nullptr);
    }

    bool showSignIn() const { return showSignIn_; }
    void setShowSignIn(bool show);
    bool showDeleteAccount() const { return showDeleteAccount_; }
    void setShowDeleteAccount(bool show);

    // Fills an empty deviceName from the device, then replaces the list from the account overview
    // (and the e-mail when it carries one), else from the device list; when both fail,
    // deviceProblem says why, unless the server could not be reached. Signed out: empties it.
    void loadDevices(std::function<void()> done);
    Q_INVOKABLE void loadDevices() { loadDevices(nullptr); }
    // Renames a device (the name trimmed of spaces and tabs; nothing for an empty one).
    void rename(const QString& deviceId, const QString& to, std::function<void()> done);
    // Removes a device from the account.
    void signOut(const QString& deviceId, std::function<void()> done);
    // Logs this device out at the service, then forgets the session whatever the service said;
    // when the service did not confirm, deviceProblem says this device may still be listed.
    void signOutOfAccount(std::function<void()> done);
    Q_INVOKABLE void signOutOfAccount() { signOutOfAccount(nullptr); }

    // Sign-in and deletion for the sheets. Each replies once: nothing on success, else the German
    // text of the failure. Nothing of a failed sign-in is kept.
    using Reply = std::function<void(std::optional<QString> problem)>;
    void requestCode(const QString& email, Reply reply);
    void signIn(const QString& email, const QString& code, Reply reply);
    // Opens the service's web sign-in with Apple in the browser; its callback comes to handle().
    // Replies once the browser was asked to open.
    void startAppleSignIn(Reply reply);
    // Mails the deletion code to the signed-in account's address.
    void requestDeletionCode(Reply reply);
    // Deletes the account with the mailed code and forgets the session.
    void deleteAccount(const QString& code, Reply reply);

    // Takes the application's sign-in links ("veskara://login?t=<token>", or a link whose last
    // path component is "login") and the Apple callback ("veskara://auth/apple?state=..&code=..")
    // and starts the sign-in; true when it took the URL. A link is taken only for a sign-in started
    // on this device (SignInGate) and adopted only when its account has the address the code was
    // requested for; every other link is refused and changes nothing.
    bool handle(const QUrl& url);

    const zenthaccess::AccountService& service() const { return *service_; }
    QUrl base() const { return base_; }

signals:
    void loadingChanged();
    void sessionChanged();
    void zenthCredentialChanged();
    void licenseChanged();
    void accountEmailChanged();
    void deviceNameChanged();
    void deviceProblemChanged();
    void listedDevicesChanged();
    void regionChanged();
    void regionProblemChanged();
    // Another device was signed out of the account through signOut(_:), with its id.
    void otherDeviceSignedOut(const QString& deviceId);
    void showSignInChanged();
    void showDeleteAccountChanged();
    // A sign-in that came from outside the sheet (a link, the browser) failed: its German text.
    void signInFailed(const QString& problem);

private:
    struct Stored {
        std::optional<QString> token;
        std::optional<QString> email;
    };
    void startLoading();
    void finishLoading(const Stored& stored);
    void setSession(const std::optional<QString>& token, const std::optional<QString>& email);
    void setEmail(const std::optional<QString>& email);
    void setDeviceProblem(const std::optional<QString>& problem);
    void setDevices(const QList<zenthaccess::ZenthDeviceInfo>& devices);
    // Keeps the session in the keychain and makes it the current one; the failure's text when the
    // keychain cannot keep it.
    std::optional<QString> adopt(const zenthaccess::AccountSession& session);
    // Forgets the session here: keychain items, the shared defaults' e-mail, the current values.
    void forgetSession();
    void signInFromLink(const QString& token, const QString& email);
    void signInFromApple(const zenthaccess::AppleWebCallback& callback);
    void finishSignIn(
        const zenthaccess::Outcome<zenthaccess::AccountSession, zenthaccess::AccountProblem>& outcome,
        const Reply& reply);

    storage::KeychainStore keychain_;
    std::shared_ptr<zenthaccess::ZenthDevice> device_;
    std::shared_ptr<QSettings> sharedDefaults_;
    std::shared_ptr<const zenthaccess::AccountService> service_;
    QUrl base_;
    support::Clock& clock_;
    OpenURL openURL_;
    std::unique_ptr<SignInGate> gate_;

    bool loading_ = false;
    std::vector<std::function<void()>> waiting_;
    // Counts session changes, so that an answer for an earlier session is not applied.
    quint64 generation_ = 0;

    std::optional<QString> credential_;
    std::optional<ZenthLicense> license_;
    std::optional<QString> email_;
    QString deviceName_;
    std::optional<QString> deviceProblem_;
    QList<zenthaccess::ZenthDeviceInfo> devices_;
    std::optional<zenthaccess::RecognitionRegion> region_;
    std::optional<QString> regionProblem_;
    // Counts region requests, so that only the newest one's answer is applied.
    quint64 regionRequest_ = 0;
    bool showSignIn_ = false;
    bool showDeleteAccount_ = false;
};

} // namespace keltoui
