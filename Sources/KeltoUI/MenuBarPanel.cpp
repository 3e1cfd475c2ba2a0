/*
 * Hosts a QML item in a pop-up window of its own and keeps the window as large as the item. The
 * constructor creates the item and ties its width and height to the window; show() then uses that
 * size to have position() work out the corner on the screen under the pointer.
 */
#include "MenuBarPanel.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QtMath>
#include <algorithm>

namespace keltoui {

MenuBarPanel::MenuBarPanel(QQmlEngine& engine, const QUrl& content, QObject* parent)
    : QObject(parent), window_(new QQuickWindow) {
    window_->setFlags(Qt::Popup | Qt::FramelessWindowHint);
    window_->setObjectName(QStringLiteral("menuBarPanel"));
    QQmlComponent component(&engine, content);
    QObject* made = component.create();
    content_ = qobject_cast<QQuickItem*>(made);
    if (!content_) {
        qWarning("menu-bar panel: %s", qPrintable(component.errorString()));
        delete made;
        return;
    }
    content_->setParentItem(window_->contentItem());
    const auto fit = [this] {
        // Rounding up keeps a fractional edge from being cut off (320.4 becomes 321), and the
        // minimum of 1 covers content that has no size yet.
        window_->resize(qMax(1, qCeil(content_->width())), qMax(1, qCeil(content_->height())));
    };
    connect(content_, &QQuickItem::widthChanged, this, fit);
    connect(content_, &QQuickItem::heightChanged, this, fit);
    fit();
}

MenuBarPanel::~MenuBarPanel() {
    // setParentItem() transfers no ownership, so the item is deleted by hand, before the window
    // whose contentItem() it sits in.
    delete content_;
    delete window_;
}

QPoint MenuBarPanel::position(const QSize& size, const QRect& available, const QPoint& pointer) {
    // QRect::right() is left + width - 1, hence the + 1. With a free area from 0 to 1919 and a
    // panel 300 wide, a click at 1900 asks for 1750 and is clamped to 1620. The max() keeps the
    // upper bound from dropping below the lower one when the panel is wider than the area, which
    // std::clamp does not allow.
    const int left = std::clamp(pointer.x() - size.width() / 2, available.left(),
                                std::max(available.left(), available.right() + 1 - size.width()));
    const bool upper = pointer.y() < available.center().y();
    const int top =
        upper ? available.top() : std::max(available.top(), available.bottom() + 1 - size.height());
    return {left, top};
}

void MenuBarPanel::show(const QPoint& pointer) {
    QScreen* screen = QGuiApplication::screenAt(pointer);
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (screen) window_->setPosition(position(window_->size(), screen->availableGeometry(), pointer));
    window_->show();
    window_->requestActivate();
}

void MenuBarPanel::hide() {
    window_->hide();
}

bool MenuBarPanel::isShown() const {
    return window_->isVisible();
}

void MenuBarPanel::toggle(const QPoint& pointer) {
    if (isShown())
        hide();
    else
        show(pointer);
}

} // namespace keltoui
