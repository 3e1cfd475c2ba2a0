#include "App/Sources/Calendar/DesktopCalendars.h"

#include "App/Sources/Calendar/EvolutionCalendars.h"
#include "Support/ProgramModule.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QPointer>
#include <atomic>
#include <thread>

Q_LOGGING_CATEGORY(lcDesktopCalendars, "veskara.calendar.desktop")

namespace app {

namespace {

// Evolution's libraries, opened with the first lookup; nothing when their module is missing (the
// desktop's calendars then count as not reachable, and the log names the missing file).
EvolutionCalendars* evolution() {
    const support::ProgramModule::Opened opened =
        support::ProgramModule::open(evolutionCalendarsModule, evolutionCalendarsEntry);
    if (!opened.entry) {
        qCWarning(lcDesktopCalendars, "%s", qPrintable(opened.problem));
        return nullptr;
    }
    return reinterpret_cast<EvolutionCalendarsEntry>(opened.entry)();
}

// What a running read shares with the main thread: whoever comes first answers.
struct PendingRead {
    std::atomic<bool> answered{false};
    std::shared_ptr<EvolutionCalendars::Cancellation> cancellation;
};

} // namespace

DesktopCalendars::DesktopCalendars(support::Clock& clock, std::chrono::milliseconds timeout, QObject* parent)
    : QObject(parent), clock_(clock), timeout_(timeout) {}

DesktopCalendars::~DesktopCalendars() = default;

bool DesktopCalendars::reachable() {
    EvolutionCalendars* calendars = evolution();
    return calendars && calendars->reachable();
}

void DesktopCalendars::events(const QDateTime& from, const QDateTime& to, EventsDone done) {
    auto pending = std::make_shared<PendingRead>();
    QPointer<DesktopCalendars> self(this);
    auto answer = std::make_shared<EventsDone>(std::move(done));
    std::shared_ptr<support::TimerHandle> limit = clock_.schedule(timeout_, this, [pending, answer] {
        if (pending->answered.exchange(true))
            return;
        // The worker may not have opened the module yet; then it finds the read answered.
        if (auto cancellation = std::atomic_load(&pending->cancellation))
            cancellation->cancel();
        (*answer)({});
    });
    std::thread([self, pending, answer, limit, from, to]() mutable {
        QList<calendarsources::CalendarEvent> events;
        if (EvolutionCalendars* calendars = evolution()) {
            std::atomic_store(&pending->cancellation, calendars->cancellation());
            if (!pending->answered.load())
                events = calendars->events(from, to, *pending->cancellation);
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, pending, answer, limit, events = std::move(events)]() mutable {
                if (!self)
                    return;
                limit.reset();
                if (!pending->answered.exchange(true))
                    (*answer)(std::move(events));
            },
            Qt::QueuedConnection);
    }).detach();
}

void DesktopCalendars::probe(std::function<void(bool)> done) {
    QPointer<DesktopCalendars> self(this);
    std::thread([self, done]() {
        const bool found = reachable();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, done, found] {
                if (self)
                    done(found);
            },
            Qt::QueuedConnection);
    }).detach();
}

} // namespace app
