/*
 * Reads and writes the model choice and the last model list in a QSettings store, and turns both
 * into the one id to use. A stored choice that the list marks unavailable stays stored while
 * modelID() returns the list's default, so it takes effect again once a later list offers it.
 */
#include "ZenthLLMChoice.h"

#include "Storage/Database/AppSettings.h"
#include "Storage/Database/DefaultsMigration.h"
#include "Storage/Database/KeltoIDs.h"

#include <QSettings>

namespace intelligence::ZenthLLMChoice {

std::shared_ptr<QSettings> defaults() {
    const QString path = storage::DefaultsMigration::domainPath(storage::KeltoIDs::appGroup);
    if (storage::AppSettings::prepareFile(path)) {
        auto shared = std::make_shared<QSettings>(path, QSettings::IniFormat);
        if (shared->status() == QSettings::NoError && shared->isWritable()) return shared;
    }
    return std::make_shared<QSettings>();
}

std::optional<QString> chosen(const QSettings& defaults) {
    const QVariant value = defaults.value(key);
    if (value.typeId() != QMetaType::QString) return std::nullopt;
    return value.toString();
}

void choose(const std::optional<QString>& id, QSettings& defaults) {
    if (id)
        defaults.setValue(key, *id);
    else
        defaults.remove(key);
}

void cache(const ZenthLLMModels& list, QSettings& defaults) {
    defaults.setValue(listKey, list.encode());
}

ZenthLLMModels cachedList(const QSettings& defaults) {
    const QVariant value = defaults.value(listKey);
    // encode() yields a QByteArray, and QSettings keeps that type in the file; a plain string
    // under this key therefore counts as unreadable.
    if (value.typeId() != QMetaType::QByteArray) return ZenthLLMModels::fallback();
    return ZenthLLMModels::decode(value.toByteArray()).value_or(ZenthLLMModels::fallback());
}

QString modelID(const QSettings& defaults) {
    return cachedList(defaults).resolve(chosen(defaults));
}

void adoptLocal(QSettings& from, QSettings& into) {
    const auto local = chosen(from);
    if (!local) return;
    // A choice already in `into` wins: with "claude" there and "gemini" in `from`, "claude" stays.
    if (!chosen(into)) choose(local, into);
    from.remove(key);
}

} // namespace intelligence::ZenthLLMChoice
