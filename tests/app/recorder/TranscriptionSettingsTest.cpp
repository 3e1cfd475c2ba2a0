#include "BatchService.h"
#include "BatchTranscription/WAVExport.h"
#include "PrivateRuntime.h"
#include "RecorderFixture.h"
#include "ZenthAccess/HalvorexAPI.h"

using namespace recordertest;

TEST_F(RecorderTest, FreshSettingsReadTheirDefaults) {
    TranscriptionSettings& s = settings();
    EXPECT_EQ(s.liveProvider(), TranscriptionProvider::soniox);
    EXPECT_TRUE(s.deepgramEU());
    EXPECT_FALSE(s.sonioxEU());
    EXPECT_TRUE(s.assemblyAIEU());
    EXPECT_EQ(s.appleLanguage(), "de");
    EXPECT_EQ(s.batchProvider(), BatchProvider::soniox);
    EXPECT_TRUE(s.batchAfterMeeting());
    EXPECT_EQ(s.summaryModel(), "openai/gpt-6-luna");
    EXPECT_TRUE(s.summaryAfterMeeting());
    EXPECT_EQ(s.summaryDetail(), "compact");
    EXPECT_FALSE(s.mailFormal());
    EXPECT_EQ(s.audioRetentionDays(), 7);
    EXPECT_EQ(s.contentRetentionDays(), 0);
    EXPECT_EQ(s.keyRevision(), 1);
    EXPECT_TRUE(defaults->value("migratedLegacyKeys").toBool());
    EXPECT_EQ(s.zenthModels(), ZenthLLMModels::fallback());
}

TEST_F(RecorderTest, StoredSettingsAreReadByTheirRules) {
    struct Case {
        const char* key;
        QVariant stored;
        bool installed;
        std::function<QString(TranscriptionSettings&)> read;
        QString expected;
    };
    const auto live = [](TranscriptionSettings& s) { return s.liveProviderText(); };
    const auto batch = [](TranscriptionSettings& s) { return s.batchProviderText(); };
    const auto retention = [](TranscriptionSettings& s) { return QString::number(s.audioRetentionDays()); };
    const auto eu = [](TranscriptionSettings& s) { return QString::number(s.sonioxEU()); };
    const auto language = [](TranscriptionSettings& s) { return s.appleLanguage(); };
    for (const Case& c : std::vector<Case>{{"liveProvider", "deepgram", true, live, "local"},
                                           {"liveProvider", "deepgram", false, live, "soniox"},
                                           {"liveProvider", "Soniox", false, live, "soniox"},
                                           {"liveProvider", "apple", false, live, "apple"},
                                           {"batchProvider", "assemblyai", false, batch, "soniox"},
                                           {"batchProvider", "local", false, batch, "local"},
                                           {"audioRetentionDays", 14, false, retention, "7"},
                                           {"audioRetentionDays", 30, false, retention, "30"},
                                           {"sonioxEU", "ja", false, eu, "0"},
                                           {"sonioxEU", true, false, eu, "1"},
                                           {"appleLanguage", "en", false, language, "en"},
                                           {"appleLanguage", "fr", false, language, "de"}}) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.stored.toString().toStdString());
        settings_.reset();
        defaults->clear();
        defaults->setValue(c.key, c.stored);
        localInstalled = c.installed;
        EXPECT_EQ(c.read(settings()), c.expected);
    }
    settings().setAudioRetentionDays(14);
    EXPECT_EQ(defaults->value("audioRetentionDays").toInt(), 7);
    settings().setAudioRetentionDays(30);
    EXPECT_EQ(defaults->value("audioRetentionDays").toInt(), 30);
}

TEST_F(RecorderTest, OwnSonioxKeyWinsOverTheRelay) {
    signIn();
    storeKey("soniox", "key-1");
    EXPECT_FALSE(settings().usesZenthSoniox());
    auto made1 = settings().makeLiveTranscriber(TranscriptionProvider::soniox, TrackKind::mic, {});
    ASSERT_TRUE(std::holds_alternative<MadeTranscriber>(made1));
    EXPECT_EQ(made.back()->kind, "soniox");
    settings().keys().remove("soniox");
    EXPECT_TRUE(settings().usesZenthSoniox());
    EXPECT_TRUE(settings().hasKey(BatchProvider::soniox));
    auto made2 = settings().makeLiveTranscriber(TranscriptionProvider::soniox, TrackKind::mic, {});
    ASSERT_TRUE(made.back());
    EXPECT_EQ(made.back()->kind, "zenth");
    EXPECT_EQ(TranscriptionSettings::zenthLiveURL().scheme(), "wss");
    EXPECT_TRUE(TranscriptionSettings::zenthLiveURL().path().endsWith("/v1/stt/live"));
}

TEST_F(RecorderTest, EnginesThatCannotServeSayWhy) {
    storeKey("deepgram", "dg-1");
    TranscriptionSettings& s = settings();
    const auto missing = [&](TranscriptionProvider provider) {
        const auto result = s.makeLiveTranscriber(provider, TrackKind::system, {});
        return std::holds_alternative<TranscriberSetupError>(result)
                   ? std::get<TranscriberSetupError>(result).description()
                   : QString();
    };
    EXPECT_EQ(missing(TranscriptionProvider::soniox),
              "Kein API-Key für Soniox. Trag ihn in den Einstellungen ein.");
    EXPECT_EQ(missing(TranscriptionProvider::deepgram),
              "Kein API-Key für Deepgram Nova-3. Trag ihn in den Einstellungen ein.");
    EXPECT_EQ(missing(TranscriptionProvider::local),
              "Das lokale Modell ist nicht geladen. Lade es unter Einstellungen › Transkription.");
    EXPECT_TRUE(s.hasKey(BatchProvider::deepgram));
    EXPECT_FALSE(s.hasKey(BatchProvider::soniox));
    EXPECT_FALSE(s.makeBatchTranscriber(BatchProvider::deepgram));
    EXPECT_FALSE(s.makeBatchTranscriber(BatchProvider::soniox));
    EXPECT_FALSE(s.llmClient().has_value()) << "no AI client without the gateway";
    localInstalled = true;
    EXPECT_EQ(missing(TranscriptionProvider::local), QString());
    auto germanLocal = s.makeLiveTranscriber(TranscriptionProvider::local, TrackKind::mic, {});
    ASSERT_TRUE(made.back());
    EXPECT_EQ(made.back()->locale, "de-DE") << "the on-device engine listens for German";
    s.setAppleLanguage("en");
    auto english = s.makeLiveTranscriber(TranscriptionProvider::apple, TrackKind::mic, {});
    EXPECT_EQ(made.back()->locale, "en-US");
    auto englishLocal = s.makeLiveTranscriber(TranscriptionProvider::local, TrackKind::system, {});
    ASSERT_TRUE(made.back());
    EXPECT_EQ(made.back()->kind, "local");
    EXPECT_EQ(made.back()->locale, "en-US");
    s.setAppleLanguage("xx");
    auto german = s.makeLiveTranscriber(TranscriptionProvider::apple, TrackKind::mic, {});
    EXPECT_EQ(made.back()->locale, "de-DE");
}

TEST_F(RecorderTest, AIModelFollowsTheOwnKeyOrTheRelayChoice) {
    signIn();
    sharedDefaults->setValue("zenthLLMModel", "claude"); // announced, not available
    EXPECT_EQ(settings().llmModel(), "gemini");
    settings().setZenthLLMModel(QString("gemini"));
    EXPECT_EQ(sharedDefaults->value("zenthLLMModel").toString(), "gemini");
    storeKey("openrouter", "or-1");
    settings_.reset();
    EXPECT_EQ(settings().llmModel(), "openai/gpt-6-luna");
}

// What the relay model menu reads: every model in order with its members, and the model used.
TEST_F(RecorderTest, TheRelayModelMenuReadsTheListAndTheModelInUse) {
    ZenthLLMModels list;
    list.defaultModel = "gemini";
    list.models = {{"gemini", "Gemini", QString("Google"), QString("Vertex"), QString("eu"), true, std::nullopt},
                   {"claude", "Claude", std::nullopt, std::nullopt, std::nullopt, false, QString("coming_soon")}};
    settings().setZenthModels(list);
    const QVariantList shown = settings().zenthModelList();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0].toMap(), (QVariantMap{{"id", "gemini"}, {"name", "Gemini"}, {"vendor", "Google"},
                                             {"via", "Vertex"}, {"region", "eu"}, {"available", true}}));
    EXPECT_EQ(shown[1].toMap().value("vendor").toString(), "");
    EXPECT_FALSE(shown[1].toMap().value("available").toBool());
    EXPECT_EQ(settings().resolveZenthModel(""), "gemini");
    EXPECT_EQ(settings().resolveZenthModel("claude"), "gemini");
    EXPECT_EQ(settings().resolveZenthModel("gemini"), "gemini");
}

TEST_F(RecorderTest, PostMeetingClientsFollowTheOwnKeyThenTheRelay) {
    const auto relay = [](const char* path) {
        return zenthaccess::HalvorexAPI::url(zenthaccess::HalvorexAPI::base(), path).toString();
    };
    struct Case {
        const char* name;
        bool ownKeys;
        bool signedIn;
        bool installed;
        QStringList calls;
    };
    const QStringList own{"sonioxBatch sk-1 3000/1800000", "localBatch", "openRouter or-1"};
    const QStringList viaRelay{"sonioxBatchZenth " + relay("v1/soniox") + " credential-1 3000/1800000",
                               "openRouterZenth " + relay("v1/llm/chat") + " credential-1"};
    const std::vector<Case> cases{{"nothing", false, false, false, {}},
                                  {"own keys beat the relay", true, true, true, own},
                                  {"relay only", false, true, false, viaRelay}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings_.reset();
        secrets = std::make_shared<testsupport::ScriptedSecretBackend>();
        keychain = std::make_shared<storage::Keychain>(secrets);
        clients->calls.clear();
        if (c.ownKeys) {
            storeKey("soniox", "sk-1");
            storeKey("openrouter", "or-1");
        }
        storeKey("deepgram", "dg-1");
        storeKey("assemblyai", "aai-1");
        if (c.signedIn) signIn();
        localInstalled = c.installed;
        TranscriptionSettings& s = settings();
        const bool soniox = s.makeBatchTranscriber(BatchProvider::soniox) != nullptr;
        const bool local = s.makeBatchTranscriber(BatchProvider::local) != nullptr;
        EXPECT_FALSE(s.makeBatchTranscriber(BatchProvider::deepgram));
        EXPECT_FALSE(s.makeBatchTranscriber(BatchProvider::assemblyAI));
        const bool ai = s.llmClient().has_value();
        EXPECT_EQ(clients->calls, c.calls);
        EXPECT_EQ(soniox, c.ownKeys || c.signedIn);
        EXPECT_EQ(local, c.installed);
        EXPECT_EQ(ai, c.ownKeys || c.signedIn);
    }
    EXPECT_TRUE(relay("v1/soniox").startsWith("https://"));
    EXPECT_TRUE(relay("v1/soniox").endsWith("/v1/soniox"));
}

TEST_F(RecorderTest, ProductionClientsTranscribeWithTheOwnKeyAtTheService) {
    EXPECT_TRUE(
        std::dynamic_pointer_cast<PostMeetingServices>(TranscriptionSettings::defaultEngines().clients))
        << "start-up gets the production clients";

    batchtest::PrivateRuntime runtime;
    batchtest::BatchService service;
    QString error;
    ASSERT_TRUE(service.start(&error)) << error.toStdString();
    const auto token = [](const char* text, int start, int end, const char* speaker) {
        return QJsonObject{{"text", text}, {"start_ms", start}, {"end_ms", end}, {"speaker", speaker}};
    };
    service.configure({{"key", "sk-own"},
                       {"job", QJsonObject{{"statuses", QJsonArray{"completed"}},
                                           {"audio_duration_ms", 2000},
                                           {"tokens", QJsonArray{token("Guten", 0, 300, "1"),
                                                                 token(" Morgen", 320, 700, "1"),
                                                                 token("Hallo", 900, 1300, "2")}}}}});
    TranscriptionSettings::Engines engines;
    engines.clients = std::make_shared<PostMeetingServices>(
        batchtranscription::SonioxBases{service.direct(), service.direct()});
    realEngines = engines;
    storeKey("soniox", "sk-own");
    signIn(); // the own key still wins
    const auto batch = settings().makeBatchTranscriber(BatchProvider::soniox);
    ASSERT_TRUE(batch);

    const QByteArray samples(32'000, '\x01');
    testsupport::writeFile(dir.file("track.wav"),
                           batchtranscription::WAVExport::header(samples.size()) + samples);
    std::optional<batchtranscription::BatchOutcome> outcome;
    batch->transcribe(dir.file("track.wav"), {}, {},
                      [&](batchtranscription::BatchOutcome o) { outcome = o; });
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return outcome.has_value(); }, 60000));
    ASSERT_TRUE(outcome->ok()) << "the service refuses any other key";
    QStringList turns;
    for (const auto& utterance : outcome->value().utterances)
        turns.append(utterance.speaker + ": " + utterance.text);
    EXPECT_EQ(turns, QStringList({"1: Guten Morgen", "2: Hallo"}));
}

namespace {
// PocketSphinx with only Debian's English model: German is not started (it would write English
// words for German speech), English is; a recording in German has no live transcriber at all.
TEST_F(RecorderTest, PocketSphinxIsNotStartedForALanguageItHasNoModelFor) {
    appleLocales = [] { return QStringList{"en-US"}; };
    TranscriptionSettings& s = settings();
    s.setLiveProvider(TranscriptionProvider::apple);
    s.setAppleLanguage("de");
    EXPECT_EQ(s.appleLocales(), QStringList{"en-US"});
    EXPECT_FALSE(s.appleSupports("de-DE"));
    EXPECT_TRUE(s.appleSupports("en-GB"));
    const auto german = s.makeLiveTranscriber(TranscriptionProvider::apple, TrackKind::mic, {});
    ASSERT_TRUE(std::holds_alternative<TranscriberSetupError>(german));
    EXPECT_EQ(std::get<TranscriberSetupError>(german).description(),
              "PocketSphinx hat auf diesem Computer kein Modell für Deutsch. Auf Deutsch schreibt „Nemotron "
              "(lokal)“ auf diesem Computer mit (Einstellungen › Transkription).");
    EXPECT_TRUE(made.empty());

    startRecording();
    EXPECT_EQ(recorder().liveSetupFailures(), (std::set<TrackKind>{TrackKind::mic, TrackKind::system}));
    EXPECT_TRUE(made.empty()) << "no recogniser started for German";
    clock.advance(std::chrono::seconds(11));
    stopRecording();

    s.setAppleLanguage("en");
    const auto english = s.makeLiveTranscriber(TranscriptionProvider::apple, TrackKind::mic, {});
    ASSERT_TRUE(std::holds_alternative<MadeTranscriber>(english));
    ASSERT_FALSE(made.empty());
    EXPECT_EQ(made.back()->kind, "apple");
}
} // namespace
