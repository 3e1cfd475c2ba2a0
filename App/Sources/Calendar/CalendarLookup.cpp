#include "App/Sources/Calendar/CalendarLookup.h"

#include "App/Sources/Calendar/MeetingWindows.h"
#include "CalendarSources/EventChooser.h"
#include "Support/PeerText.h"

#include <QCoreApplication>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>

namespace app {

namespace {

const QString enabledKey = QStringLiteral("calendarEnabled");
const QString windowTitlesKey = QStringLiteral("calendarWindowTitles");

// What calendars and other apps' windows name becomes meeting titles and participants: bounded
// and without direction marks that would show it reordered.
QString shownText(const QString& text) {
    return support::withoutBidiControls(text, CalendarLookup::maxTextLength);
}

CalendarEvent shownEvent(CalendarEvent event) {
    event.title = shownText(event.title);
    if (event.invitees.size() > CalendarLookup::maxInvitees) event.invitees.resize(CalendarLookup::maxInvitees);
    for (CalendarEvent::Invitee& invitee : event.invitees) {
        invitee.name = shownText(invitee.name);
        if (invitee.email) invitee.email = shownText(*invitee.email);
    }
    return event;
}

} // namespace

CalendarLookup::CalendarLookup(Services services, QObject* parent)
    : QObject(parent),
      defaults_(std::move(services.defaults)),
      links_(std::move(services.links)),
      microsoft_(std::move(services.microsoft)),
      desktop_(std::move(services.desktop)),
      desktopEvents_(std::move(services.desktopEvents)),
      windows_(std::move(services.windows)),
      windowsReadable_(std::move(services.windowsReadable)),
      accountSettings_(services.accountSettings ? std::move(*services.accountSettings) : desktopAccountSettings()) {
    if (!desktopEvents_ && desktop_)
        desktopEvents_ = [desktop = desktop_.get()](const QDateTime& from, const QDateTime& to, EventsDone done) {
            desktop->events(from, to, std::move(done));
        };
    if (!windows_)
        windows_ = [] { return MeetingWindows::titles(); };
    if (!windowsReadable_)
        windowsReadable_ = [] { return MeetingWindows::available(); };
}

CalendarLookup::~CalendarLookup() = default;

bool CalendarLookup::isEnabled() const {
    return defaults_ && defaults_->value(enabledKey, false).toBool();
}

void CalendarLookup::setEnabled(bool on) {
    if (!defaults_ || isEnabled() == on)
        return;
    defaults_->setValue(enabledKey, on);
    emit enabledChanged();
}

bool CalendarLookup::readsWindowTitles() const {
    return defaults_ && defaults_->value(windowTitlesKey, false).toBool();
}

void CalendarLookup::setReadsWindowTitles(bool on) {
    if (!defaults_ || readsWindowTitles() == on)
        return;
    defaults_->setValue(windowTitlesKey, on);
    emit readsWindowTitlesChanged();
}

bool CalendarLookup::windowTitlesReadable() const {
    return windowsReadable_();
}

void CalendarLookup::refreshDesktopStatus() {
    if (!desktop_)
        return;
    QPointer<CalendarLookup> self(this);
    desktop_->probe([self](bool reachable) {
        if (self && std::exchange(self->desktopReachable_, reachable) != reachable)
            emit self->desktopCalendarsReachableChanged();
    });
}

CalendarLookup::AccountSettings CalendarLookup::desktopAccountSettings() {
    const QString gnome = QStandardPaths::findExecutable(QStringLiteral("gnome-control-center"));
    if (!gnome.isEmpty())
        return {QCoreApplication::translate("CalendarSection", "Online-Konten öffnen"),
                [gnome] { return QProcess::startDetached(gnome, {QStringLiteral("online-accounts")}); }};
    const QString evolution = QStandardPaths::findExecutable(QStringLiteral("evolution"));
    if (!evolution.isEmpty())
        return {QCoreApplication::translate("CalendarSection", "Evolution öffnen"),
                [evolution] { return QProcess::startDetached(evolution, {QStringLiteral("-c"), QStringLiteral("calendar")}); }};
    return {};
}

void CalendarLookup::openAccountSettings() {
    if (accountSettings_.open)
        accountSettings_.open();
}

void CalendarLookup::enable() {
    setEnabled(true);
}

void CalendarLookup::enableWindowTitles() {
    setReadsWindowTitles(true);
}

std::optional<CallHint> CalendarLookup::currentCallHint() {
    if (!isEnabled() || !readsWindowTitles() || !windowsReadable_())
        return std::nullopt;
    std::optional<CallHint> hint = calendarsources::MeetingWindowTitle::hint(windows_());
    if (hint && hint->title) hint->title = shownText(*hint->title);
    return hint;
}

void CalendarLookup::gather(const QDateTime& from, const QDateTime& to, EventsDone answer) {
    QPointer<CalendarLookup> self(this);
    const EventsDone done = [answer = std::move(answer)](QList<CalendarEvent> events) {
        for (CalendarEvent& event : events) event = shownEvent(std::move(event));
        answer(std::move(events));
    };
    auto fromMicrosoft = [self, from, to, done](QList<CalendarEvent> gathered) {
        if (!self || !self->microsoft_) {
            done(gathered);
            return;
        }
        self->microsoft_->events(from, to, [gathered, done](QList<CalendarEvent> fromGraph) mutable {
            done(gathered + fromGraph);
        });
    };
    auto fromLinks = [self, from, to, fromMicrosoft](QList<CalendarEvent> gathered) {
        if (!self || !self->links_) {
            fromMicrosoft(gathered);
            return;
        }
        // The connected Microsoft account is the user's own address in the feeds too.
        QSet<QString> selfEmails;
        if (self->microsoft_ && self->microsoft_->tokens() && self->microsoft_->tokens()->account)
            selfEmails.insert(self->microsoft_->tokens()->account->toLower());
        self->links_->events(from, to, selfEmails, [gathered, fromMicrosoft](QList<CalendarEvent> fromFeeds) mutable {
            fromMicrosoft(gathered + fromFeeds);
        });
    };
    if (desktopEvents_)
        desktopEvents_(from, to, fromLinks);
    else
        fromLinks({});
}

void CalendarLookup::event(const QDateTime& at, const std::optional<CallHint>& hint,
                           std::function<void(std::optional<CalendarEvent>)> done) {
    if (!isEnabled()) {
        zenthaccess::post([done] { done(std::nullopt); });
        return;
    }
    gather(at.addSecs(-lookBackSeconds), at.addSecs(lookAheadSeconds), [at, hint, done](QList<CalendarEvent> events) {
        done(calendarsources::EventChooser::best(events, at, hint));
    });
}

void CalendarLookup::upcoming(double windowSeconds, const QDateTime& now,
                              std::function<void(std::optional<CalendarEvent>)> done) {
    if (!isEnabled()) {
        zenthaccess::post([done] { done(std::nullopt); });
        return;
    }
    const QDateTime from = now.addSecs(-upcomingLookBackSeconds);
    const QDateTime to = now.addMSecs(qint64(windowSeconds * 1000));
    gather(from, to, [from, to, done](QList<CalendarEvent> events) { done(firstUpcoming(events, from, to)); });
}

std::optional<CalendarEvent> CalendarLookup::firstUpcoming(const QList<CalendarEvent>& events, const QDateTime& from,
                                                           const QDateTime& to) {
    const CalendarEvent* first = nullptr;
    for (const CalendarEvent& event : events) {
        if (event.isAllDay || event.isDeclined || event.invitees.isEmpty() || event.start < from || event.start > to)
            continue;
        if (!first || event.start < first->start)
            first = &event;
    }
    if (!first)
        return std::nullopt;
    return *first;
}

} // namespace app
