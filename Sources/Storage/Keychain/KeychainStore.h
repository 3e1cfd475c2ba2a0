#pragma once

#include "Storage/Keychain/Keychain.h"

#include <QString>
#include <memory>
#include <optional>

namespace storage {

// Small text secrets, one per account name, under one keychain service. Every secret of the
// application goes through a store. The store of the family service (KeltoIDs::shared) carries
// the family's access group and keeps its items in the data-protection keychain when the probe
// allows it, where the sibling application sees them; every other store uses the file-based
// keychain. A store is a plain value; all calls run the keychain on the calling thread.
class KeychainStore {
public:
    // On the process's keychain (Keychain::standard()).
    explicit KeychainStore(const QString& service);
    KeychainStore(const QString& service, std::shared_ptr<Keychain> keychain);

    const QString& service() const { return service_; }
    // KeltoIDs::keychainGroup exactly when the service is KeltoIDs::shared.
    const std::optional<QString>& accessGroup() const { return accessGroup_; }

    // The probe result of the process's keychain.
    static bool dataProtectionAvailable();

    // The stored text, or absent. Never fails: any keychain failure, or bytes that are not UTF-8,
    // read as absent. A protected store that finds the text only in the file-based keychain also
    // copies it into the data-protection keychain (the file-based item stays).
    std::optional<QString> value(const QString& account) const;

    // The same read, for callers that would write or delete in place of a missing text: absent
    // only when the keychain holds no item for the account (or its bytes are not UTF-8). A
    // keychain that cannot answer (locked, no Secret Service, no reply in time) throws
    // KeychainError with the failing call's status instead.
    std::optional<QString> lookup(const QString& account) const;

    // Stores the text trimmed of white space and line breaks at both ends; an absent or blank text
    // deletes the account's item instead (deleting what is not there succeeds). Throws
    // KeychainError with the failing call's status.
    void setValue(const std::optional<QString>& text, const QString& account) const;

private:
    bool isProtected() const;
    platform::SecretQuery baseQuery(const QString& account) const;
    platform::SecretQuery protectedQuery(const QString& account) const;
    std::optional<QString> find(const QString& account, bool strict) const;
    // With `strict`, a failure other than itemNotFound throws KeychainError instead of reading as
    // absent.
    std::optional<QString> read(const platform::SecretQuery& query, bool strict = false) const;
    void write(const QString& text, const platform::SecretQuery& query) const;
    void remove(const platform::SecretQuery& query) const;

    QString service_;
    std::optional<QString> accessGroup_;
    std::shared_ptr<Keychain> keychain_;
};

} // namespace storage
