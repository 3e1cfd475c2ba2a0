#pragma once

#include "App/Sources/MainWindow/LibraryModel.h"
#include "ViewsLibrary.h"

#include <QObject>
#include <QStringList>

// A real library on a temporary file with the main window's state over it, installed as the people
// views' services. Time is the library's manual clock (10 March 2026, 09:00 UTC). The
// Q_INVOKABLEs plant and read what the tests need; ids are text.
class PeopleLibrary : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* library READ libraryObject CONSTANT)
public:
    PeopleLibrary();
    ~PeopleLibrary() override;

    testviews::ViewsLibrary views{false};
    app::LibraryModel model{views.database, views.clock};

    QObject* libraryObject() { return &model; }

    Q_INVOKABLE QString addContact(const QString& name, bool isSelf = false, const QStringList& aliases = {},
                                   const QString& company = {}, const QString& email = {}, const QString& role = {});
    Q_INVOKABLE QString addArea(const QString& name);
    Q_INVOKABLE QString addProject(const QString& name, const QString& areaId);
    Q_INVOKABLE void renameArea(const QString& areaId, const QString& name);
    Q_INVOKABLE void deleteArea(const QString& areaId);
    Q_INVOKABLE void setInArea(const QString& contactId, const QString& areaId, bool member);
    Q_INVOKABLE void setInProject(const QString& contactId, const QString& projectId, bool member);
    Q_INVOKABLE QStringList areasOf(const QString& contactId) const;
    Q_INVOKABLE QStringList projectsOf(const QString& contactId) const;
    // A finished meeting `minutesAgo` before now with the person as a participant.
    Q_INVOKABLE QString addMeetingWith(const QString& contactId, const QString& title, double minutesAgo);
    Q_INVOKABLE QString addTask(const QString& meetingId, const QString& text, const QString& assignee,
                                int dueInDays = -1000, bool done = false, const QString& source = "manual") {
        const QString id = views.addTask(meetingId, text, assignee, dueInDays, done, source);
        settle();
        return id;
    }
    Q_INVOKABLE QString addDecision(const QString& meetingId, const QString& text, const QString& contactId = {});
    Q_INVOKABLE void setSummary(const QString& meetingId, const QString& markdown) {
        views.setSummary(meetingId, markdown);
        settle();
    }
    Q_INVOKABLE void setTitle(const QString& meetingId, const QString& title);
    Q_INVOKABLE void setTaskDone(const QString& taskId, bool done);
    Q_INVOKABLE QVariantMap task(const QString& taskId) const;
    Q_INVOKABLE QVariantMap contact(const QString& contactId) const;
    Q_INVOKABLE void setCompany(const QString& contactId, const QString& company);
    // Every later write to the table fails with the given message (a trigger), until lifted.
    Q_INVOKABLE void failWrites(const QString& table, bool fail);
    // The dictionary as "wrong -> right @scope" lines; a term without misspellings as "(none) -> right".
    Q_INVOKABLE QStringList corrections() const;
    Q_INVOKABLE int contactCount() const { return int(views.database->allContacts().size()); }
    Q_INVOKABLE QString selectedPerson() const;
    Q_INVOKABLE void selectPerson(const QString& contactId);
    Q_INVOKABLE QString pageName() const { return model.pageName(); }
    // Lets the observations deliver.
    Q_INVOKABLE void settle();
};
