#pragma once

#include "CalendarSources/CalendarEvent.h"
#include "Support/Clock.h"

#include <QDateTime>
#include <QObject>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace app {

// The desktop's calendars through Evolution Data Server (the store GNOME's online accounts and
// calendar applications share): every enabled calendar's occurrences in a period, read on a
// worker thread and given up after the time-out. A calendar's occurrences are kept for the period
// and a day on either side until its revision changes. A session without the registry has none.
class DesktopCalendars : public QObject {
    Q_OBJECT
public:
    using EventsDone = std::function<void(QList<calendarsources::CalendarEvent>)>;

    static constexpr std::chrono::milliseconds defaultTimeout{5'000};

    explicit DesktopCalendars(support::Clock& clock, std::chrono::milliseconds timeout = defaultTimeout,
                              QObject* parent = nullptr);
    ~DesktopCalendars() override;

    // The occurrences of [from, to); `done` runs once on this object's thread, with what was read
    // in time (nothing after the time-out).
    void events(const QDateTime& from, const QDateTime& to, EventsDone done);
    // Whether the registry answers in this session; `done` runs on this object's thread.
    void probe(std::function<void(bool)> done);

    static bool reachable();

private:
    support::Clock& clock_;
    std::chrono::milliseconds timeout_;
};

} // namespace app
