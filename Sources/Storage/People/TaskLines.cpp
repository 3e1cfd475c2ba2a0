/*
 * Takes out of a summary text the task lines that match given tasks, such as those the user
 * dismissed. withoutDismissedTasks loads a meeting's dismissals and the contacts and hands them to
 * removeTaskLines, which walks the text line by line and looks for matches only below a task
 * heading. The kept lines then pass through droppingEmptyTaskSection, so that no bare heading
 * stays behind. With nothing to match, the text comes back unchanged.
 */
#include "Sql/Record.h"
#include "Storage/Database/AppDatabase.h"
#include "Storage/People/TaskLineMatching.h"
#include "Support/TextTrimming.h"

#include <algorithm>

namespace storage {

namespace {

bool isHeading(const QString& trimmed) {
    return trimmed.startsWith(u'#');
}

bool isTaskHeading(const QString& trimmed) {
    if (!isHeading(trimmed)) return false;
    const QString lower = trimmed.toLower();
    return lower.contains(u"aufgabe") || lower.contains(u"action item") || lower.contains(u"to-do");
}

bool isBlankOrRule(const QString& line) {
    const QString trimmed = support::trimmedBlanks(line);
    return trimmed.isEmpty() || trimmed == u"---";
}

} // namespace

QString AppDatabase::removeTaskLines(const QList<TaskTarget>& matching, const QString& from,
                                     const QList<Contact>& contacts) {
    if (matching.isEmpty()) return from;

    const TaskMatch reader{contacts};
    struct Target {
        const TaskTarget* target;
        QSet<QString> people;
        QSet<QString> words;
    };
    // The people and words of each target are worked out once here rather than again for each
    // line. The pointers refer into `matching`, which must stay unchanged while `targets` is in
    // use.
    QList<Target> targets;
    for (const TaskTarget& target : matching)
        targets.append({&target, reader.people(target.text), significantWords(target.text)});

    QStringList kept;
    bool inTaskSection = false;
    for (const QString& line : from.split(u'\n')) {
        const QString trimmed = support::trimmedBlanks(line);
        if (isHeading(trimmed)) {
            // Each heading decides anew, whatever its level: a "### Later" below "## Aufgaben"
            // ends the task section, and the lines under it are kept.
            inTaskSection = isTaskHeading(trimmed);
            kept.append(line);
            continue;
        }
        // Indented lines belong to the task above them and are never taken out.
        if (!inTaskSection || line.startsWith(u' ') || line.startsWith(u'\t') || trimmed.isEmpty()) {
            kept.append(line);
            continue;
        }
        const TaskMatch::Split split = reader.split(trimmed);
        const QSet<QString> people = reader.people(split.text);
        const QSet<QString> words = significantWords(split.text);
        // One target is enough, but it must agree in assignee, in the exact set of people and in
        // nearly all words. Similar wording alone does not remove a line that belongs to someone
        // else.
        const bool matches = std::any_of(targets.cbegin(), targets.cend(), [&](const Target& t) {
            return t.target->assignee == split.contactId && t.people == people &&
                   overlap(t.words, words) >= 0.8;
        });
        if (!matches) kept.append(line);
    }
    return droppingEmptyTaskSection(kept).join(u'\n');
}

// Looks at the first task heading only. Its section runs to the next heading of any level or to
// the end, and a single line with content, even an indented one, keeps it whole.
QStringList AppDatabase::droppingEmptyTaskSection(const QStringList& lines) {
    qsizetype heading = -1;
    for (qsizetype i = 0; i < lines.size() && heading < 0; ++i)
        if (isTaskHeading(support::trimmedBlanks(lines[i]))) heading = i;
    if (heading < 0) return lines;

    qsizetype end = heading + 1;
    while (end < lines.size() && !isHeading(support::trimmedBlanks(lines[end])))
        ++end;
    for (qsizetype i = heading + 1; i < end; ++i)
        if (!isBlankOrRule(lines[i])) return lines;

    QStringList head = lines.mid(0, heading);
    // Blanks and rules before the heading go too, as one separator is put back below. For example
    // "A", "---", "## Aufgaben", "", "## B" becomes "A", "", "---", "", "## B".
    while (!head.isEmpty() && isBlankOrRule(head.last()))
        head.removeLast();
    const QStringList tail = lines.mid(end);
    if (head.isEmpty()) return tail;
    if (tail.isEmpty()) return head;
    return head + QStringList{QString(), QStringLiteral("---"), QString()} + tail;
}

QList<DismissedTask> AppDatabase::dismissedTasks(const QUuid& meetingId) {
    return writer().read([&](sql::Connection& db) {
        return sql::fetchAll<DismissedTask>(
            db, QStringLiteral("SELECT * FROM dismissedTask WHERE meetingId = ?"), sql::args(meetingId));
    });
}

QString AppDatabase::withoutDismissedTasks(const QString& text, const QUuid& meetingId) {
    const QList<DismissedTask> dismissed = dismissedTasks(meetingId);
    if (dismissed.isEmpty()) return text;
    QList<TaskTarget> targets;
    for (const DismissedTask& task : dismissed)
        targets.append({task.text, task.assigneeContactId});
    return removeTaskLines(targets, text, allContacts());
}

} // namespace storage
