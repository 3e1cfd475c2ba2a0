#pragma once

#include <QObject>
#include <QPointer>

class QQuickItem;

namespace keltoui {

// Return and Enter press the focused button as Space does: Qt Quick's buttons take Space alone on
// Linux, and a keyboard user who sees the focus on a button expects Return to press it. The press
// goes through the button's own key handling (a held key presses once, a checkable one toggles).
// Application-wide, installed once at start-up (keltoui::startUp); a second call does nothing.
// Main thread only.
class ButtonKeys : public QObject {
    Q_OBJECT
public:
    static void install();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
    QPointer<QQuickItem> pressed_;
};

} // namespace keltoui
