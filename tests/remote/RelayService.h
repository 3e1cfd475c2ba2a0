#pragma once

#include "App/Sources/Remote/RemoteMCP.h"
#include "Support/Clock.h"
#include "TestSupport.h"
#include "ZenthAccess/ZenthDevice.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QUrl>

namespace remotetest {

// The relay stand-in (relay_service.py) on 127.0.0.1, private to one test.
class RelayService {
public:
    RelayService() = default;
    RelayService(const RelayService&) = delete;
    ~RelayService();
    // On a given port (0: any), so that a killed service can come back where it was.
    bool start(QString* error, int port = 0);
    // Ends the process at once (SIGKILL), as a crash would.
    void kill();

    int port() const { return port_; }
    QUrl base() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port_)); }

    QJsonObject command(const QJsonObject& request);
    QJsonObject state() { return command({{"cmd", "state"}}); }
    QJsonArray connections() { return state().value("connections").toArray(); }
    QJsonObject connection(int index);
    bool waitForConnections(int count);
    // Until connection `index` has sent `count` response frames.
    bool waitForResponses(int index, int count);

private:
    QProcess process_;
    int port_ = 0;
};

// A device that signs for `credential` without registering, its key known to the service.
struct SignedAccount {
    QString credential;
    std::shared_ptr<zenthaccess::ZenthDevice> device;
    explicit SignedAccount(RelayService& service);
    app::RequestPreparation prepare() const;
};

} // namespace remotetest
