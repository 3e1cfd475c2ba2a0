#include "Support/ProgramModule.h"

#include "LocalTranscription/LocalBatchTranscriber.h"
#include "LocalTranscription/LocalLiveTranscriber.h"
#include "LocalTranscription/LocalSpeechModel.h"
#include "LocalTranscription/ToolkitModule.h"
#include "Scripted.h"
#include "SpeechFramework/AppleSpeechTranscriber.h"
#include "SpeechFramework/PocketSphinxPlatform.h"
#include "Support/Clock.h"
#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

// The libraries only the modules need (FFmpeg, the PDF and OCR readers, Evolution's calendars,
// PocketSphinx with BLAS and LAPACK, FFmpeg's resampler with the video drivers libavutil brings,
// the speech toolkit with ONNX Runtime): they and everything they bring in cost every start its
// loading and symbol lookups.
const char* const moduleOnly[] = {"libavformat", "libavcodec", "libtesseract", "liblept", "libpoppler",
                                  "libecal", "libedataserver", "libical", "libpocketsphinx", "libsphinxbase",
                                  "libblas", "liblapack", "libgfortran", "libswresample", "libavutil",
                                  "libsoxr", "libva.", "libvdpau", "libmfx", "libOpenCL",
                                  "libsherpa-onnx-c-api", "libonnxruntime"};

QString ldd(const QString& file) {
    QProcess process;
    process.start(QStringLiteral("ldd"), {file});
    if (!process.waitForFinished(20'000) || process.exitCode() != 0) return {};
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

// The loader's own list (ldd) is of everything a start maps, also what linked libraries need.
TEST(ProgramModules, NeitherTheProgramNorWhatItLinksNeedsTheModulesLibraries) {
    for (const QString& program : {QStringLiteral(VESKARA_PROGRAM), QStringLiteral(VESKARA_MCP_PROGRAM),
                                   QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))}) {
        const QString listed = ldd(program);
        ASSERT_TRUE(listed.contains(QLatin1String("libQt6Core"))) << program.toStdString() << listed.toStdString();
        for (const char* library : moduleOnly)
            EXPECT_FALSE(listed.contains(QLatin1String(library))) << program.toStdString() << " loads " << library;
    }
}

// Each module lies where a program of the build finds it and finds every library it needs.
TEST(ProgramModules, EachModuleIsFoundAndResolves) {
    const QStringList folders = support::ProgramModule::folders();
    ASSERT_EQ(folders.size(), 2) << "a program of the build also looks into the build";
    struct Case {
        const char* module;
        const char* entry;
        const char* brings;
    };
    const Case cases[] = {{"veskara-media", "veskara_media_decoder", "libavcodec"},
                          {"veskara-documents", "veskara_document_libraries", "libtesseract"},
                          {"veskara-desktop-calendars", "veskara_evolution_calendars", "libecal"},
                          {"veskara-speech", "veskara_speech_libraries", "libpocketsphinx"},
                          {"veskara-speech", "veskara_speech_libraries", "libswresample"},
                          // Through the toolkit's own run path: the module names only the C API.
                          {"veskara-speech-toolkit", "veskara_speech_toolkit", "libonnxruntime"}};
    for (const Case& c : cases) {
        const QString file = folders.last() + QStringLiteral("/lib%1.so").arg(QLatin1String(c.module));
        const QString listed = ldd(file);
        EXPECT_TRUE(listed.contains(QLatin1String(c.brings))) << file.toStdString() << listed.toStdString();
        EXPECT_FALSE(listed.contains(QLatin1String("not found"))) << listed.toStdString();
        const support::ProgramModule::Opened opened = support::ProgramModule::open(c.module, c.entry);
        EXPECT_NE(opened.entry, nullptr) << opened.problem.toStdString();
    }
}

TEST(ProgramModules, AMissingModuleOrEntryIsNamedInGerman) {
    const support::ProgramModule::Opened missing = support::ProgramModule::open("veskara-nirgends", "eintritt");
    EXPECT_EQ(missing.entry, nullptr);
    EXPECT_TRUE(missing.problem.startsWith(QStringLiteral("Der Programmteil „libveskara-nirgends.so“ fehlt (gesucht in ")))
        << missing.problem.toStdString();
    EXPECT_TRUE(missing.problem.endsWith(QStringLiteral("Installiere veskara erneut."))) << missing.problem.toStdString();

    const support::ProgramModule::Opened foreign = support::ProgramModule::open("veskara-media", "veskara_nothing");
    EXPECT_EQ(foreign.entry, nullptr);
    EXPECT_TRUE(foreign.problem.contains(QStringLiteral("gehört zu einer anderen Version"))) << foreign.problem.toStdString();
    EXPECT_NE(support::ProgramModule::open("veskara-media", "veskara_media_decoder").entry, nullptr)
        << "a failed entry does not spoil the module";
}

const char* const speechLibraries[] = {"libpocketsphinx", "libswresample", "libsherpa-onnx-c-api",
                                       "libonnxruntime", "libveskara-speech"};

// The Debian en-US model as an installed "en-GB" model made of links, without its language model.
speechframework::PocketSphinxPlatform::Folders modelWithoutLanguageModel(const testsupport::TempDir& dir) {
    const QString system = speechframework::PocketSphinxPlatform::defaultFolders().systemModels;
    const QDir source(system + QStringLiteral("/en-us"));
    QDir target(dir.path());
    EXPECT_TRUE(target.mkpath(QStringLiteral("en-GB")));
    target.cd(QStringLiteral("en-GB"));
    for (const QString& name : QDir(source.filePath(QStringLiteral("en-us"))).entryList(QDir::Files))
        EXPECT_TRUE(QFile::link(source.filePath(QStringLiteral("en-us/") + name), target.filePath(name)));
    EXPECT_TRUE(QFile::link(source.filePath(QStringLiteral("cmudict-en-us.dict")), target.filePath(QStringLiteral("model.dict"))));
    EXPECT_TRUE(QFile::link(source.filePath(QStringLiteral("en-us.lm.bin")), target.filePath(QStringLiteral("model.lm.bin"))));
    return {dir.file(QStringLiteral("no-system-models")), dir.path()};
}

} // namespace

// The speech libraries come with the first analyzer or toolkit call, not with the program, and
// what the modules' own copies throw arrives as the program's error types (libstdc++ matches
// them by name), with the modules' German texts. Each test runs in a process of its own.
TEST(ProgramModules, TheSpeechModulesOpenOnFirstUseAndTheirErrorsAreTheProgramsTypes) {
    const QStringList before = testsupport::mappedLibraries();
    for (const char* library : speechLibraries)
        EXPECT_FALSE(testsupport::mapped(before, QLatin1String(library))) << library << " is loaded before any speech";

    testsupport::TempDir models;
    speechframework::PocketSphinxPlatform platform(modelWithoutLanguageModel(models));
    // What the settings and the provider list ask needs no library.
    EXPECT_TRUE(platform.isAvailable());
    EXPECT_EQ(platform.supportedLocale(QStringLiteral("en_GB")), QStringLiteral("en-GB"));
    EXPECT_FALSE(testsupport::mapped(testsupport::mappedLibraries(), QLatin1String("libveskara-speech"))) << "finding models opened the module";
    std::unique_ptr<speechframework::SpeechAnalyzer> analyzer = platform.makeAnalyzer({QStringLiteral("en-GB")});
    ASSERT_NE(analyzer, nullptr);
    ASSERT_TRUE(QFile::remove(models.file(QStringLiteral("en-GB/model.lm.bin"))));
    try {
        analyzer->prepareToAnalyze(*analyzer->bestAvailableAudioFormat());
        ADD_FAILURE() << "a model without its language model was loaded";
    } catch (const speechframework::SpeechPlatformError& error) {
        EXPECT_EQ(error.description(), QStringLiteral("Sprachmodell en-GB konnte nicht geladen werden"));
    }
    analyzer.reset();

    localtranscription::ToolkitModule toolkit;
    const QString empty = models.file(QStringLiteral("empty"));
    QDir().mkpath(empty);
    try {
        toolkit.loadBatch(empty);
        ADD_FAILURE() << "a batch model without files was loaded";
    } catch (const localtranscription::SpeechToolkitError& error) {
        EXPECT_EQ(error.description(), QStringLiteral("Modelldatei fehlt: encoder.int8.onnx"));
    }
    std::unique_ptr<localtranscription::StreamingRecognizer> streaming = toolkit.makeStreaming();
    EXPECT_THROW(streaming->load(empty), localtranscription::SpeechToolkitError);
    EXPECT_THROW(streaming->reset(), support::Error);

    const QStringList after = testsupport::mappedLibraries();
    for (const char* library : speechLibraries)
        EXPECT_TRUE(testsupport::mapped(after, QLatin1String(library))) << library;
}

// An installed program whose speech modules went missing: a live transcript on PocketSphinx and
// one on the on-device toolkit fail with the module's German text naming the file and still
// finish, a transcription after the meeting fails with it. The test program runs a copy of itself
// from a folder outside the build, where no module lies beside it.
TEST(ProgramModules, WithoutTheSpeechModulesOnDeviceSpeechFailsInGermanAndNothingCrashes) {
    using livetranscription::LiveConnectionStatus;
    using livetranscription::LiveTranscriber;
    using livetranscription::LiveTranscriptionEvent;
    if (testsupport::withoutModules()) {
        const auto live = [](LiveTranscriber& engine) {
            QStringList failures;
            QObject::connect(&engine, &LiveTranscriber::event, [&](const LiveTranscriptionEvent& e) {
                if (const auto* s = std::get_if<livetranscription::StatusChange>(&e);
                    s && s->status.kind == LiveConnectionStatus::Kind::failed)
                    failures.append(s->status.text);
            });
            engine.start();
            engine.send(std::vector<std::int16_t>(3200, 1000));
            engine.finish(std::chrono::seconds(10));
            EXPECT_TRUE(testsupport::processEventsUntil([&] { return engine.hasEnded(); }));
            return failures.join(QStringLiteral(" | "));
        };
        speechframework::AppleSpeechTranscriber sphinx(audiocapture::TrackKind::mic, QStringLiteral("en-US"), {},
                                                       speechframework::PocketSphinxPlatform::shared());
        std::printf("SPHINX %s\n", live(sphinx).toUtf8().constData());

        scripted::ModelsFolder models;
        models.install(localtranscription::LocalSpeechModel::live);
        models.install(localtranscription::LocalSpeechModel::final);
        const auto engine = std::make_shared<localtranscription::LocalSpeechEngine>(
            std::make_shared<localtranscription::ToolkitModule>());
        localtranscription::LocalLiveTranscriber local(audiocapture::TrackKind::system, engine, true);
        std::printf("LOCAL %s\n", live(local).toUtf8().constData());

        support::ManualClock clock;
        localtranscription::LocalBatchTranscriber batch(engine, clock);
        std::optional<batchtranscription::BatchOutcome> outcome;
        batch.transcribe(models.path(QStringLiteral("mic.wav")), {}, {},
                         [&](batchtranscription::BatchOutcome o) { outcome = std::move(o); });
        ASSERT_TRUE(testsupport::processEventsUntil([&] { return outcome.has_value(); }));
        ASSERT_FALSE(outcome->ok());
        const auto* error = outcome->problem().get<batchtranscription::BatchError>();
        ASSERT_NE(error, nullptr);
        std::printf("BATCH %s\n", error->description().toUtf8().constData());
        return;
    }
    const testsupport::ProcessResult copy = testsupport::runWithoutModules(
        "ProgramModules.WithoutTheSpeechModulesOnDeviceSpeechFailsInGermanAndNothingCrashes", QStringLiteral("1"));
    const QString out = QString::fromUtf8(copy.out);
    for (const QString& expected :
         {QStringLiteral("SPHINX PocketSphinx-Spracherkennung: Der Programmteil „libveskara-speech.so“ fehlt (gesucht in "),
          QStringLiteral("LOCAL Nemotron: Der Programmteil „libveskara-speech-toolkit.so“ fehlt (gesucht in "),
          QStringLiteral("BATCH ")})
        EXPECT_TRUE(out.contains(expected)) << expected.toStdString() << "\n" << copy.out.toStdString();
    const qsizetype batch = out.indexOf(QStringLiteral("BATCH "));
    EXPECT_TRUE(out.mid(batch).contains(QStringLiteral("Der Programmteil „libveskara-speech-toolkit.so“ fehlt (gesucht in ")))
        << copy.out.toStdString();
    EXPECT_EQ(out.count(QStringLiteral("Installiere veskara erneut.")), 3) << copy.out.toStdString();
}
