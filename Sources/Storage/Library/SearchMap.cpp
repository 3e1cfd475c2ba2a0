#include "Storage/Library/SearchMap.h"

#include "Sql/Connection.h"

#include <algorithm>

namespace storage {

namespace {

// Bounds of the journal: a reader further behind builds its state anew.
constexpr std::size_t journalEntries = 512;
constexpr qsizetype journalRows = 200'000;

// The steps (first row, owner) of rows owned as listed: ascending rows, equal owners merged.
template <class Step> void appendStep(std::vector<Step>& steps, qint64 first, int owner) {
    if (!steps.empty() && steps.back().first == first) {
        steps.back().owner = owner;
        if (steps.size() > 1 && steps[steps.size() - 2].owner == owner) steps.pop_back();
        return;
    }
    if (!steps.empty() && steps.back().owner == owner) return;
    steps.push_back({first, owner});
}

bool touchesSearch(const sql::DatabaseChanges& changes) {
    for (auto it = changes.tables().cbegin(); it != changes.tables().cend(); ++it) {
        const QString& table = it.key();
        if (table == QLatin1String("segment") || table == QLatin1String("meeting") ||
            table.startsWith(QLatin1String("segmentsearch")) ||
            table.startsWith(QLatin1String("meetingsearch")))
            return true;
    }
    return false;
}

// Whether the meetings' order, their ids or the trash may have changed.
bool meetingsMoved(const sql::DatabaseChanges& changes) {
    const auto meeting = changes.tables().constFind(QStringLiteral("meeting"));
    if (meeting == changes.tables().cend()) return false;
    if (meeting->rowsInsertedOrDeleted || meeting->unknownColumnsUpdated) return true;
    for (const char* column : {"id", "startedat", "deletedat"})
        if (meeting->updatedColumns.contains(QLatin1String(column))) return true;
    return false;
}

qint64 dataVersion(sql::Connection& db) {
    return db.fetchValue<qint64>(QStringLiteral("PRAGMA data_version")).value_or(-1);
}

} // namespace

int SearchMap::State::ownerOf(qint64 segmentRow, std::size_t& cursor) const {
    if (steps_.empty() || segmentRow < steps_.front().first) return -1;
    if (cursor >= steps_.size() || steps_[cursor].first > segmentRow) {
        // Out of order: look it up.
        const auto after = std::upper_bound(steps_.cbegin(), steps_.cend(), segmentRow,
                                            [](qint64 row, const Step& step) { return row < step.first; });
        cursor = std::size_t(after - steps_.cbegin()) - 1;
        return steps_[cursor].owner;
    }
    while (cursor + 1 < steps_.size() && steps_[cursor + 1].first <= segmentRow)
        ++cursor;
    return steps_[cursor].owner;
}

bool SearchMap::State::isEcho(qint64 segmentRow, std::size_t& cursor) const {
    const std::vector<qint64>& echoes = *echoes_;
    if (cursor > 0 && cursor <= echoes.size() && echoes[cursor - 1] >= segmentRow)
        cursor = 0; // out of order: from the start
    while (cursor < echoes.size() && echoes[cursor] < segmentRow)
        ++cursor;
    return cursor < echoes.size() && echoes[cursor] == segmentRow;
}

std::shared_ptr<SearchMap> SearchMap::attach(sql::DatabaseWriter& writer) {
    auto map = std::make_shared<SearchMap>();
    writer.addWriteObserver(map);
    return map;
}

SearchMap::Counts SearchMap::counts() const {
    std::lock_guard lock(mutex_);
    return counts_;
}

QByteArray SearchMap::stamp(sql::Connection& db) {
    QByteArray stamp;
    db.query(QStringLiteral("SELECT (SELECT block FROM segmentSearch_data WHERE id = 10), "
                            "(SELECT block FROM meetingSearch_data WHERE id = 10)"),
             {}, [&stamp](const sql::Row& row) {
                 const QByteArrayView segments = row.bytes(0);
                 const qint64 length = segments.size();
                 stamp.append(reinterpret_cast<const char*>(&length), sizeof length);
                 stamp.append(segments);
                 stamp.append(row.bytes(1));
             });
    return stamp;
}

void SearchMap::readMeetings(sql::Connection& db, State& state) {
    state.meetings_.clear();
    state.order_.clear();
    state.meetingOfRow_.clear();
    // The history's order; the trashed meetings only so that their rows have an owner.
    db.query(QStringLiteral(
                 "SELECT rowid, id, deletedAt IS NULL FROM meeting ORDER BY startedAt DESC, rowid DESC"),
             {}, [&state](const sql::Row& row) {
                 const int number = int(state.meetings_.size());
                 const bool listed = row.get<bool>(2);
                 state.meetings_.push_back({row.get<qint64>(0), row.value(1), listed});
                 state.meetingOfRow_.insert(state.meetings_.back().rowid, number);
                 if (listed) state.order_.push_back(number);
             });
}

std::shared_ptr<SearchMap::State> SearchMap::build(sql::Connection& db, QByteArray stamp) {
    auto state = std::make_shared<State>();
    state->stamp_ = std::move(stamp);
    readMeetings(db, *state);

    // Each meeting's first and last segment row, by the meetingId index. Where these spans do
    // not overlap, every row inside one is that meeting's (a segment names an existing meeting:
    // the foreign key); where they do, the rows of those meetings are read one by one.
    struct Span {
        qint64 first, last;
        int owner;
    };
    std::vector<Span> spans;
    db.query(QStringLiteral(
                 "SELECT m.rowid, (SELECT rowid FROM segment WHERE meetingId = m.id ORDER BY rowid LIMIT 1), "
                 "(SELECT rowid FROM segment WHERE meetingId = m.id ORDER BY rowid DESC LIMIT 1) "
                 "FROM meeting m"),
             {}, [&](const sql::Row& row) {
                 const std::optional<qint64> first = row.get<std::optional<qint64>>(1);
                 if (!first) return;
                 spans.push_back({*first, row.get<qint64>(2), state->meetingOfRow(row.get<qint64>(0))});
             });
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.first < b.first; });
    std::vector<State::Step>& steps = state->steps_;
    for (std::size_t i = 0; i < spans.size();) {
        std::size_t end = i + 1;
        qint64 last = spans[i].last;
        while (end < spans.size() && spans[end].first <= last)
            last = std::max(last, spans[end++].last);
        if (end == i + 1) {
            appendStep(steps, spans[i].first, spans[i].owner);
        } else {
            std::vector<std::pair<qint64, int>> rows;
            for (std::size_t k = i; k < end; ++k)
                db.query(QStringLiteral("SELECT rowid FROM segment WHERE meetingId = "
                                        "(SELECT id FROM meeting WHERE rowid = ?)"),
                         sql::args(state->meetings_[std::size_t(spans[k].owner)].rowid),
                         [&](const sql::Row& row) { rows.emplace_back(row.get<qint64>(0), spans[k].owner); });
            std::sort(rows.begin(), rows.end());
            for (const auto& [row, owner] : rows)
                appendStep(steps, row, owner);
        }
        appendStep(steps, last + 1, -1);
        i = end;
    }

    return state;
}

std::shared_ptr<const SearchMap::State> SearchMap::withEchoes(sql::Connection& db,
                                                              const std::shared_ptr<const State>& state) {
    if (state->hasEchoes()) return state;
    std::lock_guard making(making_);
    {
        // Equal records: the same commit, whose echoes another read may have added meanwhile.
        std::lock_guard lock(mutex_);
        if (current_ && current_->hasEchoes() && current_->stamp_ == state->stamp_) return current_;
    }
    auto complete = std::make_shared<State>(*state);
    // "isEcho = 0" as the search statement asks it; anything else is an echo. Only the echo rows
    // are read, through their own index.
    std::vector<qint64> echoes;
    db.query(QStringLiteral("SELECT rowid FROM segment INDEXED BY segment_echoes WHERE (isEcho = 0) IS NOT 1 "
                            "ORDER BY rowid"),
             {},
             [&echoes](const sql::Row& row) { echoes.push_back(row.get<qint64>(0)); });
    complete->echoes_ = std::move(echoes);
    std::lock_guard lock(mutex_);
    if (current_ == state) current_ = complete;
    ++counts_.echoesRead;
    return complete;
}

bool SearchMap::wantsEchoes() const {
    std::lock_guard lock(mutex_);
    return searchesWithoutEchoes_ > 0;
}

void SearchMap::searchedWithoutEchoes() {
    std::lock_guard lock(mutex_);
    ++searchesWithoutEchoes_;
}

std::shared_ptr<SearchMap::State> SearchMap::catchUp(sql::Connection& db, const State& from, QByteArray stamp,
                                                     const QSet<qint64>& segmentRows, bool moved) {
    auto state = std::make_shared<State>(from);
    state->stamp_ = std::move(stamp);
    if (moved) {
        // The owners are meeting numbers: carry them over by rowid.
        readMeetings(db, *state);
        for (State::Step& step : state->steps_)
            if (step.owner >= 0)
                step.owner = state->meetingOfRow(from.meetings_[std::size_t(step.owner)].rowid);
    }
    if (segmentRows.isEmpty()) return state;

    // The changed rows as they are now; a row not found was deleted and can no longer be found
    // by a search, so its owner stays as it was.
    QList<qint64> rows(segmentRows.cbegin(), segmentRows.cend());
    std::sort(rows.begin(), rows.end());
    struct Changed {
        qint64 row;
        int owner;
        bool echo;
    };
    std::vector<Changed> changed;
    db.query(QStringLiteral("SELECT s.rowid, m.rowid, (s.isEcho = 0) IS NOT 1 FROM segment s "
                            "LEFT JOIN meeting m ON m.id = s.meetingId "
                            "WHERE s.rowid IN (SELECT value FROM json_each(?)) ORDER BY s.rowid"),
             {sql::integerList(rows)}, [&](const sql::Row& row) {
                 const std::optional<qint64> meeting = row.get<std::optional<qint64>>(1);
                 changed.push_back(
                     {row.get<qint64>(0), meeting ? state->meetingOfRow(*meeting) : -1, row.get<bool>(2)});
             });

    // New steps: the old ones, with each changed row set to its owner.
    std::vector<State::Step> steps;
    steps.reserve(state->steps_.size() + 2 * changed.size());
    const std::vector<State::Step>& old = state->steps_;
    std::size_t i = 0;
    int base = -1;
    for (std::size_t k = 0; k < changed.size(); ++k) {
        const qint64 row = changed[k].row;
        while (i < old.size() && old[i].first <= row) {
            base = old[i].owner;
            appendStep(steps, old[i].first, base);
            ++i;
        }
        appendStep(steps, row, changed[k].owner);
        const qint64 next = row + 1;
        const bool nextIsStep = i < old.size() && old[i].first == next;
        const bool nextIsChanged = k + 1 < changed.size() && changed[k + 1].row == next;
        if (!nextIsStep && !nextIsChanged) appendStep(steps, next, base);
    }
    for (; i < old.size(); ++i)
        appendStep(steps, old[i].first, old[i].owner);
    state->steps_ = std::move(steps);

    // The echoes, when known: the old ones without the changed rows, and the changed rows that are
    // echoes.
    if (state->echoes_) {
        std::vector<qint64> echoes;
        echoes.reserve(state->echoes_->size() + changed.size());
        std::set_difference(state->echoes_->cbegin(), state->echoes_->cend(), rows.cbegin(), rows.cend(),
                            std::back_inserter(echoes));
        std::vector<qint64> added;
        for (const Changed& c : changed)
            if (c.echo) added.push_back(c.row);
        std::vector<qint64> merged;
        merged.reserve(echoes.size() + added.size());
        std::merge(echoes.cbegin(), echoes.cend(), added.cbegin(), added.cend(), std::back_inserter(merged));
        state->echoes_ = std::move(merged);
    }
    return state;
}

void SearchMap::prepare(sql::Connection& db) {
    withEchoes(db, stateFor(db, true));
}

std::shared_ptr<const SearchMap::State> SearchMap::stateFor(sql::Connection& db, bool mayBuild) {
    QByteArray now = stamp(db);
    {
        std::lock_guard lock(mutex_);
        if (current_ && current_->stamp_ == now) return current_;
    }
    // A search that finds few rows has its plain statement instead of waiting.
    std::unique_lock making(making_, std::defer_lock);
    if (mayBuild)
        making.lock();
    else if (!making.try_lock())
        return nullptr;
    std::shared_ptr<const State> from;
    QSet<qint64> rows;
    bool moved = false;
    bool path = false;
    {
        std::lock_guard lock(mutex_);
        if (current_ && current_->stamp_ == now) return current_;
        // Writes from now on are journalled, so that one committed while the state is built
        // is caught up with instead of building again.
        if (mayBuild) active_ = true;
        if (current_) {
            // The journal from the current state to the snapshot, without a gap.
            from = current_;
            QByteArray at = current_->stamp_;
            auto entry = std::find_if(journal_.cbegin(), journal_.cend(),
                                      [&at](const Entry& e) { return e.before == at; });
            for (; entry != journal_.cend() && entry->before == at && entry->after; ++entry) {
                rows.unite(entry->segmentRows);
                moved |= entry->meetingsMoved;
                at = *entry->after;
                if (at == now) {
                    path = true;
                    break;
                }
            }
        }
    }
    std::shared_ptr<State> state;
    if (path) {
        state = catchUp(db, *from, std::move(now), rows, moved);
    } else if (mayBuild) {
        state = build(db, std::move(now));
    } else {
        return nullptr;
    }
    std::lock_guard lock(mutex_);
    current_ = state;
    active_ = true;
    ++(path ? counts_.caughtUp : counts_.built);
    return state;
}

void SearchMap::writeBegan(sql::Connection& connection) {
    {
        std::lock_guard lock(mutex_);
        writing_.journalling = active_;
    }
    if (!writing_.journalling) return;
    try {
        connection.trackRows(QStringLiteral("segment"));
        // Inside the write's transaction nobody else can commit: the records read now are those
        // the write starts from. They are the last write's unless another writer came between,
        // which the data version tells.
        const qint64 version = dataVersion(connection);
        writing_.dataVersion = version;
        writing_.before = lastAfter_ && lastDataVersion_ == version ? *lastAfter_ : stamp(connection);
    } catch (const sql::DatabaseError&) {
        writing_.journalling = false;
        lastAfter_.reset();
    }
}

void SearchMap::writeCommitted(sql::Connection& connection, const sql::DatabaseChanges& changes) {
    if (!writing_.journalling) return;
    writing_.journalling = false;
    if (!touchesSearch(changes)) {
        lastAfter_ = writing_.before;
        lastDataVersion_ = writing_.dataVersion;
        return;
    }
    Entry entry;
    entry.before = *writing_.before;
    const auto segment = changes.tables().constFind(QStringLiteral("segment"));
    if (segment != changes.tables().cend()) entry.segmentRows = segment->rowids;
    entry.meetingsMoved = meetingsMoved(changes);
    try {
        // Read after the commit: another writer may have committed meanwhile, which the data
        // version (unchanged by this connection's own commits) would show.
        const QByteArray after = stamp(connection);
        const qint64 version = dataVersion(connection);
        if (version == writing_.dataVersion) entry.after = after;
        lastDataVersion_ = version;
    } catch (const sql::DatabaseError&) {
    }
    lastAfter_ = entry.after;
    std::lock_guard lock(mutex_);
    journal_.push_back(std::move(entry));
    qsizetype total = 0;
    for (const Entry& e : journal_)
        total += e.segmentRows.size();
    while (journal_.size() > journalEntries || (total > journalRows && journal_.size() > 1)) {
        total -= journal_.front().segmentRows.size();
        journal_.pop_front();
    }
}

} // namespace storage
