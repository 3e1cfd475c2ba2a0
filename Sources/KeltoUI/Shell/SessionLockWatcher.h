#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class QDBusServiceWatcher;

namespace keltoui {

// The desktop session's reasons for the app lock to close at once:
// - logind on the system bus: PrepareForSleep(true) (the computer goes to sleep), the Lock signal
//   of this program's session (the screen is locked) and the session's Active turning false
//   (another user's session takes over the seat);
// - the screen saver on the session bus: ActiveChanged(true) of org.freedesktop.ScreenSaver, and of
//   GNOME's org.gnome.ScreenSaver, which GNOME emits instead (the screen blanks or locks).
// Signals count only from the owner of the service's name. Without logind or a screen saver nothing
// is reported. Main thread.
class SessionLockWatcher : public QObject {
    Q_OBJECT
public:
    enum class Reason { sleep, sessionLocked, sessionInactive, screenSaver };
    Q_ENUM(Reason)

    static constexpr QLatin1String logindService{"org.freedesktop.login1"};

    SessionLockWatcher(QDBusConnection system, QDBusConnection session, QObject* parent = nullptr);

    // logind's object of this program's session, once found; empty before and without logind.
    QString sessionPath() const { return sessionPath_; }

signals:
    void lockRequested(keltoui::SessionLockWatcher::Reason reason);
    // The session's object was found and its signals are followed from now on.
    void sessionFound();

private slots:
    void prepareForSleep(bool start);
    void sessionLocked();
    void sessionPropertiesChanged(const QString& interface, const QVariantMap& changed,
                                  const QStringList& invalidated);
    void screenSaverActiveChanged(bool active);

private:
    void findSession();
    void followSession(const QString& path);
    void takeActive(const QVariant& value);

    QDBusConnection system_;
    QDBusConnection session_;
    QDBusServiceWatcher* logindWatcher_;
    QString sessionPath_;
};

} // namespace keltoui
