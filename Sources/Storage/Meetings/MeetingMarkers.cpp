/*
 * Puts lines into the transcript that nobody spoke: one for an outage on a track, one for the
 * point where a recording goes on. Both are ordinary segments without a speaker, marked by the
 * provider value Segment::gapProvider. That value is also how insertGap finds an earlier gap line
 * again, so the insert and the lookup have to use the same one. The text builders touch no
 * database; the insert methods call them and store the result.
 */
#include "Sql/Record.h"
#include "Storage/Database/AppDatabase.h"

#include <cmath>

namespace storage {

// Marker texts are stored in the transcript, so they are fixed German text, not translated.
QString Segment::gapText(const QString& trackKind, qint64 seconds) {
    // Any track kind other than "mic" gets the meeting-sound wording. gapText("mic", 12) gives
    // "[Mikrofon gewechselt, 12 s]".
    const QString start = trackKind == QLatin1String("mic") ? QStringLiteral("[Mikrofon gewechselt, ")
                                                            : QStringLiteral("[Meeting-Ton unterbrochen, ");
    return start + QString::number(seconds) + QStringLiteral(" s]");
}

// The wall-clock time in the given zone: 07:05 UTC in a zone two hours ahead reads "Fortgesetzt um
// 09:05".
QString Segment::resumeText(const QDateTime& at, const QTimeZone& timeZone) {
    const QTime local = at.toTimeZone(timeZone).time();
    // An invalid QTime answers -1 for hour and minute; the check turns that into 00:00.
    const int hour = local.isValid() ? local.hour() : 0;
    const int minute = local.isValid() ? local.minute() : 0;
    return QStringLiteral("Fortgesetzt um %1:%2")
        .arg(hour, 2, 10, QLatin1Char('0'))
        .arg(minute, 2, 10, QLatin1Char('0'));
}

void AppDatabase::insertGap(const QUuid& meetingId, const QString& trackKind, qint64 atMs, qint64 lengthMs) {
    writer().write([&](sql::Connection& db) {
        // A gap that goes on where the track's last one ended (the recorder learns an outage's end
        // in two steps) lengthens that line: one outage, one line with its whole length.
        const std::optional<qint64> from = db.fetchValue<qint64>(
            QStringLiteral("SELECT startMs FROM segment WHERE meetingId = ? AND trackKind = ? AND provider = ?"
                           " AND endMs BETWEEN ? AND ? ORDER BY endMs DESC LIMIT 1"),
            sql::args(meetingId, trackKind, QString(Segment::gapProvider), atMs - 2, atMs + 2));
        // The start of the whole outage. With 10000 to 13000 stored, a call with atMs 13001 and
        // lengthMs 4500 is within the 2 ms tolerance, so startMs is 10000, the new end 17501, and
        // 7501 ms reads "8 s".
        const qint64 startMs = from.value_or(atMs);
        // Halves away from zero; even the shortest gap reads "1 s".
        const qint64 seconds =
            std::max<qint64>(1, std::llround(static_cast<double>(atMs + lengthMs - startMs) / 1000.0));
        // The start stays as it was, so a third piece would still be measured from the beginning
        // of the outage.
        if (from) {
            db.execute(QStringLiteral("UPDATE segment SET endMs = ?, text = ? WHERE meetingId = ?"
                                      " AND trackKind = ? AND provider = ? AND startMs = ?"),
                       sql::args(atMs + lengthMs, Segment::gapText(trackKind, seconds), meetingId, trackKind,
                                 QString(Segment::gapProvider), startMs));
            return;
        }
        // endMs keeps the exact milliseconds although the text is rounded, because the next call
        // compares its atMs with it.
        const Segment marker{.id = QUuid::createUuid(),
                             .meetingId = meetingId,
                             .trackKind = trackKind,
                             .speakerId = std::nullopt,
                             .startMs = atMs,
                             .endMs = atMs + lengthMs,
                             .text = Segment::gapText(trackKind, seconds),
                             .source = Segment::Source::live,
                             .provider = QString(Segment::gapProvider),
                             .language = std::nullopt,
                             .isEcho = false};
        sql::insert(db, marker);
    });
}

// `atMs` is the position in the transcript, `at` the clock time shown in the text. The marker has
// no length: it starts and ends at `atMs`.
void AppDatabase::insertResumeMarker(const QUuid& meetingId, qint64 atMs, const QDateTime& at,
                                     const QTimeZone& timeZone) {
    // Always on the system track, whichever track the recording resumes on.
    const Segment marker{.id = QUuid::createUuid(),
                         .meetingId = meetingId,
                         .trackKind = QStringLiteral("system"),
                         .speakerId = std::nullopt,
                         .startMs = atMs,
                         .endMs = atMs,
                         .text = Segment::resumeText(at, timeZone),
                         .source = Segment::Source::live,
                         .provider = QString(Segment::gapProvider),
                         .language = std::nullopt,
                         .isEcho = false};
    writer().write([&](sql::Connection& db) { sql::insert(db, marker); });
}

} // namespace storage
