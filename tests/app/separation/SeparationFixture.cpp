/*
 * Supplies the separation tests with a stored meeting, recordings on disk and transcribers that
 * answer from a script. A test fills the database and the recording store, sets the answers and
 * then calls separation(), which builds the settings and the separation on first use. The scripted
 * transcriber notes what it was handed, asks the script for an outcome and delivers it through the
 * event loop, or parks it until release(). settle() turns that loop until the run is over, and
 * transcript() then gives the stored lines as text to compare.
 */
#include "SeparationFixture.h"
#include "app/OfflineSettings.h"

#include "BatchTranscription/WAVExport.h"
#include "Sql/Record.h"
#include "Storage/Database/KeltoIDs.h"
#include "Storage/Keychain/APIKeys.h"
#include "Storage/Keychain/KeychainStore.h"

#include <QFile>
#include <QTimer>
#include <QtEndian>
#include <algorithm>
#include <sys/stat.h>

namespace septest {

namespace {

// Answers like a batch transcriber: from the event loop, after its progress lines.
class ScriptedBatch : public batchtranscription::BatchTranscriber {
public:
    ScriptedBatch(BatchProvider provider, std::shared_ptr<Script> script)
        : provider_(provider), script_(std::move(script)) {}

    BatchProvider provider() const override { return provider_; }

    // Looks at the file and settles the outcome during the call itself; only the delivery is put
    // off. A script changed while a call is held therefore does not alter that call's answer.
    std::shared_ptr<batchtranscription::BatchRun> transcribe(const QString& file, const BatchOptions& options,
                                                             batchtranscription::BatchProgress progress,
                                                             batchtranscription::BatchDone done) override {
        BatchCall call;
        call.provider = provider_;
        call.file = file;
        call.options = options;
        struct stat info {};
        // lstat does not follow a symbolic link, so the mode is that of the entry at this very
        // path. It is taken now, while the file must exist, as it may be gone once the run has
        // ended.
        call.exists = ::lstat(QFile::encodeName(file).constData(), &info) == 0;
        call.mode = call.exists ? int(info.st_mode & 07777) : 0;
        QFile wav(file);
        // 46 bytes are a 44-byte WAV header and one 16-bit sample. A file written with tag 2 has
        // 02 00 at byte 44 and gives 2; a shorter or unreadable one keeps the tag at -1.
        if (wav.open(QIODevice::ReadOnly) && wav.size() >= 46) {
            wav.seek(44);
            const QByteArray sample = wav.read(2);
            call.tag = qFromLittleEndian<qint16>(sample.constData());
        }
        script_->calls.append(call);
        script_->lastProgress = progress;
        // A script without an answer fails the call, so that a run reaching an unexpected
        // transcriber ends with an error instead of waiting.
        const BatchOutcome outcome = script_->answer
                                         ? script_->answer(call)
                                         : BatchOutcome(batchtranscription::BatchError::providerFailed(
                                               provider_, QStringLiteral("unscripted")));
        // Captures copies and not this object, so the delivery still works when the transcriber
        // has been destroyed before the timer fires.
        auto deliver = [lines = script_->lines, progress, done, outcome] {
            for (const QString& line : lines)
                if (progress) progress(line);
            // The lines travel through the event loop; the outcome comes after them.
            QTimer::singleShot(0, [done, outcome] { done(outcome); });
        };
        if (script_->hold)
            script_->held.append(deliver);
        else
            QTimer::singleShot(0, deliver);
        return std::make_shared<Run>();
    }

private:
    struct Run : batchtranscription::BatchRun {
        // Cancelling does nothing here: the scripted outcome is still delivered afterwards, so a
        // test can see how a late answer is treated.
        void cancel() override {}
    };
    BatchProvider provider_;
    std::shared_ptr<Script> script_;
};

class Toolkit : public LocalSpeechToolkit {
public:
    // Keeps a pointer to the fixture's flag, not its value, so a test may change localInstalled
    // after the toolkit has been built.
    explicit Toolkit(const bool* installed) : installed_(installed) {}
    bool isInstalled(LocalSpeechModel) const override { return *installed_; }
    std::unique_ptr<livetranscription::LiveTranscriber> makeLiveTranscriber(TrackKind, const QString&) override {
        return nullptr;
    }

private:
    const bool* installed_;
};

} // namespace

void Script::release() {
    // The hold is lifted and the list emptied before anything is delivered. A call started by one
    // of these deliveries then goes straight to the event loop and does not change the list being
    // walked. Progress lines are sent within release(); the outcomes follow once the loop turns.
    hold = false;
    const auto pending = std::exchange(held, {});
    for (const auto& deliver : pending)
        deliver();
}

std::unique_ptr<batchtranscription::BatchTranscriber>
ScriptedClients::sonioxBatch(const QString&, const batchtranscription::Poller&) {
    return std::make_unique<ScriptedBatch>(BatchProvider::soniox, soniox);
}

std::unique_ptr<batchtranscription::BatchTranscriber>
ScriptedClients::sonioxBatchZenth(const QUrl&, const QString&, const batchtranscription::Poller&) {
    // Uses a script of its own, so a test can tell from the recorded calls whether the direct or
    // the relayed route was taken.
    return std::make_unique<ScriptedBatch>(BatchProvider::soniox, relay);
}

std::unique_ptr<batchtranscription::BatchTranscriber> ScriptedClients::localBatch() {
    return std::make_unique<ScriptedBatch>(BatchProvider::local, local);
}

SeparationTest::SeparationTest() {
    defaults = std::make_shared<QSettings>(dir.file("veskara.conf"), QSettings::IniFormat);
    sharedDefaults = std::make_shared<QSettings>(dir.file("shared.conf"), QSettings::IniFormat);
    mirror = std::make_unique<MirrorWriter>(database, storage::MarkdownMirror(dir.file("Mirror")), clock);
    toolkit = std::make_shared<Toolkit>(&localInstalled);
    // An hour after the 9:00 start the tests use, which is just when meeting() lets such a meeting
    // end.
    clock.set(QDateTime(QDate(2026, 3, 2), QTime(10, 0), QTimeZone::utc()));
}

SeparationTest::~SeparationTest() {
    // The separation's handlers write to finished, roomFinished and history, which are declared
    // after it and would be destroyed first. It also works with the settings, so it goes before
    // them.
    separation_.reset();
    settings_.reset();
}

void SeparationTest::storeKey(const QString& account, const QString& key) {
    storage::APIKeys(QString(storage::KeltoIDs::veskara), QString(storage::APIKeys::sharedService), keychain)
        .set(key, account, false);
}

void SeparationTest::signIn() {
    storage::KeychainStore(QString(storage::KeltoIDs::shared), keychain)
        .setValue(QStringLiteral("credential-1"), QString(keltoui::ZenthState::tokenItem));
}

// Built on the first call and kept. realClients is read at that moment and takes the place of the
// scripted clients if set; setting it later has no effect.
TranscriptionSettings& SeparationTest::settings() {
    if (settings_) return *settings_;
    TranscriptionSettings::Engines engines;
    engines.local = toolkit;
    engines.clients = realClients ? realClients : clients;
    settings_ = testsupport::offlineSettings(keychain, defaults, sharedDefaults, clock, engines, zenth);
    return *settings_;
}

SpeakerSeparation& SeparationTest::separation() {
    if (separation_) return *separation_;
    separation_ = std::make_unique<SpeakerSeparation>(database, store, *mirror, settings(), clock);
    separation_->onFinished = [this](const QUuid& id) { finished.append(id); };
    separation_->onRoomFinished = [this](const QUuid& id) { roomFinished.append(id); };
    // Copies the state at each signal, so short-lived steps stay visible in history after the run.
    // The state is dereferenced unchecked: the signal must come while the meeting has one.
    QObject::connect(separation_.get(), &SpeakerSeparation::stateChanged, separation_.get(),
                     [this](const QUuid& id) { history[id].append(*separation_->state(id)); });
    return *separation_;
}

QUuid SeparationTest::meeting(const QDateTime& start, const QList<storage::AudioTrackRecord>& tracks) {
    storage::Meeting meeting;
    meeting.id = QUuid::createUuid();
    meeting.title = QStringLiteral("Abstimmung");
    meeting.startedAt = start;
    meeting.endedAt = start.addSecs(3600);
    meeting.status = storage::Meeting::Status::finished;
    QList<storage::AudioTrackRecord> rows = tracks;
    // The id is made here, so tests leave the tracks' meetingId empty and it is filled in before
    // the rows are stored.
    for (storage::AudioTrackRecord& row : rows)
        row.meetingId = meeting.id;
    database->startMeeting(meeting, {}, true);
    database->endMeeting(meeting.id, *meeting.endedAt, storage::Meeting::Status::finished, rows);
    return meeting.id;
}

void SeparationTest::recording(const QUuid& id, const QDateTime& start, const QList<TrackFile>& tracks,
                               std::optional<QUuid> partOf) {
    RecordingManifest manifest;
    manifest.id = id;
    manifest.startedAt = start;
    // Sixty seconds match the default track of 960,000 samples at 16 kHz; a test that sets another
    // sample count does not move this end.
    manifest.endedAt = start.addSecs(60);
    manifest.state = RecordingManifest::State::finished;
    manifest.partOf = partOf;
    store.createFolder(id);
    for (const TrackFile& track : tracks) {
        // A default track takes 68 + 2 * 960,000 = 1,920,068 bytes. The header stays all zeros, so
        // this is no valid CAF file and suits only readers that go straight to the samples.
        QByteArray bytes(68 + 2 * qsizetype(track.samples), '\0'); // the CAF header, which the export skips
        for (int i = 0; i < track.samples; ++i)
            qToLittleEndian<qint16>(static_cast<qint16>(track.tag), bytes.data() + 68 + 2 * i);
        testsupport::writeFile(store.fileURL(id, track.kind), bytes);
        manifest.tracks.append({track.kind, audiocapture::toString(track.kind) + QStringLiteral(".caf"),
                                track.samples, track.startOffsetMs});
    }
    store.save(manifest);
}

// No speaker is set, so transcript() shows such a line with the label "-" until a separation
// replaces it.
void SeparationTest::liveSegment(const QUuid& meetingId, const QString& trackKind, qint64 startMs,
                                 qint64 endMs, const QString& text) {
    storage::Segment segment;
    segment.id = QUuid::createUuid();
    segment.meetingId = meetingId;
    segment.trackKind = trackKind;
    segment.startMs = startMs;
    segment.endMs = endMs;
    segment.text = text;
    database->insert(segment);
}

// False means that the run was still going when the wait gave up. True says only that it ended,
// perhaps in failure, so tests check the state as well.
bool SeparationTest::settle(const QUuid& meetingId) {
    return testsupport::processEventsUntil([&] { return !separation().isRunning(meetingId); }, 60000);
}

QStringList SeparationTest::transcript(const QUuid& meetingId) {
    QStringList lines;
    const auto document = database->meetingDocument(meetingId);
    if (!document) return lines;
    // The document's lines are matched to labels through the speaker ids, so the meeting's
    // speakers are read separately. A segment whose id matches none of them keeps the "-".
    const QList<storage::Speaker> speakers = database->writer().read([&](sql::Connection& db) {
        return sql::fetchAll<storage::Speaker>(
            db, QStringLiteral("SELECT * FROM speaker WHERE meetingId = ?"), sql::args(meetingId));
    });
    for (const auto& line : document->lines) {
        QString label = QStringLiteral("-");
        for (const storage::Speaker& speaker : speakers)
            if (line.segment.speakerId == speaker.id) label = speaker.label;
        // Gives for example "system A 0-4 Satz 0". The text is filled in last, so a "%1" inside it
        // is not taken for a place marker.
        lines.append(QStringLiteral("%1 %2 %3-%4 %5")
                         .arg(line.segment.trackKind, label)
                         .arg(line.segment.startMs)
                         .arg(line.segment.endMs)
                         .arg(line.segment.text));
    }
    return lines;
}

// Model, processing time and creation date are fixed, so results differ only in what the test
// passes. Turns should end within durationMs: 10,000 turns of 5 ms end at 49,999, inside the
// default 60,000.
BatchResult SeparationTest::result(BatchProvider provider, const QList<BatchUtterance>& utterances,
                                   qint64 durationMs) {
    BatchResult result;
    result.provider = provider;
    result.model = QStringLiteral("scripted");
    result.utterances = utterances;
    result.audioDurationMs = durationMs;
    result.processingSeconds = 1.5;
    result.createdAt = QDateTime(QDate(2026, 3, 2), QTime(11, 0), QTimeZone::utc());
    return result;
}

} // namespace septest
