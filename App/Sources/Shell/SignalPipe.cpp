#include "App/Sources/Shell/SignalPipe.h"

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

void onSignal(int number) {
    const int saved = errno;
    const int fd = writeEnd.load();
    const unsigned char byte = static_cast<unsigned char>(number);
    // A full pipe already holds a wake-up; dropping this byte loses nothing.
    if (fd >= 0) {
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
}

SignalPipe::~SignalPipe() {
    if (readFd_ < 0) return;
    // The handler stays and does nothing from now on: the pipe goes when the process is ending
    // orderly, and a second SIGTERM arriving then must not kill it midway.
    ::close(writeEnd.exchange(-1));
    ::close(readFd_);
}

void SignalPipe::drain() {
    unsigned char bytes[64];
    ssize_t count;
    while ((count = ::read(readFd_, bytes, sizeof bytes)) > 0)
        for (ssize_t i = 0; i < count; ++i)
            emit received(bytes[i]);
}

} // namespace app
