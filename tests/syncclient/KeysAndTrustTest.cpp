// The space keys and the trust that goes with them, against a process that ends between the two
// writes and a keyring that drops a write: the device never holds keys without their member
// lists, so the removed device's own epoch is not taken through a gap, and a joining device is
// not left with keys and no trust. The end of the process is a store that keeps no write after
// the first one of the two; a later launch then reads what is left.
#include "Sync/SyncCrypto.h"
#include "SyncRig.h"

#include <QJsonDocument>
#include <atomic>
#include <condition_variable>
#include <gtest/gtest.h>
#include <thread>

using namespace syncing;
using synctest::problemOf;
using synctest::SyncRig;
namespace C = SyncCrypto;

namespace {

// Passes every call to `inner` until the named entry is written: with `dropOnly` that one write is
// dropped, else it lands and every later write is lost, as when the process ends right after it.
class EndingStore : public SyncSecretStore {
public:
    EndingStore(std::shared_ptr<SyncSecretStore> inner, QStringList names, bool dropOnly)
        : inner_(std::move(inner)), names_(std::move(names)), dropOnly_(dropOnly) {}
    std::optional<QString> value(const QString& name) const override { return inner_->value(name); }
    std::optional<QString> lookup(const QString& name) const override { return inner_->lookup(name); }
    void set(const std::optional<QString>& text, const QString& name) override {
        if (ended_) return;
        if (names_.contains(name)) {
            ended_ = true;
            if (dropOnly_) return;
        }
        inner_->set(text, name);
        if (dropOnly_) ended_ = false;
    }

private:
    std::shared_ptr<SyncSecretStore> inner_;
    QStringList names_;
    bool dropOnly_;
    bool ended_ = false;
};

// Lets the thread `hold` names read the trust entry as it was before another thread wrote it with
// `written` in it: that thread's first read waits for such a write (a few seconds at most), and
// its reads answer what the entry held before it.
class InterleavingStore : public SyncSecretStore {
public:
    InterleavingStore(std::shared_ptr<SyncSecretStore> inner, QString name, QString written)
        : inner_(std::move(inner)), name_(std::move(name)), written_(std::move(written)) {}
    std::optional<QString> value(const QString& name) const override { return inner_->value(name); }
    std::optional<QString> lookup(const QString& name) const override {
        if (name != name_ || std::this_thread::get_id() != held_) return inner_->lookup(name);
        std::unique_lock guard(lock_);
        if (!read_) {
            stale_ = inner_->lookup(name);
            read_ = true;
            changed_.notify_all();
            changed_.wait_for(guard, std::chrono::seconds(5), [&] { return wrote_; });
        }
        return stale_;
    }
    void set(const std::optional<QString>& text, const QString& name) override {
        inner_->set(text, name);
        if (name == name_ && text && text->contains(written_) && std::this_thread::get_id() != held_) {
            std::lock_guard guard(lock_);
            wrote_ = true;
            changed_.notify_all();
        }
    }
    void hold(std::thread::id id) { held_ = id; }
    void wake() {
        std::lock_guard guard(lock_);
        changed_.notify_all();
    }
    // Until the held thread has read, or `done` holds.
    void waitForRead(const std::function<bool()>& done) {
        std::unique_lock guard(lock_);
        changed_.wait_for(guard, std::chrono::seconds(5), [&] { return read_ || done(); });
    }

private:
    std::shared_ptr<SyncSecretStore> inner_;
    QString name_, written_;
    std::thread::id held_;
    mutable std::mutex lock_;
    mutable std::condition_variable changed_;
    mutable bool read_ = false;
    bool wrote_ = false;
    mutable std::optional<QString> stale_;
};

std::map<QString, LWWRecord> noteOf(SyncClient& client, const QString& uuid, const QString& stamp) {
    LWWRecord record;
    record.collection = QStringLiteral("meeting");
    record.uuid = uuid;
    record.schema = 1;
    record.set(QStringLiteral("notes"), JSONValue::fromString(QStringLiteral("nach dem Neustart")), stamp);
    return {{client.rid(QStringLiteral("meeting"), uuid), record}};
}

class KeysAndTrustTest : public synctest::RigTest {};

} // namespace

// A, P and C; A removes P. C takes A's epoch 2 in a launch that ends between storing the keys and
// the trust (either comes first), or whose trust write the keyring drops. P then signs an epoch 3
// of its own for C: C does not take it, and P opens nothing C writes.
TEST_F(KeysAndTrustTest, AnEndBetweenKeysAndTrustLetsNoRemovedDeviceIn) {
    for (const bool dropOnly : {false, true}) {
        SCOPED_TRACE(dropOnly ? "trust write dropped" : "ended after the first write");
        const QString lid = dropOnly ? QStringLiteral("dropped") : QStringLiteral("ended");
        const QString peer = dropOnly ? QStringLiteral("pk-dropped") : QStringLiteral("pk-ended");
        auto a = rig.device(lid);
        a.client->join("linux");
        const QJsonObject joined = rig.peer(peer, "join", {}, lid);
        const QString peerId = joined["deviceId"].toString();
        a.client->approve(listed(*a.client, peerId), joined["code"].toString());
        rig.peer(peer, "keys", {}, lid);
        auto c = rig.device(lid);
        c.client->join("linux");
        a.client->approve(listed(*a.client, *c.client->deviceId()), c.client->ownCode());
        ASSERT_EQ(c.client->loadKeys(), 1);
        a.client->remove(peerId);

        const QString trustName = c.client->account(QStringLiteral("trust"));
        const QString keysName = c.client->account(QStringLiteral("keys"));
        const auto ending = std::make_shared<EndingStore>(
            c.secrets, dropOnly ? QStringList{trustName} : QStringList{trustName, keysName}, dropOnly);
        const auto launch = rig.client(lid, ending, c.identity);
        try {
            launch->loadKeys();
        } catch (const SyncProblem& problem) {
            EXPECT_EQ(problem, SyncProblem::secretStore());
        }

        const SyncDevice cListed = listed(*a.client, *c.client->deviceId());
        const QJsonObject own = rig.peer(
            peer, "fork",
            QString::fromUtf8(QJsonDocument(QJsonObject{{"signPub", C::encode(cListed.signPub)},
                                                        {"boxPub", C::encode(cListed.boxPub)},
                                                        {"epoch", 3}})
                                  .toJson(QJsonDocument::Compact)),
            lid);
        rig.control("POST", "serve", {{"device", cListed.id}, {"epoch", 3}, {"wrapped", own["wrapped"]}});
        const auto later = rig.client(lid, c.secrets, c.identity);
        later->loadKeys();
        EXPECT_EQ(later->current()->epoch, 2);
        EXPECT_TRUE(later->trust().trusts(listed(*a.client, *a.client->deviceId()).signPub));
        const auto mine = noteOf(*later, QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E"), "1700000000000-0000-cccccc");
        const auto pulled = later->pull();
        later->push(mine);
        later->commitPull(pulled.position);
        EXPECT_FALSE(storedOpenedBy(peer, lid).contains(mine.begin()->first));
        rig.control("POST", "serve", {{"device", cListed.id}, {"epoch", QJsonValue()}});
    }
}

// A joining device's launch ends between storing its first keys and its first trust: the next
// launch is a member like any other: it takes what the approving device wrote, and what it
// writes reaches that device.
TEST_F(KeysAndTrustTest, AJoinEndedBetweenKeysAndTrustIsTakenUpAgain) {
    auto a = rig.device();
    a.client->join("linux");
    auto n = rig.device();
    ASSERT_EQ(n.client->join("linux"), SyncClient::JoinState::pending);
    a.client->approve(listed(*a.client, *n.client->deviceId()), n.client->ownCode());
    const auto ending = std::make_shared<EndingStore>(
        n.secrets, QStringList{n.client->account(QStringLiteral("trust")), n.client->account(QStringLiteral("keys"))},
        false);
    try {
        rig.client("acct", ending, n.identity)->loadKeys();
    } catch (const SyncProblem& problem) {
        EXPECT_EQ(problem, SyncProblem::secretStore());
    }
    const auto fromA = noteOf(*a.client, QStringLiteral("2F8FAD5B-D9CB-469F-A165-70867728950E"), "1700000000000-0000-aaaaaa");
    ASSERT_EQ(a.client->push(fromA).accepted.size(), 1u);
    const auto later = rig.client("acct", n.secrets, n.identity);
    EXPECT_EQ(later->loadKeys(), 1);
    const auto taken = later->pull();
    ASSERT_EQ(taken.changes.size(), 1u);
    EXPECT_EQ(taken.changes[0].rid, fromA.begin()->first);
    EXPECT_TRUE(later->takeRejected().isEmpty());
    later->commitPull(taken.position);
    const auto mine = noteOf(*later, QStringLiteral("1F8FAD5B-D9CB-469F-A165-70867728950E"), "1700000000001-0000-nnnnnn");
    ASSERT_EQ(later->push(mine).accepted.size(), 1u);
    const auto pulled = a.client->pull();
    ASSERT_EQ(pulled.changes.size(), 1u);
    EXPECT_EQ(pulled.changes[0].rid, mine.begin()->first);
    EXPECT_TRUE(a.client->takeRejected().isEmpty());
}

// The service refuses a new device's first upload of its certificate and key copies once, after a
// join and after an emergency-code redeem: the upload stays owed, nothing is sealed meanwhile, the
// next attempt makes it, and the approving device then takes the new device's records.
TEST_F(KeysAndTrustTest, ARefusedFirstUploadIsOwedAndTriedAgain) {
    for (const bool redeem : {false, true}) {
        SCOPED_TRACE(redeem ? "emergency code" : "join");
        const QString lid = redeem ? QStringLiteral("upload-code") : QStringLiteral("upload-join");
        auto a = rig.device(lid);
        a.client->join("linux");
        const QString code = redeem ? a.client->newEmergencyCode() : QString();
        auto n = rig.device(lid);
        rig.fail("PUT", "/sync/keys/self", 503, {{"error", "unavailable"}}, 1);
        if (redeem) {
            EXPECT_EQ(problemOf([&] { n.client->join(code, "linux"); }), SyncProblem::server(503, "unavailable"));
        } else {
            ASSERT_EQ(n.client->join("linux"), SyncClient::JoinState::pending);
            a.client->approve(listed(*a.client, *n.client->deviceId()), n.client->ownCode());
            EXPECT_EQ(problemOf([&] { n.client->loadKeys(); }), SyncProblem::server(503, "unavailable"));
        }
        EXPECT_TRUE(n.client->owesRotation());
        EXPECT_FALSE(listed(*a.client, *n.client->deviceId()).certified);

        const auto later = rig.client(lid, n.secrets, n.identity);
        const auto mine = noteOf(*later, QStringLiteral("3F8FAD5B-D9CB-469F-A165-70867728950E"), "1700000000002-0000-nnnnnn");
        ASSERT_EQ(later->push(mine).accepted.size(), 1u);
        EXPECT_FALSE(later->owesRotation());
        EXPECT_TRUE(listed(*a.client, *n.client->deviceId()).certified);
        const auto pulled = a.client->pull();
        ASSERT_EQ(pulled.changes.size(), 1u);
        EXPECT_EQ(pulled.changes[0].rid, mine.begin()->first);
        EXPECT_TRUE(a.client->takeRejected().isEmpty());
    }
}

// C's user removes a device on the marks' own queue while C's pull is writing the fork it found
// (P's own epoch served in place of A's): the removal, marked from what C held just before, takes
// nothing of the pull's writing away. The fork and the removal both stand.
TEST_F(KeysAndTrustTest, ARemovalMarkedWhileAPassWritesTheTrustLosesNeither) {
    const QString lid = QStringLiteral("race");
    auto a = rig.device(lid);
    a.client->join("linux");
    const QJsonObject joined = rig.peer("pr-race", "join", {}, lid);
    const QString peerId = joined["deviceId"].toString();
    a.client->approve(listed(*a.client, peerId), joined["code"].toString());
    rig.peer("pr-race", "keys", {}, lid);
    auto c = rig.device(lid);
    c.client->join("linux");
    const QString cId = *c.client->deviceId();
    a.client->approve(listed(*a.client, cId), c.client->ownCode());
    ASSERT_EQ(c.client->loadKeys(), 1);
    const QByteArray other = C::signPublicKey(C::random(32));
    const SyncDevice cListed = listed(*a.client, cId);
    a.client->remove(peerId);
    const QJsonObject own = rig.peer(
        "pr-race", "fork",
        QString::fromUtf8(QJsonDocument(QJsonObject{{"signPub", C::encode(cListed.signPub)}, {"boxPub", C::encode(cListed.boxPub)}})
                              .toJson(QJsonDocument::Compact)),
        lid);
    rig.control("POST", "serve", {{"device", cId}, {"epoch", 2}, {"wrapped", own["wrapped"]}, {"where", "instead"}});

    const auto store = std::make_shared<InterleavingStore>(c.secrets, c.client->account(QStringLiteral("trust")),
                                                          QStringLiteral("\"f\":"));
    const auto client = rig.client(lid, store, c.identity);
    std::atomic<bool> marked{false};
    std::optional<SyncProblem> refused;
    std::thread marks([&] {
        store->hold(std::this_thread::get_id());
        try {
            client->markRemoved(other, QStringLiteral("dev9"));
        } catch (const SyncProblem& problem) {
            refused = problem;
        }
        marked = true;
        store->wake();
    });
    store->waitForRead([&] { return marked.load(); });
    EXPECT_EQ(problemOf([&] { client->pull(); }), SyncProblem::forked());
    marks.join();
    EXPECT_FALSE(refused.has_value());
    const auto later = rig.client(lid, c.secrets, c.identity);
    EXPECT_TRUE(later->trust().fork.has_value());
    EXPECT_TRUE(later->trust().removed.contains(other));
    EXPECT_TRUE(later->owesRotation());
}
