#pragma once

#include "App/Sources/MainWindow/LibraryModel.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace app {

class MirrorWriter;

// The state of the sheet "Begriff korrigieren" for one dictionary draft: the wrong spelling, the
// correction and the scope being edited, the words of the draft's line as chips, and "Sichern",
// which adds the pair to the library (correcting what is stored in that scope) and rewrites the
// mirror files of the meetings it changed. The sheet never writes the library's draft; its
// presentation clears it. Main thread; the scope lookup is synchronous, the save runs on a worker
// thread (it corrects every stored transcript of the scope) and reports back here.
class QuickDictionarySheet : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The main window's LibraryModel; the draft is taken from it by open().
    Q_PROPERTY(QObject* library READ library WRITE setLibrary NOTIFY libraryChanged)
    // The mirror writer; none: no mirror file is rewritten.
    Q_PROPERTY(QObject* mirror READ mirror WRITE setMirror NOTIFY mirrorChanged)
    Q_PROPERTY(QString draftId READ draftId NOTIFY draftChanged)
    Q_PROPERTY(QString wrong READ wrong WRITE setWrong NOTIFY wrongChanged)
    Q_PROPERTY(QString right READ right WRITE setRight NOTIFY rightChanged)
    // The area or project id; empty: all meetings.
    Q_PROPERTY(QString scopeId READ scopeId WRITE setScopeId NOTIFY scopeIdChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    // "wrong", "right" or empty: the field that should have the keyboard focus.
    Q_PROPERTY(QString focusField READ focusField WRITE setFocusField NOTIFY focusFieldChanged)
    // The words of the draft's line, one chip each.
    Q_PROPERTY(QStringList words READ words NOTIFY draftChanged)
    // The space-separated words of `wrong`: a chip of one of them is highlighted (case counts).
    Q_PROPERTY(QStringList chosenWords READ chosenWords NOTIFY wrongChanged)
    Q_PROPERTY(bool canSave READ canSave NOTIFY rightChanged)
    // A save is running: the sheet waits for `saved` or an error.
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)

public:
    using Draft = LibraryModel::DictionaryDraft;

    explicit QuickDictionarySheet(QObject* parent = nullptr);

    // The words of a line: split at white space, "-" and "/", punctuation trimmed from both ends,
    // at least two characters, the first of those equal ignoring case, in the order of the line.
    static QStringList wordsOf(const QString& line);

    QObject* library() const { return library_; }
    void setLibrary(QObject* library);
    QObject* mirror() const;
    void setMirror(QObject* mirror);
    QString draftId() const;
    const Draft& draft() const { return draft_; }
    const QString& wrong() const { return wrong_; }
    void setWrong(const QString& wrong);
    const QString& right() const { return right_; }
    void setRight(const QString& right);
    QString scopeId() const;
    void setScopeId(const QString& scopeId);
    const std::optional<QUuid>& scope() const { return scopeId_; }
    const QString& error() const { return error_; }
    const QString& focusField() const { return focusField_; }
    void setFocusField(const QString& field);
    const QStringList& words() const { return words_; }
    QStringList chosenWords() const;
    bool canSave() const;
    bool saving() const { return saving_; }

    // The opening steps, when the sheet is shown: the draft of the library (or `draft`), its wrong
    // spelling, the scope of the meeting in front, the focus.
    Q_INVOKABLE void open();
    void open(const Draft& draft);
    // A word chip: appended to the wrong spelling (or taken as it), focus to "Richtig".
    Q_INVOKABLE void chooseWord(const QString& word);
    // "Sichern": starts storing the pair on a worker thread; false when nothing was started (no
    // library, or a save still running). Then `saved` (the sheet closes), or `error` holds the
    // message and the input stays. The mirrors of changed meetings are scheduled either way, also
    // when the sheet has gone away meanwhile.
    Q_INVOKABLE bool save();

signals:
    void libraryChanged();
    void mirrorChanged();
    void draftChanged();
    void wrongChanged();
    void rightChanged();
    void scopeIdChanged();
    void errorChanged();
    void focusFieldChanged();
    void savingChanged();
    void saved();

private:
    QPointer<LibraryModel> library_;
    QPointer<QObject> mirror_;
    Draft draft_;
    QStringList words_;
    QString wrong_;
    QString right_;
    std::optional<QUuid> scopeId_;
    QString error_;
    QString focusField_;
    bool saving_ = false;
};

} // namespace app
