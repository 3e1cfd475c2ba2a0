/*
 * Holds the state and callbacks shared by the live page, the overlay and the application around
 * them. LiveContext is the hub: its pointers and functions are filled from outside, and C++ and
 * QML get the same instance. MeetingPilot keeps two application names and forwards the user's
 * answers through hooks, each of which may be unset. LibraryLink and PermissionState hold the page
 * selection and the permission list and signal their changes.
 */
#include "LiveContext.h"

#include "App/Sources/Recorder/RecorderController.h"
#include "LiveTexts.h"
#include "Support/Clock.h"

#include <QDesktopServices>
#include <QQmlEngine>
#include <QSettings>

namespace livepage {

void MeetingPilot::setHint(const QString& app) {
    if (hint_ == app) return;
    hint_ = app;
    emit pilotChanged();
}

void MeetingPilot::setSwitchOffer(const QString& app) {
    if (switchOffer_ == app) return;
    switchOffer_ = app;
    emit pilotChanged();
}

void MeetingPilot::recordDetected() {
    if (hint_.isEmpty()) return;
    // The hint is cleared before the hook runs, so a second press finds it empty and returns, and
    // a new hint set by the hook isn't wiped afterwards.
    const QString app = std::exchange(hint_, QString());
    emit pilotChanged();
    if (hooks.recordDetected) hooks.recordDetected(app);
}

void MeetingPilot::acceptSwitch() {
    if (switchOffer_.isEmpty()) return;
    const QString app = std::exchange(switchOffer_, QString());
    emit pilotChanged();
    if (hooks.acceptSwitch) hooks.acceptSwitch(app);
}

// Unlike acceptSwitch(), this runs the hook even when no offer is set.
void MeetingPilot::declineSwitch() {
    setSwitchOffer({});
    if (hooks.declineSwitch) hooks.declineSwitch();
}

void MeetingPilot::dismissDetected() {
    setHint({});
    if (hooks.dismissDetected) hooks.dismissDetected();
}

void MeetingPilot::ignore(const QString& app) {
    bool changed = false;
    if (hint_ == app) hint_.clear(), changed = true;
    if (switchOffer_ == app) switchOffer_.clear(), changed = true;
    if (changed) emit pilotChanged();
    if (hooks.ignore) hooks.ignore(app);
}

void LibraryLink::setSelection(const Selection& selection) {
    if (selection_ == selection) return;
    selection_ = selection;
    emit selectionChanged();
}

QString LibraryLink::selectionText() const {
    // Indexed by the value of Page, so the order must match the enum and a new page needs a name
    // here: Page::current is 2 and gives "current".
    static const char* names[] = {"", "meeting", "current", "people", "tasks", "chat", "trash", "history"};
    QString text = QString::fromLatin1(names[int(selection_.page)]);
    if (selection_.page == Page::meeting) text += ':' + selection_.meeting.toString(QUuid::WithoutBraces);
    return text;
}

bool LibraryLink::showsRecordingPage(const std::optional<QUuid>& currentMeetingID) const {
    return showsRecordingPage(selection_, currentMeetingID);
}

bool LibraryLink::showsRecordingPage(const Selection& s, const std::optional<QUuid>& current) {
    switch (s.page) {
    case Page::none:
    case Page::current:
        return true;
    case Page::meeting:
        return current && *current == s.meeting;
    default:
        return false;
    }
}

void LibraryLink::openMeeting(const QString& id) {
    // QUuid turns malformed text into a null id, which leaves the selection as it was.
    const QUuid uuid(id);
    if (!uuid.isNull()) setSelection({Page::meeting, uuid});
}

void PermissionState::setItems(const QList<Item>& items) {
    items_ = items;
    emit itemsChanged();
}

QList<PermissionState::Item> PermissionState::blocking() const {
    QList<Item> result;
    for (const Item& item : items_)
        if (item.required && item.denied) result.append(item);
    return result;
}

LiveContext& LiveContext::shared() {
    // Allocated and never deleted, so it stays valid while other statics are destroyed at exit.
    static LiveContext* context = new LiveContext;
    return *context;
}

LiveContext* LiveContext::create(QQmlEngine*, QJSEngine*) {
    LiveContext* context = &shared();
    // Without this the QML engine would own the singleton and delete it at its own end, while
    // shared() still hands it out.
    QQmlEngine::setObjectOwnership(context, QQmlEngine::CppOwnership);
    return context;
}

QObject* LiveContext::recorderObject() const {
    // The conversion to QObject* needs the full RecorderController type, which the header only
    // forward-declares.
    return recorder;
}

void LiveContext::setSelfName(const QString& name) {
    if (selfName_ == name) return;
    selfName_ = name;
    emit selfNameChanged();
}

support::Clock& LiveContext::waitClock() const {
    return clock ? *clock : support::Clock::system();
}

// The caller owns the returned object, and a temporary such as *openSettings() lives only to the
// end of the full expression.
std::unique_ptr<QSettings> LiveContext::openSettings() const {
    if (settings) return settings();
    return std::make_unique<QSettings>();
}

} // namespace livepage

namespace livepage {
QString LiveContext::switchQuestion(const QString& app) const {
    return texts::switchQuestion(app);
}
} // namespace livepage
