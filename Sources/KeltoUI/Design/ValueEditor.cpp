#include "ValueEditor.h"

#include "Support/TextBounds.h"

namespace keltoui {

void ValueEditor::setDraft(const QString& draft) {
    if (draft_ == draft) return;
    draft_ = draft;
    emit draftChanged();
}

void ValueEditor::begin(const QString& value) {
    setDraft(value);
    setEditing(true);
}

QString ValueEditor::commit() {
    // A value row holds one line: pasted tabs and breaks inside it become spaces.
    const QString text = trimmedEntry(support::oneLine(draft_));
    setEditing(false);
    return text;
}

void ValueEditor::cancel(const QString& value) {
    setDraft(value);
    setEditing(false);
}

QString ValueEditor::trimmedEntry(const QString& text) {
    // QChar::isSpace covers Unicode white space and the line and paragraph separators.
    return text.trimmed();
}

void ValueEditor::setEditing(bool editing) {
    if (editing_ == editing) return;
    editing_ = editing;
    emit editingChanged();
}

} // namespace keltoui
