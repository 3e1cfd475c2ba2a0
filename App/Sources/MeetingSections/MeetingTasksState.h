#pragma once

#include "Storage/Database/AppDatabase.h"
#include "Support/Clock.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QUuid>
#include <memory>
#include <qqmlintegration.h>

class QUndoStack;

namespace sql {
class Observation;
}

namespace app {

class LibraryModel;

// The lines of a meeting's tasks as the section shows them, each derived afresh from the task and
// the contacts: the marked text, the assignee and due chips, "überfällig", the origin.
class TaskLineModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        TextRole, // the displayed text of the marked task text
        RunsRole, // its styled runs and links
        DoneRole,
        FromNotesRole,
        SourceRole,   // "aus der Zusammenfassung", "aus den Notizen", "von Hand"
        AssigneeRole, // the chip's title, empty when none is shown
        DueChipRole,  // the short day, empty when no due chip is shown
        HasDueDateRole,
        OverdueRole,
    };
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Same ids in the same order keep the delegates (and their editing state); else a reset.
    void set(const QList<storage::ActionItem>& tasks, const QList<storage::Contact>& contacts,
             const QDateTime& now);
    const QList<storage::ActionItem>& tasks() const { return tasks_; }

private:
    QList<storage::ActionItem> tasks_;
    QList<storage::Contact> contacts_;
    QDateTime now_;
};

// The tasks section of a stored meeting: the meeting's tasks kept live from the library, the open
// count, the new-task field and every action of a task line. Tasks change only through the
// database; the list follows through the observation. Database errors are dropped: the list then
// shows the stored state. Reads the installed MeetingSectionsServices when made from QML. Main
// thread only.
class MeetingTasksState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString meetingId READ meetingIdText WRITE setMeetingIdText NOTIFY meetingIdChanged)
    Q_PROPERTY(app::TaskLineModel* lines READ lines CONSTANT)
    Q_PROPERTY(bool hasTasks READ hasTasks NOTIFY tasksChanged)
    Q_PROPERTY(QString openCount READ openCount NOTIFY tasksChanged)
    Q_PROPERTY(QString newText READ newText WRITE setNewText NOTIFY newTextChanged)

public:
    explicit MeetingTasksState(QObject* parent = nullptr);
    MeetingTasksState(std::shared_ptr<storage::AppDatabase> database, LibraryModel* library, QUndoStack* undo,
                      support::Clock& clock, QObject* parent = nullptr);
    ~MeetingTasksState() override;

    QString meetingIdText() const;
    void setMeetingIdText(const QString& id);
    void setMeetingId(const QUuid& id);
    TaskLineModel* lines() { return &lines_; }
    const QList<storage::ActionItem>& tasks() const { return lines_.tasks(); }
    bool hasTasks() const { return !tasks().isEmpty(); }
    // The number of open tasks and " offen".
    QString openCount() const;
    const QString& newText() const { return newText_; }
    void setNewText(const QString& text);

    // Return in the new-task field: stores the trimmed text with its first mention as assignee and
    // its first date phrase as due date, then empties the field (also after a failed insert). A
    // blank field stays as it is.
    Q_INVOKABLE void add();
    Q_INVOKABLE void toggle(const QString& taskId);
    // Saves an edited text (trimmed, line breaks as spaces); an empty or unchanged text saves
    // nothing. A summary task becomes a manual one.
    Q_INVOKABLE void commit(const QString& taskId, const QString& draft);
    // Writes the chosen day into the text and the due date; a notes task gets its note line
    // rewritten instead.
    Q_INVOKABLE void setDue(const QString& taskId, const QDateTime& date);
    // Deletes the task with one undo step on the window's stack.
    Q_INVOKABLE void remove(const QString& taskId);
    // The assignee chip: the people page with that person.
    Q_INVOKABLE void showAssignee(const QString& taskId);
    // A link in a task text: "date" for a date link (the line opens its picker), "handled" when
    // the application took the link, "discarded" otherwise.
    Q_INVOKABLE QString followLink(const QString& link);
    // The picker's first day: the due date, else now.
    Q_INVOKABLE QDateTime pickerDate(const QString& taskId) const;
    // The application's short day ("Di., 17.03.") for the picker's heading.
    Q_INVOKABLE static QString day(const QDateTime& date);

signals:
    void meetingIdChanged();
    void tasksChanged();
    void newTextChanged();

private:
    std::optional<storage::ActionItem> task(const QString& taskId) const;
    QList<storage::Contact> contacts() const;
    void deliver(const QList<storage::ActionItem>& tasks);
    void refresh();

    std::shared_ptr<storage::AppDatabase> database_;
    QPointer<LibraryModel> library_;
    QPointer<QUndoStack> undo_;
    support::Clock* clock_;
    QUuid meetingId_;
    TaskLineModel lines_;
    QString newText_;
    std::unique_ptr<sql::Observation> observation_;
};

} // namespace app
