#pragma once

#include "App/Sources/MainWindow/LibraryModel.h"
#include "App/Sources/Sidebar/SidebarRows.h"
#include "App/Sources/Sidebar/SidebarRules.h"
#include "Support/Clock.h"
#include "Support/LocalZone.h"

#include <QObject>
#include <QQmlEngine>
#include <QSet>
#include <QUrl>
#include <functional>
#include <memory>

namespace sql {
class Observation;
}

class QMimeData;

namespace app {

class RecorderController;
class Trash;


// The library sidebar's state: the navigation entries with the overdue count, the pinned items,
// areas with projects, tags, the meetings by day, the search results, the meeting selection, the
// menus' actions and the name, delete and merge dialogs. It keeps no data of its own: every list
// comes from the library model, every change goes through the library's organisation operations,
// and the model's observations bring the result back. Main thread only; "now" is the clock's.
class SidebarView : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the start-up.")
    Q_PROPERTY(bool recording READ recording NOTIFY recordingChanged)
    Q_PROPERTY(int myOverdue READ myOverdue NOTIFY myOverdueChanged)
    Q_PROPERTY(QString overdueTip READ overdueTip NOTIFY myOverdueChanged)
    Q_PROPERTY(bool searching READ isSearching NOTIFY searchingChanged)
    Q_PROPERTY(bool showsEmptyHint READ showsEmptyHint NOTIFY emptyHintChanged)
    Q_PROPERTY(app::SidebarRows* pinned READ pinnedRows CONSTANT)
    Q_PROPERTY(app::SidebarRows* areas READ areaRows CONSTANT)
    Q_PROPERTY(app::SidebarRows* tags READ tagRows CONSTANT)
    Q_PROPERTY(app::SidebarRows* meetings READ meetingRows CONSTANT)
    // The rows of the sidebar's one scrolling list: the areas' heading, the areas with their
    // projects, the tags and the meetings' heading (all but the last not while searching), then
    // the meetings by day.
    Q_PROPERTY(app::SidebarRows* list READ listRows CONSTANT)
    Q_PROPERTY(app::SidebarRows* people READ peopleRows CONSTANT)
    Q_PROPERTY(app::SidebarRows* tasks READ taskRows CONSTANT)
    Q_PROPERTY(app::SidebarRows* scopes READ scopeRows CONSTANT)
    Q_PROPERTY(int tagCount READ tagCount NOTIFY tagsChanged)
    Q_PROPERTY(QString moreTagsLabel READ moreTagsLabel NOTIFY tagsChanged)
    Q_PROPERTY(double tagsWidth READ tagsWidth WRITE setTagsWidth NOTIFY tagsChanged)
    Q_PROPERTY(bool allTagsShown READ allTagsShown WRITE setAllTagsShown NOTIFY tagsChanged)
    Q_PROPERTY(QString meetingsTitle READ meetingsTitle NOTIFY meetingsHeadingChanged)
    // "filter" (the filter chip), "all" (the "Alle" button) or "" (nothing).
    Q_PROPERTY(QString meetingsTrailing READ meetingsTrailing NOTIFY meetingsHeadingChanged)
    Q_PROPERTY(QString filterTitle READ filterTitle NOTIFY meetingsHeadingChanged)
    Q_PROPERTY(bool historyOpen READ historyOpen NOTIFY meetingsHeadingChanged)
    Q_PROPERTY(bool noHits READ noHits NOTIFY meetingsHeadingChanged)
    Q_PROPERTY(QString olderTitle READ olderTitle NOTIFY meetingsHeadingChanged)
    Q_PROPERTY(int trashCount READ trashCount NOTIFY trashChanged)
    // The last failed move to the trash (its menus move meetings there), empty once one succeeds.
    Q_PROPERTY(QString trashError READ trashError NOTIFY trashErrorChanged)
    Q_PROPERTY(QString selfName READ selfName NOTIFY selfNameChanged)
    Q_PROPERTY(int selectionCount READ selectionCount NOTIFY selectionCountChanged)
    // The dialogs.
    Q_PROPERTY(bool naming READ naming NOTIFY namingChanged)
    Q_PROPERTY(QString namingTitle READ namingTitle NOTIFY namingChanged)
    Q_PROPERTY(QString nameDraft READ nameDraft WRITE setNameDraft NOTIFY nameDraftChanged)
    Q_PROPERTY(QString nameError READ nameError NOTIFY nameErrorChanged)
    Q_PROPERTY(bool deleting READ deleting NOTIFY deletingChanged)
    Q_PROPERTY(QString deleteTitle READ deleteTitle NOTIFY deletingChanged)
    Q_PROPERTY(QString deleteMessage READ deleteMessage NOTIFY deletingChanged)
    Q_PROPERTY(QString mergeError READ mergeError NOTIFY mergeErrorChanged)
    // A retention period waiting for "Jetzt löschen?", and why a period could not be checked.
    Q_PROPERTY(bool retentionPending READ retentionPending NOTIFY retentionChanged)
    Q_PROPERTY(QString retentionMessage READ retentionMessage NOTIFY retentionChanged)
    Q_PROPERTY(QString retentionError READ retentionError NOTIFY retentionChanged)
    // Drag and drop: the kind of the last drag started here ("meeting", "project", "area" or ""),
    // and the row id a text drag hovers over.
    Q_PROPERTY(QString dragging READ dragging NOTIFY dragChanged)
    Q_PROPERTY(QString dropTarget READ dropTarget NOTIFY dragChanged)
    // Files over a meeting row: that meeting's id, or "". Rows take files only while the
    // meetings' attachments are there.
    Q_PROPERTY(QString fileTarget READ fileTarget NOTIFY fileTargetChanged)
    Q_PROPERTY(bool takesFiles READ takesFiles NOTIFY takesFilesChanged)
    // The refusal of the last files dropped on a meeting row, shown at that row: the meeting's id
    // ("" when the drop was taken whole) and the German text.
    Q_PROPERTY(QString fileRefusalMeeting READ fileRefusalMeeting NOTIFY fileRefusalChanged)
    Q_PROPERTY(QString fileRefusal READ fileRefusal NOTIFY fileRefusalChanged)

public:
    struct NameRequest {
        enum class Kind { newProject, renameArea, renameProject, renameTag, newTag, renameMeeting, newArea };
        Kind kind = Kind::newArea;
        QUuid id{}; // the area, project, tag or meeting; null for a new area
        QString title() const;
        bool operator==(const NameRequest&) const = default;
    };
    struct DeleteRequest {
        enum class Kind { area, project, tag };
        Kind kind = Kind::area;
        QUuid id{};
        QString name;
        qint64 meetings = 0;
        qint64 projects = 0; // areas only
        QString title() const;
        QString message() const;
        bool operator==(const DeleteRequest&) const = default;
    };
    using Filter = LibraryModel::Filter;

    SidebarView(LibraryModel& library, RecorderController* recorder, Trash* trash,
                support::Clock& clock = support::Clock::system(), QObject* parent = nullptr);
    ~SidebarView() override;

    // The general content retention period in days (0 or less: none), and the retention purge.
    std::function<int()> generalRetention;
    std::function<void(const QDateTime& now)> purgeExpired;
    // The recorder's merge; throws with the reason when the meetings cannot be merged.
    std::function<void(const QUuid& source, const QUuid& into)> merge;

    // ---- state ----
    bool recording() const;
    int myOverdue() const { return myOverdue_; }
    QString overdueTip() const;
    bool isSearching() const;
    bool showsEmptyHint() const;
    SidebarRows* pinnedRows() { return &pinned_; }
    SidebarRows* areaRows() { return &areas_; }
    SidebarRows* tagRows() { return &tags_; }
    SidebarRows* meetingRows() { return &meetings_; }
    SidebarRows* listRows() { return &list_; }
    SidebarRows* peopleRows() { return &people_; }
    SidebarRows* taskRows() { return &tasks_; }
    SidebarRows* scopeRows() { return &scopes_; }
    int tagCount() const { return int(library_.structure().tags.size()); }
    QString moreTagsLabel() const { return moreTagsLabel_; }
    double tagsWidth() const { return tagsWidth_; }
    void setTagsWidth(double width);
    bool allTagsShown() const { return allTagsShown_; }
    void setAllTagsShown(bool shown);
    QString meetingsTitle() const;
    QString meetingsTrailing() const;
    QString filterTitle() const { return library_.filterTitleText(); }
    bool historyOpen() const;
    bool noHits() const;
    QString olderTitle() const { return olderTitle_; }
    int trashCount() const;
    QString trashError() const;
    QString selfName() const;
    int selectionCount() const { return int(library_.meetingSelection().ids.size()); }
    const QSet<QUuid>& collapsed() const { return collapsed_; }

    bool isScoped(const Filter& filter) const;
    void toggle(const Filter& filter);
    QList<QUuid> visibleOrder() const;
    bool isMultiSelected(const QUuid& meetingId) const;
    void click(const QUuid& meetingId, Qt::KeyboardModifiers modifiers);

    // ---- dialogs ----
    const std::optional<NameRequest>& nameRequest() const { return naming_; }
    bool naming() const { return naming_.has_value(); }
    QString namingTitle() const { return naming_ ? naming_->title() : QString(); }
    QString nameDraft() const { return nameDraft_; }
    void setNameDraft(const QString& draft);
    QString nameError() const { return nameError_; }
    void openName(const NameRequest& request, const QString& draft);
    const std::optional<DeleteRequest>& deleteRequest() const { return deleting_; }
    bool deleting() const { return deleting_.has_value(); }
    QString deleteTitle() const { return deleting_ ? deleting_->title() : QString(); }
    QString deleteMessage() const { return deleting_ ? deleting_->message() : QString(); }
    QString mergeError() const { return mergeError_.value_or(QString()); }

    // ---- for the view (ids as text) ----
    // The search field took the keyboard: what the first search needs is made on workers, the
    // library's (LibraryModel::prepareSearches) and the people's folded texts.
    Q_INVOKABLE void prepareSearch();
    Q_INVOKABLE void openPage(const QString& page);
    Q_INVOKABLE void toggleScope(const QString& kind, const QString& id);
    Q_INVOKABLE void clickMeeting(const QString& id, int modifiers);
    Q_INVOKABLE void toggleCollapsed(const QString& areaId);
    Q_INVOKABLE void clearFilter();
    Q_INVOKABLE void openAll();
    Q_INVOKABLE void openOlder();
    Q_INVOKABLE void openTag(const QString& tagId);
    Q_INVOKABLE void openPerson(const QString& contactId);
    Q_INVOKABLE void openTaskMeeting(const QString& meetingId);
    Q_INVOKABLE void openScopeHit(const QString& id, bool isArea);
    Q_INVOKABLE bool isMultiSelected(const QString& meetingId) const { return isMultiSelected(QUuid(meetingId)); }

    // Menus: what they list, read when they open.
    Q_INVOKABLE QVariantMap meetingMenu(const QString& meetingId) const;
    Q_INVOKABLE QVariantMap multiMenu() const;
    Q_INVOKABLE QVariantMap scopeMenu(const QString& kind, const QString& id) const;
    // Meeting menu actions; the multi forms act on every selected meeting.
    Q_INVOKABLE void setMeetingPinned(const QString& meetingId, bool pinned);
    Q_INVOKABLE void fileMeeting(const QString& meetingId, const QString& areaId, const QString& projectId);
    Q_INVOKABLE void setMeetingTag(const QString& meetingId, const QString& tagId, bool on);
    Q_INVOKABLE void renameMeeting(const QString& meetingId);
    Q_INVOKABLE void newTagFor(const QString& meetingId);
    Q_INVOKABLE void trashMeeting(const QString& meetingId);
    Q_INVOKABLE void fileSelection(const QString& areaId, const QString& projectId);
    Q_INVOKABLE void tagSelection(const QString& tagId);
    Q_INVOKABLE void pinSelection();
    Q_INVOKABLE void mergeSelection();
    Q_INVOKABLE void trashSelection();
    // Area, project and tag menus.
    Q_INVOKABLE void newArea();
    Q_INVOKABLE void newProject(const QString& areaId);
    Q_INVOKABLE void rename(const QString& kind, const QString& id);
    Q_INVOKABLE void askDelete(const QString& kind, const QString& id);
    Q_INVOKABLE void setProjectPinned(const QString& projectId, bool pinned);
    Q_INVOKABLE void setColor(const QString& kind, const QString& id, int colorIndex);
    Q_INVOKABLE void askAbout(const QString& scopeId);
    // Dialog buttons.
    Q_INVOKABLE void save();
    Q_INVOKABLE void cancelNaming();
    Q_INVOKABLE void confirmDelete();
    Q_INVOKABLE void cancelDelete();
    Q_INVOKABLE void clearMergeError();
    // Retention of an area or project: the menu's current value ("general", or days with -1 for
    // never), a choice ("general" or days), and the confirmation's buttons.
    Q_INVOKABLE QString retentionChoice(const QString& scopeId) const;
    Q_INVOKABLE void chooseRetention(const QString& scopeId, const QString& choice);
    Q_INVOKABLE void confirmRetention();
    Q_INVOKABLE void cancelRetention();
    Q_INVOKABLE void clearRetentionError();
    // The summary template preset of an area or project: "options" (title and value; "Standard"
    // first with an empty value, then the templates by name) and "current" (the preset's id or "").
    Q_INVOKABLE QVariantMap templateMenu(const QString& scopeId) const;
    // Sets the preset; an empty id removes it.
    Q_INVOKABLE void chooseTemplate(const QString& scopeId, const QString& templateId);
    bool retentionPending() const { return pendingRetention_.has_value(); }
    QString retentionMessage() const;
    QString retentionError() const { return retentionError_; }
    // Drag and drop.
    QString dragging() const { return dragging_; }
    QString dropTarget() const { return dropTarget_; }
    Q_INVOKABLE static QString payload(const QString& kind, const QString& id);
    // What a row's drag shows: "title" (a meeting's as its row shows it) and "symbol".
    Q_INVOKABLE static QVariantMap dragPreview(const QString& kind, const QString& title);
    Q_INVOKABLE void startDrag(const QString& kind);
    Q_INVOKABLE void dragEntered(const QString& rowId);
    // A drag started here ended, dropped anywhere or nowhere: no row is targeted any more.
    Q_INVOKABLE void endDrag();
    Q_INVOKABLE void dragLeft(const QString& rowId);
    // A text dropped on an area row, a project row (with its area) or an area's end row
    // ("addProject"); true when the drop was taken.
    Q_INVOKABLE bool drop(const QString& rowKind, const QString& rowId, const QString& areaId, const QString& text);
    // Files dropped on a meeting row go to the meetings' attachments, which attach them to that
    // meeting and answer whether any is attached and why the others are not (empty: all are);
    // without them (none given) rows refuse files and the window's import takes them.
    struct FilesTaken {
        bool any = false;
        QString refusal;
    };
    using AttachFiles = std::function<FilesTaken(const QList<QUrl>& files, const QUuid& meetingId)>;
    void setAttachments(AttachFiles attach);
    bool takesFiles() const { return bool(attachFiles_); }
    QString fileTarget() const { return fileTarget_; }
    QString fileRefusalMeeting() const { return fileRefusalMeeting_; }
    QString fileRefusal() const { return fileRefusal_; }
    // Whether a drop of these items can be taken: attachments present and a local file among them.
    Q_INVOKABLE bool acceptsFiles(const QList<QUrl>& urls) const;
    // True: files hover over the meeting's row. False clears the target only while it is still
    // this meeting's, so a late leave of one row cannot clear the row just entered.
    Q_INVOKABLE void setFileTargeted(const QString& meetingId, bool targeted);
    // Hands the local files among `urls` to the attachments for the meeting; true when any is
    // attached. A refusal becomes the row's.
    Q_INVOKABLE bool dropFiles(const QString& meetingId, const QList<QUrl>& urls);
    // The same for a drag's data as another program hands it over (SidebarFileDrop): the files
    // DroppedFiles finds in it, folders left out, or the data it carries written as a file into a
    // drop folder under `dropFolderRoot` (the private temporary folder unless set).
    bool acceptsDrop(const QMimeData* data) const;
    bool dropData(const QString& meetingId, const QMimeData* data);
    std::function<QString()> dropFolderRoot;

signals:
    void recordingChanged();
    void myOverdueChanged();
    void searchingChanged();
    void emptyHintChanged();
    void tagsChanged();
    void meetingsHeadingChanged();
    void trashChanged();
    void trashErrorChanged();
    void selfNameChanged();
    void selectionCountChanged();
    void namingChanged();
    void nameDraftChanged();
    void nameErrorChanged();
    void deletingChanged();
    void mergeErrorChanged();
    void dragChanged();
    void retentionChanged();
    void fileTargetChanged();
    void fileRefusalChanged();
    void takesFilesChanged();

private:
    void rebuildMeetings();
    void rebuildList();
    void rebuildPinned();
    void rebuildAreas();
    void rebuildTags();
    void rebuildSearch();
    void updateOlderTitle();
    void rebuildTaskHits();
    void updateOverdue(const QList<storage::TaskListItem>& tasks);
    void setNameError(const QString& error);
    storage::AppDatabase& database() const;
    std::optional<QUuid> currentMeetingId() const;
    SidebarRowData meetingRow(const storage::MeetingListItem& item, const QString& symbol,
                              const QDateTime& now, const support::LocalZone& zone) const;

    LibraryModel& library_;
    RecorderController* recorder_;
    Trash* trash_;
    support::Clock& clock_;
    std::unique_ptr<sql::Observation> tasksObservation_;
    QList<storage::TaskListItem> lastTasks_;
    int myOverdue_ = 0;
    SidebarRows pinned_, areas_, tags_, meetings_, people_, tasks_, scopes_, list_;
    QString moreTagsLabel_;
    double tagsWidth_ = 240;
    bool allTagsShown_ = false;
    QString olderTitle_;
    int olderCount_ = 0; // as the last rebuild of the meeting rows counted
    sidebarrules::PeopleMatcher peopleMatcher_;
    bool foldingPeople_ = false;
    QSet<QUuid> collapsed_;
    std::optional<NameRequest> naming_;
    QString nameDraft_;
    QString nameError_;
    std::optional<DeleteRequest> deleting_;
    std::optional<QString> mergeError_;
    bool searchingBefore_ = false;
    QString dragging_;
    struct PendingRetention {
        QUuid scopeId;
        std::optional<int> days;
        int meetings = 0;
    };
    std::optional<PendingRetention> pendingRetention_;
    QString retentionError_;
    QString dropTarget_;
    QString fileTarget_;
    QString fileRefusalMeeting_;
    QString fileRefusal_;
    AttachFiles attachFiles_;
    // Meetings per tag, taken from the structure when it arrives: every meeting row orders its
    // tags by them.
    QHash<QUuid, qint64> tagCounts_;
};

} // namespace app
