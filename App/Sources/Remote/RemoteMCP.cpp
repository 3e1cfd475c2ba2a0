/*
 * Answers MCP messages relayed from web AI apps out of a read-only server that is limited to what
 * the user has shared. Changes to the settings go through save(), which replaces the scope in the
 * shared ScopeBox, signals, and then writes the file; the server gets its scope through a callback
 * into that box instead of a copy. The constructor builds server and relay but does not call
 * start(): update() must be called once for sharing that was stored as enabled. Calls about
 * clients and pair codes are answered later and report through clientsChanged and pairChanged.
 */
#include "RemoteMCP.h"

#include "MCPServer/MCPServer.h"
#include "Storage/Database/AppDatabase.h"
#include "ZenthAccess/ZenthDevice.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>

namespace app {

namespace {

QString remoteText(const char* text) {
    return QCoreApplication::translate("RemoteMCP", text);
}

// As the account's answers say it.
QString remoteTooLargeText() {
    return remoteText("Die Antwort des Servers war zu groß. Später noch einmal versuchen.");
}

// -32603 is JSON-RPC's internal error. The text is fixed, so the id is null whatever id the
// request carried.
const QByteArray noLibraryAnswer = QByteArrayLiteral(
    "{\"error\":{\"code\":-32603,\"message\":\"veskara kann die Datenbank gerade nicht lesen.\"},\"id\":null,"
    "\"jsonrpc\":\"2.0\"}");

} // namespace

RemoteMCP::RemoteMCP(const QString& databasePath, const QUrl& base, Services services, QObject* parent)
    : QObject(parent), fileURL_(mcpserver::MCPRemoteSettings::url(QFileInfo(databasePath).absolutePath())),
      base_(base), services_(std::move(services)),
      clock_(services_.clock ? *services_.clock : support::Clock::system()),
      scopeBox_(std::make_shared<ScopeBox>()) {
    settings_ = mcpserver::MCPRemoteSettings::load(fileURL_);
    // The box is filled before server and relay exist, so the first message already meets the
    // stored shares and not a default scope.
    scopeBox_->set(settings_.scope());
    try {
        // A refused library takes the same path as a failed open: server_ stays empty, and
        // messages get the fixed error.
        if (auto database = services_.readsLibrary ? storage::AppDatabase::openReadOnly(databasePath) : nullptr)
            server_ = std::make_shared<const mcpserver::MCPServer>(
                database, [box = scopeBox_] { return box->value(); },
                [clock = &clock_] { return clock->now(); });
    } catch (const std::exception&) {
        // No server for the life of the process: every relayed message gets the fixed error.
    }
    // The handler captures server_ by value and not this, so answering a message touches no member
    // of RemoteMCP. server_ must therefore be settled before this line: a later assignment would
    // not reach the relay.
    relay_ = std::make_unique<MCPRelay>(
        MCPRelay::relayURL(base_), services_.sockets, prepare(services_.credential, services_.device),
        [server = server_](const QByteArray& message) -> std::optional<QByteArray> {
            if (!server) return noLibraryAnswer;
            return server->handle(message);
        },
        clock_);
}

RemoteMCP::~RemoteMCP() {
    // A write still waiting for its retry is made now: an unshare must not come back after a quit.
    if (!saveRetry_) return;
    saveRetry_.reset();
    try {
        // Last attempt: an error is dropped, since no timer can follow any more.
        settings_.save(fileURL_);
    } catch (const support::Error&) {
    }
}

std::optional<QByteArray> RemoteMCP::handle(const QByteArray& message) const {
    if (!server_) return noLibraryAnswer;
    return server_->handle(message);
}

// The returned function holds its own copies of credential and device, so it may outlive the
// object that asked for it. The credential is called for each request and not once here, so a
// changed token counts from the next request on.
RequestPreparation RemoteMCP::prepare(std::function<std::optional<QString>()> credential,
                                      std::shared_ptr<zenthaccess::ZenthDevice> device) {
    return [credential = std::move(credential), device = std::move(device)](
               zenthaccess::HttpRequest request,
               std::function<void(std::optional<zenthaccess::HttpRequest>)> done) {
        const std::optional<QString> token = credential ? credential() : std::nullopt;
        if (!token || !device) return zenthaccess::post([done] { done(std::nullopt); });
        // Set before signing, so that the request handed to sign() already carries the header.
        request.setHeader("Authorization", (QStringLiteral("Token ") + *token).toUtf8());
        device->sign(request, *token, [done](zenthaccess::Outcome<zenthaccess::HttpRequest, zenthaccess::ZenthDeviceProblem> signed_) {
            if (!signed_.ok()) return done(std::nullopt);
            done(signed_.value());
        });
    };
}

void RemoteMCP::update() {
    if (settings_.enabled)
        relay_->start();
    else
        relay_->stop();
}

// The relay is switched after the new scope is in the box. The client list is fetched only when
// turning on; turning off leaves the last one in place.
void RemoteMCP::setEnabled(bool on) {
    settings_.enabled = on;
    save();
    update();
    if (on) loadClients();
}

void RemoteMCP::setSharedMeeting(bool shared, const QUuid& meetingId) {
    // Removing first keeps each id in the list at most once: sharing A again in [A, B] gives [B,
    // A], not a second A.
    settings_.meetingIds.removeAll(meetingId);
    if (shared) settings_.meetingIds.append(meetingId);
    save();
}

void RemoteMCP::setSharedTemplate(bool shared, const QUuid& templateId) {
    settings_.templateIds.removeAll(templateId);
    if (shared) settings_.templateIds.append(templateId);
    save();
}

// Both sets must hold everything that still exists, not just what changed: shares [A, B] with
// meetings {B, C} become [B]. The file is written and settingsChanged sent only if something was
// dropped.
void RemoteMCP::prune(const QSet<QUuid>& meetings, const QSet<QUuid>& templates) {
    const mcpserver::MCPRemoteSettings before = settings_;
    settings_.meetingIds.removeIf([&](const QUuid& id) { return !meetings.contains(id); });
    settings_.templateIds.removeIf([&](const QUuid& id) { return !templates.contains(id); });
    if (settings_ != before) save();
}

void RemoteMCP::save() {
    // The scope comes first, so an unshare holds for the server even while the file cannot be
    // written.
    scopeBox_->set(settings_.scope());
    emit settingsChanged();
    writeSettings();
}

// A failed write is shown and tried again, so that an unshare never comes back with the next start.
void RemoteMCP::writeSettings() {
    // Drops a retry still waiting, so that a save made in between does not leave two timers
    // running.
    saveRetry_.reset();
    std::optional<QString> problem;
    try {
        settings_.save(fileURL_);
    } catch (const support::Error& error) {
        problem = remoteText("Die Freigaben ließen sich nicht speichern: %1 Neuer Versuch in Kürze.")
                      .arg(error.description());
        saveRetry_ = clock_.schedule(std::chrono::seconds(saveRetrySeconds), this, [this] { writeSettings(); });
    }
    // Signals only a change: a second failure with the same text stays silent, and the first
    // success after it clears the problem and signals once.
    if (problem != saveProblem_) {
        saveProblem_ = problem;
        emit saveProblemChanged();
    }
}

MCPRemoteClients RemoteMCP::remoteClients() const {
    return MCPRemoteClients(base_, services_.send, prepare(services_.credential, services_.device));
}

void RemoteMCP::loadClients() {
    loadingClients_ = true;
    emit clientsChanged();
    // The answer may come after this object is gone; the QPointer is then null and the answer is
    // dropped. On failure the previous list stays and only the problem text changes.
    QPointer<RemoteMCP> self(this);
    remoteClients().list([self](zenthaccess::Outcome<QList<MCPRemoteClient>, MCPRemoteClientsFailure> outcome) {
        if (!self) return;
        if (outcome.ok()) {
            self->clients_ = outcome.value();
            self->clientsProblem_.reset();
        } else if (outcome.problem().kind == MCPRemoteClientsFailure::Kind::tooLarge) {
            self->clientsProblem_ = remoteTooLargeText();
        } else {
            self->clientsProblem_ = remoteText("Die Liste der verbundenen KI-Apps ist gerade nicht abrufbar.");
        }
        self->loadingClients_ = false;
        emit self->clientsChanged();
    });
}

// A failed request leaves an earlier code in pairCode_, so it can still be shown until it expires.
void RemoteMCP::newPairCode() {
    pairing_ = true;
    emit pairChanged();
    QPointer<RemoteMCP> self(this);
    remoteClients().pair([self](zenthaccess::Outcome<MCPPairCode, MCPRemoteClientsFailure> outcome) {
        if (!self) return;
        if (outcome.ok()) {
            self->pairCode_ = outcome.value();
            self->pairProblem_.reset();
        } else if (outcome.problem().kind == MCPRemoteClientsFailure::Kind::tooLarge) {
            self->pairProblem_ = remoteTooLargeText();
        } else {
            self->pairProblem_ =
                remoteText("Gerade kein Code möglich. Prüfe die Internetverbindung und versuch es noch einmal.");
        }
        self->pairing_ = false;
        emit self->pairChanged();
    });
}

void RemoteMCP::disconnect(const MCPRemoteClient& client) {
    QPointer<RemoteMCP> self(this);
    // The client is captured as a copy: the reference may point into clients_, which can be
    // replaced before the answer comes, and the name is needed for the problem text. The entry
    // goes only once the service has confirmed.
    remoteClients().revoke(client.id, [self, client](zenthaccess::Outcome<zenthaccess::Done, MCPRemoteClientsFailure> outcome) {
        if (!self) return;
        if (outcome.ok()) {
            self->clients_.removeIf([&](const MCPRemoteClient& c) { return c.id == client.id; });
            self->clientsProblem_.reset();
        } else {
            self->clientsProblem_ =
                client.name + remoteText(" ließ sich gerade nicht trennen. Versuch es gleich noch einmal.");
        }
        emit self->clientsChanged();
    });
}

// A code that expires exactly now is already invalid. Expiry itself sends no signal and pairCode()
// keeps returning the old code, so ask here before showing one.
std::optional<MCPPairCode> RemoteMCP::validPairCode() const {
    if (pairCode_ && pairCode_->expiresAt > clock_.now()) return pairCode_;
    return std::nullopt;
}

void RemoteMCP::copyAddress() {
    // The clipboard needs a QGuiApplication; under a plain QCoreApplication nothing happens.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    if (auto* clipboard = QGuiApplication::clipboard()) {
        clipboard->clear();
        clipboard->setText(remoteAddress().toString(QUrl::FullyEncoded));
    }
}

} // namespace app
