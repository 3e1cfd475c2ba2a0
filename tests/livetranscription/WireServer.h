#pragma once

#include "TestSupport.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QUrl>
#include <cstdint>
#include <vector>

namespace livetest {

// The scriptable speech-service stand-in (wire_server.py) on 127.0.0.1, private to one test.
class WireServer {
public:
    WireServer() = default;
    WireServer(const WireServer&) = delete;
    ~WireServer();
    // With a certificate and key it serves wss.
    bool start(QString* error, const QString& certificate = {}, const QString& key = {});

    int port() const { return port_; }
    QUrl url(const QString& pathAndQuery = QStringLiteral("/transcribe-websocket"),
             bool secure = false) const;

    QJsonObject command(const QJsonObject& request);
    void queue(const QJsonObject& config) { command({{"cmd", "queue"}, {"config", config}}); }
    void setDefault(const QJsonObject& config) { command({{"cmd", "default"}, {"config", config}}); }
    QJsonArray connections() { return command({{"cmd", "state"}}).value("connections").toArray(); }
    QJsonObject connection(int index);
    void send(int connection, const QString& text) {
        command({{"cmd", "send"}, {"conn", connection}, {"text", text}});
    }
    void drop(int connection) { command({{"cmd", "drop"}, {"conn", connection}}); }
    // Runs the event loop until the server has seen `count` connections (false after 10 s).
    bool waitForConnections(int count);
    // Runs the event loop until connection `index` has received `samples` samples.
    bool waitForSamples(int index, int samples);

private:
    QProcess process_;
    int port_ = 0;
};

// Test audio whose values count their own position: sample n is n mod 65536 (as 16 bits).
std::vector<std::int16_t> countingSamples(std::int64_t first, std::int64_t count);

// The runs [first value, length] of a connection's audio, as the server recorded them.
std::vector<std::pair<int, int>> runs(const QJsonObject& connection);

} // namespace livetest
