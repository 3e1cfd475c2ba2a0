#include "App/Sources/Shell/AutostartLoginItem.h"

#include "App/Sources/Shell/DesktopEntry.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace app {

AutostartLoginItem::AutostartLoginItem(QString program, QString folder)
    : program_(program.isEmpty() ? QCoreApplication::applicationFilePath() : std::move(program)),
      folder_(folder.isEmpty() ? DesktopEntry::autostartFolder() : std::move(folder)) {}

keltoui::LoginItemService::Status AutostartLoginItem::status() {
    if (!QFileInfo(program_).isExecutable()) return Status::notFound;
    return DesktopEntry::autostartEnabled(folder_) ? Status::enabled : Status::notRegistered;
}

std::optional<QString> AutostartLoginItem::registerItem() {
    QString error;
    if (DesktopEntry::installAutostart(program_, folder_, &error)) return std::nullopt;
    return error;
}

std::optional<QString> AutostartLoginItem::unregisterItem() {
    QString error;
    if (DesktopEntry::removeAutostart(folder_, &error)) return std::nullopt;
    return error;
}

} // namespace app
