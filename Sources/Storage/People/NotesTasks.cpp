/*
 * Derives task rows from the free notes of meetings and keeps them up to date. The scanner reads
 * notes line by line into tasks without touching the database; deriving then swaps a meeting's
 * notes tasks for the scanned ones and carries over the ticks. This runs for one meeting, for all
 * meetings outside the trash, or as a back-fill in small writes. The back-fill stores a digest of
 * everything a scan depends on and skips meetings whose digest still fits.
 */
#include "Storage/People/NotesTasks.h"

#include "Sql/Record.h"
#include "Storage/Database/AppDatabase.h"
#include "Storage/People/DueDateParser.h"
#include "Storage/People/MentionScanner.h"
#include "Support/Lines.h"
#include "Support/Regex.h"
#include "Support/TextFolding.h"
#include "Support/TextTrimming.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QSet>
#include <algorithm>

namespace storage {

namespace NotesTaskScanner {

namespace {

using support::Regex;

const Regex& checkbox() {
    // Anchored to the start of the line, so the caller has to strip blanks and the bullet first.
    static const Regex pattern = *Regex::make(QStringLiteral(R"(^\[( |x|X)\]\s*)"));
    return pattern;
}

const Regex& keyword() {
    // The colon is required: a line that begins "Task list" carries no marker.
    static const Regex pattern = *Regex::make(QStringLiteral(R"(^(?i:todo|aufgabe|task)\s*:\s*)"));
    return pattern;
}

// Matched against the lower-cased text before a date: a due word right in front of it.
const Regex& dueWord() {
    // The closing $ ties the due word to the date that follows: "bis spätestens zum " matches,
    // "bis auf " does not.
    static const Regex pattern = *Regex::make(QStringLiteral(
        R"((?:\bbis(?:\s+(?:zum|zur|spätestens))?|\bspätestens(?:\s+(?:am|bis))?|\bfällig(?:\s+(?:am|bis))?)"
        R"(|\bfrist:?|\buntil|\bby|\bdue(?:\s+(?:on|by))?)\s*(?:(?:am|den|zum)\s+)?$)"));
    return pattern;
}

// Reads one line as a task, or gives nothing. The marker is cut off first, and the mentions, the
// dates and the task text all come from what remains.
std::optional<ActionItem> task(const QString& rawLine, const QList<Contact>& contacts,
                               const QDateTime& reference, const QTimeZone& zone) {
    // Blanks go first so that an indented bullet is recognised; a single bullet is removed.
    QString line = support::trimmedBlanks(rawLine);
    if (line.startsWith(QLatin1String("- ")) || line.startsWith(QLatin1String("* "))) line.remove(0, 2);

    bool marked = true;
    bool done = false;
    QString rest;
    if (const auto box = checkbox().firstMatch(line)) {
        done = box->captured(1) != QLatin1String(" ");
        rest = line.mid(box->range().end());
    } else if (const auto word = keyword().firstMatch(line)) {
        rest = line.mid(word->range().end());
    } else {
        marked = false;
        rest = line;
    }

    // The ranges found here count within the text behind the marker, not within the raw line.
    const QList<MentionScanner::Match> mentions = MentionScanner::matches(rest, contacts);
    const QList<support::TextRange> dates = dateRanges(rest);
    std::optional<support::TextRange> due;
    // The first date with a due word in front wins over earlier dates: in "Angebot vom 3.4. bis
    // 12.4. schicken" it is 12.4.
    for (const support::TextRange& range : dates) {
        if (dueWord().matches(rest.left(range.start).toLower())) {
            due = range;
            break;
        }
    }
    // Without a marker a line needs both a mention and a date behind a due word; otherwise
    // ordinary sentences would turn into tasks.
    if (!marked && (mentions.isEmpty() || !due)) return std::nullopt;

    const QString text = support::trimmedBlanks(rest);
    // A marker with nothing behind it, such as a lone "[ ]", is no task.
    if (text.isEmpty()) return std::nullopt;

    std::optional<QDateTime> dueDate;
    // Reached without a due word just by marked lines, which settle for their first date.
    if (!due && !dates.isEmpty()) due = dates.first();
    // A range that names no real day leaves the task without a due date but does not drop it.
    if (due) dueDate = parseDueDate(rest.mid(due->start, due->length), reference, zone);

    return ActionItem{.id = QUuid::createUuid(),
                      .meetingId = QUuid::createUuid(),
                      .assigneeContactId =
                          mentions.isEmpty() ? std::nullopt : std::optional(mentions.first().contactId),
                      .text = text,
                      .dueDate = dueDate,
                      .done = done,
                      .source = ActionItem::Source::notes};
}

} // namespace

QList<ActionItem> tasks(const QString& notes, const QList<Contact>& contacts, const QDateTime& reference,
                        const QTimeZone& zone) {
    QList<ActionItem> result;
    for (const QString& line : support::splitLines(notes))
        if (auto item = task(line, contacts, reference, zone)) result.append(std::move(*item));
    return result;
}

QString doneKey(const ActionItem& task) {
    // The due date is not part of the key, so reading it differently, say in another zone, does
    // not lose the tick. The words of the date are still part of the text, so editing them makes a
    // new key.
    const QString assignee =
        task.assigneeContactId ? task.assigneeContactId->toString(QUuid::WithoutBraces).toUpper() : QString();
    return support::fold(support::trimmedBlanks(task.text)) + QLatin1Char('|') + assignee;
}

} // namespace NotesTaskScanner

void AppDatabase::syncNotesTasks(const QUuid& meetingId, const QString& notes, sql::Connection& db) {
    syncNotesTasks(meetingId, notes, db, QTimeZone::systemTimeZone());
}

namespace {

// Raised whenever the scanner reads notes differently, so that every library derives its notes
// tasks once more.
constexpr int scannerRevision = 1;
// A write of the back-fill holds the writer at most for this many meetings or this long.
constexpr int backfillMeetings = 64;
constexpr qint64 backfillMs = 25;

// Replaces the notes tasks of one meeting. Relative dates count from the start of the meeting, so
// "morgen" is the day after it, whenever the scan runs.
void deriveNotesTasks(const Meeting& meeting, const QString& notes, const QList<Contact>& contacts,
                      sql::Connection& db, const QTimeZone& zone) {
    const QList<ActionItem> scanned = NotesTaskScanner::tasks(notes, contacts, meeting.startedAt, zone);

    // Must be collected before the delete, because the ticks live in the rows that are about to
    // go.
    QSet<QString> ticked;
    for (const ActionItem& current : sql::fetchAll<ActionItem>(
             db, QStringLiteral("SELECT * FROM actionItem WHERE meetingId = ? AND source = 'notes'"),
             sql::args(meeting.id)))
        if (current.done) ticked.insert(NotesTaskScanner::doneKey(current));

    // Tasks from other sources are left alone.
    db.execute(QStringLiteral("DELETE FROM actionItem WHERE meetingId = ? AND source = 'notes'"),
               sql::args(meeting.id));
    for (ActionItem item : scanned) {
        // Puts the real meeting in place of the scanner's random placeholder.
        item.meetingId = meeting.id;
        // A tick from either side counts, so an empty box in the notes does not clear a stored
        // one. Tasks with equal keys share the tick.
        item.done = item.done || ticked.contains(NotesTaskScanner::doneKey(item));
        sql::insert(db, item);
    }
}

// Everything of the contacts that a mention can match.
QByteArray contactsDigest(QList<Contact> contacts) {
    // Sorting by id makes the digest independent of the order in which the contacts were read. The
    // list is a copy, so the caller's order stays.
    std::sort(contacts.begin(), contacts.end(),
              [](const Contact& a, const Contact& b) { return a.id.toRfc4122() < b.id.toRfc4122(); });
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (const Contact& contact : contacts) {
        hash.addData(contact.id.toRfc4122());
        hash.addData(contact.name.toUtf8());
        for (const QString& alias : contact.aliases) {
            // The separators keep neighbouring fields apart: without them the name "A" with the
            // alias "B" would hash like the name "AB".
            hash.addData(QByteArrayView("\x1f", 1));
            hash.addData(alias.toUtf8());
        }
        hash.addData(QByteArrayView("\x1e", 1));
    }
    return hash.result();
}

// What the notes tasks of a meeting follow from; the contacts only where the notes can mention.
QString scanDigest(const QString& notes, const QDateTime& startedAt, const QByteArray& zone,
                   const QByteArray& contacts) {
    // A change to the revision, the zone, the start or the notes gives another digest and so makes
    // the meeting due again.
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(QByteArray::number(scannerRevision) + '|' + zone + '|' +
                 QByteArray::number(startedAt.toMSecsSinceEpoch()) + '|');
    // Notes without an "@" leave the contacts out, so editing a contact does not cause those
    // meetings to be scanned again.
    if (notes.contains(QLatin1Char('@'))) hash.addData(contacts);
    hash.addData(QByteArrayView("|", 1));
    hash.addData(notes.toUtf8());
    return QString::fromLatin1(hash.result().toHex());
}

} // namespace

void AppDatabase::syncNotesTasks(const QUuid& meetingId, const QString& notes, sql::Connection& db,
                                 const QTimeZone& zone) {
    const std::optional<Meeting> meeting = sql::fetchOne<Meeting>(
        db, QStringLiteral("SELECT * FROM meeting WHERE id = ?"), sql::args(meetingId));
    // An unknown meeting is passed over silently. No digest is written on this path, so after a
    // change of the notes the back-fill derives the meeting once more.
    if (!meeting) return;
    deriveNotesTasks(*meeting, notes, sql::fetchAllOf<Contact>(db), db, zone);
}

void AppDatabase::resyncNotesTasks(const QTimeZone& zone) {
    // The whole pass is one write, and it neither consults nor refreshes the stored digests.
    writer().write([&](sql::Connection& db) {
        const QList<Meeting> meetings =
            sql::fetchAll<Meeting>(db, QStringLiteral("SELECT * FROM meeting WHERE deletedAt IS NULL"));
        // Empty notes are skipped: the tasks such a meeting still holds stay.
        for (const Meeting& meeting : meetings)
            if (!meeting.notes.isEmpty()) syncNotesTasks(meeting.id, meeting.notes, db, zone);
    });
}

// Finds the meetings whose digest is missing or outdated in one read, then derives them in short
// writes, and returns how many were derived. Tasks and digest are written together, so a run that
// stops early is continued by the next one.
int AppDatabase::backfillNotesTasks(const std::function<bool()>& stop, const QTimeZone& zone) {
    const QByteArray zoneId = zone.id();
    QList<QUuid> due;
    bool stopped = false;
    writer().read([&](sql::Connection& db) {
        const QByteArray contacts = contactsDigest(sql::fetchAllOf<Contact>(db));
        qint64 rows = 0;
        // The left join keeps meetings that were never scanned; their digest is null, which makes
        // them due.
        db.queryWhile(QStringLiteral("SELECT m.id, m.notes, m.startedAt, s.digest FROM meeting m "
                                     "LEFT JOIN notesTaskScan s ON s.meetingId = m.id "
                                     "WHERE m.deletedAt IS NULL AND m.notes <> ''"),
                      {}, [&](const sql::Row& row) {
                          // The read of a large library takes a while: a stop ends it too.
                          if (++rows % 512 == 0 && stop && stop()) {
                              stopped = true;
                              return false;
                          }
                          const auto stored = row.get<std::optional<QString>>(3);
                          if (!stored ||
                              *stored != scanDigest(row.get<QString>(1), row.get<QDateTime>(2), zoneId, contacts))
                              due.append(row.get<QUuid>(0));
                          return true;
                      });
    });
    // Stopped during the read, the list is incomplete and nothing has been written yet.
    if (stopped) return 0;
    int derived = 0;
    // Shared by the batches: each write goes on where the last one ended.
    qsizetype next = 0;
    while (next < due.size()) {
        if (stop && stop()) break;
        derived += writer().write([&](sql::Connection& db) {
            QElapsedTimer held;
            held.start();
            // Read afresh in each batch, so that the digest stored below describes the very
            // contacts used for the scan.
            const QList<Contact> contacts = sql::fetchAllOf<Contact>(db);
            const QByteArray people = contactsDigest(contacts);
            int done = 0;
            // The test for n == 0 lets each batch handle at least one meeting, even when reading
            // the contacts has already used up the time; otherwise the outer loop might never
            // advance.
            for (int n = 0; next < due.size() && n < backfillMeetings && (n == 0 || held.elapsed() < backfillMs);
                 ++n) {
                // Read again inside the write: the notes may have changed since the first read.
                const std::optional<Meeting> meeting = sql::fetchOne<Meeting>(
                    db, QStringLiteral("SELECT * FROM meeting WHERE id = ?"), sql::args(due[next++]));
                // The position has already moved on, so a meeting that is gone, trashed or emptied
                // is not tried again. It counts towards the batch limit but not towards the
                // result.
                if (!meeting || meeting->deletedAt || meeting->notes.isEmpty()) continue;
                deriveNotesTasks(*meeting, meeting->notes, contacts, db, zone);
                // The digest is taken from the meeting as read in this write, not from the first
                // read, so it fits the tasks just derived.
                db.execute(QStringLiteral("INSERT INTO notesTaskScan (meetingId, digest) VALUES (?, ?) "
                                          "ON CONFLICT (meetingId) DO UPDATE SET digest = excluded.digest"),
                           sql::args(meeting->id, scanDigest(meeting->notes, meeting->startedAt, zoneId, people)));
                ++done;
            }
            return done;
        });
    }
    return derived;
}

} // namespace storage
