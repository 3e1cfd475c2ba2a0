/*
 * Gives the secret store interface two backings: one forwards each call to a keychain, the other
 * works on a map in memory under a mutex. The memory store's failing flag splits its reads:
 * value() then answers nothing, while lookup() throws. A refused write is not reported by either.
 */
#include "Sync/Client/SyncSecretStore.h"

#include "Storage/Keychain/KeychainError.h"
#include "Storage/Database/KeltoIDs.h"

namespace syncing {

KeychainSyncSecretStore::KeychainSyncSecretStore() : keychain_(QString(storage::KeltoIDs::shared)) {}

KeychainSyncSecretStore::KeychainSyncSecretStore(storage::KeychainStore keychain) : keychain_(std::move(keychain)) {}

std::optional<QString> KeychainSyncSecretStore::value(const QString& name) const {
    return keychain_.value(name);
}

std::optional<QString> KeychainSyncSecretStore::lookup(const QString& name) const {
    return keychain_.lookup(name);
}

void KeychainSyncSecretStore::set(const std::optional<QString>& text, const QString& name) {
    try {
        keychain_.setValue(text, name);
    } catch (const support::Error&) {
        // Dropped: the value is simply absent at the next read.
    }
}

std::optional<QString> MemorySyncSecretStore::value(const QString& name) const {
    std::lock_guard guard(lock_);
    // QMap::value() gives an empty string for a missing name, so without contains() an absent
    // entry would look like a stored empty text.
    if (failing_ || !values_.contains(name)) return std::nullopt;
    return values_.value(name);
}

std::optional<QString> MemorySyncSecretStore::lookup(const QString& name) const {
    std::lock_guard guard(lock_);
    if (failing_) throw storage::KeychainError(-1);
    if (!values_.contains(name)) return std::nullopt;
    return values_.value(name);
}

void MemorySyncSecretStore::set(const std::optional<QString>& text, const QString& name) {
    std::lock_guard guard(lock_);
    // The map is left as it was, so earlier entries can be read again once failing is switched
    // off.
    if (failing_) return;
    if (text)
        values_.insert(name, *text);
    else
        values_.remove(name);
}

QMap<QString, QString> MemorySyncSecretStore::values() const {
    std::lock_guard guard(lock_);
    return values_;
}

void MemorySyncSecretStore::setFailing(bool failing) {
    std::lock_guard guard(lock_);
    failing_ = failing;
}

} // namespace syncing
