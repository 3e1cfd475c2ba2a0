#include "Storage/Keychain/Keychain.h"

#include "Platform/LibsecretBackend.h"
#include "Storage/Database/KeltoIDs.h"

#include <QLoggingCategory>

namespace storage {

Q_LOGGING_CATEGORY(lcKeychain, "veskara.keychain")

Keychain::Keychain(std::shared_ptr<platform::SecretBackend> backend) : backend_(std::move(backend)) {}

std::shared_ptr<Keychain> Keychain::standard() {
    static const auto keychain = std::make_shared<Keychain>(std::make_shared<platform::LibsecretBackend>());
    return keychain;
}

bool Keychain::dataProtectionAvailable() {
    std::call_once(probed_, [this] {
        const platform::SecretQuery probe{QString(KeltoIDs::shared) + QStringLiteral(".probe"),
                                          QStringLiteral("probe"), QString(KeltoIDs::keychainGroup)};
        const std::int32_t status = backend_->copyMatching(probe, nullptr);
        dataProtection_ =
            status == platform::SecretStatus::success || status == platform::SecretStatus::itemNotFound;
        qCInfo(lcKeychain, "shared keychain: %s (%d)", dataProtection_ ? "data protection" : "file",
               int(status));
    });
    return dataProtection_;
}

} // namespace storage
