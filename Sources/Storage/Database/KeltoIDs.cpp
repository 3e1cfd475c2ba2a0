/*
 * Expands a short notification name into its prefixed forms; post() sends whatever
 * notificationNames() returns, so senders and observers share one list.
 */
#include "Storage/Database/KeltoIDs.h"

#include "Platform/CrossProcessNotifier.h"

namespace storage {

QStringList KeltoIDs::notificationNames(const QString& name) {
    return {QString(shared) + u'.' + name, QString(Legacy::shared) + u'.' + name};
}

void KeltoIDs::post(const QString& name) {
    for (const QString& fullName : notificationNames(name))
        platform::CrossProcessNotifier::post(fullName);
}

} // namespace storage
