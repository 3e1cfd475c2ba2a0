/*
 * Bounds and cleans text, cutting it first where a limit applies so that later passes see only
 * what is kept.
 */
#include "Support/TextBounds.h"

#include "Support/TextTrimming.h"

namespace support {

QString cutText(const QString& text, qsizetype limit) {
    if (text.size() <= limit) return text;
    qsizetype end = std::max<qsizetype>(limit, 0);
    // For "ab" plus a surrogate pair and limit 3, the cut would fall inside the pair, so end drops
    // to 2. text[end] exists because the text is longer than the limit.
    if (end > 0 && text[end - 1].isHighSurrogate() && text[end].isLowSurrogate()) --end;
    return text.left(end);
}

bool breaksLine(QChar ch) {
    const QChar::Category category = ch.category();
    return category == QChar::Other_Control || category == QChar::Separator_Line ||
           category == QChar::Separator_Paragraph;
}

QString oneLine(const QString& text, qsizetype limit) {
    QString line = cutText(text, limit);
    for (QChar& ch : line)
        if (breaksLine(ch)) ch = QLatin1Char(' ');
    return line;
}

QString longText(const QString& text, qsizetype limit) {
    QString cut = cutText(text, limit);
    if (cut.contains(QChar(u'\0'))) cut.remove(QChar(u'\0'));
    return cut;
}

QString shownFileName(const QString& name) {
    QString shown;
    shown.reserve(name.size());
    for (QChar ch : name) {
        if (isBidiControl(ch)) continue;
        shown += breaksLine(ch) ? QChar(u' ') : ch;
    }
    return shown;
}

} // namespace support
