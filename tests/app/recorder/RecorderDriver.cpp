// A small recording program for the crash test: records a new meeting into the given data folder
// with the sound server of its environment, says "RECORDING <meeting id>" once the meeting row
// exists, and runs until it is killed; with a number of seconds after the folder, it stops then,
// says "STOPPED" and ends.
#include "App/Sources/Mirror/MirrorWriter.h"
#include "App/Sources/Recorder/RecorderController.h"
#include "App/Sources/Transcription/TranscriptionSettings.h"
#include "KeltoUI/Account/ZenthState.h"
#include "Storage/Database/KeltoIDs.h"

#include <QCoreApplication>
#include <QTextStream>
#include <QTimer>

namespace {

// A keychain that holds nothing: no key, no account, so no live engine.
class EmptyKeychain : public platform::SecretBackend {
public:
    std::int32_t copyMatching(const platform::SecretQuery&, QByteArray*) override {
        return platform::SecretStatus::itemNotFound;
    }
    std::int32_t update(const platform::SecretQuery&, const QByteArray&) override {
        return platform::SecretStatus::itemNotFound;
    }
    std::int32_t add(const platform::SecretQuery&, const QByteArray&) override {
        return platform::SecretStatus::success;
    }
    std::int32_t remove(const platform::SecretQuery&) override {
        return platform::SecretStatus::itemNotFound;
    }
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc != 2 && argc != 3) return 2;
    const int stopAfter = argc == 3 ? QString::fromLocal8Bit(argv[2]).toInt() : 0;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    auto keychain = std::make_shared<storage::Keychain>(std::make_shared<EmptyKeychain>());
    auto database = storage::AppDatabase::open(folder + "/veskara.sqlite");
    app::MirrorWriter mirror(database, storage::MarkdownMirror(folder + "/Mirror"));
    auto defaults = std::make_shared<QSettings>(folder + "/veskara.conf", QSettings::IniFormat);
    defaults->setValue("recordingConsentConfirmed", true);
    keltoui::ZenthState zenth(keltoui::ZenthState::Parts{
        storage::KeychainStore(QString(storage::KeltoIDs::shared), keychain), nullptr, defaults, nullptr,
        QUrl("http://127.0.0.1:9"), nullptr, [](const QUrl&) { return false; }});
    app::TranscriptionSettings settings(storage::APIKeys(QString(storage::KeltoIDs::veskara),
                                                         QString(storage::APIKeys::sharedService), keychain),
                                        defaults, defaults, zenth);
    app::RecorderController::Environment environment;
    environment.defaults = defaults;
    environment.mirrorRoot = folder + "/Mirror";
    app::RecorderController recorder(audiocapture::RecordingStore(folder + "/Recordings"), database, mirror,
                                     settings, environment);
    QObject::connect(&recorder, &app::RecorderController::phaseChanged, &recorder, [&] {
        if (recorder.phaseKind() != app::RecorderController::PhaseKind::recording) return;
        QTextStream out(stdout);
        out << "RECORDING " << recorder.currentMeetingID().value_or(QUuid()).toString(QUuid::WithoutBraces)
            << Qt::endl;
        if (stopAfter > 0)
            QTimer::singleShot(stopAfter * 1000, &recorder, [&] {
                recorder.stop([] {
                    QTextStream(stdout) << "STOPPED" << Qt::endl;
                    QCoreApplication::quit();
                });
            });
    });
    recorder.toggle();
    return application.exec();
}
