/*
 * Reads and writes the consent note of one meeting, converts its channel to and from the stored
 * text, and renders the note as a German Markdown block. Both writers run in a write on the
 * database's writer and leave a recorded agreement in place unless the caller passes a new one to
 * `noteConsent`. `noteConsent` makes or replaces the row, while `noteAgreement` just fills in the
 * time, so the notice has to be stored first.
 */
#include "Storage/Reports/MeetingConsent.h"

#include "Sql/Record.h"
#include "Storage/Database/AppDatabase.h"
#include "Storage/Reports/LocaleDates.h"

#include <QStringList>

namespace storage {

QString toString(MeetingConsent::Channel channel) {
    return channel == MeetingConsent::Channel::chat ? QStringLiteral("chat") : QStringLiteral("spoken");
}

std::optional<MeetingConsent::Channel> fromString(const QString& text,
                                                  std::type_identity<MeetingConsent::Channel>) {
    // The comparison is exact and case-sensitive; any other text gives no value instead of a
    // default channel.
    if (text == QLatin1String("chat")) return MeetingConsent::Channel::chat;
    if (text == QLatin1String("spoken")) return MeetingConsent::Channel::spoken;
    return std::nullopt;
}

QString MeetingConsent::markdown() const {
    const QString wording =
        channel == Channel::chat ? QStringLiteral("im Meeting-Chat") : QStringLiteral("vorgelesen");
    QStringList lines{QStringLiteral("## Einwilligung"), QString(),
                      QStringLiteral("- Informiert: ") + LocaleDates::numericDateTime(notedAt) +
                          QStringLiteral(" Uhr (") + wording + QLatin1Char(')')};
    // Without an agreement the line is left out, so the block goes straight from the informed line
    // to the text.
    if (agreedAt)
        lines << QStringLiteral("- Alle einverstanden: ") + LocaleDates::numericDateTime(*agreedAt) +
                     QStringLiteral(" Uhr");
    lines << QStringLiteral("- Text: „") + text + QStringLiteral("“");
    return lines.join(QLatin1Char('\n'));
}

std::optional<MeetingConsent> AppDatabase::consent(const QUuid& meetingId) {
    return writer().read([&](sql::Connection& db) {
        return sql::fetchOne<MeetingConsent>(
            db, QStringLiteral("SELECT * FROM meetingConsent WHERE meetingId = ?"), sql::args(meetingId));
    });
}

void AppDatabase::noteConsent(const MeetingConsent& consent) {
    writer().write([&](sql::Connection& db) {
        // A note for a meeting that is not in the table is dropped silently.
        if (!db.exists(QStringLiteral("SELECT 1 FROM meeting WHERE id = ?"), sql::args(consent.meetingId)))
            return;
        MeetingConsent note = consent;
        // The fetched value is optional twice: the outer level is empty when there is no row, the
        // inner one when the column is NULL. `value_or(std::nullopt)` folds both into "not
        // agreed".
        if (!note.agreedAt) {
            // A repeated notice keeps an agreement already recorded.
            note.agreedAt = db.fetchValue<std::optional<QDateTime>>(
                                  QStringLiteral("SELECT agreedAt FROM meetingConsent WHERE meetingId = ?"),
                                  sql::args(consent.meetingId))
                                .value_or(std::nullopt);
        }
        sql::save(db, note);
    });
}

void AppDatabase::noteAgreement(const QUuid& meetingId, const QDateTime& at) {
    writer().write([&](sql::Connection& db) {
        // The NULL condition makes the first agreement time stand when the call is repeated.
        // Without a consent row the update matches nothing and no row is made.
        db.execute(
            QStringLiteral("UPDATE meetingConsent SET agreedAt = ? WHERE meetingId = ? AND agreedAt IS NULL"),
            sql::args(at, meetingId));
    });
}

} // namespace storage
