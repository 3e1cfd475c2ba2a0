#pragma once

#include "App/Sources/MainWindow/LibraryModel.h"
#include "App/Sources/People/ContactEditor.h"

#include <QAbstractListModel>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

namespace sql {
class Observation;
}

namespace app {

// One person's page: follows the person's history in the library (an absent value empties the
// page), and carries the page's state: the error line, the contact form and the delete
// confirmation. The open tasks and the history come as plain lists for the view; writes go to
// the library and come back through the history.
// The person's history as rows for the page's list, one meeting each (role "entry": the map of
// PersonPageState::timeline). Rows of the same meetings in the same order are changed in place,
// so the list keeps its place when a task is ticked; other changes reset it. Main thread.
class PersonTimelineRows : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    void update(const QVariantList& entries);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QVariantList entries_;
};

class PersonPageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* library READ library WRITE setLibrary NOTIFY libraryChanged)
    Q_PROPERTY(QString contactId READ contactId WRITE setContactId NOTIFY contactIdChanged)
    Q_PROPERTY(bool hasHistory READ hasHistory NOTIFY historyChanged)
    Q_PROPERTY(QString name READ name NOTIFY historyChanged)
    Q_PROPERTY(bool isSelf READ isSelf NOTIFY historyChanged)
    Q_PROPERTY(QString details READ details NOTIFY historyChanged)
    Q_PROPERTY(QString openTitle READ openTitle NOTIFY historyChanged)
    Q_PROPERTY(QVariantList openTasks READ openTasks NOTIFY historyChanged)
    Q_PROPERTY(QVariantList timeline READ timeline NOTIFY historyChanged)
    Q_PROPERTY(QAbstractListModel* timelineRows READ timelineRows CONSTANT)
    // The number of meetings of the history, without building its rows.
    Q_PROPERTY(int meetingCount READ meetingCount NOTIFY historyChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(app::ContactEditorState* editor READ editor CONSTANT)
    Q_PROPERTY(bool editing READ editing NOTIFY editingChanged)
    Q_PROPERTY(bool deleting READ deleting NOTIFY deletingChanged)
    Q_PROPERTY(QString deleteTitle READ deleteTitle NOTIFY deletingChanged)

public:
    explicit PersonPageState(QObject* parent = nullptr);
    ~PersonPageState() override;

    // Role, company and e-mail when present, the meeting count, and "auch: " with the aliases.
    static QString detailsLine(const storage::PersonHistory& history);
    // A decision of this person names them; anybody else's shows its bare text.
    static QString decisionText(const storage::Decision& decision, const storage::Contact& person);
    // The title of a meeting as a button or link shows it: trimmed, "Meeting" when nothing is left.
    static QString meetingTitle(const storage::Meeting& meeting);
    // The edit that saving `draft` as the task's text makes, or nothing: blank ends and line feeds
    // inside become one space each; an empty or unchanged result is no edit.
    static std::optional<storage::ActionItem> editedText(const storage::ActionItem& task, const QString& draft);
    // One task as the task row draws it; `meeting` given: with the link to it.
    static QVariantMap taskRow(const storage::ActionItem& task, const storage::Meeting* meeting, const QDateTime& now);

    QObject* library() const { return library_; }
    void setLibrary(QObject* library);
    QString contactId() const { return contactId_.isNull() ? QString() : contactId_.toString(QUuid::WithoutBraces); }
    void setContactId(const QString& id);
    bool hasHistory() const { return history_.has_value(); }
    const std::optional<storage::PersonHistory>& history() const { return history_; }
    QString name() const { return history_ ? history_->contact.name : QString(); }
    bool isSelf() const { return history_ && history_->contact.isSelf; }
    QString details() const { return history_ ? detailsLine(*history_) : QString(); }
    QString openTitle() const;
    QVariantList openTasks() const;
    QVariantList timeline() const;
    QAbstractListModel* timelineRows() { return &timelineRows_; }
    int meetingCount() const { return history_ ? int(history_->entries.size()) : 0; }
    QString error() const { return error_.value_or(QString()); }
    ContactEditorState* editor() { return &editor_; }
    bool editing() const { return editing_; }
    bool deleting() const { return deleting_.has_value(); }
    QString deleteTitle() const;

    // Header: the contact form and the delete confirmation.
    Q_INVOKABLE void startEditing();
    Q_INVOKABLE void cancelEditing();
    // Writes the fields the user changed; closes the form on success, keeps it open with its
    // input and the error otherwise.
    Q_INVOKABLE void saveEditing();
    Q_INVOKABLE void startDeleting();
    Q_INVOKABLE void cancelDeleting();
    Q_INVOKABLE void confirmDelete();
    // Tasks: the tick (with the done flag as drawn) and the text edited in place.
    Q_INVOKABLE void toggle(const QString& taskId, bool wasDone);
    Q_INVOKABLE void saveTaskText(const QString& taskId, const QString& draft);
    Q_INVOKABLE void openMeeting(const QString& meetingId);

signals:
    void libraryChanged();
    void contactIdChanged();
    void historyChanged();
    void errorChanged();
    void editingChanged();
    void deletingChanged();

private:
    void observe();
    void setError(const QString& text);
    const storage::ActionItem* findTask(const QUuid& id) const;
    QDateTime now() const;

    QPointer<LibraryModel> library_;
    QUuid contactId_;
    std::optional<storage::PersonHistory> history_;
    std::optional<QString> error_;
    ContactEditorState editor_;
    bool editing_ = false;
    std::optional<storage::Contact> deleting_;
    std::unique_ptr<sql::Observation> observation_;
    PersonTimelineRows timelineRows_;
};

} // namespace app
