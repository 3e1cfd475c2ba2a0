#pragma once

#include "UpdateController.h"

#include <QObject>
#include <QPointer>
#include <optional>

namespace keltoui {

class AppUpdater;

// Connects an AppUpdater to the update facility: it makes the facility's controller (automatic
// checks and downloads off), answers its question for the feed address and starts its interactive
// check with the session credential. Made only by AppUpdater::start(). Main thread.
class UpdateFeedBridge : public QObject {
    Q_OBJECT
public:
    explicit UpdateFeedBridge(AppUpdater& owner);

    // The owner's appcast address, or nothing once the owner is gone.
    std::optional<QString> feedURLString() const;
    // With a credential at hand its Authorization header replaces the controller's headers (they
    // go only to the service); then the interactive check starts.
    void checkForUpdates();

    UpdateController& controller() { return *controller_; }

private:
    QPointer<AppUpdater> owner_;
    UpdateController* controller_;
};

} // namespace keltoui
