#pragma once

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QUrl>
#include <QVariantMap>

namespace app {

// How a link reaches the running application. The desktop starts "veskara <link>" (the desktop
// entry's %u); that process hands the links to the instance that already runs and ends. The running
// instance owns the bus name "app.kelto.veskara" on the session bus and answers the freedesktop
// interface org.freedesktop.Application at "/app/kelto/veskara": Open(uris, platform-data) carries
// the links. Any program of the user's session can call it, as any can run xdg-open; the receiver
// (ZenthState::handle) decides what a link may do. Main thread.
class LinkChannel : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public:
    static constexpr QLatin1String serviceName{"app.kelto.veskara"};
    static constexpr QLatin1String objectPath{"/app/kelto/veskara"};

    explicit LinkChannel(QDBusConnection bus, QObject* parent = nullptr);
    ~LinkChannel() override;

    // Takes the bus name and serves the interface; false when another instance holds the name (or
    // there is no session bus).
    bool claim();

    // The arguments that are links of the application's URL scheme ("veskara:").
    static QList<QUrl> links(const QStringList& arguments);
    // Hands the links to the running instance; false when none answered.
    static bool forward(QDBusConnection bus, const QList<QUrl>& links);

public slots:
    // org.freedesktop.Application
    void Activate(const QVariantMap& platformData);
    void Open(const QStringList& uris, const QVariantMap& platformData);
    void ActivateAction(const QString& action, const QVariantList& parameter,
                        const QVariantMap& platformData);

signals:
    void activated();
    void linksOpened(const QList<QUrl>& links);

private:
    QDBusConnection bus_;
    bool claimed_ = false;
};

} // namespace app
