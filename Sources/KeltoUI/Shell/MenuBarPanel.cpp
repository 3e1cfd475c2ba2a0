#include "MenuBarPanel.h"

#include "KeltoUI/Design/Brand.h"
#include "Support/Clock.h"
#include "KeltoUI/Design/UiClock.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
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
    window_->setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    window_->setObjectName(QStringLiteral("menuBarPanel"));
    window_->setTitle(QCoreApplication::translate("MenuBarPanel", "%1 im Statusbereich").arg(Brand::current().name));
    window_->installEventFilter(this);
    // Another window took the focus: the panel goes, as a menu does.
    connect(window_, &QWindow::activeChanged, this, [this] {
        if (!window_->isActive() && window_->isVisible()) dismiss();
    });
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
        window_->resize(qMax(1, qCeil(content_->width())), qMax(1, qCeil(content_->height())));
        // Growing or shrinking while open, it keeps to its edge of the screen.
        if (window_->isVisible()) place();
    };
    connect(content_, &QQuickItem::widthChanged, this, fit);
    connect(content_, &QQuickItem::heightChanged, this, fit);
    fit();
}

MenuBarPanel::~MenuBarPanel() {
    delete content_;
    delete window_;
}

QPoint MenuBarPanel::position(const QSize& size, const QRect& available, const QPoint& anchor,
                              const std::optional<QRect>& last) {
    const bool upper = anchor.y() < available.center().y();
    const int top =
        upper ? available.top() : std::max(available.top(), available.bottom() + 1 - size.height());
    const bool sameEdge = last && available.contains(*last) &&
                          (upper ? last->top() == available.top() : last->bottom() == available.bottom());
    const int wanted =
        sameEdge && anchor.x() >= last->left() && anchor.x() <= last->right() ? last->left()
                                                                               : anchor.x() - size.width() / 2;
    const int left = std::clamp(wanted, available.left(),
                                std::max(available.left(), available.right() + 1 - size.width()));
    return {left, top};
}

void MenuBarPanel::place() {
    const QPoint at = position(window_->size(), available_, anchor_, last_);
    window_->setPosition(at);
    last_ = QRect(at, window_->size());
}

void MenuBarPanel::show(const QPoint& pointer, const QRect& item) {
    anchor_ = item.isEmpty() ? pointer : item.center();
    QScreen* screen = QGuiApplication::screenAt(anchor_);
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (screen) {
        available_ = screen->availableGeometry();
        place();
    }
    dismissedAt_.reset();
    window_->show();
    window_->raise();
    window_->requestActivate();
}

void MenuBarPanel::hide() {
    window_->setMouseGrabEnabled(false);
    window_->hide();
}

void MenuBarPanel::dismiss() {
    hide();
    dismissedAt_ = uiClock().now();
}

bool MenuBarPanel::isShown() const {
    return window_->isVisible();
}

void MenuBarPanel::toggle(const QPoint& pointer, const QRect& item) {
    if (isShown()) {
        hide();
        return;
    }
    // The status item's click that just closed the panel from outside.
    if (dismissedAt_ && dismissedAt_->msecsTo(uiClock().now()) < reopenGuard.count()) {
        dismissedAt_.reset();
        return;
    }
    show(pointer, item);
}

void MenuBarPanel::grabInput() {
    // A click anywhere else on the screen comes here first, and closes the panel.
    if (window_->isVisible()) window_->setMouseGrabEnabled(true);
}

bool MenuBarPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window_) return false;
    switch (event->type()) {
    case QEvent::Expose:
        if (window_->isExposed()) grabInput();
        break;
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            dismiss();
            return true;
        }
        break;
    case QEvent::MouseButtonPress:
        if (!QRect(QPoint(), window_->size()).contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
            dismiss();
            return true;
        }
        break;
    default:
        break;
    }
    return false;
}

} // namespace keltoui
