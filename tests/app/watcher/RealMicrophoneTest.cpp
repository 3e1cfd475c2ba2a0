/*
 * Starts real recording processes against a private sound server and checks that the watcher
 * begins, keeps and ends a recording by what that server reports. The clients and the server run
 * in real time while the watcher polls on the fixture's manual clock, so a test first waits for
 * serverShows() and then moves time with pass(). The usage object is shared by the test and the
 * watcher, so both ask the same source.
 */
#include "AudioTools.h"
#include "WatcherFixture.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

using namespace watchertest;
using Phase = app::RecorderController::PhaseKind;
using storage::MeetingDiagnostics;

namespace {

// Real recording clients on a private PulseAudio server: parecord copied under the names of
// meeting applications, so the server and /proc see them as those applications.
class RealMicrophoneTest : public WatcherTest {
protected:
    void SetUp() override {
        if (const QString absent = audiotest::missing({u"pulseaudio"_qs, u"parecord"_qs, u"pactl"_qs});
            !absent.isEmpty())
            GTEST_SKIP() << absent.toStdString() << " is not installed";
        QStringList modules{u"module-null-sink sink_name=speakers rate=48000"_qs};
        modules += audiotest::realTimeMicrophone(u"micA"_qs, 440);
        QString error;
        ASSERT_TRUE(sound.start(modules, &error)) << error.toStdString();
        usage = std::make_shared<meetingdetection::PulseMicrophoneUsage>();
        realMicrophone = usage;
    }
    void TearDown() override {
        for (auto& client : clients) {
            client->kill();
            client->waitForFinished(3000);
        }
    }

    // Starts a copy of parecord under the given name and leaves it running. The process lives
    // behind a unique_ptr, so the returned reference stays valid when a later call grows the
    // vector.
    QProcess& recordAs(const QString& name) {
        const QString program = bin.file(name);
        if (!QFile::exists(program)) {
            EXPECT_TRUE(QFile::copy(QStandardPaths::findExecutable(u"parecord"_qs), program));
            QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        auto client = std::make_unique<QProcess>();
        client->setStandardOutputFile(QProcess::nullDevice());
        // The program picks its mode from the name it is started by, so under another name it
        // needs --record.
        client->start(program, {u"--record"_qs, u"--raw"_qs, u"--device=micA"_qs});
        EXPECT_TRUE(client->waitForStarted(60'000));
        clients.push_back(std::move(client));
        return *clients.back();
    }

    // Waits (in real time) until the server lists exactly these applications as recording.
    bool serverShows(const QSet<QString>& expected) {
        QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired()) {
            // No answer from the server is an empty optional, which does not equal even an empty
            // set, so the loop goes on.
            if (usage->inputUsers(0) == expected) return true;
            QThread::msleep(30);
        }
        return false;
    }

    audiotest::PulseServer sound;
    testsupport::TempDir bin;
    std::shared_ptr<meetingdetection::PulseMicrophoneUsage> usage;
    std::vector<std::unique_ptr<QProcess>> clients;
};

} // namespace

TEST_F(RealMicrophoneTest, AZoomClientStartsAndStopsTheRecording) {
    defaults->setValue("meetingDetection", "automatic");
    QProcess& zoom = recordAs(u"zoom"_qs);
    ASSERT_TRUE(serverShows({u"us.zoom.xos"_qs}));
    watcher();
    const QDateTime firstSeen = clock.now();
    // Polls at 0, 2 and 4 s are not enough; the one at 6 s starts the recording, which is the 6
    // checked for detectedAt below.
    pass(4);
    EXPECT_EQ(recorder().phaseKind(), Phase::idle);
    pass(2);
    ASSERT_TRUE(waitForPhase(Phase::recording));
    const QUuid id = *recorder().currentMeetingID();
    EXPECT_EQ(db().diagnostics(id)->startSource, MeetingDiagnostics::StartSource::automatic);
    EXPECT_EQ(firstSeen.secsTo(*db().diagnostics(id)->detectedAt), 6);

    // A second application on the microphone brings the switch offer.
    recordAs(u"slack"_qs);
    ASSERT_TRUE(serverShows({u"us.zoom.xos"_qs, u"com.tinyspeck.slackmacgap"_qs}));
    pass(8);
    EXPECT_EQ(watcher().switchOfferName(), u"Slack"_qs);
    watcher().declineSwitch();

    zoom.kill();
    zoom.waitForFinished(3000);
    ASSERT_TRUE(serverShows({u"com.tinyspeck.slackmacgap"_qs}));
    // Slack still holds the microphone, yet the recording follows Zoom: it outlasts 8 s without it
    // and has ended by 12 s.
    pass(8);
    EXPECT_EQ(recorder().phaseKind(), Phase::recording);
    pass(4);
    ASSERT_TRUE(waitForPhase(Phase::idle));
    EXPECT_EQ(db().diagnostics(id)->endSource, MeetingDiagnostics::EndSource::detected);
}

// The sound server killed during a meeting and started again: no poll reads "nobody", so the
// recording goes on.
TEST_F(RealMicrophoneTest, ASoundServerRestartKeepsTheRecording) {
    defaults->setValue("meetingDetection", "automatic");
    recordAs(u"zoom"_qs);
    ASSERT_TRUE(serverShows({u"us.zoom.xos"_qs}));
    watcher();
    pass(8);
    ASSERT_TRUE(waitForPhase(Phase::recording));
    sound.kill();
    // Fifteen polls, well past the 12 s within which the test above sees a recording end.
    pass(30);
    EXPECT_EQ(recorder().phaseKind(), Phase::recording);
    EXPECT_EQ(watcher().pilot().recordingFor(), watchedApp(u"Zoom"_qs));
}
