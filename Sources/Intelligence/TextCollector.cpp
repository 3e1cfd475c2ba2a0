#include "TextCollector.h"

#include "Intelligence/AttachmentText.h"
#include "Support/Lines.h"
#include "Support/Regex.h"
#include "Support/TextTrimming.h"

#include <algorithm>

namespace intelligence {

TextCollector::TextCollector(qsizetype limit) : limit_(limit), nextCheck_(limit + 2) {}

void TextCollector::append(QStringView text) {
    for (const QChar ch : text) {
        if (full_) return;
        add(ch);
        checkWhenGrown();
    }
}

void TextCollector::appendRepeated(QChar ch, qsizetype count) {
    if (support::isHorizontalBlank(ch) && !support::isNewline(ch)) {
        // More blanks than the cut holds in a row cannot show: the cut falls inside them.
        if (lineHasText_) blanks_ += QString(std::min(count, limit_ + 2 - blanks_.size()), ch);
        return;
    }
    for (qsizetype i = 0; i < count && !full_; ++i) {
        add(ch);
        checkWhenGrown();
    }
}

void TextCollector::lineBreak() {
    // Blanks at the end of a line are trimmed, and so are line breaks before the first text.
    blanks_.clear();
    lineHasText_ = false;
    if (full_ || kept_.isEmpty() || emptyLines_ >= 2) return;
    kept_ += QLatin1Char('\n');
    ++emptyLines_;
}

void TextCollector::add(QChar ch) {
    if (support::isNewline(ch)) return lineBreak();
    if (support::isHorizontalBlank(ch)) {
        if (lineHasText_ && blanks_.size() < limit_ + 2) blanks_ += ch;
        return;
    }
    kept_ += blanks_;
    blanks_.clear();
    kept_ += ch;
    lineHasText_ = true;
    emptyLines_ = 0;
}

void TextCollector::checkWhenGrown() {
    // Cleaning can only shorten the text, so it cannot hold more than `limit` units before what is
    // kept has as many; after that it is cleaned again whenever it has doubled.
    if (full_ || kept_.size() < nextCheck_) return;
    if (AttachmentText::clean(kept_).size() > limit_)
        full_ = true;
    else
        nextCheck_ = kept_.size() * 2;
}

// Here, not beside the readers: the reader program cleans as it collects.
QString AttachmentText::clean(const QString& text) {
    static const auto blankLines = support::Regex::make(QStringLiteral("\n{3,}"));
    QString spaced = text;
    spaced.replace(QChar(0x00A0), QLatin1Char(' '));
    // A NUL is no text, and would end it for every C reader (SQLite's functions among them).
    spaced.remove(QChar(u'\0'));
    QStringList lines = support::splitLines(spaced);
    for (QString& line : lines)
        line = support::trimmedBlanks(line);
    return blankLines->replaceAll(lines.join(QLatin1Char('\n')), QStringLiteral("\n\n")).trimmed();
}

} // namespace intelligence
