#pragma once

#include "MCPRelay.h"
#include "MCPRemoteClients.h"
#include "MCPServer/MCPScope.h"

#include <QObject>
#include <QSet>
#include <QUrl>
#include <QUuid>
#include <QVariantList>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace mcpserver {
class MCPServer;
}
namespace zenthaccess {
class ZenthDevice;
}

namespace app {

// The application's one object for sharing the library with web AI applications: the stored
// remote-access settings ("mcp-remote.json" beside the library), the relay kept running while
// sharing is on, a read-only MCP server that sees only what is shared, and the calls about
// connected clients and pair codes. Lives on the application thread for the life of the process.
class RemoteMCP : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool enabled READ enabled NOTIFY settingsChanged)
    Q_PROPERTY(bool loadingClients READ loadingClients NOTIFY clientsChanged)
    Q_PROPERTY(QString clientsProblem READ clientsProblemText NOTIFY clientsChanged)
    Q_PROPERTY(bool pairing READ pairing NOTIFY pairChanged)
    Q_PROPERTY(QString pairProblem READ pairProblemText NOTIFY pairChanged)
    Q_PROPERTY(QString saveProblem READ saveProblemText NOTIFY saveProblemChanged)
public:
    // Hands the current share scope to the server, from any thread.
    class ScopeBox {
    public:
        mcpserver::MCPScope value() const {
            std::lock_guard lock(mutex_);
            return value_;
        }
        void set(mcpserver::MCPScope scope) {
            std::lock_guard lock(mutex_);
            value_ = std::move(scope);
        }

    private:
        mutable std::mutex mutex_;
        mcpserver::MCPScope value_;
    };

    // What the model reaches outside: the account's credential (read fresh at every request), the
    // device that signs, the sockets and HTTP of the maker's service, and the clock.
    struct Services {
        std::function<std::optional<QString>()> credential;
        std::shared_ptr<zenthaccess::ZenthDevice> device;
        std::shared_ptr<const livetranscription::TranscriptionSocketFactory> sockets;
        zenthaccess::SendFunction send;
        support::Clock* clock = nullptr;
        // False when the application refused the library (damaged, of a newer version): nothing
        // of it is read for others either.
        bool readsLibrary = true;
    };

    RemoteMCP(const QString& databasePath, const QUrl& base, Services services, QObject* parent = nullptr);
    ~RemoteMCP() override;

    // Starts the relay while sharing is on, else stops it.
    Q_INVOKABLE void update();
    Q_INVOKABLE void setEnabled(bool on);
    void setSharedMeeting(bool shared, const QUuid& meetingId);
    void setSharedTemplate(bool shared, const QUuid& templateId);
    // Drops shares of meetings and templates that no longer exist.
    void prune(const QSet<QUuid>& meetings, const QSet<QUuid>& templates);

    Q_INVOKABLE void loadClients();
    Q_INVOKABLE void newPairCode();
    void disconnect(const MCPRemoteClient& client);
    // The pair code while it has not expired.
    std::optional<MCPPairCode> validPairCode() const;
    // The remote address on the clipboard.
    Q_INVOKABLE void copyAddress();
    QUrl remoteAddress() const { return MCPRelay::remoteURL(base_); }

    const mcpserver::MCPRemoteSettings& settings() const { return settings_; }
    bool enabled() const { return settings_.enabled; }
    const QList<MCPRemoteClient>& clients() const { return clients_; }
    const std::optional<QString>& clientsProblem() const { return clientsProblem_; }
    bool loadingClients() const { return loadingClients_; }
    const std::optional<MCPPairCode>& pairCode() const { return pairCode_; }
    const std::optional<QString>& pairProblem() const { return pairProblem_; }
    bool pairing() const { return pairing_; }
    // Set while the settings file could not be written; a new try follows on its own.
    const std::optional<QString>& saveProblem() const { return saveProblem_; }
    MCPRelay& relay() const { return *relay_; }
    const QString& fileURL() const { return fileURL_; }
    mcpserver::MCPScope scope() const { return scopeBox_->value(); }

    // The answer to one relayed MCP message: the server's, or a fixed error without a library.
    std::optional<QByteArray> handle(const QByteArray& message) const;
    // Adds "Authorization: Token <credential>" and the device signature; fails without a
    // credential or a signature.
    static RequestPreparation prepare(std::function<std::optional<QString>()> credential,
                                      std::shared_ptr<zenthaccess::ZenthDevice> device);

    static constexpr int saveRetrySeconds = 10;

signals:
    void settingsChanged();
    void clientsChanged();
    void pairChanged();
    void saveProblemChanged();

private:
    QString clientsProblemText() const { return clientsProblem_.value_or(QString()); }
    QString pairProblemText() const { return pairProblem_.value_or(QString()); }
    QString saveProblemText() const { return saveProblem_.value_or(QString()); }
    MCPRemoteClients remoteClients() const;
    void save();
    void writeSettings();

    mcpserver::MCPRemoteSettings settings_;
    QList<MCPRemoteClient> clients_;
    std::optional<QString> clientsProblem_;
    bool loadingClients_ = false;
    std::optional<MCPPairCode> pairCode_;
    std::optional<QString> pairProblem_;
    bool pairing_ = false;
    std::optional<QString> saveProblem_;

    QString fileURL_;
    QUrl base_;
    Services services_;
    support::Clock& clock_;
    std::shared_ptr<ScopeBox> scopeBox_;
    std::shared_ptr<const mcpserver::MCPServer> server_;
    std::unique_ptr<MCPRelay> relay_;
    std::unique_ptr<support::TimerHandle> saveRetry_;
};

} // namespace app
