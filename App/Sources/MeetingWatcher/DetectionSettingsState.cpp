#include "DetectionSettingsState.h"

#include "App/Sources/MeetingWatcher/MeetingWatcher.h"
#include "App/Sources/Startup/Services.h"

namespace app {

DetectionSettingsState::DetectionSettingsState(QObject* parent) : QObject(parent) {
    setWatcher(qobject_cast<MeetingWatcher*>(Services::shared().watcher));
}

void DetectionSettingsState::setWatcher(MeetingWatcher* watcher) {
    disconnect(modeConnection_);
    disconnect(ignoredConnection_);
    watcher_ = watcher;
    if (watcher) {
        modeConnection_ = connect(watcher, &MeetingWatcher::modeChanged, this, &DetectionSettingsState::modeChanged);
        ignoredConnection_ =
            connect(watcher, &MeetingWatcher::ignoredAppsChanged, this, &DetectionSettingsState::ignoredAppsChanged);
    }
    emit modeChanged();
    emit ignoredAppsChanged();
}

QVariantList DetectionSettingsState::modes() const {
    QVariantList modes;
    for (const MeetingDetectionMode mode :
         {MeetingDetectionMode::off, MeetingDetectionMode::ask, MeetingDetectionMode::automatic})
        modes.append(QVariantMap{{QStringLiteral("value"), meetingDetectionModeRaw(mode)},
                                 {QStringLiteral("title"), meetingDetectionModeTitle(mode)}});
    return modes;
}

QString DetectionSettingsState::mode() const {
    return watcher_ ? watcher_->modeRaw() : QString();
}

QStringList DetectionSettingsState::ignoredApps() const {
    return watcher_ ? watcher_->ignoredApps() : QStringList();
}

void DetectionSettingsState::setConfirming(bool on) {
    if (confirmingAutomatic_ == on) return;
    confirmingAutomatic_ = on;
    emit confirmingAutomaticChanged();
}

void DetectionSettingsState::choose(const QString& raw) {
    if (!watcher_) return;
    const MeetingDetectionMode chosen = meetingDetectionModeOf(raw);
    if (chosen == MeetingDetectionMode::automatic && watcher_->mode() != MeetingDetectionMode::automatic) {
        setConfirming(true);
        // The picker shows the stored mode again.
        emit modeChanged();
        return;
    }
    watcher_->setMode(chosen);
    emit modeChanged();
}

void DetectionSettingsState::confirmAutomatic() {
    if (watcher_ && confirmingAutomatic_) {
        watcher_->confirmRecordingConsent();
        watcher_->setMode(MeetingDetectionMode::automatic);
    }
    setConfirming(false);
}

void DetectionSettingsState::cancelAutomatic() {
    setConfirming(false);
}

void DetectionSettingsState::detectAgain(const QString& name) {
    if (!watcher_) return;
    QStringList apps = watcher_->ignoredApps();
    apps.removeAll(name);
    watcher_->setIgnoredApps(apps);
}

} // namespace app
