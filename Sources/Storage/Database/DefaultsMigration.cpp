/*
 * Copies the settings of an older domain into the current ones, with a marker in the target to
 * stop a second run. The target file is prepared before the first setValue(), and every path past
 * the marker check ends in finish().
 */
#include "Storage/Database/DefaultsMigration.h"

#include "Storage/Database/AppSettings.h"

#include <QLoggingCategory>
#include <QSettings>
#include <QStandardPaths>

namespace storage {

namespace {
Q_LOGGING_CATEGORY(lcDefaults, "veskara.defaults")

void finish(QSettings& to) {
    to.setValue(DefaultsMigration::marker, true);
    // Writes the copied values and the marker out now instead of leaving it to a later save.
    to.sync();
}
} // namespace

int DefaultsMigration::copyOnce(const QString& fromDomain, QSettings& to) {
    if (to.value(marker).toBool()) return 0;
    // This may be the first write of the target.
    AppSettings::prepareFile(to.fileName());

    // A QSettings that is never written does not touch its file.
    const QSettings legacy(domainPath(fromDomain), QSettings::IniFormat);
    // A missing file is no error to QSettings; it just has no keys, so the loop below copies
    // nothing.
    if (legacy.status() != QSettings::NoError) {
        qCWarning(lcDefaults) << "legacy defaults domain unreadable:" << fromDomain;
        finish(to);
        return 0;
    }
    int copied = 0;
    for (const QString& key : legacy.allKeys()) {
        if (to.contains(key)) continue;
        to.setValue(key, legacy.value(key));
        ++copied;
    }
    finish(to);
    qCInfo(lcDefaults) << "copied" << copied << "defaults from" << fromDomain;
    return copied;
}

QString DefaultsMigration::domainPath(const QString& domain) {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/kelto/") + domain + QStringLiteral(".conf");
}

} // namespace storage
