#include "App/Sources/LibraryViews/TasksView.h"
#include "LibraryViewsText.h"

#include "App/Sources/LibraryViews/LibraryServices.h"
#include "App/Sources/LibraryViews/MeetingFormat.h"
#include "App/Sources/LibraryViews/TaskDeletion.h"
#include "KeltoUI/Settings/TextInputGuard.h"
#include "Support/Error.h"

#include <QCoreApplication>
#include <QLocale>
#include <QUndoStack>

namespace app {

namespace {

QString idText(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces);
}

using support::describe;

bool overdue(const storage::ActionItem& task, const QDate& today) {
    return !task.done && task.dueDate && task.dueDate->toLocalTime().date() < today;
}

// The title as lists show it ("Meeting" when blank), then ", " and the start's day and month.
QString meetingText(const storage::Meeting& meeting) {
    return meeting.displayTitle() + QStringLiteral(", ") + MeetingFormat::dayMonth(meeting.startedAt);
}

} // namespace

// ---- rows ----

int TaskTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant TaskTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_.size()) return {};
    const storage::TaskListItem& item = rows_.at(index.row());
    switch (role) {
    case IdRole:
        return idText(item.task->id);
    case TextRole:
        return item.task->text;
    case DoneRole:
        return item.task->done;
    case FromNotesRole:
        return item.task->source == storage::ActionItem::Source::notes;
    case OwnerRole:
        return item.assignee && !item.assignee->name.isEmpty() ? item.assignee->name : ui("Offen");
    case HasAssigneeRole:
        return item.task->assigneeContactId.has_value();
    case DueRole:
        return item.task->dueDate ? MeetingFormat::day(*item.task->dueDate) : QStringLiteral("–");
    case OverdueRole:
        return overdue(*item.task, today_);
    case MeetingRole:
        return meetingText(item.meeting);
    case SelectedRole:
        return selection_.contains(item.task->id);
    default:
        return {};
    }
}

QHash<int, QByteArray> TaskTableModel::roleNames() const {
    return {{IdRole, "taskId"},       {TextRole, "text"},
            {DoneRole, "done"},       {FromNotesRole, "fromNotes"},
            {OwnerRole, "owner"},     {HasAssigneeRole, "hasAssignee"},
            {DueRole, "due"},         {OverdueRole, "overdue"},
            {MeetingRole, "meeting"}, {SelectedRole, "selected"}};
}

void TaskTableModel::set(const QList<storage::TaskListItem>& rows, const QSet<QUuid>& selection,
                         const QDate& today) {
    // Same rows in the same order (a toggle, a new selection): the delegates stay.
    if (rows.size() == rows_.size() && today == today_) {
        bool sameIds = true;
        for (qsizetype i = 0; i < rows.size() && sameIds; ++i)
            sameIds = rows.at(i).task->id == rows_.at(i).task->id;
        if (sameIds) {
            rows_ = rows;
            selection_ = selection;
            if (!rows_.isEmpty()) emit dataChanged(index(0), index(int(rows_.size()) - 1));
            return;
        }
    }
    beginResetModel();
    rows_ = rows;
    selection_ = selection;
    today_ = today;
    endResetModel();
}

void TaskTableModel::setSelection(const QSet<QUuid>& selection) {
    if (selection == selection_) return;
    selection_ = selection;
    if (!rows_.isEmpty()) emit dataChanged(index(0), index(int(rows_.size()) - 1), {SelectedRole});
}

// ---- the page ----

TasksView::TasksView(QObject* parent)
    : TasksView(LibraryServices::shared().database(), LibraryServices::shared().undoStack(), parent) {}

TasksView::TasksView(std::shared_ptr<storage::AppDatabase> database, QUndoStack* undo, QObject* parent)
    : QObject(parent), database_(std::move(database)), undo_(undo), model_(this) {}

TasksView::~TasksView() = default;

void TasksView::appear() {
    if (!database_) return;
    try {
        contacts_ = database_->allContacts();
    } catch (const std::exception&) {
        contacts_.clear();
    }
    if (!person_ && !didPickDefault_) {
        if (const std::optional<storage::Contact> own = ownContact()) person_ = own->id;
        didPickDefault_ = true;
        emit personChanged();
    }
    if (!observation_) {
        observation_ = database_->observeTasks(
            [this](const QList<storage::TaskListItem>& tasks) {
                try {
                    contacts_ = database_->allContacts();
                } catch (const std::exception&) {
                    // The last contacts stay.
                }
                setTasks(tasks);
            },
            sql::Scheduler::on(this), [this](std::exception_ptr error) { setError(describe(error)); });
    }
    refreshRows();
}

void TasksView::setTasks(const QList<storage::TaskListItem>& tasks) {
    tasks_ = tasks;
    refreshRows();
    emit tasksChanged();
    emit selectionChanged();
}

QDate TasksView::today() const {
    return LibraryServices::shared().clock().now().toLocalTime().date();
}

void TasksView::refreshRows() {
    model_.set(rows(), selection_, today());
}

std::optional<storage::Contact> TasksView::ownContact() const {
    for (const storage::Contact& contact : contacts_)
        if (contact.isSelf) return contact;
    return std::nullopt;
}

std::optional<storage::TaskListItem> TasksView::loaded(const QUuid& id) const {
    for (const storage::TaskListItem& item : tasks_)
        if (item.task->id == id) return item;
    return std::nullopt;
}

QList<storage::ActionItem> TasksView::loadedTasks(const QStringList& ids) const {
    QSet<QUuid> wanted;
    for (const QString& id : ids)
        wanted.insert(QUuid(id));
    QList<storage::ActionItem> out;
    for (const storage::TaskListItem& item : tasks_)
        if (wanted.contains(item.task->id)) out.append(*item.task);
    return out;
}

QString TasksView::summary() const {
    const QDate now = today();
    int open = 0, late = 0;
    for (const storage::TaskListItem& item : filtered()) {
        if (item.task->done) continue;
        ++open;
        if (overdue(*item.task, now)) ++late;
    }
    QStringList parts{open == 1 ? ui("1 offen") : ui("%1 offen").arg(open)};
    if (late > 0) parts << ui("%1 überfällig").arg(late);
    return parts.join(QStringLiteral(" · "));
}

QString TasksView::emptyText() const {
    // The model holds `rows` as of the last change; sorting them again here would cost a sort
    // of every task per redraw.
    if (model_.rowCount() > 0) return {};
    return tasks_.isEmpty() ? ui("Aufgaben erscheinen hier, sobald eine Zusammenfassung welche enthält.")
                            : ui("Keine offenen Aufgaben.");
}

void TasksView::setPerson(const std::optional<QUuid>& person) {
    if (person_ == person) return;
    person_ = person;
    refreshRows();
    emit personChanged();
    emit tasksChanged();
}

void TasksView::setPersonText(const QString& id) {
    setPerson(id.isEmpty() ? std::nullopt : std::optional<QUuid>(QUuid(id)));
}

bool TasksView::mine() const {
    const std::optional<storage::Contact> own = ownContact();
    return own && person_ == own->id;
}

void TasksView::setMine(bool on) {
    const std::optional<storage::Contact> own = ownContact();
    if (!own) return;
    setPerson(on ? std::optional<QUuid>(own->id) : std::nullopt);
}

QVariantList TasksView::personChoices() const {
    QVariantList out{
        QVariantMap{{QStringLiteral("title"), ui("Alle Personen")}, {QStringLiteral("value"), QString()}}};
    const std::optional<storage::Contact> own = ownContact();
    if (own) {
        out << QVariantMap{{QStringLiteral("divider"), true}};
        out << QVariantMap{{QStringLiteral("title"), own->name + ui(" (ich)")},
                           {QStringLiteral("value"), idText(own->id)}};
    }
    bool divided = false;
    for (const storage::Contact& contact : assignees()) {
        if (own && contact.id == own->id) continue;
        if (!divided) out << QVariantMap{{QStringLiteral("divider"), true}};
        divided = true;
        out << QVariantMap{{QStringLiteral("title"), contact.name},
                           {QStringLiteral("value"), idText(contact.id)}};
    }
    return out;
}

void TasksView::setShowDone(bool on) {
    if (showDone_ == on) return;
    showDone_ = on;
    refreshRows();
    emit showDoneChanged();
    emit tasksChanged();
}

QString TasksView::sortKeyText() const {
    if (sortOrder_.isEmpty()) return {};
    switch (sortOrder_.first().key) {
    case TaskSort::Key::text:
        return QStringLiteral("text");
    case TaskSort::Key::ownerName:
        return QStringLiteral("ownerName");
    case TaskSort::Key::dueSort:
        return QStringLiteral("dueSort");
    case TaskSort::Key::meetingSort:
        return QStringLiteral("meetingSort");
    }
    return {};
}

void TasksView::setSortOrder(const QList<TaskSort>& order) {
    if (order == sortOrder_) return;
    sortOrder_ = order;
    refreshRows();
    emit sortChanged();
}

void TasksView::sortBy(const QString& key) {
    static const QHash<QString, TaskSort::Key> keys{
        {QStringLiteral("text"), TaskSort::Key::text},
        {QStringLiteral("ownerName"), TaskSort::Key::ownerName},
        {QStringLiteral("dueSort"), TaskSort::Key::dueSort},
        {QStringLiteral("meetingSort"), TaskSort::Key::meetingSort}};
    const auto it = keys.constFind(key);
    if (it == keys.constEnd()) return;
    QList<TaskSort> order = sortOrder_;
    // A click on the leading column turns it round; any other column leads from now on, forward.
    if (!order.isEmpty() && order.first().key == *it) {
        order.first().forward = !order.first().forward;
    } else {
        order.removeIf([&](const TaskSort& sort) { return sort.key == *it; });
        order.prepend(TaskSort{*it, true});
    }
    setSortOrder(order);
}

void TasksView::setDraft(const QString& draft) {
    if (draft_ == draft) return;
    draft_ = draft;
    emit editingChanged();
}

void TasksView::setError(const QString& error) {
    error_ = error;
    emit errorChanged();
}

void TasksView::toggle(const QString& id) {
    const std::optional<storage::TaskListItem> item = loaded(QUuid(id));
    if (!item || !database_) return;
    try {
        database_->setTaskDone(item->task->id, !item->task->done);
    } catch (...) {
        setError(ui("Aufgabe konnte nicht gespeichert werden: ") + describe(std::current_exception()));
    }
}

void TasksView::activate(const QString& id) {
    const std::optional<storage::TaskListItem> item = loaded(QUuid(id));
    if (!item) return;
    if (item->task->source == storage::ActionItem::Source::notes) {
        LibraryServices::shared().openMeeting(item->task->meetingId);
        return;
    }
    draft_ = item->task->text;
    editing_ = item->task->id;
    keltoui::TextInputGuard::allowFocus();
    emit editingChanged();
}

void TasksView::cancelEdit() {
    if (!editing_) return;
    editing_.reset();
    emit editingChanged();
}

void TasksView::commit(const QString& id) {
    const QUuid taskId(id);
    if (editing_ != taskId) return;
    editing_.reset();
    emit editingChanged();
    const std::optional<storage::TaskListItem> item = loaded(taskId);
    if (!item || !database_) return;
    QString text = draft_.trimmed();
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (text.isEmpty() || text == item->task->text) return;
    storage::ActionItem edited = *item->task;
    edited.text = text;
    if (edited.source == storage::ActionItem::Source::summary)
        edited.source = storage::ActionItem::Source::manual;
    try {
        database_->editTask(*item->task, edited);
    } catch (const std::exception&) {
        // The row keeps showing what is stored.
    }
}

void TasksView::markDone(const QStringList& ids) {
    if (!database_) return;
    for (const storage::ActionItem& task : loadedTasks(ids)) {
        storage::ActionItem edited = task;
        edited.done = true;
        try {
            database_->editTask(task, edited);
        } catch (const std::exception&) {
            // The next one is saved all the same.
        }
    }
}

void TasksView::assign(const QStringList& ids, const QString& contactId) {
    if (!database_) return;
    const std::optional<QUuid> assignee =
        contactId.isEmpty() ? std::nullopt : std::optional<QUuid>(QUuid(contactId));
    for (const storage::ActionItem& task : loadedTasks(ids)) {
        storage::ActionItem edited = task;
        edited.assigneeContactId = assignee;
        try {
            database_->editTask(task, edited);
        } catch (const std::exception&) {
            // The next one is saved all the same.
        }
    }
}

void TasksView::remove(const QList<storage::ActionItem>& tasks) {
    QList<storage::ActionItem> kept;
    for (const storage::ActionItem& task : tasks)
        if (task.source != storage::ActionItem::Source::notes) kept.append(task);
    if (database_) TaskDeletion::remove(kept, database_, undo_);
    bool changed = false;
    for (const storage::ActionItem& task : tasks)
        changed |= selection_.remove(task.id);
    if (changed) {
        model_.setSelection(selection_);
        emit selectionChanged();
    }
}

void TasksView::remove(const QStringList& ids) {
    remove(loadedTasks(ids));
}

void TasksView::removeSelection() {
    remove(selectedTasks());
}

void TasksView::openMeeting(const QString& id) {
    if (const std::optional<storage::TaskListItem> item = loaded(QUuid(id)))
        LibraryServices::shared().openMeeting(item->task->meetingId);
}

QStringList TasksView::menuTasks(const QString& clicked) const {
    const QUuid id(clicked);
    QStringList ids;
    if (selection_.contains(id)) {
        ids = selectedTasks();
    } else if (loaded(id)) {
        ids << idText(id);
    }
    return ids;
}

QStringList TasksView::selectedTasks() const {
    QStringList out;
    for (const storage::TaskListItem& item : tasks_)
        if (selection_.contains(item.task->id)) out << idText(item.task->id);
    return out;
}

QString TasksView::deleteLabel(int count) const {
    return count == 1 ? ui("Löschen") : ui("%1 löschen").arg(count);
}

QVariantList TasksView::assigneeEntries() const {
    QVariantList out{
        QVariantMap{{QStringLiteral("title"), ui("Niemand")}, {QStringLiteral("value"), QString()}}};
    for (const storage::Contact& contact : contacts_)
        out << QVariantMap{
            {QStringLiteral("title"), contact.isSelf ? contact.name + ui(" (ich)") : contact.name},
            {QStringLiteral("value"), idText(contact.id)}};
    return out;
}

void TasksView::click(const QString& id, bool extend) {
    const QUuid taskId(id);
    QSet<QUuid> next = extend ? selection_ : QSet<QUuid>();
    if (extend && next.contains(taskId))
        next.remove(taskId);
    else
        next.insert(taskId);
    if (next == selection_) return;
    selection_ = next;
    model_.setSelection(selection_);
    emit selectionChanged();
}

void TasksView::setSelected(const QStringList& ids) {
    QSet<QUuid> next;
    for (const QString& id : ids)
        next.insert(QUuid(id));
    if (next == selection_) return;
    selection_ = next;
    model_.setSelection(selection_);
    emit selectionChanged();
}

} // namespace app
