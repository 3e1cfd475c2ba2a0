// The sequence map of the sync client and the tag of its sync space. At 10 000 meetings the map
// holds some 50 000 record ids (about 4 MB), rewritten at every push and pull: too much for one
// Secret Service item, so it lives in a file of its own and only keys stay in the secret store.
#include "Sync/Client/SyncClient.h"

#include "Support/TemporaryFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace syncing {

namespace {

std::optional<qint64> sequenceNumber(const QJsonValue& value) {
    if (!value.isDouble() || value.toDouble() != double(value.toInteger())) return std::nullopt;
    return value.toInteger();
}

std::map<QString, qint64> sequencesFrom(const QJsonObject& object) {
    std::map<QString, qint64> map;
    for (auto it = object.begin(); it != object.end(); ++it)
        if (const auto seq = sequenceNumber(it.value())) map[it.key()] = *seq;
    return map;
}

QJsonObject sequencesJson(const std::map<QString, qint64>& seqs) {
    QJsonObject object;
    for (const auto& [rid, seq] : seqs)
        object.insert(rid, seq);
    return object;
}

// Replaces the file in one step with a new 0600 file whose bytes are on the disk.
bool writeSequenceFile(const QString& path, const QByteArray& bytes) {
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath())) return false;
    const support::TemporaryNames names{info.fileName().toUtf8() + '.', QByteArrayLiteral("XXXXXX")};
    auto file = support::TemporaryFile::create(info.absolutePath(), names);
    return file && file->writeAndSync(bytes) && file->replace(path);
}

} // namespace

void SyncClient::setSequenceFolder(const QString& folder) {
    std::lock_guard guard(lock_);
    sequenceFolder_ = folder;
    sequenceCache_.reset();
}

QString SyncClient::sequenceFile() const {
    if (sequenceFolder_.isEmpty()) return {};
    return sequenceFolder_ + QStringLiteral("/sync-seqs.") + scope_ + QLatin1Char('.') + accountId() +
           QStringLiteral(".json");
}

std::map<QString, qint64> SyncClient::seqs() const {
    std::lock_guard guard(lock_);
    const QString legacy = account(QStringLiteral("seqs"));
    const QString path = sequenceFile();
    if (path.isEmpty()) {
        const auto text = read(legacy);
        return text ? sequencesFrom(QJsonDocument::fromJson(text->toUtf8()).object()) : std::map<QString, qint64>{};
    }
    // The map belongs to one membership: a file left by an earlier device id reads as empty.
    const QString device = deviceId().value_or(QString());
    const QString key = path + QLatin1Char('\n') + device;
    if (sequenceCache_ && sequenceCache_->first == key) return sequenceCache_->second;

    std::map<QString, qint64> map;
    bool found = false;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        const QJsonObject stored = QJsonDocument::fromJson(file.readAll()).object();
        if (stored.value(QLatin1String("device")).toString() == device) {
            map = sequencesFrom(stored.value(QLatin1String("seqs")).toObject());
            found = true;
        }
    }
    if (!found) {
        if (const auto text = read(legacy)) {
            // Moved once from the secret store; the item goes only after the file is written.
            map = sequencesFrom(QJsonDocument::fromJson(text->toUtf8()).object());
            const QJsonObject object{{"device", device}, {"seqs", sequencesJson(map)}};
            if (writeSequenceFile(path, QJsonDocument(object).toJson(QJsonDocument::Compact)))
                secrets_->set(std::nullopt, legacy);
        }
    }
    sequenceCache_.emplace(key, map);
    return map;
}

void SyncClient::setSeqs(const std::map<QString, qint64>& seqs) {
    std::lock_guard guard(lock_);
    const QString path = sequenceFile();
    if (path.isEmpty()) {
        secrets_->set(QString::fromUtf8(QJsonDocument(sequencesJson(seqs)).toJson(QJsonDocument::Compact)),
                      account(QStringLiteral("seqs")));
        return;
    }
    const QString device = deviceId().value_or(QString());
    const QJsonObject object{{"device", device}, {"seqs", sequencesJson(seqs)}};
    // A map that could not be written leaves the older one: its numbers are only bases for the
    // service's conflict check, so a stale one costs a conflict round, never a record.
    if (writeSequenceFile(path, QJsonDocument(object).toJson(QJsonDocument::Compact)))
        sequenceCache_.emplace(path + QLatin1Char('\n') + device, seqs);
    else
        sequenceCache_.reset();
}

void SyncClient::forgetSequences() {
    std::lock_guard guard(lock_);
    sequenceCache_.reset();
    if (const QString path = sequenceFile(); !path.isEmpty()) QFile::remove(path);
}

std::optional<QString> SyncClient::spaceMark() {
    std::lock_guard guard(lock_);
    const auto key = current();
    if (!key) return std::nullopt;
    return SyncCrypto::recordId(key->idKey, QStringLiteral("space"), QString::number(key->epoch));
}

} // namespace syncing
