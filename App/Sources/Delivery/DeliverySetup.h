#pragma once

#include "Delivery/DeliveryCenter.h"
#include "Storage/Database/AppDatabase.h"
#include "Support/Clock.h"

#include <QString>
#include <memory>

namespace zenthaccess {
class HalvorexAccountService;
}

namespace app {

class TranscriptionSettings;

// Builds the application's one delivery centre: "delivery.json" in the data folder, the secret
// store of the application's own service, the network transport, the retry schedule, the Notion
// API, the payload of a stored meeting, and attachment links through the account service.
namespace DeliverySetup {

// "veskara " + version + " (" + build + ")"; missing values as empty texts.
QString applicationText();

// The payload of a stored meeting for one target; nothing when the meeting is gone.
delivery::DeliveryCenter::PayloadSource payloadSource(std::shared_ptr<storage::AppDatabase> database, QString app,
                                                      support::Clock& clock);

// Download links of a meeting's attachments: uploaded one after the other through `service` while
// signed in; without a session each with its size and a problem text saying links need signing in.
delivery::DeliveryCenter::AttachmentLinks
attachmentLinks(std::shared_ptr<storage::AppDatabase> database, TranscriptionSettings& settings,
                std::shared_ptr<const zenthaccess::HalvorexAccountService> service = nullptr);

// `queueRunning` off keeps waiting deliveries in the file (the in-memory fallback library could
// only fail them for good).
std::unique_ptr<delivery::DeliveryCenter> make(std::shared_ptr<storage::AppDatabase> database,
                                               TranscriptionSettings& settings, const QString& dataDirectory,
                                               bool queueRunning, support::Clock& clock = support::Clock::system());

} // namespace DeliverySetup
} // namespace app
