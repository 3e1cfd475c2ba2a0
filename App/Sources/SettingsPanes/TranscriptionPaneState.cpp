#include "TranscriptionPaneState.h"

#include "App/Sources/SettingsPanes/PaneText.h"
#include "App/Sources/SettingsPanes/ModelPicker.h"
#include "App/Sources/Transcription/TranscriptionSettings.h"
#include "Intelligence/SummaryDetail.h"
#include "KeltoUI/Account/ZenthState.h"

#include <QCoreApplication>
#include <QVariantMap>

namespace app {

using panetext::german;
using panetext::trimmedBlanks;

namespace {

QVariantMap choice(const QString& value, const QString& title) {
    return {{QStringLiteral("value"), value}, {QStringLiteral("title"), title}};
}

bool stored(const TranscriptionSettings* settings, const char* account) {
    return settings && settings->keys().value(QLatin1String(account)).has_value();
}

} // namespace

TranscriptionPaneState::TranscriptionPaneState(QObject* parent) : QObject(parent) {}

QObject* TranscriptionPaneState::settingsObject() const {
    return settings_;
}

void TranscriptionPaneState::setSettingsObject(QObject* settings) {
    setSettings(qobject_cast<TranscriptionSettings*>(settings));
}

void TranscriptionPaneState::setSettings(TranscriptionSettings* settings) {
    if (settings == settings_) return;
    for (const auto& connection : std::as_const(connections_))
        disconnect(connection);
    connections_.clear();
    settings_ = settings;
    if (settings) {
        for (auto signal : {&TranscriptionSettings::liveProviderChanged, &TranscriptionSettings::batchProviderChanged,
                            &TranscriptionSettings::sonioxEUChanged, &TranscriptionSettings::keyRevisionChanged})
            connections_ << connect(settings, signal, this, &TranscriptionPaneState::changed);
        connections_ << connect(&settings->zenth(), &keltoui::ZenthState::sessionChanged, this,
                                &TranscriptionPaneState::changed);
    }
    emit changed();
}

QVariantList TranscriptionPaneState::liveChoices() {
    QVariantList list;
    for (const auto provider : livetranscription::offeredTranscriptionProviders)
        list << choice(livetranscription::toString(provider), livetranscription::displayName(provider));
    return list;
}

QVariantList TranscriptionPaneState::batchChoices() {
    QVariantList list;
    for (const auto provider : batchtranscription::offeredBatchProviders)
        list << choice(batchtranscription::toString(provider), batchtranscription::displayName(provider));
    return list;
}

bool TranscriptionPaneState::onlyLocal() const {
    return settings_ && settings_->onlyLocal();
}

bool TranscriptionPaneState::showsAppleLine() const {
    return settings_ && settings_->liveProvider() == TranscriptionProvider::apple;
}

QString TranscriptionPaneState::appleLine() const {
    if (!settings_) return {};
    QStringList names;
    for (const QString& locale : settings_->appleLocales())
        if (const QString name = languageName(locale); !names.contains(name)) names << name;
    const QString local = livetranscription::displayName(TranscriptionProvider::local);
    if (names.isEmpty())
        return german("PocketSphinx hat auf diesem Computer kein Sprachmodell. Auf Deutsch schreibt „%1“ mit, "
                      "mit dem mehrsprachigen Modell.")
            .arg(local);
    QString languages = names.last();
    if (names.size() > 1) languages = QStringList(names.mid(0, names.size() - 1)).join(QStringLiteral(", ")) +
                                      german(" und ") + names.last();
    QString line = german("PocketSphinx erkennt hier %1, ohne Sprechertrennung.").arg(languages);
    if (!settings_->appleSupports(QStringLiteral("de-DE")))
        line += QLatin1Char(' ') +
                german("Auf Deutsch schreibt „%1“ auf diesem Computer mit, mit dem mehrsprachigen Modell.").arg(local);
    return line;
}

bool TranscriptionPaneState::showsLocalRows() const {
    return settings_ && (settings_->liveProvider() == TranscriptionProvider::local ||
                         settings_->batchProvider() == BatchProvider::local);
}

QString TranscriptionPaneState::liveDataFlow() const {
    return settings_ ? settings_->dataFlow(settings_->liveProvider()) : QString();
}

QString TranscriptionPaneState::batchLine() const {
    if (!settings_) return {};
    if (settings_->batchProvider() == BatchProvider::local)
        return german("Bleibt auf diesem Computer. Beim ersten Mal lädt veskara_ die Modelle für die "
                      "Sprechertrennung (etwa 30 MB).");
    if (settings_->sonioxEU())
        return german("Mit Soniox: Der Meeting-Ton geht an Soniox in der EU und wird nach dem Abruf dort gelöscht.");
    return german("Mit Soniox: Der Meeting-Ton geht an Soniox in den USA und wird nach dem Abruf dort gelöscht.");
}

bool TranscriptionPaneState::ownKey() const {
    return stored(settings_, "soniox");
}

QString TranscriptionPaneState::relayValue() const {
    return ownKey() ? german("dein Schlüssel hat Vorrang") : german("läuft über Zenth");
}

AIPaneState::AIPaneState(QObject* parent) : QObject(parent) {}

QObject* AIPaneState::settingsObject() const {
    return settings_;
}

void AIPaneState::setSettingsObject(QObject* settings) {
    setSettings(qobject_cast<TranscriptionSettings*>(settings));
}

void AIPaneState::setSettings(TranscriptionSettings* settings) {
    if (settings == settings_) return;
    for (const auto& connection : std::as_const(connections_))
        disconnect(connection);
    connections_.clear();
    settings_ = settings;
    if (settings)
        for (auto signal : {&TranscriptionSettings::keyRevisionChanged, &TranscriptionSettings::summaryModelChanged})
            connections_ << connect(settings, signal, this, &AIPaneState::changed);
    emit changed();
}

QVariantList AIPaneState::detailChoices() {
    return {choice(QStringLiteral("management"), german("Management Summary")),
            choice(QStringLiteral("compact"), german("Kompakt")),
            choice(QStringLiteral("detailed"), german("Ausführlich"))};
}

bool AIPaneState::ownKey() const {
    return stored(settings_, "openrouter");
}

QString AIPaneState::relayValue() const {
    return ownKey() ? german("dein Schlüssel hat Vorrang") : german("läuft über Zenth");
}

QString AIPaneState::relayFooter() const {
    return ownKey() ? german("Dein eigener OpenRouter-Schlüssel hat Vorrang. Dann gilt das Modell oben.")
                    : german("Gilt für Zusammenfassung und Fragen, in tarnello. fürs Glätten.");
}

QString AIPaneState::advancedText() const {
    return ownKey() ? german("Das Transkript geht an OpenRouter, nur an Anbieter ohne Speicherung (ZDR) und ohne "
                             "Datensammlung. Der Schlüssel liegt nur im Schlüsselbund.")
                    : german("Mit tarnello. & veskara_ ZENTH: Das Transkript geht über unseren Server an das "
                             "gewählte KI-Modell, ohne Speicherung. Wo es läuft, steht beim Modell.");
}

QString AIPaneState::modelId() const {
    return settings_ ? settings_->summaryModel() : QString();
}

QString AIPaneState::modelName() const {
    return ModelName::readable(modelId());
}

QString AIPaneState::readable(const QString& id) {
    return ModelName::readable(id);
}

} // namespace app
