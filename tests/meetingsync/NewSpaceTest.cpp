// A library that was already synchronised into one space, then feeds another (a second account
// on the same computer, or sync switched off and on, which starts the space anew): a device
// approved in the new space must receive the whole library, not only what is added later.
#include "CompareLibraries.h"
#include "MeetingSync/MeetingSync.h"
#include "SyncFixtures.h"
#include "SyncRig.h"
#include "Sync/SyncEngine.h"

#include <gtest/gtest.h>

using namespace syncfixtures;
using synctest::SyncRig;

namespace {

struct Side {
    std::shared_ptr<storage::AppDatabase> db;
    std::shared_ptr<syncing::SyncClock> clock;
};

Side open(const QString& path, const QString& node) {
    Side side{storage::AppDatabase::open(path), nullptr};
    side.clock = meetingsync::MeetingSync::makeClock(*side.db, node);
    return side;
}

syncing::SyncEngine::Report pass(Side& side, const std::shared_ptr<syncing::SyncClient>& client) {
    syncing::SyncEngine engine(client,
                               meetingsync::MeetingSync::stores(side.db, meetingsync::MeetingSync::tickFrom(side.clock),
                                                                false, [client] { return client->spaceMark(); }));
    return engine.syncNow();
}

// The user types the code the waiting device shows.
void approvePending(syncing::SyncClient& approver, syncing::SyncClient& waiting) {
    for (const syncing::SyncDevice& device : approver.devices())
        if (device.state == QLatin1String("pending")) approver.approve(device, waiting.ownCode());
}

struct Case {
    const char* name;
    bool sameAccount; // off and on again in the same account, else a second account
};

class NewSpaceTest : public ::testing::TestWithParam<Case> {};

} // namespace

TEST_P(NewSpaceTest, AnApprovedDeviceOfTheNewSpaceReceivesTheWholeLibrary) {
    SyncRig rig;
    ASSERT_TRUE(rig.ok()) << rig.error().toStdString();
    testsupport::TempDir dir;
    Side a = open(dir.file("a.sqlite"), QStringLiteral("AAAAAA"));
    const QUuid meeting = addMeeting(*a.db, QStringLiteral("Planung"));
    addMeeting(*a.db, QStringLiteral("Kickoff"));
    addSegment(*a.db, meeting, 0, QStringLiteral("Guten Morgen"));
    addArea(*a.db, QStringLiteral("Vertrieb"));

    auto first = rig.device(QStringLiteral("acct"), QStringLiteral("a"));
    ASSERT_EQ(first.client->join(QStringLiteral("linux")), syncing::SyncClient::JoinState::active);
    EXPECT_GE(pass(a, first.client).sent, 4);
    EXPECT_EQ(pass(a, first.client).sent, 0);

    const QString account = GetParam().sameAccount ? QStringLiteral("acct") : QStringLiteral("other");
    auto second = rig.device(account, QStringLiteral("a"));
    if (GetParam().sameAccount) {
        // Switched off: this device leaves the space, its last member, and forgets it.
        first.client->remove(*first.client->deviceId());
        first.client->forgetLocally();
        second = first;
    }
    ASSERT_EQ(second.client->join(QStringLiteral("linux")), syncing::SyncClient::JoinState::active);
    EXPECT_GE(pass(a, second.client).sent, 4) << "the new space got nothing of the library";

    Side b = open(dir.file("b.sqlite"), QStringLiteral("BBBBBB"));
    auto other = rig.device(account, QStringLiteral("b"));
    ASSERT_EQ(other.client->join(QStringLiteral("linux")), syncing::SyncClient::JoinState::pending);
    approvePending(*second.client, *other.client);
    other.client->loadKeys();
    pass(b, other.client);
    EXPECT_EQ(compare(dir.file("a.sqlite"), dir.file("b.sqlite")), QStringLiteral("same 4"));

    // Nothing is sent twice once the space has the library.
    EXPECT_EQ(pass(a, second.client).sent, 0);
}

INSTANTIATE_TEST_SUITE_P(Spaces, NewSpaceTest,
                         ::testing::Values(Case{"SecondAccount", false}, Case{"SwitchedOffAndOn", true}),
                         [](const auto& info) { return std::string(info.param.name); });
