#pragma once

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QWindow>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <optional>

class QJSEngine;
class QQmlEngine;
class QQuickItem;
class QQuickWindow;

namespace keltoui {

// Keeps the application's text inputs from taking the keyboard focus by themselves. It remembers
// the last mouse press (left or right) and key press of the application; whenever the focus item
// of a window that has been active changes to an editable text input, it asks whether a press
// less than 0.6 s old asked for it (a click on that input, a click in another window, any key but
// the navigation keys) and otherwise takes the focus away on the next turn. Code that focuses a
// field itself calls `allowFocus()` first, which lets every focus change of the next 0.5 s through.
// Every text input that becomes the focus item, and every editable one of a window that becomes
// active, is quieted (textinputs::quiet).
//
// Application-wide, installed once at start-up; times come from the views' clock (uiClock).
// Main thread only. The QML singleton `TextInputGuard` offers `allowFocus()` to inline editors.
class TextInputGuard : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static constexpr std::chrono::milliseconds askWindow{600};
    static constexpr std::chrono::milliseconds allowWindow{500};

    struct Interaction {
        QDateTime time;
        QPointer<QWindow> window;
        QPointF point;              // in the window's coordinates
        std::optional<int> keyCode; // the Qt::Key of a key press; absent for a mouse press
    };

    // No default argument: Qt 6.4 would build a QML instance of its own instead of create().
    explicit TextInputGuard(QObject* parent);

    static TextInputGuard& shared();
    static TextInputGuard* create(QQmlEngine*, QJSEngine*);

    // Sets the guard up for the application; a second call does nothing. Needs a QGuiApplication.
    static void install();
    static bool installed();
    // Every focus change during the next 0.5 s is let through.
    Q_INVOKABLE static void allowFocus();

    static std::optional<Interaction> lastInteraction();

    // Whether `target` getting the focus in `window` was not asked for by `last` at `now`.
    static bool unasked(const std::optional<Interaction>& last, QQuickItem* target, QQuickWindow* window,
                        const QDateTime& now);
    // The item a press at `point` (in `root`'s coordinates) reaches: the topmost visible, enabled
    // item there that takes mouse presses; when none does, the topmost, deepest item there (a
    // press on a label or a background); null when the point lies outside every item.
    static QQuickItem* hitTest(QQuickItem* root, const QPointF& point);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watch(QWindow* window);
    void focusItemChanged(QQuickWindow* window);
    void keepFocusUnasked(QQuickWindow* window);

    bool installed_ = false;
    std::optional<Interaction> lastInteraction_;
    QDateTime allowedUntil_;
    QHash<QWindow*, QMetaObject::Connection> observations_;
};

} // namespace keltoui
