/*
 * Takes the key field's state object through saving, replacing, cancelling and removing a key, and
 * checks both what the field shows and what the keyring holds. The fixture's cases write through a
 * libsecret backend and read back with a separate keyring search, so the field's own view is never
 * the only evidence. Two services matter: a key under the own service takes precedence over the
 * shared one, which applies again once the own key is gone. The failure cases need no keyring: one
 * scripts refusals, the other runs with no key store at all.
 */
#include "KeltoUI/Design/Brand.h"
#include "KeltoUI/Settings/APIKeyFieldState.h"
#include "Platform/LibsecretBackend.h"
#include "SessionServices.h"
#include "Storage/Database/KeltoIDs.h"
#include "storage/ScriptedSecretBackend.h"

#include <gtest/gtest.h>

using namespace keltoui;
using storage::APIKeys;
using storage::KeltoIDs;
using testsupport::keyringItems;

namespace {

const QString sharedService = QString(KeltoIDs::shared);
const QString ownService = QString(KeltoIDs::veskara);
const QString bullets = QString(10, QChar(0x2022));

// Counts the field's key changes.
struct ChangeCount {
    // The lambda holds `this` and the connection has no context object, so a counter must stay in
    // place, uncopied, for as long as the field can still emit.
    explicit ChangeCount(APIKeyFieldState& field) {
        QObject::connect(&field, &APIKeyFieldState::keyChanged, [this] { ++n; });
    }
    int count() const { return n; }
    int n = 0;
};

// The secret of the one item of `service` and `account` that secret-tool finds, or absent.
std::optional<QByteArray> stored(const QString& service, const QString& account) {
    QList<QByteArray> secrets;
    for (const auto& item : keyringItems({{"service", service}, {"account", account}}))
        secrets << item.secret;
    // EXPECT, not ASSERT: a failing ASSERT returns without a value, which a function with a result
    // can't do. Duplicates are reported and the first secret is still returned.
    EXPECT_LE(secrets.size(), 1) << service.toStdString() << " " << account.toStdString();
    return secrets.isEmpty() ? std::nullopt : std::optional<QByteArray>(secrets.front());
}

class APIKeyFieldTest : public testsupport::SecretServiceTest {
protected:
    void SetUp() override {
        SecretServiceTest::SetUp();
        Brand::setCurrent(Brand::veskara());
        field.setKeys(keys);
        field.setTitle("Soniox");
        field.setAccount("soniox");
        field.setPurpose("Für die Live-Transkription und die Sprechertrennung nach dem Meeting.");
        field.setCompanion("tarnello");
        // Reads the member at each call, so a test can set companionInstalled after SetUp; the
        // sibling test does so and then loads again.
        field.setCompanionInstalled([this] { return companionInstalled; });
        field.load();
    }

    void TearDown() override {
        Brand::setCurrent(formerBrand);
        SecretServiceTest::TearDown();
    }

    // Initialised when the fixture is constructed, before SetUp sets veskara, so it holds the
    // brand that TearDown has to restore.
    const Brand formerBrand = Brand::current();
    APIKeys keys{ownService, APIKeys::sharedService,
                 std::make_shared<storage::Keychain>(std::make_shared<platform::LibsecretBackend>())};
    APIKeyFieldState field;
    bool companionInstalled = false;
};

} // namespace

TEST_F(APIKeyFieldTest, ASavedKeyIsAKeyringItemShownMaskedAndRemovingDeletesIt) {
    ChangeCount changed(field);
    EXPECT_TRUE(field.entryMode());
    EXPECT_FALSE(field.canSave());
    field.save(); // nothing typed: nothing happens
    EXPECT_EQ(changed.count(), 0);

    // Leading spaces and the trailing line break are trimmed before storing: the keyring gets
    // exactly "sk-live-4711".
    field.setDraft("  sk-live-4711\n");
    ASSERT_TRUE(field.canSave());
    field.save();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(stored(sharedService, "soniox"), "sk-live-4711");
    EXPECT_EQ(stored(ownService, "soniox"), std::nullopt);
    EXPECT_FALSE(field.entryMode());
    // The mask is ten bullets whatever the key's length, then its last three characters.
    EXPECT_EQ(field.maskedKey(), bullets + "711");
    EXPECT_EQ(field.draft(), "");
    EXPECT_EQ(field.error(), "");

    // A second field over the same keychain sees the key when it appears.
    APIKeyFieldState other;
    // Has its own Keychain and backend, so it shares neither object with the first field and has
    // to find the key in the keyring.
    other.setKeys(
        APIKeys(ownService, APIKeys::sharedService,
                std::make_shared<storage::Keychain>(std::make_shared<platform::LibsecretBackend>())));
    other.setAccount("soniox");
    other.load();
    EXPECT_EQ(other.maskedKey(), bullets + "711");

    // Replacing and cancelling keeps the key; removing deletes the item.
    field.beginReplace();
    EXPECT_TRUE(field.entryMode());
    field.setDraft("sk-other");
    field.cancelReplace();
    EXPECT_FALSE(field.entryMode());
    EXPECT_EQ(field.draft(), "");
    field.askRemove();
    EXPECT_TRUE(field.confirmRemove());
    EXPECT_EQ(field.removeMessage(), "Der Schlüssel wird aus dem Schlüsselbund gelöscht.");
    field.remove();
    EXPECT_FALSE(field.confirmRemove());
    // One change for the save and one for the removal; beginReplace, cancelReplace and askRemove
    // add none.
    EXPECT_EQ(changed.count(), 2);
    // Searches by account alone, so an item left under either service would be found.
    EXPECT_TRUE(keyringItems({{"account", "soniox"}}).isEmpty());
    EXPECT_TRUE(field.entryMode());
    EXPECT_EQ(field.maskedKey(), "");
}

TEST_F(APIKeyFieldTest, WithoutTheSiblingThereIsNoOwnKeyRowAndNoSharedSentence) {
    field.setDraft("ab");
    field.save();
    EXPECT_EQ(field.maskedKey(), bullets + "ab"); // shorter than three: the whole key
    // A key is stored by now, so the row is hidden only because the companion isn't installed.
    EXPECT_FALSE(field.showsOwnKeyRow());
    EXPECT_EQ(field.purposeLine(), "Für die Live-Transkription und die Sprechertrennung nach dem Meeting.");
}

TEST_F(APIKeyFieldTest, WithTheSiblingAKeyIsSharedUntilThisApplicationKeepsItsOwn) {
    companionInstalled = true;
    field.load();
    EXPECT_EQ(field.purposeLine(), "Für die Live-Transkription und die Sprechertrennung nach dem Meeting. "
                                   "In tarnello. gilt derselbe Schlüssel.");
    EXPECT_FALSE(field.showsOwnKeyRow()); // no key yet
    EXPECT_EQ(field.ownKeyLabel(), "veskara_ mit eigenem Schlüssel");
    EXPECT_EQ(field.ownKeyTip(), "Aus: tarnello. nutzt denselben Schlüssel.");

    field.setDraft("sk-shared-111");
    field.save();
    EXPECT_EQ(stored(sharedService, "soniox"), "sk-shared-111");
    EXPECT_TRUE(field.showsOwnKeyRow());
    EXPECT_EQ(field.removeMessage(), "Der Schlüssel wird für veskara_ und tarnello. gelöscht.");

    // Own key on, then replaced: only this application's key changes.
    field.switchOwnership(true);
    EXPECT_TRUE(field.ownOnly());
    field.beginReplace();
    field.setDraft("sk-own-222");
    field.save();
    EXPECT_EQ(stored(ownService, "soniox"), "sk-own-222");
    // The own key is a second item beside the shared one; saving it must not touch the key the
    // sibling uses.
    EXPECT_EQ(stored(sharedService, "soniox"), "sk-shared-111");
    EXPECT_EQ(field.maskedKey(), bullets + "222");
    EXPECT_EQ(field.removeMessage(),
              "Der eigene Schlüssel von veskara_ wird gelöscht; danach gilt wieder der gemeinsame.");

    // Removing the own key leaves the shared one in effect.
    field.remove();
    // remove() ran without askRemove() before it: the confirmation is not a precondition.
    EXPECT_EQ(stored(ownService, "soniox"), std::nullopt);
    EXPECT_FALSE(field.entryMode());
    EXPECT_EQ(field.maskedKey(), bullets + "111");
    // Ownership falls back to shared with the removal; no switchOwnership(false) is needed.
    EXPECT_FALSE(field.ownOnly());
}

TEST(APIKeyFieldFailures, ARefusedSaveShowsTheKeychainMessageAndThePreviousKey) {
    using Call = testsupport::ScriptedSecretBackend::Call;
    auto backend = std::make_shared<testsupport::ScriptedSecretBackend>();
    const APIKeys keys(ownService, APIKeys::sharedService, std::make_shared<storage::Keychain>(backend));
    // Must come before the failures are scripted, as this write has to succeed.
    keys.set("sk-old-999", "openrouter", false);

    APIKeyFieldState field;
    field.setKeys(keys);
    field.setTitle("OpenRouter");
    field.setAccount("openrouter");
    field.load();
    ChangeCount changed(field);
    // Refuses update and add alike, whatever the item, so the save can't get through by either way
    // of writing.
    backend->fail(Call::update, platform::SecretStatus::interactionNotAllowed,
                  [](const auto&) { return true; });
    backend->fail(Call::add, platform::SecretStatus::interactionNotAllowed, [](const auto&) { return true; });

    field.beginReplace();
    field.setDraft("sk-new-000");
    field.save();
    // A refused save still reports one change, drops the draft and leaves replace mode; the mask
    // shows the stored key again, "999" from "sk-old-999".
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(field.error().startsWith("Schlüsselbund: ")) << field.error().toStdString();
    EXPECT_EQ(field.draft(), "");
    EXPECT_FALSE(field.replacing());
    EXPECT_EQ(field.maskedKey(), bullets + "999");

    // Loading keeps the message; the next successful change clears it.
    field.load();
    EXPECT_FALSE(field.error().isEmpty());
    field.askRemove();
    // Succeeds because only update and add are scripted to fail.
    field.remove();
    EXPECT_EQ(field.error(), "");
    EXPECT_TRUE(field.entryMode());
    EXPECT_EQ(field.removeTitle(), "OpenRouter entfernen?");
}

TEST(APIKeyFieldFailures, WithoutAKeyStoreTheFieldSaysSoAndHoldsNothing) {
    // Set before the field is created; this field never gets setKeys, so it has no other source of
    // keys.
    APIKeyFieldState::useKeys(std::nullopt);
    APIKeyFieldState field;
    field.setAccount("soniox");
    field.load();
    field.setDraft("sk-x");
    field.save();
    EXPECT_FALSE(field.error().isEmpty());
    EXPECT_TRUE(field.entryMode());
}
