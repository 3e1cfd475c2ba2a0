#pragma once

#include "KeltoUI/Shell/LoginItemService.h"

#include <QString>

namespace app {

// Launch at login on the desktop: the XDG autostart entry "veskara.desktop" in the user's autostart
// folder, written by DesktopEntry. Registering writes it for this program, unregistering removes it.
// No desktop asks for approval, so `requiresApproval` never occurs; `notFound` means the program
// file is gone (nothing the desktop could start).
class AutostartLoginItem : public keltoui::LoginItemService {
public:
    // `program` empty: this program.
    explicit AutostartLoginItem(QString program = {}, QString folder = {});

    Status status() override;
    std::optional<QString> registerItem() override;
    std::optional<QString> unregisterItem() override;

private:
    QString program_;
    QString folder_;
};

} // namespace app
