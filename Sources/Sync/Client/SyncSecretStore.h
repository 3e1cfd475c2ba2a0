#pragma once

#include "Storage/Keychain/KeychainStore.h"

#include <QMap>
#include <QString>
#include <mutex>
#include <optional>

namespace syncing {

// Where the sync client keeps every lasting value: text entries by name.
class SyncSecretStore {
public:
    virtual ~SyncSecretStore() = default;
    // The entry, or nothing when it is absent or cannot be read.
    virtual std::optional<QString> value(const QString& name) const = 0;
    // The entry, or nothing only when the store holds none; a store that cannot answer now throws
    // its error (a support::Error) instead, so that no caller replaces what it could not read.
    virtual std::optional<QString> lookup(const QString& name) const { return value(name); }
    // Stores the text; nothing removes the entry. Failures are dropped.
    virtual void set(const std::optional<QString>& text, const QString& name) = 0;
};

// The family's keychain store (KeltoIDs::shared): the Secret Service.
class KeychainSyncSecretStore : public SyncSecretStore {
public:
    KeychainSyncSecretStore();
    explicit KeychainSyncSecretStore(storage::KeychainStore keychain);
    std::optional<QString> value(const QString& name) const override;
    std::optional<QString> lookup(const QString& name) const override;
    void set(const std::optional<QString>& text, const QString& name) override;

private:
    storage::KeychainStore keychain_;
};

// In memory behind a lock; for tests. `failing` makes lookups throw, as a locked keychain does.
class MemorySyncSecretStore : public SyncSecretStore {
public:
    std::optional<QString> value(const QString& name) const override;
    std::optional<QString> lookup(const QString& name) const override;
    void set(const std::optional<QString>& text, const QString& name) override;
    QMap<QString, QString> values() const;
    void setFailing(bool failing);

private:
    mutable std::mutex lock_;
    QMap<QString, QString> values_;
    bool failing_ = false;
};

} // namespace syncing
