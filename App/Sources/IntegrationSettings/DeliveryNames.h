#pragma once

#include "Delivery/DeliveryModel.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

namespace integrationsettings {

// A German text of the delivery settings through the application's translations.
QString settingsText(const char* german);

// The names every delivery pane shows for kinds and services, and the formats they share. Pure;
// main thread (the texts go through the application's translations).
namespace DeliveryNames {

// "Webhook", "Slack", "Notion", "Teams".
QString kind(delivery::DeliveryTarget::Kind kind);
// "Zapier", "Make", "n8n", and "Eigene Adresse" for the custom service.
QString service(delivery::DeliveryTarget::Service service);
// The raw values the views pass around ("webhook", "zapier", ...).
std::optional<delivery::DeliveryTarget::Kind> kindFromId(const QString& id);
std::optional<delivery::DeliveryTarget::Service> serviceFromId(const QString& id);

// A list joined as German joins it ("A, B und C"): the panes' texts are German.
QString andList(const QStringList& items);
// Clock time only, in the current locale's short form.
QString shortTime(const QDateTime& date);
// Abbreviated date with the short time, in the current locale.
QString dateAndTime(const QDateTime& date);

} // namespace DeliveryNames
} // namespace integrationsettings
