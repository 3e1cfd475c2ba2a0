#include "SessionLockWatcher.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QLoggingCategory>
#include <unistd.h>

namespace keltoui {

namespace {

Q_LOGGING_CATEGORY(lcSession, "veskara.lock")

const QString managerPath = QStringLiteral("/org/freedesktop/login1");
const QString managerInterface = QStringLiteral("org.freedesktop.login1.Manager");
const QString sessionInterface = QStringLiteral("org.freedesktop.login1.Session");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

struct ScreenSaver {
    const char* service;
    const char* path;
    const char* interface;
};
// KDE answers on both paths of the freedesktop name; GNOME has its own name.
constexpr ScreenSaver screenSavers[] = {
    {"org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver"},
    {"org.freedesktop.ScreenSaver", "/ScreenSaver", "org.freedesktop.ScreenSaver"},
    {"org.gnome.ScreenSaver", "/org/gnome/ScreenSaver", "org.gnome.ScreenSaver"},
};

} // namespace

SessionLockWatcher::SessionLockWatcher(QDBusConnection system, QDBusConnection session, QObject* parent)
    : QObject(parent), system_(std::move(system)), session_(std::move(session)),
      logindWatcher_(
          new QDBusServiceWatcher(logindService, system_, QDBusServiceWatcher::WatchForRegistration, this)) {
    system_.connect(logindService, managerPath, managerInterface, QStringLiteral("PrepareForSleep"), this,
                    SLOT(prepareForSleep(bool)));
    for (const ScreenSaver& saver : screenSavers)
        session_.connect(QString::fromLatin1(saver.service), QString::fromLatin1(saver.path),
                         QString::fromLatin1(saver.interface), QStringLiteral("ActiveChanged"), this,
                         SLOT(screenSaverActiveChanged(bool)));
    // logind may come (back) after us.
    connect(logindWatcher_, &QDBusServiceWatcher::serviceRegistered, this, &SessionLockWatcher::findSession);
    findSession();
}

void SessionLockWatcher::findSession() {
    if (!system_.isConnected()) return;
    // The desktop names the session in the environment; "auto" is the caller's own session.
    const QString id = qEnvironmentVariable("XDG_SESSION_ID", QStringLiteral("auto"));
    QDBusMessage call = QDBusMessage::createMethodCall(logindService, managerPath, managerInterface,
                                                       QStringLiteral("GetSession"));
    call << id;
    auto* pending = new QDBusPendingCallWatcher(system_.asyncCall(call, 5000), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *w;
        if (!reply.isError()) {
            followSession(reply.value().path());
            return;
        }
        QDBusMessage byPid = QDBusMessage::createMethodCall(logindService, managerPath, managerInterface,
                                                            QStringLiteral("GetSessionByPID"));
        byPid << static_cast<uint>(::getpid());
        auto* second = new QDBusPendingCallWatcher(system_.asyncCall(byPid, 5000), this);
        connect(second, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w2) {
            w2->deleteLater();
            const QDBusPendingReply<QDBusObjectPath> reply2 = *w2;
            if (reply2.isError()) {
                qCInfo(lcSession, "no logind session: %s", qUtf8Printable(reply2.error().message()));
                return;
            }
            followSession(reply2.value().path());
        });
    });
}

void SessionLockWatcher::followSession(const QString& path) {
    if (path.isEmpty() || path == sessionPath_) return;
    if (!sessionPath_.isEmpty()) {
        system_.disconnect(logindService, sessionPath_, sessionInterface, QStringLiteral("Lock"), this,
                           SLOT(sessionLocked()));
        system_.disconnect(logindService, sessionPath_, propertiesInterface,
                           QStringLiteral("PropertiesChanged"), this,
                           SLOT(sessionPropertiesChanged(QString, QVariantMap, QStringList)));
    }
    sessionPath_ = path;
    system_.connect(logindService, path, sessionInterface, QStringLiteral("Lock"), this,
                    SLOT(sessionLocked()));
    system_.connect(logindService, path, propertiesInterface, QStringLiteral("PropertiesChanged"), this,
                    SLOT(sessionPropertiesChanged(QString, QVariantMap, QStringList)));
    emit sessionFound();
}

void SessionLockWatcher::prepareForSleep(bool start) {
    if (start) emit lockRequested(Reason::sleep);
}

void SessionLockWatcher::sessionLocked() {
    emit lockRequested(Reason::sessionLocked);
}

void SessionLockWatcher::sessionPropertiesChanged(const QString& interface, const QVariantMap& changed,
                                                  const QStringList& invalidated) {
    if (interface != sessionInterface) return;
    if (const auto it = changed.constFind(QStringLiteral("Active")); it != changed.constEnd()) {
        takeActive(*it);
        return;
    }
    if (!invalidated.contains(QStringLiteral("Active"))) return;
    // Announced without its value: read it.
    QDBusMessage get = QDBusMessage::createMethodCall(logindService, sessionPath_, propertiesInterface,
                                                      QStringLiteral("Get"));
    get << sessionInterface << QStringLiteral("Active");
    auto* pending = new QDBusPendingCallWatcher(system_.asyncCall(get, 5000), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *w;
        if (!reply.isError()) takeActive(reply.value().variant());
    });
}

void SessionLockWatcher::takeActive(const QVariant& value) {
    QVariant v = value;
    if (v.userType() == qMetaTypeId<QDBusVariant>()) v = v.value<QDBusVariant>().variant();
    if (v.typeId() == QMetaType::Bool && !v.toBool()) emit lockRequested(Reason::sessionInactive);
}

void SessionLockWatcher::screenSaverActiveChanged(bool active) {
    if (active) emit lockRequested(Reason::screenSaver);
}

} // namespace keltoui
