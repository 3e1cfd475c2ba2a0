#include "App/Sources/MeetingSections/TaskLineRules.h"

#include "Storage/People/DueDateParser.h"
#include "Storage/People/MentionScanner.h"
#include "Storage/People/NotesTasks.h"
#include "Support/TextTrimming.h"

#include <QCoreApplication>

namespace app::TaskLineRules {

namespace {
QString ui(const char* text) {
    return QCoreApplication::translate("MeetingSections", text);
}
} // namespace

std::optional<NewTask> newTask(const QString& typed, const QList<storage::Contact>& contacts,
                               const QDateTime& now, const QTimeZone& zone) {
    NewTask task;
    task.text = support::trimmedSpacesAndTabs(typed);
    if (task.text.isEmpty()) return std::nullopt;
    // Later mentions and dates are part of the text only.
    const QList<storage::MentionScanner::Match> mentions =
        storage::MentionScanner::matches(task.text, contacts);
    if (!mentions.isEmpty()) task.assignee = mentions.first().contactId;
    const QList<support::TextRange> dates = storage::dateRanges(task.text);
    if (!dates.isEmpty()) {
        const support::TextRange first = dates.first();
        task.dueDate = storage::parseDueDate(task.text.mid(first.start, first.length), now, zone);
    }
    return task;
}

std::optional<storage::Contact> assignee(const storage::ActionItem& task,
                                         const QList<storage::Contact>& contacts) {
    if (!task.assigneeContactId) return std::nullopt;
    for (const storage::Contact& contact : contacts)
        if (contact.id == *task.assigneeContactId) return contact;
    return std::nullopt;
}

QString assigneeChip(const storage::ActionItem& task, const QList<storage::Contact>& contacts) {
    const std::optional<storage::Contact> contact = assignee(task, contacts);
    if (!contact) return {};
    for (const auto& match : storage::MentionScanner::matches(task.text, {*contact}))
        if (match.contactId == contact->id) return {};
    return u'@' + contact->name;
}

bool dateInText(const QString& text) {
    return !storage::dateRanges(text).isEmpty();
}

bool overdue(const storage::ActionItem& task, const QDateTime& now, const QTimeZone& zone) {
    if (task.done || !task.dueDate) return false;
    const QDateTime startOfToday = now.toTimeZone(zone).date().startOfDay(zone);
    return *task.dueDate < startOfToday;
}

QString sourceText(storage::ActionItem::Source source) {
    switch (source) {
    case storage::ActionItem::Source::summary:
        return ui("aus der Zusammenfassung");
    case storage::ActionItem::Source::notes:
        return ui("aus den Notizen");
    case storage::ActionItem::Source::manual:
        break;
    }
    return ui("von Hand");
}

std::optional<QString> editedText(const QString& draft, const QString& current) {
    QString text = draft.trimmed();
    text.replace(u'\n', u' ');
    if (text.isEmpty() || text == current) return std::nullopt;
    return text;
}

QString withDueDate(const QString& text, const QDateTime& due, const QTimeZone& zone) {
    const QString written = storage::DateParser::written(due, zone);
    const QList<support::TextRange> dates = storage::dateRanges(text);
    if (dates.isEmpty()) return text + QStringLiteral(" bis ") + written;
    QString result = text;
    return result.replace(dates.first().start, dates.first().length, written);
}

std::optional<QString> notesWithDueDate(const QString& notes, const storage::ActionItem& task,
                                        const QDateTime& due, const QList<storage::Contact>& contacts,
                                        const QDateTime& reference, const QTimeZone& zone) {
    QStringList lines = notes.split(u'\n');
    // A line of another task, or plain prose, may well contain this task's text; only the line
    // the store derives this very task from is rewritten.
    auto yields = [&](const QString& line, bool sameDue) {
        for (const storage::ActionItem& scanned :
             storage::NotesTaskScanner::tasks(line, contacts, reference, zone))
            if (scanned.text == task.text && scanned.assigneeContactId == task.assigneeContactId &&
                (!sameDue || scanned.dueDate == task.dueDate))
                return true;
        return false;
    };
    qsizetype found = -1;
    for (bool sameDue : {true, false}) {
        for (qsizetype i = 0; i < lines.size() && found < 0; ++i)
            if (yields(lines[i], sameDue)) found = i;
        if (found >= 0) break;
    }
    if (found < 0) return std::nullopt;
    // The task text is the end of its line (after the marker, before trailing blanks).
    QString& line = lines[found];
    const qsizetype at = line.lastIndexOf(task.text);
    if (at < 0) return std::nullopt;
    line.replace(at, task.text.size(), withDueDate(task.text, due, zone));
    return lines.join(u'\n');
}

} // namespace app::TaskLineRules
