#pragma once

#include "MentionCompletion.h"
#include "NotesHighlighter.h"

#include <QColor>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QQuickTextDocument>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace meetingnotes {

// What the notes editor does beyond plain typing: tints mentions and date phrases on the text
// area's document (NotesHighlighter), feeds the @-mention completion from the caret, inserts an
// accepted person, and replaces a clicked date phrase by a picked day. Edits go through the
// document, so the text area's undo takes them back like typing. Main thread.
class NotesEditorState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickTextDocument* document READ document WRITE setDocument NOTIFY documentChanged)
    Q_PROPERTY(QDateTime reference READ reference WRITE setReference NOTIFY referenceChanged)
    Q_PROPERTY(meetingnotes::MentionCompletion* completion READ completion CONSTANT)
    Q_PROPERTY(QColor mentionColor READ mentionColor WRITE setMentionColor NOTIFY colorsChanged)
    Q_PROPERTY(QColor dateColor READ dateColor WRITE setDateColor NOTIFY colorsChanged)

public:
    explicit NotesEditorState(QObject* parent = nullptr);
    ~NotesEditorState() override;

    QQuickTextDocument* document() const { return document_; }
    void setDocument(QQuickTextDocument* document);
    QDateTime reference() const { return reference_; }
    void setReference(const QDateTime& reference);
    MentionCompletion* completion() { return &completion_; }
    QColor mentionColor() const { return mentionColor_; }
    void setMentionColor(const QColor& color);
    QColor dateColor() const { return dateColor_; }
    void setDateColor(const QColor& color);

    // After every text or selection change.
    Q_INVOKABLE void refresh(int selectionStart, int selectionEnd);
    // A key the text area is about to handle: -2 when the popup leaves it to the text area, -1
    // when the popup consumed it, else the caret position after an inserted mention.
    Q_INVOKABLE int handleKey(int key);
    // The popup's row (a click, Tab or Return): the caret position after the inserted mention, or
    // -1 when nothing was inserted.
    Q_INVOKABLE int accept(int index);
    // The popup's corner for the "@" line's rectangle, kept inside an editor of `width`.
    Q_INVOKABLE void placeCompletion(double x, double lineBottom, double width);
    // The date phrase at a character position: start, length, phrase and the day it names (the
    // reference day when it names none); empty outside a phrase.
    Q_INVOKABLE QVariantMap dateAt(int position) const;
    // Replaces the phrase clicked earlier by the written form of `day`, only when the text at its
    // range is still that phrase. The caret position after it, or -1.
    Q_INVOKABLE int pickDay(int start, int length, const QString& phrase, const QDateTime& day);
    // Dropped plain text at a character position, as one step of the text area's undo; the caret
    // position after it, or -1.
    Q_INVOKABLE int insertText(int position, const QString& text);
    // The tints as laid out: start, length and kind ("mention" or "date"), in text order.
    Q_INVOKABLE QVariantList tints() const;

signals:
    void documentChanged();
    void referenceChanged();
    void colorsChanged();

private:
    QTextDocument* textDocument() const;
    void followContacts();
    int insert(qsizetype start, qsizetype length, const QString& text);
    QString plainText() const;

    QPointer<QQuickTextDocument> document_;
    QPointer<NotesHighlighter> highlighter_;
    QDateTime reference_;
    MentionCompletion completion_;
    QColor mentionColor_{0xc0, 0x39, 0x2b, 46};
    QColor dateColor_{0x6b, 0x6b, 0x6b, 46};
    // The people for a mention's query and, beside them, their names folded.
    QList<storage::Contact> search(const QString& query, QStringList& foldedNames) const;

    QList<storage::Contact> contacts_;
    // The library's people as the contact search orders them (own contact first, then by name in
    // code-point order), with their folded spellings: the search runs on every key of a mention.
    struct Searchable {
        storage::Contact contact;
        QStringList folded;
    };
    QList<Searchable> searchable_;
};

} // namespace meetingnotes
