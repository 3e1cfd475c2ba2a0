#pragma once

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>

namespace meetingdetection {

// One recording stream of the sound server (a PulseAudio source output), as its properties read.
struct InputStream {
    quint32 source = 0xffffffffu; // index of the source it records from
    bool corked = false;
    QByteArray pipewirePid;       // "pipewire.sec.pid": the pid the server saw on the socket
    QByteArray processId;         // "application.process.id": the pid the client says it has
    QByteArray processBinary;     // "application.process.binary"
};

// The bundle identifiers of the processes behind `streams` that record from a real input: uncorked
// streams on a source of `microphones` (the non-monitor sources), except those of `excludingPID`.
// A stream's process is its server-seen pid where given, else the pid it names; its identity is its
// Flatpak id, else its executable, else the binary it names, through the identity table.
QSet<QString> inputUsersOf(const QList<InputStream>& streams, const QSet<quint32>& microphones, qint64 excludingPID,
                           const QString& procRoot = QStringLiteral("/proc"));

// Which applications record from the microphone right now.
class MicrophoneUsage {
public:
    virtual ~MicrophoneUsage() = default;
    // The bundle identifiers of the applications recording now, without the process `excludingPID`;
    // none when the sound server could not be asked (not running, restarting, no answer in time):
    // that is not "nobody records".
    virtual std::optional<QSet<QString>> inputUsers(qint64 excludingPID) = 0;
};

// Asks the PulseAudio server (or PipeWire's) through one long-lived introspection connection, made
// again when it fails. A query waits at most `timeoutMs`, including the connection.
class PulseMicrophoneUsage : public MicrophoneUsage {
public:
    explicit PulseMicrophoneUsage(int timeoutMs = 500);
    ~PulseMicrophoneUsage() override;
    PulseMicrophoneUsage(const PulseMicrophoneUsage&) = delete;
    PulseMicrophoneUsage& operator=(const PulseMicrophoneUsage&) = delete;

    std::optional<QSet<QString>> inputUsers(qint64 excludingPID) override;
    // The raw query: the streams and the non-monitor sources, or none.
    std::optional<std::pair<QList<InputStream>, QSet<quint32>>> query();

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace meetingdetection
