#include "AudioCapture/CAFWriter.h"
#include "BatchService.h"
#include "BatchTranscription/SonioxBatch.h"
#include "BatchTranscription/TrackTranscription.h"
#include "BatchTranscription/WAVExport.h"
#include "PrivateRuntime.h"
#include "TestSupport.h"
#include "ZenthAccess/Base64URL.h"
#include "ZenthAccess/ZenthDevice.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonDocument>
#include <QThreadPool>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

using namespace batchtranscription;
using namespace std::chrono_literals;

// A session credential whose payload names the account, as the account service issues them.
QString credential(const QString& lid) {
    // The payload is compact JSON in Base64url, followed by a dot and a fixed second part. Only
    // `lid` tells two credentials apart.
    return zenthaccess::Base64URL::encode(
               QJsonDocument(QJsonObject{{"t", "tok"}, {"lid", lid}}).toJson(QJsonDocument::Compact)) +
           QStringLiteral(".c2lnbmF0dXJl");
}

QJsonObject tokenJson(const char* text, int start, int end, const char* speaker, const char* language) {
    QJsonObject token{{"text", text}, {"start_ms", start}, {"end_ms", end}, {"confidence", 0.93}};
    // A null pointer leaves the field out of the token instead of writing null.
    if (speaker) token.insert("speaker", speaker);
    if (language) token.insert("language", language);
    return token;
}

// The client against the service's stand-in: the transport on one manual clock, the poller's
// pauses (and the run's own time) on another, so each can be moved on its own.
class SonioxServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString error;
        // Comes first, since the clients' addresses need the port. A fatal failure here keeps the
        // test's body from running.
        ASSERT_TRUE(service.start(&error)) << error.toStdString();
        transport = std::make_unique<zenthaccess::NetworkTransport>(networkClock);
        http = std::make_shared<URLSessionHTTPClient>(*transport);
        store = std::make_shared<zenthaccess::MemoryZenthDeviceStore>();
        device = std::make_shared<zenthaccess::ZenthDevice>(store, transport->sender(), networkClock, true);

        // Audio whose bytes include line breaks and dashes, as a multipart body must carry them.
        QByteArray samples;
        // Eight bytes in turn, 3000 times over: a line break and two dashes, as a multipart
        // delimiter begins, then two letters, a zero and 0xff. They are taken by index, so the
        // zero does not end the string.
        for (int i = 0; i < 24'000; ++i)
            samples.append(static_cast<char>("\r\n--ab\x00\xff"[i % 8]));
        testsupport::writeFile(audio.file("meeting.wav"), WAVExport::header(samples.size()) + samples);
        QFile file(audio.file("meeting.wav"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Over the whole file with its WAV header, to be compared with the uploaded part.
        audioSha = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();

        // Three statuses mean three queries with two pauses between them. The last three tokens of
        // speaker 1 carry de, en, de, so one turn has mixed languages and must settle on a single
        // one.
        service.configure(
            {{"key", "sk-test"},
             {"credential", license},
             {"job", QJsonObject{{"statuses", QJsonArray{"queued", "processing", "completed"}},
                                 {"audio_duration_ms", 7500},
                                 {"tokens", QJsonArray{tokenJson("Guten", 0, 300, "1", "de"),
                                                       tokenJson(" Morgen", 320, 700, "1", "de"),
                                                       tokenJson("Hello", 900, 1300, "2", "en"),
                                                       tokenJson(" there", 1350, 1600, "2", "en"),
                                                       tokenJson("Weiter", 4000, 4500, "1", "de"),
                                                       tokenJson(" so", 4520, 4800, "1", "en"),
                                                       tokenJson("!", 4800, 4850, "1", "de")}}}}});
    }

    SonioxBatch direct(const QString& key = "sk-test") {
        return SonioxBatch(key, http, Poller(3s, 1800s, Poller::on(pollClock)), pollClock,
                           SonioxBases{service.direct(), service.direct()});
    }
    // Without a `signer` the fixture's device signs; a test may pass one with other rules.
    SonioxBatch relay(std::shared_ptr<zenthaccess::ZenthDevice> signer = {}) {
        return SonioxBatch::zenth(service.relay(), license, signer ? signer : device, http,
                                  Poller(3s, 1800s, Poller::on(pollClock)), pollClock);
    }

    // Runs a transcription, moving the poller's clock on by one interval whenever it pauses, and
    // calling `during` once the run has started.
    BatchOutcome run(SonioxBatch client, std::function<void(BatchRun&)> during = {}) {
        return drive(
            [&](BatchProgress lines, BatchDone done) {
                return client.transcribe(audio.file("meeting.wav"), options, lines, done);
            },
            during);
    }

    // As run(), for a run that `start` begins.
    BatchOutcome drive(std::function<std::shared_ptr<BatchRun>(BatchProgress, BatchDone)> start,
                       std::function<void(BatchRun&)> during = {}) {
        std::optional<BatchOutcome> outcome;
        // A test may run several times; the lines of an earlier run must not show up in the next.
        progress.clear();
        const auto handle = start([this](const QString& line) { progress.append(line); },
                                  [&](BatchOutcome result) { outcome = std::move(result); });
        // Called before this function enters the event loop, so `during` sees a run that has only
        // just begun.
        if (during) during(*handle);
        // The manual clock stands still on its own, so a paused poller would wait forever. Each
        // round waits until the run has ended or has something pending on that clock, then moves
        // it by 3 s, the poller's interval, which ends just one pause.
        while (!outcome) {
            if (!testsupport::processEventsUntil([&] { return outcome || pollClock.pendingCount() > 0; },
                                                 20000))
                break;
            // Not moved once the outcome is there, so that the clock still shows the time at which
            // the run ended.
            if (!outcome) pollClock.advance(3s);
        }
        EXPECT_TRUE(outcome) << "the run did not end";
        return outcome.value_or(BatchFailure(Cancelled{}));
    }

    // The deletions the service saw, once `count` have arrived (the clean-up runs on its own).
    QJsonArray deletions(int count) {
        // Asking for the state runs the event loop, which lets the clean-up go on meanwhile. If
        // too few deletions arrive, the list is returned as it is and the caller's comparison
        // fails with its content.
        testsupport::processEventsUntil(
            [&] { return service.state().value("deletions").toArray().size() >= count; }, 5000);
        return service.state().value("deletions").toArray();
    }

    // Leaves out the device's registration, so that positions in the list count only requests for
    // files and jobs.
    QJsonArray serviceRequests() {
        QJsonArray result;
        for (const QJsonValue& entry : service.log())
            if (entry.toObject().value("route") != "device/activate") result.append(entry);
        return result;
    }

    // Members are destroyed in reverse order: the device, the HTTP client and the transport go
    // before the clocks they were given, and the service goes last.
    batchtest::BatchService service;
    batchtest::PrivateRuntime runtime;
    testsupport::TempDir audio;
    QByteArray audioSha;
    support::ManualClock networkClock;
    support::ManualClock pollClock;
    std::unique_ptr<zenthaccess::NetworkTransport> transport;
    std::shared_ptr<URLSessionHTTPClient> http;
    std::shared_ptr<zenthaccess::MemoryZenthDeviceStore> store;
    std::shared_ptr<zenthaccess::ZenthDevice> device;
    const QString license = credential("acc-7");
    // The two lists come back in the job's request as language_hints and context.terms.
    BatchOptions options{{"de", "en"}, {"Veskara"}, false, std::nullopt};
    QStringList progress;
};

TEST_F(SonioxServiceTest, DirectRunUploadsTheWAVAndTurnsTheTokensIntoSpeakerTurns) {
    const auto outcome = run(direct());
    ASSERT_TRUE(outcome.ok()) << outcome.problem().description().toStdString();
    const BatchResult& result = outcome.value();
    EXPECT_EQ(result.provider, BatchProvider::soniox);
    EXPECT_EQ(result.model, "stt-async-v6");
    EXPECT_EQ(result.audioDurationMs, 7500);
    EXPECT_EQ(result.processingSeconds, 6.0); // two pauses of 3 s on the poller's clock
    // The result takes its time from the run's clock, not from the system's.
    EXPECT_EQ(result.createdAt, pollClock.now());
    // Tokens bring their own leading spaces and are joined as they stand, so "!" follows "so"
    // directly. A turn lasts from its first token's start to its last one's end: 4000 to 4850. Its
    // language is de, which two of its three tokens carry.
    EXPECT_EQ(result.utterances, (QList<BatchUtterance>{{"1", 0, 700, "Guten Morgen", QString("de")},
                                                        {"2", 900, 1600, "Hello there", QString("en")},
                                                        {"1", 4000, 4850, "Weiter so!", QString("de")}}));
    EXPECT_EQ(progress, (QStringList{"Soniox: Audio wird hochgeladen …", "Soniox transkribiert …"}));

    const QJsonArray log = serviceRequests();
    // At least six, because the two deletions of the clean-up may or may not be logged by now. The
    // routes are cut to the first six for the same reason.
    ASSERT_GE(log.size(), 6);
    QStringList routes;
    for (const QJsonValue& entry : log) {
        const QJsonObject request = entry.toObject();
        routes.append(request.value("method").toString() + ' ' + request.value("route").toString());
        EXPECT_TRUE(request.value("auth").toBool()) << request.value("route").toString().toStdString();
        EXPECT_EQ(request.value("headers").toObject().value("authorization"), "Bearer sk-test");
        EXPECT_FALSE(request.value("headers").toObject().contains("cookie"));
    }
    // Files and jobs share one serial number, so after file-1 the job is tr-2. It is queried once
    // for each of the three planned statuses, and the transcript is fetched only then.
    EXPECT_EQ(routes.mid(0, 6), (QStringList{"POST files", "POST transcriptions", "GET transcriptions/tr-2",
                                             "GET transcriptions/tr-2", "GET transcriptions/tr-2",
                                             "GET transcriptions/tr-2/transcript"}));

    // The upload as Python's email parser reads it.
    const QJsonObject upload = log.at(0).toObject();
    const QJsonObject form = upload.value("multipart").toObject();
    // No defects means that the dashes and line breaks in the audio were not taken for the end of
    // the part.
    EXPECT_TRUE(form.value("defects").toArray().isEmpty());
    EXPECT_TRUE(form.value("boundary").toString().startsWith("veskara-"));
    // The boundary in the header has to be the one the body uses, or the parts could not be found.
    EXPECT_EQ(upload.value("headers").toObject().value("content-type"),
              "multipart/form-data; boundary=" + form.value("boundary").toString());
    ASSERT_EQ(form.value("parts").toArray().size(), 1);
    const QJsonObject part = form.value("parts").toArray().at(0).toObject();
    EXPECT_EQ(part.value("name"), "file");
    EXPECT_EQ(part.value("filename"), "meeting.wav");
    EXPECT_EQ(part.value("type"), "audio/wav");
    EXPECT_EQ(part.value("sha256").toString().toLatin1(), audioSha);

    EXPECT_EQ(log.at(1).toObject().value("json").toObject(),
              (QJsonObject{{"model", "stt-async-v6"},
                           {"file_id", "file-1"},
                           {"language_hints", QJsonArray{"de", "en"}},
                           {"enable_speaker_diarization", true},
                           {"enable_language_identification", true},
                           {"context", QJsonObject{{"terms", QJsonArray{"Veskara"}}}}}));

    // Job and file are deleted at the service afterwards, the job first; nothing stays here.
    EXPECT_EQ(deletions(2), (QJsonArray{"transcriptions/tr-2", "files/file-1"}));
    EXPECT_TRUE(runtime.temporaryFiles().isEmpty());
}

TEST_F(SonioxServiceTest, AWordOfTenMebibytesBecomesTurnsWithinTheirBound) {
    // 10 · 1 048 576 = 10 485 760 letters in a single token, far more than one turn may hold.
    const QString word(10 << 20, u'x');
    service.configure(
        {{"key", "sk-test"},
         {"job",
          QJsonObject{
              {"statuses", QJsonArray{"completed"}},
              {"tokens",
               QJsonArray{
                   tokenJson("Guten", 0, 300, "1", "de"), tokenJson(" Morgen", 320, 700, "1", "de"),
                   QJsonObject{{"text", " " + word}, {"start_ms", 800}, {"end_ms", 900}, {"speaker", "1"}},
                   tokenJson(" danach", 950, 1200, "1", "de")}}}}});
    const auto outcome = run(direct());
    ASSERT_TRUE(outcome.ok()) << outcome.problem().description().toStdString();
    const QList<BatchUtterance>& turns = outcome.value().utterances;
    ASSERT_GE(turns.size(), 2);
    // The giant word is not appended to the words before it, although they come from the same
    // speaker and end only 100 ms earlier.
    EXPECT_EQ(turns.first().text, "Guten Morgen");
    // The word after it does join the last piece, which still has room.
    EXPECT_TRUE(turns.last().text.endsWith(" danach"));
    qsizetype letters = 0;
    for (const BatchUtterance& turn : turns) {
        // Twice the longest is the bound because a merge may go that far.
        EXPECT_LE(turn.text.size(), 2 * longestUtteranceText);
        letters += turn.text.count(u'x');
    }
    // None of the other words contains an x, so the count covers exactly the long word's letters.
    EXPECT_EQ(letters, word.size()) << "the word is split, not lost";
}

TEST_F(SonioxServiceTest, RelayRequestsAreSignedByTheDeviceRegisteredOnce) {
    const auto outcome = run(relay());
    ASSERT_TRUE(outcome.ok()) << outcome.problem().description().toStdString();
    EXPECT_EQ(outcome.value().utterances.size(), 3);
    // The registration took the service's first serial number.
    EXPECT_EQ(deletions(2), (QJsonArray{"transcriptions/tr-3", "files/file-2"}));

    int registrations = 0;
    // The clean-up has been waited for above, so the log holds the deletions too, and they must be
    // signed like every other request of the run.
    for (const QJsonValue& entry : service.log()) {
        const QJsonObject request = entry.toObject();
        if (request.value("route") == "device/activate") {
            ++registrations;
            EXPECT_EQ(request.value("status"), 200);
            continue;
        }
        const QJsonObject headers = request.value("headers").toObject();
        EXPECT_EQ(request.value("mode"), "relay");
        EXPECT_EQ(request.value("sig"), "valid") << request.value("route").toString().toStdString();
        EXPECT_EQ(headers.value("authorization"), "Token " + license);
        EXPECT_EQ(headers.value("x-feature"), "file");
        EXPECT_EQ(headers.value("x-app"), "veskara");
    }
    EXPECT_EQ(registrations, 1);
    // The device id is kept for each credential; the service gave out its first one.
    EXPECT_EQ(device->deviceId(license), "dev-1");
    EXPECT_TRUE(runtime.temporaryFiles().isEmpty());
}

TEST_F(SonioxServiceTest, ARelayThatForgotTheDeviceGetsOneNewlySignedRepetition) {
    ASSERT_TRUE(run(relay()).ok());
    // Otherwise late deletions of the first run would land behind `before` and shift the positions
    // read below, or meet a service that no longer knows the device.
    ASSERT_EQ(deletions(2).size(), 2); // the first run's clean-up is over
    service.forgetDevices();
    // The log's length is the index of the next entry: the refused upload comes at `before`, the
    // new registration one later, the repeated upload two later.
    const int before = service.log().size();

    const auto outcome = run(relay());
    ASSERT_TRUE(outcome.ok()) << outcome.problem().description().toStdString();
    const QJsonArray log = service.log();
    EXPECT_EQ(log.at(before).toObject().value("sig"), "unknown_device");
    EXPECT_EQ(log.at(before + 1).toObject().value("route"), "device/activate");
    EXPECT_EQ(log.at(before + 2).toObject().value("route"), "files");
    EXPECT_EQ(log.at(before + 2).toObject().value("sig"), "valid");
    // The old id has been replaced, so later requests use the new registration.
    EXPECT_NE(device->deviceId(license), "dev-1");

    // A second refusal of the same kind is final.
    const QJsonObject unknown{{"status", 401}, {"json", QJsonObject{{"error", "unknown_device"}}}};
    // Two refusals, one for the upload and one for its repetition. A third try would get the
    // service's own answer and succeed, so the failure shows that there is none.
    service.script("POST", "files", {unknown, unknown});
    const auto refused = run(relay());
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(*refused.problem().get<BatchError>(),
              BatchError::http(BatchProvider::soniox, 401, R"({"error": "unknown_device"})"));
    // The relay was reached and refused the request, which does not count as being unavailable.
    EXPECT_FALSE(SonioxBatch::isProxyUnavailable(refused.problem()));
    EXPECT_TRUE(runtime.temporaryFiles().isEmpty());
}

TEST_F(SonioxServiceTest, AFailedJobReportsTheServicesWords) {
    // The words are picked in this order: the service's message, else its error type, else a fixed
    // text.
    const struct {
        QJsonObject plan;
        const char* message;
    } table[] = {
        {{{"statuses", QJsonArray{"processing", "error"}},
          {"error_type", "audio_decode"},
          {"error_message", "Audio could not be decoded."}},
         "Audio could not be decoded."},
        {{{"statuses", QJsonArray{"error"}}, {"error_type", "audio_decode"}}, "audio_decode"},
        {{{"statuses", QJsonArray{"error"}}}, "Fehler ohne Beschreibung"},
    };
    int jobs = 0;
    for (const auto& row : table) {
        QJsonObject config{{"key", "sk-test"}, {"credential", license}, {"job", row.plan}};
        service.configure(config);
        const auto outcome = run(direct());
        ASSERT_FALSE(outcome.ok());
        EXPECT_EQ(*outcome.problem().get<BatchError>(),
                  BatchError::providerFailed(BatchProvider::soniox, QString::fromUtf8(row.message)));
        // The service's list of deletions grows over the rows, by a job and a file each: 2, 4, 6.
        // Equality also rules out a deletion too many.
        jobs += 2;
        EXPECT_EQ(deletions(jobs).size(), jobs) << "job and file deleted";
    }
    EXPECT_TRUE(runtime.temporaryFiles().isEmpty());
}

TEST_F(SonioxServiceTest, RefusalsBecomeHttpErrorsAndCleanUpWhatWasMade) {
    // A key the service does not take: nothing was made, nothing is deleted.
    auto outcome = run(direct("sk-wrong"));
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.problem().get<BatchError>()->status(), 401);
    EXPECT_EQ(outcome.problem().description(),
              "Soniox: Der API-Key wird nicht angenommen. Prüfe ihn unter Einstellungen › Transkription.");
    // Only the upload itself: a direct client does not repeat a request refused with 401.
    EXPECT_EQ(serviceRequests().size(), 1);

    // No credit left when the job is created: the uploaded file is deleted.
    service.script("POST", "transcriptions",
                   {QJsonObject{{"status", 402}, {"raw", QString(600, 'x') + " insufficient balance"}}});
    outcome = run(direct());
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(*outcome.problem().get<BatchError>(),
              BatchError::http(BatchProvider::soniox, 402, QString(500, 'x')));
    EXPECT_TRUE(outcome.problem().description().contains("Das Guthaben ist aufgebraucht"));
    // Still number 1: the upload refused before took no serial number.
    EXPECT_EQ(deletions(1), (QJsonArray{"files/file-1"}));
    EXPECT_TRUE(runtime.temporaryFiles().isEmpty());
}

TEST_F(SonioxServiceTest, CancellingIsNoFailureOfTheRelayAndLeavesNothingBehind) {
    // During the upload: the service holds its answer until the run is given up.
    service.script("POST", "files",
                   {QJsonObject{{"status", 201}, {"json", QJsonObject{{"id", "file-9"}}}, {"hold", true}}});
    auto outcome = run(relay(), [&](BatchRun& r) {
        // Waits until the request has arrived at the service. Cancelled earlier, the run would
        // still be preparing its upload, which is another test's case.
        ASSERT_TRUE(testsupport::processEventsUntil([&] { return service.held() == 1; }));
        r.cancel();
    });
    ASSERT_FALSE(outcome.ok());
    EXPECT_TRUE(outcome.problem().isCancelled());
    EXPECT_FALSE(SonioxBatch::isProxyUnavailable(outcome.problem()));
    EXPECT_TRUE(runtime.temporaryFiles().isEmpty());
    // Lets the answer of the abandoned upload go, so that the service holds nothing when the next
    // run starts.
    service.release();

    // While the job runs: job and file are deleted.
    const int before = service.state().value("deletions").toArray().size();
    outcome = run(relay(), [&](BatchRun& r) {
        // Something pending on the poller's clock means that the job exists and the run is between
        // two queries.
        ASSERT_TRUE(testsupport::processEventsUntil([&] { return pollClock.pendingCount() == 1; }));
        r.cancel();
    });
    EXPECT_TRUE(outcome.problem().isCancelled());
    EXPECT_FALSE(SonioxBatch::isProxyUnavailable(outcome.problem()));
    // Counted from what was there before, so that only this run's job and file are expected on
    // top.
    EXPECT_EQ(deletions(before + 2).size(), before + 2);
    EXPECT_TRUE(runtime.temporaryFiles().isEmpty());
}

TEST_F(SonioxServiceTest, CancelledWhileTheUploadIsPreparedNothingIsSentAndNothingStays) {
    // The cancel comes right after transcribe() has returned, before the event loop could pass on
    // a finished multipart file.
    const auto outcome = run(relay(), [](BatchRun& r) { r.cancel(); });
    ASSERT_FALSE(outcome.ok());
    EXPECT_TRUE(outcome.problem().isCancelled());
    EXPECT_FALSE(SonioxBatch::isProxyUnavailable(outcome.problem()));
    // The multipart file was still being written; it goes once its worker is done.
    QThreadPool::globalInstance()->waitForDone();
    // One pass of the event loop handles whatever the finished worker queued for this thread,
    // before the folder is looked at.
    QCoreApplication::processEvents();
    EXPECT_TRUE(runtime.temporaryFiles().isEmpty());
    // The whole log is empty: the relay run did not even register the device.
    EXPECT_TRUE(service.log().isEmpty());
}

TEST_F(SonioxServiceTest, ARecordedTrackReachesTheServiceSampleForSampleAndItsWAVGoesWhateverHappens) {
    // A track still being recorded: its data size in the CAF header is still open. As long as the
    // service says the audio is (7.5 s at 16 kHz), so that its turns lie inside the track.
    std::vector<std::int16_t> samples(120'000);
    // Multiplying by a large odd number and keeping 16 of the middle bits gives scattered but
    // repeatable values. A sample lost, doubled or moved on the way then changes the hash.
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>((i * 2'654'435'761u) >> 16);
    {
        // Nothing but append() is called, and the writer goes out of scope before the first run
        // reads the file.
        audiocapture::CAFWriter writer(audio.file("mic.caf"));
        writer.append(samples);
    }
    const QByteArray sampleBytes(reinterpret_cast<const char*>(samples.data()), 2 * int(samples.size()));
    const auto client = std::make_shared<SonioxBatch>(direct());
    // drive() takes any way to start a run, so the whole path from the CAF file on is driven like
    // a plain transcription.
    const auto track = [&](BatchProgress lines, BatchDone done) {
        return transcribeTrack(client, audio.file("mic.caf"), options, lines, done);
    };

    auto outcome = drive(track);
    ASSERT_TRUE(outcome.ok()) << outcome.problem().description().toStdString();
    ASSERT_EQ(outcome.value().utterances.size(), 3);
    // The track lasts 120 000 / 16 000 = 7.5 s, so an end at 4850 ms needs no cutting.
    EXPECT_EQ(outcome.value().utterances.last().endMs, 4850) << "a turn inside the track stays as it came";
    EXPECT_EQ(outcome.value().audioDurationMs, 7500);
    // The upload as Python's email parser and wave module read it.
    const QJsonObject part =
        serviceRequests().at(0).toObject()["multipart"].toObject()["parts"].toArray().at(0).toObject();
    // Over the samples alone, without a header, to match frames_sha256: 120 000 frames of 2 bytes.
    const QString samplesSha =
        QString::fromLatin1(QCryptographicHash::hash(sampleBytes, QCryptographicHash::Sha256).toHex());
    EXPECT_EQ(part.value("wav").toObject(), (QJsonObject{{"channels", 1},
                                                         {"rate", 16000},
                                                         {"width", 2},
                                                         {"frames", 120'000},
                                                         {"frames_sha256", samplesSha}}));
    EXPECT_TRUE(runtime.temporaryFiles().isEmpty());

    // A job that fails at the service.
    service.configure({{"key", "sk-test"}, {"job", QJsonObject{{"statuses", QJsonArray{"error"}}}}});
    outcome = drive(track);
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.problem().get<BatchError>()->kind(), BatchError::Kind::providerFailed);
    // The WAV must be gone by the time the outcome arrives, after a failure as after a success.
    EXPECT_TRUE(runtime.temporaryFiles().isEmpty());

    // A run given up while the job is under way.
    service.configure({{"key", "sk-test"}, {"job", QJsonObject{{"statuses", QJsonArray{"processing"}}}}});
    outcome = drive(track, [&](BatchRun& r) {
        ASSERT_TRUE(testsupport::processEventsUntil([&] { return pollClock.pendingCount() == 1; }));
        // Both files last until the run ends, so the empty folder below shows that the cancel
        // removed them.
        EXPECT_EQ(runtime.temporaryFiles().size(), 2) << "the WAV and the multipart file";
        r.cancel();
    });
    ASSERT_FALSE(outcome.ok());
    EXPECT_TRUE(outcome.problem().isCancelled());
    EXPECT_TRUE(runtime.temporaryFiles().isEmpty());
}

TEST_F(SonioxServiceTest, ServiceIdsThatWouldChangeTheAddressAreNeverSent) {
    // A file id with path steps: refused, and nothing is sent with it, not even a deletion.
    service.configure({{"key", "sk-test"}, {"file_ids", QJsonArray{"../../device/activate"}}});
    auto outcome = run(direct());
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.problem().get<BatchError>()->kind(), BatchError::Kind::unreadableResponse);
    // The one request is the upload that brought the id.
    EXPECT_EQ(serviceRequests().size(), 1);
    EXPECT_TRUE(service.state().value("deletions").toArray().isEmpty());

    // A job id with a slash: refused; only the file, whose id is sound, is deleted.
    service.configure({{"key", "sk-test"},
                       {"transcription_ids", QJsonArray{"x/../../files"}},
                       {"job", QJsonObject{{"statuses", QJsonArray{"completed"}}}}});
    outcome = run(direct());
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.problem().get<BatchError>()->kind(), BatchError::Kind::unreadableResponse);
    EXPECT_EQ(deletions(1), (QJsonArray{"files/file-1"}));
    // The log covers both runs, so neither id may have found its way into an address.
    for (const QJsonValue& entry : service.log())
        EXPECT_FALSE(entry.toObject().value("path").toString().contains(".."))
            << entry.toObject().value("path").toString().toStdString();
}

TEST_F(SonioxServiceTest, TheCredentialNeverGoesOverPlainHttpToAnotherHost) {
    // The address is plain HTTP on a foreign host. The error is the device's own, which shows that
    // the run ended at the signing step and not at a failed connection.
    const auto elsewhere = SonioxBatch::zenth(QUrl("http://relay.example.invalid/v1/soniox"), license, device,
                                              http, Poller(3s, 1800s, Poller::on(pollClock)), pollClock);
    auto outcome = run(elsewhere);
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(*outcome.problem().get<zenthaccess::ZenthDeviceProblem>(),
              zenthaccess::ZenthDeviceProblem::unavailable);
    // Nor to this machine unless the device admits a loopback service.
    auto strict = std::make_shared<zenthaccess::ZenthDevice>(store, transport->sender(), networkClock, false);
    outcome = run(relay(strict));
    ASSERT_FALSE(outcome.ok());
    EXPECT_TRUE(outcome.problem().get<zenthaccess::ZenthDeviceProblem>());
    // Covers both attempts: neither a registration nor an upload has reached the service.
    EXPECT_TRUE(service.log().isEmpty());
    EXPECT_TRUE(runtime.temporaryFiles().isEmpty());
}

TEST_F(SonioxServiceTest, TheProductionClientEndsEveryRequestAfterAnHour) {
    // The service takes the request and keeps its answer back, so only the client's own limit can
    // end it.
    service.script("GET", "transcriptions/tr-1", {QJsonObject{{"status", 200}, {"hold", true}}});
    zenthaccess::HttpRequest request;
    request.url = QUrl(service.direct() + "/transcriptions/tr-1");
    request.setHeader("Authorization", "Bearer sk-test");
    request.timeout = std::chrono::hours(2); // data may stay away longer than the whole request may take
    std::optional<zenthaccess::TransportOutcome> result;
    http->data(request, [&](zenthaccess::TransportOutcome outcome) { result = outcome; });
    // The request has to be under way before the clock moves, so that its time is already running.
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return service.held() == 1; }));
    // 3599 s leave it open and one more second ends it: the limit is 3600 s in all, although the
    // request itself allows two hours.
    networkClock.advance(3599s);
    EXPECT_FALSE(result);
    networkClock.advance(1s);
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return result.has_value(); }));
    ASSERT_FALSE(result->ok());
    EXPECT_TRUE(result->problem().timedOut);
    // A time-out counts as an unavailable relay, unlike a cancel or a refusal with 401.
    EXPECT_TRUE(SonioxBatch::isProxyUnavailable(HTTPClient::failure(request, result->problem())));
}

} // namespace

namespace {

TEST_F(SonioxServiceTest, AStatusThatDripsInEndsTheJobAtItsDeadline) {
    // A byte every 30 s of the clocks: the idle time-out never fires, yet the job's wait ends after the pauses'
    // budget and one request's time (1 860 s).
    service.script("GET", "transcriptions/tr-2",
                   {QJsonObject{{"status", 200},
                                {"json", QJsonObject{{"id", "tr-2"},
                                                     {"status", "processing"},
                                                     {"note", QString(4000, u'.')}}},
                                {"drip", 0.02}}});
    qint64 received = 0;
    QObject::connect(transport.get(), &zenthaccess::NetworkTransport::dataMoved,
                     [&](qint64, qint64 down) { received = down; });
    // run() does not fit here: it moves only the poller's clock, while this test has to move both
    // by the same steps.
    std::optional<BatchOutcome> outcome;
    const auto handle = direct().transcribe(audio.file("meeting.wav"), options, {},
                                            [&](BatchOutcome result) { outcome = std::move(result); });
    int steps = 0;
    // At most 100 steps, or 3000 s, well past the expected end, so that a missing deadline fails
    // the test instead of hanging it.
    while (!outcome && steps < 100) {
        const qint64 before = received;
        // Each step waits for new data first. The clocks therefore never move 60 s without a byte
        // in between.
        ASSERT_TRUE(testsupport::processEventsUntil([&] { return outcome || received > before; }));
        if (outcome) break;
        // The job's wait runs on one clock and the transport's time-outs on the other; moved
        // together they tell the same time.
        for (support::ManualClock* clock : {&pollClock, &networkClock})
            clock->advance(30s);
        ++steps;
    }
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return outcome.has_value(); }));
    // The service lets go of what it still holds before the checks, any of which may end the test
    // early.
    service.release();
    std::printf("a status dripping a byte every 30 s ended the job after %d s\n", steps * 30);
    // 1 860 s after the job was made. The answers before it (the upload's, the job's own) each
    // may have let a step of 30 s go by before the job's clock started, however fast they came.
    EXPECT_GE(steps * 30, 1860);
    // The upper bound allows three such steps: 1860 + 90 = 1950 s, so the run ends after 62 to 65
    // steps.
    EXPECT_LE(steps * 30, 1860 + 3 * 30);
    ASSERT_FALSE(outcome->ok());
    ASSERT_TRUE(outcome->problem().get<BatchError>());
    EXPECT_EQ(*outcome->problem().get<BatchError>(), BatchError::timedOut(BatchProvider::soniox));
}

} // namespace
