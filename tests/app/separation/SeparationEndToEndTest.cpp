/*
 * Runs one separation from recorded files to stored transcript, with synthesised speech as the
 * audio and a local service answering the production client. Two voices are joined into the system
 * track and a third goes to the microphone track; the measured speech times feed both the
 * service's tokens and the expected lines. The clients must be set before the separation is first
 * asked for, because the fixture builds it once and keeps it. After the run the test compares the
 * stored lines, the upload, the documents an observer saw meanwhile and the temporary files left
 * over.
 */
#include "App/Sources/Transcription/PostMeetingServices.h"
#include "AudioCapture/CAFWriter.h"
#include "BatchService.h"
#include "PrivateRuntime.h"
#include "SeparationFixture.h"
#include "SpokenAudio.h"

#include <QCryptographicHash>
#include <QDir>

namespace septest {
namespace {

// A recorded track file as the recorder writes it.
void writeTrack(const QString& path, const std::vector<std::int16_t>& samples) {
    audiocapture::CAFWriter writer(path);
    writer.append(samples);
    writer.finish();
}

// Hashes the samples as they lie in memory, two bytes each, and returns lowercase hex. This equals
// the hash of a WAV's frames where the host is little-endian, as WAV sample data is.
QByteArray sha256(const std::vector<std::int16_t>& samples) {
    return QCryptographicHash::hash(
               QByteArrayView(reinterpret_cast<const char*>(samples.data()), qsizetype(samples.size() * 2)),
               QCryptographicHash::Sha256)
        .toHex();
}

// Two voices of espeak-ng on the meeting audio, one on the microphone, through the production
// Soniox client against the file-transcription stand-in, which checks the uploaded WAV with
// Python's own wave module and answers with speaker-labelled tokens where sox heard the speech.
TEST_F(SeparationTest, AMeetingOfTwoVoicesIsSeparatedIntoTwoSpeakersAtTheirTimesInOneWrite) {
    batchtest::PrivateRuntime runtime;
    batchtest::BatchService service;
    QString error;
    ASSERT_TRUE(service.start(&error)) << error.toStdString();

    QDir().mkpath(dir.file("a"));
    const auto anna = speechtest::SpokenAudio::make(dir.file("a"),
                                                    {"Good morning, let us look at the budget."}, "en-us+f2");
    QDir().mkpath(dir.file("b"));
    const auto ben =
        speechtest::SpokenAudio::make(dir.file("b"), {"Thanks, the numbers are ready."}, "en-us+m3");
    QDir().mkpath(dir.file("c"));
    const auto me = speechtest::SpokenAudio::make(dir.file("c"), {"I am listening."}, "en-us+m1");
    ASSERT_FALSE(anna.samples.empty() || ben.samples.empty() || me.samples.empty());
    std::vector<std::int16_t> meetingAudio = anna.samples;
    meetingAudio.insert(meetingAudio.end(), ben.samples.begin(), ben.samples.end());
    // At 16 kHz a millisecond is 16 samples, so 32,000 samples of the first voice move the second
    // one back by 2,000 ms. Without this shift the second voice's times would still count from the
    // start of its own clip.
    const qint64 benShift = qint64(anna.samples.size()) / 16;
    const qint64 annaFrom = anna.spoken[0].startMs, annaTo = anna.spoken[0].endMs;
    const qint64 benFrom = ben.spoken[0].startMs + benShift, benTo = ben.spoken[0].endMs + benShift;

    const QDateTime start(QDate(2026, 3, 2), QTime(9, 0), QTimeZone::utc());
    // The 250 is the system track's start offset in milliseconds, given again in the manifest
    // below. The microphone starts at 0, so only the system lines move in the expected transcript.
    const QUuid id = meeting(start, {{{}, "system", {}, qint64(meetingAudio.size()) / 16, 250},
                                     {{}, "mic", {}, qint64(me.samples.size()) / 16, 0}});
    store.createFolder(id);
    writeTrack(store.fileURL(id, TrackKind::system), meetingAudio);
    writeTrack(store.fileURL(id, TrackKind::mic), me.samples);
    RecordingManifest manifest;
    manifest.id = id;
    manifest.startedAt = start;
    manifest.endedAt = start.addSecs(20);
    manifest.state = RecordingManifest::State::finished;
    manifest.tracks = {{TrackKind::system, "system.caf", std::int64_t(meetingAudio.size()), 250},
                       {TrackKind::mic, "mic.caf", std::int64_t(me.samples.size()), 0}};
    store.save(manifest);
    // In an online meeting the microphone track is not separated; in an on-site one the room would
    // be, and a second upload would break the count below.
    database->setMeetingKind(storage::MeetingKind::online, id, true);
    // One live line spans both voices. The observer below can therefore tell the live state, one
    // system line, from the separated one, two lines.
    liveSegment(id, "system", 1000, benTo,
                "good morning let us look at the budget thanks the numbers are ready");
    liveSegment(id, "mic", me.spoken[0].startMs, me.spoken[0].endMs, "I am listening");

    // Token times count from the start of the uploaded audio, without the track's offset; adding
    // the 250 ms is left to the code under test.
    const auto token = [](const QString& text, qint64 from, qint64 to, const char* speaker) {
        return QJsonObject{{"text", text}, {"start_ms", from}, {"end_ms", to}, {"speaker", speaker}};
    };
    service.configure(
        {{"key", "sk-own"},
         {"job", QJsonObject{{"statuses", QJsonArray{"completed"}},
                             {"audio_duration_ms", qint64(meetingAudio.size()) / 16},
                             {"tokens", QJsonArray{token(anna.sentences[0], annaFrom, annaTo, "1"),
                                                   token(ben.sentences[0], benFrom, benTo, "2")}}}}});
    // Has to come before the first call of separation() or settings(), which picks the clients
    // once; set later, the scripted ones would stay in use.
    realClients = std::make_shared<PostMeetingServices>(
        batchtranscription::SonioxBases{service.direct(), service.direct()});
    storeKey("soniox", "sk-own");

    // Every document the page would see: the meeting audio is either all live or all separated.
    QList<QStringList> seen;
    // Asking for the separation here builds it, before the run starts, so the observer is in place
    // for the changes the run makes.
    const auto observation = database->observeMeetingDocument(
        id, &separation(), [&](const std::optional<storage::MeetingDocument>& d) {
            QStringList system;
            // A missing document leaves the list empty, which the check at the end refuses just
            // like a mixture of old and new lines.
            if (d)
                for (const auto& line : d->lines)
                    if (line.segment.trackKind == "system") system.append(line.segment.text);
            seen.append(system);
        });

    separation().run(id, BatchProvider::soniox, std::nullopt, false);
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return !separation().isRunning(id); }, 30000));
    ASSERT_EQ(separation().state(id), State::done()) << separation().state(id)->text.toStdString();

    const QString at = QStringLiteral("%1-%2");
    // A system line that starts at 40 ms in the file is expected at 290 ms in the meeting. The
    // microphone line keeps its live times and the label "-", as it has no speaker.
    EXPECT_EQ(
        transcript(id),
        QStringList({"mic - " + at.arg(me.spoken[0].startMs).arg(me.spoken[0].endMs) + " I am listening",
                     "system 1 " + at.arg(annaFrom + 250).arg(annaTo + 250) + " " + anna.sentences[0],
                     "system 2 " + at.arg(benFrom + 250).arg(benTo + 250) + " " + ben.sentences[0]}));
    EXPECT_EQ(finished, QList<QUuid>{id});

    // Exactly the meeting audio went out, sample for sample; the microphone stayed here.
    QJsonArray uploads;
    // The service logs other requests too, so only POSTs to the files route count as uploads.
    for (const QJsonValue& entry : service.log())
        if (entry.toObject()["route"] == "files" && entry.toObject()["method"] == "POST")
            uploads.append(entry);
    ASSERT_EQ(uploads.size(), 1);
    const QJsonObject wav =
        uploads[0].toObject()["multipart"].toObject()["parts"].toArray().at(0).toObject()["wav"].toObject();
    EXPECT_EQ(wav["rate"].toInt(), 16000);
    EXPECT_EQ(wav["channels"].toInt(), 1);
    EXPECT_EQ(wav["width"].toInt(), 2);
    EXPECT_EQ(wav["frames"].toInteger(), qint64(meetingAudio.size()));
    EXPECT_EQ(wav["frames_sha256"].toString().toLatin1(), sha256(meetingAudio));

    // Documents reach the observer through the event loop and may come after the run has ended, so
    // the loop turns until at least two have been seen.
    testsupport::processEventsUntil([&] { return seen.size() >= 2; }, 60000);
    for (const QStringList& system : seen)
        EXPECT_TRUE(system.size() == 1 || system == QStringList({anna.sentences[0], ben.sentences[0]}))
            << system.join(" | ").toStdString();
    EXPECT_TRUE(testsupport::processEventsUntil([&] { return runtime.temporaryFiles().isEmpty(); }))
        << runtime.temporaryFiles().join(' ').toStdString();
}

} // namespace
} // namespace septest
