#pragma once

#include "Sync/Client/SyncClient.h"
#include "Sync/SyncStore.h"
#include "TestSupport.h"
#include "ZenthAccess/HttpTransport.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <gtest/gtest.h>
#include <memory>

namespace synctest {

// The stand-in sync service (tests/sync/sync_service.py) on 127.0.0.1 with its test CA trusted
// by this process, and helpers to make clients and Python peer devices of one account.
class SyncRig {
public:
    SyncRig();
    ~SyncRig();
    bool ok() const { return port_ != 0; }
    QString error() const { return error_; }
    QUrl base() const;

    // A token whose payload names the account `lid`.
    static QString token(const QString& lid);

    struct Device {
        std::shared_ptr<syncing::MemorySyncSecretStore> secrets;
        std::shared_ptr<syncing::SyncClient> client;
        zenthaccess::DeviceIdentity identity;
    };
    // A client of the account with its own secret store and signing key; `library` binds its cursor.
    Device device(const QString& lid = QStringLiteral("acct"), const QString& library = {});
    // A client over an existing store and identity (a later launch of the same device); `send`
    // in place of this rig's transport.
    std::shared_ptr<syncing::SyncClient> client(const QString& lid, std::shared_ptr<syncing::SyncSecretStore> secrets,
                                                const zenthaccess::DeviceIdentity& identity,
                                                const QString& library = {},
                                                support::Clock& clock = support::Clock::system(),
                                                syncing::SyncClient::Send send = {});
    // Sends through this rig's transport.
    syncing::SyncClient::Send sender();

    // Runs a command of the Python peer device `name` (tests/sync/peer_device.py).
    QJsonObject peer(const QString& name, const QString& command, const QString& argument = {},
                     const QString& lid = QStringLiteral("acct"));

    QJsonObject control(const QByteArray& method, const QString& path, const QJsonObject& body = {});
    // Every request the service received, with its body.
    QJsonArray log();
    void fail(const QString& method, const QString& path, int status, const QJsonObject& body, int times = 1);

    zenthaccess::NetworkTransport& transport() { return *transport_; }
    QString caFile() const { return dir_.file("ca.pem"); }

private:
    testsupport::TempDir dir_;
    QProcess process_;
    int port_ = 0;
    QString error_;
    std::unique_ptr<zenthaccess::NetworkTransport> transport_;
};

// A case against the stand-in service, with what most cases of several devices ask of it.
class RigTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(rig.ok()) << rig.error().toStdString(); }

    // `id` as `client` lists it; a failure of the test when it is not listed.
    syncing::SyncDevice listed(syncing::SyncClient& client, const QString& id);
    // Approves the Python peer `name` on `by`; its device id.
    QString approvePeer(syncing::SyncClient& by, const QString& name, const QString& lid);
    // The record ids the peer opens with the keys it holds, whoever wrote them.
    QStringList openedBy(const QString& name, const QString& lid);
    // The record ids the peer opens among every record the service stores, read as a judge
    // would (not through the service's answers to the peer, which may refuse it).
    QStringList storedOpenedBy(const QString& name, const QString& lid);
    // A, the Python peer `peer` and C, members of one space at epoch 1.
    struct Trio {
        SyncRig::Device a, c;
        QString peerId, cId;
    };
    Trio trio(const QString& lid, const QString& peer);
    // How many requests of `method` to `path` the service received.
    int requests(const QString& method, const QString& path);

    SyncRig rig;
};

// Meetings in memory, every row pending until it is marked sent.
class MeetingRows : public syncing::SyncStore {
public:
    QString collection() const override { return QStringLiteral("meeting"); }
    qint64 order() const override { return 1; }
    qint64 schema() const override { return 1; }
    std::map<QString, syncing::LWWRecord> pendingChanges() override {
        std::map<QString, syncing::LWWRecord> changes;
        for (const QString& uuid : pending)
            changes[uuid] = rows.at(uuid);
        return changes;
    }
    void markSent(const QStringList& uuids) override {
        for (const QString& uuid : uuids)
            pending.remove(uuid);
    }
    std::optional<syncing::LWWRecord> localRecord(const QString& uuid) override {
        const auto found = rows.find(uuid);
        return found == rows.end() ? std::nullopt : std::optional<syncing::LWWRecord>(found->second);
    }
    bool apply(const QString& uuid, const syncing::LWWRecord& record, const syncing::LWWRecord::Fields&) override {
        rows[uuid] = record;
        return true;
    }
    void add(const QString& uuid, const QString& notes, const QString& stamp) {
        syncing::LWWRecord record;
        record.set(QStringLiteral("notes"), syncing::JSONValue::fromString(notes), stamp);
        rows[uuid] = record;
        pending.insert(uuid);
    }
    std::map<QString, syncing::LWWRecord> rows;
    QSet<QString> pending;
};

// The sync problem `f` throws; a failure of the test when it throws none.
template <typename F> syncing::SyncProblem problemOf(F&& f) {
    try {
        f();
    } catch (const syncing::SyncProblem& problem) {
        return problem;
    }
    ADD_FAILURE() << "no problem";
    return syncing::SyncProblem::unreachable();
}

} // namespace synctest
