#pragma once

#include "TestSupport.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// Real sound components for the capture tests: a private PulseAudio server per fixture and the
// independent tools (ffprobe/ffmpeg, sox, pactl) that make and read audio files.
namespace audiotest {

// The first program of `programs` that is not installed, or empty.
QString missing(const QStringList& programs);

// A PulseAudio server of our own on a private socket, with the modules given (each a "name args"
// line, as for --load). While it exists, this process's PULSE_SERVER, PULSE_RUNTIME_PATH and HOME
// point into its private folder, so nothing here reaches the user's own sound server.
class PulseServer {
public:
    PulseServer();
    ~PulseServer();
    PulseServer(const PulseServer&) = delete;
    PulseServer& operator=(const PulseServer&) = delete;

    bool start(const QStringList& modules, QString* error);
    // Ends the server at once, as a crash would.
    void kill();
    // Starts it again with the same modules on the same socket.
    bool restart(QString* error);

    // pactl against this server; returns its output (fails the test on error).
    QString pactl(const QStringList& arguments);
    // Loads one module given as a "name args" line, as for start().
    void loadModule(const QString& module);

private:
    testsupport::TempDir dir_;
    std::unique_ptr<QProcess> process_;
    QStringList modules_;
    QByteArray savedHome_;
    QByteArray savedServer_;
    QByteArray savedRuntime_;
};

// A disk of a few megabytes of its own (a tmpfs, which needs root): what a full disk does to a
// recording, shown by the kernel and not by a stand-in. fill() takes all its space, free() gives it
// back.
class SmallDisk {
public:
    explicit SmallDisk(int megabytes = 8);
    ~SmallDisk(); // unmounts
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    QString file(const QString& name) const { return dir_.file(name); }
    void fill();
    void free();

private:
    testsupport::TempDir dir_;
    bool mounted_ = false;
};

// An ext4 file system of its own on a loop device (which needs root, losetup and mkfs.ext4), to
// show what a power cut leaves of a recording: cutPower() shuts the file system down at once
// without writing its journal (what the kernel holds for it is dropped, as when the power goes),
// then unmounts, checks and mounts it again. Files must be closed before the unmount.
class LoopDisk {
public:
    explicit LoopDisk(int megabytes = 64);
    ~LoopDisk(); // unmounts
    LoopDisk(const LoopDisk&) = delete;
    LoopDisk& operator=(const LoopDisk&) = delete;

    bool mounted() const { return mounted_; }
    QString file(const QString& name) const { return mountPoint_ + QLatin1Char('/') + name; }
    // Stops the file system taking anything from now on, as a power cut would.
    void cutPower();
    // After cutPower(): unmounts, repairs with e2fsck and mounts again; false when it cannot.
    bool remount(QString* error);

private:
    testsupport::TempDir dir_;
    QString image_;
    QString mountPoint_;
    bool mounted_ = false;
};

// The modules ("name args" lines) of a microphone `name` that hears a steady tone at `frequency`,
// delivered in real time: the tone plays into a null sink of its own, "<name>-feed", whose clock
// paces it, and that sink's monitor is remapped into an ordinary source, so it counts as a
// microphone. The last line is the source alone, to bring the microphone back after it was
// unloaded. (module-sine-source would be simpler, but it hands out two seconds at once ahead of
// time, so recorded lengths and drift would measure it, not the recorder.) List these after the
// meeting's output: among equal null sinks the first loaded stays the default output.
QStringList realTimeMicrophone(const QString& name, int frequency);

// What ffprobe says about the first audio stream of a file.
struct Probe {
    QString codec;
    int sampleRate = 0;
    int channels = 0;
    double duration = 0.0;
};
std::optional<Probe> probe(const QString& path);

// The file decoded by ffmpeg to 16-bit mono samples at its own rate.
std::vector<std::int16_t> decode(const QString& path);

// Signal power at `frequency` (Goertzel), relative to the whole signal's power (0..1).
double toneShare(const std::vector<std::int16_t>& samples, double frequency, int rate = 16000);
// RMS in dB relative to full scale.
double rmsDB(const std::vector<std::int16_t>& samples);

} // namespace audiotest
