#pragma once

#include "Storage/People/Contact.h"

#include "Support/TextRange.h"

#include <QColor>
#include <optional>
#include <QSyntaxHighlighter>

namespace meetingnotes {

// Tints the notes on screen: known people's @-mentions and date phrases get a background colour
// as display formats of the document's layout, never part of the text, not copied and not undone.
// Works line by line (a mention or a date never spans a line break), so a keystroke re-tints only
// its own line. Dates are tinted after mentions: where both overlap, the date tint shows.
class NotesHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    explicit NotesHighlighter(QTextDocument* document);

    // A changed list re-tints every line.
    void setContacts(const QList<storage::Contact>& contacts);
    void setColors(const QColor& mention, const QColor& date);
    const QColor& mentionColor() const { return mention_; }
    const QColor& dateColor() const { return date_; }
    // The known person's mention that begins at `at` of a line, when there is one.
    std::optional<support::TextRange> mentionAt(const QString& line, qsizetype at) const;

protected:
    void highlightBlock(const QString& text) override;

private:
    // The people whose spelling follows one of the line's "@" signs; the scanner decides.
    QList<storage::Contact> candidates(const QString& line) const;

    struct Spelling {
        QString needle; // "@" and the spelling, folded as the mention scanner folds it
        qsizetype contact;
    };
    QList<storage::Contact> contacts_;
    QList<Spelling> spellings_;
    QColor mention_;
    QColor date_;
};

} // namespace meetingnotes
