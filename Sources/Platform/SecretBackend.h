#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

namespace platform {

// Status codes of secret-store calls. The keychain logic decides on these numbers, so they keep
// the values of the macOS Security framework that it was written against.
struct SecretStatus {
    SecretStatus() = delete;

    static constexpr std::int32_t success = 0;
    static constexpr std::int32_t itemNotFound = -25300;
    static constexpr std::int32_t duplicateItem = -25299;
    // No Secret Service answers on the session bus (or there is no session bus).
    static constexpr std::int32_t notAvailable = -25291;
    static constexpr std::int32_t noDefaultKeychain = -25307;
    // The collection is locked and could not be unlocked.
    static constexpr std::int32_t interactionNotAllowed = -25308;
    static constexpr std::int32_t authFailed = -25293;
    static constexpr std::int32_t userCanceled = -128;
    static constexpr std::int32_t ioError = -36;

    // The German text for a status, the way the system describes its own codes; absent for a
    // code this layer does not know.
    static std::optional<QString> message(std::int32_t status);
};

// The item one call addresses. With an access group the item lives in the data-protection
// keychain of that group; without one in the file-based keychain. The two never see each
// other's items.
struct SecretQuery {
    QString service;
    QString account;
    std::optional<QString> accessGroup;

    bool operator==(const SecretQuery&) const = default;
};

// The four keychain calls the keychain logic relies on, each answering with a status.
// Implementations are safe to call from any thread and never log secret bytes.
class SecretBackend {
public:
    virtual ~SecretBackend() = default;

    // Looks the item up: success (and its bytes in `data` when given), itemNotFound, or a
    // failure. With `data` null only the item's existence is checked, which never prompts.
    virtual std::int32_t copyMatching(const SecretQuery& query, QByteArray* data) = 0;
    // Replaces the secret of every item matching the query: success, itemNotFound, or a failure.
    virtual std::int32_t update(const SecretQuery& query, const QByteArray& data) = 0;
    // Adds the item: success, duplicateItem when it exists already, or a failure.
    virtual std::int32_t add(const SecretQuery& query, const QByteArray& data) = 0;
    // Deletes every item matching the query: success, itemNotFound, or a failure.
    virtual std::int32_t remove(const SecretQuery& query) = 0;
};

} // namespace platform
