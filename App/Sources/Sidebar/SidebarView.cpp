/*
 * Turns the library's state into the row lists the sidebar shows, and the user's choices there
 * into calls on the library. Signals from library_ and recorder_ start the rebuild methods; each
 * builds its complete rows and hands them to a SidebarRows model, which works out the difference.
 * list_ joins headings with the rows of areas_ and meetings_, so rebuildList must follow a change
 * to either. Navigation changes library_ and comes back to the rows through its signals, while
 * collapsed areas, the tag width and the search flag are kept in the view itself.
 */
#include "App/Sources/Sidebar/SidebarView.h"

#include "App/Sources/LibraryViews/MeetingFormat.h"
#include "App/Sources/LibraryViews/Trash.h"
#include "App/Sources/Recorder/RecorderController.h"
#include "App/Sources/Sidebar/SidebarRules.h"
#include "App/Sources/Sidebar/TagLines.h"
#include "App/Sources/Startup/AfterFirstScreen.h"
#include "Sql/ValueObservation.h"
#include "Storage/Meetings/SpeakerReminder.h"

#include <QCoreApplication>
#include <QLocale>
#include <QPointer>
#include <QThreadPool>

namespace app {

namespace rules = sidebarrules;

namespace {

// QUuid also parses the form without braces, so the methods here that take an id as text can read
// a row's id back unchanged.
QString idText(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces);
}

QVariantList tagList(const QList<storage::Tag>& tags) {
    QVariantList result;
    result.reserve(tags.size());
    // The mask keeps the palette index within 0 to 7 whatever is stored: 9 becomes 1.
    for (const auto& tag : tags)
        result.append(QVariantMap{{QStringLiteral("id"), idText(tag.id)},
                                  {QStringLiteral("name"), tag.name},
                                  {QStringLiteral("colorIndex"), int(tag.colorIndex & 7)}});
    return result;
}

} // namespace

// `recorder` and `trash` may be null: their signals are then not connected, and the getters report
// no recording, no current meeting, a trash count of 0 and no error text.
SidebarView::SidebarView(LibraryModel& library, RecorderController* recorder, Trash* trash,
                         support::Clock& clock, QObject* parent)
    : QObject(parent), library_(library), recorder_(recorder), trash_(trash), clock_(clock) {
    connect(&library_, &LibraryModel::itemsChanged, this, [this] {
        rebuildMeetings();
        rebuildPinned();
        emit emptyHintChanged();
    });
    connect(&library_, &LibraryModel::itemsLoadedChanged, this, &SidebarView::emptyHintChanged);
    connect(&library_, &LibraryModel::structureChanged, this, [this] {
        // Comes first because the meeting rows built by rebuildPinned and rebuildMeetings order
        // their tags by tagCounts_.
        tagCounts_ = rules::tagMeetingCounts(library_.structure());
        rebuildPinned();
        rebuildAreas();
        rebuildTags();
        rebuildSearch();
        rebuildMeetings(); // meeting rows order their tags by the structure's counts
    });
    connect(&library_, &LibraryModel::filterChanged, this, &SidebarView::rebuildMeetings);
    connect(&library_, &LibraryModel::searchResultsChanged, this, &SidebarView::rebuildMeetings);
    connect(&library_, &LibraryModel::searchTextChanged, this, [this] {
        rebuildSearch();
        // The older row's wording follows the text as typed; the rows follow the search's answer.
        updateOlderTitle();
        emit meetingsHeadingChanged();
    });
    connect(&library_, &LibraryModel::taskResultsChanged, this, &SidebarView::rebuildTaskHits);
    connect(&library_, &LibraryModel::selfNameChanged, this, &SidebarView::selfNameChanged);
    connect(&library_, &LibraryModel::peopleChanged, this, [this] {
        rebuildSearch();
        // The own contact decides whose tasks count.
        updateOverdue(lastTasks_);
    });
    // The selection decides which rows are marked in all four lists: meetingRow and isScoped both
    // read it.
    connect(&library_, &LibraryModel::selectionChanged, this, [this] {
        rebuildMeetings();
        rebuildPinned();
        rebuildAreas();
        rebuildTags();
    });
    // The history scope marks project, area and tag rows through isScoped. Meeting rows do not
    // depend on it, so meetings_ is left alone.
    connect(&library_, &LibraryModel::historyChanged, this, [this] {
        rebuildPinned();
        rebuildAreas();
        rebuildTags();
    });
    connect(&library_, &LibraryModel::meetingSelectionChanged, this, [this] {
        rebuildMeetings();
        rebuildPinned();
        emit selectionCountChanged();
    });
    if (recorder_) {
        connect(recorder_, &RecorderController::phaseChanged, this, [this] {
            emit recordingChanged();
            emit emptyHintChanged();
        });
        // The current meeting is an argument of library_.sections, so the day list has to be asked
        // for again when it changes.
        connect(recorder_, &RecorderController::currentMeetingChanged, this, &SidebarView::rebuildMeetings);
    }
    if (trash_) {
        connect(trash_, &Trash::meetingsChanged, this, &SidebarView::trashChanged);
        connect(trash_, &Trash::errorChanged, this, &SidebarView::trashErrorChanged);
    }

    // The badge reads the tasks of every meeting: once the window shows its first rows, so that the
    // read does not hold up the window's start.
    AfterFirstScreen::run(this, [this] {
        // The observation's callback may still arrive when the view is gone; it then finds this
        // pointer empty and does nothing.
        QPointer<SidebarView> self(this);
        tasksObservation_ = library_.database()->observeTasks(
            [self](const QList<storage::TaskListItem>& tasks) {
                if (self) self->updateOverdue(tasks);
            },
            library_.reads() == LibraryModel::Reads::inBackground ? sql::Scheduler::background(this)
                                                                   : sql::Scheduler::on(this),
            // A failing observation ends quietly; the badge keeps its count.
            [](std::exception_ptr) {});
    });

    // The connections above report later changes only, so the starting state is built here, with
    // the tag counts before the rows that use them.
    tagCounts_ = rules::tagMeetingCounts(library_.structure());
    rebuildMeetings();
    rebuildPinned();
    rebuildAreas();
    rebuildTags();
    rebuildSearch();
    rebuildTaskHits();
}

SidebarView::~SidebarView() = default;

storage::AppDatabase& SidebarView::database() const {
    return *library_.database();
}

// ---- navigation ----

bool SidebarView::recording() const {
    return recorder_ && recorder_->phaseKind() == RecorderController::PhaseKind::recording;
}

std::optional<QUuid> SidebarView::currentMeetingId() const {
    return recorder_ ? recorder_->currentMeetingID() : std::nullopt;
}

// The tasks are kept so that a change of people can count again without another read. The day and
// the own contact are taken anew at each call, and the signal goes out only when the number
// differs.
void SidebarView::updateOverdue(const QList<storage::TaskListItem>& tasks) {
    lastTasks_ = tasks;
    const QDate today = clock_.now().toLocalTime().date();
    const int count = rules::overdueCount(tasks, rules::selfContactId(library_.people()), today);
    if (count == myOverdue_) return;
    myOverdue_ = count;
    emit myOverdueChanged();
}

QString SidebarView::overdueTip() const {
    return rules::overdueTip(myOverdue_);
}

// A text of spaces or tabs alone is no search, since rules::query trims it to nothing.
bool SidebarView::isSearching() const {
    return !rules::query(library_.searchText()).isEmpty();
}

bool SidebarView::showsEmptyHint() const {
    // Not before the list was read: an unread library is not an empty one.
    return library_.itemsLoaded() && library_.items().isEmpty() && !recording();
}

int SidebarView::trashCount() const {
    return trash_ ? trash_->count() : 0;
}

QString SidebarView::trashError() const {
    return trash_ ? trash_->errorText() : QString();
}

QString SidebarView::selfName() const {
    return library_.selfName();
}

// The chat's scope is set before the page is selected, so a narrower scope chosen earlier does not
// carry over.
void SidebarView::openPage(const QString& page) {
    if (page == QLatin1String("chat")) library_.setChatScope(intelligence::MeetingChat::Scope::all());
    library_.select(page);
}

// ---- filters ----

bool SidebarView::isScoped(const Filter& filter) const {
    // The scope alone is not enough: while another page is open no area, project or tag row is
    // marked, and toggle then opens the history instead of clearing its scope.
    const auto& selection = library_.selection();
    return selection && selection->page == LibraryModel::Page::history && library_.historyScope() == filter;
}

void SidebarView::toggle(const Filter& filter) {
    if (isScoped(filter))
        library_.clearHistoryScope();
    else
        library_.openHistory(filter);
}

// Another kind than these three, or an id that does not parse, changes nothing.
void SidebarView::toggleScope(const QString& kind, const QString& id) {
    Filter filter;
    if (kind == QLatin1String("area"))
        filter.kind = Filter::Kind::area;
    else if (kind == QLatin1String("project"))
        filter.kind = Filter::Kind::project;
    else if (kind == QLatin1String("tag"))
        filter.kind = Filter::Kind::tag;
    else
        return;
    filter.id = QUuid(id);
    if (filter.id.isNull()) return;
    toggle(filter);
}

void SidebarView::toggleCollapsed(const QString& areaId) {
    const QUuid id(areaId);
    // remove tells whether the id was in the set, so a collapsed area opens and an open one, where
    // nothing was removed, collapses.
    if (!collapsed_.remove(id)) collapsed_.insert(id);
    rebuildAreas();
}

void SidebarView::clearFilter() {
    library_.setFilter(std::nullopt);
}

void SidebarView::openAll() {
    library_.select(QStringLiteral("history"));
}

void SidebarView::openOlder() {
    library_.openHistory();
}

void SidebarView::openTag(const QString& tagId) {
    const QUuid id(tagId);
    if (!id.isNull()) library_.openHistory(Filter{Filter::Kind::tag, id});
}

// ---- pinned, areas, tags ----

void SidebarView::rebuildPinned() {
    QList<SidebarRowData> rows;
    for (const auto& pinned : rules::pinnedProjects(library_.structure())) {
        SidebarRowData row;
        row.kind = QStringLiteral("project");
        row.id = idText(pinned.project.id);
        row.title = pinned.project.name;
        row.symbol = QStringLiteral("folder");
        // A pinned project stands outside its area and takes the area's colour here, or -1 when
        // the area has none.
        row.tint = pinned.area.colorIndex ? int(*pinned.area.colorIndex & 7) : -1;
        row.selected = isScoped(Filter{Filter::Kind::project, pinned.project.id});
        row.pinned = true;
        rows << row;
    }
    // Read once, so that all meeting rows of this rebuild use the same time and zone.
    const QDateTime now = clock_.now();
    const support::LocalZone zone;
    for (const auto& item : rules::pinnedMeetings(library_.items()))
        rows << meetingRow(item, QStringLiteral("doc.text"), now, zone);
    pinned_.setRows(std::move(rows));
}

// Flattens the tree: an open area with two projects gives four rows, the area, both projects and
// the row for adding one; a collapsed area gives only its own.
void SidebarView::rebuildAreas() {
    QList<SidebarRowData> rows;
    for (const auto& node : library_.structure().areas) {
        SidebarRowData area;
        area.kind = QStringLiteral("area");
        area.id = idText(node.area.id);
        area.title = node.area.name;
        area.symbol = QStringLiteral("square.stack");
        area.tint = node.area.colorIndex ? int(*node.area.colorIndex & 7) : -1;
        const bool open = !collapsed_.contains(node.area.id);
        area.disclosure = open ? 1 : 0;
        area.selected = isScoped(Filter{Filter::Kind::area, node.area.id});
        rows << area;
        if (!open) continue;
        for (const auto& entry : node.projects) {
            SidebarRowData project;
            project.kind = QStringLiteral("project");
            project.id = idText(entry.project.id);
            project.title = entry.project.name;
            project.help = area.id; // the area the project sits in
            // A project without meetings shows no number instead of a 0, and its spoken name stays
            // empty too.
            if (entry.meetingCount > 0) {
                project.trailing = QString::number(entry.meetingCount);
                project.trailingName = rules::meetingsText(entry.meetingCount);
            }
            project.selected = isScoped(Filter{Filter::Kind::project, entry.project.id});
            project.pinned = entry.project.pinnedAt.has_value();
            rows << project;
        }
        SidebarRowData add;
        add.kind = QStringLiteral("addProject");
        // The row carries the id of the area it belongs to. Its different kind keeps it apart from
        // the area's own row when setRows compares identities.
        add.id = area.id;
        add.title = tr("Projekt hinzufügen …");
        add.muted = true;
        rows << add;
    }
    areas_.setRows(std::move(rows));
    rebuildList();
}

// A width of 0 or less is ignored, so the last usable one stays in force; a practically equal one
// does not rebuild the tags.
void SidebarView::setTagsWidth(double width) {
    if (width <= 0 || qFuzzyCompare(width, tagsWidth_)) return;
    tagsWidth_ = width;
    rebuildTags();
}

void SidebarView::setAllTagsShown(bool shown) {
    if (shown == allTagsShown_) return;
    allTagsShown_ = shown;
    rebuildTags();
}

void SidebarView::rebuildTags() {
    const auto& all = library_.structure().tags;
    QStringList names;
    names.reserve(all.size());
    for (const auto& entry : all)
        names << entry.tag.name;
    // Needed even when all tags are shown, because the label below depends on it: if 7 of 12 tags
    // fit, it reads "Mehr" with 7 rows or "Weniger" with 12, and it is empty when all 12 fit.
    const int fitted = TagLines::fitting(names, tagsWidth_, 3, 6);
    const int shown = allTagsShown_ ? int(all.size()) : fitted;
    QList<SidebarRowData> rows;
    for (int i = 0; i < shown; ++i) {
        const auto& entry = all[i];
        SidebarRowData row;
        row.kind = QStringLiteral("tag");
        row.id = idText(entry.tag.id);
        row.title = entry.tag.name;
        row.tint = int(entry.tag.colorIndex & 7);
        row.help = rules::meetingsText(entry.meetingCount);
        row.selected = isScoped(Filter{Filter::Kind::tag, entry.tag.id});
        rows << row;
    }
    tags_.setRows(std::move(rows));
    rebuildList();
    QString label;
    if (fitted < all.size()) label = allTagsShown_ ? tr("Weniger") : tr("Mehr");
    moreTagsLabel_ = label;
    emit tagsChanged();
}

// ---- meetings by day ----

SidebarRowData SidebarView::meetingRow(const storage::MeetingListItem& item, const QString& symbol,
                                       const QDateTime& now, const support::LocalZone& zone) const {
    const storage::Meeting& meeting = item.meeting;
    SidebarRowData row;
    row.kind = QStringLiteral("meeting");
    row.id = idText(meeting.id);
    row.title = rules::rowTitle(meeting.title);
    row.symbol = symbol;
    row.trailing = QLocale().toString(zone.local(meeting.startedAt).time(), QLocale::ShortFormat);
    row.tags = tagList(rules::sortedTagsByCounts(item.tags, tagCounts_));
    // Interruption is tested first, so an interrupted meeting that also waits for its speakers
    // shows only the interruption.
    if (meeting.status == storage::Meeting::Status::interrupted)
        row.warning = tr("Aufnahme wurde unterbrochen");
    // A meeting without a recognised speaker has nobody to assign and would wait for ever.
    else if (item.hasSpeakers && storage::SpeakerReminder::isWaiting(meeting, now, 600, 604800))
        row.warning = tr("Wartet auf die Sprecherzuordnung, dann kommt die Zusammenfassung");
    const auto& selection = library_.selection();
    // A row is marked when its meeting's page is open or when it belongs to the multiple
    // selection, so several rows can be marked at once.
    row.selected = (selection && selection->page == LibraryModel::Page::meeting && selection->meeting == meeting.id) ||
                   isMultiSelected(meeting.id);
    row.pinned = meeting.pinnedAt.has_value();
    return row;
}

void SidebarView::rebuildMeetings() {
    const QDateTime now = clock_.now();
    QList<SidebarRowData> rows;
    int older = 0;
    const support::LocalZone zone;
    // sections also writes `older`, the number that updateOlderTitle puts into the title of the
    // older row.
    for (const auto& section : library_.sections(currentMeetingId(), now, &older)) {
        SidebarRowData day;
        day.kind = QStringLiteral("day");
        // As long as a day keeps its title, setRows can recognise its heading as the same row. The
        // prefix sets the id apart from the bare title.
        day.id = QStringLiteral("day-") + section.title;
        day.title = section.title;
        rows << day;
        for (const auto& item : section.items)
            rows << meetingRow(item, {}, now, zone);
    }
    meetings_.setRows(std::move(rows));
    rebuildList();
    // Stored before updateOlderTitle, which reads it. The signal comes last, when both the rows
    // and the title are current.
    olderCount_ = older;
    updateOlderTitle();
    emit meetingsHeadingChanged();
}

// Joins rows that are already built, so it must run after setRows on areas_ or meetings_. The flag
// searchingBefore_ decides the shape, not the search text, so areas and tags come or go only once
// rebuildSearch has switched it.
void SidebarView::rebuildList() {
    // The kind doubles as the id, which is enough because each heading occurs at most once in the
    // list.
    const auto heading = [](const char* kind) {
        SidebarRowData row;
        row.kind = QString::fromLatin1(kind);
        row.id = row.kind;
        return row;
    };
    QList<SidebarRowData> rows;
    // Areas and tags are hidden while searching, as the pinned items are.
    if (!searchingBefore_) {
        rows.reserve(areas_.count() + meetings_.count() + 3);
        rows << heading("areasHeading") << areas_.rows();
        // This single row stands for all tags; the rows of the tags themselves stay in tags_.
        if (tagCount() > 0) rows << heading("tags");
    } else {
        rows.reserve(meetings_.count() + 1);
    }
    rows << heading("meetingsHeading") << meetings_.rows();
    list_.setRows(std::move(rows));
}

// Sends no signal itself: both callers emit meetingsHeadingChanged afterwards. Without older
// meetings the title is empty.
void SidebarView::updateOlderTitle() {
    QString title;
    if (olderCount_ > 0) {
        if (!library_.filterTitle() && library_.searchText().isEmpty())
            title = tr("Ältere in der Historie · %1").arg(olderCount_);
        else
            title = tr("%1 ältere Treffer in der Historie").arg(olderCount_);
    }
    olderTitle_ = title;
}

QString SidebarView::meetingsTitle() const {
    if (library_.filterTitle() || isSearching()) return tr("Meetings");
    return tr("Meetings · letzte %1 Tage").arg(30);
}

// A filter takes precedence: with a filter and a search both active the answer is "filter".
QString SidebarView::meetingsTrailing() const {
    if (library_.filterTitle()) return QStringLiteral("filter");
    if (isSearching()) return {};
    return QStringLiteral("all");
}

bool SidebarView::historyOpen() const {
    const auto& selection = library_.selection();
    return selection && selection->page == LibraryModel::Page::history;
}

// Missing results are not the same as empty ones: without an answer there is nothing to report,
// and only an answer with no entries counts as no hits.
bool SidebarView::noHits() const {
    return library_.searchResults() && library_.searchResults()->isEmpty();
}

// ---- search results ----

void SidebarView::prepareSearch() {
    library_.prepareSearches();
    // Folding every contact's texts would otherwise hold up the first keystroke (≈ 20 ms for
    // 5 000 contacts).
    const QList<storage::PersonListItem> people = library_.people();
    // The flag keeps a second fold from starting while one is under way, and a list that is
    // already folded needs none.
    if (foldingPeople_ || peopleMatcher_.isFoldedFor(people)) return;
    foldingPeople_ = true;
    QPointer<SidebarView> self(this);
    // The job works on its own copy of the list and only passes `self` along, because the view may
    // be destroyed while the pool thread is folding.
    QThreadPool::globalInstance()->start([self, people] {
        auto folded = std::make_shared<sidebarrules::PeopleMatcher::Folded>(sidebarrules::PeopleMatcher::fold(people));
        // Addressed to the application object instead of the view, so that `self` is first tested
        // on the application's thread and not on the pool's.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, folded] {
                if (!self) return;
                // Cleared even when the result is dropped below, so that the next prepareSearch
                // can fold the newer list.
                self->foldingPeople_ = false;
                // Only while the list is the one folded; a search meanwhile folded it itself.
                const QList<storage::PersonListItem>& now = self->library_.people();
                if (!self->peopleMatcher_.isFoldedFor(now) && folded->people.isSharedWith(now) &&
                    folded->people.size() == now.size())
                    self->peopleMatcher_.adopt(std::move(*folded));
            },
            Qt::QueuedConnection);
    });
}

// Runs for a changed structure or changed people as well as for a new text, so the hits follow the
// library during a search. An empty query empties people_ and scopes_.
void SidebarView::rebuildSearch() {
    const QString query = rules::query(library_.searchText());
    QList<SidebarRowData> people;
    const auto matching = peopleMatcher_.matching(library_.people(), query, 5);
    for (qsizetype i = 0; i < matching.size() && i < 5; ++i) {
        SidebarRowData row;
        row.kind = QStringLiteral("person");
        row.id = idText(matching[i].contact.id);
        row.title = matching[i].contact.name;
        row.symbol = QStringLiteral("person");
        people << row;
    }
    people_.setRows(std::move(people));
    QList<SidebarRowData> scopes;
    for (const auto& hit : rules::matchingScopes(library_.structure(), query)) {
        SidebarRowData row;
        row.kind = QStringLiteral("scope");
        row.id = idText(hit.id);
        row.title = hit.title;
        row.symbol = hit.isArea ? QStringLiteral("square.stack") : QStringLiteral("folder");
        row.help = hit.isArea ? QStringLiteral("area") : QStringLiteral("project");
        scopes << row;
    }
    scopes_.setRows(std::move(scopes));
    const bool searching = !query.isEmpty();
    if (searching != searchingBefore_) {
        // Set before rebuildList, which reads it. Going from no text to "a" rebuilds the list and
        // sends the signal; going from "a" to "ab" does neither.
        searchingBefore_ = searching;
        rebuildList();
        emit searchingChanged();
    }
}

void SidebarView::rebuildTaskHits() {
    const auto& results = library_.taskResults();
    QList<SidebarRowData> rows;
    const QLocale locale;
    for (qsizetype i = 0; i < results.size() && i < 5; ++i) {
        const auto& item = results[i];
        SidebarRowData row;
        row.kind = QStringLiteral("task");
        // This is the meeting's id, the kind openTaskMeeting takes, and not the task's. Two tasks
        // of one meeting therefore give rows with the same id.
        row.id = idText(item.meeting->id);
        row.title = item.task->text;
        row.symbol = item.task->done ? QStringLiteral("checkmark.circle") : QStringLiteral("circle");
        row.trailing = MeetingFormat::day(item.meeting->startedAt, locale);
        row.muted = item.task->done;
        rows << row;
    }
    // With 8 results there are 5 task rows and one more reading "Alle 8 in Aufgaben"; with exactly
    // 5 the extra row is left out.
    if (results.size() > 5) {
        SidebarRowData more;
        more.kind = QStringLiteral("moreTasks");
        more.title = tr("Alle %1 in Aufgaben").arg(results.size());
        more.symbol = QStringLiteral("ellipsis");
        more.muted = true;
        rows << more;
    }
    tasks_.setRows(std::move(rows));
}

void SidebarView::openPerson(const QString& contactId) {
    const QUuid id(contactId);
    if (id.isNull()) return;
    // The person is set before the page is selected, so the choice is already in place when the
    // page opens.
    library_.setSelectedPerson(id);
    library_.select(QStringLiteral("people"));
}

void SidebarView::openTaskMeeting(const QString& meetingId) {
    library_.select(QStringLiteral("meeting"), meetingId);
}

// The id is checked before the search is cleared, so one that does not parse leaves the search as
// it was.
void SidebarView::openScopeHit(const QString& id, bool isArea) {
    const QUuid uuid(id);
    if (uuid.isNull()) return;
    library_.setSearchText(QString());
    library_.openHistory(Filter{isArea ? Filter::Kind::area : Filter::Kind::project, uuid});
}

} // namespace app
