#include "App/Sources/LibraryViews/MeetingFormat.h"

#include <QHash>
#include <memory>
#include <unicode/udatpg.h>

namespace app::MeetingFormat {

namespace {

// ICU's pattern letters in Qt's: the weekday's "EEE" is Qt's "ddd"; day, month and literals in
// quotes read the same.
QString qtPattern(const QString& icu) {
    QString out;
    for (qsizetype i = 0; i < icu.size();) {
        const QChar c = icu.at(i);
        if (c == QLatin1Char('\'')) {
            const qsizetype end = icu.indexOf(QLatin1Char('\''), i + 1);
            const qsizetype stop = end < 0 ? icu.size() : end + 1;
            out += icu.mid(i, stop - i);
            i = stop;
            continue;
        }
        qsizetype run = 1;
        while (i + run < icu.size() && icu.at(i + run) == c)
            ++run;
        if (c == QLatin1Char('E') || c == QLatin1Char('c'))
            out += run >= 4 ? QStringLiteral("dddd") : QStringLiteral("ddd");
        else if (c == QLatin1Char('L'))
            out += QString(run, QLatin1Char('M'));
        else
            out += icu.mid(i, run);
        i += run;
    }
    return out;
}

QString pattern(const QLocale& locale, const char16_t* skeleton, const QString& fallback) {
    static QHash<QString, QString> cache;
    const QString key = locale.name() + QLatin1Char('|') + QString::fromUtf16(skeleton);
    if (const auto it = cache.constFind(key); it != cache.constEnd()) return *it;
    QString result = fallback;
    UErrorCode status = U_ZERO_ERROR;
    const QByteArray name = locale.name().toLatin1();
    std::unique_ptr<UDateTimePatternGenerator, decltype(&udatpg_close)> generator(
        udatpg_open(name.constData(), &status), &udatpg_close);
    if (U_SUCCESS(status)) {
        UChar buffer[128];
        const int32_t length = udatpg_getBestPattern(generator.get(), skeleton, -1, buffer, 128, &status);
        if (U_SUCCESS(status)) result = qtPattern(QString(reinterpret_cast<const QChar*>(buffer), length));
    }
    cache.insert(key, result);
    return result;
}

} // namespace

QString day(const QDateTime& date, const QLocale& locale) {
    return locale.toString(date.toLocalTime(), pattern(locale, u"EEEdMM", QStringLiteral("ddd, d.MM.")));
}

QString dayMonth(const QDateTime& date, const QLocale& locale) {
    return locale.toString(date.toLocalTime(), pattern(locale, u"dMM", QStringLiteral("d.MM.")));
}

QString monthYear(const QDateTime& date, const QLocale& locale) {
    const QDateTime local = date.toLocalTime();
    const QString qt = pattern(locale, u"yMMMM", QStringLiteral("MMMM y"));
    // Qt pads and signs its year fields; the year goes in as a quoted literal instead.
    QString out;
    bool quoted = false;
    bool yearDone = false;
    for (qsizetype i = 0; i < qt.size(); ++i) {
        const QChar c = qt.at(i);
        if (c == QLatin1Char('\'')) quoted = !quoted;
        if (!quoted && c == QLatin1Char('y')) {
            while (i + 1 < qt.size() && qt.at(i + 1) == QLatin1Char('y'))
                ++i;
            if (!yearDone) out += QLatin1Char('\'') + QString::number(local.date().year()) + QLatin1Char('\'');
            yearDone = true;
            continue;
        }
        out += c;
    }
    return locale.toString(local, out);
}

QString time(const QDateTime& date, const QLocale& locale) {
    return locale.toString(date.toLocalTime().time(), QLocale::ShortFormat);
}

QString clock(qint64 seconds) {
    seconds = std::max<qint64>(0, seconds);
    if (seconds < 3600) return QString::asprintf("%02lld:%02lld", seconds / 60, seconds % 60);
    return QString::asprintf("%lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
}

} // namespace app::MeetingFormat
