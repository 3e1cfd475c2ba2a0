#pragma once

// Voice recognition over a real library file and recordings folder, with voice prints from the
// on-device engine running on the scripted speech toolkit: the test says which diarizer clusters
// and chunk embeddings the engine sees, the engine turns them into prints per labelled turn.

#include "App/Sources/VoiceRecognition/VoiceRecognition.h"
#include "MeetingFixtures.h"
#include "Scripted.h"
#include "Support/PrivateTemporaryFolder.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <cmath>
#include <sys/stat.h>

namespace voicetest {

using app::VoiceRecognition;
using fixtures::id;
using localtranscription::LocalSpeechEngine;

// A unit vector at `cosine` from (1, 0, 0), orthogonal to (0, 0, 1).
inline std::vector<float> at(double cosine) {
    return {static_cast<float>(cosine), static_cast<float>(std::sqrt(1.0 - cosine * cosine)), 0.0f};
}
inline QList<float> list(const std::vector<float>& v) {
    return QList<float>(v.begin(), v.end());
}

// A finished recording's manifest; `partOf` makes it the continuation of a stored meeting.
inline audiocapture::RecordingManifest manifest(int recording, const QDateTime& startedAt,
                                                std::optional<QUuid> partOf) {
    audiocapture::RecordingManifest m;
    m.id = id(recording);
    m.startedAt = startedAt;
    m.endedAt = startedAt.addSecs(600);
    m.state = audiocapture::RecordingManifest::State::finished;
    m.partOf = partOf;
    return m;
}

// What the engine was handed: the WAV file as it was while the engine ran.
struct PrintCall {
    QString file;
    bool existed = false;
    mode_t mode = 0;
    std::vector<LocalSpeechEngine::Turn> turns;
    double minimum = 0;
};

class VoiceTest : public fixtures::MeetingLibraryTest {
protected:
    void SetUp() override {
        MeetingLibraryTest::SetUp();
        defaults =
            std::make_shared<QSettings>(dir.file(QStringLiteral("defaults.ini")), QSettings::IniFormat);
    }

    VoiceRecognition& make(bool enabled = true, bool ownVoice = true) {
        defaults->setValue(QStringLiteral("voiceProfilesEnabled"), enabled);
        defaults->setValue(QStringLiteral("ownVoiceEnabled"), ownVoice);
        VoiceRecognition::Services services;
        services.printer = [this](const QString& file, std::vector<LocalSpeechEngine::Turn> turns,
                                  double minimum) {
            if (beforeEngine) beforeEngine(started++);
            struct stat st {};
            const bool existed = ::stat(QFile::encodeName(file).constData(), &st) == 0;
            {
                std::lock_guard lock(callsMutex);
                calls.push_back({file, existed, static_cast<mode_t>(st.st_mode & 07777), turns, minimum});
            }
            auto prints = engine->voicePrints(file, std::move(turns), minimum);
            prints.waitForFinished();
            ++returned;
            return prints;
        };
        services.samplePlayer = samplePlayer;
        services.clock = &clock;
        services.defaults = defaults;
        voices = std::make_unique<VoiceRecognition>(database, store, services);
        return *voices;
    }

    // A recorded track of `seconds` of silence in the meeting's own recording folder.
    void track(int meeting, audiocapture::TrackKind kind, int seconds = 30) {
        store.createFolder(id(meeting));
        testsupport::writeFile(store.fileURL(id(meeting), kind),
                               QByteArray(68, '\0') + QByteArray(seconds * 32000, '\0'));
    }

    // The engine's diarizer finds one cluster per span, each with its own embedding.
    struct Voice {
        double start;
        double end;
        std::vector<float> embedding;
    };
    void diarizer(const std::vector<Voice>& voices) {
        std::lock_guard lock(toolkit.mutex);
        toolkit.diarization = {};
        int n = 0;
        for (const Voice& v : voices) {
            const QString cluster = QStringLiteral("c%1").arg(n++);
            toolkit.diarization.segments.push_back(
                {cluster, static_cast<float>(v.start), static_cast<float>(v.end)});
            toolkit.diarization.chunks.push_back({cluster, 0, 0, v.start, v.end, v.embedding});
        }
    }

    // Runs the event loop until `done` holds (work of other threads comes back through it).
    template <class F> bool waitFor(F&& done, int ms = 60000) {
        QDeadlineTimer deadline(ms);
        while (!done()) {
            if (deadline.hasExpired()) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return true;
    }
    bool prepared(int meeting) {
        return waitFor([&] {
            const auto state = voices->state(id(meeting));
            return state && state->kind != VoiceRecognition::State::Kind::running;
        });
    }
    std::size_t callCount() {
        std::lock_guard lock(callsMutex);
        return calls.size();
    }

    testsupport::TempDir recordings;
    audiocapture::RecordingStore store{recordings.path()};
    scripted::Script toolkit;
    std::shared_ptr<LocalSpeechEngine> engine =
        std::make_shared<LocalSpeechEngine>(std::make_shared<scripted::Toolkit>(toolkit));
    std::mutex callsMutex;
    std::vector<PrintCall> calls;
    std::shared_ptr<QSettings> defaults;
    // Runs on the preparation's thread before the engine is asked.
    std::function<void(std::size_t call)> beforeEngine;
    std::atomic<std::size_t> started{0};
    std::atomic<int> returned{0};
    support::ManualClock clock;
    app::VoiceSamplePlayerFactory samplePlayer;
    std::unique_ptr<VoiceRecognition> voices;
};

} // namespace voicetest
