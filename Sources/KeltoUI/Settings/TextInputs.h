#pragma once

#include <Qt>

class QObject;
class QQuickItem;
class QQuickWindow;

namespace keltoui::textinputs {

// What keeps the desktop's typing aids out of a text input, on Qt Quick's input-method hints.
// A field without any hint has no declared content and gets the hints of a search field (no
// automatic capitals, no prediction); every quieted input gets no prediction or completion; a
// field that already declares its content (hidden text, digits, e-mail, ...) keeps that.
inline constexpr Qt::InputMethodHints searchHints = Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText;

// A Qt Quick text input: TextInput and TextField (single line), TextEdit and TextArea (multi-line).
bool isTextInput(const QObject* object);
bool isSingleLine(const QObject* object);
bool isEditable(const QQuickItem* input);

// Quiets one text input (editable or not); anything else is left alone.
void quiet(QQuickItem* input);
// Quiets every editable text input in the tree, each item before its children.
void quietAll(QQuickItem* root);

// Takes the keyboard focus away from `input` when it still has it, so that no text input has
// focus (the focus goes back to the enclosing scope).
void release(QQuickItem* input);

} // namespace keltoui::textinputs
