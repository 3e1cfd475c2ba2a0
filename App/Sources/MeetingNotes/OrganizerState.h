#pragma once

#include "KeltoUI/Design/RowsModel.h"
#include "Storage/Meetings/MeetingDocument.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUuid>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>
#include <vector>

namespace sql {
class Observation;
}
namespace support {
class TimerHandle;
}
namespace app {
class RecorderController;
}

namespace meetingnotes {

// The meeting organiser's state: files one meeting under an area or project and gives it tags.
// Its target is a stored meeting (every change written at once; the document observed, so what
// is shown is what is stored) or, on the live page before the recording has its meeting row, the
// recorder's draft (changes only edit the draft, which the recorder applies when it creates the
// row). It keeps no copy of the filing: every list is derived from the target and the library's
// structure whenever either changes. A failed action shows its German description in `error`
// until the next action succeeds. Main thread.
class OrganizerState : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(MeetingOrganizerState)
    // The stored meeting, when the host shows one.
    Q_PROPERTY(QString meetingId READ meetingId WRITE setMeetingId NOTIFY targetChanged)
    // The live page's organiser: the recorder's meeting once it exists, its draft before.
    Q_PROPERTY(bool followsRecorder READ followsRecorder WRITE setFollowsRecorder NOTIFY targetChanged)
    // "meeting", "draft" or "none".
    Q_PROPERTY(QString target READ targetText NOTIFY targetChanged)
    // "project", "tags" or "both": which controls the view shows.
    Q_PROPERTY(QString part READ part WRITE setPart NOTIFY partChanged)
    Q_PROPERTY(QString projectLabel READ projectLabel NOTIFY changed)
    // Menu sections: itemId, name, projects (list of {itemId, name}).
    Q_PROPERTY(keltoui::RowsModel* areas READ areas CONSTANT)
    // The menu's lines between "Kein Projekt" and the divider, one section per area: kind
    // ("heading", "onlyArea" or "project"), title, itemId.
    Q_PROPERTY(keltoui::RowsModel* menuRows READ menuRows CONSTANT)
    // Chips: itemId, name, colorIndex.
    Q_PROPERTY(keltoui::RowsModel* tags READ tags CONSTANT)
    // Offered tags: itemId, name, colorIndex, help.
    Q_PROPERTY(keltoui::RowsModel* suggestions READ suggestions CONSTANT)
    Q_PROPERTY(QStringList areaNames READ areaNames NOTIFY changed)
    Q_PROPERTY(QString tagDraft READ tagDraft WRITE setTagDraft NOTIFY tagFieldChanged)
    Q_PROPERTY(bool addingTag READ addingTag WRITE setAddingTag NOTIFY tagFieldChanged)
    Q_PROPERTY(bool tagFieldFocused READ tagFieldFocused WRITE setTagFieldFocused NOTIFY tagFieldChanged)
    Q_PROPERTY(bool newProject READ newProject WRITE setNewProject NOTIFY newProjectChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)

public:
    explicit OrganizerState(QObject* parent = nullptr);
    ~OrganizerState() override;

    QString meetingId() const { return meetingId_; }
    void setMeetingId(const QString& id);
    bool followsRecorder() const { return followsRecorder_; }
    void setFollowsRecorder(bool follows);
    QString targetText() const;
    QString part() const { return part_; }
    void setPart(const QString& part);
    QString projectLabel() const { return projectLabel_; }
    keltoui::RowsModel* areas() { return &areas_; }
    keltoui::RowsModel* menuRows() { return &menuRows_; }
    keltoui::RowsModel* tags() { return &tags_; }
    keltoui::RowsModel* suggestions() { return &suggestions_; }
    QStringList areaNames() const { return areaNames_; }
    QString tagDraft() const { return tagDraft_; }
    void setTagDraft(const QString& text);
    bool addingTag() const { return addingTag_; }
    void setAddingTag(bool adding);
    bool tagFieldFocused() const { return tagFieldFocused_; }
    void setTagFieldFocused(bool focused);
    bool newProject() const { return newProject_; }
    void setNewProject(bool shown);
    QString error() const { return error_; }

    // Menu: "Kein Projekt" (empty id) or a project.
    Q_INVOKABLE void assign(const QString& projectId);
    // Menu: "Nur im Bereich".
    Q_INVOKABLE void fileInArea(const QString& areaId);
    Q_INVOKABLE void removeTag(const QString& tagId);
    Q_INVOKABLE void setTagColor(const QString& tagId, int colorIndex);
    // The add button: opens the field and asks the view to focus it.
    Q_INVOKABLE void openTagField();
    // Escape in the field.
    Q_INVOKABLE void cancelTagField();
    // Return in the field.
    Q_INVOKABLE void addTag();
    // A suggestion chip: its name goes through the same add step as typing it.
    Q_INVOKABLE void takeSuggestion(const QString& name);
    // The new-project sheet's "Anlegen".
    Q_INVOKABLE void saveNewProject(const QString& area, const QString& project);

signals:
    void targetChanged();
    void partChanged();
    void changed();
    void tagFieldChanged();
    void newProjectChanged();
    void errorChanged();
    // The view moves the keyboard focus into the tag field.
    void focusTagFieldRequested();

private:
    enum class Target { none, meeting, draft };
    Target target() const;
    std::optional<QUuid> targetMeeting() const;
    void retarget();
    void rebuild();
    void rebuildSuggestions();
    QList<storage::Tag> currentTags() const;
    void file(const std::optional<QUuid>& project, const std::optional<QUuid>& area);
    void attach(const QUuid& tagId);
    template <typename F> void guarded(F&& action);
    void setError(const QString& text);
    void refocusField();

    QString meetingId_;
    bool followsRecorder_ = false;
    QString part_ = QStringLiteral("both");
    QPointer<app::RecorderController> recorder_;
    std::optional<QUuid> observed_;
    std::unique_ptr<sql::Observation> observation_;
    std::optional<storage::MeetingDocument> document_;
    QString projectLabel_;
    QStringList areaNames_;
    keltoui::RowsModel areas_{{"itemId", "name", "projects"}, keltoui::RowsModel::Changes::inPlace};
    keltoui::RowsModel menuRows_{{"kind", "title", "itemId"}, keltoui::RowsModel::Changes::inPlace};
    keltoui::RowsModel tags_{{"itemId", "name", "colorIndex"}, keltoui::RowsModel::Changes::inPlace};
    keltoui::RowsModel suggestions_{{"itemId", "name", "colorIndex", "help"},
                                    keltoui::RowsModel::Changes::inPlace};
    QString tagDraft_;
    bool addingTag_ = false;
    bool tagFieldFocused_ = false;
    bool newProject_ = false;
    QString error_;
    std::vector<std::unique_ptr<support::TimerHandle>> closeChecks_;
};

} // namespace meetingnotes
