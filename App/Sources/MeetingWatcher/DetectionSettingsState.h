#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QStringList>
#include <QVariantList>

namespace app {

class MeetingWatcher;

// The setup pane's meeting detection: the mode picker ("Aus", "Nur fragen", "Automatisch
// aufnehmen"), the confirmation that automatic recording needs, and the ignored applications with
// "Wieder erkennen". Over the start-up's watcher (Services.watcher) unless `setWatcher` gives
// another. Main thread.
class DetectionSettingsState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // {value, title} per mode, in the picker's order.
    Q_PROPERTY(QVariantList modes READ modes CONSTANT)
    Q_PROPERTY(QString mode READ mode NOTIFY modeChanged)
    // The confirmation for automatic recording is shown.
    Q_PROPERTY(bool confirmingAutomatic READ confirmingAutomatic NOTIFY confirmingAutomaticChanged)
    Q_PROPERTY(QStringList ignoredApps READ ignoredApps NOTIFY ignoredAppsChanged)

public:
    explicit DetectionSettingsState(QObject* parent = nullptr);
    void setWatcher(MeetingWatcher* watcher);

    QVariantList modes() const;
    QString mode() const;
    bool confirmingAutomatic() const { return confirmingAutomatic_; }
    QStringList ignoredApps() const;

    // A choice in the picker: automatic while it is not the mode yet only asks (the picker keeps
    // the old mode); any other choice is the mode at once.
    Q_INVOKABLE void choose(const QString& mode);
    // "Einschalten": the first-recording notice counts as read, and the mode is automatic.
    Q_INVOKABLE void confirmAutomatic();
    // "Abbrechen" or the alert closed any other way: nothing changes.
    Q_INVOKABLE void cancelAutomatic();
    // "Wieder erkennen": every entry of that name leaves the list.
    Q_INVOKABLE void detectAgain(const QString& name);

signals:
    void modeChanged();
    void confirmingAutomaticChanged();
    void ignoredAppsChanged();

private:
    void setConfirming(bool on);

    QPointer<MeetingWatcher> watcher_;
    QMetaObject::Connection modeConnection_;
    QMetaObject::Connection ignoredConnection_;
    bool confirmingAutomatic_ = false;
};

} // namespace app
