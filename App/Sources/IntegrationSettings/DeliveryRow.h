#pragma once

#include "Delivery/DeliveryModel.h"

#include <QString>
#include <QVariantMap>

namespace integrationsettings {

// The one wording of a send's state, used by the recent sends, the target summaries and the test
// result, and the rest of what a row of one send shows. Pure; main thread.
class DeliveryRow {
public:
    // "angekommen"; a failure's stored problem as it stands, else "fehlgeschlagen"; "wird gesendet"
    // before the first try; "neuer Versuch " and the clock time of the next try while it waits.
    static QString statusText(const delivery::Delivery& delivery);
    // "clock", "checkmark.circle" or "exclamationmark.triangle".
    static QString symbol(const delivery::Delivery& delivery);
    // The target's name, " · " and the time of the last try (else of the creation).
    static QString detail(const delivery::Delivery& delivery);
    // What the view of one row binds: deliveryId, title, detail, statusText, symbol, failed.
    static QVariantMap row(const delivery::Delivery& delivery, const QString& title);
};

} // namespace integrationsettings
