/*
 * Turns a failed keychain status into a translated message, preferring the platform's text and
 * falling back to the number itself.
 */
#include "Storage/Keychain/KeychainError.h"

#include "Platform/SecretBackend.h"

#include <QCoreApplication>

namespace storage {

QString KeychainError::description() const {
    const QString detail = platform::SecretStatus::message(status).value_or(
        QCoreApplication::translate("storage", "Fehler %1").arg(status));
    return QCoreApplication::translate("storage", "Schlüsselbund: %1").arg(detail);
}

} // namespace storage
