#include "App/Sources/History/HistoryState.h"

#include "App/Sources/History/HistoryServices.h"
#include "App/Sources/LibraryViews/MeetingFormat.h"
#include "Support/Error.h"
#include "Support/TextTrimming.h"

#include <QCalendar>
#include <QTimeZone>
#include <algorithm>

namespace app {

namespace {

constexpr qint64 historyPageSize = 100;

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
    const QDateTime now = clock_.now();
    customFrom_ = HistoryRules::defaultCustomFrom(now);
    customTo_ = now;
    if (library_) followLibrary();
}

void HistoryState::followLibrary() {
    connect(library_.data(), &LibraryModel::historyChanged, this, [this] {
        if (!shown_ || !library_->historyPreset()) return;
        applyPreset();
        reload();
    });
    connect(library_.data(), &LibraryModel::searchTextChanged, this, [this] {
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
    search_ = library_->searchText();
    query_.search = search_;
    applyPreset();
    readMonths();
    shown_ = true;
    emit filterChanged();
    emit periodChanged();
    reload();
}

void HistoryState::applyPreset() {
    if (!library_ || !library_->historyPreset()) return;
    const storage::HistoryQuery preset = *library_->historyPreset();
    query_ = preset;
    if (!preset.search.isEmpty()) {
        applyingPreset_ = true;
        library_->setSearchText(preset.search);
        applyingPreset_ = false;
    }
    search_ = library_->searchText();
    query_.search = search_;
    library_->setHistoryPreset(std::nullopt);
    library_->setHistoryScope(scopeOf(query_));
    emit filterChanged();
}

void HistoryState::applyPeriod() {
    const auto bounds = HistoryRules::bounds(period_, customFrom_, customTo_, clock_.now());
    query_.from = bounds.from;
    query_.to = bounds.to;
}

void HistoryState::reload() {
    if (!library_) return;
    const auto& database = library_->database();
    failure_.clear();
    snippets_.clear();
    const QString trimmed = support::trimmedBlanks(query_.search);
    if (!trimmed.isEmpty()) {
        try {
            snippets_ = database->searchSnippets(trimmed);
        } catch (const std::exception&) {
            snippets_.clear();
        }
    }
    try {
        total_ = database->historyCount(query_);
    } catch (const std::exception&) {
        total_ = 0;
        failure_ = support::describe(std::current_exception());
    }
    try {
        items_ = database->history(query_, historyPageSize, 0);
    } catch (const std::exception&) {
        items_.clear();
        if (failure_.isEmpty()) failure_ = support::describe(std::current_exception());
    }
    exhausted_ = items_.size() >= total_;
    model_.set(items_, snippets_);
    emit listChanged();
}

void HistoryState::loadMore() {
    if (exhausted_ || !library_) return;
    QList<storage::MeetingListItem> page;
    try {
        page = library_->database()->history(query_, historyPageSize, items_.size());
    } catch (const std::exception&) {
        failure_ = support::describe(std::current_exception());
    }
    items_.append(page);
    exhausted_ = page.isEmpty() || items_.size() >= total_;
    model_.set(items_, snippets_, true);
    emit listChanged();
}

void HistoryState::openMeeting(const QString& meetingId) {
    const QUuid id(meetingId);
    if (id.isNull() || !library_) return;
    library_->setSelection(LibraryModel::Selection{LibraryModel::Page::meeting, id});
}

// ---- the filter bar ----

void HistoryState::choosePeriod(const QString& kind, int year, int month) {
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

void HistoryState::pickRange(const QDateTime& from, const QDateTime& to) {
    const bool changed = from != customFrom_ || to != customTo_;
    customFrom_ = from;
    customTo_ = to;
    setPickingRange(false);
    if (!changed) return;
    emit periodChanged();
    if (period_.kind != HistoryPeriod::Kind::custom) return;
    applyPeriod();
    reload();
}

void HistoryState::choosePlace(const QString& kind, const QString& id) {
    storage::HistoryQuery query = query_;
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
    std::sort(years.begin(), years.end(), std::greater<>());
    QVariantList out;
    for (const qint64 year : years)
        out.append(int(year));
    return out;
}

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
