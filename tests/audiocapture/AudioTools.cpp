/*
 * Gives the capture tests real sound servers, real disks that fill up or lose power, and
 * measurements of the audio that results. PulseServer redirects three environment variables for
 * the whole process, so its pactl calls and other child processes find the private server through
 * them until the destructor puts the old values back. decode() turns a file into samples, and
 * toneShare() and rmsDB() reduce those samples to numbers a test can compare. The two disk classes
 * report a failed setup only through mounted(), so a test asks that before it uses them. On a
 * LoopDisk, cutPower() comes first and remount() after it, once the files are closed.
 */
#include "AudioTools.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <numbers>
#include <QFile>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace audiotest {

QString missing(const QStringList& programs) {
    for (const QString& program : programs)
        if (QStandardPaths::findExecutable(program).isEmpty()) return program;
    return {};
}

// The old values are read in the initialiser list, before the body overwrites them.
PulseServer::PulseServer()
    : savedHome_(qgetenv("HOME")), savedServer_(qgetenv("PULSE_SERVER")),
      savedRuntime_(qgetenv("PULSE_RUNTIME_PATH")) {
    QDir(dir_.path()).mkpath(QStringLiteral("home"));
    QDir(dir_.path()).mkpath(QStringLiteral("runtime"));
    qputenv("HOME", dir_.file(QStringLiteral("home")).toUtf8());
    qputenv("PULSE_RUNTIME_PATH", dir_.file(QStringLiteral("runtime")).toUtf8());
    qputenv("PULSE_SERVER", ("unix:" + dir_.file(QStringLiteral("runtime/native"))).toUtf8());
}

PulseServer::~PulseServer() {
    kill();
    const auto restore = [](const char* name, const QByteArray& value) {
        // A null value marks a variable that was not set; it is removed again instead of being
        // left behind as an empty string.
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    };
    restore("HOME", savedHome_);
    restore("PULSE_SERVER", savedServer_);
    restore("PULSE_RUNTIME_PATH", savedRuntime_);
}

bool PulseServer::start(const QStringList& modules, QString* error) {
    // Kept before anything can fail, so restart() can repeat the same list even after a failed
    // start.
    modules_ = modules;
    // -n skips the default configuration, so only the modules named here are loaded. Without
    // daemonizing, the server stays the direct child that kill() ends, and the idle time of -1
    // keeps it up with no client connected. The log goes to stderr because the loop below looks
    // there for the startup message.
    QStringList arguments{QStringLiteral("-n"),
                          QStringLiteral("--daemonize=no"),
                          QStringLiteral("--exit-idle-time=-1"),
                          QStringLiteral("--use-pid-file=no"),
                          QStringLiteral("--disable-shm=yes"),
                          QStringLiteral("--realtime=no"),
                          QStringLiteral("--high-priority=no"),
                          QStringLiteral("--log-target=stderr"),
                          QStringLiteral("--log-level=info"),
                          QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1 socket=") +
                              dir_.file(QStringLiteral("runtime/native"))};
    // List order is load order: a sink has to come before the modules that refer to it.
    for (const QString& module : modules)
        arguments << QStringLiteral("--load=") + module;
    process_ = std::make_unique<QProcess>();
    process_->setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    process_->start(QStringLiteral("pulseaudio"), arguments);
    if (!process_->waitForStarted(5000)) {
        *error = QStringLiteral("pulseaudio does not start");
        return false;
    }
    // The server says when it is ready; nothing else is waited for.
    QByteArray log;
    // One deadline covers the whole startup, however many log lines arrive.
    QDeadlineTimer deadline(15000);
    while (!log.contains("Daemon startup complete")) {
        if (process_->state() == QProcess::NotRunning || deadline.hasExpired()) {
            *error = QStringLiteral("pulseaudio did not come up: ") + QString::fromUtf8(log);
            return false;
        }
        // The short wait also moves the pipe data and notices an exit without an event loop, so
        // both end conditions are looked at again after about 100 ms at most.
        process_->waitForReadyRead(100);
        log += process_->readAllStandardError();
    }
    // Later log lines are dropped as they come, so the pipe never fills.
    QProcess* process = process_.get();
    // The process is its own context object, so the connection disappears with it when a later
    // start() replaces it.
    QObject::connect(process, &QProcess::readyReadStandardError, process,
                     [process] { process->readAllStandardError(); });
    return true;
}

// Does nothing when no server runs, so the destructor and restart() can call it freely. Waiting
// for the end lets a restart reuse the socket path without the old process still there.
void PulseServer::kill() {
    if (!process_ || process_->state() == QProcess::NotRunning) return;
    process_->kill();
    process_->waitForFinished(5000);
}

bool PulseServer::restart(QString* error) {
    kill();
    return start(modules_, error);
}

// The arguments name no server; the address comes from the PULSE_SERVER set in the constructor.
QString PulseServer::pactl(const QStringList& arguments) {
    return QString::fromUtf8(testsupport::run(QStringLiteral("pactl"), arguments).out).trimmed();
}

// start() passes such a line whole, while here it is cut at spaces into separate pactl arguments;
// repeated spaces give no empty ones.
void PulseServer::loadModule(const QString& module) {
    pactl(QStringList{QStringLiteral("load-module")} + module.split(u' ', Qt::SkipEmptyParts));
}

QStringList realTimeMicrophone(const QString& name, int frequency) {
    const QString feed = name + QStringLiteral("-feed");
    // For the name "mic" the sink is "mic-feed" and the source "mic" reads "mic-feed.monitor". The
    // sink comes first because both other modules refer to it.
    return {QStringLiteral("module-null-sink sink_name=%1 rate=48000").arg(feed),
            QStringLiteral("module-sine sink=%1 frequency=%2").arg(feed).arg(frequency),
            QStringLiteral("module-remap-source source_name=%1 master=%2.monitor "
                           "source_properties=device.description=%1")
                .arg(name, feed)};
}

std::optional<Probe> probe(const QString& path) {
    const auto result = testsupport::run(
        QStringLiteral("ffprobe"), {"-v", "error", "-select_streams", "a:0", "-show_entries",
                                    "stream=codec_name,sample_rate,channels,duration", "-of", "json", path});
    const QJsonArray streams = QJsonDocument::fromJson(result.out).object().value("streams").toArray();
    // Output that is not valid JSON also ends here, as it parses to an empty array.
    if (result.exitCode != 0 || streams.isEmpty()) return std::nullopt;
    const QJsonObject stream = streams.first().toObject();
    // ffprobe writes sample_rate and duration as JSON strings but channels as a number, hence the
    // different conversions. A missing duration becomes 0.
    return Probe{stream.value("codec_name").toString(), stream.value("sample_rate").toString().toInt(),
                 stream.value("channels").toInt(), stream.value("duration").toString().toDouble()};
}

std::vector<std::int16_t> decode(const QString& path) {
    const auto result = testsupport::run(QStringLiteral("ffmpeg"),
                                         {"-v", "error", "-i", path, "-f", "s16le", "-ac", "1", "-"});
    // Two bytes make a sample, so an odd last byte is dropped: 5 bytes give 2 samples. The copy
    // takes the s16le bytes as they are, which fits a little-endian host.
    std::vector<std::int16_t> samples(static_cast<std::size_t>(result.out.size() / 2));
    std::memcpy(samples.data(), result.out.constData(), samples.size() * 2);
    return samples;
}

// `rate` must be the rate of the samples, and decode() keeps the file's own. Example: 0, 16384, 0,
// -16384 at 4000 Hz and rate 16000 gives coefficient 0, energy 0.5 and power 1, so the share is 1
// / (0.5 · 4 / 2) = 1.
double toneShare(const std::vector<std::int16_t>& samples, double frequency, int rate) {
    if (samples.empty()) return 0.0;
    const double coefficient = 2.0 * std::cos(2.0 * std::numbers::pi * frequency / rate);
    double previous = 0.0, beforePrevious = 0.0, energy = 0.0;
    for (const std::int16_t sample : samples) {
        const double value = sample / 32768.0;
        energy += value * value;
        const double current = value + coefficient * previous - beforePrevious;
        beforePrevious = previous;
        previous = current;
    }
    const double power =
        previous * previous + beforePrevious * beforePrevious - coefficient * previous * beforePrevious;
    // Silence has no tone, and dividing by its energy would give NaN.
    if (energy == 0.0) return 0.0;
    // A pure tone's Goertzel power is energy · N / 2.
    return power / (energy * static_cast<double>(samples.size()) / 2.0);
}

double rmsDB(const std::vector<std::int16_t>& samples) {
    if (samples.empty()) return -160.0;
    double sum = 0.0;
    for (const std::int16_t sample : samples)
        sum += (sample / 32768.0) * (sample / 32768.0);
    // The factor is 10 because the mean is of squares, with no root taken. A constant 16384 has
    // mean 0.25, about -6 dB. The floor of 1e-16 keeps log10 away from zero and gives silence the
    // same -160 as an empty input.
    return 10.0 * std::log10(std::max(sum / static_cast<double>(samples.size()), 1e-16));
}

} // namespace audiotest

namespace audiotest {

SmallDisk::SmallDisk(int megabytes) {
    const QByteArray options = "size=" + QByteArray::number(megabytes) + "m,mode=0700";
    // When the mount fails the folder stays an ordinary one, and fill() would then write to the
    // disk beneath it; check mounted() first.
    mounted_ = ::mount("tmpfs", QFile::encodeName(dir_.path()).constData(), "tmpfs", 0, options.constData()) == 0;
}

SmallDisk::~SmallDisk() {
    // A lazy unmount succeeds even while a file on the disk is still open.
    if (mounted_) ::umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
}

void SmallDisk::fill() {
    const int fd = ::open(QFile::encodeName(file(".filler")).constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    ASSERT_GE(fd, 0);
    // A failed or short write ends the turn for that size, then half the size is tried: 65536,
    // 32768 and so on to 1.
    const std::vector<char> block(64 * 1024, 'x');
    // Down to single bytes, so that nothing is left for anyone.
    for (std::size_t size = block.size(); size > 0; size /= 2)
        while (::write(fd, block.data(), size) == ssize_t(size)) {
        }
    ::close(fd);
}

void SmallDisk::free() {
    ASSERT_TRUE(QFile::remove(file(".filler")));
}

} // namespace audiotest

namespace audiotest {

namespace {
// The ext4 shutdown request: the file system stops at once, its journal not flushed.
constexpr unsigned long shutdownRequest = _IOR('X', 125, std::uint32_t);
constexpr std::uint32_t withoutLogFlush = 2;

// The exit code (-1 when it did not run); a failure here is an answer, not a test failure.
int exitCode(const QString& program, const QStringList& arguments, QByteArray* output = nullptr) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // A program that does not start or overruns two minutes gives -1, and `output` is then left
    // untouched.
    if (!process.waitForStarted() || !process.waitForFinished(120000)) return -1;
    if (output) *output = process.readAll();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

bool mountLoop(const QString& image, const QString& at) {
    return exitCode(QStringLiteral("mount"), {"-o", "loop", image, at}) == 0;
}
} // namespace

LoopDisk::LoopDisk(int megabytes)
    : image_(dir_.file(QStringLiteral("disk.img"))), mountPoint_(dir_.file(QStringLiteral("disk"))) {
    // Each early return leaves mounted_ false, which is how a test learns that the disk cannot be
    // used here.
    if (::geteuid() != 0 || !missing({"mount", "umount", "mkfs.ext4", "e2fsck", "losetup"}).isEmpty()) return;
    QDir(dir_.path()).mkpath(QStringLiteral("disk"));
    QFile image(image_);
    // Widened before multiplying, since 2048 megabytes would already overflow an int. The default
    // 64 gives 67108864 bytes.
    if (!image.open(QIODevice::WriteOnly) || !image.resize(qint64(megabytes) * 1024 * 1024)) return;
    image.close();
    if (exitCode(QStringLiteral("mkfs.ext4"), {"-q", "-F", image_}) != 0) return;
    mounted_ = mountLoop(image_, mountPoint_);
}

LoopDisk::~LoopDisk() {
    if (mounted_) ::umount2(QFile::encodeName(mountPoint_).constData(), MNT_DETACH);
}

void LoopDisk::cutPower() {
    // A descriptor of the mount's root folder is enough for the request to reach the whole file
    // system. It stays mounted afterwards, so mounted_ does not change.
    const int fd = ::open(QFile::encodeName(mountPoint_).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    std::uint32_t flags = withoutLogFlush;
    const int result = ::ioctl(fd, shutdownRequest, &flags);
    ::close(fd);
    ASSERT_EQ(result, 0) << std::strerror(errno);
}

bool LoopDisk::remount(QString* error) {
    // Deliberately not lazy: an open file makes this fail, where a detached file system could
    // still be live while e2fsck rewrites its image. On failure mounted_ stays true and the
    // destructor still detaches it.
    if (::umount(QFile::encodeName(mountPoint_).constData()) != 0) {
        *error = QStringLiteral("umount: ") + QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // From here a failed check leaves nothing for the destructor to unmount.
    mounted_ = false;
    // 0: clean, 1: errors corrected.
    QByteArray log;
    // -f checks even a file system marked clean, and -y answers the repair questions, as nobody is
    // there to do so.
    const int checked = exitCode(QStringLiteral("e2fsck"), {"-f", "-y", image_}, &log);
    if (checked < 0 || checked > 1) {
        *error = QStringLiteral("e2fsck: ") + QString::fromUtf8(log);
        return false;
    }
    mounted_ = mountLoop(image_, mountPoint_);
    if (!mounted_) *error = QStringLiteral("mount failed");
    return mounted_;
}

} // namespace audiotest
