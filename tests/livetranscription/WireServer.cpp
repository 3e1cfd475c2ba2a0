#include "WireServer.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

namespace livetest {

bool WireServer::start(QString* error, const QString& certificate, const QString& key) {
    QStringList arguments{QStringLiteral(VESKARA_TEST_SOURCE_DIR "/livetranscription/wire_server.py")};
    if (!certificate.isEmpty()) arguments << certificate << key;
    port_ = testsupport::startStandIn(process_, arguments, QStringLiteral("wire server"), error);
    return port_ != 0;
}

WireServer::~WireServer() {
    testsupport::endStandIn(process_);
}

QUrl WireServer::url(const QString& pathAndQuery, bool secure) const {
    return QUrl(
        QStringLiteral("%1://127.0.0.1:%2%3").arg(secure ? "wss" : "ws").arg(port_).arg(pathAndQuery));
}

QJsonObject WireServer::command(const QJsonObject& request) {
    process_.write(QJsonDocument(request).toJson(QJsonDocument::Compact) + "\n");
    process_.waitForBytesWritten(5000);
    while (!process_.canReadLine()) {
        if (!process_.waitForReadyRead(10000)) {
            ADD_FAILURE() << "wire server does not answer";
            return {};
        }
    }
    return QJsonDocument::fromJson(process_.readLine()).object();
}

QJsonObject WireServer::connection(int index) {
    const QJsonArray all = connections();
    return index < all.size() ? all.at(index).toObject() : QJsonObject();
}

bool WireServer::waitForConnections(int count) {
    return testsupport::processEventsUntil([&] { return connections().size() >= count; });
}

bool WireServer::waitForSamples(int index, int samples) {
    return testsupport::processEventsUntil(
        [&] { return connection(index).value("samples").toInt() >= samples; });
}

std::vector<std::int16_t> countingSamples(std::int64_t first, std::int64_t count) {
    std::vector<std::int16_t> samples(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i)
        samples[static_cast<std::size_t>(i)] =
            static_cast<std::int16_t>(static_cast<std::uint16_t>((first + i) & 0xFFFF));
    return samples;
}

std::vector<std::pair<int, int>> runs(const QJsonObject& connection) {
    std::vector<std::pair<int, int>> result;
    for (const QJsonValue& run : connection.value("runs").toArray())
        result.emplace_back(run.toArray().at(0).toInt(), run.toArray().at(1).toInt());
    return result;
}

} // namespace livetest
