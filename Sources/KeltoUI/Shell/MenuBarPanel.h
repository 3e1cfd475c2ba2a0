#pragma once

#include <QDateTime>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QUrl>
#include <chrono>
#include <optional>

class QQmlEngine;
class QQuickItem;
class QQuickWindow;

namespace keltoui {

// The window of the menu-bar panel: a frameless window on top of the others that shows the
// application's panel content (a QML file whose root item sizes itself, usually a
// MenuBarPanelFrame) next to the status item in the tray. It opens on a click of the status item
// and closes like a menu: on Escape, on a click anywhere outside it, when another window takes the
// focus, or on the next click of the status item. It is an ordinary tool window, not a pop-up
// window, so that screen readers find it among the application's windows. The window takes the
// content's size. Main thread.
class MenuBarPanel : public QObject {
    Q_OBJECT
public:
    // A click of the status item that closed the panel by taking its focus does not open it again
    // when it reaches the status item this soon after.
    static constexpr std::chrono::milliseconds reopenGuard{400};

    // Loads `content` in `engine` at once; failures are logged and leave the panel empty.
    MenuBarPanel(QQmlEngine& engine, const QUrl& content, QObject* parent = nullptr);
    ~MenuBarPanel() override;

    // Shows the panel for a click of the status item, or hides it when shown. `pointer` is the
    // global position of the click; `item` the status item's place on the screen when the tray
    // tells it (an empty rectangle when not).
    void toggle(const QPoint& pointer, const QRect& item = {});
    void show(const QPoint& pointer, const QRect& item = {});
    void hide();
    bool isShown() const;

    QQuickWindow* window() const { return window_; }
    QQuickItem* content() const { return content_; }

    // Where a panel of `size` opens for a click at `anchor` on a screen whose free area is
    // `available`: centred under or over the anchor, at the edge of the free area next to the tray
    // (the top edge when the anchor is in the upper half, else the bottom edge), and kept inside
    // it. `last` is where the panel stood when it was open before: a click within its width at
    // the same edge (the same status item, clicked a few pixels aside) opens it there again.
    static QPoint position(const QSize& size, const QRect& available, const QPoint& anchor,
                           const std::optional<QRect>& last = std::nullopt);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();
    void grabInput();
    void dismiss();

    QQuickWindow* window_;
    QQuickItem* content_ = nullptr;
    // Where it was asked to open, on which free area of a screen, and where it stood last.
    QPoint anchor_;
    QRect available_;
    std::optional<QRect> last_;
    // When the panel last closed because something outside it was clicked or focused.
    std::optional<QDateTime> dismissedAt_;
};

} // namespace keltoui
