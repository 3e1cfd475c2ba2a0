#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <memory>
#include <vector>

namespace support {
class TimerHandle;
}

namespace keltoui {

// Placed once in a window's content (the main window's root), it keeps that window's one-line
// text inputs from taking the keyboard focus by themselves when the window opens, and keeps the
// typing aids out of every text input of the window (see textinputs::quiet).
//
// Each time it enters a window other than the one it set up last: on the next turn (when the rest
// of the view exists) the one-line input that would get the focus is cleared, an automatic focus
// of a one-line input is released (and again 0.3 s later) and all inputs are quieted; and from then on every
// change of the window's focus item quiets all inputs and the new focus item. A multi-line editor keeps its
// focus. It has no size and draws nothing. Main thread only.
class QuietTextInput : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
public:
    static constexpr std::chrono::milliseconds lateRelease{300};

    explicit QuietTextInput(QQuickItem* parent = nullptr);
    ~QuietTextInput() override;

    QQuickWindow* observedWindow() const { return observedWindow_; }

    // Takes the focus from a one-line input that holds it in `window`.
    static void releaseAutomaticFocus(QQuickWindow* window);

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    void setUp(QQuickWindow* window);

    QPointer<QQuickWindow> observedWindow_;
    QMetaObject::Connection observation_;
    std::vector<std::unique_ptr<support::TimerHandle>> releases_;
};

} // namespace keltoui
