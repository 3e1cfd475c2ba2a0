#include "Storage/People/NotesTasks.h"

#include "Sql/Record.h"
#include "Storage/Database/AppDatabase.h"
#include "Storage/People/DueDateParser.h"
#include "Storage/People/MentionScanner.h"
#include "Support/Lines.h"
#include "Support/Regex.h"
#include "Support/TextFolding.h"
#include "Support/TextTrimming.h"

#include <QSet>

namespace storage {

namespace NotesTaskScanner {

namespace {

using support::Regex;

const Regex& checkbox() {
    static const Regex pattern = *Regex::make(QStringLiteral(R"(^\[( |x|X)\]\s*)"));
    return pattern;
}

const Regex& keyword() {
    static const Regex pattern = *Regex::make(QStringLiteral(R"(^(?i:todo|aufgabe|task)\s*:\s*)"));
    return pattern;
}

// Matched against the lower-cased text before a date: a due word right in front of it.
const Regex& dueWord() {
    static const Regex pattern = *Regex::make(QStringLiteral(
        R"((?:\bbis(?:\s+(?:zum|zur|spätestens))?|\bspätestens(?:\s+(?:am|bis))?|\bfällig(?:\s+(?:am|bis))?)"
        R"(|\bfrist:?|\buntil|\bby|\bdue(?:\s+(?:on|by))?)\s*(?:(?:am|den|zum)\s+)?$)"));
    return pattern;
}

std::optional<ActionItem> task(const QString& rawLine, const QList<Contact>& contacts,
                               const QDateTime& reference, const QTimeZone& zone) {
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

    const QList<MentionScanner::Match> mentions = MentionScanner::matches(rest, contacts);
    const QList<support::TextRange> dates = dateRanges(rest);
    std::optional<support::TextRange> due;
    for (const support::TextRange& range : dates) {
        if (dueWord().matches(rest.left(range.start).toLower())) {
            due = range;
            break;
        }
    }
    if (!marked && (mentions.isEmpty() || !due)) return std::nullopt;

    const QString text = support::trimmedBlanks(rest);
    if (text.isEmpty()) return std::nullopt;

    std::optional<QDateTime> dueDate;
    if (!due && !dates.isEmpty()) due = dates.first();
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
    const QString assignee =
        task.assigneeContactId ? task.assigneeContactId->toString(QUuid::WithoutBraces).toUpper() : QString();
    return support::fold(support::trimmedBlanks(task.text)) + QLatin1Char('|') + assignee;
}

} // namespace NotesTaskScanner

void AppDatabase::syncNotesTasks(const QUuid& meetingId, const QString& notes, sql::Connection& db) {
    syncNotesTasks(meetingId, notes, db, QTimeZone::systemTimeZone());
}

void AppDatabase::syncNotesTasks(const QUuid& meetingId, const QString& notes, sql::Connection& db,
                                 const QTimeZone& zone) {
    const std::optional<Meeting> meeting = sql::fetchOne<Meeting>(
        db, QStringLiteral("SELECT * FROM meeting WHERE id = ?"), sql::args(meetingId));
    if (!meeting) return;
    const QList<Contact> contacts = sql::fetchAllOf<Contact>(db);
    const QList<ActionItem> scanned = NotesTaskScanner::tasks(notes, contacts, meeting->startedAt, zone);

    QSet<QString> ticked;
    for (const ActionItem& current : sql::fetchAll<ActionItem>(
             db, QStringLiteral("SELECT * FROM actionItem WHERE meetingId = ? AND source = 'notes'"),
             sql::args(meetingId)))
        if (current.done) ticked.insert(NotesTaskScanner::doneKey(current));

    db.execute(QStringLiteral("DELETE FROM actionItem WHERE meetingId = ? AND source = 'notes'"),
               sql::args(meetingId));
    for (ActionItem item : scanned) {
        item.meetingId = meetingId;
        item.done = item.done || ticked.contains(NotesTaskScanner::doneKey(item));
        sql::insert(db, item);
    }
}

void AppDatabase::resyncNotesTasks(const QTimeZone& zone) {
    writer().write([&](sql::Connection& db) {
        const QList<Meeting> meetings =
            sql::fetchAll<Meeting>(db, QStringLiteral("SELECT * FROM meeting WHERE deletedAt IS NULL"));
        // Empty notes are skipped: the tasks such a meeting still holds stay.
        for (const Meeting& meeting : meetings)
            if (!meeting.notes.isEmpty()) syncNotesTasks(meeting.id, meeting.notes, db, zone);
    });
}

} // namespace storage
