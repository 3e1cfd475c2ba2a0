#include "Sql/Record.h"
#include "Sql/ValueObservation.h"
#include "Storage/Database/AppDatabase.h"
#include "Storage/Database/StorageError.h"
#include "Support/TextBounds.h"

#include <QCryptographicHash>
#include <algorithm>

namespace storage {

namespace {

std::optional<ActionItem> storedTask(const QUuid& id, sql::Connection& db) {
    return sql::fetchOne<ActionItem>(db, QStringLiteral("SELECT * FROM actionItem WHERE id = ?"),
                                     sql::args(id));
}

std::optional<Meeting> storedMeeting(const QUuid& id, sql::Connection& db) {
    return sql::fetchOne<Meeting>(db, QStringLiteral("SELECT * FROM meeting WHERE id = ?"), sql::args(id));
}

// The summary's task lines are read against every contact, in table order.
QString withoutLinesOf(const ActionItem& task, const QString& summary, sql::Connection& db) {
    const QList<Contact> contacts = sql::fetchAll<Contact>(db, QStringLiteral("SELECT * FROM contact"));
    return AppDatabase::removeTaskLines({{task.text, task.assigneeContactId}}, summary, contacts);
}

void storeSummary(const QUuid& meetingId, const QString& summary, sql::Connection& db) {
    db.execute(QStringLiteral("UPDATE meeting SET summaryMarkdown = ? WHERE id = ?"),
               sql::args(summary, meetingId));
    AppDatabase::replaceMentions(meetingId, Mention::Target::summary, summary, db);
}

} // namespace

ActionItem AppDatabase::addTask(const QUuid& meetingId, const QString& text,
                                const std::optional<QUuid>& assigneeContactId,
                                const std::optional<QDateTime>& dueDate) {
    const ActionItem task{.id = QUuid::createUuid(),
                          .meetingId = meetingId,
                          .assigneeContactId = assigneeContactId,
                          .text = validName(text),
                          .dueDate = dueDate,
                          .done = false,
                          .source = ActionItem::Source::manual};
    writer().write([&](sql::Connection& db) { sql::insert(db, task); });
    return task;
}

void AppDatabase::updateTask(ActionItem task) {
    writer().write([&](sql::Connection& db) {
        const std::optional<ActionItem> stored = storedTask(task.id, db);
        // A changed text is one line; an unchanged one stays as stored (a tick changes no words).
        if (!stored || stored->text != task.text) task.text = support::oneLine(task.text);
        // A summary task the user reworded, reassigned or rescheduled must survive the next
        // rewrite of the summary, which replaces summary tasks only.
        if (task.source == ActionItem::Source::summary) {
            if (stored) {
                if (stored->text != task.text || stored->assigneeContactId != task.assigneeContactId ||
                    stored->dueDate != task.dueDate)
                    task.source = ActionItem::Source::manual;
            }
        }
        if (!sql::update(db, task)) throw StorageError::recordNotFound();
    });
}

void AppDatabase::editTask(const ActionItem& original, const ActionItem& edited) {
    writer().write([&](sql::Connection& db) {
        const std::optional<ActionItem> stored = storedTask(original.id, db);
        if (!stored) throw StorageError::recordNotFound();
        const auto set = [&](const char* column, const sql::Value& value) {
            db.execute(QStringLiteral("UPDATE actionItem SET %1 = ? WHERE id = ?").arg(QLatin1String(column)),
                       sql::args(value, original.id));
        };
        const bool text = edited.text != original.text;
        const bool assignee = edited.assigneeContactId != original.assigneeContactId;
        const bool due = edited.dueDate != original.dueDate;
        // A task is one line, as when it was added.
        if (text) set("text", sql::Codec<QString>::encode(support::oneLine(edited.text)));
        if (assignee)
            set("assigneeContactId", sql::Codec<std::optional<QUuid>>::encode(edited.assigneeContactId));
        if (due) set("dueDate", sql::Codec<std::optional<QDateTime>>::encode(edited.dueDate));
        if (edited.done != original.done) set("done", sql::Codec<bool>::encode(edited.done));
        if ((text || assignee || due) && stored->source == ActionItem::Source::summary)
            set("source", sql::Codec<ActionItem::Source>::encode(ActionItem::Source::manual));
    });
}

std::optional<DeletedTask> AppDatabase::deleteTask(const QUuid& id, const support::Clock& clock) {
    return writer().write([&](sql::Connection& db) -> std::optional<DeletedTask> {
        const std::optional<ActionItem> task = storedTask(id, db);
        if (!task) return std::nullopt;
        db.execute(QStringLiteral("DELETE FROM actionItem WHERE id = ?"), sql::args(id));
        // Notes tasks come back from the notes; there is nothing to dismiss.
        if (task->source == ActionItem::Source::notes) return DeletedTask{*task, std::nullopt};

        sql::insert(db, DismissedTask{.id = QUuid::createUuid(),
                                      .meetingId = task->meetingId,
                                      .assigneeContactId = task->assigneeContactId,
                                      .text = task->text,
                                      .dismissedAt = clock.now()});
        const std::optional<Meeting> meeting = storedMeeting(task->meetingId, db);
        if (!meeting || !meeting->summaryMarkdown) return DeletedTask{*task, std::nullopt};
        const QString& summary = *meeting->summaryMarkdown;
        const QString changed = withoutLinesOf(*task, summary, db);
        if (changed == summary) return DeletedTask{*task, std::nullopt};
        storeSummary(meeting->id, changed, db);
        return DeletedTask{*task, summary, changed};
    });
}

void AppDatabase::restoreTask(const DeletedTask& deleted) {
    const ActionItem& task = deleted.task;
    writer().write([&](sql::Connection& db) {
        const sql::EncodedRecord encoded = sql::encodeRecord(task);
        const QStringList marks(encoded.columns.size(), QStringLiteral("?"));
        db.execute(QStringLiteral("INSERT OR IGNORE INTO actionItem (%1) VALUES (%2)")
                       .arg(encoded.columns.join(u','), marks.join(u',')),
                   encoded.values);
        // Only this assignee's record: an identically worded task of another person stays
        // dismissed.
        db.execute(QStringLiteral("DELETE FROM dismissedTask WHERE meetingId = ? AND text = ? "
                                  "AND assigneeContactId IS ?"),
                   sql::args(task.meetingId, task.text, task.assigneeContactId));

        if (!deleted.previousSummary || !deleted.summaryAfterDeletion) return;
        const std::optional<Meeting> meeting = storedMeeting(task.meetingId, db);
        if (!meeting || !meeting->summaryMarkdown) return;
        // The old text goes back only over exactly the text the deletion left; a summary written
        // or edited since then is kept.
        if (*deleted.summaryAfterDeletion != *meeting->summaryMarkdown) return;
        storeSummary(meeting->id, *deleted.previousSummary, db);
    });
}

QList<ActionItem> AppDatabase::orderedTasks(const QUuid& meetingId, sql::Connection& db) {
    QList<ActionItem> tasks = sql::fetchAll<ActionItem>(
        db, QStringLiteral("SELECT * FROM actionItem WHERE meetingId = ?"), sql::args(meetingId));
    std::stable_sort(tasks.begin(), tasks.end(), [](const ActionItem& a, const ActionItem& b) {
        if (a.done != b.done) return !a.done;
        if (a.dueDate.has_value() != b.dueDate.has_value()) return a.dueDate.has_value();
        return a.dueDate && *a.dueDate < *b.dueDate;
    });
    return tasks;
}

std::unique_ptr<sql::Observation>
AppDatabase::observeTasks(const QUuid& meetingId, std::function<void(const QList<ActionItem>&)> onValue,
                          sql::Scheduler scheduler, std::function<void(std::exception_ptr)> onError) {
    return sql::observeDistinct<QList<ActionItem>>(
        sharedWriter(), [meetingId](sql::Connection& db) { return orderedTasks(meetingId, db); },
        std::move(scheduler), std::move(onValue), std::move(onError));
}

namespace {

// Raised when the extraction of summary items changes, so that every summary is scanned again.
constexpr int summaryScanRevision = 1;

// What a scan depended on besides the summary and the start, whose changes remove the scan's row.
QString scanForm(const QByteArray& zone) {
    return QString::number(summaryScanRevision) + QLatin1Char('|') + QString::fromUtf8(zone);
}

} // namespace

QList<Meeting> AppDatabase::summariesWithoutTasks(const QTimeZone& zone) {
    const QString form = scanForm(zone.id());
    return writer().read([&](sql::Connection& db) {
        // Only the meetings due are read whole; the others' summaries are not read at all.
        const QList<QUuid> due = db.fetchColumn<QUuid>(
            QStringLiteral("SELECT m.id FROM meeting m LEFT JOIN summaryItemScan s ON s.meetingId = m.id "
                           "WHERE m.summaryMarkdown IS NOT NULL AND m.deletedAt IS NULL "
                           "AND s.digest IS NOT ? "
                           "AND NOT EXISTS (SELECT 1 FROM actionItem a WHERE a.meetingId = m.id AND a.source = 'summary') "
                           "AND NOT EXISTS (SELECT 1 FROM decision d WHERE d.meetingId = m.id) "
                           "ORDER BY m.rowid"),
            sql::args(form));
        QList<Meeting> meetings;
        for (const QUuid& id : due)
            if (auto meeting = sql::fetchOne<Meeting>(db, QStringLiteral("SELECT * FROM meeting WHERE id = ?"),
                                                      sql::args(id)))
                meetings.append(std::move(*meeting));
        return meetings;
    });
}

void AppDatabase::replaceScannedSummaryItems(const SummaryItems& items, const Meeting& meeting,
                                             const QTimeZone& zone) {
    if (!meeting.summaryMarkdown) return;
    writer().write([&](sql::Connection& db) {
        // The scan holds for the summary and start it was made of: a change since leaves it due.
        std::optional<std::pair<std::optional<QString>, QDateTime>> stored;
        db.query(QStringLiteral("SELECT summaryMarkdown, startedAt FROM meeting WHERE id = ?"), sql::args(meeting.id),
                 [&](const sql::Row& row) {
                     stored.emplace(row.get<std::optional<QString>>(0), row.get<QDateTime>(1));
                 });
        if (!stored || stored->first != meeting.summaryMarkdown || stored->second != meeting.startedAt) return;
        replaceSummaryItems(items, meeting.id, db);
        db.execute(QStringLiteral("INSERT INTO summaryItemScan (meetingId, digest) VALUES (?, ?) "
                                  "ON CONFLICT (meetingId) DO UPDATE SET digest = excluded.digest"),
                   sql::args(meeting.id, scanForm(zone.id())));
    });
}

} // namespace storage
