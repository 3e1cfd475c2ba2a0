#include "TitleBarDoubleClick.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QSettings>
#include <QWindow>

namespace keltoui {

namespace {

TitleBarDoubleClick::ControlTest& controlTest() {
    static TitleBarDoubleClick::ControlTest test;
    return test;
}

bool drawsOwnTitleBar(const QWindow* window) {
    if (!window || window->parent() || !window->property("drawsOwnTitleBar").toBool()) return false;
    const Qt::WindowType type = window->type();
    return (type == Qt::Window || type == Qt::Dialog) && window->flags().testFlag(Qt::FramelessWindowHint);
}

class DoubleClickFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::MouseButtonDblClick) return false;
        auto* window = qobject_cast<QWindow*>(watched);
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (!window || mouse->button() != Qt::LeftButton) return false;
        if (!TitleBarDoubleClick::qualifies(window, mouse->position())) return false;
        TitleBarDoubleClick::perform(window, TitleBarDoubleClick::current());
        return true;
    }
};

QVariant unwrap(QVariant value) {
    while (value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

} // namespace

TitleBarDoubleClick::Action TitleBarDoubleClick::action(const QSettings& defaults) {
    const QString chosen = defaults.value(QStringLiteral("AppleActionOnDoubleClick")).toString();
    if (chosen == QLatin1String("Minimize")) return Action::minimize;
    if (chosen == QLatin1String("None")) return Action::none;
    if (chosen == QLatin1String("Maximize") || chosen == QLatin1String("Fill")) return Action::zoom;
    const QVariant miniaturize = defaults.value(QStringLiteral("AppleMiniaturizeOnDoubleClick"));
    const bool minimize = miniaturize.typeId() == QMetaType::Bool
                              ? miniaturize.toBool()
                              : miniaturize.toString() == QLatin1String("true");
    return minimize ? Action::minimize : Action::zoom;
}

std::optional<TitleBarDoubleClick::Action> TitleBarDoubleClick::fromDesktop(const QString& value) {
    if (value.startsWith(QLatin1String("toggle-maximize"))) return Action::zoom;
    if (value == QLatin1String("minimize")) return Action::minimize;
    if (value == QLatin1String("none") || value == QLatin1String("lower") || value == QLatin1String("menu") ||
        value == QLatin1String("toggle-shade"))
        return Action::none;
    return std::nullopt;
}

TitleBarDoubleClick::Action TitleBarDoubleClick::current() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.portal.Desktop"),
                                                           QStringLiteral("/org/freedesktop/portal/desktop"),
                                                           QStringLiteral("org.freedesktop.portal.Settings"),
                                                           QStringLiteral("Read"));
        call << QStringLiteral("org.gnome.desktop.wm.preferences")
             << QStringLiteral("action-double-click-titlebar");
        // Read anew on every double click, so a change in the desktop's settings applies at once.
        const QDBusMessage reply = bus.call(call, QDBus::Block, 300);
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            if (const auto action = fromDesktop(unwrap(reply.arguments().front()).toString())) return *action;
    }
    return action(QSettings());
}

bool TitleBarDoubleClick::qualifies(const QWindow* window, const QPointF& position) {
    if (!drawsOwnTitleBar(window)) return false;
    if (position.y() < 0 || position.y() > bandHeight) return false;
    const ControlTest& test = controlTest();
    return !(test && test(const_cast<QWindow*>(window), position));
}

void TitleBarDoubleClick::setControlTest(ControlTest test) {
    controlTest() = std::move(test);
}

void TitleBarDoubleClick::perform(QWindow* window, Action action) {
    switch (action) {
    case Action::zoom:
        if (window->windowStates().testFlag(Qt::WindowMaximized))
            window->showNormal();
        else
            window->showMaximized();
        break;
    case Action::minimize:
        window->showMinimized();
        break;
    case Action::none:
        break;
    }
}

void TitleBarDoubleClick::install() {
    static DoubleClickFilter* filter = nullptr;
    if (filter || !QCoreApplication::instance()) return;
    filter = new DoubleClickFilter(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(filter);
}

} // namespace keltoui
