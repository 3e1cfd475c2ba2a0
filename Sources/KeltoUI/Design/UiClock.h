#pragma once

namespace support {
class Clock;
}

namespace keltoui {

// The clock that view helpers created from QML wait on: the system clock, or a test's clock.
support::Clock& uiClock();
// Main thread, before the helpers that should use it are created; null restores the system clock.
void setUiClock(support::Clock* clock);

} // namespace keltoui
