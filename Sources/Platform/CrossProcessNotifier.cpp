#include "CrossProcessNotifier.h"

#include <QDBusMessage>
#include <QLoggingCategory>
#include <QStringList>

namespace platform {

namespace {

Q_LOGGING_CATEGORY(lcNotify, "veskara.notify")

// D-Bus names allow at most 255 characters.
constexpr qsizetype maximumNameLength = 255;

bool allowed(QChar c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_';
}

// One element of a path, an interface or a member: [A-Za-z0-9_]+, and where `noLeadingDigit`
// (interface and member) not starting with a digit.
QString element(const QString& text, bool noLeadingDigit) {
    if (text.isEmpty()) return QStringLiteral("_");
    QString result = text;
    for (QChar& c : result)
        if (!allowed(c)) c = u'_';
    if (noLeadingDigit && result.front().isDigit()) result.front() = u'_';
    return result;
}

} // namespace

std::optional<CrossProcessNotifier::Address> CrossProcessNotifier::address(const QString& name) {
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0 || dot == name.size() - 1) return std::nullopt;
    const QStringList prefix = name.left(dot).split(u'.');
    if (prefix.size() < 2) return std::nullopt;

    QStringList pathElements, interfaceElements;
    for (const QString& part : prefix) {
        pathElements << element(part, false);
        interfaceElements << element(part, true);
    }
    Address result{u'/' + pathElements.join(u'/'), interfaceElements.join(u'.'),
                   element(name.mid(dot + 1), true)};
    if (result.interface.size() > maximumNameLength || result.member.size() > maximumNameLength)
        return std::nullopt;
    return result;
}

void CrossProcessNotifier::post(const QString& name) {
    post(name, QDBusConnection::sessionBus());
}

void CrossProcessNotifier::post(const QString& name, const QDBusConnection& bus) {
    const auto target = address(name);
    if (!target) {
        qCWarning(lcNotify) << "no D-Bus address for notification" << name;
        return;
    }
    if (!bus.isConnected()) {
        qCDebug(lcNotify) << "no session bus; notification not posted:" << name;
        return;
    }
    if (!bus.send(QDBusMessage::createSignal(target->path, target->interface, target->member)))
        qCWarning(lcNotify) << "notification not sent:" << name;
}

} // namespace platform
