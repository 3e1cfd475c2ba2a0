/*
 * Turns one person's stored history into display values and carries the user's edits back to the
 * library. Setting the library or the contact id restarts an observation; a delivered value
 * replaces the held history, refreshes the timeline rows and then emits historyChanged, after
 * which the view reads the titles, task rows and details anew. Saves, ticks and deletions go to
 * the database and leave the held history alone, so their effect shows when the observation
 * delivers again. The contact form and the delete confirmation are separate state with their own
 * signals.
 */
#include "App/Sources/People/PersonPage.h"

#include "App/Sources/LibraryViews/MeetingFormat.h"
#include "App/Sources/People/PeopleServices.h"
#include "App/Sources/People/PersonScopes.h"
#include "Sql/ValueObservation.h"
#include "Support/Error.h"

namespace app {


// Rows are matched by meetingId, position by position; the size test comes first so that
// entries_[i] stays in range. With meetings A, B, C and a task ticked in B, only row 1 reports a
// change; B, A, C or a fourth meeting resets the model.
void PersonTimelineRows::update(const QVariantList& entries) {
    const auto meetingOf = [](const QVariant& entry) { return entry.toMap().value(QStringLiteral("meetingId")); };
    bool sameMeetings = entries.size() == entries_.size();
    for (qsizetype i = 0; sameMeetings && i < entries.size(); ++i)
        sameMeetings = meetingOf(entries[i]) == meetingOf(entries_[i]);
    if (!sameMeetings) {
        beginResetModel();
        entries_ = entries;
        endResetModel();
        return;
    }
    // Both lists have the same length here. The maps are compared by content, so a row whose
    // texts, tasks and decisions are unchanged sends no signal.
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (entries[i] == entries_[i]) continue;
        entries_[i] = entries[i];
        emit dataChanged(index(int(i)), index(int(i)));
    }
}

// The list is flat: a valid parent is a row, and rows have no children.
int PersonTimelineRows::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(entries_.size());
}

QVariant PersonTimelineRows::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= entries_.size() || role != Qt::UserRole) return {};
    return entries_[index.row()];
}

QHash<int, QByteArray> PersonTimelineRows::roleNames() const {
    return {{Qt::UserRole, "entry"}};
}

PersonPageState::PersonPageState(QObject* parent) : QObject(parent) {}

PersonPageState::~PersonPageState() = default;

// Absent and empty fields are both skipped, while the meeting count is added in any case, so the
// line is never empty. A role "Designer", no company, an empty e-mail, three meetings and the
// alias "Ann" give "Designer · 3 Meetings · auch: Ann".
QString PersonPageState::detailsLine(const storage::PersonHistory& history) {
    QStringList parts;
    const auto& contact = history.contact;
    for (const auto& field : {contact.role, contact.company, contact.email})
        if (field && !field->isEmpty()) parts << *field;
    const auto count = history.entries.size();
    parts << (count == 1 ? tr("1 Meeting") : tr("%1 Meetings").arg(count));
    if (!contact.aliases.isEmpty()) parts << tr("auch: %1").arg(contact.aliases.join(QStringLiteral(", ")));
    return parts.join(QStringLiteral(" · "));
}

// The match is by contact id, not by name, so a namesake's decision is not credited to this
// person. A decision without a contact keeps its bare text.
QString PersonPageState::decisionText(const storage::Decision& decision, const storage::Contact& person) {
    if (decision.contactId && *decision.contactId == person.id)
        return decision.text + tr(" (entschieden von %1)").arg(person.name);
    return decision.text;
}

QString PersonPageState::meetingTitle(const storage::Meeting& meeting) {
    const QString title = meeting.title.trimmed();
    return title.isEmpty() ? tr("Meeting") : title;
}

// Trimming comes before the replacement, so line feeds at the ends vanish instead of turning into
// spaces: "\nCall\nBob " becomes "Call Bob". The comparison uses this cleaned text, so a draft
// that differs only in outer blanks is no edit.
std::optional<storage::ActionItem> PersonPageState::editedText(const storage::ActionItem& task, const QString& draft) {
    QString text = draft.trimmed();
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (text.isEmpty() || text == task.text) return std::nullopt;
    storage::ActionItem edited = task;
    edited.text = text;
    // A summary task whose text the user changed counts as manual from then on; other sources stay
    // as they are.
    if (edited.source == storage::ActionItem::Source::summary) edited.source = storage::ActionItem::Source::manual;
    return edited;
}

// The timeline passes a null meeting because its rows already stand under their meeting. The two
// meeting keys are then still present, as empty strings, so the map has the same keys in both
// uses.
QVariantMap PersonPageState::taskRow(const storage::ActionItem& task, const storage::Meeting* meeting,
                                     const QDateTime& now) {
    QVariantMap row;
    row[QStringLiteral("taskId")] = task.id.toString(QUuid::WithoutBraces);
    row[QStringLiteral("text")] = task.text;
    row[QStringLiteral("done")] = task.done;
    const bool fromNotes = task.source == storage::ActionItem::Source::notes;
    row[QStringLiteral("editable")] = !fromNotes;
    row[QStringLiteral("help")] = fromNotes ? tr("Aus den Notizen; dort ändern") : tr("Klicken zum Bearbeiten");
    QString due;
    bool overdue = false;
    if (task.dueDate) {
        due = tr("bis %1").arg(MeetingFormat::day(*task.dueDate));
        // Overdue goes by local calendar day, not by time of day. At 15:00, a task due today at
        // 09:00 is not overdue, because 09:00 is not before today's start; one due yesterday at
        // 23:59 is, unless it is done.
        const QDateTime startOfToday = now.toLocalTime().date().startOfDay();
        overdue = !task.done && task.dueDate->toLocalTime() < startOfToday;
    }
    row[QStringLiteral("dueText")] = due;
    row[QStringLiteral("overdue")] = overdue;
    row[QStringLiteral("meetingId")] = meeting ? meeting->id.toString(QUuid::WithoutBraces) : QString();
    row[QStringLiteral("meetingText")] =
        meeting ? tr("aus „%1“, %2").arg(meetingTitle(*meeting), MeetingFormat::dayMonth(meeting->startedAt)) : QString();
    return row;
}

// An object that is not a LibraryModel counts as null, and observe then falls back to the
// installed library.
void PersonPageState::setLibrary(QObject* library) {
    auto* model = qobject_cast<LibraryModel*>(library);
    if (model == library_) return;
    library_ = model;
    emit libraryChanged();
    observe();
}

// Text that is no UUID parses to the null id, which ends the observation and leaves the page
// empty.
void PersonPageState::setContactId(const QString& id) {
    const QUuid uuid = QUuid::fromString(id);
    if (uuid == contactId_) return;
    contactId_ = uuid;
    emit contactIdChanged();
    observe();
}

void PersonPageState::observe() {
    observation_.reset();
    // The previous person's data goes at once, so it does not stand under the new id until the
    // first value arrives, or for good when there is nothing to observe.
    if (history_) {
        history_.reset();
        timelineRows_.update({});
        emit historyChanged();
    }
    LibraryModel* library = peopleLibrary(library_);
    if (!library || contactId_.isNull()) return;
    // Inside the value callback the order matters: timeline() reads history_, so it must be
    // assigned first, and the rows are updated before historyChanged so that listeners find both
    // in step. An absent history yields an empty timeline and clears the rows. A failure sets the
    // error and leaves the last history in place.
    observation_ = library->database()->observePersonHistory(
        contactId_,
        [this](const std::optional<storage::PersonHistory>& history) {
            history_ = history;
            timelineRows_.update(timeline());
            emit historyChanged();
        },
        sql::Scheduler::on(this), [this](std::exception_ptr failure) { setError(support::describe(failure)); });
}

void PersonPageState::setError(const QString& text) {
    error_ = text;
    emit errorChanged();
}

// An installed clock replaces the system time, which also decides what taskRow calls overdue.
QDateTime PersonPageState::now() const {
    const support::Clock* clock = PeopleServices::installed().clock;
    return clock ? clock->now() : QDateTime::currentDateTimeUtc();
}

QString PersonPageState::openTitle() const {
    const auto count = history_ ? history_->openTasks().size() : 0;
    return count > 0 ? tr("Offene Aufgaben · %1").arg(count) : tr("Keine offenen Aufgaben");
}

QVariantList PersonPageState::openTasks() const {
    QVariantList rows;
    if (!history_) return rows;
    // Read once for the whole list, so all rows are judged against the same day even when midnight
    // passes during the loop.
    const QDateTime at = now();
    for (const auto& open : history_->openTasks())
        rows.append(taskRow(open.task, &open.meeting, at));
    return rows;
}

QVariantList PersonPageState::timeline() const {
    QVariantList entries;
    if (!history_) return entries;
    const QDateTime at = now();
    for (const auto& entry : history_->entries) {
        QVariantMap map;
        // PersonTimelineRows::update recognises a row by this key; without it, different meetings
        // would compare as the same row.
        map[QStringLiteral("meetingId")] = entry.meeting.id.toString(QUuid::WithoutBraces);
        map[QStringLiteral("day")] = MeetingFormat::day(entry.meeting.startedAt);
        map[QStringLiteral("title")] = meetingTitle(entry.meeting);
        QVariantList tasks;
        for (const auto& task : entry.tasks)
            tasks.append(taskRow(task, nullptr, at));
        map[QStringLiteral("tasks")] = tasks;
        QStringList decisions;
        for (const auto& decision : entry.decisions)
            decisions.append(decisionText(decision, history_->contact));
        map[QStringLiteral("decisions")] = decisions;
        QString participated;
        // The attendance text fills a row that would otherwise be blank: one task or one decision
        // is enough to leave it empty. Without either, it also says whether the meeting has a
        // summary yet.
        if (entry.tasks.isEmpty() && entry.decisions.isEmpty())
            participated = entry.meeting.summaryMarkdown ? tr("Teilgenommen")
                                                         : tr("Teilgenommen · noch keine Zusammenfassung");
        map[QStringLiteral("participated")] = participated;
        entries.append(map);
    }
    return entries;
}

QString PersonPageState::deleteTitle() const {
    return tr("„%1“ löschen?").arg(deleting_ ? deleting_->name : QString());
}

void PersonPageState::startEditing() {
    if (!history_) return;
    editor_.load(history_->contact);
    editing_ = true;
    emit editingChanged();
}

void PersonPageState::cancelEditing() {
    if (!editing_) return;
    editing_ = false;
    emit editingChanged();
}

// The form's original and finished contact are passed together so that only the fields the user
// changed are written. A failure returns before editing_ is cleared, which keeps the form open,
// and puts the text both in the form and on the page.
void PersonPageState::saveEditing() {
    LibraryModel* library = peopleLibrary(library_);
    if (!editing_ || !library || !editor_.canSave()) return;
    try {
        ContactEditorState::saveChanges(*library->database(), editor_.original(), editor_.finished());
    } catch (...) {
        const QString text = support::describe(std::current_exception());
        editor_.setError(text);
        setError(text);
        return;
    }
    editing_ = false;
    emit editingChanged();
}

// The person's own contact cannot be put up for deletion. The contact is copied here, so a history
// update while the question is open does not change whom confirmDelete removes.
void PersonPageState::startDeleting() {
    if (!history_ || history_->contact.isSelf) return;
    deleting_ = history_->contact;
    emit deletingChanged();
}

void PersonPageState::cancelDeleting() {
    if (!deleting_) return;
    deleting_.reset();
    emit deletingChanged();
}

void PersonPageState::confirmDelete() {
    LibraryModel* library = peopleLibrary(library_);
    if (deleting_ && library) {
        try {
            library->database()->deleteContact(*deleting_);
            // Reached only after the deletion succeeded; when it throws, the person stays
            // selected. The confirmation closes in both cases.
            library->setSelectedPerson(std::nullopt);
        } catch (...) {
            setError(support::describe(std::current_exception()));
        }
    }
    deleting_.reset();
    emit deletingChanged();
}

// The pointer leads into history_ and holds only until that is next assigned, so use it at once
// and do not store it.
const storage::ActionItem* PersonPageState::findTask(const QUuid& id) const {
    if (!history_) return nullptr;
    for (const auto& entry : history_->entries)
        for (const auto& task : entry.tasks)
            if (task.id == id) return &task;
    return nullptr;
}

void PersonPageState::toggle(const QString& taskId, bool wasDone) {
    LibraryModel* library = peopleLibrary(library_);
    if (!library) return;
    try {
        // Writes the opposite of what the row showed, not of what is stored. A row drawn as open
        // asks for done, even if the task was ticked elsewhere in the meantime, so a stale row
        // cannot undo that tick.
        library->database()->setTaskDone(QUuid::fromString(taskId), !wasDone);
    } catch (...) {
        setError(tr("Aufgabe konnte nicht gespeichert werden: %1").arg(support::describe(std::current_exception())));
    }
}

// The edit starts from the task in the held history, so an id that is no longer in it is ignored,
// as is a draft that editedText turns down.
void PersonPageState::saveTaskText(const QString& taskId, const QString& draft) {
    LibraryModel* library = peopleLibrary(library_);
    const storage::ActionItem* task = findTask(QUuid::fromString(taskId));
    if (!library || !task) return;
    const auto edited = editedText(*task, draft);
    if (!edited) return;
    try {
        // Only text and source: a tick made meanwhile elsewhere stays.
        library->database()->editTask(*task, *edited);
    } catch (const std::exception&) {
        // Dropped: the row keeps showing the stored text.
    }
}

void PersonPageState::openMeeting(const QString& meetingId) {
    LibraryModel* library = peopleLibrary(library_);
    const QUuid id = QUuid::fromString(meetingId);
    if (!library || id.isNull()) return;
    library->setSelection(LibraryModel::Selection{LibraryModel::Page::meeting, id});
}

} // namespace app
