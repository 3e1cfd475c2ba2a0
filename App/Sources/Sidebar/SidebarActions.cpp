// The sidebar's selection, menus and dialogs: every change goes through the library's organisation
// operations, whose failures the sidebar drops (only a merge and the trash report one).
#include "App/Sources/LibraryViews/Trash.h"
#include "App/Sources/Sidebar/SidebarRules.h"
#include "App/Sources/Sidebar/SidebarView.h"
#include "Support/Error.h"
#include "Support/TextFolding.h"

#include <algorithm>

namespace app {

namespace {

QString actionIdText(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces);
}

std::optional<QUuid> optionalId(const QString& text) {
    const QUuid id(text);
    if (id.isNull()) return std::nullopt;
    return id;
}

// Runs a storage call whose failure the sidebar does not report.
template <typename F> bool quietly(F&& call) {
    try {
        call();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

QVariantList tagEntries(const storage::LibraryStructure& structure, const QList<storage::Tag>& carried) {
    QVariantList result;
    for (const auto& entry : structure.tags) {
        const bool checked = std::any_of(carried.begin(), carried.end(),
                                         [&](const storage::Tag& tag) { return tag.id == entry.tag.id; });
        result.append(QVariantMap{{QStringLiteral("id"), actionIdText(entry.tag.id)},
                                  {QStringLiteral("name"), entry.tag.name},
                                  {QStringLiteral("colorIndex"), int(entry.tag.colorIndex & 7)},
                                  {QStringLiteral("checked"), checked}});
    }
    return result;
}

QVariantList areaEntries(const storage::LibraryStructure& structure, const storage::Meeting* meeting) {
    QVariantList result;
    for (const auto& node : structure.areas) {
        QVariantList projects;
        for (const auto& entry : node.projects)
            projects.append(QVariantMap{{QStringLiteral("id"), actionIdText(entry.project.id)},
                                        {QStringLiteral("name"), entry.project.name},
                                        {QStringLiteral("checked"),
                                         meeting && meeting->projectId == entry.project.id}});
        const bool onlyArea = meeting && meeting->areaId == node.area.id && !meeting->projectId;
        result.append(QVariantMap{{QStringLiteral("id"), actionIdText(node.area.id)},
                                  {QStringLiteral("name"), node.area.name},
                                  {QStringLiteral("checked"), onlyArea},
                                  {QStringLiteral("projects"), projects}});
    }
    return result;
}

} // namespace

// ---- selection ----

QList<QUuid> SidebarView::visibleOrder() const {
    QList<QUuid> order;
    for (const auto& item : sidebarrules::pinnedMeetings(library_.items()))
        order << item.meeting->id;
    for (const auto& row : meetings_.rows())
        if (row.kind == QLatin1String("meeting")) order << QUuid(row.id);
    return order;
}

bool SidebarView::isMultiSelected(const QUuid& meetingId) const {
    const auto& ids = library_.meetingSelection().ids;
    return ids.size() >= 2 && ids.contains(meetingId);
}

void SidebarView::click(const QUuid& meetingId, Qt::KeyboardModifiers modifiers) {
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);
    const bool ctrl = modifiers.testFlag(Qt::ControlModifier);
    if (!shift && !ctrl) {
        library_.setMeetingSelection({{meetingId}, meetingId});
        library_.setSelection(LibraryModel::Selection{LibraryModel::Page::meeting, meetingId});
        return;
    }
    MultiSelection<QUuid> selection = library_.meetingSelection();
    const auto& page = library_.selection();
    if (selection.ids.isEmpty() && page && page->page == LibraryModel::Page::meeting)
        selection = {{page->meeting}, page->meeting};
    selection.click(meetingId, shift, ctrl, visibleOrder());
    library_.setMeetingSelection(selection);
}

void SidebarView::clickMeeting(const QString& id, int modifiers) {
    const QUuid meetingId(id);
    if (meetingId.isNull()) return;
    click(meetingId, Qt::KeyboardModifiers(modifiers));
}

// ---- meeting menus ----

QVariantMap SidebarView::meetingMenu(const QString& meetingId) const {
    const QUuid id(meetingId);
    for (const auto& item : library_.items()) {
        if (item.meeting->id != id) continue;
        return {{QStringLiteral("found"), true},
                {QStringLiteral("pinned"), item.meeting->pinnedAt.has_value()},
                {QStringLiteral("areas"), areaEntries(library_.structure(), &item.meeting.get())},
                {QStringLiteral("tags"), tagEntries(library_.structure(), item.tags)}};
    }
    return {{QStringLiteral("found"), false}};
}

QVariantMap SidebarView::multiMenu() const {
    const int count = selectionCount();
    return {{QStringLiteral("count"), count},
            {QStringLiteral("heading"), tr("%1 Meetings").arg(count)},
            {QStringLiteral("trashTitle"), tr("%1 in den Papierkorb").arg(count)},
            {QStringLiteral("canMerge"), count == 2},
            {QStringLiteral("areas"), areaEntries(library_.structure(), nullptr)},
            {QStringLiteral("tags"), tagEntries(library_.structure(), {})}};
}

void SidebarView::setMeetingPinned(const QString& meetingId, bool pinned) {
    const QUuid id(meetingId);
    quietly([&] { database().setPinnedOfMeeting(pinned, id, clock_); });
}

void SidebarView::fileMeeting(const QString& meetingId, const QString& areaId, const QString& projectId) {
    const QUuid id(meetingId);
    if (id.isNull()) return;
    const auto project = optionalId(projectId);
    const auto area = optionalId(areaId);
    if (!project && area)
        quietly([&] { database().assignToArea(id, *area); });
    else
        quietly([&] { database().assignToProject(id, project); });
}

void SidebarView::setMeetingTag(const QString& meetingId, const QString& tagId, bool on) {
    const QUuid meeting(meetingId);
    const QUuid tag(tagId);
    if (on)
        quietly([&] { database().addTag(tag, meeting); });
    else
        quietly([&] { database().removeTag(tag, meeting); });
}

void SidebarView::renameMeeting(const QString& meetingId) {
    const QUuid id(meetingId);
    for (const auto& item : library_.items())
        if (item.meeting->id == id) {
            // The title as stored, untrimmed.
            openName({NameRequest::Kind::renameMeeting, id}, item.meeting->title);
            return;
        }
}

void SidebarView::newTagFor(const QString& meetingId) {
    const QUuid id(meetingId);
    if (!id.isNull()) openName({NameRequest::Kind::newTag, id}, QString());
}

void SidebarView::trashMeeting(const QString& meetingId) {
    const QUuid id(meetingId);
    if (id.isNull()) return;
    const auto& page = library_.selection();
    if (page && page->page == LibraryModel::Page::meeting && page->meeting == id)
        library_.setSelection(LibraryModel::Selection{LibraryModel::Page::current, {}});
    if (trash_) trash_->moveToTrash(id);
}

void SidebarView::fileSelection(const QString& areaId, const QString& projectId) {
    for (const QUuid& id : library_.meetingSelection().ids)
        fileMeeting(actionIdText(id), areaId, projectId);
}

void SidebarView::tagSelection(const QString& tagId) {
    for (const QUuid& id : library_.meetingSelection().ids)
        setMeetingTag(actionIdText(id), tagId, true);
}

void SidebarView::pinSelection() {
    for (const QUuid& id : library_.meetingSelection().ids)
        setMeetingPinned(actionIdText(id), true);
}

void SidebarView::mergeSelection() {
    const QList<QUuid> ids = library_.meetingSelection().ids.values();
    QList<const storage::MeetingListItem*> found;
    for (const QUuid& id : ids)
        for (const auto& item : library_.items())
            if (item.meeting->id == id) {
                found << &item;
                break;
            }
    if (found.size() != 2) return;
    std::stable_sort(found.begin(), found.end(), [](const auto* a, const auto* b) {
        return a->meeting->startedAt < b->meeting->startedAt;
    });
    const QUuid target = found[0]->meeting->id;
    const QUuid source = found[1]->meeting->id;
    if (!merge) return;
    try {
        merge(source, target);
    } catch (...) {
        mergeError_ = support::describe(std::current_exception());
        emit mergeErrorChanged();
        return;
    }
    library_.setMeetingSelection({});
    library_.setSelection(LibraryModel::Selection{LibraryModel::Page::meeting, target});
}

void SidebarView::trashSelection() {
    const QList<QUuid> ids = library_.meetingSelection().ids.values();
    const auto& page = library_.selection();
    if (page && page->page == LibraryModel::Page::meeting && ids.contains(page->meeting))
        library_.setSelection(LibraryModel::Selection{LibraryModel::Page::current, {}});
    if (trash_) trash_->moveAllToTrash(ids);
    library_.setMeetingSelection({});
}

void SidebarView::clearMergeError() {
    if (!mergeError_) return;
    mergeError_.reset();
    emit mergeErrorChanged();
}

// ---- area, project and tag menus ----

QVariantMap SidebarView::scopeMenu(const QString& kind, const QString& id) const {
    const QUuid uuid(id);
    if (kind == QLatin1String("project"))
        for (const auto& node : library_.structure().areas)
            for (const auto& entry : node.projects)
                if (entry.project.id == uuid) return {{QStringLiteral("pinned"), entry.project.pinnedAt.has_value()}};
    return {{QStringLiteral("pinned"), false}};
}

void SidebarView::newArea() {
    openName({NameRequest::Kind::newArea, {}}, QString());
}

void SidebarView::newProject(const QString& areaId) {
    const QUuid id(areaId);
    if (!id.isNull()) openName({NameRequest::Kind::newProject, id}, QString());
}

void SidebarView::rename(const QString& kind, const QString& id) {
    const QUuid uuid(id);
    const auto& structure = library_.structure();
    for (const auto& node : structure.areas) {
        if (kind == QLatin1String("area") && node.area.id == uuid)
            return openName({NameRequest::Kind::renameArea, uuid}, node.area.name);
        for (const auto& entry : node.projects)
            if (kind == QLatin1String("project") && entry.project.id == uuid)
                return openName({NameRequest::Kind::renameProject, uuid}, entry.project.name);
    }
    for (const auto& entry : structure.tags)
        if (kind == QLatin1String("tag") && entry.tag.id == uuid)
            return openName({NameRequest::Kind::renameTag, uuid}, entry.tag.name);
}

void SidebarView::askDelete(const QString& kind, const QString& id) {
    const QUuid uuid(id);
    const auto& structure = library_.structure();
    std::optional<DeleteRequest> request;
    for (const auto& node : structure.areas) {
        if (kind == QLatin1String("area") && node.area.id == uuid)
            request = DeleteRequest{DeleteRequest::Kind::area, uuid, node.area.name, node.meetingCount,
                                    qint64(node.projects.size())};
        for (const auto& entry : node.projects)
            if (kind == QLatin1String("project") && entry.project.id == uuid)
                request = DeleteRequest{DeleteRequest::Kind::project, uuid, entry.project.name, entry.meetingCount, 0};
    }
    for (const auto& entry : structure.tags)
        if (kind == QLatin1String("tag") && entry.tag.id == uuid)
            request = DeleteRequest{DeleteRequest::Kind::tag, uuid, entry.tag.name, entry.meetingCount, 0};
    if (!request) return;
    deleting_ = request;
    emit deletingChanged();
}

void SidebarView::setProjectPinned(const QString& projectId, bool pinned) {
    const QUuid id(projectId);
    quietly([&] { database().setPinnedOfProject(pinned, id, clock_); });
}

void SidebarView::setColor(const QString& kind, const QString& id, int colorIndex) {
    const QUuid uuid(id);
    if (kind == QLatin1String("tag")) {
        if (colorIndex >= 0) quietly([&] { database().setColorOfTag(uuid, colorIndex); });
    } else if (kind == QLatin1String("area")) {
        const std::optional<qint64> index = colorIndex >= 0 ? std::optional<qint64>(colorIndex) : std::nullopt;
        quietly([&] { database().setColorOfArea(uuid, index); });
    }
}

void SidebarView::askAbout(const QString& scopeId) {
    const QUuid id(scopeId);
    if (id.isNull()) return;
    library_.setChatScope(intelligence::MeetingChat::Scope::project(id));
    library_.select(QStringLiteral("chat"));
}

// ---- dialogs ----

QString SidebarView::NameRequest::title() const {
    switch (kind) {
    case Kind::newProject:
        return tr("Neues Projekt");
    case Kind::newTag:
        return tr("Neuer Tag");
    case Kind::newArea:
        return tr("Neuer Bereich");
    case Kind::renameArea:
    case Kind::renameProject:
    case Kind::renameTag:
    case Kind::renameMeeting:
        return tr("Umbenennen");
    }
    return {};
}

QString SidebarView::DeleteRequest::title() const {
    switch (kind) {
    case Kind::area:
        return tr("Bereich „%1“ löschen?").arg(name);
    case Kind::project:
        return tr("Projekt „%1“ löschen?").arg(name);
    case Kind::tag:
        return tr("Tag „%1“ löschen?").arg(name);
    }
    return {};
}

QString SidebarView::DeleteRequest::message() const {
    switch (kind) {
    case Kind::area:
        return sidebarrules::deleteAreaMessage(meetings, projects);
    case Kind::project:
        return sidebarrules::deleteProjectMessage(meetings);
    case Kind::tag:
        return sidebarrules::deleteTagMessage(meetings);
    }
    return {};
}

void SidebarView::openName(const NameRequest& request, const QString& draft) {
    setNameDraft(draft);
    setNameError({});
    naming_ = request;
    emit namingChanged();
}

void SidebarView::setNameDraft(const QString& draft) {
    if (draft == nameDraft_) return;
    nameDraft_ = draft;
    emit nameDraftChanged();
    setNameError({});
}

void SidebarView::setNameError(const QString& error) {
    if (error == nameError_) return;
    nameError_ = error;
    emit nameErrorChanged();
}

void SidebarView::cancelNaming() {
    setNameError({});
    if (!naming_) return;
    naming_.reset();
    emit namingChanged();
}

void SidebarView::save() {
    if (!naming_) return;
    const NameRequest request = *naming_;
    const QString name = nameDraft_; // as typed: the library trims names and refuses blank ones
    storage::AppDatabase& db = database();
    switch (request.kind) {
    case NameRequest::Kind::newProject:
        quietly([&] { db.createProject(name, request.id); });
        break;
    case NameRequest::Kind::renameArea:
        quietly([&] { db.renameArea(request.id, name); });
        break;
    case NameRequest::Kind::renameProject:
        quietly([&] { db.renameProject(request.id, name); });
        break;
    case NameRequest::Kind::renameTag:
        if (!quietly([&] { db.renameTag(request.id, name); })) {
            // Tag names are unique: say so and let the user choose another name.
            const QString wanted = support::fold(name.trimmed());
            for (const auto& entry : library_.structure().tags)
                if (entry.tag.id != request.id && support::fold(entry.tag.name) == wanted) {
                    setNameError(tr("Einen Tag „%1“ gibt es schon.").arg(entry.tag.name));
                    return;
                }
        }
        break;
    case NameRequest::Kind::newTag:
        quietly([&] {
            const storage::Tag tag = db.tag(name);
            db.addTag(tag.id, request.id);
        });
        break;
    case NameRequest::Kind::renameMeeting:
        quietly([&] { db.updateTitle(name, request.id, false); });
        break;
    case NameRequest::Kind::newArea:
        quietly([&] { db.createArea(name); });
        break;
    }
    cancelNaming();
}

void SidebarView::confirmDelete() {
    if (!deleting_) return;
    const DeleteRequest request = *deleting_;
    Filter filter;
    filter.id = request.id;
    switch (request.kind) {
    case DeleteRequest::Kind::area:
        filter.kind = Filter::Kind::area;
        break;
    case DeleteRequest::Kind::project:
        filter.kind = Filter::Kind::project;
        break;
    case DeleteRequest::Kind::tag:
        filter.kind = Filter::Kind::tag;
        break;
    }
    if (library_.filter() == filter) library_.setFilter(std::nullopt);
    storage::AppDatabase& db = database();
    switch (request.kind) {
    case DeleteRequest::Kind::area:
        quietly([&] { db.deleteArea(request.id); });
        break;
    case DeleteRequest::Kind::project:
        quietly([&] { db.deleteProject(request.id); });
        break;
    case DeleteRequest::Kind::tag:
        quietly([&] { db.deleteTag(request.id); });
        break;
    }
    cancelDelete();
}

void SidebarView::cancelDelete() {
    if (!deleting_) return;
    deleting_.reset();
    emit deletingChanged();
}

} // namespace app
