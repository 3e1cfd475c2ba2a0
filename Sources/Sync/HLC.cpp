/*
 * Writes clock stamps as text, reads them back and orders them. format() pads both numbers so that
 * plain text comparison also orders them by number, which compare() relies on, since it never
 * parses. parse() is the tolerant way back and falls back to zeros.
 */
#include "Sync/HLC.h"

#include <QStringList>
#include <limits>

namespace syncing {

QString HLC::format(qint64 wall, qint64 counter, const QString& node) {
    QString text = QString::number(wall);
    // Without padding "9" would sort after "10". Wall 5, counter 255 and node "a" give
    // "0000000000005-00ff-a".
    if (text.size() < 13) text.prepend(QString(13 - text.size(), QLatin1Char('0')));
    QString count = counter < 0 ? QString::number(counter, 16) : QString::number(quint64(counter), 16);
    if (count.size() < 4) count.prepend(QString(4 - count.size(), QLatin1Char('0')));
    return text + QLatin1Char('-') + count + QLatin1Char('-') + node;
}

namespace {

// A decimal or hexadecimal signed 64-bit number with an optional sign, else 0.
qint64 readStampNumber(const QString& piece, int base) {
    if (piece.isEmpty()) return 0;
    bool ok = false;
    const qint64 value = piece.toLongLong(&ok, base);
    if (!ok) return 0;
    // toLongLong accepts surrounding spaces and a "0x" prefix; a stamp piece has neither.
    for (QChar c : piece) {
        if (c == QLatin1Char('+') || c == QLatin1Char('-')) continue;
        if (base == 10 ? !c.isDigit() || c.unicode() > 0x7f : !isxdigit(c.toLatin1()) || c.unicode() > 0x7f)
            return 0;
    }
    return value;
}

bool isAscii(const QString& s) {
    for (QChar c : s)
        if (c.unicode() >= 0x80) return false;
    return true;
}

} // namespace

HLC::Parts HLC::parse(const QString& stamp) {
    const QStringList pieces = stamp.split(QLatin1Char('-'), Qt::KeepEmptyParts);
    if (pieces.size() < 3) return {};
    Parts parts;
    parts.wall = readStampNumber(pieces[0], 10);
    parts.counter = readStampNumber(pieces[1], 16);
    // The node may itself contain hyphens: "0000000000005-00ff-a-b" splits into four pieces, and
    // the last two are joined again as "a-b".
    parts.node = pieces.mid(2).join(QLatin1Char('-'));
    return parts;
}

int HLC::compare(const QString& a, const QString& b) {
    if (isAscii(a) && isAscii(b)) return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
    // Scalar-value order on the canonical composition of both.
    const QList<uint> x = a.normalized(QString::NormalizationForm_C).toUcs4();
    const QList<uint> y = b.normalized(QString::NormalizationForm_C).toUcs4();
    const qsizetype n = std::min(x.size(), y.size());
    for (qsizetype i = 0; i < n; ++i)
        if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
    return x.size() == y.size() ? 0 : (x.size() < y.size() ? -1 : 1);
}

} // namespace syncing
