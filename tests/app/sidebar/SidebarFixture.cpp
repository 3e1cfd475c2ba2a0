/*
 * Plants library data for the sidebar's Qt Quick tests, reads the resulting state back as text,
 * flags and numbers, and plays drags from outside as window events. Database writes are followed
 * by a run of the event loop, except in addTemplate and refuseTrashOf, so that the model and the
 * view can catch up before the test goes on. The readers ask the database or the model afresh on
 * each call and keep no copy. For drags, one mime data object is shared: a drag-over fills it, and
 * the later drop delivers the same object.
 */
#include "SidebarFixture.h"

#include "Sql/Record.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QDropEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QUrl>

SidebarLibrary::SidebarLibrary() {
    settle();
}

SidebarLibrary::~SidebarLibrary() = default;

namespace {
// The text has no braces, and QUuid's text constructor reads that form too, so an id handed to a
// test can come back as an argument and name the same record.
QString fixtureId(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces);
}
} // namespace

void SidebarLibrary::settle() {
    // One round may not be enough, because handling an event can post further ones. processEvents
    // does not block when nothing is pending, so eight rounds are no wait for a timer or another
    // thread.
    for (int i = 0; i < 8; ++i)
        QCoreApplication::processEvents();
}

// With title "Call", count 3 and daysAgo 1 on a clock at 10 March 09:00, "Call 1" starts on 9
// March at 09:00, "Call 2" at 08:59 and "Call 3" at 08:58: higher numbers are older. A count of 0
// inserts nothing.
void SidebarLibrary::addMeetings(const QString& title, int count, int daysAgo) {
    views.database->writer().write([&](sql::Connection& db) {
        for (int i = 0; i < count; ++i) {
            storage::Meeting meeting;
            meeting.id = QUuid::createUuid();
            meeting.title = title + QLatin1Char(' ') + QString::number(i + 1);
            meeting.startedAt = views.clock.now().addDays(-daysAgo).addSecs(-60 * i);
            // Half a minute long at a spacing of one minute, so the meetings of one call never
            // overlap.
            meeting.endedAt = meeting.startedAt.addSecs(30);
            meeting.status = storage::Meeting::Status::finished;
            sql::insert(db, meeting);
        }
    });
    settle();
}

QString SidebarLibrary::addArea(const QString& name) {
    const QString id = fixtureId(views.database->createArea(name).id);
    settle();
    return id;
}

QString SidebarLibrary::addProject(const QString& name, const QString& areaId) {
    const QString id = fixtureId(views.database->createProject(name, QUuid(areaId)).id);
    settle();
    return id;
}

QString SidebarLibrary::addTag(const QString& name, const QString& meetingId) {
    const storage::Tag tag = views.database->tag(name);
    // Without a meeting id the tag is only looked up by name and its id returned; no meeting is
    // touched.
    if (!meetingId.isEmpty()) views.database->addTag(tag.id, QUuid(meetingId));
    settle();
    return fixtureId(tag.id);
}

void SidebarLibrary::file(const QString& meetingId, const QString& projectId) {
    views.database->assignToProject(QUuid(meetingId), QUuid(projectId));
    settle();
}

void SidebarLibrary::setTagColor(const QString& tagId, int colorIndex) {
    views.database->writer().write([&](sql::Connection& db) {
        db.execute(QStringLiteral("UPDATE tag SET colorIndex = ? WHERE id = ?"),
                   sql::args(qint64(colorIndex), QUuid(tagId)));
    });
    settle();
}

QString SidebarLibrary::filing(const QString& meetingId) const {
    const auto meeting = views.database->meeting(QUuid(meetingId));
    // An unknown meeting gives an empty string, which a test can tell from "- -", the answer for a
    // meeting with neither area nor project.
    if (!meeting) return {};
    const auto text = [](const std::optional<QUuid>& id) { return id ? fixtureId(*id) : QStringLiteral("-"); };
    return text(meeting->areaId) + QLatin1Char(' ') + text(meeting->projectId);
}

QString SidebarLibrary::historyScope() const {
    const auto& scope = model.historyScope();
    if (!scope) return {};
    using Kind = app::LibraryModel::Filter::Kind;
    // Only area and project are tested for; whatever kind remains is reported as a tag, so a new
    // kind needs its own branch here.
    const QString kind = scope->kind == Kind::area      ? QStringLiteral("area")
                         : scope->kind == Kind::project ? QStringLiteral("project")
                                                        : QStringLiteral("tag");
    return kind + QLatin1Char(' ') + fixtureId(scope->id);
}

// False means either an unpinned project or an id that no area lists.
bool SidebarLibrary::projectPinned(const QString& projectId) const {
    for (const auto& node : views.database->libraryStructure().areas)
        for (const auto& entry : node.projects)
            if (entry.project.id == QUuid(projectId)) return entry.project.pinnedAt.has_value();
    return false;
}

// Names come in the order the library structure gives them, not sorted here, so tests can check
// that order. An unknown area and one without projects both give an empty list.
QStringList SidebarLibrary::projectNames(const QString& areaId) const {
    QStringList names;
    for (const auto& node : views.database->libraryStructure().areas)
        if (node.area.id == QUuid(areaId))
            for (const auto& entry : node.projects)
                names << entry.project.name;
    return names;
}

QString SidebarLibrary::addContact(const QString& name, bool isSelf) {
    const QString id = views.addContact(name, isSelf);
    settle();
    return id;
}

void SidebarLibrary::addTask(const QString& meetingId, const QString& assignee, int dueInDays, bool done) {
    views.addTask(meetingId, QStringLiteral("Aufgabe"), assignee, dueInDays, done, QStringLiteral("manual"));
    settle();
}

QStringList SidebarLibrary::areaNames() const {
    QStringList names;
    for (const auto& node : views.database->libraryStructure().areas)
        names << node.area.name;
    return names;
}

QStringList SidebarLibrary::tagNames() const {
    QStringList names;
    for (const auto& entry : views.database->libraryStructure().tags)
        names << entry.tag.name;
    return names;
}

QStringList SidebarLibrary::meetingTags(const QString& meetingId) const {
    QStringList names;
    for (const auto& item : views.database->meetingList())
        if (item.meeting->id == QUuid(meetingId))
            for (const auto& tag : item.tags)
                names << tag.name;
    return names;
}

QString SidebarLibrary::meetingTitle(const QString& meetingId) const {
    const auto meeting = views.database->meeting(QUuid(meetingId));
    return meeting ? meeting->title : QString();
}

bool SidebarLibrary::pinned(const QString& meetingId) const {
    const auto meeting = views.database->meeting(QUuid(meetingId));
    return meeting && meeting->pinnedAt.has_value();
}

bool SidebarLibrary::inTrash(const QString& meetingId) const {
    const auto meeting = views.database->meeting(QUuid(meetingId));
    return meeting && meeting->deletedAt.has_value();
}

// The result -1 covers two cases, an area without a colour and an id that is not found.
int SidebarLibrary::areaColor(const QString& areaId) const {
    for (const auto& node : views.database->libraryStructure().areas)
        if (node.area.id == QUuid(areaId)) return node.area.colorIndex ? int(*node.area.colorIndex) : -1;
    return -1;
}

int SidebarLibrary::tagColor(const QString& tagId) const {
    for (const auto& entry : views.database->libraryStructure().tags)
        if (entry.tag.id == QUuid(tagId)) return int(entry.tag.colorIndex);
    return -1;
}

QString SidebarLibrary::chatScope() const {
    using Kind = intelligence::MeetingChat::Scope::Kind;
    const auto& scope = model.chatScope();
    switch (scope.kind) {
    case Kind::all:
        return QStringLiteral("all");
    case Kind::meeting:
        return QStringLiteral("meeting ") + fixtureId(scope.id);
    case Kind::person:
        return QStringLiteral("person ") + fixtureId(scope.id);
    case Kind::project:
        return QStringLiteral("project ") + fixtureId(scope.id);
    }
    // Reached only if kind holds a value outside the cases above. With no default label, compilers
    // can warn when an enumerator is added but not handled.
    return {};
}

void SidebarLibrary::setGeneralRetention(int days) {
    generalRetention_ = days;
    // The callback reads the member when the sidebar asks, not a copy of days taken now. The purge
    // callback below only counts its calls and deletes nothing.
    view.generalRetention = [this] { return generalRetention_; };
    view.purgeExpired = [this](const QDateTime&) { ++purges_; };
}

void SidebarLibrary::setSummary(const QString& meetingId, const QString& markdown) {
    views.setSummary(meetingId, markdown);
    settle();
}

void SidebarLibrary::assignToArea(const QString& meetingId, const QString& areaId) {
    views.database->assignToArea(QUuid(meetingId), QUuid(areaId));
    settle();
}

// The refusal comes from the database itself, so it holds whichever code path updates the row. The
// trigger fires for an UPDATE that sets deletedAt to any value, so taking such a meeting out of
// the trash is refused as well. ABORT undoes the whole statement: if one UPDATE covers several
// meetings and one has this title, none of them changes.
void SidebarLibrary::refuseTrashOf(const QString& title) {
    views.database->writer().write([&](sql::Connection& db) {
        db.execute(QStringLiteral("CREATE TRIGGER refuse_%1 BEFORE UPDATE OF deletedAt ON meeting WHEN NEW.title = "
                                  "'%2' BEGIN SELECT RAISE(ABORT, 'refused'); END")
                       .arg(QString::number(qHash(title)), title));
    });
}

QStringList SidebarLibrary::selectedMeetings() const {
    QStringList ids;
    for (const QUuid& id : model.meetingSelection().ids)
        ids << fixtureId(id);
    // Sorting by id text gives tests a fixed order to compare with, whatever order the selection
    // holds its ids in.
    ids.sort();
    return ids;
}

QString SidebarLibrary::addTemplate(const QString& name) {
    storage::Template made;
    made.id = QUuid::createUuid();
    made.name = name;
    made.sections = {{QStringLiteral("Ergebnisse"), QStringLiteral("Was beschlossen wurde")}};
    views.database->save(made);
    return fixtureId(made.id);
}

QString SidebarLibrary::scopeTemplate(const QString& scopeId) const {
    const std::optional<QUuid> preset = views.database->scopeTemplateId(QUuid(scopeId));
    return preset ? fixtureId(*preset) : QString();
}

void SidebarLibrary::takeFiles() {
    // The folder is created before the view learns its path; mkpath also succeeds when it already
    // exists, so a repeated call does no harm.
    QDir().mkpath(dropFolderRoot());
    view.dropFolderRoot = [this] { return dropFolderRoot(); };
    view.setAttachments([this](const QList<QUrl>& files, const QUuid& meetingId) {
        // The refusal text is read at each hand-over, so refuseFiles works before or after
        // takeFiles. A refusal covers the whole list: it returns before the loop and nothing is
        // recorded.
        if (!refusal_.isEmpty()) return app::SidebarView::FilesTaken{false, refusal_};
        for (const QUrl& file : files)
            attached_ << fixtureId(meetingId) + QLatin1Char(' ') + file.toLocalFile();
        return app::SidebarView::FilesTaken{true, {}};
    });
}

namespace {
// Window events need window coordinates, so the item's own centre is mapped to the scene. An
// unscaled item of 200 by 40 whose corner lies at (10, 50) gives (110, 70).
QPoint centreInWindow(QQuickItem* item) {
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}
} // namespace

// The item must already be in a window, since the events go to that window and reach a target by
// position. Enter comes before move, as in a real drag, and the result is the answer to the move,
// not to the enter.
bool SidebarLibrary::dragFilesOver(QQuickItem* item, const QStringList& urls) {
    QList<QUrl> list;
    for (const QString& url : urls)
        list << QUrl(url);
    dragged_.setUrls(list);
    const QPoint at = centreInWindow(item);
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &dragged_, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(item->window(), &enter);
    QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, &dragged_, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(item->window(), &move);
    return move.isAccepted();
}

bool SidebarLibrary::dragDataOver(QQuickItem* item, const QVariantMap& formats) {
    // Formats of an earlier drag would otherwise stay in the shared mime data and be offered along
    // with the new ones.
    dragged_.clear();
    for (auto it = formats.begin(); it != formats.end(); ++it)
        dragged_.setData(it.key(), it.value().toString().toUtf8());
    const QPoint at = centreInWindow(item);
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &dragged_, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(item->window(), &enter);
    QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, &dragged_, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(item->window(), &move);
    return move.isAccepted();
}

// The path is returned after the QFile has gone out of scope and closed, so the written content
// can be read by then. A second call with the same name overwrites the file.
QString SidebarLibrary::makeFile(const QString& name) {
    const QString path = folder_.path() + QLatin1Char('/') + name;
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write("Inhalt");
    return path;
}

// Call dragFilesOver or dragDataOver on the same item first: they fill the mime data that is
// dropped here and give the window the enter and move that precede a drop.
bool SidebarLibrary::dropFilesOn(QQuickItem* item) {
    QDropEvent drop(centreInWindow(item), Qt::CopyAction | Qt::MoveAction, &dragged_, Qt::LeftButton,
                    Qt::NoModifier);
    QCoreApplication::sendEvent(item->window(), &drop);
    return drop.isAccepted();
}

// A leave event carries no position, so the item serves only to find the window.
void SidebarLibrary::leaveWith(QQuickItem* item) {
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(item->window(), &leave);
}
