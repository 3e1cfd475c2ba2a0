/*
 * Turns a problem's kind into one German sentence; only the server kind also shows the stored
 * status and error text.
 */
#include "Sync/SyncProblem.h"

namespace syncing {

QString SyncProblem::description() const {
    // Lists each kind with no default branch, so a compiler that checks enum switches can point
    // out a newly added kind that has no sentence here.
    switch (kind_) {
    case Kind::server:
        // The status fills %1 first, then the error text fills %2: 403 and "denied" end in "(403
        // denied)". With the error text put in last, a percent marker inside it is not substituted
        // again.
        return QStringLiteral("Der Synchronisierungsdienst hat abgelehnt (%1 %2).").arg(status_).arg(error_);
    case Kind::offline:
        return QStringLiteral("Keine Internetverbindung.");
    case Kind::unreachable:
        return QStringLiteral("Der Synchronisierungsdienst ist nicht erreichbar.");
    case Kind::pending:
        return QStringLiteral("Dieses Gerät ist noch nicht freigegeben.");
    case Kind::noKeys:
        return QStringLiteral("Diesem Gerät fehlen die Schlüssel.");
    case Kind::badCode:
        return QStringLiteral("Der Notfallcode stimmt nicht.");
    case Kind::slowDown:
        return QStringLiteral("Der Synchronisierungsdienst bittet um eine Pause.");
    case Kind::secretStore:
        return QStringLiteral("Der Schlüsselbund antwortet nicht.");
    case Kind::signedOut:
        return QStringLiteral("Kein Konto angemeldet.");
    case Kind::badAnswer:
        return QStringLiteral("Der Synchronisierungsdienst hat unlesbar geantwortet.");
    case Kind::forked:
        return QStringLiteral("Die Geräte sind sich uneins, wer zum Abgleich gehört.");
    case Kind::awaitingKeys:
        return QStringLiteral("Dieses Gerät wartet auf die neuen Schlüssel eines anderen Geräts.");
    case Kind::removedDevice:
        return QStringLiteral("Dieses Gerät wurde entfernt; es kann nur mit einem neuen Beitritt zurück.");
    }
    // Reached only if kind_ holds a value outside the enum; the text is then a null QString.
    return {};
}

} // namespace syncing
