#include "Storage/Keychain/KeychainStore.h"
#include "KeychainServices.h"

#include "Platform/LibsecretBackend.h"
#include "ScriptedSecretBackend.h"
#include "SessionServices.h"
#include "Storage/Database/KeltoIDs.h"
#include "Storage/Keychain/KeychainError.h"

#include <gtest/gtest.h>
#include <mutex>
#include <variant>

namespace {

using platform::SecretStatus;
using storage::KeltoIDs;
using storage::Keychain;
using storage::KeychainError;
using storage::KeychainStore;
using testsupport::keyringItems;
using testsupport::keyringStore;
using testsupport::ScriptedSecretBackend;
using Call = ScriptedSecretBackend::Call;

using fixtures::group;
using fixtures::ownService;
using fixtures::sharedService;

// --- Against the real Secret Service, checked with secret-tool.

class KeychainStoreTest : public testsupport::SecretServiceTest {
protected:
    std::shared_ptr<Keychain> keychain =
        std::make_shared<Keychain>(std::make_shared<platform::LibsecretBackend>());
};

TEST_F(KeychainStoreTest, StoresTrimmedTextInOneItemAndBlankTextDeletesIt) {
    struct Case {
        QString service;
        QMap<QString, QString> attributes;
    };
    const Case cases[] = {
        {sharedService, {{"service", sharedService}, {"account", "deepgram"}, {"group", group}}},
        {ownService, {{"service", ownService}, {"account", "deepgram"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.service.toStdString());
        const KeychainStore store(c.service, keychain);
        const QMap<QString, QString> search{{"service", c.service}, {"account", "deepgram"}};

        store.setValue(QStringLiteral(" sk-live-1\n"), "deepgram");
        store.setValue(QStringLiteral("sk-live-2\r\n"), "deepgram");
        auto items = keyringItems(search);
        ASSERT_EQ(items.size(), 1);
        EXPECT_EQ(items[0].attributes, c.attributes);
        EXPECT_EQ(items[0].secret, "sk-live-2");
        EXPECT_EQ(store.value("deepgram"), "sk-live-2");

        store.setValue(QStringLiteral(" \t\n"), "deepgram");
        EXPECT_TRUE(keyringItems(search).isEmpty());
        EXPECT_EQ(store.value("deepgram"), std::nullopt);
        EXPECT_NO_THROW(store.setValue(std::nullopt, "deepgram"));
    }
}

TEST_F(KeychainStoreTest, SharedStoreAdoptsAFileBasedItemAndDeletesBothCopies) {
    keyringStore({{"service", sharedService}, {"account", "soniox"}}, "sk-file");
    const KeychainStore shared(sharedService, keychain);

    EXPECT_EQ(shared.value("soniox"), "sk-file");
    auto items = keyringItems({{"service", sharedService}, {"account", "soniox"}});
    ASSERT_EQ(items.size(), 2);
    for (const auto& item : items)
        EXPECT_EQ(item.secret, "sk-file");
    EXPECT_NE(items[0].attributes.contains("group"), items[1].attributes.contains("group"));

    shared.setValue(std::nullopt, "soniox");
    EXPECT_TRUE(keyringItems({{"service", sharedService}, {"account", "soniox"}}).isEmpty());
}

TEST_F(KeychainStoreTest, BytesThatAreNotUtf8ReadAsAbsent) {
    keyringStore({{"service", ownService}, {"account", "openrouter"}}, "sk-\xff\xfe");
    ASSERT_EQ(keyringItems({{"service", ownService}}).size(), 1);
    EXPECT_EQ(KeychainStore(ownService, keychain).value("openrouter"), std::nullopt);
}

TEST_F(KeychainStoreTest, WithoutSecretServiceStoringFailsWithAGermanErrorAndReadingGivesAbsent) {
    secretService.stop();
    for (const QString& service : {sharedService, ownService}) {
        SCOPED_TRACE(service.toStdString());
        const KeychainStore store(service, keychain);
        try {
            store.setValue(QStringLiteral("sk"), "deepgram");
            ADD_FAILURE() << "stored without a Secret Service";
        } catch (const KeychainError& error) {
            EXPECT_EQ(error.status, SecretStatus::notAvailable);
            EXPECT_TRUE(error.description().startsWith(
                QStringLiteral("Schlüsselbund: Kein Schlüsselbund erreichbar")))
                << error.description().toStdString();
        }
        EXPECT_EQ(store.value("deepgram"), std::nullopt);
    }
}

// --- Status paths the Secret Service does not produce on demand.

struct LogCapture {
    static inline std::mutex mutex;
    static inline QStringList lines;
    QtMessageHandler previous;
    LogCapture() {
        lines.clear();
        previous =
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext& context, const QString& text) {
                std::lock_guard guard(mutex);
                if (QByteArrayView(context.category) == "veskara.keychain") lines << text;
            });
    }
    ~LogCapture() { qInstallMessageHandler(previous); }
};

TEST(KeychainStoreProbe, DecidesOnceWhereTheSharedStoreKeepsItsItems) {
    struct Case {
        std::int32_t probeStatus;
        const char* logLine;
        bool dataProtection;
    };
    const Case cases[] = {
        {SecretStatus::itemNotFound, "shared keychain: items of the group", true},
        {SecretStatus::success, "shared keychain: items of the group", true},
        {-34018, "shared keychain: items without a group (unknown answer)", false},
        {SecretStatus::notAvailable, "shared keychain: items without a group (no Secret Service)", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logLine);
        LogCapture log;
        auto backend = std::make_shared<ScriptedSecretBackend>();
        const auto isProbe = [](const platform::SecretQuery& q) {
            return q.service == sharedService + ".probe" && q.account == "probe" && q.accessGroup == group;
        };
        backend->fail(Call::copyMatching, c.probeStatus, isProbe);
        const KeychainStore shared(sharedService, std::make_shared<Keychain>(backend));

        shared.setValue(QStringLiteral("sk"), "deepgram");
        EXPECT_EQ(shared.value("deepgram"), "sk");

        const platform::SecretQuery protectedItem{sharedService, "deepgram", group};
        const platform::SecretQuery fileItem{sharedService, "deepgram", std::nullopt};
        EXPECT_EQ(backend->item(protectedItem).has_value(), c.dataProtection);
        EXPECT_EQ(backend->item(fileItem).has_value(), !c.dataProtection);
        int probes = 0;
        for (const auto& [call, query] : backend->calls())
            probes += isProbe(query);
        EXPECT_EQ(probes, 1);
        std::lock_guard guard(LogCapture::mutex);
        EXPECT_EQ(LogCapture::lines, QStringList{c.logLine});
    }
}

// Which of the two stored forms of an item a scripted failure hits.
const auto fileQuery = [](const platform::SecretQuery& q) { return !q.accessGroup.has_value(); };
const auto protectedQuery = [](const platform::SecretQuery& q) { return q.accessGroup.has_value(); };
const auto any = [](const platform::SecretQuery&) { return true; };

TEST(KeychainStoreFailures, WriteAndDeleteFailWithTheFailingStatusAndADeleteOfNothingSucceeds) {
    struct Case {
        const char* name;
        QString service;
        std::optional<QString> text;
        Call failing;
        std::int32_t status;
        ScriptedSecretBackend::Predicate when;
        std::optional<std::int32_t> thrown;
    };
    const Case cases[] = {
        {"update refused, no add tried", ownService, "sk", Call::update, -25308, any, -25308},
        {"add refused", ownService, "sk", Call::add, -25299, any, -25299},
        {"unknown status", ownService, "sk", Call::update, -99999, any, -99999},
        {"delete refused", ownService, std::nullopt, Call::remove, -25308, any, -25308},
        {"delete of nothing", ownService, std::nullopt, Call::remove, SecretStatus::itemNotFound, any,
         std::nullopt},
        {"protected delete refused", sharedService, std::nullopt, Call::remove, -25308, protectedQuery,
         -25308},
        {"file-based delete after it refused", sharedService, std::nullopt, Call::remove, -25308, fileQuery,
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto backend = std::make_shared<ScriptedSecretBackend>();
        backend->fail(c.failing, c.status, c.when);
        const KeychainStore store(c.service, std::make_shared<Keychain>(backend));
        std::optional<std::int32_t> thrown;
        try {
            store.setValue(c.text, "deepgram");
        } catch (const KeychainError& error) {
            thrown = error.status;
        }
        EXPECT_EQ(thrown, c.thrown);
        if (c.failing == Call::update) {
            for (const auto& [call, query] : backend->calls())
                EXPECT_NE(call, Call::add);
        }
    }
}

// `value` never fails; `lookup` answers absent only when the keychain holds no item (or no text),
// and throws the status of a keychain that cannot answer.
TEST(KeychainStoreFailures, LookupTellsAMissingItemFromAKeychainThatCannotAnswer) {
    struct Case {
        const char* name;
        QString service;
        std::optional<QByteArray> fileItem;
        std::optional<QByteArray> protectedItem;
        std::int32_t status; // of the failing reads
        ScriptedSecretBackend::Predicate failing;
        std::optional<QString> value;
        std::variant<std::optional<QString>, std::int32_t> lookup; // the text, or the thrown status
    };
    const Case cases[] = {
        {"stored", ownService, "sk", std::nullopt, 0, nullptr, "sk", std::optional<QString>("sk")},
        {"not stored", ownService, std::nullopt, std::nullopt, 0, nullptr, std::nullopt,
         std::optional<QString>()},
        {"not UTF-8", ownService, QByteArray("sk-\xff"), std::nullopt, 0, nullptr, std::nullopt,
         std::optional<QString>()},
        {"locked", ownService, "sk", std::nullopt, -25308, any, std::nullopt, -25308},
        {"no answer", ownService, std::nullopt, std::nullopt, -25291, any, std::nullopt, -25291},
        {"shared, file-based copy only", sharedService, "sk", std::nullopt, 0, nullptr, "sk",
         std::optional<QString>("sk")},
        {"shared, protected read fails", sharedService, "sk", std::nullopt, -25308, protectedQuery, "sk",
         -25308},
        {"shared, file-based read fails", sharedService, std::nullopt, std::nullopt, -25291, fileQuery,
         std::nullopt, -25291},
        {"shared, protected found first", sharedService, std::nullopt, "sk", -25308, fileQuery, "sk",
         std::optional<QString>("sk")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto backend = std::make_shared<ScriptedSecretBackend>();
        if (c.fileItem) backend->put({c.service, "deepgram", std::nullopt}, *c.fileItem);
        if (c.protectedItem) backend->put({c.service, "deepgram", group}, *c.protectedItem);
        if (c.failing) {
            const auto failing = c.failing;
            backend->fail(Call::copyMatching, c.status, [failing](const platform::SecretQuery& q) {
                return q.account == "deepgram" && failing(q);
            });
        }
        const KeychainStore store(c.service, std::make_shared<Keychain>(backend));
        EXPECT_EQ(store.value("deepgram"), c.value);
        std::variant<std::optional<QString>, std::int32_t> looked;
        try {
            looked = store.lookup("deepgram");
        } catch (const KeychainError& error) {
            looked = error.status;
        }
        EXPECT_EQ(looked, c.lookup);
    }
}

TEST(KeychainError, DescribesTheStatusInGerman) {
    EXPECT_EQ(KeychainError(-99999).description(), QStringLiteral("Schlüsselbund: Fehler -99999"));
    EXPECT_EQ(
        KeychainError(SecretStatus::interactionNotAllowed).description(),
        QStringLiteral("Schlüsselbund: Der Schlüsselbund ist gesperrt und konnte nicht entsperrt werden."));
}

} // namespace
