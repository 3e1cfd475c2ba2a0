#pragma once

#include "CalendarSources/MicrosoftGraph.h"
#include "Storage/Keychain/KeychainStore.h"
#include "Support/Clock.h"
#include "ZenthAccess/HttpTransport.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

namespace app {

class LoopbackRedirect;

// The Microsoft 365 calendar: sign-in in the system browser with PKCE and a loopback redirect
// (one callback on 127.0.0.1, the attempt ends after 10 minutes or on "Abbrechen", since a closed
// browser tab is invisible to us), the sign-in kept in the keychain item "microsoft.graph",
// renewal shortly before expiry, and the events of a window page by page. Main thread; never logs
// or shows a token.
class MicrosoftCalendar : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isConfigured READ isConfigured CONSTANT)
    Q_PROPERTY(bool isConnected READ isConnected NOTIFY tokensChanged)
    Q_PROPERTY(QString account READ accountText NOTIFY tokensChanged)
    Q_PROPERTY(bool isConnecting READ isConnecting NOTIFY isConnectingChanged)
    Q_PROPERTY(QString problem READ problemText NOTIFY problemChanged)
    Q_PROPERTY(bool needsAdminConsent READ needsAdminConsent NOTIFY problemChanged)

public:
    using Config = calendarsources::graph::Config;
    using Tokens = calendarsources::graph::Tokens;
    using GraphError = calendarsources::graph::GraphError;
    using EventsDone = std::function<void(QList<calendarsources::CalendarEvent>)>;

    struct Services {
        Config config = Config::veskara();
        std::shared_ptr<storage::Keychain> keychain; // none: the process's keychain
        zenthaccess::SendFunction send;
        support::Clock* clock = nullptr;
        // Opens the sign-in page; false when no browser could be started. None: the desktop's.
        std::function<bool(const QUrl&)> openBrowser;
        // Puts the consent message on the clipboard. None: the application's clipboard.
        std::function<void(const QString&)> copyText;
    };

    static constexpr std::chrono::minutes signInLimit{10};
    static constexpr std::chrono::milliseconds pageTimeout{10'000};
    static constexpr int maxPages = 5;
    static constexpr const char* keychainAccount = "microsoft.graph";

    explicit MicrosoftCalendar(Services services, QObject* parent = nullptr);
    ~MicrosoftCalendar() override;

    const Config& config() const { return config_; }
    bool isConfigured() const { return config_.isConfigured(); }
    bool isConnected() const { return tokens_.has_value(); }
    const std::optional<Tokens>& tokens() const { return tokens_; }
    QString accountText() const { return tokens_ && tokens_->account ? *tokens_->account : QString(); }
    bool isConnecting() const { return connecting_; }
    const std::optional<GraphError>& problem() const { return problem_; }
    QString problemText() const { return problem_ ? problem_->text() : QString(); }
    bool needsAdminConsent() const;
    // Where the running attempt waits for the browser's callback (empty when none runs).
    QUrl redirectURI() const;

    // Opens the sign-in page in the browser; the outcome arrives in the observed state.
    Q_INVOKABLE void connect();
    // Ends a running sign-in attempt as if the user had closed the browser.
    Q_INVOKABLE void cancelSignIn();
    // Forgets the sign-in.
    Q_INVOKABLE void disconnect();
    // The message for the company's IT with the consent link, on the clipboard.
    Q_INVOKABLE void copyAdminConsentMessage();

    // The events of a window, at most five pages; never fails. `done` runs on the event loop.
    void events(const QDateTime& from, const QDateTime& to, EventsDone done);

signals:
    void tokensChanged();
    void isConnectingChanged();
    void problemChanged();

private:
    struct Attempt;

    void finish(const std::optional<QUrl>& callback);
    void endAttempt();
    void setConnecting(bool on);
    void setProblem(std::optional<GraphError> problem);
    void store(std::optional<Tokens> tokens);
    void accessToken(std::function<void(std::optional<QString>)> done);
    void send(const calendarsources::graph::Request& request,
              std::function<void(zenthaccess::TransportOutcome)> done);
    // Renewed with the refresh token, whatever the access token's time says.
    void renewedToken(std::function<void(std::optional<QString>)> done);
    // `renewed`: the token was renewed after a refusal already; a second 401 stands.
    void readPage(QUrl url, QString token, int pagesRead, QList<calendarsources::CalendarEvent> gathered,
                  EventsDone done, bool renewed);

    Config config_;
    storage::KeychainStore keychain_;
    zenthaccess::SendFunction send_;
    support::Clock& clock_;
    std::function<bool(const QUrl&)> openBrowser_;
    std::function<void(const QString&)> copyText_;
    std::optional<Tokens> tokens_;
    bool connecting_ = false;
    std::optional<GraphError> problem_;
    std::unique_ptr<Attempt> attempt_;
};

// The German text of a failed request to Microsoft (never Qt's own, which names the address).
QString microsoftFailureText(const zenthaccess::TransportFailure& failure);

} // namespace app
