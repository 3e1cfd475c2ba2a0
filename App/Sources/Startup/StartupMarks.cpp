#include "StartupMarks.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace app::StartupMarks {

void mark(const char* step) {
    static const bool reporting = std::getenv("VESKARA_REPORT_FIRST_FRAME") != nullptr;
    if (!reporting) return;
    // The benchmark's clock, not the application's: the marks measure, they decide nothing.
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::fprintf(stderr, "mark %s %lld\n", step, (long long)now.tv_sec * 1000000000LL + now.tv_nsec);
    std::fflush(stderr);
}

} // namespace app::StartupMarks
