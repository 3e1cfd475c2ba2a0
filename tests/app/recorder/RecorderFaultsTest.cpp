#include "AudioCapture/AudioCaptureError.h"
#include "AudioTools.h"
#include "RecorderFixture.h"

#include <QFileInfo>
#include <cerrno>

using namespace recordertest;
using namespace std::chrono_literals;
using audiocapture::AudioCaptureError;
using Loss = audiocapture::RecordingSession::Loss;

namespace {

const QString diskFullEnd = "Der Speicherplatz ist voll: das Ende dieses Meetings ist noch nicht gespeichert. "
                            "veskara holt es nach, sobald wieder Platz frei ist; die Aufnahme bis zum Stopp ist "
                            "erhalten.";

AudioCaptureError noSpace(const QString& file) {
    return AudioCaptureError(AudioCaptureError::Kind::trackFile, file + ": No space left on device", ENOSPC);
}

} // namespace

// The library and the recordings on a disk that fills: a track that stops writing is said while
// recording, and so is its return; the stop on the full disk says the end is not stored (no plain
// "Meeting beendet") and leaves the session for a restart to register; once there is space again
// the end, the manifest and the Markdown file follow by themselves, tried with a growing pause.
TEST_F(RecorderTest, AFullDiskIsSaidAndTheEndIsStoredOnceThereIsSpaceAgain) {
    audiotest::SmallDisk disk;
    if (!disk.mounted()) GTEST_SKIP() << "a tmpfs cannot be mounted here (needs root)";
    keepLibraryOn(disk);

    startRecording();
    const QUuid id = *recorder().currentMeetingID();
    capture().callbacks.stored(TrackKind::mic, noSpace("mic.caf"));
    capture().callbacks.stored(TrackKind::system, noSpace("system.caf"));
    settle();
    ASSERT_EQ(recorder().unsavedTracks().size(), 2u);
    EXPECT_TRUE(recorder().unsavedTracks().at(TrackKind::mic).diskFull());
    capture().callbacks.stored(TrackKind::mic, std::nullopt);
    settle();
    EXPECT_TRUE(recorder().messages().isEmpty()) << "said once both write again";
    capture().callbacks.stored(TrackKind::system, std::nullopt);
    settle();
    EXPECT_TRUE(recorder().unsavedTracks().empty());
    EXPECT_EQ(recorder().messages(), QStringList{"Es ist wieder Platz frei: die Aufnahme wird wieder gesichert."});

    clock.advance(30s);
    const QDateTime stoppedAt = clock.now();
    disk.fill();
    stopRecording();
    const auto open = db().meeting(id);
    ASSERT_TRUE(open);
    EXPECT_EQ(open->status, storage::Meeting::Status::recording) << "the full disk took the end";
    EXPECT_EQ(recorder().unsavedEndNotice(id), diskFullEnd);
    EXPECT_EQ(recorder().lastUnsavedEndText(), diskFullEnd);
    EXPECT_TRUE(recorder().messages().contains(
        "Meeting-Ende konnte nicht gespeichert werden: Der Speicherplatz ist voll. veskara holt es nach, sobald "
        "wieder Platz frei ist."));
    EXPECT_FALSE(recorder().messages().contains("Es ist wieder Platz frei: die Aufnahme wird wieder gesichert."));
    EXPECT_EQ(store.load(id).state, audiocapture::RecordingManifest::State::recording);

    clock.advance(RecorderController::owedRetryFirst); // still full: the next try waits twice as long
    EXPECT_EQ(db().meeting(id)->status, storage::Meeting::Status::recording);
    disk.free();
    clock.advance(RecorderController::owedRetryFirst);
    EXPECT_EQ(db().meeting(id)->status, storage::Meeting::Status::recording);
    clock.advance(RecorderController::owedRetryFirst);
    const auto ended = db().meeting(id);
    EXPECT_EQ(ended->status, storage::Meeting::Status::finished);
    EXPECT_EQ(ended->endedAt, stoppedAt);
    EXPECT_EQ(db().meetingDocument(id)->tracks.size(), 2);
    EXPECT_EQ(store.load(id).state, audiocapture::RecordingManifest::State::finished);
    EXPECT_EQ(recorder().unsavedEndNotice(id), std::nullopt);
    EXPECT_EQ(recorder().lastUnsavedEndText(), "");
    ASSERT_TRUE(ended->mirrorPath);
    EXPECT_TRUE(QFileInfo::exists(*ended->mirrorPath));
}

// Continuing a meeting whose end is owed: the owed end is not written over the running part.
// A manifest save that fails while recording (the session tries it again) is said where the
// recording is shown; its success takes its place, and neither outlives the stop, which saves the
// manifest again.
TEST_F(RecorderTest, AManifestSaveThatFailsWhileRecordingIsSaidUntilItHoldsAgain) {
    startRecording();
    const AudioCaptureError readOnly(AudioCaptureError::Kind::storeFailed, "manifest.json: Read-only file system");
    const QString failed = "Die Aufnahme-Infos dieser Aufnahme sind noch nicht gespeichert (" +
                           readOnly.description() + "). veskara versucht es weiter.";
    const QString back = "Die Aufnahme-Infos sind wieder gespeichert.";
    capture().callbacks.manifest(readOnly);
    settle();
    EXPECT_EQ(recorder().messages(), QStringList{failed});
    capture().callbacks.manifest(std::nullopt);
    settle();
    EXPECT_EQ(recorder().messages(), QStringList{back});
    capture().callbacks.manifest(readOnly);
    settle();
    EXPECT_EQ(recorder().messages(), QStringList{failed});
    capture().callbacks.manifest(std::nullopt);
    settle();
    EXPECT_EQ(recorder().messages(), QStringList{back}) << "one return, not two";

    capture().callbacks.manifest(readOnly);
    settle();
    stopRecording();
    capture().callbacks.manifest(std::nullopt); // the stop's save
    settle();
    EXPECT_FALSE(recorder().messages().contains(failed));
    EXPECT_FALSE(recorder().messages().contains(back));
}

TEST_F(RecorderTest, AnOwedEndIsDroppedWhenTheMeetingIsContinued) {
    audiotest::SmallDisk disk;
    if (!disk.mounted()) GTEST_SKIP() << "a tmpfs cannot be mounted here (needs root)";
    keepLibraryOn(disk);
    startRecording();
    const QUuid id = *recorder().currentMeetingID();
    clock.advance(30s);
    disk.fill();
    stopRecording();
    ASSERT_TRUE(recorder().unsavedEndNotice(id));
    disk.free();
    resumeMeeting(id);
    EXPECT_EQ(recorder().unsavedEndNotice(id), std::nullopt);
    clock.advance(5s);
    EXPECT_EQ(db().meeting(id)->status, storage::Meeting::Status::recording);
    stopRecording();
    EXPECT_EQ(db().meeting(id)->status, storage::Meeting::Status::finished);
}

// A device or sound server that goes away is named as such, its silence is neither drift nor a
// silent track, and its return is said (and goes with the stop, like a gap's notice).
TEST_F(RecorderTest, ALostSourceIsNamedNotDriftAndItsReturnIsSaid) {
    startRecording();
    capture().drift = {{TrackKind::mic, 10.0}};
    capture().callbacks.presence(TrackKind::mic, Loss::device);
    settle();
    clock.advance(21s);
    EXPECT_EQ(recorder().lostTracks(), (std::map<TrackKind, Loss>{{TrackKind::mic, Loss::device}}));
    EXPECT_TRUE(recorder().driftingTracks().empty());
    EXPECT_FALSE(recorder().silentTracks().contains(TrackKind::mic));
    EXPECT_TRUE(recorder().silentTracks().contains(TrackKind::system));

    capture().drift = {};
    capture().callbacks.presence(TrackKind::mic, std::nullopt);
    settle();
    EXPECT_TRUE(recorder().lostTracks().empty());
    EXPECT_EQ(recorder().messages(), QStringList{"Mikrofon wieder verfügbar, die Aufnahme läuft weiter."});

    capture().callbacks.presence(TrackKind::mic, Loss::server);
    capture().callbacks.presence(TrackKind::system, Loss::server);
    settle();
    capture().callbacks.presence(TrackKind::mic, std::nullopt);
    capture().callbacks.presence(TrackKind::system, std::nullopt);
    settle();
    EXPECT_EQ(recorder().messages(), (QStringList{"Mikrofon wieder verfügbar, die Aufnahme läuft weiter.",
                                                  "Audio-Server wieder erreichbar, die Aufnahme läuft weiter."}));
    stopRecording();
    EXPECT_TRUE(recorder().messages().isEmpty());
}

// Two sound-server outages and two full disks: each return replaces the one before it, and no
// return is said beside the loss that came after it.
TEST_F(RecorderTest, AReturnReplacesTheReturnBeforeItAndGoesWithTheNextLoss) {
    const QString serverBack = "Audio-Server wieder erreichbar, die Aufnahme läuft weiter.";
    const QString spaceBack = "Es ist wieder Platz frei: die Aufnahme wird wieder gesichert.";
    startRecording();
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        capture().callbacks.presence(TrackKind::mic, Loss::server);
        capture().callbacks.presence(TrackKind::system, Loss::server);
        settle();
        EXPECT_FALSE(recorder().messages().contains(serverBack)) << "beside the loss";
        capture().callbacks.presence(TrackKind::mic, std::nullopt);
        capture().callbacks.presence(TrackKind::system, std::nullopt);
        settle();
        EXPECT_EQ(recorder().messages().count(serverBack), 1);

        capture().callbacks.stored(TrackKind::mic, noSpace("mic.caf"));
        capture().callbacks.stored(TrackKind::system, noSpace("system.caf"));
        settle();
        EXPECT_FALSE(recorder().messages().contains(spaceBack)) << "beside the full disk";
        capture().callbacks.stored(TrackKind::mic, std::nullopt);
        capture().callbacks.stored(TrackKind::system, std::nullopt);
        settle();
        EXPECT_EQ(recorder().messages().count(spaceBack), 1);
    }
    EXPECT_EQ(recorder().messages(), (QStringList{serverBack, spaceBack}));
}

// The stop on a full disk promises the audio up to the stop only when the files took it.
TEST_F(RecorderTest, TheAudioUpToTheStopIsPromisedOnlyWhenItWasKept) {
    audiotest::SmallDisk disk;
    if (!disk.mounted()) GTEST_SKIP() << "a tmpfs cannot be mounted here (needs root)";
    keepLibraryOn(disk);
    struct Case {
        const char* what;
        bool fullBeforeTheStop;
        QString notice;
    };
    const Case cases[] = {
        {"the tracks took the audio until the stop", false, diskFullEnd},
        {"the last seconds found the disk full", true,
         "Der Speicherplatz ist voll: das Ende dieses Meetings ist noch nicht gespeichert. veskara holt es "
         "nach, "
         "sobald wieder Platz frei ist. Die Aufnahme ist erhalten, bis auf die Zeit vor dem Stopp, in der "
         "sie "
         "nicht gesichert werden konnte."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        startRecording();
        const QUuid id = *recorder().currentMeetingID();
        clock.advance(30s);
        disk.fill();
        if (c.fullBeforeTheStop) {
            capture().callbacks.stored(TrackKind::mic, noSpace("mic.caf"));
            settle();
            clock.advance(3100ms);
        }
        stopRecording();
        EXPECT_EQ(recorder().unsavedEndNotice(id), c.notice);
        disk.free();
    }
}
