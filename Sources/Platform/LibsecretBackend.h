#pragma once

#include "SecretBackend.h"

#include <memory>
#include <mutex>

namespace platform {

// The desktop session's Secret Service (GNOME Keyring, KWallet, KeePassXC) through libsecret,
// over D-Bus only: libsecret's local-file mode is never used, and without a Secret Service every
// call answers SecretStatus::notAvailable, so nothing is ever written in plain text.
//
// Items carry the attributes "service" and "account"; items of the data-protection keychain also
// carry "group" (the access group), items of the file-based keychain carry no "group". New items go
// into the default collection. A locked collection is unlocked through the service's own prompt.
//
// Calls are serialised and block the calling thread for the D-Bus round trips. After a failure
// the connection is opened afresh on the next call, so a Secret Service started later is found.
class LibsecretBackend : public SecretBackend {
public:
    LibsecretBackend();
    ~LibsecretBackend() override;
    LibsecretBackend(const LibsecretBackend&) = delete;
    LibsecretBackend& operator=(const LibsecretBackend&) = delete;

    std::int32_t copyMatching(const SecretQuery& query, QByteArray* data) override;
    std::int32_t update(const SecretQuery& query, const QByteArray& data) override;
    std::int32_t add(const SecretQuery& query, const QByteArray& data) override;
    std::int32_t remove(const SecretQuery& query) override;

    // The names of the item attributes, for tools that look at the same items.
    static constexpr const char* serviceAttribute = "service";
    static constexpr const char* accountAttribute = "account";
    static constexpr const char* groupAttribute = "group";

private:
    struct Connection;
    std::mutex mutex_;
    std::unique_ptr<Connection> connection_;
};

} // namespace platform
