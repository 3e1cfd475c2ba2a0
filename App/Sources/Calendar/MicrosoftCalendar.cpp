#include "App/Sources/Calendar/MicrosoftCalendar.h"

#include "App/Sources/Calendar/LoopbackRedirect.h"
#include "Storage/Database/KeltoIDs.h"
#include "Storage/Keychain/Keychain.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QGuiApplication>

namespace app {

namespace graph = calendarsources::graph;

namespace {

QString microsoftText(const char* text) {
    return QCoreApplication::translate("MicrosoftCalendar", text);
}

QString browserFailureText() {
    return microsoftText("Anmeldefenster konnte nicht geöffnet werden.");
}

} // namespace

QString microsoftFailureText(const zenthaccess::TransportFailure& failure) {
    if (failure.timedOut)
        return microsoftText("Microsoft hat nicht rechtzeitig geantwortet.");
    if (failure.noNetwork)
        return microsoftText("Keine Internetverbindung.");
    if (failure.tooLarge)
        return microsoftText("Die Antwort von Microsoft ist zu groß.");
    if (failure.code == QNetworkReply::SslHandshakeFailedError)
        return microsoftText("Die sichere Verbindung zu Microsoft ist fehlgeschlagen (Zertifikat).");
    return microsoftText("Microsoft ist nicht erreichbar.");
}

// One sign-in attempt: its PKCE values, the configuration with the listener's redirect, the
// listener and the time limit.
struct MicrosoftCalendar::Attempt {
    graph::PKCE pkce;
    graph::Config config;
    std::unique_ptr<LoopbackRedirect> redirect;
    std::unique_ptr<support::TimerHandle> limit;
};

MicrosoftCalendar::MicrosoftCalendar(Services services, QObject* parent)
    : QObject(parent),
      config_(std::move(services.config)),
      keychain_(QString(storage::KeltoIDs::veskara),
                services.keychain ? services.keychain : storage::Keychain::standard()),
      send_(std::move(services.send)),
      clock_(services.clock ? *services.clock : support::Clock::system()),
      openBrowser_(std::move(services.openBrowser)),
      copyText_(std::move(services.copyText)) {
    if (!openBrowser_)
        openBrowser_ = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    if (!copyText_)
        copyText_ = [](const QString& text) {
            if (auto* clipboard = QGuiApplication::clipboard()) {
                clipboard->clear();
                clipboard->setText(text);
            }
        };
    std::optional<QString> stored;
    try {
        stored = keychain_.value(QLatin1String(keychainAccount));
    } catch (const std::exception&) {
    }
    if (stored)
        tokens_ = Tokens::fromJSON(stored->toUtf8());
}

MicrosoftCalendar::~MicrosoftCalendar() = default;

bool MicrosoftCalendar::needsAdminConsent() const {
    return problem_ && problem_->kind() == GraphError::Kind::adminConsentRequired;
}

QUrl MicrosoftCalendar::redirectURI() const {
    return attempt_ ? QUrl(attempt_->config.redirectURI) : QUrl();
}

void MicrosoftCalendar::setConnecting(bool on) {
    if (std::exchange(connecting_, on) != on)
        emit isConnectingChanged();
}

void MicrosoftCalendar::setProblem(std::optional<GraphError> problem) {
    if (problem_ == problem)
        return;
    problem_ = std::move(problem);
    emit problemChanged();
}

void MicrosoftCalendar::store(std::optional<Tokens> tokens) {
    const bool changed = tokens_ != tokens;
    tokens_ = std::move(tokens);
    try {
        keychain_.setValue(tokens_ ? std::optional<QString>(QString::fromUtf8(tokens_->toJSON())) : std::nullopt,
                           QLatin1String(keychainAccount));
    } catch (const std::exception&) {
        // The sign-in in memory stands; the next store tries again.
    }
    if (changed)
        emit tokensChanged();
}

void MicrosoftCalendar::connect() {
    if (!config_.isConfigured()) {
        setProblem(GraphError(GraphError::Kind::notConfigured));
        return;
    }
    if (connecting_)
        return;
    setProblem(std::nullopt);
    setConnecting(true);
    auto attempt = std::make_unique<Attempt>();
    attempt->pkce = graph::PKCE::make();
    attempt->config = config_;
    QPointer<MicrosoftCalendar> self(this);
    attempt->redirect = std::make_unique<LoopbackRedirect>(
        [self](const QUrl& callback) {
            if (self)
                self->finish(callback);
        },
        [state = attempt->pkce.state](const QUrl& callback) { return graph::carriesState(callback, state); });
    if (!attempt->redirect->listen()) {
        setConnecting(false);
        setProblem(GraphError::service(browserFailureText()));
        return;
    }
    attempt->config.redirectURI = attempt->redirect->uri().toString();
    attempt->limit = clock_.schedule(signInLimit, this, [this] { cancelSignIn(); });
    const QUrl page = graph::authorizeURL(attempt->config, attempt->pkce,
                                          tokens_ ? tokens_->account : std::optional<QString>());
    attempt_ = std::move(attempt);
    if (!openBrowser_(page)) {
        endAttempt();
        setProblem(GraphError::service(browserFailureText()));
    }
}

void MicrosoftCalendar::cancelSignIn() {
    if (!attempt_)
        return;
    endAttempt();
    setProblem(std::nullopt);
}

void MicrosoftCalendar::endAttempt() {
    // The listener may be reporting its callback right now: let it go on the event loop.
    if (attempt_ && attempt_->redirect)
        attempt_->redirect.release()->deleteLater();
    attempt_.reset();
    setConnecting(false);
}

void MicrosoftCalendar::finish(const std::optional<QUrl>& callback) {
    if (!attempt_)
        return;
    const graph::PKCE pkce = attempt_->pkce;
    const graph::Config config = attempt_->config;
    attempt_->limit.reset();
    if (attempt_->redirect)
        attempt_->redirect.release()->deleteLater(); // one callback per attempt
    if (!callback) {
        endAttempt();
        setProblem(GraphError(GraphError::Kind::invalidResponse));
        return;
    }
    QString code;
    try {
        code = graph::code(*callback, pkce);
    } catch (const GraphError& error) {
        endAttempt();
        setProblem(error.kind() == GraphError::Kind::cancelled ? std::nullopt : std::optional(error));
        return;
    }
    QPointer<MicrosoftCalendar> self(this);
    send(graph::tokenRequest(config, code, pkce), [self, config](zenthaccess::TransportOutcome outcome) {
        if (!self || !self->attempt_)
            return;
        if (!outcome.ok()) {
            self->endAttempt();
            self->setProblem(GraphError::service(microsoftFailureText(outcome.problem())));
            return;
        }
        Tokens signedIn;
        try {
            signedIn = graph::tokens(outcome.value().data, std::nullopt, self->clock_.now());
        } catch (const GraphError& error) {
            self->endAttempt();
            self->setProblem(error.kind() == GraphError::Kind::cancelled ? std::nullopt : std::optional(error));
            return;
        }
        self->send(graph::authorized(graph::meRequestURL(config), signedIn.accessToken),
                   [self, signedIn](zenthaccess::TransportOutcome me) mutable {
                       if (!self || !self->attempt_)
                           return;
                       self->endAttempt();
                       if (!me.ok()) {
                           self->setProblem(GraphError::service(microsoftFailureText(me.problem())));
                           return;
                       }
                       signedIn.account = graph::account(me.value().data);
                       self->store(signedIn);
                   });
    });
}

void MicrosoftCalendar::disconnect() {
    store(std::nullopt);
    setProblem(std::nullopt);
}

void MicrosoftCalendar::copyAdminConsentMessage() {
    copyText_(graph::adminConsentMessage(config_));
}

void MicrosoftCalendar::send(const graph::Request& request, std::function<void(zenthaccess::TransportOutcome)> done) {
    zenthaccess::HttpRequest http;
    http.url = request.url;
    http.method = request.method;
    for (const auto& [name, value] : request.headers)
        http.setHeader(name, value);
    http.body = request.body;
    http.timeout = std::chrono::milliseconds(request.timeoutMs);
    http.totalTimeout = std::chrono::milliseconds(request.timeoutMs);
    http.followRedirects = false; // a redirect must not carry the token elsewhere
    http.maxAnswerBytes = 8ll << 20;
    send_(http, std::move(done));
}

void MicrosoftCalendar::accessToken(std::function<void(std::optional<QString>)> done) {
    if (!tokens_) {
        done(std::nullopt);
        return;
    }
    if (tokens_->isFresh(clock_.now())) {
        done(tokens_->accessToken);
        return;
    }
    renewedToken(std::move(done));
}

void MicrosoftCalendar::renewedToken(std::function<void(std::optional<QString>)> done) {
    if (!tokens_) {
        done(std::nullopt);
        return;
    }
    const Tokens previous = *tokens_;
    QPointer<MicrosoftCalendar> self(this);
    send(graph::refreshRequest(config_, previous.refreshToken),
         [self, previous, done](zenthaccess::TransportOutcome outcome) {
             if (!self || !outcome.ok()) {
                 done(std::nullopt);
                 return;
             }
             try {
                 const Tokens renewed = graph::tokens(outcome.value().data, previous, self->clock_.now());
                 self->store(renewed);
                 done(renewed.accessToken);
             } catch (const GraphError& error) {
                 self->setProblem(error);
                 done(std::nullopt);
             }
         });
}

void MicrosoftCalendar::events(const QDateTime& from, const QDateTime& to, EventsDone done) {
    if (!config_.isConfigured() || !tokens_) {
        zenthaccess::post([done] { done({}); });
        return;
    }
    QPointer<MicrosoftCalendar> self(this);
    const QUrl first = graph::calendarViewURL(config_, from, to);
    accessToken([self, first, done](std::optional<QString> token) {
        if (!self || !token) {
            done({});
            return;
        }
        self->readPage(first, *token, 0, {}, done, false);
    });
}

void MicrosoftCalendar::readPage(QUrl url, QString token, int pagesRead,
                                 QList<calendarsources::CalendarEvent> gathered, EventsDone done, bool renewed) {
    graph::Request request = graph::authorized(url, token);
    request.timeoutMs = int(pageTimeout.count());
    QPointer<MicrosoftCalendar> self(this);
    send(request, [self, url, token, pagesRead, gathered, done, renewed](zenthaccess::TransportOutcome outcome) mutable {
        if (!self || !outcome.ok()) {
            done(gathered);
            return;
        }
        // Graph may end a token before its time: renewed once with the refresh token held before
        // the user is asked to connect again.
        if (outcome.value().status == 401 && !renewed && self->tokens_) {
            self->renewedToken([self, url, pagesRead, gathered, done](std::optional<QString> fresh) mutable {
                if (!self || !fresh) {
                    done(gathered);
                    return;
                }
                self->readPage(url, *fresh, pagesRead, std::move(gathered), done, true);
            });
            return;
        }
        graph::Page page;
        try {
            const std::optional<QString> ownAddress = self->tokens_ ? self->tokens_->account : std::nullopt;
            page = graph::events(outcome.value().data, ownAddress);
        } catch (const GraphError& error) {
            self->setProblem(error);
            done(gathered);
            return;
        }
        gathered += page.events;
        self->setProblem(std::nullopt);
        // A next link elsewhere than Graph's own https origin is not followed: it would see the token.
        if (!page.next || pagesRead + 1 >= maxPages || !graph::isOnGraphOrigin(self->config_, *page.next)) {
            done(gathered);
            return;
        }
        self->readPage(*page.next, token, pagesRead + 1, std::move(gathered), done, renewed);
    });
}

} // namespace app
