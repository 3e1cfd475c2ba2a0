#pragma once

#include "Storage/People/Contact.h"
#include "Storage/People/TaskRecords.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>

namespace storage {

// Tasks written into a meeting's free notes: a checkbox ("[ ]", "[x]") or a keyword ("TODO:",
// "Aufgabe:", "Task:") at the start of a line, or a line that @mentions a contact and gives a date
// after a due word ("bis", "spätestens", "by", ...). Pure; never fails; any thread.
namespace NotesTaskScanner {

// One task per task line, in line order: a new random id, a random placeholder meetingId, the
// first mentioned contact as assignee, the line after its marker (trimmed of spaces and tabs) as
// text, the due date read relative to `reference` in `zone` (the user's time zone), done for a
// ticked box, source `notes`.
QList<ActionItem> tasks(const QString& notes, const QList<Contact>& contacts, const QDateTime& reference,
                        const QTimeZone& zone = QTimeZone::systemTimeZone());

// What identifies a task across scans, to carry its ticked state: the text trimmed of spaces and
// tabs and folded for case and diacritics, "|", the assignee's id in upper case (or nothing).
QString doneKey(const ActionItem& task);

} // namespace NotesTaskScanner
} // namespace storage
