/*
 * Keeps named text items either in the keychain or in a map in memory. The keychain version hands
 * both kinds of read on unchanged and turns a KeychainError on writing into false. The memory
 * version holds one lock during each access to its map, so it can be shared between threads.
 */
#include "ZenthDeviceStore.h"

#include "Storage/Database/KeltoIDs.h"
#include "Storage/Keychain/KeychainError.h"

namespace zenthaccess {

KeychainZenthDeviceStore::KeychainZenthDeviceStore()
    : keychain(storage::KeychainStore(QString(storage::KeltoIDs::shared))) {}

KeychainZenthDeviceStore::KeychainZenthDeviceStore(storage::KeychainStore keychain)
    : keychain(std::move(keychain)) {}

std::optional<QString> KeychainZenthDeviceStore::value(const QString& name) const {
    return keychain.value(name);
}

std::optional<QString> KeychainZenthDeviceStore::lookup(const QString& name) const {
    return keychain.lookup(name);
}

bool KeychainZenthDeviceStore::set(const std::optional<QString>& text, const QString& name) {
    try {
        keychain.setValue(text, name);
        return true;
    } catch (const storage::KeychainError&) {
        // Only a KeychainError becomes false; any other exception reaches the caller.
        return false;
    }
}

MemoryZenthDeviceStore::MemoryZenthDeviceStore(QMap<QString, QString> values) : values_(std::move(values)) {}

std::optional<QString> MemoryZenthDeviceStore::value(const QString& name) const {
    std::lock_guard guard(lock_);
    const auto it = values_.constFind(name);
    // The inherited lookup() ends here too, so nothing means absent for both reads.
    if (it == values_.constEnd()) return std::nullopt;
    return *it;
}

bool MemoryZenthDeviceStore::set(const std::optional<QString>& text, const QString& name) {
    std::lock_guard guard(lock_);
    if (text)
        values_.insert(name, *text);
    else
        values_.remove(name);
    return true;
}

QMap<QString, QString> MemoryZenthDeviceStore::values() const {
    std::lock_guard guard(lock_);
    // The copy is made under the lock; later writes do not change it.
    return values_;
}

} // namespace zenthaccess
