#pragma once

#include "CalendarSources/CalendarEvent.h"

#include <QDateTime>
#include <QList>
#include <memory>

namespace app {

// Evolution Data Server's calendars, in the module "veskara-desktop-calendars" (opened with the
// first lookup, see DesktopCalendars): the registry, a client per calendar and each calendar's
// last expansion are kept between reads, one read at a time. Nothing here throws.
class EvolutionCalendars {
public:
    // Ends a running read soon; cancel() from any thread.
    class Cancellation {
    public:
        virtual ~Cancellation() = default;
        virtual void cancel() = 0;
    };

    virtual ~EvolutionCalendars() = default;

    virtual std::shared_ptr<Cancellation> cancellation() = 0;
    // Whether the registry answers in this session. Blocks; not on the application thread.
    virtual bool reachable() = 0;
    // Every enabled calendar's occurrences that overlap [from, to); what was read when cancelled.
    // Blocks; not on the application thread.
    virtual QList<calendarsources::CalendarEvent> events(const QDateTime& from, const QDateTime& to,
                                                         Cancellation& cancellation) = 0;
};

// The entry point the module exports.
using EvolutionCalendarsEntry = EvolutionCalendars* (*)();
inline constexpr const char* evolutionCalendarsModule = "veskara-desktop-calendars";
inline constexpr const char* evolutionCalendarsEntry = "veskara_evolution_calendars";

} // namespace app
