#include "App/Sources/Shell/LinkChannel.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QLoggingCategory>

namespace app {

namespace {

Q_LOGGING_CATEGORY(lcLinks, "veskara.links")

constexpr QLatin1String interfaceName{"org.freedesktop.Application"};
constexpr QLatin1String scheme{"veskara"};

} // namespace

LinkChannel::LinkChannel(QDBusConnection bus, QObject* parent) : QObject(parent), bus_(std::move(bus)) {}

LinkChannel::~LinkChannel() {
    if (!claimed_) return;
    bus_.unregisterObject(objectPath);
    bus_.unregisterService(serviceName);
}

bool LinkChannel::claim() {
    if (claimed_) return true;
    if (!bus_.isConnected()) return false;
    if (!bus_.registerObject(objectPath, this, QDBusConnection::ExportAllSlots)) return false;
    if (!bus_.registerService(serviceName)) {
        bus_.unregisterObject(objectPath);
        return false;
    }
    claimed_ = true;
    return true;
}

QList<QUrl> LinkChannel::links(const QStringList& arguments) {
    QList<QUrl> found;
    for (const QString& argument : arguments) {
        const QUrl url(argument, QUrl::StrictMode);
        if (url.isValid() && url.scheme().compare(scheme, Qt::CaseInsensitive) == 0) found.append(url);
    }
    return found;
}

bool LinkChannel::forward(QDBusConnection bus, const QList<QUrl>& links) {
    if (!bus.isConnected() || !bus.interface()->isServiceRegistered(serviceName).value()) return false;
    QStringList uris;
    for (const QUrl& link : links)
        uris.append(link.toString(QUrl::FullyEncoded));
    QDBusMessage call =
        QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName, QStringLiteral("Open"));
    call << uris << QVariantMap();
    const QDBusMessage reply = bus.call(call, QDBus::Block, 5000);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        qCWarning(lcLinks, "links not handed over: %s", qUtf8Printable(reply.errorName()));
        return false;
    }
    return true;
}

void LinkChannel::Activate(const QVariantMap&) {
    emit activated();
}

void LinkChannel::Open(const QStringList& uris, const QVariantMap&) {
    const QList<QUrl> opened = links(uris);
    // Never the links themselves: a sign-in link carries a credential.
    qCInfo(lcLinks, "%lld link(s) received", qlonglong(opened.size()));
    if (!opened.isEmpty()) emit linksOpened(opened);
}

void LinkChannel::ActivateAction(const QString&, const QVariantList&, const QVariantMap&) {
    emit activated();
}

} // namespace app
