#include "Sql/Record.h"
#include "Storage/Database/AppDatabase.h"
#include "Storage/Meetings/SummaryItems.h"
#include "Storage/People/TaskLineMatching.h"

#include <QSet>
#include <algorithm>

namespace storage {

namespace {

// A task already kept (or written by the user) that later extracted tasks must not repeat.
struct Compared {
    QSet<QString> words;
    std::optional<QUuid> assignee;
};

// Repeats need words to compare: overlap() gives 0 when either side has none.
constexpr double repeatThreshold = 0.6;

} // namespace

QList<QList<Contact>> AppDatabase::nameCandidates(const QUuid& meetingId, sql::Connection& db) {
    const QList<Contact> contacts = sql::fetchAllOf<Contact>(db);
    QSet<QUuid> present;
    for (const QUuid& contactId : db.fetchColumn<QUuid>(
             QStringLiteral("SELECT contactId FROM participant WHERE meetingId = ?"), sql::args(meetingId)))
        present.insert(contactId);
    for (const QUuid& contactId : db.fetchColumn<QUuid>(
             QStringLiteral("SELECT contactId FROM speaker WHERE meetingId = ? AND contactId IS NOT NULL"),
             sql::args(meetingId)))
        present.insert(contactId);

    QList<Contact> ofMeeting;
    QList<Contact> others;
    for (const Contact& contact : contacts)
        (present.contains(contact.id) ? ofMeeting : others).append(contact);
    return {ofMeeting, others};
}

void AppDatabase::replaceSummaryItems(const SummaryItems& items, const QUuid& meetingId) {
    writer().write([&](sql::Connection& db) { replaceSummaryItems(items, meetingId, db); });
}

void AppDatabase::replaceSummaryItems(const SummaryItems& items, const QUuid& meetingId,
                                      sql::Connection& db) {
    const QList<QList<Contact>> groups = nameCandidates(meetingId, db);

    QSet<QString> doneKeys;
    for (const ActionItem& task : sql::fetchAll<ActionItem>(
             db, QStringLiteral("SELECT * FROM actionItem WHERE meetingId = ? AND source = 'summary'"),
             sql::args(meetingId)))
        if (task.done) doneKeys.insert(SummaryItems::taskKey(task.text, task.assigneeContactId));

    const QList<ActionItem> userTasks = sql::fetchAll<ActionItem>(
        db, QStringLiteral("SELECT * FROM actionItem WHERE meetingId = ? AND source <> 'summary'"),
        sql::args(meetingId));
    QSet<QString> userKeys;
    QSet<QString> userDueDays;
    for (const ActionItem& task : userTasks) {
        userKeys.insert(SummaryItems::taskKey(task.text, task.assigneeContactId));
        if (task.assigneeContactId && task.dueDate)
            userDueDays.insert(SummaryItems::dueDayKey(*task.assigneeContactId, *task.dueDate));
    }

    db.execute(QStringLiteral("DELETE FROM actionItem WHERE meetingId = ? AND source = 'summary'"),
               sql::args(meetingId));
    db.execute(QStringLiteral("DELETE FROM decision WHERE meetingId = ?"), sql::args(meetingId));

    QList<Compared> compared;
    for (const ActionItem& task : userTasks)
        compared.append({significantWords(task.text), task.assigneeContactId});

    const QList<DismissedTask> dismissed = sql::fetchAll<DismissedTask>(
        db, QStringLiteral("SELECT * FROM dismissedTask WHERE meetingId = ?"), sql::args(meetingId));
    const TaskMatch match{groups.value(0) + groups.value(1)};

    const auto resolved = [&](const std::optional<QString>& person) -> std::optional<QUuid> {
        return person ? resolve(*person, groups) : std::nullopt;
    };

    for (const SummaryItems::Task& extracted : items.tasks) {
        const std::optional<QUuid> assignee = resolved(extracted.person);
        const QString key = SummaryItems::taskKey(extracted.text, assignee);
        if (userKeys.contains(key)) continue;
        const QSet<QString> words = significantWords(extracted.text);

        const bool wasDismissed =
            std::any_of(dismissed.cbegin(), dismissed.cend(), [&](const DismissedTask& d) {
                return d.assigneeContactId == assignee &&
                       match.people(d.text) == match.people(extracted.text) &&
                       overlap(significantWords(d.text), words) >= repeatThreshold;
            });
        if (wasDismissed) continue;
        const bool repeats = std::any_of(compared.cbegin(), compared.cend(), [&](const Compared& earlier) {
            return earlier.assignee == assignee && overlap(earlier.words, words) >= repeatThreshold;
        });
        if (repeats) continue;
        // Compared with later tasks even when the due-day rule below leaves it out.
        compared.append({words, assignee});
        if (assignee && extracted.dueDate &&
            userDueDays.contains(SummaryItems::dueDayKey(*assignee, *extracted.dueDate)))
            continue;

        sql::insert(db, ActionItem{.id = QUuid::createUuid(),
                                   .meetingId = meetingId,
                                   .assigneeContactId = assignee,
                                   .text = extracted.text,
                                   .dueDate = extracted.dueDate,
                                   .done = doneKeys.contains(key),
                                   .source = ActionItem::Source::summary});
    }

    for (const SummaryItems::Decision& extracted : items.decisions)
        sql::insert(db, Decision{.id = QUuid::createUuid(),
                                 .meetingId = meetingId,
                                 .contactId = resolved(extracted.person),
                                 .text = extracted.text});
}

} // namespace storage
