/*
 * Replaces a meeting's summary tasks and decisions by newly extracted ones without undoing what
 * the user did. Tasks from other sources stay, done marks carry over by key, and tasks the user
 * dismissed are held back. What the old rows know is read before they are deleted. Each extracted
 * task then passes the user's exact keys, the dismissed tasks, the near repeats and the user's due
 * days in turn, and is inserted only if none of them stops it.
 */
#include "Sql/Record.h"
#include "Storage/Database/AppDatabase.h"
#include "Storage/Meetings/SummaryItems.h"
#include "Storage/People/TaskLineMatching.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace storage {

namespace {

// Repeats need words to compare: overlap() gives 0 when either side has none.
constexpr double repeatThreshold = 0.6;

// The tasks already kept (or written by the user) that later extracted tasks must not repeat,
// indexed by assignee and word: a task is compared only with those that share a word with it, and
// an exact repeat is found by its key alone.
class Compared {
public:
    // A task's index in sizes_ is also its number in the posting lists, so the two must grow
    // together. A task without significant words gets no posting and is found by its key alone.
    void add(const QSet<QString>& words, const std::optional<QUuid>& assignee, const QString& key) {
        keys_.insert(key);
        const qsizetype index = sizes_.size();
        sizes_.append(words.size());
        for (const QString& word : words)
            postings_[posting(assignee, word)].append(index);
    }

    // Reaches the result of overlap() against the kept tasks of the same assignee, visiting only
    // those that share a word. With three words against a kept task of four, two shared ones give
    // 2 / 3 = 0.67 and make a repeat; one gives 0.33 and does not.
    bool repeats(const QSet<QString>& words, const std::optional<QUuid>& assignee, const QString& key) const {
        if (keys_.contains(key)) return true;
        // Both sides are sets, so each shared word adds exactly one and the count is the size of
        // the intersection.
        QHash<qsizetype, qsizetype> shared;
        for (const QString& word : words) {
            const auto found = postings_.constFind(posting(assignee, word));
            if (found == postings_.cend()) continue;
            for (const qsizetype index : *found)
                ++shared[index];
        }
        for (auto it = shared.cbegin(); it != shared.cend(); ++it) {
            const qsizetype smaller = std::min(words.size(), sizes_.at(it.key()));
            if (smaller > 0 && double(it.value()) / double(smaller) >= repeatThreshold) return true;
        }
        return false;
    }

private:
    // The assignee is part of the posting, so similar tasks of two people never meet, and
    // unassigned tasks are compared only with unassigned ones.
    static QString posting(const std::optional<QUuid>& assignee, const QString& word) {
        return (assignee ? assignee->toString(QUuid::WithoutBraces) : QString()) + u'|' + word;
    }

    QSet<QString> keys_;
    QList<qsizetype> sizes_;
    QHash<QString, QList<qsizetype>> postings_;
};

// A dismissed task with its people and words worked out once, before the loop over the extracted
// tasks.
struct Dismissed {
    std::optional<QUuid> assignee;
    QSet<QString> people;
    QSet<QString> words;
};

} // namespace

// Returns exactly two groups, the meeting's participants and speakers first and then all other
// contacts, with no contact in both. resolve() relies on this order to prefer someone who was
// there over a namesake who was not.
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

// For callers without an open write; saving a summary passes its own connection to the other
// overload, so that text and items are stored together.
void AppDatabase::replaceSummaryItems(const SummaryItems& items, const QUuid& meetingId) {
    writer().write([&](sql::Connection& db) { replaceSummaryItems(items, meetingId, db); });
}

void AppDatabase::replaceSummaryItems(const SummaryItems& items, const QUuid& meetingId,
                                      sql::Connection& db) {
    const QList<QList<Contact>> groups = nameCandidates(meetingId, db);

    // Must be read before the delete below, which removes the rows holding these marks. The key
    // includes the assignee, so a done mark is not carried over when the new summary gives the
    // task to someone else.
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
    // Unlike tasks, decisions are deleted whatever their origin, and nothing of them is carried
    // over.
    db.execute(QStringLiteral("DELETE FROM decision WHERE meetingId = ?"), sql::args(meetingId));

    Compared compared;
    for (const ActionItem& task : userTasks)
        compared.add(significantWords(task.text), task.assigneeContactId,
                     SummaryItems::taskKey(task.text, task.assigneeContactId));

    const TaskMatch match{groups.value(0) + groups.value(1)};
    QList<Dismissed> dismissed;
    for (const DismissedTask& d : sql::fetchAll<DismissedTask>(
             db, QStringLiteral("SELECT * FROM dismissedTask WHERE meetingId = ?"), sql::args(meetingId)))
        dismissed.append({d.assigneeContactId, match.people(d.text), significantWords(d.text)});

    const auto resolved = [&](const std::optional<QString>& person) -> std::optional<QUuid> {
        return person ? resolve(*person, groups) : std::nullopt;
    };

    for (const SummaryItems::Task& extracted : items.tasks) {
        const std::optional<QUuid> assignee = resolved(extracted.person);
        const QString key = SummaryItems::taskKey(extracted.text, assignee);
        if (userKeys.contains(key)) continue;
        const QSet<QString> words = significantWords(extracted.text);

        // Filled at most once per extracted task, and only when a dismissed task has the same
        // assignee.
        std::optional<QSet<QString>> people;
        const bool wasDismissed = std::any_of(dismissed.cbegin(), dismissed.cend(), [&](const Dismissed& d) {
            if (d.assignee != assignee) return false;
            if (!people) people = match.people(extracted.text);
            // Shared words alone are not enough: "Call Anna about the budget" and "Call Peter
            // about the budget" share three of four words, 0.75, so the people found in both texts
            // must be equal too.
            return d.people == *people && overlap(d.words, words) >= repeatThreshold;
        });
        if (wasDismissed) continue;
        if (compared.repeats(words, assignee, key)) continue;
        // Compared with later tasks even when the due-day rule below leaves it out.
        compared.add(words, assignee, key);
        // A task the user already has for this person on this day keeps the extracted one out,
        // however it is worded. Only the user's tasks count here: two differing extracted tasks
        // due on one day both stay.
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

    // Decisions are not checked for repeats. A name that resolves to nobody leaves the contact
    // empty, and the decision is stored all the same.
    for (const SummaryItems::Decision& extracted : items.decisions)
        sql::insert(db, Decision{.id = QUuid::createUuid(),
                                 .meetingId = meetingId,
                                 .contactId = resolved(extracted.person),
                                 .text = extracted.text});
}

} // namespace storage
