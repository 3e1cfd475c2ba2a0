#include "App/Sources/Transcription/TranscriptionSettings.h"

#include "App/Sources/Transcription/LocalSpeechToolkitAdapter.h"
#include "App/Sources/Transcription/PostMeetingServices.h"
#include "AudioCapture/RecordingStore.h"
#include "KeltoUI/Account/ZenthState.h"
#include "LiveTranscription/SonioxWire.h"
#include "LiveTranscription/StreamingLiveTranscriber.h"
#include "SpeechFramework/AppleSpeechTranscriber.h"
#include "SpeechFramework/PocketSphinxPlatform.h"
#include "Storage/Database/KeltoIDs.h"
#include "ZenthAccess/HalvorexAPI.h"
#include "ZenthAccess/ZenthDevice.h"

#include <QCoreApplication>
#include <QLocale>
#include <QPointer>
#include <QThread>
#include <algorithm>

namespace app {

namespace {

QString german(const char* text) {
    return QCoreApplication::translate("TranscriptionSettings", text);
}

const QStringList languageHints{QStringLiteral("de"), QStringLiteral("en")};

// Deletes a transcriber on its own thread, wherever the last reference goes.
std::shared_ptr<LiveTranscriber> shared(std::unique_ptr<LiveTranscriber> transcriber) {
    return std::shared_ptr<LiveTranscriber>(transcriber.release(), [](LiveTranscriber* t) {
        if (!t) return;
        if (t->thread() == QThread::currentThread())
            delete t;
        else
            t->deleteLater();
    });
}

// A stored flag counts only when it is one.
bool readBool(const QSettings& settings, const char* key, bool fallback) {
    const QVariant value = settings.value(QLatin1String(key));
    if (!value.isValid()) return fallback;
    // INI files keep flags as the texts "true" and "false".
    if (value.typeId() == QMetaType::Bool) return value.toBool();
    const QString text = value.toString();
    if (text == QLatin1String("true")) return true;
    if (text == QLatin1String("false")) return false;
    return fallback;
}

bool isRetentionChoice(int days) {
    return audiocapture::RecordingStore::retentionChoices().contains(days);
}

} // namespace

QString languageName(const QString& locale) {
    const QString language = locale.section(QLatin1Char('-'), 0, 0).section(QLatin1Char('_'), 0, 0).toLower();
    if (language == QLatin1String("de")) return german("Deutsch");
    if (language == QLatin1String("en")) return german("Englisch");
    const QString native = QLocale(language).nativeLanguageName();
    return native.isEmpty() ? locale : native;
}

QString TranscriberSetupError::description() const {
    if (kind == Kind::languageMissing)
        return german("PocketSphinx hat auf diesem Computer kein Modell für %1. Auf Deutsch schreibt „%2“ "
                      "auf diesem Computer mit (Einstellungen › Transkription).")
            .arg(languageName(locale), livetranscription::displayName(TranscriptionProvider::local));
    if (kind == Kind::localModelMissing)
        return german("Das lokale Modell ist nicht geladen. Lade es unter Einstellungen › Transkription.");
    return german("Kein API-Key für %1. Trag ihn in den Einstellungen ein.")
        .arg(livetranscription::displayName(provider));
}

TranscriptionSettings::Engines TranscriptionSettings::defaultEngines() {
    Engines engines;
    engines.soniox = [](TrackKind track, const QString& key, bool eu, const QStringList& terms,
                        const QStringList& languages) -> std::unique_ptr<LiveTranscriber> {
        return livetranscription::StreamingLiveTranscriber::soniox(track, key, eu, terms, languages);
    };
    engines.sonioxZenth = [](TrackKind track, const QUrl& url, const QString& license,
                             const QStringList& terms,
                             const QStringList& languages) -> std::unique_ptr<LiveTranscriber> {
        return livetranscription::StreamingLiveTranscriber::sonioxZenth(track, url, license, terms, languages,
                                                                        zenthaccess::ZenthDevice::shared());
    };
    engines.apple = [](TrackKind track, const QString& locale,
                       const QStringList& terms) -> std::unique_ptr<LiveTranscriber> {
        return speechframework::AppleSpeechTranscriber::onDevice(track, locale, terms);
    };
    engines.appleLocales = [] {
        QStringList locales;
        for (const speechframework::PocketSphinxModel& model : speechframework::PocketSphinxPlatform::shared()->models())
            locales << model.locale;
        return locales;
    };
    engines.local = std::make_shared<LocalSpeechToolkitAdapter>();
    engines.clients = std::make_shared<PostMeetingServices>();
    return engines;
}

TranscriptionSettings::TranscriptionSettings(storage::APIKeys keys, std::shared_ptr<QSettings> defaults,
                                             std::shared_ptr<QSettings> sharedDefaults,
                                             keltoui::ZenthState& zenth, Engines engines, QObject* parent)
    : QObject(parent), zenth_(zenth), keys_(std::move(keys)), defaults_(std::move(defaults)),
      sharedDefaults_(sharedDefaults ? std::move(sharedDefaults) : defaults_), engines_(std::move(engines)),
      vocabulary_([](const QList<QUuid>&, const QStringList&) { return QStringList(); }) {
    connect(this, &TranscriptionSettings::liveProviderChanged, this, &TranscriptionSettings::onlyLocalChanged);
    connect(this, &TranscriptionSettings::batchProviderChanged, this, &TranscriptionSettings::onlyLocalChanged);
    zenthModels_ = ZenthLLMChoice::cachedList(*sharedDefaults_);
    zenthLLMModel_ = ZenthLLMChoice::chosen(*sharedDefaults_);
    QSettings& d = *defaults_;
    appleLanguage_ = d.value("appleLanguage").toString() == QLatin1String("en") ? QStringLiteral("en")
                                                                                : QStringLiteral("de");

    // "liveProvider": unknown texts are Soniox; a provider without a live engine becomes the
    // on-device model when it is there.
    liveProvider_ = livetranscription::fromString(d.value("liveProvider").toString(),
                                                  std::type_identity<TranscriptionProvider>())
                        .value_or(TranscriptionProvider::soniox);
    if (std::find(livetranscription::offeredTranscriptionProviders.begin(),
                  livetranscription::offeredTranscriptionProviders.end(),
                  liveProvider_) == livetranscription::offeredTranscriptionProviders.end())
        liveProvider_ = localInstalled(LocalSpeechModel::live) ? TranscriptionProvider::local
                                                               : TranscriptionProvider::soniox;
    deepgramEU_ = readBool(d, "deepgramEU", true);
    sonioxEU_ = readBool(d, "sonioxEU", false);
    assemblyAIEU_ = readBool(d, "assemblyAIEU", true);
    const auto batch = batchtranscription::fromString(d.value("batchProvider").toString(),
                                                      std::type_identity<BatchProvider>());
    batchProvider_ = batch && std::ranges::find(batchtranscription::offeredBatchProviders, *batch) !=
                                  batchtranscription::offeredBatchProviders.end()
                         ? *batch
                         : BatchProvider::soniox;
    batchAfterMeeting_ = readBool(d, "batchAfterMeeting", true);
    if (d.contains("summaryModel")) summaryModel_ = d.value("summaryModel").toString();
    summaryAfterMeeting_ = readBool(d, "summaryAfterMeeting", true);
    mailFormal_ = d.value("mailFormal").toBool();
    bool ok = false;
    const int retention = d.value("audioRetentionDays").toInt(&ok);
    audioRetentionDays_ = ok && isRetentionChoice(retention) ? retention : 7;
    contentRetentionDays_ = d.value("contentRetentionDays").toInt();

    // The legacy keys move over once, at the first construction ever.
    const bool migrated = readBool(d, "migratedLegacyKeys", false);
    if (!migrated) store("migratedLegacyKeys", true);
    // One continuation only (a QFuture keeps one): its future is what others wait on.
    keysLoading_ =
        keys_
            .preload({"deepgram", "soniox", "assemblyai", "openrouter"},
                     migrated ? std::nullopt
                              : std::optional<QString>(QString(storage::KeltoIDs::Legacy::veskara)))
            .then(this, [this] {
                ++keyRevision_;
                emit keyRevisionChanged();
            });
}

TranscriptionSettings::~TranscriptionSettings() = default;

void TranscriptionSettings::keysEdited() {
    ++keyRevision_;
    emit keyRevisionChanged();
}

void TranscriptionSettings::store(const char* key, const QVariant& value) {
    defaults_->setValue(QLatin1String(key), value);
    defaults_->sync();
}

void TranscriptionSettings::setLiveProvider(TranscriptionProvider provider) {
    store("liveProvider", livetranscription::toString(provider));
    if (std::exchange(liveProvider_, provider) != provider) emit liveProviderChanged();
}

void TranscriptionSettings::setLiveProviderText(const QString& text) {
    if (const auto provider =
            livetranscription::fromString(text, std::type_identity<TranscriptionProvider>()))
        setLiveProvider(*provider);
}

void TranscriptionSettings::setDeepgramEU(bool on) {
    store("deepgramEU", on);
    if (std::exchange(deepgramEU_, on) != on) emit deepgramEUChanged();
}

void TranscriptionSettings::setSonioxEU(bool on) {
    store("sonioxEU", on);
    if (std::exchange(sonioxEU_, on) != on) emit sonioxEUChanged();
}

void TranscriptionSettings::setAppleLanguage(const QString& language) {
    store("appleLanguage", language);
    if (std::exchange(appleLanguage_, language) != language) emit appleLanguageChanged();
}

void TranscriptionSettings::setAssemblyAIEU(bool on) {
    store("assemblyAIEU", on);
    if (std::exchange(assemblyAIEU_, on) != on) emit assemblyAIEUChanged();
}

void TranscriptionSettings::setBatchProvider(BatchProvider provider) {
    store("batchProvider", batchtranscription::toString(provider));
    if (std::exchange(batchProvider_, provider) != provider) emit batchProviderChanged();
}

void TranscriptionSettings::setBatchProviderText(const QString& text) {
    if (const auto provider = batchtranscription::fromString(text, std::type_identity<BatchProvider>()))
        setBatchProvider(*provider);
}

void TranscriptionSettings::setBatchAfterMeeting(bool on) {
    store("batchAfterMeeting", on);
    if (std::exchange(batchAfterMeeting_, on) != on) emit batchAfterMeetingChanged();
}

void TranscriptionSettings::setAudioRetentionDays(int days) {
    if (!isRetentionChoice(days)) days = 7;
    store("audioRetentionDays", days);
    if (std::exchange(audioRetentionDays_, days) != days) emit audioRetentionDaysChanged();
}

void TranscriptionSettings::setContentRetentionDays(int days) {
    store("contentRetentionDays", days);
    if (std::exchange(contentRetentionDays_, days) != days) emit contentRetentionDaysChanged();
}

void TranscriptionSettings::setSummaryModel(const QString& model) {
    store("summaryModel", model);
    if (std::exchange(summaryModel_, model) != model) emit summaryModelChanged();
}

void TranscriptionSettings::setSummaryAfterMeeting(bool on) {
    store("summaryAfterMeeting", on);
    if (std::exchange(summaryAfterMeeting_, on) != on) emit summaryAfterMeetingChanged();
}

QString TranscriptionSettings::summaryDetail() const {
    const QString stored = defaults_->value("summaryDetail").toString();
    if (stored == QLatin1String("management") || stored == QLatin1String("compact") ||
        stored == QLatin1String("detailed"))
        return stored;
    return QStringLiteral("compact");
}

void TranscriptionSettings::setSummaryDetail(const QString& detail) {
    const QString before = summaryDetail();
    store("summaryDetail", detail);
    if (summaryDetail() != before) emit summaryDetailChanged();
}

void TranscriptionSettings::setMailFormal(bool on) {
    store("mailFormal", on);
    if (std::exchange(mailFormal_, on) != on) emit mailFormalChanged();
}

void TranscriptionSettings::setZenthLLMModel(const std::optional<QString>& id) {
    ZenthLLMChoice::choose(id, *sharedDefaults_);
    if (std::exchange(zenthLLMModel_, id) != id) emit zenthLLMModelChanged();
}

void TranscriptionSettings::setZenthLLMModelText(const QString& id) {
    setZenthLLMModel(id.isEmpty() ? std::nullopt : std::optional<QString>(id));
}

void TranscriptionSettings::setZenthModels(const ZenthLLMModels& models) {
    if (models == zenthModels_) return;
    zenthModels_ = models;
    emit zenthModelsChanged();
}

std::optional<QString> TranscriptionSettings::credential() const {
    return zenth_.zenthCredential();
}

bool TranscriptionSettings::localInstalled(LocalSpeechModel model) const {
    return engines_.local && engines_.local->isInstalled(model);
}

QStringList TranscriptionSettings::terms(const QList<QUuid>& chain) const {
    return vocabulary_(chain, {});
}

bool TranscriptionSettings::usesZenthSoniox() const {
    return !keys_.value(QStringLiteral("soniox")) && credential().has_value();
}

bool TranscriptionSettings::usesZenthLLM() const {
    return !keys_.value(QStringLiteral("openrouter")) && credential().has_value();
}

bool TranscriptionSettings::onlyLocal() const {
    return (liveProvider_ == TranscriptionProvider::local || liveProvider_ == TranscriptionProvider::apple) &&
           batchProvider_ == BatchProvider::local;
}

bool TranscriptionSettings::hasKey(BatchProvider provider) const {
    switch (provider) {
    case BatchProvider::soniox:
        return usesZenthSoniox() || keys_.value(QStringLiteral("soniox")).has_value();
    case BatchProvider::deepgram:
        return keys_.value(QStringLiteral("deepgram")).has_value();
    case BatchProvider::assemblyAI:
        return keys_.value(QStringLiteral("assemblyai")).has_value();
    case BatchProvider::openRouterDeepgram:
    case BatchProvider::openRouterAssemblyAI:
        return keys_.value(QStringLiteral("openrouter")).has_value();
    case BatchProvider::local:
        return localInstalled(LocalSpeechModel::final);
    }
    return false;
}

bool TranscriptionSettings::useEURegion(BatchProvider provider) const {
    switch (provider) {
    case BatchProvider::soniox:
        return sonioxEU_;
    case BatchProvider::deepgram:
        return deepgramEU_;
    case BatchProvider::assemblyAI:
        return assemblyAIEU_;
    default:
        return false;
    }
}

QString TranscriptionSettings::llmModel() const {
    return usesZenthLLM() ? zenthModels_.resolve(zenthLLMModel_) : summaryModel_;
}

QUrl TranscriptionSettings::zenthLiveURL() {
    QUrl url = zenthaccess::HalvorexAPI::url(zenthaccess::HalvorexAPI::base(), QStringLiteral("v1/stt/live"));
    url.setScheme(QStringLiteral("wss"));
    return url;
}

QString TranscriptionSettings::dataFlow(TranscriptionProvider provider) const {
    switch (provider) {
    case TranscriptionProvider::soniox:
        // Without an own key the relay is the way, signed in or not yet: the line says where the
        // audio will go, as the pane's "läuft über Zenth" does.
        if (!keys_.value(QStringLiteral("soniox")))
            return german(
                "Mit tarnello. & veskara_ ZENTH: Audio geht über unseren Server in der EU an Soniox (EU). "
                "Nichts wird gespeichert.");
        if (sonioxEU_)
            return german(
                       "Audio geht an Soniox in der EU (%1). Braucht einen Schlüssel aus einem EU-Projekt. "
                       "Echtzeit-Audio wird nicht gespeichert.")
                .arg(livetranscription::SonioxWire::host(true));
        return german("Audio geht an Soniox in den USA (%1). Echtzeit-Audio wird nicht gespeichert.")
            .arg(livetranscription::SonioxWire::host(false));
    case TranscriptionProvider::deepgram:
        return german("Nicht verfügbar.");
    case TranscriptionProvider::apple:
    case TranscriptionProvider::local:
        return german("Bleibt auf diesem Computer. Nichts wird übertragen.");
    }
    return {};
}

QString TranscriptionSettings::dataFlowText(const QString& provider) const {
    const auto parsed = livetranscription::fromString(provider, std::type_identity<TranscriptionProvider>());
    return parsed ? dataFlow(*parsed) : QString();
}

std::variant<MadeTranscriber, TranscriberSetupError>
TranscriptionSettings::makeLiveTranscriber(TranscriptionProvider provider, TrackKind track,
                                           const QList<QUuid>& chain) const {
    using Kind = TranscriberSetupError::Kind;
    switch (provider) {
    case TranscriptionProvider::apple:
        // Started without a model for the language it would write another language's words.
        if (!appleSupports(liveLocale())) return TranscriberSetupError{Kind::languageMissing, provider, liveLocale()};
        return appleTranscriber(track, chain);
    case TranscriptionProvider::deepgram:
        return TranscriberSetupError{Kind::missingKey, provider};
    case TranscriptionProvider::soniox:
        // An own key always wins over the relay.
        if (const auto key = keys_.value(QStringLiteral("soniox")))
            return MadeTranscriber{
                shared(engines_.soniox(track, *key, sonioxEU_, terms(chain), languageHints)),
                LiveEngine::streaming};
        if (usesZenthSoniox())
            return MadeTranscriber{shared(engines_.sonioxZenth(track, zenthLiveURL(), *credential(),
                                                               terms(chain), languageHints)),
                                   LiveEngine::streaming};
        return TranscriberSetupError{Kind::missingKey, provider};
    case TranscriptionProvider::local:
        if (localInstalled(LocalSpeechModel::live))
            return MadeTranscriber{shared(engines_.local->makeLiveTranscriber(track, liveLocale())), LiveEngine::local};
        return TranscriberSetupError{Kind::localModelMissing, provider};
    }
    return TranscriberSetupError{Kind::missingKey, provider};
}

QStringList TranscriptionSettings::appleLocales() const {
    return engines_.appleLocales ? engines_.appleLocales() : QStringList();
}

bool TranscriptionSettings::appleSupports(const QString& locale) const {
    if (!engines_.appleLocales) return true;
    const QString language = locale.section(QLatin1Char('-'), 0, 0).section(QLatin1Char('_'), 0, 0).toLower();
    for (const QString& offered : engines_.appleLocales())
        if (offered.section(QLatin1Char('-'), 0, 0).section(QLatin1Char('_'), 0, 0).toLower() == language) return true;
    return false;
}

bool TranscriptionSettings::canFallBack() const {
    return localInstalled(LocalSpeechModel::live) || appleSupports(liveLocale());
}

QString TranscriptionSettings::liveLocale() const {
    return speechframework::AppleSpeechTranscriber::localeForLanguage(appleLanguage_);
}

MadeTranscriber TranscriptionSettings::appleTranscriber(TrackKind track, const QList<QUuid>& chain) const {
    return {shared(engines_.apple(track, liveLocale(), terms(chain))),
            LiveEngine::apple};
}

MadeTranscriber TranscriptionSettings::localFallback(TrackKind track, const QList<QUuid>& chain) const {
    if (localInstalled(LocalSpeechModel::live))
        return {shared(engines_.local->makeLiveTranscriber(track, liveLocale())), LiveEngine::local};
    return appleTranscriber(track, chain);
}

std::unique_ptr<batchtranscription::BatchTranscriber>
TranscriptionSettings::makeBatchTranscriber(BatchProvider provider) const {
    if (!engines_.clients) return nullptr;
    switch (provider) {
    case BatchProvider::soniox:
        // An own key always wins over the relay.
        if (const auto key = keys_.value(QStringLiteral("soniox")))
            return engines_.clients->sonioxBatch(*key, batchtranscription::Poller::settings());
        if (usesZenthSoniox())
            return engines_.clients->sonioxBatchZenth(
                zenthaccess::HalvorexAPI::url(zenthaccess::HalvorexAPI::base(), QStringLiteral("v1/soniox")),
                *credential(), batchtranscription::Poller::settings());
        return nullptr;
    case BatchProvider::local:
        return localInstalled(LocalSpeechModel::final) ? engines_.clients->localBatch() : nullptr;
    default:
        return nullptr; // no batch engine for the others, whatever keys are stored
    }
}

std::optional<intelligence::OpenRouterClient> TranscriptionSettings::llmClient() const {
    if (!engines_.clients) return std::nullopt;
    if (const auto key = keys_.value(QStringLiteral("openrouter"))) return engines_.clients->openRouter(*key);
    if (usesZenthLLM())
        return engines_.clients->openRouterZenth(
            zenthaccess::HalvorexAPI::url(zenthaccess::HalvorexAPI::base(), QStringLiteral("v1/llm/chat")),
            *credential());
    return std::nullopt;
}

void TranscriptionSettings::loadZenthModels() {
    const auto stored = ZenthLLMChoice::chosen(*sharedDefaults_);
    if (zenthLLMModel_ != stored) {
        zenthLLMModel_ = stored;
        emit zenthLLMModelChanged();
    }
    if (!usesZenthLLM() || !engines_.clients) return;
    QPointer<TranscriptionSettings> self(this);
    engines_.clients->fetchZenthModels(zenthaccess::HalvorexAPI::base(), *credential(),
                                       [self](std::optional<QByteArray> json) {
                                           if (!self || !json) return;
                                           const auto list = ZenthLLMModels::fromJson(*json);
                                           if (!list) return;
                                           self->setZenthModels(*list);
                                           ZenthLLMChoice::cache(*list, *self->sharedDefaults_);
                                       });
}

QVariantList TranscriptionSettings::zenthModelList() const {
    QVariantList list;
    for (const auto& model : zenthModels_.models)
        list.append(QVariantMap{{QStringLiteral("id"), model.id},
                                {QStringLiteral("name"), model.name},
                                {QStringLiteral("vendor"), model.vendor.value_or(QString())},
                                {QStringLiteral("via"), model.via.value_or(QString())},
                                {QStringLiteral("region"), model.region.value_or(QString())},
                                {QStringLiteral("available"), model.available}});
    return list;
}

} // namespace app
