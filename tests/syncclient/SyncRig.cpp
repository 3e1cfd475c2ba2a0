#include "SyncRig.h"

#include "Sync/SyncCrypto.h"

#include <QFile>
#include <QJsonDocument>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <gtest/gtest.h>

namespace synctest {

using namespace syncing;

// If the service does not start, port_ stays zero and transport_ is never made, so a test has to
// rule that out before it uses the rig.
SyncRig::SyncRig() {
    port_ = testsupport::startStandIn(
        process_, {QStringLiteral(VESKARA_TEST_SOURCE_DIR "/sync/sync_service.py"), caFile()},
        QStringLiteral("sync stand-in"), &error_);
    if (!port_) return;
    // Only this test's CA is added: the transfers are verified as in production.
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    auto cas = config.caCertificates();
    cas += QSslCertificate::fromPath(caFile());
    config.setCaCertificates(cas);
    QSslConfiguration::setDefaultConfiguration(config);
    transport_ = std::make_unique<zenthaccess::NetworkTransport>();
}

SyncRig::~SyncRig() {
    // The transport goes first, while the service it talks to is still running.
    transport_.reset();
    if (port_) testsupport::endStandIn(process_);
}

QUrl SyncRig::base() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port_));
}

QString SyncRig::token(const QString& lid) {
    return SyncCrypto::encode(QJsonDocument(QJsonObject{{"lid", lid}, {"t", "tok"}}).toJson(QJsonDocument::Compact)) +
           QStringLiteral(".sig");
}

std::shared_ptr<SyncClient> SyncRig::client(const QString& lid, std::shared_ptr<SyncSecretStore> secrets,
                                            const zenthaccess::DeviceIdentity& identity, const QString& library,
                                            support::Clock& clock, SyncClient::Send send) {
    // The lambdas hold copies of lid and identity, so the client may outlive the arguments.
    // Calling this again with the same secrets and identity plays a later launch of the same
    // device.
    return std::make_shared<SyncClient>([lid] { return std::optional<QString>(token(lid)); },
                                        [identity] { return identity; }, std::move(secrets), base(),
                                        send ? std::move(send) : sender(), QStringLiteral("node01"),
                                        QStringLiteral("app.test"), clock, library);
}

SyncClient::Send SyncRig::sender() {
    return SyncClient::blockingSend(transport_->sender(), transport_.get());
}

SyncRig::Device SyncRig::device(const QString& lid, const QString& library) {
    auto secrets = std::make_shared<MemorySyncSecretStore>();
    const auto identity = zenthaccess::DeviceIdentity::generate();
    return Device{secrets, client(lid, secrets, identity, library), identity};
}

QJsonObject SyncRig::peer(const QString& name, const QString& command, const QString& argument, const QString& lid) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("SYNC_TEST_CA"), caFile());
    env.insert(QStringLiteral("PYTHONPATH"), QStringLiteral(VESKARA_TEST_SOURCE_DIR "/sync"));
    process.setProcessEnvironment(env);
    // The state path depends on the name alone, not on lid: two peers in one rig need different
    // names even when their spaces differ.
    QStringList arguments{QStringLiteral(VESKARA_TEST_SOURCE_DIR "/sync/peer_device.py"), base().toString(),
                          token(lid), dir_.file(name + QStringLiteral(".json")), command};
    // A null string adds no argument, while an empty one that is not null is still passed on.
    if (!argument.isNull()) arguments << argument;
    process.start(testsupport::python(), arguments);
    // The peer calls a service whose client side may wait in this thread's event loop.
    testsupport::processEventsUntil([&] { return process.state() == QProcess::NotRunning; }, 60000);
    process.waitForFinished(60000);
    const QByteArray out = process.readAllStandardOutput();
    // This does not end the test: output that is no JSON object comes back as an empty object,
    // whose fields read as empty.
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(out).object();
}

QJsonObject SyncRig::control(const QByteArray& method, const QString& path, const QJsonObject& body) {
    zenthaccess::HttpRequest request;
    request.url = QUrl(base().toString() + QStringLiteral("_fake/") + path);
    request.method = method;
    request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    request.maxAnswerBytes = 256ll << 20;
    const auto outcome = SyncClient::blockingSend(transport_->sender(), transport_.get())(request);
    // A failed call looks like an empty answer, so log() then yields no entries and requests()
    // counts 0.
    if (!outcome.ok()) return {};
    return QJsonDocument::fromJson(outcome.value().data).object();
}

QJsonArray SyncRig::log() {
    return control("GET", QStringLiteral("log")).value("log").toArray();
}

void SyncRig::fail(const QString& method, const QString& path, int status, const QJsonObject& body, int times) {
    control("POST", QStringLiteral("fail"),
            QJsonObject{{"method", method}, {"path", path}, {"status", status}, {"body", body}, {"times", times}});
}

SyncDevice RigTest::listed(SyncClient& client, const QString& id) {
    for (const SyncDevice& device : client.devices())
        if (device.id == id) return device;
    ADD_FAILURE() << "not listed: " << id.toStdString();
    return {};
}

// The peer fetches its keys right after approval, while it is still a member. Without that, a
// later removal would leave it nothing to open old records with.
QString RigTest::approvePeer(SyncClient& by, const QString& name, const QString& lid) {
    const QJsonObject joined = rig.peer(name, "join", {}, lid);
    by.approve(listed(by, joined["deviceId"].toString()), joined["code"].toString());
    rig.peer(name, "keys", {}, lid);
    return joined["deviceId"].toString();
}

namespace {

QStringList openedRids(const QJsonObject& answer) {
    QStringList list;
    for (const QJsonValue& value : answer["opened"].toArray())
        list.append(value.toObject()["rid"].toString());
    return list;
}

} // namespace

QStringList RigTest::openedBy(const QString& name, const QString& lid) {
    return openedRids(rig.peer(name, "read", {}, lid));
}

QStringList RigTest::storedOpenedBy(const QString& name, const QString& lid) {
    return openedRids(rig.peer(name, "read-stored", {}, lid));
}

// Approvals leave the epoch at 1, so the first removal in a test makes epoch 2.
RigTest::Trio RigTest::trio(const QString& lid, const QString& peer) {
    Trio t{rig.device(lid), rig.device(lid), {}, {}};
    t.a.client->join("linux");
    t.peerId = approvePeer(*t.a.client, peer, lid);
    t.c.client->join("linux");
    t.cId = *t.c.client->deviceId();
    t.a.client->approve(listed(*t.a.client, t.cId), t.c.client->ownCode());
    EXPECT_EQ(t.c.client->loadKeys(), 1);
    return t;
}

// Counts over the whole log with an exact path match; tests therefore compare a count taken before
// a step with one taken after it.
int RigTest::requests(const QString& method, const QString& path) {
    int count = 0;
    for (const QJsonValue& entry : rig.log())
        count += entry.toObject()["method"] == method && entry.toObject()["path"] == path;
    return count;
}

} // namespace synctest
