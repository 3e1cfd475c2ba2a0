/*
 * Maps one delivery to the strings and flags a list row shows. The wording hangs on the status
 * first, then on the stored problem or on the number of attempts; row() gathers the pieces under
 * the keys the view binds.
 */
#include "App/Sources/IntegrationSettings/DeliveryRow.h"

#include "App/Sources/IntegrationSettings/DeliveryNames.h"

#include <QCoreApplication>

namespace integrationsettings {

using delivery::Delivery;


QString DeliveryRow::statusText(const Delivery& delivery) {
    switch (delivery.status) {
    case Delivery::Status::sent: return settingsText("angekommen");
    case Delivery::Status::failed: return delivery.problem ? *delivery.problem : settingsText("fehlgeschlagen");
    case Delivery::Status::waiting:
        // Waiting covers two situations: with 0 attempts the first try is still to come, while
        // with 2 attempts and a next try at 14:05 a German locale reads "neuer Versuch 14:05".
        // Without a next time the placeholder becomes empty.
        if (delivery.attempts == 0) return settingsText("wird gesendet");
        return settingsText("neuer Versuch %1")
            .arg(delivery.nextAttemptAt ? DeliveryNames::shortTime(*delivery.nextAttemptAt) : QString());
    }
    return {};
}

QString DeliveryRow::symbol(const Delivery& delivery) {
    switch (delivery.status) {
    case Delivery::Status::sent: return QStringLiteral("checkmark.circle");
    case Delivery::Status::failed: return QStringLiteral("exclamationmark.triangle");
    case Delivery::Status::waiting: return QStringLiteral("clock");
    }
    return {};
}

QString DeliveryRow::detail(const Delivery& delivery) {
    // The two-argument arg() fills both places in one pass, so a target name that itself contains
    // "%2" stays as typed.
    return settingsText("%1 · %2").arg(delivery.targetName,
                            DeliveryNames::dateAndTime(delivery.lastAttemptAt.value_or(delivery.createdAt)));
}

QVariantMap DeliveryRow::row(const Delivery& delivery, const QString& title) {
    // Written without braces, a form QUuid parses back when the id returns through
    // DeliverySectionState::retry.
    return {{QStringLiteral("deliveryId"), delivery.id.toString(QUuid::WithoutBraces)},
            {QStringLiteral("title"), title},
            {QStringLiteral("detail"), detail(delivery)},
            {QStringLiteral("statusText"), statusText(delivery)},
            {QStringLiteral("symbol"), symbol(delivery)},
            {QStringLiteral("failed"), delivery.status == Delivery::Status::failed}};
}

} // namespace integrationsettings
