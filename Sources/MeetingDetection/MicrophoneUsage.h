#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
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
    using Answer = std::optional<QSet<QString>>;
    virtual ~MicrophoneUsage() = default;
    // The bundle identifiers of the applications recording now, without the process `excludingPID`;
    // none when the sound server could not be asked (not running, restarting, no answer in time):
    // that is not "nobody records". Waits for the answer.
    virtual Answer inputUsers(qint64 excludingPID) = 0;
    // The same answer without waiting: `done` runs once on the thread of `context`, unless
    // `context` is gone by then. This one runs `done` before it returns; a sound server's own
    // version returns at once and answers later.
    virtual void ask(qint64 excludingPID, QObject* context, std::function<void(Answer)> done) {
        Q_UNUSED(context);
        done(inputUsers(excludingPID));
    }
};

// Asks the PulseAudio server (or PipeWire's) through one long-lived introspection connection, made
// again when it fails. A query waits at most `timeoutMs`, including the connection. `ask` leaves
// the waiting and the reading of the streams' processes to the connection's own thread and hands
// the answer to the event loop of the thread that made this object.
class PulseMicrophoneUsage : public MicrophoneUsage {
public:
    explicit PulseMicrophoneUsage(int timeoutMs = 500);
    ~PulseMicrophoneUsage() override;
    PulseMicrophoneUsage(const PulseMicrophoneUsage&) = delete;
    PulseMicrophoneUsage& operator=(const PulseMicrophoneUsage&) = delete;

    Answer inputUsers(qint64 excludingPID) override;
    void ask(qint64 excludingPID, QObject* context, std::function<void(Answer)> done) override;
    // The raw query: the streams and the non-monitor sources, or none.
    std::optional<std::pair<QList<InputStream>, QSet<quint32>>> query();

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace meetingdetection
