#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QUrl>

class QQmlEngine;
class QQuickItem;
class QQuickWindow;

namespace keltoui {

// The window of the menu-bar panel: a frameless pop-up that shows the application's panel content
// (a QML file whose root is a MenuBarPanelFrame) next to the status item in the tray. It opens on
// a click of the status item, at the pointer, and closes on a click elsewhere or when toggled
// again; the window takes the content's size. Main thread.
class MenuBarPanel : public QObject {
    Q_OBJECT
public:
    // Loads `content` in `engine` at once; failures are logged and leave the panel empty.
    MenuBarPanel(QQmlEngine& engine, const QUrl& content, QObject* parent = nullptr);
    ~MenuBarPanel() override;

    // Shows the panel at `pointer` (global position of the click), or hides it when shown.
    void toggle(const QPoint& pointer);
    void show(const QPoint& pointer);
    void hide();
    bool isShown() const;

    QQuickWindow* window() const { return window_; }
    QQuickItem* content() const { return content_; }

    // Where a panel of `size` opens for a click at `pointer` on a screen whose free area is
    // `available`: centred under or over the pointer, at the edge of the free area next to the
    // tray (the top edge when the pointer is in the screen's upper half, else the bottom edge),
    // and kept inside it.
    static QPoint position(const QSize& size, const QRect& available, const QPoint& pointer);

private:
    QQuickWindow* window_;
    QQuickItem* content_ = nullptr;
};

} // namespace keltoui
