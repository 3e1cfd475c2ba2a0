#pragma once

#include "Storage/People/Contact.h"
#include "Storage/People/TaskRecords.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>
#include <QUuid>
#include <optional>

namespace app {

// The rules of a meeting's task lines and of the new-task field, apart from any view: what a
// typed line stores, what a line shows, how an edit and a chosen due date change the text (and,
// for a task taken from the notes, the notes). Pure functions; never fail; any thread.
namespace TaskLineRules {

// A new task as typed: the text trimmed of spaces and tabs (kept otherwise as typed, "@Name" and
// date phrase included), the first mentioned contact, the day the first date expression names
// (relative to `now` in `zone`; nothing when it cannot be read). Nothing for a blank text.
struct NewTask {
    QString text;
    std::optional<QUuid> assignee;
    std::optional<QDateTime> dueDate;
};
std::optional<NewTask> newTask(const QString& typed, const QList<storage::Contact>& contacts,
                               const QDateTime& now, const QTimeZone& zone = QTimeZone::systemTimeZone());

// The task's assignee among `contacts`; nothing without an assignee or when no contact has the id.
std::optional<storage::Contact> assignee(const storage::ActionItem& task,
                                         const QList<storage::Contact>& contacts);
// The assignee chip's title ("@" and the name): empty without a contact, and when the text
// mentions the contact already.
QString assigneeChip(const storage::ActionItem& task, const QList<storage::Contact>& contacts);
// The text holds a date expression.
bool dateInText(const QString& text);
// Open, with a due date before the start of `now`'s day in `zone`. Due today is not overdue.
bool overdue(const storage::ActionItem& task, const QDateTime& now,
             const QTimeZone& zone = QTimeZone::systemTimeZone());
// "aus der Zusammenfassung", "aus den Notizen", "von Hand".
QString sourceText(storage::ActionItem::Source source);

// The text an edit saves: `draft` trimmed of white space and line breaks, each line break turned
// into one space; nothing when that is empty or equal to `current`.
std::optional<QString> editedText(const QString& draft, const QString& current);

// `text` with the chosen day written in: the first date expression replaced by the short German
// form of `due` ("Di, 17.03."), or " bis " and that form appended when there is none. The written
// form is itself one expression, so choosing again replaces it.
QString withDueDate(const QString& text, const QDateTime& due,
                    const QTimeZone& zone = QTimeZone::systemTimeZone());

// The notes with the due date written into the one line that the task (source notes) was taken
// from: the line whose own scan (contacts and `reference`, the meeting's start, as the store
// derives notes tasks) yields a task of that text and assignee, the one with the same due date
// first; only the task text at the end of that line changes. Nothing when no line yields the task.
std::optional<QString> notesWithDueDate(const QString& notes, const storage::ActionItem& task,
                                        const QDateTime& due, const QList<storage::Contact>& contacts,
                                        const QDateTime& reference,
                                        const QTimeZone& zone = QTimeZone::systemTimeZone());

} // namespace TaskLineRules
} // namespace app
