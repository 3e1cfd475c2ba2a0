#pragma once

#include <QThreadPool>
#include <cstdio>
#include <cstdlib>

namespace app {

// The application object's end waits for every job of the shared thread pool. The readers of
// outside files end at once at quit; a job that still does not return must not hold the process.
// Made right after the application object, so that it ends just before it: it waits a moment, then
// ends the process without that job, with the code the event loop returned (set `code`).
class PoolAtExit {
public:
    static constexpr int waitMilliseconds = 1000;

    PoolAtExit() = default;
    PoolAtExit(const PoolAtExit&) = delete;
    PoolAtExit& operator=(const PoolAtExit&) = delete;
    ~PoolAtExit() {
        if (QThreadPool::globalInstance()->waitForDone(waitMilliseconds)) return;
        std::fputs("veskara: ending without the background work still running\n", stderr);
        std::fflush(nullptr);
        std::_Exit(code);
    }

    int code = 0;
};

} // namespace app
