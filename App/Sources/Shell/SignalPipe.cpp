#include "App/Sources/Shell/SignalPipe.h"

#include <QList>
#include <QLoggingCategory>
#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace app {

namespace {

Q_LOGGING_CATEGORY(lcSignals, "veskara.app")

constexpr int handled[] = {SIGTERM, SIGINT};
std::atomic<int> writeEnd{-1};
// The signal the event loop has not taken yet; 0 when none waits.
std::atomic<int> waiting{0};
// A GUI thread that is stuck (a view building for minutes) never reads the pipe: after this many
// seconds the signal takes its default action after all, as it would without the pipe.
constexpr unsigned graceSeconds = 8;

void onAlarm(int) {
    const int number = waiting.load();
    if (number == 0) return;
    ::signal(number, SIG_DFL);
    ::raise(number);
}

void onSignal(int number) {
    const int saved = errno;
    const int fd = writeEnd.load();
    const unsigned char byte = static_cast<unsigned char>(number);
    // A full pipe already holds a wake-up; dropping this byte loses nothing.
    if (fd >= 0) {
        int none = 0;
        if (waiting.compare_exchange_strong(none, number)) ::alarm(graceSeconds);
        const ssize_t written = ::write(fd, &byte, 1);
        (void)written;
    }
    errno = saved;
}

} // namespace

SignalPipe::SignalPipe(QObject* parent) : QObject(parent) {
    if (writeEnd.load() >= 0) {
        qCWarning(lcSignals, "signal pipe: one is installed already");
        return;
    }
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        qCWarning(lcSignals, "signal pipe: no pipe (%s)", std::strerror(errno));
        return;
    }
    readFd_ = fds[0];
    writeEnd.store(fds[1]);
    notifier_ = new QSocketNotifier(readFd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &SignalPipe::drain);
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : handled)
        ::sigaction(number, &action, nullptr);
    struct sigaction alarmAction = {};
    alarmAction.sa_handler = onAlarm;
    sigemptyset(&alarmAction.sa_mask);
    ::sigaction(SIGALRM, &alarmAction, nullptr);
}

SignalPipe::~SignalPipe() {
    if (readFd_ < 0) return;
    // The handler stays and does nothing from now on: the pipe goes when the process is ending
    // orderly, and a second SIGTERM arriving then must not kill it midway.
    ::close(writeEnd.exchange(-1));
    ::close(readFd_);
    if (waiting.exchange(0) != 0) ::alarm(0);
}

void SignalPipe::drain() {
    unsigned char bytes[64];
    ssize_t count;
    QList<unsigned char> numbers;
    while ((count = ::read(readFd_, bytes, sizeof bytes)) > 0)
        numbers.append(QList<unsigned char>(bytes, bytes + count));
    // The event loop runs: the orderly quit takes over from the grace alarm. A signal after the
    // read above has left its byte in the pipe and comes here again.
    if (waiting.exchange(0) != 0) ::alarm(0);
    for (const unsigned char number : numbers)
        emit received(number);
}

} // namespace app
