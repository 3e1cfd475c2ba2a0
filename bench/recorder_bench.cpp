// CPU time of a two-track recording through the recording controller (capture, CAF writing,
// levels, the health ticker, transcript apply and storing a final segment per track every second
// in the library) against two bare `parecord` processes recording the same two sources for the
// same time, all in one run on a private PulseAudio server: the meeting side is a null output (its
// monitor), the microphone a real-time source fed by a null output of its own. Each is measured
// twice, as two rows: with speech (espeak-ng, a German voice on the meeting side and an English one
// on the microphone, played with paplay in a loop, pauses and all), as a meeting sounds, and with a
// steady tone on each side, on which the levels and the waveform come to rest.
//
// Usage: recorder_bench [seconds] [--no-live] [--tone|--speech]   (default 60, both rows). Needs
//        pulseaudio, parecord, paplay and espeak-ng.
//        recorder_bench [seconds] --app [--opengl]   (VESKARA_BENCH_APP: another veskara build)
// --app records with the built veskara itself, its real views on a private X server (with
// openbox when installed), started by its hot key: CPU of the whole process with the main window
// on the live page beside waveform_floor (a minimal Qt Quick window animating the same waveform
// at the same rate; aim at most 2x), then with the window minimised beside two parecord (aim at
// most 3x), each with the frames per second the windows drew. Qt Quick's software renderer
// unless --opengl.
// Prints both CPU times and their ratio (the aim is at most 1.5), then where the controller's time
// goes: CPU and wake-ups (context switches) per second of each of its threads, beside those of
// the two parecord.

#include "App/Sources/Mirror/MirrorWriter.h"
#include "App/Sources/Recorder/RecorderController.h"
#include "App/Sources/Transcription/TranscriptionSettings.h"
#include "KeltoUI/Account/ZenthState.h"
#include "Storage/Database/AppDatabase.h"
#include "Storage/Database/KeltoIDs.h"

#include "PrivateDisplay.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDirIterator>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using app::TrackKind;

// Secrets kept in memory for the run.
class MemoryKeychain : public platform::SecretBackend {
public:
    std::int32_t copyMatching(const platform::SecretQuery& q, QByteArray* data) override {
        std::lock_guard lock(mutex_);
        const auto it = items_.find(key(q));
        if (it == items_.end()) return platform::SecretStatus::itemNotFound;
        if (data) *data = it->second;
        return platform::SecretStatus::success;
    }
    std::int32_t update(const platform::SecretQuery& q, const QByteArray& data) override {
        std::lock_guard lock(mutex_);
        const auto it = items_.find(key(q));
        if (it == items_.end()) return platform::SecretStatus::itemNotFound;
        it->second = data;
        return platform::SecretStatus::success;
    }
    std::int32_t add(const platform::SecretQuery& q, const QByteArray& data) override {
        std::lock_guard lock(mutex_);
        if (!items_.emplace(key(q), data).second) return platform::SecretStatus::duplicateItem;
        return platform::SecretStatus::success;
    }
    std::int32_t remove(const platform::SecretQuery& q) override {
        std::lock_guard lock(mutex_);
        return items_.erase(key(q)) ? platform::SecretStatus::success : platform::SecretStatus::itemNotFound;
    }

private:
    static QString key(const platform::SecretQuery& q) {
        return q.service + '\n' + q.account + '\n' + q.accessGroup.value_or(QString());
    }
    std::mutex mutex_;
    std::map<QString, QByteArray> items_;
};

// A live engine that answers every second of audio with one final segment, as a service would.
class EverySecond : public livetranscription::LiveTranscriber {
public:
    explicit EverySecond(TrackKind track) : track_(track) {}
    void start() override {
        emit event(livetranscription::StatusChange{livetranscription::LiveConnectionStatus::connected()});
    }
    void send(std::span<const std::int16_t> samples) override {
        const std::int64_t before = received_.fetch_add(std::int64_t(samples.size()));
        const std::int64_t after = before + std::int64_t(samples.size());
        for (std::int64_t second = before / 16000 + 1; second <= after / 16000; ++second)
            QMetaObject::invokeMethod(
                this, [this, second] { final(second); }, Qt::QueuedConnection);
    }
    void finish(std::chrono::milliseconds) override {
        QMetaObject::invokeMethod(
            this,
            [this] {
                emit event(
                    livetranscription::StatusChange{livetranscription::LiveConnectionStatus::finished()});
                ended_ = true;
                emit ended();
            },
            Qt::QueuedConnection);
    }
    bool hasEnded() const override { return ended_; }

private:
    void final(std::int64_t second) {
        livetranscription::TranscriptSegment segment{
            QUuid::createUuid(),
            track_,
            (second - 1) * 1000,
            second * 1000 - 100,
            (track_ == TrackKind::mic
                 ? QStringLiteral("ich sage in sekunde %1 etwas anderes als die gegenseite")
                 : QStringLiteral("das ist der satz aus sekunde %1 mit ein paar wörtern"))
                .arg(second),
            track_ == TrackKind::system ? std::optional<QString>(QString::number(second % 3)) : std::nullopt,
            QStringLiteral("de")};
        emit event(livetranscription::FinalSegment{segment});
    }
    TrackKind track_;
    std::atomic<std::int64_t> received_{0};
    bool ended_ = false;
};

double processSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// CPU seconds a task (a process's or thread's /proc folder) ran so far: the scheduler's own count
// in nanoseconds where the kernel keeps it, else user and system time in clock ticks (10 ms, too
// coarse for the tenths of a second two parecord take in a minute).
double taskSeconds(const QString& task) {
    QFile schedstat(task + "/schedstat");
    if (schedstat.open(QIODevice::ReadOnly)) {
        bool ok = false;
        const qint64 ns = schedstat.readAll().split(' ').value(0).toLongLong(&ok);
        if (ok) return double(ns) / 1e9;
    }
    QFile stat(task + "/stat");
    if (!stat.open(QIODevice::ReadOnly)) return 0;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    // After the name: state is field 3, utime 14 and stime 15 (1-based in proc(5)).
    return double(fields.value(11).toLongLong() + fields.value(12).toLongLong()) /
           double(sysconf(_SC_CLK_TCK));
}

// CPU seconds of another process so far: all its threads.
double childSeconds(qint64 pid) {
    double seconds = 0;
    QDirIterator tasks(QStringLiteral("/proc/%1/task").arg(pid), QDir::Dirs | QDir::NoDotAndDotDot);
    while (tasks.hasNext())
        seconds += taskSeconds(tasks.next());
    return seconds;
}

// CPU seconds and context switches (voluntary and forced) of each thread of a process so far, by
// thread name ("recorder_bench" is the main thread).
struct ThreadUse {
    double seconds = 0;
    qint64 switches = 0;
};
std::map<QString, ThreadUse> threadUse(const QString& pid) {
    std::map<QString, ThreadUse> use;
    QDirIterator tasks(QStringLiteral("/proc/%1/task").arg(pid), QDir::Dirs | QDir::NoDotAndDotDot);
    while (tasks.hasNext()) {
        const QString task = tasks.next();
        QFile stat(task + "/stat");
        QFile status(task + "/status");
        if (!stat.open(QIODevice::ReadOnly) || !status.open(QIODevice::ReadOnly)) continue;
        const QByteArray text = stat.readAll();
        const QString name = QString::fromUtf8(text.mid(text.indexOf('(') + 1, text.lastIndexOf(')') - text.indexOf('(') - 1));
        ThreadUse& entry = use[name];
        entry.seconds += taskSeconds(task);
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("voluntary_ctxt_switches:") || line.startsWith("nonvoluntary_ctxt_switches:"))
                entry.switches += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
    }
    return use;
}

// The frames a program reported so far: the number of its last "frames N" line.
qint64 framesSoFar(const QByteArray& output) {
    const qsizetype at = output.lastIndexOf("frames ");
    if (at < 0) return 0;
    const qsizetype end = output.indexOf('\n', at);
    if (end < 0) return framesSoFar(output.left(at));
    return output.mid(at + 7, end - at - 7).trimmed().toLongLong();
}

// What the two sources hear: a steady tone from module-sine, or speech that paplay plays again and
// again. Made and ended through pactl and paplay on the private server.
class Sound {
public:
    enum class Kind { speech, tone };

    Sound(Kind kind, const QString& folder) : kind_(kind) {
        if (kind == Kind::tone) {
            for (const auto& [sink, frequency] : {std::pair{"speakers", "440"}, std::pair{"micA-feed", "1000"}}) {
                QProcess pactl;
                pactl.start("pactl", {"load-module", "module-sine", QStringLiteral("sink=%1").arg(sink),
                                      QStringLiteral("frequency=%1").arg(frequency)});
                pactl.waitForFinished();
                modules_.append(QString::fromLatin1(pactl.readAllStandardOutput().trimmed()));
            }
            return;
        }
        const QString meeting = folder + "/meeting-speech.wav";
        const QString mic = folder + "/mic-speech.wav";
        QProcess::execute("espeak-ng", {"-v", "de", "-s", "150", "-w", meeting,
                                        "Guten Morgen zusammen. Wir schauen heute auf die Zahlen aus dem letzten "
                                        "Quartal. Der Umsatz ist leicht gestiegen, die Kosten auch. Hat jemand "
                                        "Fragen dazu? Dann machen wir mit dem Zeitplan weiter. Das Projekt soll "
                                        "bis Ende März fertig sein, aber das Team braucht noch zwei Wochen für "
                                        "die Tests."});
        QProcess::execute("espeak-ng", {"-v", "en", "-s", "160", "-w", mic,
                                        "Thanks, that sounds good to me. I have one question about the budget. "
                                        "Could we move the review to next Tuesday? I will send the notes after "
                                        "the call, and we can decide then."});
        players_.emplace_back(std::make_unique<QProcess>());
        players_.emplace_back(std::make_unique<QProcess>());
        loop(*players_[0], {"--device=speakers", meeting});
        loop(*players_[1], {"--device=micA-feed", mic});
    }
    ~Sound() {
        for (const QString& module : modules_)
            QProcess::execute("pactl", {"unload-module", module});
        for (auto& player : players_) {
            player->disconnect();
            player->kill();
            player->waitForFinished();
        }
    }
    const char* name() const { return kind_ == Kind::speech ? "speech" : "tone"; }

private:
    static void loop(QProcess& player, const QStringList& arguments) {
        QObject::connect(&player, &QProcess::finished, &player, [&player, arguments] {
            player.start("paplay", arguments);
        });
        player.start("paplay", arguments);
    }
    Kind kind_;
    QStringList modules_;
    std::vector<std::unique_ptr<QProcess>> players_;
};

// Runs the event loop (sleeping while nothing is due) until `done` or the time is up.
void runFor(
    int milliseconds, const std::function<bool()>& done = [] { return false; }) {
    QDeadlineTimer deadline(milliseconds);
    // Sleeps in the event loop; the condition is looked at five times a second.
    while (!deadline.hasExpired() && !done()) {
        QEventLoop loop;
        QTimer::singleShot(std::min<qint64>(200, std::max<qint64>(1, deadline.remainingTime())), &loop,
                           &QEventLoop::quit);
        loop.exec();
    }
}

int runTool(const QProcessEnvironment& environment, const QString& program, const QStringList& arguments,
            QByteArray* out = nullptr) {
    QProcess tool;
    tool.setProcessEnvironment(environment);
    tool.start(program, arguments);
    if (!tool.waitForFinished(10000)) return -1;
    if (out) *out = tool.readAllStandardOutput();
    return tool.exitCode();
}

bool meetingRecording(const QString& library) {
    try {
        for (const auto& item : storage::AppDatabase::openReadOnly(library)->meetingList())
            if (item.meeting->status == storage::Meeting::Status::recording) return true;
    } catch (const std::exception&) {
    }
    return false;
}

// The built application records `seconds` twice: with its window in sight and minimised.
int appRun(int seconds, bool opengl, const QString& pulseDir) {
    bench::PrivateDisplay display;
    QTemporaryDir home;
    QDir(home.path()).mkpath("data/veskara");
    QDir(home.path()).mkpath("config/kelto");
    QDir(home.path()).mkpath("run");
    QFile::setPermissions(home.filePath("run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString library = home.filePath("data/veskara/veskara.sqlite");
    {
        auto database = storage::AppDatabase::open(library);
        database->acknowledgeConsent(QDateTime::currentDateTimeUtc());
        database->saveSelfContact(QStringLiteral("Ada"));
    }
    {
        QFile config(home.filePath("config/kelto/veskara.conf"));
        config.open(QIODevice::WriteOnly);
        config.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        config.write("[General]\nrecordingConsentConfirmed=true\n");
        // VESKARA_BENCH_APPEARANCE=dark (or light): the appearance the screenshots show.
        const QByteArray appearance = qgetenv("VESKARA_BENCH_APPEARANCE");
        if (!appearance.isEmpty()) config.write("appearance=" + appearance + "\n");
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home.path());
    environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
    environment.insert("XDG_DATA_HOME", home.filePath("data"));
    environment.insert("XDG_CACHE_HOME", home.filePath("cache"));
    environment.insert("XDG_RUNTIME_DIR", home.filePath("run"));
    environment.insert("DISPLAY", display.name);
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/no-bus");
    environment.insert("VESKARA_REPORT_FIRST_FRAME", "1");
    environment.insert("VESKARA_REPORT_FRAMES", "1");
    environment.insert("PULSE_RUNTIME_PATH", pulseDir);
    if (!opengl) environment.insert("QT_QUICK_BACKEND", "software");

    QProcess windowManager;
    windowManager.setProcessEnvironment(environment);
    windowManager.start("openbox", {"--sm-disable"});
    const bool managed = windowManager.waitForStarted(3000);
    runFor(1000);

    QProcess app;
    app.setProcessEnvironment(environment);
    app.setProcessChannelMode(QProcess::MergedChannels);
    // VESKARA_BENCH_APP=<program>: another build of veskara (say, of an earlier commit) instead of
    // this one, to compare two builds in one loop.
    app.start(qEnvironmentVariable("VESKARA_BENCH_APP", QStringLiteral(VESKARA)), {});
    QByteArray log;
    QDeadlineTimer up(60000);
    while (!log.contains("first frame") && !up.hasExpired() && app.state() != QProcess::NotRunning) {
        app.waitForReadyRead(50);
        log += app.readAll();
    }
    QObject::connect(&app, &QProcess::readyRead, [&] { log += app.readAll(); });
    if (!log.contains("first frame")) {
        std::fprintf(stderr, "veskara showed no window\n%s\n", log.constData());
        return 1;
    }
    runFor(3000);
    QByteArray windows;
    runTool(environment, "xdotool", {"search", "--onlyvisible", "--name", "^veskara$"}, &windows);
    const QByteArray window = windows.split('\n').value(0).trimmed();
    // The hot key starts a recording and brings the live page to the front.
    for (int attempt = 0; attempt < 3 && !meetingRecording(library); ++attempt) {
        runTool(environment, "xdotool", {"key", "ctrl+alt+n"});
        runFor(10000, [&] { return meetingRecording(library); });
    }
    if (!meetingRecording(library)) {
        std::fprintf(stderr, "the hot key started no recording\n%s\n", log.constData());
        return 1;
    }
    runFor(3000);
    // The use of the whole process over `seconds`; `threads` gets it by thread name, `frames` the
    // frames per second its windows drew (read from what `output` printed last).
    const auto measure = [&](qint64 pid, std::map<QString, ThreadUse>* threads = nullptr,
                             const QByteArray* output = nullptr, double* frames = nullptr) {
        const auto before = threadUse(QString::number(pid));
        const qint64 framesBefore = output ? framesSoFar(*output) : 0;
        runFor(seconds * 1000);
        const auto after = threadUse(QString::number(pid));
        if (output && frames) *frames = double(framesSoFar(*output) - framesBefore) / seconds;
        ThreadUse total;
        for (const auto& [name, use] : after) {
            const auto was = before.find(name);
            const ThreadUse spent{use.seconds - (was == before.end() ? 0 : was->second.seconds),
                                  use.switches - (was == before.end() ? 0 : was->second.switches)};
            total.seconds += spent.seconds;
            total.switches += spent.switches;
            if (threads) (*threads)[name] = spent;
        }
        return total;
    };
    const auto printThreads = [&](const std::map<QString, ThreadUse>& threads) {
        for (const auto& [name, use] : threads)
            if (use.seconds >= 0.01 || use.switches >= seconds)
                std::printf("    thread %-16s CPU %.3f s, %.1f wake-ups/s\n", name.toUtf8().constData(), use.seconds,
                            double(use.switches) / seconds);
    };
    // VESKARA_BENCH_SHOTS=<folder>: the screen in each state, to see what was drawn.
    const QString shots = qEnvironmentVariable("VESKARA_BENCH_SHOTS");
    const auto shoot = [&](const char* name) {
        if (!shots.isEmpty()) runTool(environment, "import", {"-window", "root", QDir(shots).filePath(name)});
    };
    shoot("recording-visible.png");
    std::map<QString, ThreadUse> visibleThreads, hiddenThreads;
    double visibleFrames = 0, hiddenFrames = 0, floorFrames = 0;
    const ThreadUse visible = measure(app.processId(), &visibleThreads, &log, &visibleFrames);
    if (!window.isEmpty())
        runTool(environment, "xdotool", {managed ? "windowminimize" : "windowunmap", QString::fromLatin1(window)});
    runFor(3000);
    shoot("recording-minimised.png");
    const ThreadUse hidden = measure(app.processId(), &hiddenThreads, &log, &hiddenFrames);

    QProcess floor;
    floor.setProcessEnvironment(environment);
    floor.setProcessChannelMode(QProcess::MergedChannels);
    QByteArray floorLog;
    QObject::connect(&floor, &QProcess::readyRead, [&] { floorLog += floor.readAll(); });
    floor.start(QStringLiteral(WAVEFORM_FLOOR), {});
    floor.waitForStarted();
    runFor(3000);
    const ThreadUse floorUse = measure(floor.processId(), nullptr, &floorLog, &floorFrames);
    floor.kill();
    floor.waitForFinished();

    QProcess mic;
    QProcess meeting;
    const QStringList format{"--rate=16000", "--channels=1", "--format=s16le", "--file-format=wav",
                             "--latency-msec=100"};
    mic.start("parecord", QStringList{"--device=micA"} + format + QStringList{home.filePath("mic.wav")});
    meeting.start("parecord", QStringList{"--device=speakers.monitor"} + format +
                                  QStringList{home.filePath("system.wav")});
    mic.waitForStarted();
    meeting.waitForStarted();
    const double micBefore = childSeconds(mic.processId()), meetingBefore = childSeconds(meeting.processId());
    runFor(seconds * 1000);
    const double parecord = childSeconds(mic.processId()) - micBefore + childSeconds(meeting.processId()) - meetingBefore;
    mic.terminate();
    meeting.terminate();
    mic.waitForFinished();
    meeting.waitForFinished();

    app.terminate();
    if (!app.waitForFinished(20000)) app.kill();
    windowManager.terminate();
    windowManager.waitForFinished(3000);

    const char* renderer = opengl ? "OpenGL" : "software";
    std::printf("veskara recording %d s (%s renderer%s), CPU of the whole process:\n", seconds, renderer,
                managed ? ", openbox" : "");
    std::printf("  window on the live page: %.3f s, %.1f wake-ups/s, %.1f frames/s; waveform_floor %.3f s, "
                "%.1f wake-ups/s, %.1f frames/s; ratio %.2f (aim: at most 2)\n",
                visible.seconds, double(visible.switches) / seconds, visibleFrames, floorUse.seconds,
                double(floorUse.switches) / seconds, floorFrames,
                floorUse.seconds > 0 ? visible.seconds / floorUse.seconds : 0.0);
    printThreads(visibleThreads);
    // Minimised, the floating capsule is on screen and its waveform is drawn: beside the floor
    // that draws the same, too.
    std::printf("  window minimised (the capsule shows): %.3f s, %.1f wake-ups/s, %.1f frames/s; two parecord "
                "%.3f s, ratio %.2f (aim: at most 3); beside waveform_floor %.2f\n",
                hidden.seconds, double(hidden.switches) / seconds, hiddenFrames, parecord,
                parecord > 0 ? hidden.seconds / parecord : 0.0,
                floorUse.seconds > 0 ? hidden.seconds / floorUse.seconds : 0.0);
    printThreads(hiddenThreads);
    return 0;
}

int controllerRun(int seconds, const QCoreApplication& application, const QTemporaryDir& top);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const int seconds = argc > 1 && QString(argv[1]).toInt() > 0 ? QString(argv[1]).toInt() : 60;
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("runtime");
    const QString socket = dir.filePath("runtime/native");
    qputenv("PULSE_SERVER", ("unix:" + socket).toUtf8());
    qputenv("PULSE_RUNTIME_PATH", dir.filePath("runtime").toUtf8());
    qputenv("HOME", dir.path().toUtf8());

    QProcess server;
    server.setProcessChannelMode(QProcess::MergedChannels);
    server.start("pulseaudio",
                 {"-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no", "--disable-shm=yes",
                  "--realtime=no", "--high-priority=no", "--log-target=stderr", "--log-level=info",
                  "--load=module-native-protocol-unix auth-anonymous=1 socket=" + socket,
                  "--load=module-null-sink sink_name=speakers rate=48000",
                  "--load=module-null-sink sink_name=micA-feed rate=48000",
                  "--load=module-remap-source source_name=micA master=micA-feed.monitor"});
    QByteArray log;
    QDeadlineTimer up(15000);
    while (!log.contains("Daemon startup complete")) {
        if (up.hasExpired() || !server.waitForReadyRead(200)) {
            if (up.hasExpired() || server.state() == QProcess::NotRunning) {
                std::fprintf(stderr, "pulseaudio did not come up\n%s\n", log.constData());
                return 1;
            }
        }
        log += server.readAll();
    }
    QObject::connect(&server, &QProcess::readyRead, [&] { server.readAll(); });
    QProcess::execute("pactl", {"set-default-source", "micA"});
    QProcess::execute("pactl", {"set-default-sink", "speakers"});
    std::vector<Sound::Kind> sounds{Sound::Kind::speech, Sound::Kind::tone};
    if (application.arguments().contains("--tone")) sounds = {Sound::Kind::tone};
    if (application.arguments().contains("--speech")) sounds = {Sound::Kind::speech};
    int result = 0;
    for (const Sound::Kind kind : sounds) {
        Sound sound(kind, dir.path());
        runFor(1000);
        std::printf("=== %s\n", sound.name());
        std::fflush(stdout);
        result = application.arguments().contains("--app")
                     ? appRun(seconds, application.arguments().contains("--opengl"), dir.filePath("runtime"))
                     : controllerRun(seconds, application, dir);
        std::fflush(stdout);
        if (result != 0) break;
    }
    server.kill();
    server.waitForFinished();
    return result;
}

namespace {

// The recording through the controller in this process, beside two parecord.
int controllerRun(int seconds, const QCoreApplication& application, const QTemporaryDir& top) {
    QTemporaryDir dir(top.filePath("run-XXXXXX"));

    auto keychain = std::make_shared<storage::Keychain>(std::make_shared<MemoryKeychain>());
    auto database = storage::AppDatabase::open(dir.filePath("veskara.sqlite"));
    app::MirrorWriter mirror(database, storage::MarkdownMirror(dir.filePath("Mirror")));
    auto defaults = std::make_shared<QSettings>(dir.filePath("veskara.conf"), QSettings::IniFormat);
    defaults->setValue("recordingConsentConfirmed", true);
    storage::APIKeys keys(QString(storage::KeltoIDs::veskara), QString(storage::APIKeys::sharedService),
                          keychain);
    // "--no-live": the same recording without live engines, to see what the transcript costs.
    const bool live = !application.arguments().contains("--no-live");
    if (live) keys.set("bench-key", "soniox", false);
    keltoui::ZenthState zenth(keltoui::ZenthState::Parts{
        storage::KeychainStore(QString(storage::KeltoIDs::shared), keychain), nullptr, defaults, nullptr,
        QUrl("http://127.0.0.1:9"), nullptr, [](const QUrl&) { return false; }});
    app::TranscriptionSettings::Engines engines;
    engines.soniox = [](TrackKind track, const QString&, bool, const QStringList&,
                        const QStringList&) -> std::unique_ptr<livetranscription::LiveTranscriber> {
        return std::make_unique<EverySecond>(track);
    };
    app::TranscriptionSettings settings(keys, defaults, defaults, zenth, engines);
    app::RecorderController::Environment environment;
    environment.defaults = defaults;
    environment.mirrorRoot = dir.filePath("Mirror");
    app::RecorderController recorder(audiocapture::RecordingStore(dir.filePath("Recordings")), database,
                                     mirror, settings, environment);
    runFor(500);

    QProcess mic;
    QProcess meeting;
    // The same format and the same 100 ms reads as the recorder's capture.
    const QStringList format{"--rate=16000", "--channels=1", "--format=s16le", "--file-format=wav",
                             "--latency-msec=100"};
    mic.start("parecord", QStringList{"--device=micA"} + format + QStringList{dir.filePath("mic.wav")});
    meeting.start("parecord", QStringList{"--device=speakers.monitor"} + format +
                                  QStringList{dir.filePath("system.wav")});
    if (!mic.waitForStarted() || !meeting.waitForStarted()) {
        std::fprintf(stderr, "parecord does not start\n");
        return 1;
    }
    const double ownBefore = processSeconds();
    const auto threadsBefore = threadUse(QStringLiteral("self"));
    recorder.toggle();
    runFor(30000, [&] { return recorder.phaseKind() == app::RecorderController::PhaseKind::recording; });
    runFor(seconds * 1000);
    bool stopped = false;
    recorder.stop([&] { stopped = true; });
    runFor(30000, [&] { return stopped; });
    const double own = processSeconds() - ownBefore;
    const auto threadsAfter = threadUse(QStringLiteral("self"));
    const double parecord = childSeconds(mic.processId()) + childSeconds(meeting.processId());
    qint64 parecordSwitches = 0;
    for (const QProcess* p : {&mic, &meeting})
        for (const auto& [name, use] : threadUse(QString::number(p->processId())))
            parecordSwitches += use.switches;
    mic.terminate();
    meeting.terminate();
    mic.waitForFinished();
    meeting.waitForFinished();

    const auto id = recorder.lastFinishedMeetingID().value_or(QUuid());
    const auto document = database->meetingDocument(id);
    std::printf("recording of %d s: %lld segments stored, tracks %lld ms and %lld ms\n", seconds,
                document ? qint64(document->lines.size()) : 0,
                document && document->tracks.size() > 0 ? document->tracks[0].durationMs.value_or(0) : 0,
                document && document->tracks.size() > 1 ? document->tracks[1].durationMs.value_or(0) : 0);
    std::printf("controller CPU %.3f s, two parecord CPU %.3f s, ratio %.2f (aim: at most 1.5)\n", own,
                parecord, parecord > 0 ? own / parecord : 0.0);
    for (const auto& [name, after] : threadsAfter) {
        const auto before = threadsBefore.find(name);
        const double cpu = after.seconds - (before == threadsBefore.end() ? 0 : before->second.seconds);
        const qint64 switches = after.switches - (before == threadsBefore.end() ? 0 : before->second.switches);
        if (cpu <= 0 && switches < seconds) continue;
        std::printf("  thread %-16s CPU %.3f s, %.1f wake-ups/s\n", name.toUtf8().constData(), cpu,
                    double(switches) / seconds);
    }
    std::printf("  two parecord: %.1f wake-ups/s\n", double(parecordSwitches) / seconds);
    return 0;
}

} // namespace
