/*
 * Holds the state of the history page: filters, period, search and the meetings loaded so far. A
 * change of filter updates query_ and calls reload(), which starts a new generation and requests
 * the first page; loadMore() asks for the next one. Reads without a search run at once, while
 * searches go to the thread pool one at a time. Both end in land(), which drops answers of older
 * generations, fills the row model and then emits listChanged. Members are touched on the main
 * thread only; the pool works on copies of the read.
 */
#include "App/Sources/History/HistoryState.h"

#include "App/Sources/History/HistoryServices.h"
#include "App/Sources/LibraryViews/MeetingFormat.h"
#include "Support/Error.h"
#include "Support/TextTrimming.h"

#include <QCalendar>
#include <QCoreApplication>
#include <QThreadPool>
#include <QTimeZone>
#include <algorithm>

namespace app {

namespace {

constexpr qint64 historyPageSize = 100;

// The library takes a single scope, so the narrowest place wins: project, then area, then tag.
// With project and area both set, the project is used.
std::optional<LibraryModel::Filter> scopeOf(const storage::HistoryQuery& query) {
    using Kind = LibraryModel::Filter::Kind;
    if (query.projectId) return LibraryModel::Filter{Kind::project, *query.projectId};
    if (query.areaId) return LibraryModel::Filter{Kind::area, *query.areaId};
    if (query.tagId) return LibraryModel::Filter{Kind::tag, *query.tagId};
    return std::nullopt;
}

QString idText(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces);
}

QVariantMap entry(const QString& kind, const QString& title, const QString& id = {}) {
    return {{QStringLiteral("kind"), kind}, {QStringLiteral("title"), title}, {QStringLiteral("id"), id}};
}

} // namespace

HistoryState::HistoryState(QObject* parent)
    : HistoryState(HistoryServices::installed().library, *HistoryServices::installed().clock, parent) {}

HistoryState::HistoryState(LibraryModel& library, support::Clock& clock, QObject* parent)
    : HistoryState(&library, clock, parent) {}

HistoryState::HistoryState(LibraryModel* library, support::Clock& clock, QObject* parent)
    : QObject(parent), library_(library), clock_(clock) {
    // Read once, so that both ends of the custom range derive from the same instant.
    const QDateTime now = clock_.now();
    customFrom_ = HistoryRules::defaultCustomFrom(now);
    customTo_ = now;
    // Without a library nothing is connected, and show() and reload() return at once.
    if (library_) followLibrary();
}

void HistoryState::followLibrary() {
    connect(library_.data(), &LibraryModel::historyChanged, this, [this] {
        // applyPreset() clears the preset, so a historyChanged raised by that step finds none and
        // ends here instead of looping.
        if (!shown_ || !library_->historyPreset()) return;
        applyPreset();
        reload();
    });
    connect(library_.data(), &LibraryModel::searchTextChanged, this, [this] {
        // Text set by applyPreset() or resetFilters() is skipped, because they take over the
        // search themselves and a reload here would be one too many.
        if (!shown_ || applyingPreset_) return;
        setSearch(library_->searchText());
    });
    connect(library_.data(), &LibraryModel::itemsChanged, this, [this] {
        if (shown_) reload();
    });
    connect(library_.data(), &LibraryModel::structureChanged, this, &HistoryState::filterChanged);
}

// ---- the page's operations ----

void HistoryState::show() {
    if (!library_) return;
    // Taken first, because applyPreset() leaves everything as it is when there is no preset.
    search_ = library_->searchText();
    query_.search = search_;
    applyPreset();
    readMonths();
    // Set only after the preset is applied: on the first show, the library's signals during the
    // steps above start no reload, and the one below covers them all.
    shown_ = true;
    emit filterChanged();
    emit periodChanged();
    reload();
}

void HistoryState::applyPreset() {
    if (!library_ || !library_->historyPreset()) return;
    const storage::HistoryQuery preset = *library_->historyPreset();
    // The preset replaces the whole query, including filters chosen before. Its search goes to the
    // library only when not empty; otherwise the library's current text stays in force.
    query_ = preset;
    if (!preset.search.isEmpty()) {
        applyingPreset_ = true;
        library_->setSearchText(preset.search);
        applyingPreset_ = false;
    }
    // Read back from the library in either case, so that search_, query_.search and the library's
    // text agree.
    search_ = library_->searchText();
    query_.search = search_;
    // A preset is used once; left in place, it would override the user's filters at the next
    // show().
    library_->setHistoryPreset(std::nullopt);
    library_->setHistoryScope(scopeOf(query_));
    emit filterChanged();
}

// Limits that depend on "today" are worked out here and stored in query_. Further pages reuse
// them, so their offsets count within the same result even if midnight passes in between.
void HistoryState::applyPeriod() {
    const auto bounds = HistoryRules::bounds(period_, customFrom_, customTo_, clock_.now());
    query_.from = bounds.from;
    query_.to = bounds.to;
}

void HistoryState::reload() {
    if (!library_) return;
    // Makes every answer still under way stale; land() compares against this number.
    ++generation_;
    waiting_.reset();
    // Must be cleared here: a stale further page leaves land() before it could do so, and
    // loadMore() would stay blocked.
    morePending_ = false;
    request(Read{generation_, query_, 0});
}

void HistoryState::loadMore() {
    // A further page only follows the first page of the same query.
    if (exhausted_ || !library_ || firstPending_ || morePending_) return;
    // The number of meetings loaded is the offset of the next page: 100 after a full first page.
    request(Read{generation_, query_, qint64(items_.size())});
}

// Uses nothing but its arguments, so it may run on the main thread or in the pool. The answer
// carries its read along, which lets land() judge where it belongs. Exceptions become texts in the
// answer and do not leave this function.
HistoryState::Answer HistoryState::perform(storage::AppDatabase& database, const Read& read) {
    Answer answer{read, 0, {}, {}, {}};
    // Only the first page counts the total; for later pages it stays 0 and land() ignores it.
    if (read.offset == 0) {
        try {
            answer.total = database.historyCount(read.query);
        } catch (const std::exception&) {
            answer.failure = support::describe(std::current_exception());
        }
    }
    try {
        answer.page = database.history(read.query, historyPageSize, read.offset);
    } catch (const std::exception&) {
        // The failure of the count came first and is kept.
        if (answer.failure.isEmpty()) answer.failure = support::describe(std::current_exception());
    }
    // Only the page's meetings get their snippets: a common word matches thousands of meetings,
    // and a snippet for each would cost far more than the page itself.
    const QString trimmed = support::trimmedBlanks(read.query.search);
    // The search is trimmed as in request(), so a text of blanks alone counts as no search in both
    // places.
    if (!trimmed.isEmpty() && !answer.page.isEmpty()) {
        QList<QUuid> ids;
        ids.reserve(answer.page.size());
        for (const auto& item : answer.page)
            ids.append(item.meeting->id);
        try {
            answer.snippets = database.searchSnippets(trimmed, ids);
        } catch (const std::exception&) {
            // A row without its snippet still shows the meeting.
        }
    }
    return answer;
}

void HistoryState::request(const Read& read) {
    if (read.offset == 0)
        firstPending_ = true;
    else
        morePending_ = true;
    if (support::trimmedBlanks(read.query.search).isEmpty()) {
        // A read without a search is quick: at once, and any search still under way is stale.
        land(perform(*library_->database(), read));
        return;
    }
    // One search runs at a time and only the newest waits. For "a", "ab", "abc" typed quickly, "a"
    // runs, "ab" waits and is replaced by "abc", so "ab" is never read.
    if (running_) {
        waiting_ = read;
        return;
    }
    start(read);
}

// Also called by finished() while running_ is still true; loadingChanged is then not emitted, and
// the loading state lasts without a break from one search to the next.
void HistoryState::start(const Read& read) {
    const bool was = running_;
    running_ = true;
    if (!was) emit loadingChanged();
    // The page may be destroyed while the search runs. The pool only passes this pointer on; it is
    // tested on the main thread, where the queued call to the application object arrives.
    QPointer<HistoryState> self(this);
    QThreadPool::globalInstance()->start([self, database = library_->database(), read] {
        Answer answer = perform(*database, read);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, answer = std::move(answer)] {
                if (self) self->finished(answer);
            },
            Qt::QueuedConnection);
    });
}

void HistoryState::finished(const Answer& answer) {
    // The waiting read starts before the answer lands. If a reload() queued it, the answer at hand
    // belongs to an older generation and land() drops it.
    if (waiting_) {
        const Read next = *waiting_;
        waiting_.reset();
        start(next);
    } else {
        running_ = false;
        emit loadingChanged();
    }
    land(answer);
}

void HistoryState::land(const Answer& answer) {
    if (answer.read.generation != generation_) return;
    // A first page replaces everything, its failure text included, so a successful reload clears
    // an earlier failure.
    if (answer.read.offset == 0) {
        firstPending_ = false;
        failure_ = answer.failure;
        total_ = answer.total;
        items_ = answer.page;
        snippets_ = answer.snippets;
        exhausted_ = items_.size() >= total_;
        model_.set(items_, snippets_);
    } else {
        morePending_ = false;
        // The page must join exactly at the end of the loaded items, or meetings would be doubled
        // or left out.
        if (answer.read.offset != items_.size()) return;
        if (!answer.failure.isEmpty()) failure_ = answer.failure;
        items_.append(answer.page);
        // With 250 meetings, pages of 100, 100 and 50 reach the total. An empty page also ends the
        // paging, whatever the total says, so loadMore() does not repeat the same read.
        exhausted_ = answer.page.isEmpty() || items_.size() >= total_;
        for (auto it = answer.snippets.cbegin(); it != answer.snippets.cend(); ++it)
            snippets_.insert(it.key(), it.value());
        model_.set(items_, snippets_, true);
    }
    emit listChanged();
}

void HistoryState::openMeeting(const QString& meetingId) {
    const QUuid id(meetingId);
    // A text that is not a valid UUID parses to a null id and is ignored.
    if (id.isNull() || !library_) return;
    library_->setSelection(LibraryModel::Selection{LibraryModel::Page::meeting, id});
}

// ---- the filter bar ----

void HistoryState::choosePeriod(const QString& kind, int year, int month) {
    // A kind not named below leaves the default, "all". The custom range is not chosen here but
    // through chooseRange().
    HistoryPeriod period;
    if (kind == QLatin1String("last30"))
        period.kind = HistoryPeriod::Kind::last30;
    else if (kind == QLatin1String("last90"))
        period.kind = HistoryPeriod::Kind::last90;
    else if (kind == QLatin1String("year"))
        period = HistoryPeriod::ofYear(year);
    else if (kind == QLatin1String("month"))
        period = HistoryPeriod::ofMonth(year, month);
    setPeriod(period);
}

void HistoryState::chooseRange() {
    setPeriod({HistoryPeriod::Kind::custom, 0, 0});
    setPickingRange(true);
}

// Takes both ends together, so a new range costs one reload; setCustomFrom() and setCustomTo()
// would each start their own.
void HistoryState::pickRange(const QDateTime& from, const QDateTime& to) {
    const bool changed = from != customFrom_ || to != customTo_;
    customFrom_ = from;
    customTo_ = to;
    setPickingRange(false);
    if (!changed) return;
    emit periodChanged();
    // The dates are remembered in any case, but affect the query only while the custom period is
    // chosen.
    if (period_.kind != HistoryPeriod::Kind::custom) return;
    applyPeriod();
    reload();
}

void HistoryState::choosePlace(const QString& kind, const QString& id) {
    storage::HistoryQuery query = query_;
    // Area and project exclude each other here: both are cleared, then at most one is set. Any
    // other kind, such as "all", leaves the place open.
    query.areaId.reset();
    query.projectId.reset();
    if (kind == QLatin1String("area")) query.areaId = QUuid(id);
    if (kind == QLatin1String("project")) query.projectId = QUuid(id);
    setQuery(query);
    reload();
}

void HistoryState::chooseTag(const QString& id) {
    storage::HistoryQuery query = query_;
    query.tagId = id.isEmpty() ? std::nullopt : std::optional<QUuid>(QUuid(id));
    setQuery(query);
    reload();
}

void HistoryState::chooseSpeakers(const QString& choice) {
    storage::HistoryQuery query = query_;
    // Three states: true, false, and unset for any other text, which means no filter.
    query.speakersAssigned = choice == QLatin1String("assigned")     ? std::optional<bool>(true)
                             : choice == QLatin1String("unassigned") ? std::optional<bool>(false)
                                                                     : std::nullopt;
    setQuery(query);
    reload();
}

void HistoryState::resetFilters() {
    if (!library_) return;
    // One reload for the cleared search, period and query together.
    applyingPreset_ = true;
    library_->setSearchText(QString());
    applyingPreset_ = false;
    search_ = library_->searchText();
    const bool periodChanges = period_.kind != HistoryPeriod::Kind::all;
    period_ = HistoryPeriod{};
    // An empty query has no date limits, which is just what the period "all" gives, so
    // applyPeriod() is not needed.
    setQuery(storage::HistoryQuery{});
    if (periodChanges) emit periodChanged();
    reload();
}

QVariantList HistoryState::monthEntries(int year) const {
    QVariantList out;
    for (const auto& month : months_) {
        if (month.year != year) continue;
        out.append(QVariantMap{{QStringLiteral("title"), HistoryRules::monthName(int(month.month)) +
                                                             QStringLiteral(" \u00B7 ") + QString::number(month.count)},
                               {QStringLiteral("month"), int(month.month)}});
    }
    return out;
}

// ---- state ----

void HistoryState::setPeriod(const HistoryPeriod& period) {
    if (period_ == period) return;
    period_ = period;
    emit periodChanged();
    emit filterChanged();
    applyPeriod();
    reload();
}

// Passes the scope on to the library and announces the change, but does not read; the callers
// reload() afterwards, which lets them combine several changes.
void HistoryState::setQuery(const storage::HistoryQuery& query) {
    if (query_ == query) return;
    query_ = query;
    if (library_) library_->setHistoryScope(scopeOf(query_));
    emit filterChanged();
}

void HistoryState::setCustomFrom(const QDateTime& from) {
    if (customFrom_ == from) return;
    customFrom_ = from;
    emit periodChanged();
    if (period_.kind != HistoryPeriod::Kind::custom) return;
    applyPeriod();
    reload();
}

void HistoryState::setCustomTo(const QDateTime& to) {
    if (customTo_ == to) return;
    customTo_ = to;
    emit periodChanged();
    if (period_.kind != HistoryPeriod::Kind::custom) return;
    applyPeriod();
    reload();
}

void HistoryState::setPickingRange(bool picking) {
    if (pickingRange_ == picking) return;
    pickingRange_ = picking;
    emit pickingRangeChanged();
}

void HistoryState::setSearch(const QString& search) {
    if (search_ == search) return;
    search_ = search;
    storage::HistoryQuery query = query_;
    query.search = search_;
    setQuery(query);
    emit filterChanged();
    reload();
}

// Needs library_, which show() has checked. Months are counted in the system time zone, like the
// limits in bounds(). If the read fails, the list is empty and the page still opens.
void HistoryState::readMonths() {
    try {
        months_ = library_->database()->historyMonths(QCalendar(), QTimeZone::systemTimeZone());
    } catch (const std::exception&) {
        months_.clear();
    }
    emit monthsChanged();
}

bool HistoryState::isFiltered() const {
    return HistoryRules::isFiltered(period_, query_, search_);
}

// ---- texts ----

QString HistoryState::periodKind() const {
    switch (period_.kind) {
    case HistoryPeriod::Kind::all:
        return QStringLiteral("all");
    case HistoryPeriod::Kind::last30:
        return QStringLiteral("last30");
    case HistoryPeriod::Kind::last90:
        return QStringLiteral("last90");
    case HistoryPeriod::Kind::year:
        return QStringLiteral("year");
    case HistoryPeriod::Kind::month:
        return QStringLiteral("month");
    case HistoryPeriod::Kind::custom:
        return QStringLiteral("custom");
    }
    return {};
}

QString HistoryState::scopeId() const {
    // Project before area, the same precedence as in scopeOf().
    if (query_.projectId) return idText(*query_.projectId);
    if (query_.areaId) return idText(*query_.areaId);
    return {};
}

QString HistoryState::placeTitle() const {
    if (!library_) return QStringLiteral("Alle Bereiche");
    return library_->structure().path(query_.projectId, query_.areaId).value_or(QStringLiteral("Alle Bereiche"));
}

QString HistoryState::tagTitle() const {
    if (library_ && query_.tagId)
        for (const auto& tag : library_->structure().tags)
            if (tag.tag.id == *query_.tagId) return QLatin1Char('#') + tag.tag.name;
    return QStringLiteral("Alle Tags");
}

QString HistoryState::speakerTitle() const {
    if (!query_.speakersAssigned) return QStringLiteral("Alle Sprecher");
    return *query_.speakersAssigned ? QStringLiteral("Sprecher zugeordnet") : QStringLiteral("Sprecher nicht zugeordnet");
}

QString HistoryState::rangeText() const {
    return MeetingFormat::day(customFrom_) + QStringLiteral(" \u2013 ") + MeetingFormat::day(customTo_);
}

QVariantList HistoryState::years() const {
    QList<qint64> years;
    for (const auto& month : months_)
        if (!years.contains(month.year)) years.append(month.year);
    // Newest year first: 2023, 2025, 2024 becomes 2025, 2024, 2023.
    std::sort(years.begin(), years.end(), std::greater<>());
    QVariantList out;
    for (const qint64 year : years)
        out.append(int(year));
    return out;
}

// Flattens the tree of areas and projects into one list. The kinds "area" and "project" and their
// ids are what choosePlace() takes; a header has no id and only names the area whose entries
// follow.
QVariantList HistoryState::placeEntries() const {
    QVariantList out{entry(QStringLiteral("all"), QStringLiteral("Alle Bereiche"))};
    if (!library_) return out;
    for (const auto& area : library_->structure().areas) {
        out.append(entry(QStringLiteral("header"), area.area.name));
        out.append(entry(QStringLiteral("area"), QStringLiteral("Ganzer Bereich"), idText(area.area.id)));
        for (const auto& project : area.projects)
            out.append(entry(QStringLiteral("project"), project.project.name, idText(project.project.id)));
    }
    return out;
}

QVariantList HistoryState::tagEntries() const {
    QVariantList out;
    if (!library_) return out;
    for (const auto& tag : library_->structure().tags)
        out.append(QVariantMap{{QStringLiteral("id"), idText(tag.tag.id)},
                               {QStringLiteral("name"), tag.tag.name},
                               {QStringLiteral("colorIndex"), int(tag.tag.colorIndex)}});
    return out;
}

} // namespace app
