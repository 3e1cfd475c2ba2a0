/*
 * Checks how a device keeps its signing key in the keychain, in three situations: a working Secret
 * Service, none at all, and one that fails for a while. The first uses the real backend and looks
 * at the stored items from outside; the last uses a scripted backend that can be told to fail. The
 * common rule is that a device either signs with the stored key or reports a signing problem. It
 * must not replace a key it could not read.
 */
#include "FakeService.h"
#include "Platform/LibsecretBackend.h"
#include "SessionServices.h"
#include "Storage/Database/KeltoIDs.h"
#include "Storage/Keychain/Keychain.h"
#include "ZenthAccess/Base64URL.h"
#include "ZenthAccess/HalvorexAccountService.h"
#include "ZenthAccess/ZenthAccessError.h"
#include "storage/ScriptedSecretBackend.h"

#include <gtest/gtest.h>

namespace {

using namespace zenthaccess;
using testsupport::answer;
using testsupport::await;
using testsupport::token;
using Call = testsupport::ScriptedSecretBackend::Call;

// Every call builds its own keychain and backend, so two stores from here share nothing in memory.
// What the second one finds must have come from the Secret Service, which is how the test imitates
// a restart.
std::shared_ptr<KeychainZenthDeviceStore> keychainStore() {
    auto keychain = std::make_shared<storage::Keychain>(std::make_shared<platform::LibsecretBackend>());
    return std::make_shared<KeychainZenthDeviceStore>(
        storage::KeychainStore(QString(storage::KeltoIDs::shared), keychain));
}

// The device's items in the desktop's Secret Service, looked at with secret-tool.
class DeviceKeychainTest : public testsupport::SecretServiceTest {
protected:
    // Declared before transport because members are initialised in order of declaration and
    // transport is constructed from the clock.
    support::ManualClock clock;
    NetworkTransport transport{clock};
};

TEST_F(DeviceKeychainTest, SigningKeyIsKeptInTheFamilyServiceAndFoundAgain) {
    ZenthDevice first(keychainStore(), transport.sender(), clock);
    const QString pub = first.identity().signPub();
    const auto items = testsupport::keyringItems(
        {{"service", QString(storage::KeltoIDs::shared)}, {"account", "device.signKey"}});
    ASSERT_EQ(items.size(), 1);
    // The item holds the raw secret key as base64url text. Decoding it and deriving the public key
    // again shows that it is the key in use, not merely an item with the right name.
    const auto raw = Base64URL::decode(QString::fromUtf8(items[0].secret));
    ASSERT_TRUE(raw);
    EXPECT_EQ(DeviceIdentity::fromRaw(*raw)->signPub(), pub);

    ZenthDevice second(keychainStore(), transport.sender(), clock);
    EXPECT_EQ(second.identity().signPub(), pub);

    // The device ID is filed under the account ID taken from the token, so "acct-1" appears in the
    // item's name and different accounts get separate entries.
    second.remember("dev-1", token("acct-1"));
    EXPECT_EQ(testsupport::keyringItems({{"account", "device.id.acct-1"}}).size(), 1);
}

// Without a Secret Service no key can be kept: the device refuses to sign instead of making a key
// that the next start would not find, and nothing unsigned goes out.
class DeviceWithoutKeychainTest : public testsupport::SessionBusTest {
protected:
    void SetUp() override {
        SessionBusTest::SetUp();
        // A skip in the base class only ends the base class's SetUp. Without this return the
        // service would still be started for a skipped test.
        if (IsSkipped()) return;
        QString error;
        ASSERT_TRUE(service.start(&error)) << error.toStdString();
        device = std::make_shared<ZenthDevice>(keychainStore(), transport.sender(), clock, true);
    }

    support::ManualClock clock;
    NetworkTransport transport{clock};
    testsupport::FakeService service;
    std::shared_ptr<ZenthDevice> device;
};

TEST_F(DeviceWithoutKeychainTest, NoKeyIsMadeAndCallsFailAsSigningProblemsWithoutTraffic) {
    // Asked twice, so that a key made and kept in memory during the first failure would be noticed
    // in the second round.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            device->identity();
            ADD_FAILURE() << "identity without a keychain";
        } catch (const ZenthAccessError& error) {
            EXPECT_TRUE(error.description().contains("Schlüsselbund"));
        }
    }

    // The service is given answers for these routes, so a failure below has to come from the
    // device and not from an unprepared service.
    service.script("POST", "account/verify", {answer(200, {{"token", token("acct-1")}})});
    service.script("POST", "account/logout", {answer(200)});
    service.script("POST", "device/activate", {QJsonObject{{"register", true}}});
    const HalvorexAccountService account(device, service.base(), "de", "veskara", transport.sender(),
                                         transport.uploader());
    const auto signIn =
        await<Outcome<AccountSession, AccountProblem>>([&](auto done) { account.signIn("a@b", "1", done); });
    // An empty optional means the callback did not come before the timeout, which is a different
    // failure from a reported problem.
    ASSERT_TRUE(signIn);
    EXPECT_TRUE(signIn->problem() == AccountProblem(AccountProblem::Kind::signing));
    const auto logout =
        await<Outcome<Done, AccountProblem>>([&](auto done) { account.logout(token("acct-1"), done); });
    ASSERT_TRUE(logout);
    EXPECT_TRUE(logout->problem() == AccountProblem(AccountProblem::Kind::signing));
    const auto headers = await<Outcome<HeaderList, ZenthDeviceProblem>>([&](auto done) {
        HttpRequest request;
        request.url = QUrl(service.root().toString() + "/v1/llm/chat");
        device->proxyHeaders(token("acct-1"), request, done);
    });
    ASSERT_TRUE(headers);
    EXPECT_EQ(headers->problem(), ZenthDeviceProblem::signing);
    // The problems alone would not show that nothing was sent; the service's own log does.
    EXPECT_TRUE(service.log().isEmpty());
}

// A keychain that cannot answer now (locked, the Secret Service not replying, any other failure)
// is not one without a key: the stored key stays, the device reports the failure, and it finds
// its key again once the keychain answers.
TEST(DeviceKeyUnreadable, TheStoredKeyStaysAndSigningFailsUntilTheKeychainAnswers) {
    const std::int32_t statuses[] = {platform::SecretStatus::interactionNotAllowed,
                                     platform::SecretStatus::notAvailable, platform::SecretStatus::ioError};
    for (const std::int32_t status : statuses) {
        SCOPED_TRACE(status);
        auto backend = std::make_shared<testsupport::ScriptedSecretBackend>();
        auto store = std::make_shared<KeychainZenthDeviceStore>(storage::KeychainStore(
            QString(storage::KeltoIDs::shared), std::make_shared<storage::Keychain>(backend)));
        const DeviceIdentity original = DeviceIdentity::generate();
        // The key and the device ID are stored before the failure is set up, so this is a device
        // that was already registered.
        ASSERT_TRUE(store->set(Base64URL::encode(original.rawRepresentation()), "device.signKey"));
        ASSERT_TRUE(store->set(QStringLiteral("dev-1"), "device.id.acct-1"));
        // Captured by reference and read at every lookup, so setting it later ends the failure
        // without touching the backend. Only the signing key is affected; the device ID stays
        // readable.
        bool answering = false;
        backend->fail(Call::copyMatching, status, [&answering](const platform::SecretQuery& q) {
            return !answering && q.account == "device.signKey";
        });
        // The two set calls above are recorded as well. Counting from here limits the check below
        // to what the device does, and there only lookups are allowed: an add, update or delete
        // would mean the stored key was touched.
        const auto writesBefore = backend->calls().size();

        support::ManualClock clock;
        // This sender only counts and never calls back. A request that did go out would leave the
        // await below without a result.
        int sent = 0;
        auto device = std::make_shared<ZenthDevice>(
            store, [&sent](const HttpRequest&, TransportCallback) { ++sent; }, clock);
        try {
            device->identity();
            ADD_FAILURE() << "identity from a keychain that did not answer";
        } catch (const ZenthAccessError& error) {
            EXPECT_TRUE(error.description().contains("Schlüsselbund")) << error.description().toStdString();
        }
        const auto headers = await<Outcome<HeaderList, ZenthDeviceProblem>>([&](auto done) {
            HttpRequest request;
            request.url = QUrl("https://relay.example/v1/llm/chat");
            device->proxyHeaders(token("acct-1"), request, done);
        });
        ASSERT_TRUE(headers);
        ASSERT_FALSE(headers->ok()) << "signed with a key the keychain does not hold";
        EXPECT_EQ(headers->problem(), ZenthDeviceProblem::signing);
        for (const auto& [call, query] : backend->calls().mid(writesBefore))
            EXPECT_EQ(call, Call::copyMatching) << "the keychain was changed";

        // The same device object is asked again, so the earlier failure must not have been
        // remembered as final. Getting the original public key back shows that no substitute was
        // made in between.
        answering = true;
        EXPECT_EQ(device->identity().signPub(), original.signPub());
        EXPECT_EQ(sent, 0);
    }
}

} // namespace
