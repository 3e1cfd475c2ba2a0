#pragma once

#include "Platform/SecretBackend.h"

#include <QLoggingCategory>
#include <memory>
#include <mutex>

namespace storage {

// Log lines of the keychain layer name the store, the account and the status, never a secret.
Q_DECLARE_LOGGING_CATEGORY(lcKeychain)

// The keychain the key stores talk to: a secret backend and the answer of the data-protection
// probe, computed once on first use from any thread. The process has one (`standard()`, the
// desktop's Secret Service); tests make their own around a backend of their choice.
class Keychain {
public:
    explicit Keychain(std::shared_ptr<platform::SecretBackend> backend);

    // The process's keychain: the Secret Service through libsecret.
    static std::shared_ptr<Keychain> standard();

    platform::SecretBackend& backend() const { return *backend_; }

    // Whether items of the family's access group can be kept in the data-protection keychain:
    // the probe looks for the item "probe" of service KeltoIDs::shared + ".probe" there (it is
    // never written) and counts success or itemNotFound as available. Logs one line with the
    // outcome and the status.
    bool dataProtectionAvailable();

private:
    std::shared_ptr<platform::SecretBackend> backend_;
    std::once_flag probed_;
    bool dataProtection_ = false;
};

} // namespace storage
