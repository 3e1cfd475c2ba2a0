#include "App/Sources/MainWindow/LibraryModel.h"

#include "App/Sources/MainWindow/TaskSearch.h"
#include "App/Sources/Startup/AfterFirstScreen.h"

#include "Storage/Reports/LocaleDates.h"
#include "Support/LocalZone.h"
#include "Support/TextFolding.h"
#include "Support/Error.h"

#include <QCalendar>
#include <QCoreApplication>
#include <QLocale>
#include <QPointer>
#include <QThreadPool>
#include <QUrlQuery>
#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

namespace app {

namespace {

using support::describe;

QString trimBlanks(const QString& text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (start < end && blank(text[start]))
        ++start;
    while (end > start && blank(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

std::optional<QUuid> lastSegmentUuid(const QUrl& url) {
    const QStringList segments = url.path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (segments.isEmpty()) return std::nullopt;
    const QString& text = segments.last();
    // The canonical hyphenated form only, in either case.
    if (text.size() != 36) return std::nullopt;
    const QUuid id = QUuid::fromString(text);
    if (id.isNull() && text != QLatin1String("00000000-0000-0000-0000-000000000000")) return std::nullopt;
    return id;
}

std::optional<qint64> decimal(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("^[+-]?[0-9]+$"));
    if (!pattern.match(text).hasMatch()) return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok) return std::nullopt;
    return value;
}

} // namespace

LibraryModel::LibraryModel(std::shared_ptr<storage::AppDatabase> database, support::Clock& clock,
                           QObject* parent, Reads reads)
    : QObject(parent), database_(std::move(database)), clock_(clock),
      taskSearch_(std::make_shared<TaskSearch>(database_)), reads_(reads) {
    QPointer<LibraryModel> self(this);
    const auto scheduler = [this] {
        return reads_ == Reads::inBackground ? sql::Scheduler::background(this) : sql::Scheduler::on(this);
    };
    if (reads_ == Reads::onModelThread) {
        observeMeetingList();
    } else {
        // The first screen of rows first: at 50 000 meetings the whole list takes many times
        // as long as the window. The whole list is read after them, so it cannot overtake them.
        QThreadPool::globalInstance()->start([self, database = database_, since = recentCutoff(clock_.now())] {
            std::optional<storage::AppDatabase::MeetingListHead> head;
            QString selfName;
            try {
                head = database->meetingListHead(firstRows, since);
                // The sidebar's foot names the user on the first screen already.
                if (const auto contact = database->selfContact()) selfName = contact->name;
            } catch (const support::Error&) {
                // The whole list's read reports what keeps the list from being read.
            }
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, head = std::move(head), selfName] {
                    if (!self) return;
                    if (!self->peopleLoaded_ && self->headSelfName_ != selfName) {
                        self->headSelfName_ = selfName;
                        emit self->selfNameChanged();
                    }
                    if (head && !self->itemsLoaded_) {
                        self->itemsLoaded_ = true;
                        self->itemsComplete_ = head->whole;
                        self->listed_ = head->listed;
                        self->headCutoff_ = head->since;
                        self->listedSinceCutoff_ = head->listedSince;
                        self->items_ = head->items;
                        self->listIndex_.reset();
                        emit self->itemsChanged();
                        emit self->itemsLoadedChanged();
                    }
                    self->observeMeetingList();
                },
                Qt::QueuedConnection);
        });
    }
    structureObservation_ = database_->observeLibraryStructure(
        [self](const storage::LibraryStructure& structure) {
            if (!self || self->structure_ == structure) return;
            self->structure_ = structure;
            emit self->structureChanged();
            emit self->filterChanged();
        },
        scheduler(),
        [self](std::exception_ptr error) {
            if (self) self->setLoadError(describe(error));
        });
    // The people read every meeting: beside the start they would hold up the window's first rows.
    AfterFirstScreen::run(this, [this, self, scheduler] {
        peopleObservation_ = database_->observePeople(
            [self](const QList<storage::PersonListItem>& people) {
                if (!self) return;
                const QString before = self->selfName();
                self->peopleLoaded_ = true;
                if (self->people_ != people) {
                    self->people_ = people;
                    emit self->peopleChanged();
                }
                if (self->selfName() != before) emit self->selfNameChanged();
            },
            scheduler(),
            [self](std::exception_ptr error) {
                if (self) self->setLoadError(describe(error));
            });
    });
}

QString LibraryModel::selfName() const {
    if (!peopleLoaded_) return headSelfName_;
    for (const auto& person : people_)
        if (person.contact.isSelf) return person.contact.name;
    return {};
}

LibraryModel::~LibraryModel() = default;

void LibraryModel::observeMeetingList() {
    QPointer<LibraryModel> self(this);
    observation_ = database_->observeMeetingList(
        reads_ == Reads::inBackground ? sql::Scheduler::background(this) : sql::Scheduler::on(this),
        [self](const QList<storage::MeetingListItem>& items) {
            if (!self) return;
            const bool first = !std::exchange(self->itemsLoaded_, true);
            const bool completed = !std::exchange(self->itemsComplete_, true);
            if (self->items_ != items) {
                self->items_ = items;
                self->listIndex_.reset();
                emit self->itemsChanged();
            } else if (completed && !first) {
                // The first rows were the whole list: its count no longer comes from the head.
                emit self->itemsChanged();
            }
            if (first) emit self->itemsLoadedChanged();
        },
        [self](std::exception_ptr error) {
            if (self) self->setLoadError(describe(error));
        });
}

void LibraryModel::setSelection(const std::optional<Selection>& selection) {
    if (selection_ == selection) return;
    selection_ = selection;
    emit selectionChanged();
}

void LibraryModel::setFilter(const std::optional<Filter>& filter) {
    if (filter_ == filter) return;
    filter_ = filter;
    emit filterChanged();
}

void LibraryModel::setSearchText(const QString& text) {
    if (searchText_ != text) {
        searchText_ = text;
        emit searchTextChanged();
    }
    scheduleSearch();
}

void LibraryModel::setTranscriptFocus(const std::optional<QUuid>& segmentId) {
    if (transcriptFocus_ == segmentId) return;
    transcriptFocus_ = segmentId;
    emit transcriptFocusChanged();
}

void LibraryModel::setSelectedPerson(const std::optional<QUuid>& id) {
    if (selectedPerson_ == id) return;
    selectedPerson_ = id;
    emit selectedPersonChanged();
}

void LibraryModel::setMeetingSelection(const MultiSelection<QUuid>& selection) {
    if (meetingSelection_ == selection) return;
    meetingSelection_ = selection;
    emit meetingSelectionChanged();
}

void LibraryModel::setChatScope(const intelligence::MeetingChat::Scope& scope) {
    if (chatScope_ == scope) return;
    chatScope_ = scope;
    emit chatScopeChanged();
}

void LibraryModel::setHistoryPreset(const std::optional<storage::HistoryQuery>& preset) {
    if (historyPreset_ == preset) return;
    historyPreset_ = preset;
    emit historyChanged();
}

void LibraryModel::setHistoryScope(const std::optional<Filter>& scope) {
    if (historyScope_ == scope) return;
    historyScope_ = scope;
    emit historyChanged();
}

void LibraryModel::clearHistoryScope() {
    if (!historyScope_ && historyPreset_ == storage::HistoryQuery{}) return;
    historyScope_.reset();
    historyPreset_ = storage::HistoryQuery{};
    emit historyChanged();
}

void LibraryModel::clearNewPerson() {
    if (!newPerson_) return;
    newPerson_.reset();
    emit newPersonChanged();
}

void LibraryModel::setDictionaryDraft(const std::optional<DictionaryDraft>& draft) {
    if (draft == dictionaryDraft_) return;
    dictionaryDraft_ = draft;
    emit dictionaryDraftChanged();
}

QString LibraryModel::dictionaryDraftId() const {
    return dictionaryDraft_ ? dictionaryDraft_->id.toString(QUuid::WithoutBraces) : QString();
}

void LibraryModel::correctTermOf(const QString& line) {
    setDictionaryDraft(DictionaryDraft{QUuid::createUuid(), QString(), line});
}

void LibraryModel::dismissDictionaryDraft(const QString& draftId) {
    if (dictionaryDraft_ && dictionaryDraftId() == draftId) setDictionaryDraft(std::nullopt);
}

void LibraryModel::setLoadError(const QString& message) {
    if (loadError_ == message) return;
    loadError_ = message;
    emit loadErrorChanged();
}

// ---- search ----

struct LibraryModel::SearchAnswer {
    quint64 generation = 0;
    QSet<QUuid> found;
    // The hits' places in the list the search was started over.
    std::shared_ptr<const ListIndex> list;
    std::vector<bool> hitAt;
    QList<storage::TaskListItem> tasks;
};

void LibraryModel::scheduleSearch() {
    searchTask_.reset();
    const QString query = trimBlanks(searchText_);
    if (query.isEmpty()) {
        // A search still under way is stale now.
        ++searchGeneration_;
        searchWaiting_.reset();
        if (searchResults_) {
            searchResults_.reset();
            hitsList_.reset();
            hitAt_.clear();
            emit searchResultsChanged();
        }
        if (!taskResults_.isEmpty()) {
            taskResults_.clear();
            emit taskResultsChanged();
        }
        return;
    }
    // A newer assignment cancels the wait; the clock drops the callback with the model.
    searchTask_ = clock_.schedule(searchDelay, this, [this, query] {
        searchTask_.reset();
        runSearch(query);
    });
}

// Not at start: the map costs memory a library that is never searched need not hold.
void LibraryModel::prepareSearches() {
    if (searchesPrepared_) return;
    searchesPrepared_ = true;
    QThreadPool::globalInstance()->start([database = database_] {
        try {
            database->prepareSearches();
        } catch (const support::Error&) {
            // Nothing made ahead: the first search makes it.
        }
    });
    // Beside the map: the task list does not wait for it.
    QThreadPool::globalInstance()->start([tasks = taskSearch_] {
        try {
            tasks->prepare();
        } catch (const support::Error&) {
            // Not read ahead: the first search reads it.
        }
    });
}

void LibraryModel::runSearch(const QString& query) {
    ++searchGeneration_;
    if (searchRunning_) {
        searchWaiting_ = query;
        return;
    }
    startSearch(query);
}

void LibraryModel::startSearch(const QString& query) {
    searchRunning_ = true;
    QPointer<LibraryModel> self(this);
    listIndex();
    QThreadPool::globalInstance()->start(
        [self, database = database_, tasks = taskSearch_, query, generation = searchGeneration_, list = listIndex_] {
            SearchAnswer answer;
            answer.generation = generation;
            try {
                const QList<QUuid> ids = database->searchMeetings(query);
                answer.found = QSet<QUuid>(ids.begin(), ids.end());
                const QHash<QUuid, qsizetype>& positions = list->positions();
                answer.list = list;
                answer.hitAt.assign(list->ids.size(), false);
                for (const QUuid& id : ids)
                    if (const auto at = positions.constFind(id); at != positions.cend()) answer.hitAt[std::size_t(*at)] = true;
            } catch (const support::Error&) {
                // No match: search errors are not shown.
            }
            try {
                answer.tasks = tasks->matching(support::fold(query));
            } catch (const support::Error&) {
                answer.tasks.clear();
            }
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, answer = std::move(answer)] {
                    if (self) self->searchFinished(answer);
                },
                Qt::QueuedConnection);
        });
}

void LibraryModel::searchFinished(const SearchAnswer& answer) {
    searchRunning_ = false;
    if (searchWaiting_) {
        const QString next = *std::exchange(searchWaiting_, std::nullopt);
        startSearch(next);
    }
    if (answer.generation != searchGeneration_) return;
    hitsList_ = answer.list;
    hitAt_ = answer.hitAt;
    if (searchResults_ != answer.found) {
        searchResults_ = answer.found;
        emit searchResultsChanged();
    }
    if (taskResults_ != answer.tasks) {
        taskResults_ = answer.tasks;
        emit taskResultsChanged();
    }
}

bool LibraryModel::matchesScope(const storage::MeetingListItem& item) const {
    if (!filter_) return true;
    switch (filter_->kind) {
    case Filter::Kind::area:
        return item.meeting->areaId == filter_->id;
    case Filter::Kind::project:
        return item.meeting->projectId == filter_->id;
    case Filter::Kind::tag:
        for (const storage::Tag& tag : item.tags)
            if (tag.id == filter_->id) return true;
        return false;
    }
    return false;
}

// ---- derived ----

QList<storage::Contact> LibraryModel::contacts() const {
    QList<storage::Contact> result;
    result.reserve(people_.size());
    for (const auto& person : people_)
        result << person.contact;
    return result;
}

std::optional<QString> LibraryModel::scopeName(const QUuid& id) const {
    for (const auto& node : structure_.areas) {
        if (node.area.id == id) return node.area.name;
        for (const auto& project : node.projects)
            if (project.project.id == id)
                return node.area.name + QStringLiteral(" \u203A ") + project.project.name;
    }
    return std::nullopt;
}

std::optional<QString> LibraryModel::filterTitle() const {
    if (!filter_) return std::nullopt;
    switch (filter_->kind) {
    case Filter::Kind::area:
        for (const auto& node : structure_.areas)
            if (node.area.id == filter_->id) return node.area.name;
        return std::nullopt;
    case Filter::Kind::project:
        return structure_.path(filter_->id);
    case Filter::Kind::tag:
        for (const auto& tag : structure_.tags)
            if (tag.tag.id == filter_->id) return QStringLiteral("#") + tag.tag.name;
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<QUuid> LibraryModel::shownMeetingId() const {
    if (!selection_) return std::nullopt;
    if (selection_->page == Page::meeting) return selection_->meeting;
    if (selection_->page != Page::current) return std::nullopt;
    for (const auto& item : items_)
        if (item.meeting->status == storage::Meeting::Status::recording) return item.meeting->id;
    return std::nullopt;
}

bool LibraryModel::showsRecordingPage(const std::optional<QUuid>& currentMeetingID) const {
    if (!selection_ || selection_->page == Page::current) return true;
    if (selection_->page == Page::meeting)
        return currentMeetingID && *currentMeetingID == selection_->meeting;
    return false;
}

// ---- sections ----

QDateTime LibraryModel::recentCutoff(const QDateTime& now) {
    const QDateTime local = now.toLocalTime();
    const QDate day = local.date().addDays(-30);
    if (!day.isValid()) return now;
    // As UTC: the library's times are UTC, and comparing them with a local time looks up the
    // time zone for every meeting.
    return day.startOfDay().toUTC();
}

QDateTime LibraryModel::recentEnd(const QDateTime& now) {
    const QDate day = now.toLocalTime().date().addDays(1);
    if (!day.isValid()) return now;
    return day.startOfDay().toUTC();
}

namespace {

// A day after today as the meeting lists write it, with the year when it is not this one's:
// "Di., 29.12.", "Mo., 4.1.2027". Its own heading, so no later day joins "Diese Woche" or a month.
// Kept by day: ICU's formatter is made anew for each text, and the list is made on every change.
QString laterDayTitle(const QDateTime& start, const QDate& day, bool thisYear, const QLocale& locale) {
    static QHash<QString, QString> made;
    const QString key = locale.name() + QLatin1Char(thisYear ? ' ' : 'y') + day.toString(Qt::ISODate);
    if (const auto found = made.constFind(key); found != made.constEnd()) return *found;
    if (made.size() > 256) made.clear();
    return made[key] = storage::LocaleDates::withSkeleton(
               start, thisYear ? QStringLiteral("EEEdMM") : QStringLiteral("EEEdMMy"), locale);
}

} // namespace

QList<LibraryModel::Section> LibraryModel::sections(const std::optional<QUuid>& excluding,
                                                    const QDateTime& now, int* older) const {
    const QDateTime cutoff = recentCutoff(now);
    // Meetings dated after today (imports, a clock that was wrong) stand first in the list; only
    // the laterLimit nearest of them are listed, so that thousands of them cannot put today's
    // meetings out of reach. The history lists the rest.
    const QDateTime end = recentEnd(now);
    // "Today" is the day of `now`, the caller's clock, not the machine's.
    const support::LocalZone zone;
    const QDate nowDay = zone.local(now).date();
    const QDate today = nowDay;
    const QDate yesterday = today.addDays(-1);
    // The calendar week of `now`, starting on the region's first weekday.
    const QLocale locale;
    const int back = (nowDay.dayOfWeek() - int(locale.firstDayOfWeek()) + 7) % 7;
    const QDate weekStart = nowDay.addDays(-back);
    const QDate weekEnd = weekStart.addDays(7);

    const qint64 cutoffMs = cutoff.toMSecsSinceEpoch(), endMs = end.toMSecsSinceEpoch();
    const ListIndex& list = listIndex();
    // By place when the answer was found for this very list, else by id.
    const bool placed = searchResults_ && hitsList_ == listIndex_;
    const auto matches = [&](qsizetype i) {
        if (searchResults_ && !(placed ? bool(hitAt_[std::size_t(i)]) : searchResults_->contains(list.ids[i])))
            return false;
        return matchesScope(items_[i]);
    };
    if (older) *older = 0;
    // The later meetings that match, counted from the one nearest to today back to the laterLimit-th.
    qsizetype later = 0;
    while (later < items_.size() && list.startedMs[later] >= endMs)
        ++later;
    qsizetype first = later;
    for (int kept = 0; first > 0 && kept < laterLimit; --first)
        if (!(excluding && list.ids[first - 1] == *excluding) && matches(first - 1)) ++kept;
    QList<Section> result;
    QHash<QString, qsizetype> index;
    // While only the first rows are in, the older ones' count without filter or search comes from
    // the counts read with them; on another day than theirs, from the meetings not older than the
    // cutoff among the rows (all of them once the rows reach an older meeting).
    qsizetype notOlder = 0;
    for (qsizetype i = 0; i < first; ++i)
        if (list.startedMs[i] >= cutoffMs) ++notOlder;
    for (qsizetype i = first; i < items_.size(); ++i) {
        // The date first: only the recent meetings need the search's and the filter's look-up.
        // A date that is not valid comes before every other, as in QDateTime's own order.
        const qint64 at = list.startedMs[i];
        if (at < cutoffMs) {
            if (older && matches(i)) ++*older;
            continue;
        }
        ++notOlder;
        // Out of the list's order (not sorted by the start), the later meetings of the run above only.
        if (at >= endMs && i >= later) continue;
        const storage::MeetingListItem& item = items_[i];
        if (excluding && list.ids[i] == *excluding) continue;
        if (!matches(i)) continue;
        const QDate day = zone.local(item.meeting->startedAt).date();
        QString title;
        if (at >= endMs)
            title = laterDayTitle(item.meeting->startedAt, day, day.year() == today.year(), locale);
        else if (day == today)
            title = tr("Heute");
        else if (day == yesterday)
            title = tr("Gestern");
        else if (day >= weekStart && day < weekEnd)
            title = tr("Diese Woche");
        else
            title = locale.standaloneMonthName(day.month(), QLocale::LongFormat) + QLatin1Char(' ') +
                    QString::number(day.year());
        auto found = index.find(title);
        if (found == index.end()) {
            found = index.insert(title, result.size());
            result.append(Section{title, {}});
        }
        result[*found].items << item;
    }
    if (older && !itemsComplete_ && !filter_ && !searchResults_)
        *older = int(std::max<qint64>(0, listed_ - (cutoff == headCutoff_ ? listedSinceCutoff_ : notOlder)));
    return result;
}

const LibraryModel::ListIndex& LibraryModel::listIndex() const {
    if (listIndex_) return *listIndex_;
    auto list = std::make_shared<ListIndex>();
    list->startedMs.reserve(items_.size());
    list->ids.reserve(items_.size());
    for (const auto& item : items_) {
        const QDateTime& started = item.meeting->startedAt;
        list->startedMs.push_back(started.isValid() ? started.toMSecsSinceEpoch()
                                                    : std::numeric_limits<qint64>::min());
        list->ids.push_back(item.meeting->id);
    }
    listIndex_ = std::move(list);
    return *listIndex_;
}

const QHash<QUuid, qsizetype>& LibraryModel::ListIndex::positions() const {
    std::call_once(positioned, [this] {
        positions_.reserve(qsizetype(ids.size()));
        for (std::size_t i = 0; i < ids.size(); ++i)
            positions_.insert(ids[i], qsizetype(i));
    });
    return positions_;
}

int LibraryModel::olderCount(const QDateTime& now) const {
    // One rule of what is older, the sections' own.
    int count = 0;
    sections(std::nullopt, now, &count);
    return count;
}

// ---- history ----

void LibraryModel::openHistory() {
    storage::HistoryQuery query;
    query.search = searchText_;
    if (filter_) {
        switch (filter_->kind) {
        case Filter::Kind::area:
            query.areaId = filter_->id;
            break;
        case Filter::Kind::project:
            query.projectId = filter_->id;
            break;
        case Filter::Kind::tag:
            query.tagId = filter_->id;
            break;
        }
    }
    historyPreset_ = query;
    emit historyChanged();
    setSelection(Selection{Page::history, {}});
}

void LibraryModel::openHistory(const Filter& filter) {
    storage::HistoryQuery query;
    switch (filter.kind) {
    case Filter::Kind::area:
        query.areaId = filter.id;
        break;
    case Filter::Kind::project:
        query.projectId = filter.id;
        break;
    case Filter::Kind::tag:
        query.tagId = filter.id;
        break;
    }
    setFilter(std::nullopt);
    historyScope_ = filter;
    historyPreset_ = query;
    emit historyChanged();
    setSelection(Selection{Page::history, {}});
}

// ---- links ----

bool LibraryModel::open(const QUrl& url) {
    if (url.scheme() != QLatin1String("veskara")) return false;
    const QString host = url.host(QUrl::FullyEncoded);
    if (host == QLatin1String("new-person")) {
        QString name;
        const QUrlQuery query(url);
        for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded))
            if (key == QLatin1String("name")) {
                name = value;
                break;
            }
        newPerson_ = NewPerson{QUuid::createUuid(), name};
        emit newPersonChanged();
        return true;
    }
    if (host == QLatin1String("person")) {
        const auto id = lastSegmentUuid(url);
        if (!id) return false;
        if (selectedPerson_ != id) {
            selectedPerson_ = id;
            emit selectedPersonChanged();
        }
        setSelection(Selection{Page::people, {}});
        return true;
    }
    if (host != QLatin1String("meeting")) return false;
    const auto id = lastSegmentUuid(url);
    if (!id) return false;
    setSelection(Selection{Page::meeting, *id});
    std::optional<qint64> t;
    for (const auto& [key, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded))
        if (key == QLatin1String("t")) {
            t = decimal(value);
            break;
        }
    if (!t) return true;
    std::optional<storage::MeetingDocument> document;
    try {
        document = database_->meetingDocument(*id);
    } catch (const support::Error&) {
        return true;
    }
    if (!document || document->lines.isEmpty()) return true;
    // Distances in 128 bits: no overflow for any t.
    std::optional<QUuid> nearest;
    __int128 best = 0;
    for (const auto& line : document->lines) {
        __int128 distance = __int128(line.segment.startMs) - __int128(*t);
        if (distance < 0) distance = -distance;
        if (!nearest || distance < best) {
            nearest = line.segment.id;
            best = distance;
        }
    }
    setTranscriptFocus(nearest);
    return true;
}

// ---- for views ----

QString LibraryModel::pageName() const {
    switch (selection_.value_or(Selection{}).page) {
    case Page::meeting:
        return QStringLiteral("meeting");
    case Page::current:
        return QStringLiteral("current");
    case Page::people:
        return QStringLiteral("people");
    case Page::tasks:
        return QStringLiteral("tasks");
    case Page::chat:
        return QStringLiteral("chat");
    case Page::trash:
        return QStringLiteral("trash");
    case Page::history:
        return QStringLiteral("history");
    }
    return {};
}

QString LibraryModel::selectedMeetingText() const {
    if (!selection_ || selection_->page != Page::meeting) return {};
    return selection_->meeting.toString(QUuid::WithoutBraces);
}

void LibraryModel::select(const QString& page, const QString& meetingId) {
    static const QHash<QString, Page> pages = {
        {QStringLiteral("meeting"), Page::meeting}, {QStringLiteral("current"), Page::current},
        {QStringLiteral("people"), Page::people},   {QStringLiteral("tasks"), Page::tasks},
        {QStringLiteral("chat"), Page::chat},       {QStringLiteral("trash"), Page::trash},
        {QStringLiteral("history"), Page::history}};
    const auto found = pages.find(page);
    if (found == pages.end()) return;
    if (*found == Page::meeting) {
        const QUuid id = QUuid::fromString(meetingId);
        if (id.isNull()) return;
        setSelection(Selection{Page::meeting, id});
    } else {
        setSelection(Selection{*found, {}});
    }
}

} // namespace app
