/*
 * Builds simulated devices for the sync tests, each a real controller over an in-memory store, its
 * own secrets, settings and a hand-moved clock. makeSide sets up what a device keeps and calls
 * launch, which puts a controller on top. Calling launch again on the same side replaces only the
 * controller, so records, secrets and identity carry over as in a restart. The controller is given
 * raw pointers into the side, so the side has to stay at one address and outlive it; makeSide
 * therefore hands it out on the heap.
 */
#pragma once

#include "KeltoUI/Sync/SyncController.h"
#include "SyncRig.h"

#include "TestSupport.h"

#include <QSet>
#include <QSettings>
#include <mutex>

namespace synctest {

using namespace syncing;

// The account session: signed in as `lid`, or signed out (no lid), or still loading.
class Account : public keltoui::SyncAccount {
public:
    explicit Account(QString lid) : lid_(std::move(lid)) {}
    std::optional<QString> credential() const override {
        // The token is made from the current lid at each call, so a change through set shows at
        // the next read.
        return lid_ ? std::optional<QString>(SyncRig::token(*lid_)) : std::nullopt;
    }
    std::optional<QString> licenseId() const override { return lid_; }
    bool loading() const override { return loading_; }
    void set(std::optional<QString> lid) {
        lid_ = std::move(lid);
        emit changed();
    }
    void setLoading(bool loading) {
        loading_ = loading;
        emit changed();
    }

private:
    std::optional<QString> lid_;
    bool loading_ = false;
};

// One table in memory: rows are records; what was applied is kept.
class MemoryStore : public SyncStore {
public:
    QString collection() const override { return QStringLiteral("meeting"); }
    qint64 order() const override { return 0; }
    qint64 schema() const override { return 1; }
    // Hands out copies and leaves the ids pending; only markSent takes them off, so a push that
    // fails can be tried again.
    std::map<QString, LWWRecord> pendingChanges() override {
        std::lock_guard guard(lock);
        std::map<QString, LWWRecord> out;
        for (const QString& uuid : pending)
            out[uuid] = rows[uuid];
        return out;
    }
    void markSent(const QStringList& uuids) override {
        std::lock_guard guard(lock);
        for (const QString& uuid : uuids)
            pending.remove(uuid);
    }
    std::optional<LWWRecord> localRecord(const QString& uuid) override {
        std::lock_guard guard(lock);
        // Checked first because operator[] on the map would insert an empty record for an unknown
        // id.
        if (!rows.count(uuid)) return std::nullopt;
        return rows[uuid];
    }
    // Replaces the whole row with the given record, ignores the field set and leaves pending as it
    // is, so a received record is not queued for sending.
    bool apply(const QString& uuid, const LWWRecord& record, const LWWRecord::Fields&) override {
        std::lock_guard guard(lock);
        rows[uuid] = record;
        return true;
    }
    void write(const QString& uuid, const QString& notes, const QString& stamp) {
        std::lock_guard guard(lock);
        // Sets one field and keeps the row's others; a new id gets its row here. Writing the same
        // id twice leaves it pending once.
        rows[uuid].set(QStringLiteral("notes"), JSONValue::fromString(notes), stamp);
        pending.insert(uuid);
    }
    QString notes(const QString& uuid) {
        std::lock_guard guard(lock);
        return rows.count(uuid) && rows[uuid].fields.count("notes") ? rows[uuid].fields["notes"].v.string() : QString();
    }
    std::mutex lock;
    std::map<QString, LWWRecord> rows;
    QSet<QString> pending;
};

struct Side {
    std::unique_ptr<Account> account;
    zenthaccess::DeviceIdentity identity = zenthaccess::DeviceIdentity::generate();
    QString name;
    bool recording = false;
    std::shared_ptr<MemoryStore> store = std::make_shared<MemoryStore>();
    std::shared_ptr<MemorySyncSecretStore> secrets = std::make_shared<MemorySyncSecretStore>();
    std::shared_ptr<QSettings> defaults;
    support::ManualClock clock{QDateTime::currentDateTimeUtc()};
    // Declared last and so destroyed first, while the account and clock it points to still exist.
    std::unique_ptr<keltoui::SyncController> controller;
};

// A new controller over the side's account, stores, secrets, settings and identity: the next
// launch of the same device.
inline void launch(Side& side, SyncRig& rig, testsupport::TempDir& dir, bool libraryAvailable = true) {
    // The old controller must be gone before a new one opens the same store, secrets and settings.
    side.controller.reset();
    const QString name = side.name;
    const auto identity = side.identity;
    keltoui::SyncController::Parts parts;
    parts.identity = [identity] { return identity; };
    parts.secrets = side.secrets;
    parts.base = rig.base();
    parts.send = SyncClient::blockingSend(rig.transport().sender(), &rig.transport());
    parts.scope = QStringLiteral("app.test");
    parts.library = name;
    parts.libraryAvailable = libraryAvailable;
    // Both this path and the settings file come from the name: side "a" uses
    // a/kelto/sync-waiting.json and a.conf. Sides in one directory need different names to stay
    // apart.
    parts.parkedFile = dir.file(name + "/kelto/sync-waiting.json");
    parts.defaults = side.defaults;
    parts.clock = &side.clock;
    parts.deviceName = [name] { return QStringLiteral("Rechner ") + name; };
    auto store = side.store;
    Side* self = &side;
    side.controller = std::make_unique<keltoui::SyncController>(
        side.account.get(),
        [store](keltoui::SyncController::Stamp, keltoui::SyncController::Space) {
            return std::vector<std::shared_ptr<SyncStore>>{store};
        },
        [self] { return self->recording; }, std::move(parts));
}

// Sides made with the default lid belong to the same account and can meet as its devices.
inline std::unique_ptr<Side> makeSide(SyncRig& rig, testsupport::TempDir& dir, const QString& name,
                                      bool libraryAvailable = true, const QString& lid = QStringLiteral("acct")) {
    auto s = std::make_unique<Side>();
    s->name = name;
    s->account = std::make_unique<Account>(lid);
    s->defaults = std::make_shared<QSettings>(dir.file(name + ".conf"), QSettings::IniFormat);
    // Comes after account and settings are in place, because launch passes both on to the
    // controller.
    launch(*s, rig, dir, libraryAvailable);
    return s;
}

} // namespace synctest
