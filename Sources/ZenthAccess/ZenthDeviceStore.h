#pragma once

#include "Storage/Keychain/KeychainStore.h"

#include <QMap>
#include <QString>
#include <mutex>
#include <optional>

namespace zenthaccess {

// Where the device keeps its signing key, its name and its device ids: text items by name.
class ZenthDeviceStore {
public:
    virtual ~ZenthDeviceStore() = default;
    // The item's text, or nothing when it is absent or cannot be read.
    virtual std::optional<QString> value(const QString& name) const = 0;
    // The item's text, or nothing only when the store holds no such item: a store that cannot
    // answer now throws its error (a support::Error) rather than report the item missing.
    virtual std::optional<QString> lookup(const QString& name) const { return value(name); }
    // Stores the text; nothing removes the item. False when the store could not keep it; callers
    // other than the signing key go on as if it had been kept.
    virtual bool set(const std::optional<QString>& text, const QString& name) = 0;
};

// The items in the keychain, by default under the family service (KeltoIDs::shared).
class KeychainZenthDeviceStore : public ZenthDeviceStore {
public:
    KeychainZenthDeviceStore();
    explicit KeychainZenthDeviceStore(storage::KeychainStore keychain);

    std::optional<QString> value(const QString& name) const override;
    // Throws storage::KeychainError when the keychain cannot answer (locked, no reply).
    std::optional<QString> lookup(const QString& name) const override;
    bool set(const std::optional<QString>& text, const QString& name) override;

    storage::KeychainStore keychain;
};

// The items in memory, behind a lock.
class MemoryZenthDeviceStore : public ZenthDeviceStore {
public:
    explicit MemoryZenthDeviceStore(QMap<QString, QString> values = {});

    std::optional<QString> value(const QString& name) const override;
    bool set(const std::optional<QString>& text, const QString& name) override;
    QMap<QString, QString> values() const;

private:
    mutable std::mutex lock_;
    QMap<QString, QString> values_;
};

} // namespace zenthaccess
