/*
 * Builds the display texts of a history row from stored data. The title is reduced to one line,
 * the detail line is joined from the parts that exist, and a search snippet is cut into plain and
 * emphasised runs at the marks defined by the database class.
 */
#include "App/Sources/History/HistoryRowText.h"

#include "App/Sources/LibraryViews/MeetingFormat.h"
#include "Storage/Database/AppDatabase.h"

namespace app::HistoryRowText {

QString title(const QString& stored) {
    QString text = stored.trimmed();
    if (text.isEmpty()) return QStringLiteral("Meeting");
    // Each character is replaced one for one, so "Team\nsync" becomes "Team sync". The two
    // separators are tested by themselves because Unicode does not class them as control
    // characters.
    for (QChar& ch : text)
        if (ch.category() == QChar::Other_Control || ch == QChar::LineSeparator || ch == QChar::ParagraphSeparator)
            ch = QLatin1Char(' ');
    return text;
}

QString detail(const storage::MeetingListItem& item, const QLocale& locale) {
    QStringList parts;
    parts << MeetingFormat::time(item.meeting->startedAt, locale) + QStringLiteral(" Uhr");
    if (item.meeting->endedAt) {
        // Whole seconds, with the rest cut off: 90,999 ms counts as 90.
        const qint64 seconds = item.meeting->startedAt.msecsTo(*item.meeting->endedAt) / 1000;
        parts << MeetingFormat::clock(seconds);
    }
    QStringList place;
    if (item.areaName) place << *item.areaName;
    if (item.projectName) place << *item.projectName;
    const QString joined = place.join(QStringLiteral(" \u203A "));
    if (!joined.isEmpty()) parts << joined;
    return parts.join(QStringLiteral(" \u00B7 "));
}

// With one-character marks written as [ and ], "an [old] plan" gives "an " plain, "old" as a hit
// and " plan" plain. Empty pieces produce no run.
QList<Run> highlighted(const QString& snippet) {
    const QString& start = storage::AppDatabase::snippetMarkStart;
    const QString& end = storage::AppDatabase::snippetMarkEnd;
    QList<Run> runs;
    qsizetype at = 0;
    while (at < snippet.size()) {
        const qsizetype open = snippet.indexOf(start, at);
        if (open < 0) {
            runs.append({snippet.mid(at), false});
            break;
        }
        if (open > at) runs.append({snippet.mid(at, open - at), false});
        const qsizetype hitStart = open + start.size();
        const qsizetype close = snippet.indexOf(end, hitStart);
        if (close < 0) {
            if (hitStart < snippet.size()) runs.append({snippet.mid(hitStart), true});
            break;
        }
        if (close > hitStart) runs.append({snippet.mid(hitStart, close - hitStart), true});
        at = close + end.size();
    }
    return runs;
}

} // namespace app::HistoryRowText
