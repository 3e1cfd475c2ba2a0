#include "TextInputs.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QVariant>

namespace keltoui::textinputs {

bool isSingleLine(const QObject* object) {
    return object && object->inherits("QQuickTextInput");
}

bool isTextInput(const QObject* object) {
    return object && (object->inherits("QQuickTextInput") || object->inherits("QQuickTextEdit"));
}

bool isEditable(const QQuickItem* input) {
    return isTextInput(input) && !input->property("readOnly").toBool();
}

void quiet(QQuickItem* input) {
    if (!isTextInput(input)) return;
    auto hints = Qt::InputMethodHints(input->property("inputMethodHints").toInt());
    hints |= hints == Qt::ImhNone ? searchHints : Qt::ImhNoPredictiveText;
    if (int(hints) != input->property("inputMethodHints").toInt())
        input->setProperty("inputMethodHints", int(hints));
}

void quietAll(QQuickItem* root) {
    if (!root) return;
    if (isEditable(root)) quiet(root);
    for (QQuickItem* child : root->childItems())
        quietAll(child);
}

void release(QQuickItem* input) {
    if (!input || !input->hasActiveFocus()) return;
    input->setFocus(false);
    // A focus scope that gave the input its focus keeps active focus itself, but when the input
    // was forced into focus on its own the window still names it: hand focus to the root.
    if (input->hasActiveFocus() && input->window()) input->window()->contentItem()->forceActiveFocus();
}

} // namespace keltoui::textinputs
