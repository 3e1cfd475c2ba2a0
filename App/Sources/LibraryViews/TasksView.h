#pragma once

#include "App/Sources/LibraryViews/TaskOrdering.h"
#include "Storage/Database/AppDatabase.h"

#include <QAbstractListModel>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QVariantList>
#include <memory>
#include <qqmlintegration.h>

class QUndoStack;

namespace app {

// The rows of the tasks table, as TasksView computes them.
class TaskTableModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        TextRole,
        DoneRole,
        FromNotesRole,
        OwnerRole,
        HasAssigneeRole,
        DueRole,
        OverdueRole,
        MeetingRole,
        SelectedRole,
    };
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void set(const QList<storage::TaskListItem>& rows, const QSet<QUuid>& selection, const QDate& today);
    void setSelection(const QSet<QUuid>& selection);
    const QList<storage::TaskListItem>& rows() const { return rows_; }

private:
    QList<storage::TaskListItem> rows_;
    QSet<QUuid> selection_;
    QDate today_;
};

// The state and actions of the tasks page. The page creates one; it takes the library, the undo
// stack and the clock from LibraryServices, starts following the tasks when `appear()` is called
// and stops when it is destroyed, so leaving the page and coming back starts afresh. The library's
// tasks are only ever changed through the database; the list follows through the observation.
class TasksView : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(app::TaskTableModel* rows READ rowsModel CONSTANT)
    Q_PROPERTY(int loadedCount READ loadedCount NOTIFY tasksChanged)
    Q_PROPERTY(QString summary READ summary NOTIFY tasksChanged)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY tasksChanged)
    Q_PROPERTY(QString person READ personText WRITE setPersonText NOTIFY personChanged)
    Q_PROPERTY(bool mine READ mine WRITE setMine NOTIFY personChanged)
    Q_PROPERTY(bool hasOwnContact READ hasOwnContact NOTIFY tasksChanged)
    Q_PROPERTY(QVariantList personChoices READ personChoices NOTIFY tasksChanged)
    Q_PROPERTY(bool showDone READ showDone WRITE setShowDone NOTIFY showDoneChanged)
    Q_PROPERTY(int selectionSize READ selectionSize NOTIFY selectionChanged)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)
    Q_PROPERTY(QString sortKey READ sortKeyText NOTIFY sortChanged)
    Q_PROPERTY(bool sortForward READ sortForward NOTIFY sortChanged)
    Q_PROPERTY(QString editing READ editingText NOTIFY editingChanged)
    Q_PROPERTY(QString draft READ draft WRITE setDraft NOTIFY editingChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)

public:
    explicit TasksView(QObject* parent = nullptr);
    TasksView(std::shared_ptr<storage::AppDatabase> database, QUndoStack* undo, QObject* parent = nullptr);
    ~TasksView() override;

    // The page came on screen: picks the own contact once as the person, starts the observation.
    Q_INVOKABLE void appear();

    // Actions of the page; ids are task ids as text.
    Q_INVOKABLE void toggle(const QString& id);
    Q_INVOKABLE void activate(const QString& id); // double click
    Q_INVOKABLE void commit(const QString& id);
    Q_INVOKABLE void cancelEdit();
    Q_INVOKABLE void markDone(const QStringList& ids);
    Q_INVOKABLE void assign(const QStringList& ids, const QString& contactId); // "" = nobody
    Q_INVOKABLE void remove(const QStringList& ids);
    Q_INVOKABLE void removeSelection();
    Q_INVOKABLE void openMeeting(const QString& id);
    // The ids a context menu on `clicked` concerns: the selection when it holds the row, else the
    // row; only loaded tasks, in the list's order.
    Q_INVOKABLE QStringList menuTasks(const QString& clicked) const;
    Q_INVOKABLE QStringList selectedTasks() const;
    Q_INVOKABLE QString deleteLabel(int count) const;
    Q_INVOKABLE QVariantList assigneeEntries() const; // [{title, value}]
    // Selection: a plain click selects the row alone, with Ctrl it toggles the row.
    Q_INVOKABLE void click(const QString& id, bool extend);
    Q_INVOKABLE void setSelected(const QStringList& ids);
    Q_INVOKABLE void sortBy(const QString& key);

    // The page's state, for tests and the QML bindings.
    const QList<storage::TaskListItem>& tasks() const { return tasks_; }
    void setTasks(const QList<storage::TaskListItem>& tasks);
    QList<storage::TaskListItem> filtered() const { return TaskOrdering::filtered(tasks_, person_); }
    QList<storage::TaskListItem> rows() const {
        return TaskOrdering::rows(tasks_, person_, showDone_, sortOrder_);
    }
    QList<storage::Contact> assignees() const { return TaskOrdering::assignees(tasks_); }
    void remove(const QList<storage::ActionItem>& tasks);
    const QList<TaskSort>& sortOrder() const { return sortOrder_; }
    void setSortOrder(const QList<TaskSort>& order);
    const std::optional<QUuid>& person() const { return person_; }
    void setPerson(const std::optional<QUuid>& person);
    const QSet<QUuid>& selection() const { return selection_; }

    TaskTableModel* rowsModel() { return &model_; }
    int loadedCount() const { return int(tasks_.size()); }
    QString summary() const;
    QString emptyText() const;
    QString personText() const { return person_ ? person_->toString(QUuid::WithoutBraces) : QString(); }
    void setPersonText(const QString& id);
    bool mine() const;
    void setMine(bool on);
    bool hasOwnContact() const { return ownContact().has_value(); }
    QVariantList personChoices() const;
    bool showDone() const { return showDone_; }
    void setShowDone(bool on);
    int selectionSize() const { return int(selection_.size()); }
    int selectedCount() const { return int(selectedTasks().size()); }
    QString sortKeyText() const;
    bool sortForward() const { return sortOrder_.isEmpty() || sortOrder_.first().forward; }
    QString editingText() const { return editing_ ? editing_->toString(QUuid::WithoutBraces) : QString(); }
    QString draft() const { return draft_; }
    void setDraft(const QString& draft);
    QString error() const { return error_.value_or(QString()); }

signals:
    void tasksChanged();
    void personChanged();
    void showDoneChanged();
    void selectionChanged();
    void sortChanged();
    void editingChanged();
    void errorChanged();

private:
    std::optional<storage::Contact> ownContact() const;
    std::optional<storage::TaskListItem> loaded(const QUuid& id) const;
    QList<storage::ActionItem> loadedTasks(const QStringList& ids) const;
    void refreshRows();
    void setError(const QString& error);
    QDate today() const;

    std::shared_ptr<storage::AppDatabase> database_;
    QPointer<QUndoStack> undo_;
    TaskTableModel model_;
    QList<storage::TaskListItem> tasks_;
    QList<storage::Contact> contacts_;
    std::optional<QUuid> person_;
    bool didPickDefault_ = false;
    bool showDone_ = false;
    QSet<QUuid> selection_;
    QList<TaskSort> sortOrder_{TaskSort{}};
    std::optional<QUuid> editing_;
    QString draft_;
    std::optional<QString> error_;
    std::unique_ptr<sql::Observation> observation_;
};

} // namespace app
