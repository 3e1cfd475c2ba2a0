#include "App/Sources/Startup/SyncSetup.h"

#include "KeltoUI/Account/ZenthState.h"
#include "MeetingSync/MeetingSync.h"
#include "Storage/Database/AppDatabase.h"
#include "Storage/Database/KeltoIDs.h"
#include "TestSupport.h"
#include "storage/ScriptedSecretBackend.h"

#include <QFileInfo>
#include <QSettings>
#include <gtest/gtest.h>

namespace {

// The start-up's sync wiring over a library file, signed out, without a network.
class SyncSetupTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    std::shared_ptr<QSettings> defaults = std::make_shared<QSettings>(dir.file("veskara.conf"), QSettings::IniFormat);
    std::shared_ptr<storage::Keychain> keychain =
        std::make_shared<storage::Keychain>(std::make_shared<testsupport::ScriptedSecretBackend>());
    keltoui::ZenthState zenth{keltoui::ZenthState::Parts{
        storage::KeychainStore(QString(storage::KeltoIDs::shared), keychain), nullptr, defaults, nullptr,
        QUrl("http://127.0.0.1:9"), nullptr, [](const QUrl&) { return false; }}};
};

} // namespace

TEST_F(SyncSetupTest, TheLibraryFeedsTheControllerAndTheSelfContactTakesTheAccountId) {
    const QString path = dir.file("veskara.sqlite");
    auto database = storage::AppDatabase::open(path);
    database->saveSelfContact(QStringLiteral("Ich"));
    app::SyncSetup setup = app::SyncSetup::make(zenth, database, path, [] { return false; });
    ASSERT_TRUE(setup.controller);
    EXPECT_TRUE(setup.observation);
    EXPECT_EQ(setup.controller->phase(), keltoui::SyncController::Phase::off);

    // Before an account's first pass its own contact becomes the one every device shares.
    ASSERT_TRUE(setup.controller->beforeFirstSync);
    setup.controller->beforeFirstSync(QStringLiteral("lic-42"));
    EXPECT_EQ(database->selfContact()->id, meetingsync::MeetingSync::selfContactId(QStringLiteral("lic-42")));

    // The sequence map sits beside the parked records in the private data folder.
    const QString parked = keltoui::SyncController::parkedFile(setup.controller->client()->scope());
    EXPECT_EQ(QFileInfo(setup.controller->client()->sequenceFile()).absolutePath(), QFileInfo(parked).absolutePath());
    // And so does what was taken per record, so that a replay after a restart is refused.
    EXPECT_EQ(QFileInfo(setup.controller->client()->freshnessFile()).absolutePath(), QFileInfo(parked).absolutePath());
}

TEST_F(SyncSetupTest, WithoutTheLibrarySyncStaysOff) {
    app::SyncSetup setup = app::SyncSetup::make(zenth, nullptr, QString(), [] { return false; });
    ASSERT_TRUE(setup.controller);
    EXPECT_FALSE(setup.observation);
    EXPECT_FALSE(setup.controller->beforeFirstSync);
    setup.controller->turnOn();
    EXPECT_EQ(setup.controller->phase(), keltoui::SyncController::Phase::off);
    EXPECT_EQ(setup.controller->problem(),
              "Die Bibliothek ließ sich nicht öffnen. Der Abgleich bleibt aus, bis sie wieder da ist.");
    EXPECT_FALSE(setup.controller->files());
}
