#include "RecorderFixture.h"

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
    EXPECT_FALSE(s.llmClient()) << "no AI client without the gateway";
    localInstalled = true;
    EXPECT_EQ(missing(TranscriptionProvider::local), QString());
    s.setAppleLanguage("en");
    auto english = s.makeLiveTranscriber(TranscriptionProvider::apple, TrackKind::mic, {});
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
