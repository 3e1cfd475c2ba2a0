#include "App/Sources/MeetingSections/MeetingTasksState.h"

#include "App/Sources/LibraryViews/MeetingFormat.h"
#include "App/Sources/LibraryViews/TaskDeletion.h"
#include "App/Sources/MainWindow/LibraryModel.h"
#include "App/Sources/MeetingPage/MarkdownBlocks.h"
#include "App/Sources/MeetingPage/MarkdownView.h"
#include "App/Sources/MeetingSections/MeetingSectionsServices.h"
#include "App/Sources/MeetingSections/SectionIds.h"
#include "App/Sources/MeetingSections/TaskLineRules.h"
#include "Sql/ValueObservation.h"

#include <QCoreApplication>
#include <QUndoStack>

namespace app {

// ---- lines ----

int TaskLineModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(tasks_.size());
}

QVariant TaskLineModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= tasks_.size()) return {};
    const storage::ActionItem& task = tasks_.at(index.row());
    switch (role) {
    case IdRole:
        return sectionIdText(task.id);
    case TextRole:
        return MarkdownView::marked(task.text, contacts_, true).text;
    case RunsRole:
        return MarkdownBlocks::runsForQml(MarkdownView::marked(task.text, contacts_, true));
    case DoneRole:
        return task.done;
    case FromNotesRole:
        return task.source == storage::ActionItem::Source::notes;
    case SourceRole:
        return TaskLineRules::sourceText(task.source);
    case AssigneeRole:
        return TaskLineRules::assigneeChip(task, contacts_);
    case DueChipRole:
        return task.dueDate && !TaskLineRules::dateInText(task.text) ? MeetingFormat::day(*task.dueDate)
                                                                     : QString();
    case HasDueDateRole:
        return task.dueDate.has_value();
    case OverdueRole:
        return TaskLineRules::overdue(task, now_);
    default:
        return {};
    }
}

QHash<int, QByteArray> TaskLineModel::roleNames() const {
    return {{IdRole, "taskId"},         {TextRole, "text"},           {RunsRole, "runs"},
            {DoneRole, "done"},         {FromNotesRole, "fromNotes"}, {SourceRole, "source"},
            {AssigneeRole, "assignee"}, {DueChipRole, "dueChip"},     {HasDueDateRole, "hasDueDate"},
            {OverdueRole, "overdue"}};
}

void TaskLineModel::set(const QList<storage::ActionItem>& tasks, const QList<storage::Contact>& contacts,
                        const QDateTime& now) {
    bool sameIds = tasks.size() == tasks_.size();
    for (qsizetype i = 0; i < tasks.size() && sameIds; ++i)
        sameIds = tasks.at(i).id == tasks_.at(i).id;
    if (sameIds) {
        tasks_ = tasks;
        contacts_ = contacts;
        now_ = now;
        if (!tasks_.isEmpty()) emit dataChanged(index(0), index(int(tasks_.size()) - 1));
        return;
    }
    beginResetModel();
    tasks_ = tasks;
    contacts_ = contacts;
    now_ = now;
    endResetModel();
}

// ---- the section ----

MeetingTasksState::MeetingTasksState(QObject* parent)
    : MeetingTasksState(
          MeetingSectionsServices::installed().database, MeetingSectionsServices::installed().library,
          MeetingSectionsServices::installed().undo, *MeetingSectionsServices::installed().clock, parent) {}

MeetingTasksState::MeetingTasksState(std::shared_ptr<storage::AppDatabase> database, LibraryModel* library,
                                     QUndoStack* undo, support::Clock& clock, QObject* parent)
    : QObject(parent), database_(std::move(database)), library_(library), undo_(undo), clock_(&clock),
      lines_(this) {
    // Names and chips follow the people list.
    if (library_) connect(library_, &LibraryModel::peopleChanged, this, &MeetingTasksState::refresh);
}

MeetingTasksState::~MeetingTasksState() = default;

QString MeetingTasksState::meetingIdText() const {
    return meetingId_.isNull() ? QString() : sectionIdText(meetingId_);
}

void MeetingTasksState::setMeetingIdText(const QString& id) {
    setMeetingId(QUuid(id));
}

void MeetingTasksState::setMeetingId(const QUuid& id) {
    if (id == meetingId_ && (observation_ || id.isNull())) return;
    meetingId_ = id;
    observation_.reset();
    deliver({});
    if (database_ && !meetingId_.isNull()) {
        // An error ends the observation quietly; the list keeps its last contents.
        observation_ = database_->observeTasks(
            meetingId_, [this](const QList<storage::ActionItem>& tasks) { deliver(tasks); },
            sql::Scheduler::on(this), [](std::exception_ptr) {});
    }
    emit meetingIdChanged();
}

QString MeetingTasksState::openCount() const {
    qsizetype open = 0;
    for (const storage::ActionItem& task : tasks())
        open += task.done ? 0 : 1;
    return QString::number(open) + QCoreApplication::translate("MeetingSections", " offen");
}

void MeetingTasksState::setNewText(const QString& text) {
    if (text == newText_) return;
    newText_ = text;
    emit newTextChanged();
}

QList<storage::Contact> MeetingTasksState::contacts() const {
    if (library_) return library_->contacts();
    return {};
}

void MeetingTasksState::deliver(const QList<storage::ActionItem>& tasks) {
    lines_.set(tasks, contacts(), clock_->now());
    emit tasksChanged();
}

void MeetingTasksState::refresh() {
    deliver(tasks());
}

std::optional<storage::ActionItem> MeetingTasksState::task(const QString& taskId) const {
    const QUuid id(taskId);
    for (const storage::ActionItem& task : tasks())
        if (task.id == id) return task;
    return std::nullopt;
}

void MeetingTasksState::add() {
    const std::optional<TaskLineRules::NewTask> typed =
        TaskLineRules::newTask(newText_, contacts(), clock_->now());
    if (!typed) return;
    if (database_ && !meetingId_.isNull()) {
        try {
            database_->addTask(meetingId_, typed->text, typed->assignee, typed->dueDate);
        } catch (const std::exception&) {
            // The field is emptied all the same.
        }
    }
    setNewText(QString());
}

void MeetingTasksState::toggle(const QString& taskId) {
    const auto current = task(taskId);
    if (!current || !database_) return;
    try {
        database_->setTaskDone(current->id, !current->done);
    } catch (const std::exception&) {
    }
}

void MeetingTasksState::commit(const QString& taskId, const QString& draft) {
    const auto current = task(taskId);
    if (!current || !database_) return;
    const std::optional<QString> text = TaskLineRules::editedText(draft, current->text);
    if (!text) return;
    storage::ActionItem edited = *current;
    edited.text = *text;
    if (edited.source == storage::ActionItem::Source::summary)
        edited.source = storage::ActionItem::Source::manual;
    try {
        database_->updateTask(edited);
    } catch (const std::exception&) {
    }
}

void MeetingTasksState::setDue(const QString& taskId, const QDateTime& date) {
    const auto current = task(taskId);
    if (!current || !database_ || !date.isValid()) return;
    try {
        if (current->source == storage::ActionItem::Source::notes) {
            // The note line is the task's source: rewrite it and let the store derive the task again.
            if (const std::optional<storage::Meeting> meeting = database_->meeting(current->meetingId)) {
                const std::optional<QString> notes = TaskLineRules::notesWithDueDate(
                    meeting->notes, *current, date, database_->allContacts(), meeting->startedAt);
                if (notes) {
                    database_->updateNotes(*notes, current->meetingId);
                    return;
                }
            }
        }
        storage::ActionItem edited = *current;
        edited.text = TaskLineRules::withDueDate(current->text, date);
        edited.dueDate = date;
        database_->updateTask(edited);
    } catch (const std::exception&) {
    }
}

void MeetingTasksState::remove(const QString& taskId) {
    const auto current = task(taskId);
    if (!current || !database_) return;
    TaskDeletion::remove({*current}, database_, undo_);
}

void MeetingTasksState::showAssignee(const QString& taskId) {
    const auto current = task(taskId);
    if (!current || !current->assigneeContactId || !library_) return;
    library_->open(QUrl(MarkdownView::personLink(*current->assigneeContactId)));
}

QString MeetingTasksState::followLink(const QString& link) {
    if (MarkdownBlocks::dateNumber(link) >= 0) return QStringLiteral("date");
    if (library_ && library_->open(QUrl(link))) return QStringLiteral("handled");
    return QStringLiteral("discarded");
}

QDateTime MeetingTasksState::pickerDate(const QString& taskId) const {
    const auto current = task(taskId);
    return current && current->dueDate ? *current->dueDate : clock_->now();
}

QString MeetingTasksState::day(const QDateTime& date) {
    return MeetingFormat::day(date);
}

} // namespace app
