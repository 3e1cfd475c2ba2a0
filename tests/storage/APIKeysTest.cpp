#include "Storage/Keychain/APIKeys.h"
#include "KeychainServices.h"

#include "Platform/LibsecretBackend.h"
#include "ScriptedSecretBackend.h"
#include "SessionServices.h"
#include "Storage/Database/KeltoIDs.h"
#include "Storage/Keychain/KeychainError.h"

#include <QThread>
#include <future>
#include <gtest/gtest.h>

namespace {

using platform::SecretQuery;
using storage::APIKeys;
using storage::KeltoIDs;
using storage::Keychain;
using storage::KeychainError;
using testsupport::keyringItems;
using testsupport::keyringStore;
using testsupport::ScriptedSecretBackend;

using fixtures::group;
using fixtures::ownService;
using fixtures::sharedService;
const QString legacyOwnService = QString(KeltoIDs::Legacy::veskara);
const QString legacySharedService = QString(KeltoIDs::Legacy::shared);

// The secret of the one item of `service` and `account` that secret-tool finds (for the shared
// service: the data-protection one), or absent when there is none.
std::optional<QByteArray> stored(const QString& service, const QString& account) {
    QList<QByteArray> secrets;
    for (const auto& item : keyringItems({{"service", service}, {"account", account}}))
        if (service != sharedService || item.attributes.value("group") == group) secrets << item.secret;
    EXPECT_LE(secrets.size(), 1) << service.toStdString() << " " << account.toStdString();
    return secrets.isEmpty() ? std::nullopt : std::optional<QByteArray>(secrets.front());
}

void preloadAndWait(const APIKeys& keys, const QStringList& accounts,
                    const std::optional<QString>& legacy = std::nullopt) {
    QFuture<void> done = keys.preload(accounts, legacy);
    done.waitForFinished();
}

// --- Against the real Secret Service, checked with secret-tool.

class APIKeysTest : public testsupport::SecretServiceTest {
protected:
    std::shared_ptr<Keychain> keychain =
        std::make_shared<Keychain>(std::make_shared<platform::LibsecretBackend>());
    APIKeys keys{ownService, APIKeys::sharedService, keychain};
};

TEST_F(APIKeysTest, TheOwnKeyWinsAndRemoveTakesTheOwnKeyThenTheSharedOne) {
    for (const bool cached : {false, true}) {
        SCOPED_TRACE(cached ? "with the cache loaded" : "straight from the keychain");
        const APIKeys keys(ownService, APIKeys::sharedService, keychain);
        keys.set(QStringLiteral("sk-shared"), "deepgram", false);
        keys.set(QStringLiteral("sk-own\n"), "deepgram", true);
        if (cached) preloadAndWait(keys, {"deepgram"});
        EXPECT_EQ(keys.value("deepgram"), "sk-own");
        EXPECT_TRUE(keys.isOwn("deepgram"));
        EXPECT_EQ(stored(ownService, "deepgram"), "sk-own");
        EXPECT_EQ(stored(sharedService, "deepgram"), "sk-shared");

        keys.remove("deepgram");
        EXPECT_EQ(keys.value("deepgram"), "sk-shared");
        EXPECT_FALSE(keys.isOwn("deepgram"));
        EXPECT_EQ(stored(ownService, "deepgram"), std::nullopt);
        EXPECT_EQ(stored(sharedService, "deepgram"), "sk-shared");

        keys.remove("deepgram");
        EXPECT_EQ(keys.value("deepgram"), std::nullopt);
        EXPECT_EQ(stored(sharedService, "deepgram"), std::nullopt);
        EXPECT_NO_THROW(keys.remove("deepgram"));
    }
}

TEST_F(APIKeysTest, SettingASharedKeyReplacesTheOwnOneAndCachesItTrimmed) {
    keys.set(QStringLiteral("sk-own"), "soniox", true);
    preloadAndWait(keys, {"soniox"});
    keys.set(QStringLiteral("  sk-new\r\n"), "soniox", false);
    EXPECT_EQ(keys.memory()->entry("soniox"), (APIKeys::Entry{std::nullopt, QStringLiteral("sk-new")}));
    EXPECT_EQ(stored(sharedService, "soniox"), "sk-new");
    EXPECT_EQ(stored(ownService, "soniox"), std::nullopt);
}

TEST_F(APIKeysTest, TurningOwnOnlyOnAndOff) {
    // Without a shared key there is nothing to turn into an own key.
    keys.setOwnOnly(true, "deepgram");
    EXPECT_TRUE(keyringItems({{"account", "deepgram"}}).isEmpty());

    // A shared key becomes an own key too.
    keys.set(QStringLiteral("sk-a"), "soniox", false);
    keys.setOwnOnly(true, "soniox");
    EXPECT_TRUE(keys.isOwn("soniox"));
    EXPECT_EQ(stored(ownService, "soniox"), "sk-a");
    EXPECT_EQ(stored(sharedService, "soniox"), "sk-a");

    // Back to shared: a different shared key wins and the own key is dropped.
    keys.set(QStringLiteral("sk-own"), "openrouter", true);
    keyringStore({{"service", sharedService}, {"account", "openrouter"}, {"group", group}}, "sk-sibling");
    keys.setOwnOnly(false, "openrouter");
    EXPECT_EQ(keys.value("openrouter"), "sk-sibling");
    EXPECT_EQ(stored(ownService, "openrouter"), std::nullopt);
    EXPECT_EQ(stored(sharedService, "openrouter"), "sk-sibling");

    // Back to shared without a shared key: the own key moves there.
    keys.set(QStringLiteral("sk-only"), "assemblyai", true);
    keys.setOwnOnly(false, "assemblyai");
    EXPECT_EQ(stored(sharedService, "assemblyai"), "sk-only");
    EXPECT_EQ(stored(ownService, "assemblyai"), std::nullopt);
}

// An own key without a shared twin is moved into the shared store, unless the user kept it from
// the sibling application.
TEST_F(APIKeysTest, PreloadSharesOwnKeysExceptThoseTheUserKeptOwn) {
    // Left by an earlier release, written by another client.
    keyringStore({{"service", ownService}, {"account", "deepgram"}}, "sk-earlier");
    // Stored own-only by the user.
    keys.set(QStringLiteral("sk-private"), "soniox", true);
    // Turned own-only, after which the sibling removed the shared key.
    keys.set(QStringLiteral("sk-turned"), "openrouter", false);
    keys.setOwnOnly(true, "openrouter");
    storage::KeychainStore(sharedService, keychain).setValue(std::nullopt, "openrouter");

    const APIKeys restarted(ownService, APIKeys::sharedService, keychain);
    preloadAndWait(restarted, {"deepgram", "soniox", "openrouter"});

    EXPECT_EQ(stored(sharedService, "deepgram"), "sk-earlier");
    EXPECT_EQ(stored(ownService, "deepgram"), std::nullopt);
    EXPECT_FALSE(restarted.isOwn("deepgram"));
    for (const char* account : {"soniox", "openrouter"}) {
        SCOPED_TRACE(account);
        EXPECT_EQ(stored(sharedService, account), std::nullopt);
        EXPECT_TRUE(restarted.isOwn(account));
    }
    EXPECT_EQ(stored(ownService, "soniox"), "sk-private");
    EXPECT_EQ(stored(ownService, "openrouter"), "sk-turned");
}

TEST_F(APIKeysTest, PreloadCopiesLegacyKeysOnlyWhereThereIsNoKeyAndLeavesTheLegacyOnesAlone) {
    const auto put = [](const QString& service, const QString& account, const QByteArray& key) {
        QMap<QString, QString> attributes{{"service", service}, {"account", account}};
        if (service == sharedService) attributes.insert("group", group);
        keyringStore(attributes, key);
    };
    put(sharedService, "a", "cur-a");
    put(legacySharedService, "a", "old-a");
    put(legacySharedService, "b", "old-b");
    put(sharedService, "c", "s-c");
    put(ownService, "c", "cur-c");
    put(legacyOwnService, "c", "old-c");
    put(sharedService, "d", "s-d");
    put(legacyOwnService, "d", "old-d");

    preloadAndWait(keys, {"a", "b", "c", "d"}, legacyOwnService);

    EXPECT_EQ(stored(sharedService, "a"), "cur-a");
    EXPECT_EQ(stored(sharedService, "b"), "old-b");
    EXPECT_EQ(stored(ownService, "c"), "cur-c");
    EXPECT_EQ(stored(ownService, "d"), "old-d");
    EXPECT_EQ(keys.value("a"), "cur-a");
    EXPECT_EQ(keys.value("b"), "old-b");
    EXPECT_EQ(keys.value("c"), "cur-c");
    EXPECT_EQ(keys.value("d"), "old-d");
    EXPECT_EQ(stored(legacySharedService, "a"), "old-a");
    EXPECT_EQ(stored(legacySharedService, "b"), "old-b");
    EXPECT_EQ(stored(legacyOwnService, "c"), "old-c");
    EXPECT_EQ(stored(legacyOwnService, "d"), "old-d");
}

// --- Timing and failure paths, on a scripted keychain.

SecretQuery sharedItem(const QString& account) {
    return {sharedService, account, group};
}
SecretQuery ownItem(const QString& account) {
    return {ownService, account, std::nullopt};
}

TEST(APIKeysCache, OnTheMainThreadReadsNeverWaitForTheKeychainOnceAPreloadBegan) {
    auto backend = std::make_shared<ScriptedSecretBackend>();
    backend->put(sharedItem("deepgram"), "sk-d");
    backend->put(sharedItem("unlisted"), "sk-u");
    const APIKeys keys(ownService, APIKeys::sharedService, std::make_shared<Keychain>(backend));
    ASSERT_EQ(keys.value("deepgram"), "sk-d"); // not started: the keychain answers

    // Only the preload's reads wait, so a main-thread read that went to the keychain would be seen.
    QThread* const mainThread = QThread::currentThread();
    backend->hold([mainThread](const SecretQuery& q) {
        return q.account == "deepgram" && QThread::currentThread() != mainThread;
    });
    QFuture<void> done = keys.preload({"deepgram"}, std::nullopt);
    ASSERT_TRUE(backend->waitUntilHolding());
    const auto callsBefore = backend->calls().size();
    EXPECT_EQ(keys.value("deepgram"), std::nullopt);
    EXPECT_EQ(backend->calls().size(), callsBefore);
    backend->release();
    done.waitForFinished();

    EXPECT_EQ(keys.value("deepgram"), "sk-d");
    EXPECT_EQ(keys.value("unlisted"), std::nullopt);
    // Another thread still asks the keychain for an account the cache does not know.
    EXPECT_EQ(std::async(std::launch::async, [&] { return keys.value("unlisted"); }).get(), "sk-u");
}

TEST(APIKeysCache, AKeyChangedWhileThePreloadReadsIsNotCachedStale) {
    auto backend = std::make_shared<ScriptedSecretBackend>();
    backend->put(sharedItem("a"), "old");
    backend->put(sharedItem("b"), "sk-b");
    const APIKeys keys(ownService, APIKeys::sharedService, std::make_shared<Keychain>(backend));
    // The own store's "b" is read only once the preload has read "a" for its cache.
    backend->hold([](const SecretQuery& q) { return q == ownItem("b"); });
    QFuture<void> done = keys.preload({"a", "b"}, std::nullopt);
    ASSERT_TRUE(backend->waitUntilHolding());
    keys.set(QStringLiteral("new"), "a", false);
    backend->release();
    done.waitForFinished();
    EXPECT_EQ(keys.memory()->entry("a"), (APIKeys::Entry{std::nullopt, QStringLiteral("new")}));
}

TEST(APIKeysCache, AFailedChangeLeavesTheCacheAsItWas) {
    using Call = ScriptedSecretBackend::Call;
    struct Case {
        const char* name;
        std::function<void(const APIKeys&)> change;
        Call failing;
        SecretQuery item;
    };
    const Case cases[] = {
        {"own-only key refused", [](const APIKeys& k) { k.set("sk-new", "x", true); }, Call::update,
         ownItem("x")},
        {"shared key refused", [](const APIKeys& k) { k.set("sk-new", "x", false); }, Call::update,
         sharedItem("x")},
        {"own key not deleted after the shared write", [](const APIKeys& k) { k.set("sk-new", "x", false); },
         Call::remove, ownItem("x")},
        {"remove refused", [](const APIKeys& k) { k.remove("x"); }, Call::remove, ownItem("x")},
        {"turning shared refused", [](const APIKeys& k) { k.setOwnOnly(false, "x"); }, Call::remove,
         ownItem("x")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto backend = std::make_shared<ScriptedSecretBackend>();
        backend->put(sharedItem("x"), "sk-shared");
        backend->put(ownItem("x"), "sk-own");
        backend->put({ownService + ".ownOnly", "x", std::nullopt}, "1");
        const APIKeys keys(ownService, APIKeys::sharedService, std::make_shared<Keychain>(backend));
        preloadAndWait(keys, {"x"});
        const auto before = keys.memory()->entry("x");
        ASSERT_EQ(before, (APIKeys::Entry{QStringLiteral("sk-own"), QStringLiteral("sk-shared")}));
        const SecretQuery failing = c.item;
        backend->fail(c.failing, -25308, [failing](const SecretQuery& q) { return q == failing; });
        EXPECT_THROW(c.change(keys), KeychainError);
        EXPECT_EQ(keys.memory()->entry("x"), before);
    }
}

TEST(APIKeysCache, AnOwnOnlyMarkThatCannotBeReadKeepsTheKeyOwn) {
    auto backend = std::make_shared<ScriptedSecretBackend>();
    backend->put(ownItem("x"), "sk-own");
    backend->fail(ScriptedSecretBackend::Call::copyMatching, -25308,
                  [](const SecretQuery& q) { return q.service == ownService + ".ownOnly"; });
    const APIKeys keys(ownService, APIKeys::sharedService, std::make_shared<Keychain>(backend));
    preloadAndWait(keys, {"x"});
    EXPECT_EQ(backend->item(sharedItem("x")), std::nullopt);
    EXPECT_EQ(backend->item(ownItem("x")), "sk-own");
}

// A key the keychain cannot read right now is not a missing key: nothing is written over it or
// deleted in its place. The changes fail with the keychain's error; the preload leaves the account.
TEST(APIKeysCache, AKeyThatCannotBeReadIsNeverTakenForAMissingOne) {
    using Call = ScriptedSecretBackend::Call;
    struct Case {
        const char* name;
        QString unreadable; // the service whose "x" cannot be read
        std::function<void(const APIKeys&)> change;
        bool throws;
    };
    const Case cases[] = {
        {"preload shares the own key", sharedService, [](const APIKeys& k) { preloadAndWait(k, {"x"}); },
         false},
        {"preload copies a legacy key", sharedService,
         [](const APIKeys& k) { preloadAndWait(k, {"x"}, legacyOwnService); }, false},
        {"remove without cache takes the shared key", ownService, [](const APIKeys& k) { k.remove("x"); },
         true},
        {"turning shared without cache", sharedService, [](const APIKeys& k) { k.setOwnOnly(false, "x"); },
         true},
    };
    for (const std::int32_t status : {-25308, -25291}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(status));
            auto backend = std::make_shared<ScriptedSecretBackend>();
            backend->put(sharedItem("x"), "sk-shared");
            backend->put(ownItem("x"), "sk-own");
            backend->put({legacySharedService, "x", std::nullopt}, "sk-legacy");
            const APIKeys keys(ownService, APIKeys::sharedService, std::make_shared<Keychain>(backend));
            const QString unreadable = c.unreadable;
            backend->fail(Call::copyMatching, status, [unreadable](const SecretQuery& q) {
                return q.service == unreadable && q.account == "x";
            });
            if (c.throws) {
                try {
                    c.change(keys);
                    ADD_FAILURE() << "no error";
                } catch (const KeychainError& error) {
                    EXPECT_EQ(error.status, status);
                }
            } else {
                EXPECT_NO_THROW(c.change(keys));
            }
            EXPECT_EQ(backend->item(sharedItem("x")), "sk-shared");
            EXPECT_EQ(backend->item(ownItem("x")), "sk-own");
        }
    }
}

} // namespace
