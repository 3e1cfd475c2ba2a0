/*
 * Provides the process's one keychain over libsecret and settles, by a single lookup whose answer
 * is kept, whether items can carry the family's access group.
 */
#include "Storage/Keychain/Keychain.h"

#include "Platform/LibsecretBackend.h"
#include "Storage/Database/KeltoIDs.h"

#include <QLoggingCategory>

namespace storage {

Q_LOGGING_CATEGORY(lcKeychain, "veskara.keychain")

namespace {

// The log names what the Secret Service answered, not the status number it is kept as.
QString statusWords(std::int32_t status) {
    using platform::SecretStatus;
    switch (status) {
    case SecretStatus::notAvailable: return QStringLiteral("no Secret Service");
    case SecretStatus::noDefaultKeychain: return QStringLiteral("no default collection");
    case SecretStatus::interactionNotAllowed: return QStringLiteral("collection locked");
    case SecretStatus::authFailed: return QStringLiteral("unlock refused");
    case SecretStatus::userCanceled: return QStringLiteral("unlock cancelled");
    case SecretStatus::ioError: return QStringLiteral("input/output error");
    // Success and itemNotFound would land here too, but the only caller has already ruled both
    // out.
    default: return QStringLiteral("unknown answer");
    }
}

} // namespace

Keychain::Keychain(std::shared_ptr<platform::SecretBackend> backend) : backend_(std::move(backend)) {}

std::shared_ptr<Keychain> Keychain::standard() {
    // Built on the first call, thread-safely, so all callers share one backend and one probe
    // result.
    static const auto keychain = std::make_shared<Keychain>(std::make_shared<platform::LibsecretBackend>());
    return keychain;
}

bool Keychain::dataProtectionAvailable() {
    // Concurrent first callers wait here until the probe ends, which is why the flag is read below
    // without a lock.
    std::call_once(probed_, [this] {
        const platform::SecretQuery probe{QString(KeltoIDs::shared) + QStringLiteral(".probe"),
                                          QStringLiteral("probe"), QString(KeltoIDs::keychainGroup)};
        const std::int32_t status = backend_->copyMatching(probe, nullptr);
        // A missing item still proves the lookup worked. A collection locked at this moment gives
        // interactionNotAllowed, hence false, and unlocking it later does not change this object's
        // answer.
        dataProtection_ =
            status == platform::SecretStatus::success || status == platform::SecretStatus::itemNotFound;
        if (dataProtection_)
            qCInfo(lcKeychain, "shared keychain: items of the group");
        else
            qCInfo(lcKeychain, "shared keychain: items without a group (%s)", qPrintable(statusWords(status)));
    });
    return dataProtection_;
}

} // namespace storage
