/*
 * Checks and cleans text that comes from a peer before it is stored, sent or logged. The two
 * checks answer yes or no; the two cleaning functions return a new string. Lengths count UTF-16
 * units, and a cut steps back one unit rather than split a surrogate pair.
 */
#include "PeerText.h"

#include "TextTrimming.h"

#include <algorithm>

namespace support {

namespace {

QString cutAt(QString text, qsizetype maxLength) {
    // A negative maxLength means no limit.
    if (maxLength < 0 || text.size() <= maxLength) return text;
    qsizetype end = maxLength;
    // With a limit of 3, "ab" plus an emoji (4 units) becomes "ab", since the third unit is a high
    // surrogate.
    if (end > 0 && text.at(end - 1).isHighSurrogate()) --end;
    text.truncate(end);
    return text;
}

} // namespace

bool isWellFormedToken(QStringView token) {
    if (token.isEmpty() || token.size() > maxTokenLength) return false;
    for (const QChar ch : token)
        if (ch.unicode() < 0x21 || ch.unicode() > 0x7E) return false;
    return true;
}

bool isSafeHeaderValue(const QByteArray& value) {
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes from 0x80 up pass; without the cast they could be negative and count as below
        // 0x20.
        if ((byte < 0x20 && byte != '\t') || byte == 0x7F) return false;
    }
    return true;
}

QString withoutBidiControls(const QString& text, qsizetype maxLength) {
    QString kept;
    kept.reserve(maxLength < 0 ? text.size() : std::min(text.size(), maxLength));
    for (const QChar ch : text) {
        if (isBidiControl(ch)) continue;
        kept.append(ch);
        // One more than needed, so that cutting can see a surrogate pair's second half.
        if (maxLength >= 0 && kept.size() > maxLength) break;
    }
    return cutAt(std::move(kept), maxLength);
}

QString forLog(const QString& text, qsizetype maxLength) {
    QString line;
    qsizetype keep = std::min(text.size(), maxLength);
    if (keep < text.size() && keep > 0 && text.at(keep - 1).isHighSurrogate()) --keep;
    // The extra unit is for the ellipsis, which comes on top of maxLength.
    line.reserve(keep + 1);
    for (qsizetype i = 0; i < keep; ++i) {
        const QChar ch = text.at(i);
        const bool control = ch.category() == QChar::Other_Control || ch == QChar::LineSeparator ||
                             ch == QChar::ParagraphSeparator || isBidiControl(ch);
        line.append(control ? QChar(u' ') : ch);
    }
    if (keep < text.size()) line.append(QChar(0x2026));
    return line;
}

} // namespace support
