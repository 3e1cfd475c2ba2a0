#pragma once

#include "Support/Error.h"

#include <cstdint>

namespace storage {

// A keychain call that failed, with its status code (platform::SecretStatus). The description is
// "Schlüsselbund: " and the keychain's own text for the status, or "Fehler <status>" when it has none.
class KeychainError : public support::Error {
public:
    explicit KeychainError(std::int32_t status) : status(status) {}

    std::int32_t status;

    QString description() const override;

    bool operator==(const KeychainError& other) const { return status == other.status; }
};

} // namespace storage
