#include "RelayService.h"

#include "ZenthAccess/Base64URL.h"
#include "ZenthAccess/ZenthDeviceStore.h"

#include <QJsonDocument>
#include <csignal>
#include <gtest/gtest.h>

namespace remotetest {

// startStandIn yields the port, and 0 counts as failure.
bool RelayService::start(QString* error, int port) {
    QStringList arguments{QStringLiteral(VESKARA_TEST_SOURCE_DIR "/remote/relay_service.py")};
    if (port) arguments << QString::number(port);
    port_ = testsupport::startStandIn(process_, arguments, QStringLiteral("relay service"), error);
    return port_ != 0;
}

RelayService::~RelayService() {
    testsupport::endStandIn(process_);
}

// Waits for the process to end, at most 5 seconds. port_ keeps its value, so the old port can
// still be asked for.
void RelayService::kill() {
    process_.kill();
    process_.waitForFinished(5000);
}

// The compact form has no line breaks, which matters because a newline ends a request. Without an
// answer for 10 seconds the test is marked as failed and an empty object comes back.
QJsonObject RelayService::command(const QJsonObject& request) {
    process_.write(QJsonDocument(request).toJson(QJsonDocument::Compact) + "\n");
    process_.waitForBytesWritten(5000);
    // Output may arrive in pieces, so this waits for a whole line.
    while (!process_.canReadLine()) {
        if (!process_.waitForReadyRead(10000)) {
            ADD_FAILURE() << "relay service does not answer";
            return {};
        }
    }
    return QJsonDocument::fromJson(process_.readLine()).object();
}

// An index that does not exist yet gives an empty object, which lets callers poll for a connection
// before it is there.
QJsonObject RelayService::connection(int index) {
    const QJsonArray all = connections();
    return index < all.size() ? all.at(index).toObject() : QJsonObject();
}

bool RelayService::waitForConnections(int count) {
    return testsupport::processEventsUntil([&] { return connections().size() >= count; });
}

bool RelayService::waitForResponses(int index, int count) {
    return testsupport::processEventsUntil(
        [&] { return connection(index).value("responses").toArray().size() >= count; }, 20000);
}

SignedAccount::SignedAccount(RelayService& service) {
    credential = zenthaccess::Base64URL::encode(
                     QJsonDocument(QJsonObject{{"t", "tok"}, {"lid", "l1"}}).toJson(QJsonDocument::Compact)) +
                 QStringLiteral(".c2lnbmF0dXJl");
    auto store = std::make_shared<zenthaccess::MemoryZenthDeviceStore>();
    // The device gets its credential through remember below, so a call of this transport fails the
    // test.
    device = std::make_shared<zenthaccess::ZenthDevice>(
        store,
        [](const zenthaccess::HttpRequest&, zenthaccess::TransportCallback) { ADD_FAILURE() << "no registration"; },
        support::Clock::system(), true);
    device->remember(QStringLiteral("dev-1"), credential);
    service.command({{"cmd", "key"}, {"signPub", device->identity().signPub()}});
    service.command({{"cmd", "credential"}, {"value", credential}});
}

app::RequestPreparation SignedAccount::prepare() const {
    return app::RemoteMCP::prepare([c = credential] { return std::optional(c); }, device);
}

} // namespace remotetest
