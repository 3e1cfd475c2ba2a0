#pragma once

#include <QString>
#include <optional>

namespace keltoui {

// Whether the desktop starts the application when the user logs in. The application gives the
// one implementation at start-up (an XDG autostart entry); the settings' switch works through it.
class LoginItemService {
public:
    enum class Status { notRegistered, enabled, requiresApproval, notFound };

    virtual ~LoginItemService() = default;
    virtual Status status() = 0;
    // Nothing when done, else the failure's description.
    virtual std::optional<QString> registerItem() = 0;
    virtual std::optional<QString> unregisterItem() = 0;
    // Opens the desktop's page where login items are approved, where there is one.
    virtual void openSystemSettings() {}

    // The application's service; null until start-up sets it.
    static LoginItemService* shared();
    static void setShared(LoginItemService* service);
};

} // namespace keltoui
