#pragma once

#include "App/Sources/Calendar/CalendarLinks.h"
#include "App/Sources/Calendar/DesktopCalendars.h"
#include "App/Sources/Calendar/MicrosoftCalendar.h"
#include "CalendarSources/CalendarEvent.h"
#include "CalendarSources/MeetingWindowTitle.h"

#include <QDateTime>
#include <QObject>
#include <QSettings>
#include <functional>
#include <memory>
#include <optional>

namespace app {

using CalendarEvent = calendarsources::CalendarEvent;
using CallHint = calendarsources::CallHint;

// The application's one door to calendars: the two switches "calendarEnabled" and
// "calendarWindowTitles", the ICS links, and the answers the recorder, the file import and the
// briefing ask for. Sources are asked one after the other (desktop calendars, ICS links, Microsoft
// 365); a source
// that fails contributes nothing. Main thread; answers come later on the event loop.
class CalendarLookup : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isEnabled READ isEnabled WRITE setEnabled NOTIFY enabledChanged)
    Q_PROPERTY(bool readsWindowTitles READ readsWindowTitles WRITE setReadsWindowTitles NOTIFY readsWindowTitlesChanged)
    Q_PROPERTY(bool windowTitlesReadable READ windowTitlesReadable CONSTANT)
    Q_PROPERTY(app::CalendarLinks* links READ links CONSTANT)
    Q_PROPERTY(app::MicrosoftCalendar* microsoft READ microsoft CONSTANT)
    Q_PROPERTY(bool desktopCalendarsReachable READ desktopCalendarsReachable NOTIFY desktopCalendarsReachableChanged)
    Q_PROPERTY(QString accountSettingsTitle READ accountSettingsTitle CONSTANT)

public:
    using EventsDone = std::function<void(QList<CalendarEvent>)>;
    using EventSource = std::function<void(const QDateTime& from, const QDateTime& to, EventsDone done)>;

    // Where the desktop adds calendar accounts: the button's text, and how it opens.
    struct AccountSettings {
        QString title;
        std::function<bool()> open;
    };

    struct Services {
        std::shared_ptr<QSettings> defaults;
        // The ICS links; owned by the lookup.
        std::unique_ptr<CalendarLinks> links;
        // The Microsoft 365 connection; owned by the lookup. None: no events from there.
        std::unique_ptr<MicrosoftCalendar> microsoft;
        // The desktop's calendars; none: `desktop`'s, or no events from there.
        EventSource desktopEvents;
        // Evolution Data Server's calendars; owned by the lookup.
        std::unique_ptr<DesktopCalendars> desktop;
        // The windows of running meeting applications; none: the X server's (MeetingWindows).
        std::function<QList<calendarsources::MeetingWindow>()> windows;
        // Whether window titles can be read in this session.
        std::function<bool()> windowsReadable;
        // None: the installed one (desktopAccountSettings()).
        std::optional<AccountSettings> accountSettings;
    };

    // GNOME's online accounts, else Evolution's calendars; an empty title when neither is installed.
    static AccountSettings desktopAccountSettings();

    static constexpr qint64 lookBackSeconds = 21600;
    static constexpr qint64 lookAheadSeconds = 900;
    static constexpr qint64 upcomingLookBackSeconds = 600;
    // The longest event title, invitee name or address and window title handed on, in characters.
    static constexpr qsizetype maxTextLength = 200;
    // The most invitees of one event handed on, the first ones; they become the meeting's people.
    static constexpr qsizetype maxInvitees = 1000;

    explicit CalendarLookup(Services services, QObject* parent = nullptr);
    ~CalendarLookup() override;

    bool isEnabled() const;
    void setEnabled(bool on);
    bool readsWindowTitles() const;
    void setReadsWindowTitles(bool on);
    bool windowTitlesReadable() const;
    CalendarLinks* links() const { return links_.get(); }
    MicrosoftCalendar* microsoft() const { return microsoft_.get(); }
    // Whether the desktop's calendar store answered the last check.
    bool desktopCalendarsReachable() const { return desktopReachable_; }
    // Checks again whether the desktop's calendar store answers (the settings do when shown).
    Q_INVOKABLE void refreshDesktopStatus();
    // The button that opens the desktop's account settings; empty: there is none to open.
    QString accountSettingsTitle() const { return accountSettings_.title; }
    Q_INVOKABLE void openAccountSettings();

    // Switches the calendar on.
    Q_INVOKABLE void enable();
    // Switches the reading of window titles on.
    Q_INVOKABLE void enableWindowTitles();

    std::optional<CallHint> currentCallHint();
    // The event of a recording that starts at `at`, chosen with the hint's help, or none.
    void event(const QDateTime& at, const std::optional<CallHint>& hint,
               std::function<void(std::optional<CalendarEvent>)> done);
    // The meeting with invitees that begins next within `windowSeconds` of `now` (or began at most
    // ten minutes ago), or none.
    void upcoming(double windowSeconds, const QDateTime& now, std::function<void(std::optional<CalendarEvent>)> done);

    // The earliest event of `events` that is no all-day event, not declined, has invitees and
    // starts within [from, to]; of equal starts the first.
    static std::optional<CalendarEvent> firstUpcoming(const QList<CalendarEvent>& events, const QDateTime& from,
                                                      const QDateTime& to);

signals:
    void enabledChanged();
    void readsWindowTitlesChanged();
    void desktopCalendarsReachableChanged();

private:
    void gather(const QDateTime& from, const QDateTime& to, EventsDone done);

    std::shared_ptr<QSettings> defaults_;
    std::unique_ptr<CalendarLinks> links_;
    std::unique_ptr<MicrosoftCalendar> microsoft_;
    std::unique_ptr<DesktopCalendars> desktop_;
    bool desktopReachable_ = false;
    EventSource desktopEvents_;
    std::function<QList<calendarsources::MeetingWindow>()> windows_;
    std::function<bool()> windowsReadable_;
    AccountSettings accountSettings_;
};

} // namespace app
