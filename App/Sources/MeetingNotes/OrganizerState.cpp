/*
 * Works out which meeting or recorder draft is being organised and derives the label, menu, chips
 * and tag suggestions from it. A change of id, mode or recorder meeting goes through retarget,
 * which swaps the database observation and then calls rebuild; observed documents and library
 * changes lead to rebuild as well. User actions run inside guarded, which turns exceptions into
 * the error text. Writes to a stored meeting come back through the observation, while edits to the
 * draft call rebuild themselves.
 */
#include "OrganizerState.h"

#include "App/Sources/MainWindow/LibraryModel.h"
#include "App/Sources/Recorder/RecorderController.h"
#include "KeltoUI/Settings/TextInputGuard.h"
#include "KeltoUI/Design/UiClock.h"
#include "MeetingNotesServices.h"
#include "Sql/ValueObservation.h"
#include "Support/Clock.h"

#include <chrono>

using namespace std::chrono_literals;

namespace meetingnotes {

namespace {

// Empty or malformed text parses to a null QUuid and becomes nullopt. assign relies on this: an
// empty id means no project.
std::optional<QUuid> uuid(const QString& text) {
    const QUuid id(text);
    if (id.isNull()) return std::nullopt;
    return id;
}

QString text(const QUuid& id) { return id.toString(QUuid::WithoutBraces); }

bool isBlank(QChar c) { return c == u' ' || c == u'\t'; }

// Strips only spaces and tabs, unlike QString::trimmed, which takes all white space. In an
// all-blank string the first loop runs to the end and the result is empty.
QString trimmedBlanks(const QString& s) {
    qsizetype from = 0, to = s.size();
    while (from < to && isBlank(s.at(from)))
        ++from;
    while (to > from && isBlank(s.at(to - 1)))
        --to;
    return s.mid(from, to - from);
}

// The typed tag name: blanks, then "#" trimmed from both ends; repeated, so "# #" is no name
// either (the library would refuse it with an error line).
QString tagName(const QString& typed) {
    // Stripping one kind of character can expose the other, so the passes go on until one changes
    // nothing. "# #" becomes " ", then "", and the next pass returns it. Signs inside a name stay:
    // "# a#b" ends as "a#b". A pass that changes the name shortens it, so the loop ends.
    QString name = typed;
    for (;;) {
        QString next = trimmedBlanks(name);
        qsizetype from = 0, to = next.size();
        while (from < to && next.at(from) == u'#')
            ++from;
        while (to > from && next.at(to - 1) == u'#')
            --to;
        next = next.mid(from, to - from);
        if (next == name) return name;
        name = next;
    }
}

const storage::LibraryStructure& structure() {
    // Callers get a reference, so the fallback for a missing library must outlive the call; hence
    // the static.
    static const storage::LibraryStructure empty;
    const auto* library = MeetingNotesServices::installed().library;
    return library ? library->structure() : empty;
}

} // namespace

OrganizerState::OrganizerState(QObject* parent) : QObject(parent) {
    const MeetingNotesServices& services = MeetingNotesServices::installed();
    recorder_ = services.recorder;
    if (recorder_)
        connect(recorder_, &app::RecorderController::currentMeetingChanged, this, &OrganizerState::retarget);
    if (services.library)
        connect(services.library, &app::LibraryModel::structureChanged, this, &OrganizerState::rebuild);
    rebuild();
}

OrganizerState::~OrganizerState() = default;

void OrganizerState::setMeetingId(const QString& id) {
    if (id == meetingId_) return;
    meetingId_ = id;
    retarget();
}

void OrganizerState::setFollowsRecorder(bool follows) {
    if (follows == followsRecorder_) return;
    followsRecorder_ = follows;
    retarget();
}

void OrganizerState::setPart(const QString& part) {
    if (part == part_) return;
    part_ = part;
    emit partChanged();
}

std::optional<QUuid> OrganizerState::targetMeeting() const {
    // While following the recorder, meetingId_ is ignored. recorder_ is a QPointer and turns null
    // when the controller is destroyed, which then means no meeting.
    if (followsRecorder_) return recorder_ ? recorder_->currentMeetingID() : std::nullopt;
    return uuid(meetingId_);
}

// Target::draft is returned only with a live recorder_, so the draft branches elsewhere use the
// pointer without a check of their own.
OrganizerState::Target OrganizerState::target() const {
    if (targetMeeting()) return Target::meeting;
    if (followsRecorder_ && recorder_) return Target::draft;
    return Target::none;
}

QString OrganizerState::targetText() const {
    switch (target()) {
    case Target::meeting: return QStringLiteral("meeting");
    case Target::draft: return QStringLiteral("draft");
    case Target::none: break;
    }
    return QStringLiteral("none");
}

void OrganizerState::retarget() {
    const std::optional<QUuid> meeting = targetMeeting();
    // The observation is replaced only when the meeting differs. Clearing document_ with it keeps
    // the previous meeting's project and tags from showing until the new document arrives.
    if (meeting != observed_) {
        observation_.reset();
        document_.reset();
        observed_ = meeting;
        const auto& database = MeetingNotesServices::installed().database;
        if (meeting && database) {
            // The first value arrives at once, so a write is visible as soon as it is observed.
            observation_ = database->observeMeetingDocument(
                *meeting, this, [this](const std::optional<storage::MeetingDocument>& document) {
                    document_ = document;
                    rebuild();
                });
        }
    }
    // Needed even when the meeting stayed the same: switching from no target to the draft leaves
    // observed_ empty both times, yet the target text and the lists change. The id and mode
    // properties also notify through this signal.
    emit targetChanged();
    rebuild();
}

QList<storage::Tag> OrganizerState::currentTags() const {
    switch (target()) {
    case Target::meeting: return document_ ? document_->tags : QList<storage::Tag>();
    case Target::draft: {
        QList<storage::Tag> tags;
        // The draft holds only tag ids, so names and colours are looked up in the library's
        // structure. The draft's order is kept, and an id the library does not know yields no
        // chip.
        for (const QUuid& id : recorder_->draftTagIDs())
            for (const auto& entry : structure().tags)
                if (entry.tag.id == id) {
                    tags.append(entry.tag);
                    break;
                }
        return tags;
    }
    case Target::none: break;
    }
    return {};
}

void OrganizerState::rebuild() {
    const storage::LibraryStructure& library = structure();
    std::optional<QUuid> project, area;
    // Before the observed document arrives, both ids stay empty, so the label is built as for an
    // unfiled meeting.
    if (target() == Target::meeting && document_) {
        project = document_->meeting.projectId;
        area = document_->meeting.areaId;
    } else if (target() == Target::draft) {
        project = recorder_->draftProjectId();
        area = recorder_->draftAreaId();
    }
    projectLabel_ = library.path(project, area).value_or(tr("Projekt"));

    QList<QVariantMap> areas;
    QList<QVariantMap> menu;
    areaNames_.clear();
    for (const auto& node : library.areas) {
        const QString areaId = text(node.area.id);
        // An area gives a heading, an "onlyArea" line with the same id, then its projects: with
        // two projects that makes four menu rows, but a single row in areas_.
        menu.append({{"kind", "heading"}, {"title", node.area.name}, {"itemId", areaId}});
        menu.append({{"kind", "onlyArea"}, {"title", tr("Nur im Bereich")}, {"itemId", areaId}});
        for (const auto& p : node.projects)
            menu.append({{"kind", "project"}, {"title", p.project.name}, {"itemId", text(p.project.id)}});
        QVariantList projects;
        for (const auto& p : node.projects)
            projects.append(QVariantMap{{"itemId", text(p.project.id)}, {"name", p.project.name}});
        areas.append({{"itemId", text(node.area.id)}, {"name", node.area.name}, {"projects", projects}});
        areaNames_.append(node.area.name);
    }
    areas_.setRows(areas);
    menuRows_.setRows(menu);

    QList<QVariantMap> chips;
    // The mask keeps the colour index between 0 and 7, so a stored 9 shows as 1.
    for (const storage::Tag& tag : currentTags())
        chips.append({{"itemId", text(tag.id)}, {"name", tag.name}, {"colorIndex", int(tag.colorIndex & 7)}});
    tags_.setRows(chips);
    rebuildSuggestions();
    emit changed();
}

void OrganizerState::rebuildSuggestions() {
    QSet<QUuid> attached;
    for (const storage::Tag& tag : currentTags())
        attached.insert(tag.id);
    const QString query = trimmedBlanks(tagDraft_);
    QList<QVariantMap> rows;
    for (const auto& entry : structure().tags) {
        // The limit counts accepted rows, not tags looked at, so attached or non-matching tags
        // take no place. An empty query lets the first five unattached tags through, in the
        // library's order.
        if (rows.size() == 5) break;
        if (attached.contains(entry.tag.id)) continue;
        if (!query.isEmpty() && !entry.tag.name.contains(query, Qt::CaseInsensitive)) continue;
        rows.append({{"itemId", text(entry.tag.id)},
                     {"name", entry.tag.name},
                     {"colorIndex", int(entry.tag.colorIndex & 7)},
                     {"help", QStringLiteral("\u201E") + entry.tag.name + tr("\u201C vergeben")}});
    }
    suggestions_.setRows(rows);
}

void OrganizerState::setTagDraft(const QString& draft) {
    if (draft == tagDraft_) return;
    tagDraft_ = draft;
    // Only the suggestions depend on the draft text, so the filing lists are left alone.
    rebuildSuggestions();
    emit tagFieldChanged();
}

void OrganizerState::setAddingTag(bool adding) {
    if (adding == addingTag_) return;
    addingTag_ = adding;
    emit tagFieldChanged();
}

void OrganizerState::setTagFieldFocused(bool focused) {
    if (focused == tagFieldFocused_) return;
    tagFieldFocused_ = focused;
    emit tagFieldChanged();
    if (focused) return;
    // A focus change back to the field does not cancel this: the check reads the focus when it wakes.
    closeChecks_.push_back(keltoui::uiClock().schedule(250ms, this, [this] {
        if (!tagFieldFocused_) {
            setAddingTag(false);
            setTagDraft(QString());
        }
    }));
    // Keeps the handles of the eight latest checks; a ninth pushes out the oldest.
    if (closeChecks_.size() > 8) closeChecks_.erase(closeChecks_.begin());
}

void OrganizerState::setNewProject(bool shown) {
    if (shown == newProject_) return;
    newProject_ = shown;
    emit newProjectChanged();
}

void OrganizerState::setError(const QString& text) {
    if (text == error_) return;
    error_ = text;
    emit errorChanged();
}

// An exception ends the action at the step that threw, and its description replaces the error
// text. It is not passed on, so the caller's code after guarded still runs. Only a completed
// action clears the error.
template <typename F> void OrganizerState::guarded(F&& action) {
    try {
        action();
        setError(QString());
    } catch (const std::exception& error) {
        setError(describe(error));
    }
}

// A project takes precedence: for a stored meeting the area is used only when no project is given.
// With neither, assignToProject receives an empty project. retarget keeps observed_ equal to the
// target meeting, so the writes below address it.
void OrganizerState::file(const std::optional<QUuid>& project, const std::optional<QUuid>& area) {
    switch (target()) {
    case Target::meeting: {
        auto& database = *MeetingNotesServices::installed().database;
        if (area && !project)
            database.assignToArea(*observed_, *area);
        else
            database.assignToProject(*observed_, project);
        break;
    }
    case Target::draft: {
        // The draft stores project and area separately, so a chosen project brings the id of the
        // area that contains it. With no project the given area is taken as it is, and with
        // neither both are cleared.
        std::optional<QUuid> draftArea = area;
        if (project) {
            for (const auto& node : structure().areas)
                for (const auto& p : node.projects)
                    if (p.project.id == *project) draftArea = node.area.id;
        }
        recorder_->setDraftProjectId(project);
        recorder_->setDraftAreaId(draftArea);
        // No database observation reports a draft edit, so the lists are refreshed here.
        rebuild();
        break;
    }
    case Target::none: break;
    }
}

void OrganizerState::attach(const QUuid& tagId) {
    switch (target()) {
    case Target::meeting: MeetingNotesServices::installed().database->addTag(tagId, *observed_); break;
    case Target::draft: {
        QList<QUuid> ids = recorder_->draftTagIDs();
        // Attaching a tag twice leaves a single entry in the draft, and so a single chip.
        if (!ids.contains(tagId)) ids.append(tagId);
        recorder_->setDraftTagIDs(ids);
        rebuild();
        break;
    }
    case Target::none: break;
    }
}

void OrganizerState::assign(const QString& projectId) {
    guarded([&] { file(uuid(projectId), std::nullopt); });
}

void OrganizerState::fileInArea(const QString& areaId) {
    guarded([&] { file(std::nullopt, uuid(areaId)); });
}

void OrganizerState::removeTag(const QString& tagId) {
    const std::optional<QUuid> id = uuid(tagId);
    // An unreadable id returns before guarded, so an error already shown stays.
    if (!id) return;
    guarded([&] {
        switch (target()) {
        case Target::meeting: MeetingNotesServices::installed().database->removeTag(*id, *observed_); break;
        case Target::draft: {
            QList<QUuid> ids = recorder_->draftTagIDs();
            ids.removeAll(*id);
            recorder_->setDraftTagIDs(ids);
            rebuild();
            break;
        }
        case Target::none: break;
        }
    });
}

// Recolours the tag itself, whatever the target is, so other meetings that carry it are affected
// too. Negative indexes are ignored.
void OrganizerState::setTagColor(const QString& tagId, int colorIndex) {
    const std::optional<QUuid> id = uuid(tagId);
    if (!id || colorIndex < 0) return;
    guarded([&] { MeetingNotesServices::installed().database->setColorOfTag(*id, colorIndex); });
}

void OrganizerState::refocusField() {
    // Must come before the signal: directly connected slots run during the emit and may move the
    // focus right away.
    keltoui::TextInputGuard::allowFocus();
    emit focusTagFieldRequested();
}

void OrganizerState::openTagField() {
    setAddingTag(true);
    refocusField();
}

void OrganizerState::cancelTagField() {
    setAddingTag(false);
    setTagDraft(QString());
}

void OrganizerState::addTag() {
    const QString name = tagName(tagDraft_);
    // A draft of only blanks and "#" signs counts as finishing: the field closes and nothing is
    // written.
    if (name.isEmpty()) {
        setAddingTag(false);
        return;
    }
    guarded([&] {
        const storage::Tag tag = MeetingNotesServices::installed().database->tag(name);
        attach(tag.id);
    });
    setTagDraft(QString());
    // addingTag_ is untouched on this path, so the field stays open for the next tag.
    refocusField();
}

void OrganizerState::takeSuggestion(const QString& name) {
    setTagDraft(name);
    addTag();
}

void OrganizerState::saveNewProject(const QString& areaText, const QString& projectText) {
    guarded([&] {
        auto& database = *MeetingNotesServices::installed().database;
        // Compared as the library stores area names, trimmed, so " Kunden" finds "Kunden".
        const QString wanted = areaText.trimmed();
        std::optional<QUuid> areaId;
        // The first area whose name matches regardless of case is reused, so "KUNDEN" files under
        // "Kunden" rather than creating a second area.
        for (const auto& node : structure().areas)
            if (node.area.name.compare(wanted, Qt::CaseInsensitive) == 0) {
                areaId = node.area.id;
                break;
            }
        // The area has to exist first, because createProject needs its id.
        if (!areaId) areaId = database.createArea(areaText).id;
        const storage::Project project = database.createProject(projectText, *areaId);
        file(project.id, std::nullopt);
    });
}

} // namespace meetingnotes
