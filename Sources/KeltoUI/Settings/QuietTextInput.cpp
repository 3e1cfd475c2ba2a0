#include "QuietTextInput.h"

#include "Support/Clock.h"
#include "TextInputs.h"
#include "KeltoUI/Design/UiClock.h"

#include <QQuickWindow>
#include <QTimer>

namespace keltoui {

namespace {

// A one-line input that gives up a focus it did not ask for. A password prompt (the app lock's)
// and a field whose view gives it the keyboard on purpose (`keepsFocus`, the first run's name
// step) keep it: the user is expected to type there at once.
bool givesUpFocus(const QQuickItem* item) {
    return textinputs::isSingleLine(item) && item->property("echoMode").toInt() == 0 &&
           !item->property("keepsFocus").toBool();
}

// The one-line inputs below `item` that hold the focus within a chain of focused scopes up to
// the window's root: the one the window gives active focus to when it becomes active.
void clearInitialFocus(QQuickItem* item) {
    for (QQuickItem* child : item->childItems()) {
        if (!child->hasFocus()) {
            // Outside a focused scope nothing is given the focus by the window.
            if (!child->isFocusScope()) clearInitialFocus(child);
            continue;
        }
        if (givesUpFocus(child))
            child->setFocus(false);
        else if (textinputs::isSingleLine(child))
            continue;
        else
            clearInitialFocus(child);
    }
}

} // namespace

QuietTextInput::QuietTextInput(QQuickItem* parent) : QQuickItem(parent) {}

QuietTextInput::~QuietTextInput() {
    disconnect(observation_);
}

void QuietTextInput::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange) setUp(value.window);
}

void QuietTextInput::releaseAutomaticFocus(QQuickWindow* window) {
    if (!window) return;
    QQuickItem* responder = window->activeFocusItem();
    if (givesUpFocus(responder)) textinputs::release(responder);
}

void QuietTextInput::setUp(QQuickWindow* window) {
    if (!window || window == observedWindow_) return;
    observedWindow_ = window;

    const QPointer<QQuickWindow> weak(window);
    // On the next turn the rest of the view exists: the field that would get the focus when the
    // window becomes active, or that already has it, gives it up.
    QTimer::singleShot(0, this, [weak] {
        if (!weak) return;
        clearInitialFocus(weak->contentItem());
        releaseAutomaticFocus(weak);
        textinputs::quietAll(weak->contentItem());
    });
    releases_.push_back(uiClock().schedule(lateRelease, this, [weak] { releaseAutomaticFocus(weak); }));

    disconnect(observation_);
    observation_ = connect(window, &QQuickWindow::activeFocusItemChanged, this, [weak] {
        if (!weak) return;
        textinputs::quietAll(weak->contentItem());
        textinputs::quiet(weak->activeFocusItem());
    });
}

} // namespace keltoui
