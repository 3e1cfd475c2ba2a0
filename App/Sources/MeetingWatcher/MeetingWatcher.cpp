#include "MeetingWatcher.h"

#include "App/Sources/Calendar/CalendarLookup.h"
#include "App/Sources/Recorder/RecorderController.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QPointer>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcWatcher, "veskara.watcher")

namespace app {

using meetingdetection::MeetingApp;
using meetingdetection::MeetingAutopilot;
using meetingdetection::MeetingDetector;
using StartSource = storage::MeetingDiagnostics::StartSource;
using EndSource = storage::MeetingDiagnostics::EndSource;

namespace {

const QString modeKey = QStringLiteral("meetingDetection");
const QString ignoredKey = QStringLiteral("meetingDetectionIgnored");

MeetingAutopilot::Mode pilotMode(MeetingDetectionMode mode) {
    switch (mode) {
    case MeetingDetectionMode::off: return MeetingAutopilot::Mode::off;
    case MeetingDetectionMode::ask: return MeetingAutopilot::Mode::ask;
    case MeetingDetectionMode::automatic: return MeetingAutopilot::Mode::automatic;
    }
    return MeetingAutopilot::Mode::ask;
}

// Runs `work` later on the event loop, as long as `context` lives; nobody waits for it.
void later(QObject* context, std::function<void()> work) {
    QMetaObject::invokeMethod(context, std::move(work), Qt::QueuedConnection);
}

} // namespace

QString meetingDetectionModeRaw(MeetingDetectionMode mode) {
    switch (mode) {
    case MeetingDetectionMode::off: return QStringLiteral("off");
    case MeetingDetectionMode::ask: return QStringLiteral("ask");
    case MeetingDetectionMode::automatic: return QStringLiteral("automatic");
    }
    return QStringLiteral("ask");
}

MeetingDetectionMode meetingDetectionModeOf(const QVariant& stored) {
    if (stored.typeId() != QMetaType::QString && stored.typeId() != QMetaType::QByteArray)
        return MeetingDetectionMode::ask;
    const QString raw = stored.toString();
    if (raw == u"off") return MeetingDetectionMode::off;
    if (raw == u"automatic") return MeetingDetectionMode::automatic;
    return MeetingDetectionMode::ask;
}

QString meetingDetectionModeTitle(MeetingDetectionMode mode) {
    switch (mode) {
    case MeetingDetectionMode::off: return QCoreApplication::translate("MeetingWatcher", "Aus");
    case MeetingDetectionMode::ask: return QCoreApplication::translate("MeetingWatcher", "Nur fragen");
    case MeetingDetectionMode::automatic:
        return QCoreApplication::translate("MeetingWatcher", "Automatisch aufnehmen");
    }
    return {};
}

MeetingWatcher::MeetingWatcher(RecorderController& recorder, Environment environment, QObject* parent)
    : QObject(parent), recorder_(recorder), environment_(std::move(environment)),
      clock_(environment_.clock ? *environment_.clock : support::Clock::system()) {
    if (!environment_.defaults) environment_.defaults = std::make_shared<QSettings>();
    if (!environment_.microphone) environment_.microphone = std::make_shared<meetingdetection::PulseMicrophoneUsage>();
    if (environment_.ownPid == 0) environment_.ownPid = qint64(::getpid());

    QSettings& defaults = *environment_.defaults;
    mode_ = meetingDetectionModeOf(defaults.value(modeKey));
    ignoredApps_ = defaults.value(ignoredKey).toStringList();
    detector_.ignored = QSet<QString>(ignoredApps_.begin(), ignoredApps_.end());
    // Automatic recording was chosen knowingly: the first-recording notice counts as read.
    if (mode_ == MeetingDetectionMode::automatic) confirmRecordingConsent();
    if (!environment_.polls) return;
    // The first poll as soon as the event loop runs.
    polling_ = clock_.schedule(std::chrono::milliseconds(0), this, [this] { poll(); });
}

MeetingWatcher::~MeetingWatcher() = default;

void MeetingWatcher::confirmRecordingConsent() {
    environment_.defaults->setValue(QStringLiteral("recordingConsentConfirmed"), true);
    environment_.defaults->sync();
}

void MeetingWatcher::scheduleNextPoll() {
    polling_ = clock_.schedule(pollInterval, this, [this] { poll(); });
}

void MeetingWatcher::setMode(MeetingDetectionMode mode) {
    environment_.defaults->setValue(modeKey, meetingDetectionModeRaw(mode));
    if (mode_ == mode) return;
    mode_ = mode;
    emit modeChanged();
}

void MeetingWatcher::setIgnoredApps(const QStringList& apps) {
    environment_.defaults->setValue(ignoredKey, apps);
    detector_.ignored = QSet<QString>(apps.begin(), apps.end());
    if (ignoredApps_ == apps) return;
    ignoredApps_ = apps;
    emit ignoredAppsChanged();
}

void MeetingWatcher::setPilot(const MeetingAutopilot& pilot) {
    if (pilot_ == pilot) return;
    pilot_ = pilot;
    emit pilotChanged();
}

MeetingWatcher::Recorder MeetingWatcher::recorderState() const {
    switch (recorder_.phaseKind()) {
    case RecorderController::PhaseKind::recording: return Recorder::recording;
    case RecorderController::PhaseKind::idle: return Recorder::idle;
    case RecorderController::PhaseKind::starting:
    case RecorderController::PhaseKind::finishing: return Recorder::busy;
    }
    return Recorder::busy;
}

void MeetingWatcher::updatePrompt(const std::optional<MeetingApp>& app) {
    if (environment_.prompt) environment_.prompt(app);
}

void MeetingWatcher::poll() {
    if (mode_ == MeetingDetectionMode::off) {
        pollWhileOff();
        scheduleNextPoll();
        return;
    }
    // The sound server answers on its own thread; the poll goes on when the answer is here, and
    // the next one is due 2 s after that, as if the poll had waited for it.
    awaitingAnswer_ = true;
    environment_.microphone->ask(environment_.ownPid, this, [this](std::optional<QSet<QString>> users) {
        awaitingAnswer_ = false;
        if (mode_ == MeetingDetectionMode::off)
            pollWhileOff();
        else
            pollWith(users);
        scheduleNextPoll();
    });
}

void MeetingWatcher::pollWhileOff() {
    detector_.reset();
    setPilot(MeetingAutopilot());
    updatePrompt(std::nullopt);
}

void MeetingWatcher::pollWith(const std::optional<QSet<QString>>& users) {
    const MeetingAutopilot::Mode mode = pilotMode(mode_);
    MeetingAutopilot pilot = pilot_;
    MeetingAutopilot::Actions actions;
    // No answer from the sound server is not "nobody records": the detector waits for one, so a
    // server restart neither ends a meeting nor stops its recording.
    if (users) {
        const std::optional<MeetingDetector::Event> event = detector_.update(*users, clock_.now());
        if (event && event->kind == MeetingDetector::Event::Kind::started &&
            recorder_.phaseKind() != RecorderController::PhaseKind::recording)
            recorder_.setDetectedAt(clock_.now());
        if (event) actions = pilot.handle(*event, recorderState(), mode);
    }
    actions += pilot.tick(recorderState(), detector_.active(), mode);
    setPilot(pilot);
    perform(actions);
    checkForNewCall();
    updatePrompt(recorder_.phaseKind() != RecorderController::PhaseKind::recording ? pilot_.hint() : std::nullopt);
}

void MeetingWatcher::perform(const MeetingAutopilot::Actions& actions) {
    QPointer<RecorderController> recorder(&recorder_);
    for (const MeetingAutopilot::Action& action : actions) {
        switch (action.kind) {
        case MeetingAutopilot::Action::Kind::start:
            qCInfo(lcWatcher, "meeting detected: starting");
            recorder_.setNextStartSource(StartSource::automatic);
            later(&recorder_, [recorder] {
                if (recorder) recorder->startOrContinueRecent([](bool) {});
            });
            break;
        case MeetingAutopilot::Action::Kind::stop:
            qCInfo(lcWatcher, "meeting ended: stopping");
            recorder_.setNextEndSource(EndSource::detected);
            later(&recorder_, [recorder] {
                if (recorder) recorder->stop();
            });
            break;
        case MeetingAutopilot::Action::Kind::switchTo:
            qCInfo(lcWatcher, "switching to a new meeting");
            detector_.adopt(action.app);
            firstTitle_.reset();
            previousTitle_.reset();
            callCheckAt_.reset();
            checkedRecordingStart_.reset();
            later(&recorder_, [recorder] {
                if (recorder) recorder->switchToNewMeeting();
            });
            break;
        }
    }
}

void MeetingWatcher::resetCallCheck() {
    firstTitle_.reset();
    previousTitle_.reset();
    callCheckAt_.reset();
    checkedRecordingStart_.reset();
}

void MeetingWatcher::checkForNewCall() {
    const bool recording = recorder_.phaseKind() == RecorderController::PhaseKind::recording;
    if (!recording || !pilot_.recordingFor() || pilot_.switchOffer()) {
        if (!recording) resetCallCheck();
        return;
    }
    const QDateTime since = recorder_.startedAt();
    const MeetingApp app = *pilot_.recordingFor();
    if (checkedRecordingStart_ != since) {
        firstTitle_.reset();
        previousTitle_.reset();
        callCheckAt_.reset();
        checkedRecordingStart_ = since;
    }
    const QDateTime now = clock_.now();
    if (callCheckAt_ && callCheckAt_->msecsTo(now) < callCheckSeconds * 1000) return;
    CalendarLookup* calendar = recorder_.calendar;
    if (!calendar) return;
    callCheckAt_ = now;
    std::optional<QString> title;
    if (const std::optional<CallHint> hint = calendar->currentCallHint()) title = hint->title;
    if (!firstTitle_) firstTitle_ = title;
    const bool windowSays = MeetingAutopilot::windowSaysNewCall(firstTitle_, previousTitle_, title);
    previousTitle_ = title;
    if (windowSays) {
        firstTitle_ = title;
        MeetingAutopilot pilot = pilot_;
        pilot.newCall(app, recorderState());
        setPilot(pilot);
        return;
    }
    QPointer<MeetingWatcher> self(this);
    calendar->event(now, std::nullopt, [self, now, since, app](std::optional<CalendarEvent> event) {
        if (!self || !event || event->isAllDay) return;
        if (self->offeredEventStart_ == event->start) return;
        if (!MeetingAutopilot::calendarSaysNewCall(event->start, since, now)) return;
        self->offeredEventStart_ = event->start;
        MeetingAutopilot pilot = self->pilot_;
        pilot.newCall(app, self->recorderState());
        self->setPilot(pilot);
    });
}

void MeetingWatcher::recordDetected() {
    MeetingAutopilot pilot = pilot_;
    const std::optional<MeetingApp> app = pilot.acceptHint();
    setPilot(pilot);
    if (!app) return;
    updatePrompt(std::nullopt);
    recorder_.setNextStartSource(StartSource::hint);
    QPointer<RecorderController> recorder(&recorder_);
    later(&recorder_, [recorder] {
        if (recorder) recorder->startOrContinueRecent([](bool) {});
    });
}

void MeetingWatcher::dismissDetected() {
    MeetingAutopilot pilot = pilot_;
    pilot.dismissHint();
    setPilot(pilot);
    updatePrompt(std::nullopt);
}

void MeetingWatcher::acceptSwitch() {
    MeetingAutopilot pilot = pilot_;
    const MeetingAutopilot::Actions actions = pilot.acceptSwitch();
    setPilot(pilot);
    perform(actions);
}

void MeetingWatcher::declineSwitch() {
    MeetingAutopilot pilot = pilot_;
    pilot.declineSwitch();
    setPilot(pilot);
}

void MeetingWatcher::ignore(const QString& name) {
    if (!ignoredApps_.contains(name)) setIgnoredApps(ignoredApps_ + QStringList{name});
    MeetingAutopilot pilot = pilot_;
    if (pilot.hint() && pilot.hint()->name == name) pilot.dismissHint();
    if (pilot.switchOffer() && pilot.switchOffer()->name == name) pilot.declineSwitch();
    setPilot(pilot);
    updatePrompt(pilot_.hint());
    detector_.reset();
}

} // namespace app
