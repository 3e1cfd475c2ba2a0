/*
 * Keeps a borrowed clock pointer; lookups use the system clock while it is null.
 */
#include "UiClock.h"

#include "Support/Clock.h"

namespace keltoui {

namespace {
support::Clock* current = nullptr;
}

support::Clock& uiClock() {
    return current ? *current : support::Clock::system();
}

void setUiClock(support::Clock* clock) {
    current = clock;
}

} // namespace keltoui
