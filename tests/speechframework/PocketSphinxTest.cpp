/*
 * Runs the engine on the real PocketSphinx platform and analyzer, with models from the system
 * folder or linked into a temporary one. Synthetic speech, made once for the suite, goes through
 * the whole engine, and the finals are compared with the known sentences and the stretches where
 * they are audible. Other tests check which locales, terms and audio formats are accepted. They
 * need the English model below systemModels.
 */
#include "EngineFixture.h"
#include "SpeechFramework/PocketSphinxAnalyzer.h"
#include "SpeechFramework/PocketSphinxPlatform.h"
#include "SpokenAudio.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <map>

using namespace speechtest;
using Kind = LiveConnectionStatus::Kind;

namespace {

// Tests pair this with an installed folder of their own or with none, so other models installed on
// the machine cannot change the outcome.
const QString systemModels = PocketSphinxPlatform::defaultFolders().systemModels;

// Apostrophes belong to a word: "ten o'clock" gives "ten" and "o'clock". Empty parts at the edges
// are dropped.
QStringList words(const QString& text) {
    static const QRegularExpression separators(QStringLiteral("[^\\p{L}\\p{N}']+"));
    return text.toLower().split(separators, Qt::SkipEmptyParts);
}

// How many of the spoken words (counted with repetition) the recogniser also wrote.
int shared(const QStringList& spoken, const QStringList& heard) {
    // Each heard word can be matched once. "the" spoken twice but heard once counts 1, not 2.
    std::map<QString, int> left;
    for (const QString& w : heard)
        ++left[w];
    int found = 0;
    for (const QString& w : spoken) {
        if (left[w] > 0) {
            --left[w];
            ++found;
        }
    }
    return found;
}

class PocketSphinxSpeech : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. The tests share the audio, so they may only
    // read it.
    static void SetUpTestSuite() {
        folder = new testsupport::TempDir;
        audio = new SpokenAudio(SpokenAudio::make(
            folder->path(), {"the weather is nice today", "please call me back tomorrow morning",
                             "we need more time for the project", "thank you very much for your help",
                             "the meeting starts at ten o'clock", "let us talk about the budget"}));
    }
    static void TearDownTestSuite() {
        // The audio goes first, while the folder it was made in still exists.
        delete audio;
        delete folder;
    }

    static inline testsupport::TempDir* folder = nullptr;
    static inline SpokenAudio* audio = nullptr;
};

} // namespace

TEST_F(PocketSphinxSpeech, FinalsLieInTheSpokenStretchesAndShareTheirWords) {
    // Stops here if no speech could be made; the code below indexes into it.
    ASSERT_FALSE(audio->samples.empty());
    testsupport::TempDir installed;
    auto platform =
        std::make_shared<PocketSphinxPlatform>(PocketSphinxPlatform::Folders{systemModels, installed.path()});
    AppleSpeechTranscriber engine(TrackKind::mic, QStringLiteral("en-US"), {}, platform);
    EventLog log(engine);
    engine.start();
    // All of it at once, in capture-sized blocks, while the model is still loading.
    for (std::size_t at = 0; at < audio->samples.size(); at += 1600)
        engine.send(
            std::span(audio->samples).subspan(at, std::min<std::size_t>(1600, audio->samples.size() - at)));
    // The deadline covers loading the model and decoding all the audio. If it passed, the rest
    // would be reported as a gap and finals would be missing.
    engine.finish(std::chrono::seconds(120));
    ASSERT_TRUE(log.waitForEnd(120000));

    const auto statuses = log.statuses();
    ASSERT_FALSE(statuses.empty());
    EXPECT_EQ(statuses.front(), LiveConnectionStatus::connected());
    EXPECT_EQ(statuses.back(), LiveConnectionStatus::finished());
    EXPECT_EQ(statuses.size(), 2u);

    // One final per sentence, in the order spoken, each inside its sentence's audible stretch. The
    // decoder's word boundaries and sox's -45 dBFS edges differ only where the voice fades in or
    // out (seen: up to 45 ms); 100 ms of slack is a tenth of the pauses, so no final can match
    // the wrong sentence.
    const auto finals = log.finals();
    // The loop below uses the same index for finals, sentences and stretches, so the sizes have to
    // agree first.
    ASSERT_EQ(finals.size(), audio->sentences.size()) << log.described().join(", ").toStdString();
    constexpr qint64 slackMs = 100;
    int spokenWords = 0;
    int matched = 0;
    int unrelated = 0; // each final against the following sentence, as a control
    for (std::size_t i = 0; i < finals.size(); ++i) {
        const auto& f = finals[i];
        const auto& stretch = audio->spoken[i];
        SCOPED_TRACE(QStringLiteral("%1-%2 ms: %3").arg(f.startMs).arg(f.endMs).arg(f.text).toStdString());
        // A stretch that begins at 2000 ms accepts a final from 1900 ms on.
        EXPECT_GE(f.startMs, stretch.startMs - slackMs);
        EXPECT_LE(f.endMs, stretch.endMs + slackMs);
        EXPECT_LT(f.startMs, f.endMs);
        EXPECT_EQ(f.track, TrackKind::mic);
        EXPECT_EQ(f.language, QStringLiteral("en"));
        EXPECT_FALSE(f.speaker);
        const QStringList said = words(audio->sentences[static_cast<qsizetype>(i)]);
        // The last final is paired with the first sentence: for six sentences (5 + 1) % 6 is 0.
        const QStringList next = words(audio->sentences[static_cast<qsizetype>((i + 1) % finals.size())]);
        spokenWords += static_cast<int>(said.size());
        matched += shared(said, words(f.text));
        unrelated += shared(next, words(f.text));
    }
    // A synthetic voice through a general-purpose model: about 70 % of the words come back (some
    // sentences nearly all, some hardly any). Half of them is far above what a final shares with
    // a sentence it does not belong to through common short words, which the shifted pairing
    // measures.
    EXPECT_GE(matched, spokenWords / 2) << log.described().join(", ").toStdString();
    // With 8 chance matches in the shifted pairing, at least 24 real ones are needed.
    EXPECT_GE(matched, 3 * unrelated) << unrelated;
}

TEST(PocketSphinxPlatform, GermanWithoutAGermanModelIsUnsupportedAndTheEngineOnlyFinishes) {
    testsupport::TempDir installed;
    auto platform =
        std::make_shared<PocketSphinxPlatform>(PocketSphinxPlatform::Folders{systemModels, installed.path()});
    // The English model is enough to be available, so the failure below comes from the locale
    // alone.
    ASSERT_TRUE(platform->isAvailable());
    AppleSpeechTranscriber engine(TrackKind::system, AppleSpeechTranscriber::localeForLanguage("de"), {},
                                  platform);
    EventLog log(engine);
    engine.start();
    ASSERT_TRUE(log.waitFor([](const auto& e) { return isStatus(e, Kind::failed); }));
    engine.send(std::vector<std::int16_t>(16000, 1000));
    engine.finish(std::chrono::seconds(10));
    ASSERT_TRUE(log.waitForEnd());
    EXPECT_EQ(log.statuses(), (std::vector<LiveConnectionStatus>{
                                  LiveConnectionStatus::failed(QStringLiteral(
                                      "PocketSphinx-Spracherkennung: Sprache de-DE wird nicht unterstützt")),
                                  LiveConnectionStatus::finished()}));
    // The second of audio sent after the failure is dropped without a gap event.
    EXPECT_EQ(log.events.size(), 2u);
}

namespace {

// A model folder for `locale` made of links to the Debian English model's files; `leaveOut`
// names one file that is missing.
void linkModel(const QString& folder, const QString& locale, const QString& leaveOut = {}) {
    // The source keeps the acoustic files one level deeper, in en-us/en-us. The target has
    // everything in one locale folder, with the language model and the dictionary under fixed
    // names.
    const QDir source(systemModels + QStringLiteral("/en-us"));
    QDir target(folder);
    // A failing ASSERT leaves only this function; the test that called it goes on.
    ASSERT_TRUE(target.mkpath(locale));
    target.cd(locale);
    for (const QString& name : QDir(source.filePath("en-us")).entryList(QDir::Files)) {
        // Here leaveOut is a real file name such as "means". "lm" and "dict" below stand for the
        // two files that get a new name.
        if (name != leaveOut) {
            ASSERT_TRUE(QFile::link(source.filePath("en-us/" + name), target.filePath(name)));
        }
    }
    if (leaveOut != "lm") {
        ASSERT_TRUE(QFile::link(source.filePath("en-us.lm.bin"), target.filePath("model.lm.bin")));
    }
    if (leaveOut != "dict") {
        ASSERT_TRUE(QFile::link(source.filePath("cmudict-en-us.dict"), target.filePath("model.dict")));
    }
}

} // namespace

TEST(PocketSphinxPlatform, ModelsAreFoundPerLocale) {
    testsupport::TempDir installed;
    // One complete model and three that each lack a different file.
    linkModel(installed.path(), "de-DE");
    linkModel(installed.path(), "fr-FR", "dict");
    linkModel(installed.path(), "it-IT", "lm");
    linkModel(installed.path(), "es-ES", "means");
    const PocketSphinxPlatform platform({systemModels, installed.path()});
    // A bare language and an underscore both find the installed region, but another region is not
    // replaced: de-AT does not get de-DE. A folder with a missing file counts as no model.
    const std::vector<std::pair<QString, std::optional<QString>>> cases{
        {"de-DE", "de-DE"},      {"de", "de-DE"},         {"de_DE", "de-DE"},      {"de-AT", std::nullopt},
        {"en-US", "en-US"},      {"en", "en-US"},         {"en-GB", std::nullopt}, {"fr-FR", std::nullopt},
        {"it-IT", std::nullopt}, {"es-ES", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& [asked, expected] : cases)
        EXPECT_EQ(platform.supportedLocale(asked), expected) << asked.toStdString();

    // A missing system folder is no error as long as an installed model is found.
    const PocketSphinxPlatform onlyInstalled({installed.path() + "/nothing-here", installed.path()});
    EXPECT_TRUE(onlyInstalled.isAvailable());
    EXPECT_EQ(onlyInstalled.supportedLocale("en-US"), std::nullopt);
    PocketSphinxPlatform none({installed.path() + "/nothing-here", installed.path() + "/nor-here"});
    EXPECT_FALSE(none.isAvailable());
    // Even without a model there is nothing the platform could install, so no request comes back.
    EXPECT_FALSE(none.assetInstallationRequest({"en-US", true, true, true}));
}

TEST_F(PocketSphinxSpeech, AnInstalledModelServesItsLocale) {
    ASSERT_FALSE(audio->samples.empty());
    testsupport::TempDir installed;
    // The files are English, but the engine labels its finals by the locale asked for.
    linkModel(installed.path(), "de-DE");
    auto platform =
        std::make_shared<PocketSphinxPlatform>(PocketSphinxPlatform::Folders{systemModels, installed.path()});
    AppleSpeechTranscriber engine(TrackKind::mic, "de-DE", {}, platform);
    EventLog log(engine);
    engine.start();
    // The first two sentences.
    const auto end = static_cast<std::size_t>(audio->spoken[1].endMs + 1000) * 16;
    // The length is counted in samples, 16 per millisecond: a stretch ending at 4000 ms gives
    // (4000 + 1000) × 16 = 80000. The extra second keeps the pause after the second sentence.
    engine.send(std::span(audio->samples).first(end));
    engine.finish(std::chrono::seconds(60));
    ASSERT_TRUE(log.waitForEnd(60000));
    EXPECT_EQ(log.statuses().front(), LiveConnectionStatus::connected());
    const auto finals = log.finals();
    ASSERT_EQ(finals.size(), 2u);
    for (const auto& f : finals)
        EXPECT_EQ(f.language, QStringLiteral("de"));
}

TEST(PocketSphinxAnalyzer, TermsItCanPronounceJoinTheLanguageModel) {
    const PocketSphinxPlatform platform({systemModels, {}});
    const auto prepared = [&](const QStringList& terms) {
        auto analyzer = platform.models().size()
                            ? std::make_unique<PocketSphinxAnalyzer>(
                                  platform.models().front(), TranscriptionModule{"en-US", true, true, true})
                            : nullptr;
        if (!analyzer) return analyzer;
        // The terms have to be set before preparing, as the engine does it.
        if (!terms.isEmpty()) analyzer->setContext(terms);
        analyzer->prepareToAnalyze(*analyzer->bestAvailableAudioFormat());
        return analyzer;
    };
    const auto plain = prepared({});
    ASSERT_TRUE(plain);
    // "zebulon" is in the pronunciation dictionary but not in the language model.
    EXPECT_FALSE(plain->languageModelKnows("zebulon"));
    EXPECT_TRUE(plain->languageModelKnows("budget"));

    // A term of two words is taken word by word and in lower case. "budget" was known already and
    // must stay known.
    const auto biased = prepared({"Zebulon Budget", "Veskara"});
    EXPECT_TRUE(biased->languageModelKnows("zebulon"));
    EXPECT_TRUE(biased->languageModelKnows("budget"));
    // No pronunciation, so it is left out rather than failing the start.
    EXPECT_FALSE(biased->languageModelKnows("veskara"));
}

TEST(PocketSphinxAnalyzer, AnotherFormatThanTheModelsIsRefused) {
    const PocketSphinxPlatform platform({systemModels, {}});
    ASSERT_FALSE(platform.models().empty());
    PocketSphinxAnalyzer analyzer(platform.models().front(), {"en-US", true, true, true});
    EXPECT_EQ(analyzer.bestAvailableAudioFormat(), AppleSpeechTranscriber::sourceFormat);
    // The rate of 16 kHz alone is not enough: float samples are refused, since the analyzer does
    // not convert.
    EXPECT_THROW(analyzer.prepareToAnalyze({CommonFormat::float32, 16000, 1, true}), SpeechPlatformError);
}
