/*
 * Builds the module's two errors, whose texts are translated when the error is made, not when it
 * is shown.
 */
#include "ZenthAccessError.h"

#include <QCoreApplication>

namespace zenthaccess {

ZenthAccessError ZenthAccessError::keyNotStored() {
    return ZenthAccessError(QCoreApplication::translate(
        "ZenthAccess", "Der Geräteschlüssel kann nicht im Schlüsselbund gespeichert werden. Ohne "
                       "Schlüsselbund (Secret Service) kann sich dieses Gerät nicht anmelden."));
}

ZenthAccessError ZenthAccessError::keyNotReadable(const QString& reason) {
    // The reason is filled in after the lookup, so the text to translate stays the same for every
    // failure.
    return ZenthAccessError(
        QCoreApplication::translate("ZenthAccess", "Der Geräteschlüssel kann gerade nicht gelesen werden. %1")
            .arg(reason));
}

} // namespace zenthaccess
