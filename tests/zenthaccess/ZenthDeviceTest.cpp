#include "ZenthAccess/ZenthDevice.h"

#include "FakeService.h"
#include "ZenthAccess/Base64URL.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

using namespace zenthaccess;
using testsupport::answer;
using testsupport::await;
using testsupport::token;

using DevicesOutcome = Outcome<QList<ZenthDeviceInfo>, ZenthDeviceProblem>;
using HeadersOutcome = Outcome<HeaderList, ZenthDeviceProblem>;

QJsonObject deviceEntry(const QString& id, const QString& name) {
    return {{"id", id}, {"name", name}, {"platform", "linux"}, {"kind", "desktop"}, {"lastSeen", 1.7e12}};
}

QByteArray header(const HeaderList& headers, const QByteArray& name) {
    for (const auto& [key, value] : headers) {
        if (key == name) return value;
    }
    return {};
}

class ZenthDeviceTest : public testsupport::FakeServiceTest {
protected:
    HttpRequest relayRequest(const QString& path = "/v1/llm/chat") {
        HttpRequest request;
        request.url = QUrl(service->root().toString() + path);
        request.method = "POST";
        request.body = R"({"messages":[]})";
        return request;
    }

    std::optional<HeadersOutcome> proxyHeaders(const QString& credential) {
        return await<HeadersOutcome>(
            [&](auto done) { device->proxyHeaders(credential, relayRequest(), done); });
    }

    QJsonArray routed(const QString& route) {
        QJsonArray result;
        for (const QJsonValue& entry : service->log()) {
            if (entry[QLatin1String("route")].toString() == route) result.append(entry);
        }
        return result;
    }
};

TEST_F(ZenthDeviceTest, IdentityIsCreatedOnceAndSurvivesANewDeviceObject) {
    const QString pub = device->identity().signPub();
    const auto stored = store->value("device.signKey");
    ASSERT_TRUE(stored);
    EXPECT_EQ(Base64URL::decode(*stored)->size(), 32);
    ZenthDevice again(store, transport->sender(), clock);
    EXPECT_EQ(again.identity().signPub(), pub);
}

TEST_F(ZenthDeviceTest, UnreadableStoredKeyIsReplaced) {
    for (const QString& bad : {QStringLiteral("***"), Base64URL::encode(QByteArray(16, 'k'))}) {
        auto badStore =
            std::make_shared<MemoryZenthDeviceStore>(QMap<QString, QString>{{"device.signKey", bad}});
        ZenthDevice fresh(badStore, transport->sender(), clock);
        const QString pub = fresh.identity().signPub();
        EXPECT_NE(badStore->value("device.signKey"), bad);
        EXPECT_EQ(Base64URL::decode(*badStore->value("device.signKey"))->size(), 32);
        EXPECT_EQ(ZenthDevice(badStore, transport->sender(), clock).identity().signPub(), pub);
    }
}

TEST_F(ZenthDeviceTest, NameIsTrimmedCutAndRemovedWhenBlank) {
    device->setName(QString(70, 'n'));
    EXPECT_EQ(store->value("device.name"), QString(64, 'n'));
    device->setName("  Büro-Laptop \n");
    EXPECT_EQ(device->name(), "Büro-Laptop");
    device->setName("   ");
    EXPECT_EQ(store->value("device.name"), std::nullopt);
    EXPECT_EQ(device->name(), DeviceIdentity::defaultName());
    // 64 characters as the user sees them: an emoji or an accent is never cut in half.
    const QString laptop = QStringLiteral("\U0001F4BB");
    device->setName("a" + laptop.repeated(70));
    EXPECT_EQ(device->name(), "a" + laptop.repeated(63));
    const QString accented = QStringLiteral("e\u0301");
    device->setName(accented.repeated(70));
    EXPECT_EQ(device->name(), accented.repeated(64));
}

TEST_F(ZenthDeviceTest, DeviceIdsAreKeptPerCredentialIdentifier) {
    device->remember("dev-1", token("acct-1"));
    EXPECT_EQ(store->value("device.id.acct-1"), "dev-1");
    EXPECT_EQ(device->deviceId(token("acct-1") + "x"), "dev-1"); // same identifier, other token
    device->remember("dev-2", token(""));
    EXPECT_EQ(device->deviceId(token("")), std::nullopt);
    EXPECT_EQ(store->values().size(), 1);
    device->forget(token("acct-1"));
    EXPECT_EQ(device->deviceId(token("acct-1")), std::nullopt);
}

TEST_F(ZenthDeviceTest, StoredIdSignsWithoutTrafficOverAnEmptyBody) {
    device->remember("dev-9", token("acct-1"));
    const auto headers = proxyHeaders(token("acct-1"));
    ASSERT_TRUE(headers && headers->ok());
    EXPECT_EQ(headers->value().size(), 3);
    EXPECT_EQ(header(headers->value(), "x-device"), "dev-9");
    EXPECT_TRUE(service->log().isEmpty());

    // The service's own check: the signature covers an empty body although the request has one.
    HttpRequest request = relayRequest();
    request.setHeaders(headers->value());
    service->setKey(device->identity().signPub());
    service->script("POST", "v1/llm/chat", {answer(200)});
    const auto sent = await<TransportOutcome>([&](auto done) { transport->send(request, done); });
    ASSERT_TRUE(sent && sent->ok());
    EXPECT_EQ(service->log()[0][QLatin1String("sig")].toString(), "valid");
}

TEST_F(ZenthDeviceTest, ConcurrentCallsShareOneRegistrationPerCredential) {
    service->script("POST", "device/activate", {QJsonObject{{"register", true}}});
    QList<HeadersOutcome> first, second;
    for (int i = 0; i < 10; ++i)
        device->proxyHeaders(token("acct-1"), relayRequest(), [&](HeadersOutcome o) { first.append(o); });
    device->proxyHeaders(token("acct-2"), relayRequest(), [&](HeadersOutcome o) { second.append(o); });
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return first.size() == 10 && second.size() == 1; }));
    for (const auto& o : first) {
        ASSERT_TRUE(o.ok());
        EXPECT_EQ(header(o.value(), "x-device"), "dev-acct-1");
    }
    ASSERT_TRUE(second[0].ok());
    EXPECT_EQ(header(second[0].value(), "x-device"), "dev-acct-2");

    const QJsonArray registrations = routed("device/activate");
    ASSERT_EQ(registrations.size(), 2);
    for (const QJsonValue& r : registrations) {
        // At the request's origin, body-signed, no device id, no Authorization.
        EXPECT_EQ(r[QLatin1String("path")].toString(), "/device/activate");
        EXPECT_EQ(r[QLatin1String("sig")].toString(), "valid");
        EXPECT_FALSE(r[QLatin1String("headers")].toObject().contains("x-device"));
        EXPECT_FALSE(r[QLatin1String("headers")].toObject().contains("authorization"));
    }
    QStringList keys;
    for (const QJsonValue& r : registrations)
        keys.append(QJsonDocument::fromJson(r[QLatin1String("body")].toString().toUtf8())["key"].toString());
    keys.sort();
    EXPECT_EQ(keys, QStringList({token("acct-1"), token("acct-2")}));
    const QJsonObject body =
        QJsonDocument::fromJson(registrations[0][QLatin1String("body")].toString().toUtf8()).object();
    EXPECT_EQ(body["device"].toObject()["platform"].toString(), "linux");
    EXPECT_EQ(registrations[0][QLatin1String("body")].toString().indexOf("\"device\""), 1); // sorted keys
    EXPECT_EQ(store->value("device.id.acct-1"), "dev-acct-1");
    EXPECT_EQ(store->value("device.id.acct-2"), "dev-acct-2");
}

TEST_F(ZenthDeviceTest, RegistrationAnswersThatCannotBeUsed) {
    struct Case {
        QJsonObject answer;
        ZenthDeviceProblem problem;
    };
    const Case cases[] = {
        {answer(200, {{"key", token("acct-1")}}), ZenthDeviceProblem::unavailable},
        {answer(200, {{"key", token("")}, {"deviceId", "d"}}), ZenthDeviceProblem::unavailable},
        {answer(401, {{"error", "bad_timestamp"}}), ZenthDeviceProblem::clock},
        {testsupport::rawAnswer(500, ""), ZenthDeviceProblem::unavailable},
    };
    for (const Case& c : cases) {
        service->script("POST", "device/activate", {c.answer});
        const auto headers = proxyHeaders(token("acct-1"));
        ASSERT_TRUE(headers);
        ASSERT_FALSE(headers->ok());
        EXPECT_EQ(headers->problem(), c.problem);
        EXPECT_EQ(device->deviceId(token("acct-1")), std::nullopt);
    }
}

TEST_F(ZenthDeviceTest, ActivateStoresTheNameFirstAndReturnsTheList) {
    service->script("POST", "device/activate",
                    {answer(200, {{"key", token("acct-3")},
                                  {"deviceId", "dev-3"},
                                  {"devices", QJsonArray{deviceEntry("dev-3", "Laptop")}}})});
    const auto activation = await<Outcome<ZenthActivation, ZenthDeviceProblem>>([&](auto done) {
        device->activate(token("acct-3"), QStringLiteral("Laptop"), service->base(), done);
    });
    ASSERT_TRUE(activation && activation->ok());
    EXPECT_EQ(activation->value().deviceId, "dev-3");
    ASSERT_EQ(activation->value().devices.size(), 1);
    EXPECT_EQ(activation->value().devices[0].name, "Laptop");
    const QJsonArray log = service->log();
    EXPECT_EQ(log[0][QLatin1String("path")].toString(), "/api/device/activate");
    const QJsonObject body =
        QJsonDocument::fromJson(log[0][QLatin1String("body")].toString().toUtf8()).object();
    EXPECT_EQ(body["device"].toObject()["name"].toString(), "Laptop");
}

TEST_F(ZenthDeviceTest, DeviceListCallsSignOnlyWithAStoredIdAndNeverRegister) {
    const QJsonObject list{
        {"devices", QJsonArray{deviceEntry("dev-1", "Mine"), deviceEntry("dev-2", "Other")}}};
    service->script("GET", "account/devices", {answer(200, list)});
    const auto unsignedList =
        await<DevicesOutcome>([&](auto done) { device->devices(token("acct-1"), service->base(), done); });
    ASSERT_TRUE(unsignedList && unsignedList->ok());
    EXPECT_EQ(unsignedList->value().size(), 2);
    QJsonArray log = service->log();
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(log[0][QLatin1String("sig")].toString(), "absent");
    EXPECT_EQ(log[0][QLatin1String("headers")][QLatin1String("authorization")].toString(),
              "Bearer " + token("acct-1"));

    device->remember("dev-1", token("acct-1"));
    device->setName("Mine");
    service->setKey(device->identity().signPub());
    service->script("PATCH", "account/devices/dev-2", {answer(200, list)});
    service->script("PATCH", "account/devices/dev-1", {answer(500)});
    service->script("DELETE", "account/devices/dev-1", {answer(200, {{"devices", QJsonArray{}}})});

    const auto renamedOther = await<DevicesOutcome>(
        [&](auto done) { device->rename("dev-2", "  Neu  ", token("acct-1"), service->base(), done); });
    ASSERT_TRUE(renamedOther && renamedOther->ok());
    EXPECT_EQ(device->name(), "Mine");
    const auto renamedMine = await<DevicesOutcome>(
        [&](auto done) { device->rename("dev-1", "Arbeit", token("acct-1"), service->base(), done); });
    ASSERT_TRUE(renamedMine && !renamedMine->ok());
    EXPECT_EQ(device->name(), "Arbeit"); // changed although the call failed
    const auto removed = await<DevicesOutcome>(
        [&](auto done) { device->remove("dev-1", token("acct-1"), service->base(), done); });
    ASSERT_TRUE(removed && removed->ok());
    EXPECT_EQ(device->deviceId(token("acct-1")), std::nullopt);

    log = service->log();
    ASSERT_EQ(log.size(), 4);
    for (int i = 1; i < 4; ++i) {
        EXPECT_EQ(log[i][QLatin1String("sig")].toString(), "valid");
        EXPECT_EQ(log[i][QLatin1String("headers")][QLatin1String("x-device")].toString(), "dev-1");
    }
    EXPECT_EQ(log[1][QLatin1String("body")].toString(), R"({"name":"Neu"})");
}

TEST_F(ZenthDeviceTest, DeviceListAnswersAreAllOrNothing) {
    QJsonObject missingKind = deviceEntry("d", "n");
    missingKind.remove("kind");
    const std::pair<QByteArray, int> cases[] = {
        {QJsonDocument(QJsonObject{{"devices", QJsonArray{deviceEntry("a", "A"), missingKind}}}).toJson(), 0},
        {QJsonDocument(QJsonObject{{"devices", QJsonArray{deviceEntry("a", "A")}}}).toJson(), 1},
        {"not json", 0},
        {"{}", 0},
    };
    for (const auto& [data, count] : cases)
        EXPECT_EQ(ZenthDevice::devices(data).size(), count) << data.toStdString();
    QJsonObject withCurrent = deviceEntry("a", "A");
    withCurrent.insert("current", true);
    const auto info = ZenthDeviceInfo::fromJson(withCurrent);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->current, true);
    EXPECT_EQ(info->lastSeenDate(), QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC));
    EXPECT_EQ(ZenthDeviceInfo::fromJson(info->toJson()), info);
}

TEST_F(ZenthDeviceTest, UnknownDeviceOnlyFor401WithThatError) {
    EXPECT_TRUE(isUnknownDevice(401, R"({"error":"unknown_device"})"));
    EXPECT_FALSE(isUnknownDevice(401, R"({"error":"bad_timestamp"})"));
    EXPECT_FALSE(isUnknownDevice(401, "unknown_device"));
    EXPECT_FALSE(isUnknownDevice(403, R"({"error":"unknown_device"})"));
}

TEST_F(ZenthDeviceTest, OriginIsHttpsHostAndPort) {
    EXPECT_EQ(ZenthDevice::origin(QUrl("wss://relay.example:8443/v1/stt/live?x=1")),
              QUrl("https://relay.example:8443"));
    EXPECT_EQ(ZenthDevice::origin(QUrl("http://relay.example/v1/x")), QUrl("https://relay.example"));
    EXPECT_EQ(ZenthDevice::origin(QUrl("ws://127.0.0.1:81/v1/x"), true), QUrl("http://127.0.0.1:81"));
}

TEST_F(ZenthDeviceTest, SignTagsRelayRequestsBeforeSigning) {
    device->remember("dev-5", token("acct-5"));
    const auto signedRequest = await<Outcome<HttpRequest, ZenthDeviceProblem>>([&](auto done) {
        device->sign(relayRequest("/v1/stt/live"), token("acct-5"), done, ProxyUsage::Feature::summary);
    });
    ASSERT_TRUE(signedRequest && signedRequest->ok());
    EXPECT_EQ(signedRequest->value().header("x-feature"), "summary");
    EXPECT_EQ(signedRequest->value().header("x-app"), "veskara");
    EXPECT_EQ(signedRequest->value().header("x-device"), "dev-5");
}

} // namespace
