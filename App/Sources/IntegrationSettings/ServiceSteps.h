#pragma once

#include "Delivery/DeliveryModel.h"

#include <QStringList>

namespace integrationsettings {

// The three set-up steps of a bare webhook target per automation service, the guide of the target
// sheet. Pure; main thread (translated texts).
QStringList serviceSteps(delivery::DeliveryTarget::Service service);

} // namespace integrationsettings
