#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

namespace app {

class LibraryModel;

// Correcting a misrecognised word wherever it can be selected: the text menus' "Begriff
// korrigieren …" and the command of the same name (Ctrl+Shift+K) both make a dictionary draft of
// the selection in the library model, which brings up the quick dictionary sheet. The selection
// comes from the views (the selected text of the focused text item); the clipboard is never used.
// One instance for the process; main thread only.
class WordCorrection : public QObject {
    Q_OBJECT
public:
    using SelectionSource = std::function<QString()>;

    static WordCorrection& shared();

    // The model that receives drafts; the main window calls it every time its content is shown.
    Q_INVOKABLE void install(QObject* libraryModel);
    void setSelectionSource(SelectionSource source) { selectionSource_ = std::move(source); }

    // The command and the menu item: open() with the current selection, or with empty text.
    Q_INVOKABLE void correct();
    // A new draft with the text trimmed of spaces, line breaks and punctuation at both ends as
    // the wrong spelling; an empty text opens the sheet too. Nothing without a model.
    Q_INVOKABLE void open(const QString& wrong);
    QString selectedText() const;

    static QString trimmed(const QString& text);

private:
    WordCorrection() = default;
    QPointer<LibraryModel> library_;
    SelectionSource selectionSource_;
};

} // namespace app
