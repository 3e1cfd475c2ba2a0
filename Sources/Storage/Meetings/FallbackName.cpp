#include "Storage/Database/AppDatabase.h"

#include <QCoreApplication>

namespace storage {

namespace {

// The letter A..Z for a label that is a whole decimal 1..26 ("+3", "03"), else the label itself.
// Only ASCII digits count, and no white space, so "٣" or " 3" stay as they are.
QString mark(const QString& label) {
    qsizetype i = 0;
    if (i < label.size() && (label[i] == QLatin1Char('+') || label[i] == QLatin1Char('-'))) ++i;
    const bool negative = i > 0 && label[0] == QLatin1Char('-');
    if (i == label.size()) return label;
    int n = 0;
    for (; i < label.size(); ++i) {
        const char16_t c = label[i].unicode();
        if (c < u'0' || c > u'9') return label;
        // Anything past 26 is the label itself; stop before the number can overflow.
        if (n <= 26) n = n * 10 + (c - u'0');
    }
    if (negative || n < 1 || n > 26) return label;
    return QString(QLatin1Char(static_cast<char>('A' + n - 1)));
}

} // namespace

QString AppDatabase::fallbackName(const QString& trackKind, const QString& label, bool localized) {
    const bool mic = trackKind == QLatin1String("mic");
    if (label.isEmpty()) {
        if (mic) return localized ? QCoreApplication::translate("storage", "Ich") : QStringLiteral("Ich");
        return localized ? QCoreApplication::translate("storage", "Gegenseite")
                         : QStringLiteral("Gegenseite");
    }
    const QString m = mark(label);
    if (mic)
        return localized ? QCoreApplication::translate("storage", "Im Raum %1").arg(m)
                         : QStringLiteral("Im Raum ") + m;
    return localized ? QCoreApplication::translate("storage", "Sprecher %1").arg(m)
                     : QStringLiteral("Sprecher ") + m;
}

} // namespace storage
