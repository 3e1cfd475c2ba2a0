#include "SecretBackend.h"

#include <QCoreApplication>

namespace platform {

std::optional<QString> SecretStatus::message(std::int32_t status) {
    const char* text = nullptr;
    switch (status) {
    case itemNotFound:
        text = "Das Objekt wurde im Schlüsselbund nicht gefunden.";
        break;
    case duplicateItem:
        text = "Das Objekt ist im Schlüsselbund bereits vorhanden.";
        break;
    case notAvailable:
        text = "Kein Schlüsselbund erreichbar: Auf dem Sitzungsbus antwortet kein Secret Service (etwa der "
               "GNOME-Schlüsselbund oder KWallet).";
        break;
    case noDefaultKeychain:
        text = "Es gibt keinen Standard-Schlüsselbund.";
        break;
    case interactionNotAllowed:
        text = "Der Schlüsselbund ist gesperrt und konnte nicht entsperrt werden.";
        break;
    case authFailed:
        text = "Der Schlüsselbund hat den Zugriff verweigert.";
        break;
    case userCanceled:
        text = "Der Vorgang wurde abgebrochen.";
        break;
    case ioError:
        text = "Der Schlüsselbund hat einen Fehler gemeldet.";
        break;
    default:
        return std::nullopt;
    }
    return QCoreApplication::translate("platform", text);
}

} // namespace platform
