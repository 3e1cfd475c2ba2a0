// The newest stamp taken per record id, kept across launches: without it a service could replay
// an older version of a record to a device that has just started.
#include "Support/TemporaryFiles.h"
#include "Sync/Client/SyncClient.h"
#include "Sync/HLC.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <sys/stat.h>

namespace syncing {

// Keeps two maps, the applied stamp per record id and the changes still waiting, in one JSON file
// per scope and account. Setting a folder reads nothing: it only lets the next loadFreshness read
// the file once and merge it into memory. keepFreshness writes both maps back when they are marked
// dirty, and forgetFreshness empties them and deletes the file.
void SyncClient::setFreshnessFolder(const QString& folder) {
    std::lock_guard guard(lock_);
    freshnessFolder_ = folder;
    freshnessLoaded_ = false;
}

QString SyncClient::freshnessFile() const {
    if (freshnessFolder_.isEmpty()) return {};
    // Folder "/f", scope "s" and account "a" give "/f/sync-fresh.s.a.json".
    return freshnessFolder_ + QStringLiteral("/sync-fresh.") + scope_ + QLatin1Char('.') + accountId() +
           QStringLiteral(".json");
}

void SyncClient::loadFreshness() {
    if (freshnessLoaded_) return;
    // Set before the read, so a missing or unreadable file is not tried again until the folder is
    // set anew.
    freshnessLoaded_ = true;
    QFile file(freshnessFile());
    if (freshnessFolder_.isEmpty() || !file.open(QIODevice::ReadOnly)) return;
    // Damaged JSON gives an empty object, whose absent "d" equals no string, so the check below
    // drops it too.
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    // One membership's: a file an earlier device id left reads as empty.
    if (object.value(QLatin1String("d")) != QJsonValue(deviceId().value_or(QString()))) return;
    const QJsonObject waiting = object.value(QLatin1String("w")).toObject();
    // The limit counts changes already in memory, and emplace lets those win over the file's.
    for (auto it = waiting.begin(); it != waiting.end() && waiting_.size() < maxWaitingEnvelopes; ++it)
        if (it.value().isObject()) waiting_.emplace(it.key(), it.value().toObject());
    const QJsonObject versions = object.value(QLatin1String("v")).toObject();
    for (auto it = versions.begin(); it != versions.end(); ++it) {
        if (!it.value().isString()) continue;
        // A new id gets an empty stamp here, which the next line fills; a held stamp only ever
        // moves forward.
        QString& held = appliedVersion_[it.key()];
        if (held.isEmpty() || HLC::less(held, it.value().toString())) held = it.value().toString();
    }
}

bool SyncClient::keepFreshness() {
    const QString path = freshnessFile();
    if (path.isEmpty() || !freshnessDirty_) return true;
    QJsonObject versions, waiting;
    for (const auto& [rid, stamp] : appliedVersion_)
        versions.insert(rid, stamp);
    for (const auto& [rid, change] : waiting_)
        waiting.insert(rid, change);
    const QByteArray bytes =
        QJsonDocument(QJsonObject{{"d", deviceId().value_or(QString())}, {"v", versions}, {"w", waiting}})
            .toJson(QJsonDocument::Compact);
    ::mkdir(QFile::encodeName(freshnessFolder_).constData(), 0700);
    const support::TemporaryNames names{QFileInfo(path).fileName().toUtf8() + '.',
                                        QByteArrayLiteral("XXXXXX")};
    auto file = support::TemporaryFile::create(freshnessFolder_, names);
    // A failed step leaves the dirty flag set, so the next call writes again.
    if (!file || !file->writeAndSync(bytes) || !file->replace(path)) return false;
    freshnessDirty_ = false;
    return true;
}

void SyncClient::forgetFreshness() {
    appliedVersion_.clear();
    waiting_.clear();
    // Left set, it would make the next keepFreshness write the file back with empty maps.
    freshnessDirty_ = false;
    if (const QString path = freshnessFile(); !path.isEmpty()) QFile::remove(path);
}

} // namespace syncing
