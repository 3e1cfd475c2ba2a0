#pragma once

#include "FakeService.h"
#include "KeltoUI/Account/ZenthState.h"
#include "Platform/LibsecretBackend.h"
#include "SessionServices.h"
#include "Storage/Database/KeltoIDs.h"
#include "Storage/Keychain/Keychain.h"
#include "ZenthAccess/HalvorexAccountService.h"

#include <QSettings>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace testsupport {

// A state's reply: empty until it came, then the problem text or nothing.
using Answer = std::optional<std::optional<QString>>;
// The reply of a call that succeeded.
inline const Answer succeeded{std::in_place};

// The account session over real parts: the desktop's Secret Service on a private bus, the
// account service's stand-in on 127.0.0.1 acting as the service (FakeService::enableAccounts),
// and a manual clock. The configuration folder is private to the test program, so that a test can
// look through every settings file.
class AccountTest : public SecretServiceTest {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // The family keychain store on the Secret Service, as a fresh process would open it.
    static storage::KeychainStore familyStore();
    // A device of its own (its key in the family store unless `store` is given).
    std::shared_ptr<zenthaccess::ZenthDevice>
    makeDevice(std::shared_ptr<zenthaccess::ZenthDeviceStore> store = nullptr);
    std::shared_ptr<zenthaccess::HalvorexAccountService>
    makeService(const std::shared_ptr<zenthaccess::ZenthDevice>& device);
    // A state over the family store, this test's device and service, and the shared defaults.
    std::unique_ptr<keltoui::ZenthState> makeState(storage::KeychainStore keychain = familyStore());
    // Waits until the state has loaded its stored session.
    static void ready(keltoui::ZenthState& state);

    Answer requestCode(keltoui::ZenthState& state, const QString& email);
    Answer signIn(keltoui::ZenthState& state, const QString& email, const QString& code);
    // Requests and enters the code: a signed-in state.
    void signInByCode(keltoui::ZenthState& state, const QString& email);
    // A link mailed to `email` on the request of another device (not this state's).
    QUrl linkRequestedElsewhere(const QString& email);
    // Routes the service received so far, in order, as "METHOD route".
    QStringList routes();
    // Every file under the private configuration folder whose bytes contain `text`.
    static QStringList configFilesContaining(const QString& text);

    static FakeService* fake;
    static TempDir* config;
    support::ManualClock clock;
    std::unique_ptr<zenthaccess::NetworkTransport> transport;
    std::shared_ptr<zenthaccess::ZenthDevice> device;
    std::shared_ptr<zenthaccess::HalvorexAccountService> service;
    QList<QUrl> opened; // what states of this test asked the browser to open
};

} // namespace testsupport
