#pragma once

#include "App/Sources/MainWindow/LibraryModel.h"
#include "App/Sources/Sidebar/SidebarView.h"
#include "ViewsLibrary.h"

#include <QMimeData>
#include <QObject>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantMap>

class QQuickItem;

// The library views' test library with the main window's state and the sidebar over it. Time is
// the library's manual clock (10 March 2026, 09:00 UTC). The Q_INVOKABLEs plant and read what the
// Qt Quick tests need; ids are text.
class SidebarLibrary : public QObject {
    Q_OBJECT
    Q_PROPERTY(app::SidebarView* view READ viewObject CONSTANT)
    Q_PROPERTY(QObject* library READ libraryObject CONSTANT)
public:
    SidebarLibrary();
    ~SidebarLibrary() override;

    testviews::ViewsLibrary views;
    app::LibraryModel model{views.database, views.clock};
    app::SidebarView view{model, nullptr, views.trash.get(), views.clock};

    app::SidebarView* viewObject() { return &view; }
    QObject* libraryObject() { return &model; }

    Q_INVOKABLE QString addMeeting(const QString& title, int daysAgo) { return views.addMeeting(title, daysAgo); }
    // `count` meetings at once, a minute apart from `daysAgo` on (negative: after today).
    Q_INVOKABLE void addMeetings(const QString& title, int count, int daysAgo);
    Q_INVOKABLE QString addArea(const QString& name);
    Q_INVOKABLE QString addProject(const QString& name, const QString& areaId);
    Q_INVOKABLE QString addTag(const QString& name, const QString& meetingId = {});
    Q_INVOKABLE void file(const QString& meetingId, const QString& projectId);
    Q_INVOKABLE void setTagColor(const QString& tagId, int colorIndex);
    // Where a meeting is filed: "<area id> <project id>", each "-" when unset.
    Q_INVOKABLE QString filing(const QString& meetingId) const;
    // The history page's scope: "area|project|tag <id>", empty when none.
    Q_INVOKABLE QString historyScope() const;
    Q_INVOKABLE bool projectPinned(const QString& projectId) const;
    Q_INVOKABLE QStringList projectNames(const QString& areaId) const;
    Q_INVOKABLE QString addContact(const QString& name, bool isSelf);
    // A task of the meeting due `dueInDays` from now (negative: overdue), open or done.
    Q_INVOKABLE void addTask(const QString& meetingId, const QString& assignee, int dueInDays, bool done);
    Q_INVOKABLE QStringList areaNames() const;
    Q_INVOKABLE QStringList tagNames() const;
    Q_INVOKABLE QStringList meetingTags(const QString& meetingId) const;
    Q_INVOKABLE QString meetingTitle(const QString& meetingId) const;
    Q_INVOKABLE bool pinned(const QString& meetingId) const;
    Q_INVOKABLE bool inTrash(const QString& meetingId) const;
    // An area's or a tag's colour index, -1 for none.
    Q_INVOKABLE int areaColor(const QString& areaId) const;
    Q_INVOKABLE int tagColor(const QString& tagId) const;
    // The questions page's scope: "all", or "<kind> <id>" with kind meeting, person or project.
    Q_INVOKABLE QString chatScope() const;
    // The general retention period the sidebar counts with (0: none); the purges it started.
    Q_INVOKABLE void setGeneralRetention(int days);
    Q_INVOKABLE int purges() const { return purges_; }
    Q_INVOKABLE void setSummary(const QString& meetingId, const QString& markdown);
    Q_INVOKABLE void assignToArea(const QString& meetingId, const QString& areaId);
    // From now on the library refuses to move the meetings titled `title` to the trash ("refused").
    Q_INVOKABLE void refuseTrashOf(const QString& title);
    Q_INVOKABLE QStringList selectedMeetings() const;
    Q_INVOKABLE QString pageName() const { return model.pageName(); }
    Q_INVOKABLE QString selectedMeeting() const { return model.selectedMeetingText(); }
    // Lets the observations deliver.
    Q_INVOKABLE void settle();
    // How often the library's search map was made.
    Q_INVOKABLE int searchMapsBuilt() const { return views.database->searchMapCounts().built; }

    // Summary templates and the presets of areas and projects.
    Q_INVOKABLE QString addTemplate(const QString& name);
    Q_INVOKABLE QString scopeTemplate(const QString& scopeId) const;

    // Files from outside: the sidebar's rows take them into `attached` ("<meeting id> <path>"),
    // once `takeFiles` has given it attachments. The drags are window events at the item's centre,
    // as a file manager's drag arrives; each returns whether the target accepted.
    Q_INVOKABLE void takeFiles();
    // From now on the attachments refuse every file with this text (none: they take them).
    Q_INVOKABLE void refuseFiles(const QString& refusal) { refusal_ = refusal; }
    Q_INVOKABLE QStringList attached() const { return attached_; }
    Q_INVOKABLE bool dragFilesOver(QQuickItem* item, const QStringList& urls);
    Q_INVOKABLE bool dropFilesOn(QQuickItem* item);
    // The same with data as another program hands it over: each type with its text.
    Q_INVOKABLE bool dragDataOver(QQuickItem* item, const QVariantMap& formats);
    // A file of that name in a private folder of the fixture; its path.
    Q_INVOKABLE QString makeFile(const QString& name);
    // The folder the rows write handed-over data into (a drop folder inside it per drop).
    Q_INVOKABLE QString dropFolderRoot() const { return folder_.path() + QStringLiteral("/drops"); }
    Q_INVOKABLE void leaveWith(QQuickItem* item);

private:
    int generalRetention_ = 0;
    int purges_ = 0;
    QStringList attached_;
    QString refusal_;
    QMimeData dragged_;
    QTemporaryDir folder_;
};
