#pragma once

#include "App/Sources/Recorder/LaterServices.h"
#include "App/Sources/Transcription/ZenthLLMChoice.h"
#include "AudioCapture/TrackKind.h"
#include "LiveTranscription/LiveTranscriber.h"
#include "LiveTranscription/TranscriptionProvider.h"
#include "Storage/Keychain/APIKeys.h"
#include "Support/Error.h"

#include <QFuture>
#include <QObject>
#include <QSettings>
#include <QStringList>
#include <QUrl>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace keltoui {
class ZenthState;
}

namespace app {

using audiocapture::TrackKind;
using livetranscription::LiveTranscriber;
using livetranscription::TranscriptionProvider;

// Prices of the live services in US dollars per hour of one track.
namespace Pricing {
inline constexpr double liveSonioxPerHour = 0.12;
inline constexpr double liveDeepgramPerHour = 0.552;
} // namespace Pricing

// Why no live transcriber could be built for a track.
struct TranscriberSetupError {
    enum class Kind { missingKey, localModelMissing, languageMissing };
    Kind kind = Kind::missingKey;
    TranscriptionProvider provider = TranscriptionProvider::soniox; // missingKey only
    QString locale = {};                                             // languageMissing only

    // "Kein API-Key für <Name>. Trag ihn in den Einstellungen ein." or "Das lokale Modell ist nicht
    // geladen. Lade es unter Einstellungen › Transkription."
    QString description() const;
    bool operator==(const TranscriberSetupError&) const = default;
};

// The German name of a locale's language: "Deutsch" for "de-DE", "Englisch" for "en-US".
QString languageName(const QString& locale);

// Which engine a live transcriber of the factory runs on.
enum class LiveEngine { streaming, apple, local };

// A live transcriber as the factory hands it out. Transcribers are QObjects of the main thread
// that the capture threads also reach (send); the pointer deletes them on their own thread.
struct MadeTranscriber {
    std::shared_ptr<LiveTranscriber> transcriber;
    LiveEngine engine = LiveEngine::streaming;
};

// The one object for the choices around transcription and its follow-up, each kept in the
// application's settings under its own key and turned into engines: a live transcriber per track,
// the on-device fallback, the post-meeting transcriber and the AI client, with the user's own API
// key or else the maker's relay. Main thread only.
class TranscriptionSettings : public QObject {
    Q_OBJECT
    Q_PROPERTY(
        QString liveProvider READ liveProviderText WRITE setLiveProviderText NOTIFY liveProviderChanged)
    Q_PROPERTY(bool deepgramEU READ deepgramEU WRITE setDeepgramEU NOTIFY deepgramEUChanged)
    Q_PROPERTY(bool sonioxEU READ sonioxEU WRITE setSonioxEU NOTIFY sonioxEUChanged)
    Q_PROPERTY(QString appleLanguage READ appleLanguage WRITE setAppleLanguage NOTIFY appleLanguageChanged)
    Q_PROPERTY(bool assemblyAIEU READ assemblyAIEU WRITE setAssemblyAIEU NOTIFY assemblyAIEUChanged)
    Q_PROPERTY(
        QString batchProvider READ batchProviderText WRITE setBatchProviderText NOTIFY batchProviderChanged)
    Q_PROPERTY(bool batchAfterMeeting READ batchAfterMeeting WRITE setBatchAfterMeeting NOTIFY
                   batchAfterMeetingChanged)
    Q_PROPERTY(int audioRetentionDays READ audioRetentionDays WRITE setAudioRetentionDays NOTIFY
                   audioRetentionDaysChanged)
    Q_PROPERTY(int contentRetentionDays READ contentRetentionDays WRITE setContentRetentionDays NOTIFY
                   contentRetentionDaysChanged)
    Q_PROPERTY(int keyRevision READ keyRevision NOTIFY keyRevisionChanged)
    Q_PROPERTY(QString summaryModel READ summaryModel WRITE setSummaryModel NOTIFY summaryModelChanged)
    Q_PROPERTY(bool summaryAfterMeeting READ summaryAfterMeeting WRITE setSummaryAfterMeeting NOTIFY
                   summaryAfterMeetingChanged)
    Q_PROPERTY(QString summaryDetail READ summaryDetail WRITE setSummaryDetail NOTIFY summaryDetailChanged)
    Q_PROPERTY(bool mailFormal READ mailFormal WRITE setMailFormal NOTIFY mailFormalChanged)
    Q_PROPERTY(
        QString zenthLLMModel READ zenthLLMModelText WRITE setZenthLLMModelText NOTIFY zenthLLMModelChanged)
    // The relay's models for the model menu: {id, name, vendor, via, region, available} in order.
    Q_PROPERTY(QVariantList zenthModelList READ zenthModelList NOTIFY zenthModelsChanged)
    // Live and after the meeting on this computer: no audio leaves it (the recognition region
    // does not matter then).
    Q_PROPERTY(bool onlyLocal READ onlyLocal NOTIFY onlyLocalChanged)

public:
    using Vocabulary = std::function<QStringList(const QList<QUuid>& chain, const QStringList& names)>;

    // How the live engines are made. The defaults build the real ones; tests point them elsewhere.
    struct Engines {
        // Soniox with the user's own key.
        std::function<std::unique_ptr<LiveTranscriber>(TrackKind, const QString& apiKey, bool useEURegion,
                                                       const QStringList& terms,
                                                       const QStringList& languages)>
            soniox;
        // Soniox through the relay at `proxyURL` with the credential, signed by the shared device.
        std::function<std::unique_ptr<LiveTranscriber>(TrackKind, const QUrl& proxyURL,
                                                       const QString& license, const QStringList& terms,
                                                       const QStringList& languages)>
            sonioxZenth;
        // The speech-framework recogniser for a locale ("de-DE", "en-US").
        std::function<std::unique_ptr<LiveTranscriber>(TrackKind, const QString& locale,
                                                       const QStringList& terms)>
            apple;
        // The locales that recogniser has models for here; none: every locale counts as present.
        std::function<QStringList()> appleLocales;
        // The on-device toolkit; none: its models count as not installed.
        std::shared_ptr<LocalSpeechToolkit> local;
        // Post-meeting and AI clients (PostMeetingServices); none: not available.
        std::shared_ptr<PostMeetingClients> clients;
    };
    static Engines defaultEngines();

    // Reads every setting from `defaults` (the application's settings); the relay model choice
    // from `sharedDefaults` (those shared with the sibling application). Starts the key preload.
    TranscriptionSettings(storage::APIKeys keys, std::shared_ptr<QSettings> defaults,
                          std::shared_ptr<QSettings> sharedDefaults, keltoui::ZenthState& zenth,
                          Engines engines = defaultEngines(), QObject* parent = nullptr);
    ~TranscriptionSettings() override;

    keltoui::ZenthState& zenth() const { return zenth_; }
    const storage::APIKeys& keys() const { return keys_; }
    QSettings& defaults() const { return *defaults_; }
    // The key preload started at construction.
    const QFuture<void>& keysLoading() const { return keysLoading_; }

    TranscriptionProvider liveProvider() const { return liveProvider_; }
    void setLiveProvider(TranscriptionProvider provider);
    bool deepgramEU() const { return deepgramEU_; }
    void setDeepgramEU(bool on);
    bool sonioxEU() const { return sonioxEU_; }
    void setSonioxEU(bool on);
    QString appleLanguage() const { return appleLanguage_; }
    // The locales the speech-framework recogniser has models for as installed, in its order.
    QStringList appleLocales() const;
    // Whether it has a model for the language of that locale.
    bool appleSupports(const QString& locale) const;
    // Whether a track may move to an engine on this computer: the on-device model, else
    // PocketSphinx with a model for the live language.
    bool canFallBack() const;
    void setAppleLanguage(const QString& language);
    bool assemblyAIEU() const { return assemblyAIEU_; }
    void setAssemblyAIEU(bool on);
    BatchProvider batchProvider() const { return batchProvider_; }
    void setBatchProvider(BatchProvider provider);
    bool batchAfterMeeting() const { return batchAfterMeeting_; }
    void setBatchAfterMeeting(bool on);
    int audioRetentionDays() const { return audioRetentionDays_; }
    // A value other than 1, 7 or 30 is stored as 7.
    void setAudioRetentionDays(int days);
    int contentRetentionDays() const { return contentRetentionDays_; }
    void setContentRetentionDays(int days);
    int keyRevision() const { return keyRevision_; }
    // A key field saved, replaced or removed a key: what reads the keys reads them again.
    Q_INVOKABLE void keysEdited();
    QString summaryModel() const { return summaryModel_; }
    void setSummaryModel(const QString& model);
    bool summaryAfterMeeting() const { return summaryAfterMeeting_; }
    void setSummaryAfterMeeting(bool on);
    // Read from and written to "summaryDetail" on every access: "management", "compact" or "detailed".
    QString summaryDetail() const;
    void setSummaryDetail(const QString& detail);
    bool mailFormal() const { return mailFormal_; }
    void setMailFormal(bool on);
    const std::optional<QString>& zenthLLMModel() const { return zenthLLMModel_; }
    void setZenthLLMModel(const std::optional<QString>& id);
    const ZenthLLMModels& zenthModels() const { return zenthModels_; }
    void setZenthModels(const ZenthLLMModels& models);
    const Vocabulary& vocabulary() const { return vocabulary_; }
    void setVocabulary(Vocabulary vocabulary) { vocabulary_ = std::move(vocabulary); }

    // Soniox (live and post-meeting) goes through the relay: no own Soniox key and a credential.
    bool usesZenthSoniox() const;
    // AI requests go through the relay: no own gateway key and a credential.
    bool usesZenthLLM() const;
    bool hasKey(BatchProvider provider) const;
    bool onlyLocal() const;
    bool useEURegion(BatchProvider provider) const;
    // The model id for AI requests.
    QString llmModel() const;
    // The relay's live path: the service base with "v1/stt/live", scheme "wss".
    static QUrl zenthLiveURL();
    // Where a live provider's audio goes, for the settings view.
    QString dataFlow(TranscriptionProvider provider) const;

    // A live transcriber of the provider for the track, or why there is none.
    std::variant<MadeTranscriber, TranscriberSetupError>
    makeLiveTranscriber(TranscriptionProvider provider, TrackKind track, const QList<QUuid>& chain) const;
    // The on-device model engine when its model is installed, else the speech-framework recogniser.
    MadeTranscriber localFallback(TrackKind track, const QList<QUuid>& chain) const;
    // The locale of the on-device live engines ("de-DE", "en-US"), from `appleLanguage`.
    QString liveLocale() const;
    // The speech-framework recogniser in the language of `appleLanguage`.
    MadeTranscriber appleTranscriber(TrackKind track, const QList<QUuid>& chain) const;
    // The post-meeting transcriber: Soniox with the own key, else through the relay; the on-device
    // one when its final model is installed; none for every other provider.
    std::unique_ptr<batchtranscription::BatchTranscriber> makeBatchTranscriber(BatchProvider provider) const;
    // The AI client: the gateway with the own key, else the relay; none without either.
    std::optional<intelligence::OpenRouterClient> llmClient() const;
    // Refreshes the relay's model choice and list; failures change nothing.
    Q_INVOKABLE void loadZenthModels();
    QVariantList zenthModelList() const;
    // The model the relay is asked for with this choice (empty: none): the chosen one when the list
    // offers it, else the list's default.
    Q_INVOKABLE QString resolveZenthModel(const QString& id) const {
        return zenthModels_.resolve(id.isEmpty() ? std::nullopt : std::optional<QString>(id));
    }

    QString liveProviderText() const { return livetranscription::toString(liveProvider_); }
    void setLiveProviderText(const QString& text);
    QString batchProviderText() const { return batchtranscription::toString(batchProvider_); }
    void setBatchProviderText(const QString& text);
    QString zenthLLMModelText() const { return zenthLLMModel_.value_or(QString()); }
    void setZenthLLMModelText(const QString& id);
    Q_INVOKABLE QString dataFlowText(const QString& provider) const;

signals:
    void liveProviderChanged();
    void deepgramEUChanged();
    void sonioxEUChanged();
    void appleLanguageChanged();
    void assemblyAIEUChanged();
    void batchProviderChanged();
    void batchAfterMeetingChanged();
    void audioRetentionDaysChanged();
    void contentRetentionDaysChanged();
    void keyRevisionChanged();
    void summaryModelChanged();
    void summaryAfterMeetingChanged();
    void summaryDetailChanged();
    void mailFormalChanged();
    void zenthLLMModelChanged();
    void zenthModelsChanged();
    void onlyLocalChanged();

private:
    std::optional<QString> credential() const;
    bool localInstalled(LocalSpeechModel model) const;
    QStringList terms(const QList<QUuid>& chain) const;
    void store(const char* key, const QVariant& value);

    keltoui::ZenthState& zenth_;
    storage::APIKeys keys_;
    std::shared_ptr<QSettings> defaults_;
    std::shared_ptr<QSettings> sharedDefaults_;
    Engines engines_;
    QFuture<void> keysLoading_;
    ZenthLLMModels zenthModels_;
    std::optional<QString> zenthLLMModel_;
    TranscriptionProvider liveProvider_ = TranscriptionProvider::soniox;
    bool deepgramEU_ = true;
    bool sonioxEU_ = false;
    QString appleLanguage_ = QStringLiteral("de");
    bool assemblyAIEU_ = true;
    BatchProvider batchProvider_ = BatchProvider::soniox;
    bool batchAfterMeeting_ = true;
    int audioRetentionDays_ = 7;
    int contentRetentionDays_ = 0;
    int keyRevision_ = 0;
    Vocabulary vocabulary_;
    QString summaryModel_ = QStringLiteral("openai/gpt-6-luna");
    bool summaryAfterMeeting_ = true;
    bool mailFormal_ = false;
};

} // namespace app
