/*
 * Keeps the two ids a recipe sheet depends on, the use case and the automation service, and
 * derives its texts from them on each read. Both setters emit the one signal that the dependent
 * properties share, so a change refreshes header, steps and button title together. An unknown use
 * case leaves header and steps empty.
 */
#include "App/Sources/IntegrationSettings/DeliveryRecipeState.h"

#include "App/Sources/IntegrationSettings/DeliveryNames.h"
#include "Delivery/DeliveryUseCase.h"

#include <QCoreApplication>

namespace integrationsettings {

using delivery::DeliveryTarget;
using delivery::DeliveryUseCase;

namespace {
// Falls back to Zapier, matching the initial value of service_, so the texts have a service to
// name even for an id that does not parse.
DeliveryTarget::Service chosen(const QString& service) {
    return DeliveryNames::serviceFromId(service).value_or(DeliveryTarget::Service::zapier);
}
} // namespace

DeliveryRecipeState::DeliveryRecipeState(QObject* parent) : QObject(parent) {}

void DeliveryRecipeState::setUseCase(const QString& id) {
    // Emits even for the id already set, because the service may have gone back to Zapier; both
    // fields are written before views read them again.
    useCase_ = id;
    service_ = QStringLiteral("zapier");
    emit changed();
}

void DeliveryRecipeState::setService(const QString& service) {
    const auto s = DeliveryNames::serviceFromId(service);
    // The custom service parses but is refused here, as services() does not offer it either.
    if (!s || *s == DeliveryTarget::Service::custom || service == service_) return;
    service_ = service;
    emit changed();
}

QVariantList DeliveryRecipeState::services() const {
    QVariantList list;
    for (const auto s : {DeliveryTarget::Service::zapier, DeliveryTarget::Service::make, DeliveryTarget::Service::n8n})
        list << QVariantMap{{QStringLiteral("value"), DeliveryTarget::serviceText(s)},
                            {QStringLiteral("title"), DeliveryNames::service(s)}};
    return list;
}

QString DeliveryRecipeState::header() const {
    const auto useCase = DeliveryUseCase::fromRawValue(useCase_);
    if (!useCase) return {};
    return useCase->title() + QStringLiteral(": ") + DeliveryNames::andList(useCase->automatedTools());
}

QString DeliveryRecipeState::stepsHeader() const {
    return settingsText("So geht’s mit %1").arg(DeliveryNames::service(chosen(service_)));
}

// The same use case gives other steps per service, so this list is built anew after each change of
// either id.
QStringList DeliveryRecipeState::steps() const {
    const auto useCase = DeliveryUseCase::fromRawValue(useCase_);
    return useCase ? QStringList(useCase->steps(chosen(service_))) : QStringList();
}

QString DeliveryRecipeState::createTitle() const {
    return settingsText("Ziel für %1 anlegen").arg(DeliveryNames::service(chosen(service_)));
}

} // namespace integrationsettings
