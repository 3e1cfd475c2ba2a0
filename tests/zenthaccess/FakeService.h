#pragma once

#include "Support/Clock.h"
#include "ZenthAccess/HttpTransport.h"
#include "ZenthAccess/ZenthDevice.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QUrl>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace testsupport {

// The account service's stand-in (fake_service.py) on 127.0.0.1, private to this test process.
// It checks signature headers with Python's `cryptography`; every logged request carries "sig":
// "valid", "invalid", "absent" or "nokey".
class FakeService {
public:
    bool start(QString* error);
    ~FakeService();

    QUrl root() const; // http://127.0.0.1:<port>
    QUrl base() const; // root + "/api" (a base with a path)

    void reset();
    // Answers for a method and route ("account/verify"); each is {"status", "json" | "raw", "hold"}.
    // They are used in turn, the last one for every later request.
    void script(const QString& method, const QString& route, const QJsonArray& responses);
    void setKey(const QString& signPub);
    QJsonArray log();
    // Routes without a script behave like the account service itself (fake_service.py, Accounts).
    // Options: "refused" (addresses not admitted), "appleEmail" (the Apple sign-in's account),
    // "noNewAccounts" (a sign-in of an unknown address finds no account).
    void enableAccounts(const QJsonObject& options = {});
    // The last mail sent to the address: {"code", "link", "tries", "used"}; empty when none.
    QJsonObject mail(const QString& email);
    int held();
    void release();

private:
    QJsonObject control(const QByteArray& method, const QString& path, const QJsonObject& body = {});
    QProcess process_;
    int port_ = 0;
    QNetworkAccessManager manager_;
};

// Answer helpers for script().
QJsonObject answer(int status, const QJsonObject& json = {});
QJsonObject rawAnswer(int status, const QString& text);
QJsonObject heldAnswer(int status, const QJsonObject& json = {});
// An answer sent after `seconds`, without a release.
QJsonObject delayedAnswer(int status, const QJsonObject& json, double seconds);

// An account token with the payload {"t": "tok", "lid": lid} (no lid member when empty).
QString token(const QString& lid);

// Waits on the event loop for a reply.
template <typename T>
std::optional<T> await(const std::function<void(std::function<void(T)>)>& call, int timeoutMs = 60000);

// A test with the fake service, a manual clock and a transport on it.
class FakeServiceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;

    static FakeService* service;
    support::ManualClock clock;
    std::unique_ptr<zenthaccess::NetworkTransport> transport;
    std::shared_ptr<zenthaccess::MemoryZenthDeviceStore> store;
    std::shared_ptr<zenthaccess::ZenthDevice> device;
};

} // namespace testsupport

#include "TestSupport.h"

template <typename T>
std::optional<T> testsupport::await(const std::function<void(std::function<void(T)>)>& call, int timeoutMs) {
    std::optional<T> result;
    call([&result](T value) { result.emplace(std::move(value)); });
    processEventsUntil([&] { return result.has_value(); }, timeoutMs);
    return result;
}
