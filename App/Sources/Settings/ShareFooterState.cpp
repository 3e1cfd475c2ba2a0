/*
 * Backs two settings rows that share no state. The footer switch keeps no copy of its value: it
 * reads through MeetingExport and writes the same key to QSettings. The library row takes the
 * database path from the start-up's model once, then shortens its folder for display or shows the
 * file on the desktop.
 */
#include "ShareFooterState.h"

#include "App/Sources/Startup/AppModel.h"
#include "App/Sources/Startup/Services.h"
#include "Storage/Reports/MeetingExport.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QUrl>

namespace app {

bool ShareFooterState::enabled() const {
    return storage::MeetingExport::footerEnabled();
}

void ShareFooterState::setEnabled(bool enabled) {
    if (enabled == this->enabled()) return;
    QSettings settings;
    // Stored before the signal goes out, because listeners read enabled() again, which asks the
    // settings and not a member.
    settings.setValue(storage::MeetingExport::footerKey, enabled);
    settings.sync();
    emit enabledChanged();
}

QString ShareFooterState::note() const {
    return QCoreApplication::translate("IntegrationSettings",
                                       "Eine kleine Zeile unten in Mail, Slack, Teams, Notion, Webhook und beim "
                                       "Kopieren oder Exportieren, mit Link auf %1, wo Links gehen.")
        .arg(QUrl(storage::MeetingExport::homepage()).host());
}

DatabaseFolderState::DatabaseFolderState(QObject* parent) : QObject(parent) {
    if (auto* model = qobject_cast<AppModel*>(Services::shared().model)) path_ = model->databasePath();
}

QString DatabaseFolderState::folderText(const QString& file, const QString& home) {
    const qsizetype slash = file.lastIndexOf(u'/');
    QString folder = slash >= 0 ? file.left(slash + 1) : QString();
    QString homeFolder = home;
    if (!homeFolder.endsWith(u'/')) homeFolder += u'/';
    // A home of "/" has size 1 and is skipped, else every slash would become "~/". With home
    // "/home/u", the file "/home/u/Data/a.db" gives "~/Data/".
    if (homeFolder.size() > 1) folder.replace(homeFolder, QStringLiteral("~/"));
    return folder;
}

QString DatabaseFolderState::folder() const {
    return folderText(path_, QDir::homePath());
}

void DatabaseFolderState::showInFileManager() {
    if (path_.isEmpty()) return;
    const QUrl file = QUrl::fromLocalFile(path_);
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{file.toString(QUrl::FullyEncoded)} << QString();
    // Blocks the calling thread for up to 3000 ms; an error or a timeout is not a ReplyMessage and
    // falls through to opening the folder.
    const QDBusMessage answer = QDBusConnection::sessionBus().call(call, QDBus::Block, 3000);
    if (answer.type() == QDBusMessage::ReplyMessage) return;
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path_).absolutePath()));
}

} // namespace app
