#pragma once

#include <QString>
#include <QStringView>

namespace intelligence {

// Gathers the text an attachment reader produces, but only as much as the attachment's cleaned
// and cut text can show, so that a document whose text expands without end (a run of thousands
// of spaces from one element, a hundred thousand pages) costs no more than the cut. Blanks at the
// start and end of a line, which cleaning trims, are never stored; a run of blanks inside a line
// is stored only as far as the cut could reach; empty lines beyond one in a row are dropped; and
// once what is kept already holds more than `limit` UTF-16 units after cleaning, full() tells the
// reader to stop. So AttachmentText::clean(text()) begins with the same `limit` units as the
// cleaned text of everything the reader would have produced. Line breaks are
// those of cleaning (support::isNewline); blanks are tabs and space separators. One reader, one
// thread.
class TextCollector {
public:
    explicit TextCollector(qsizetype limit);

    // Text of the current line; every line-break character in it ends a line.
    void append(QStringView text);
    void appendRepeated(QChar ch, qsizetype count);
    void lineBreak();

    // Enough is kept: the reader may stop.
    bool full() const { return full_; }
    // What was kept, to be cleaned.
    const QString& text() const { return kept_; }

private:
    void add(QChar ch);
    void checkWhenGrown();

    qsizetype limit_;
    QString kept_;
    // Blanks after the line's last other character: kept only if more text follows on the line.
    QString blanks_;
    bool lineHasText_ = false;
    int emptyLines_ = 0;
    bool full_ = false;
    qsizetype nextCheck_;
};

} // namespace intelligence
