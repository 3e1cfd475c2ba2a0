#include "Storage/Library/History.h"

#include "Sql/Record.h"
#include "Storage/Database/AppDatabase.h"
#include "Storage/Meetings/MeetingListItem.h"

#include <QMap>
#include <algorithm>
#include <limits>
#include <sqlite3.h>

namespace storage {

namespace {

// A private in-memory database per thread: FTS5's "ascii" tokenizer for splitting the user's
// text into terms, and an empty FTS5 table on which a pattern is tried before it is used.
class SearchScratch {
public:
    SearchScratch() {
        if (sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
            SQLITE_OK)
            fail("open");
        if (sqlite3_exec(db_, "CREATE VIRTUAL TABLE scratch USING fts5(text)", nullptr, nullptr, nullptr) !=
            SQLITE_OK)
            fail("create");
        fts5_api* api = nullptr;
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db_, "SELECT fts5(?1)", -1, &statement, nullptr) == SQLITE_OK) {
            sqlite3_bind_pointer(statement, 1, static_cast<void*>(&api), "fts5_api_ptr", nullptr);
            sqlite3_step(statement);
        }
        sqlite3_finalize(statement);
        void* context = nullptr;
        if (!api || api->xFindTokenizer(api, "ascii", &context, &methods_) != SQLITE_OK ||
            methods_.xCreate(context, nullptr, 0, &tokenizer_) != SQLITE_OK)
            fail("tokenizer");
        if (sqlite3_prepare_v2(db_, "SELECT 1 FROM scratch WHERE scratch MATCH ?", -1, &probe_, nullptr) !=
            SQLITE_OK)
            fail("probe");
    }
    ~SearchScratch() {
        if (tokenizer_) methods_.xDelete(tokenizer_);
        sqlite3_finalize(probe_);
        sqlite3_close_v2(db_);
    }
    SearchScratch(const SearchScratch&) = delete;
    SearchScratch& operator=(const SearchScratch&) = delete;

    QStringList terms(const QString& text) {
        const QByteArray utf8 = text.toUtf8();
        QStringList result;
        const auto onToken = [](void* into, int flags, const char* token, int length, int, int) {
            if (!(flags & FTS5_TOKEN_COLOCATED))
                static_cast<QStringList*>(into)->append(QString::fromUtf8(token, length));
            return SQLITE_OK;
        };
        if (methods_.xTokenize(tokenizer_, &result, FTS5_TOKENIZE_QUERY, utf8.constData(),
                               static_cast<int>(utf8.size()), onToken) != SQLITE_OK)
            fail("tokenize");
        return result;
    }

    bool accepts(const QString& pattern) {
        const QByteArray utf8 = pattern.toUtf8();
        sqlite3_bind_text(probe_, 1, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
        const int rc = sqlite3_step(probe_);
        sqlite3_reset(probe_);
        sqlite3_clear_bindings(probe_);
        return rc == SQLITE_DONE || rc == SQLITE_ROW;
    }

private:
    [[noreturn]] void fail(const char* step) const {
        throw sql::DatabaseError(
            sql::DatabaseError::Kind::sqlite, db_ ? sqlite3_extended_errcode(db_) : SQLITE_NOMEM,
            QStringLiteral("search scratch database (%1): %2")
                .arg(QLatin1String(step), QString::fromUtf8(db_ ? sqlite3_errmsg(db_) : "")));
    }

    sqlite3* db_ = nullptr;
    sqlite3_stmt* probe_ = nullptr;
    fts5_tokenizer methods_{};
    Fts5Tokenizer* tokenizer_ = nullptr;
};

SearchScratch& scratch() {
    thread_local SearchScratch instance;
    return instance;
}

std::optional<QString> accepted(const QString& pattern) {
    if (scratch().accepts(pattern)) return pattern;
    return std::nullopt;
}

// Every meeting outside the trash whose title, notes and summary match, or that has one
// matching segment that is no echo. Ties of the start go to the later insert, so that paging
// through equal starts neither repeats nor skips a meeting.
const QString searchStatement =
    QStringLiteral("SELECT DISTINCT m.id FROM meeting m\n"
                   "WHERE m.deletedAt IS NULL\n"
                   "  AND (m.rowid IN (SELECT rowid FROM meetingSearch WHERE meetingSearch MATCH ?)\n"
                   "   OR m.id IN (SELECT s.meetingId FROM segment s\n"
                   "               JOIN segmentSearch ON segmentSearch.rowid = s.rowid\n"
                   "               WHERE segmentSearch MATCH ? AND s.isEcho = 0))\n"
                   "ORDER BY m.startedAt DESC, m.rowid DESC");

QList<QUuid> runSearch(sql::Connection& db, const QString& pattern) {
    return db.fetchColumn<QUuid>(searchStatement, sql::args(pattern, pattern));
}

// The meetings the filter keeps, newest first as the history lists them: rowid and stored id.
struct Candidate {
    qint64 rowid;
    sql::Value id;
};

// The same search seen from the meetings. A common word is found in a large share of all
// segments; looking up each found segment's meeting costs more than asking each meeting in
// question whether one of its segments was found. The hits of both tables are read once, then
// the meetings are tried one by one: by its row in meetingSearch, or by a found, non-echo
// segment whose meetingId is the meeting's stored id.
class MeetingProbe {
public:
    MeetingProbe(sql::Connection& db, const QString& pattern) : db_(db) {
        db.query(QStringLiteral("SELECT rowid FROM segmentSearch WHERE segmentSearch MATCH ?"),
                 sql::args(pattern),
                 [this](const sql::Row& row) { segmentHits_.push_back(row.get<qint64>(0)); });
        // FTS5 delivers them by rowid already.
        if (!std::is_sorted(segmentHits_.cbegin(), segmentHits_.cend()))
            std::sort(segmentHits_.begin(), segmentHits_.end());
        db.query(QStringLiteral("SELECT rowid FROM meetingSearch WHERE meetingSearch MATCH ?"),
                 sql::args(pattern),
                 [this](const sql::Row& row) { meetingHits_.insert(row.get<qint64>(0)); });
    }

    // Whether looking up every found segment is cheap anyway.
    bool fewHits() const { return segmentHits_.size() <= 2'000; }
    // Whether trying `meetings` meetings is cheaper than looking up every found segment.
    bool worthFor(qsizetype meetings) const { return qsizetype(segmentHits_.size()) > meetings; }

    bool matches(qint64 rowid, const sql::Value& id) {
        if (meetingHits_.contains(rowid)) return true;
        // The found segments between the meeting's first and last segment row.
        const std::optional<qint64> from = db_.fetchValue<qint64>(first, {id});
        return from && segmentFrom(*from, id);
    }

    // matches() for each of many meetings, in fewer page reads: the first rows are asked in
    // the order of the meetingId index, the found segments in the order of the rows.
    QList<bool> matchAll(const QList<Candidate>& meetings);

private:
    // Whether a found, non-echo segment of the meeting lies at or after its first row `from`.
    bool segmentFrom(qint64 from, const sql::Value& id) {
        static const QString last =
            QStringLiteral("SELECT rowid FROM segment WHERE meetingId = ? ORDER BY rowid DESC LIMIT 1");
        auto hit = std::lower_bound(segmentHits_.cbegin(), segmentHits_.cend(), from);
        if (hit == segmentHits_.cend()) return false;
        // Mostly the first hit from there is the meeting's own; the last row is asked only
        // when it is not.
        if (db_.exists(found, {sql::encode(*hit), id})) return true;
        const std::optional<qint64> to = db_.fetchValue<qint64>(last, {id});
        for (++hit; hit != segmentHits_.cend() && *hit <= *to; ++hit)
            if (db_.exists(found, {sql::encode(*hit), id})) return true;
        return false;
    }

    sql::Connection& db_;
    std::vector<qint64> segmentHits_;
    QSet<qint64> meetingHits_;
    const QString first =
        QStringLiteral("SELECT rowid FROM segment WHERE meetingId = ? ORDER BY rowid LIMIT 1");
    const QString found =
        QStringLiteral("SELECT 1 FROM segment WHERE rowid = ? AND meetingId = ? AND isEcho = 0");
};

QList<bool> MeetingProbe::matchAll(const QList<Candidate>& meetings) {
    QList<bool> result(meetings.size(), false);
    QList<std::optional<qint64>> from(meetings.size());
    QList<qsizetype> order;
    for (qsizetype i = 0; i < meetings.size(); ++i) {
        if (meetingHits_.contains(meetings[i].rowid))
            result[i] = true;
        else
            order.append(i);
    }
    // By stored id, near enough to the order of the meetingId index.
    std::sort(order.begin(), order.end(),
              [&meetings](qsizetype a, qsizetype b) { return meetings[a].id < meetings[b].id; });
    for (const qsizetype i : order)
        from[i] = db_.fetchValue<qint64>(first, {meetings[i].id});
    order.removeIf([&from](qsizetype i) { return !from[i]; });
    std::sort(order.begin(), order.end(), [&from](qsizetype a, qsizetype b) { return *from[a] < *from[b]; });
    for (const qsizetype i : order)
        result[i] = segmentFrom(*from[i], meetings[i].id);
    return result;
}

QList<Candidate> candidates(sql::Connection& db, const QString& where, const sql::Arguments& arguments) {
    QList<Candidate> result;
    db.query(QStringLiteral("SELECT rowid, id FROM meeting WHERE %1 ORDER BY startedAt DESC, rowid DESC")
                 .arg(where),
             arguments, [&result](const sql::Row& row) {
                 result.append({row.get<qint64>(0), row.value(1)});
             });
    return result;
}

// The meetings the history query keeps, in its order, at most `wanted` (negative: all), found by
// trying each meeting the other filters keep. Nothing when looking up the found segments is
// cheaper; then the plain search statement answers.
std::optional<QList<Candidate>> probedHistory(sql::Connection& db, const HistoryQuery& query,
                                              const QString& pattern, qint64 wanted);

// Spaces and tabs only: a line break is no blank for the history's search field.
QString trimmedBlanks(const QString& text) {
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && blank(text[begin]))
        ++begin;
    while (end > begin && blank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

// The WHERE clause of the history and its arguments.
struct HistoryFilter {
    QString where;
    sql::Arguments arguments;
};

// Nothing when the search found nothing: then no meeting can match.
std::optional<HistoryFilter> historyFilter(const HistoryQuery& query,
                                           const std::optional<QList<QUuid>>& searchIDs) {
    if (searchIDs && searchIDs->isEmpty()) return std::nullopt;
    HistoryFilter filter{QStringLiteral("deletedAt IS NULL"), {}};
    const auto add = [&filter](const char* condition, sql::Value argument) {
        filter.where += QStringLiteral(" AND ") + QLatin1String(condition);
        filter.arguments.push_back(std::move(argument));
    };
    if (query.from) add("startedAt >= ?", sql::encode(*query.from));
    if (query.to) add("startedAt < ?", sql::encode(*query.to));
    if (query.projectId)
        add("projectId = ?", sql::encode(*query.projectId));
    else if (query.areaId)
        add("areaId = ?", sql::encode(*query.areaId));
    if (query.tagId)
        add("id IN (SELECT meetingId FROM meetingTag WHERE tagId = ?)", sql::encode(*query.tagId));
    if (query.speakersAssigned)
        add("(speakersConfirmedAt IS NOT NULL OR summaryMarkdown IS NOT NULL) = ?",
            sql::encode(*query.speakersAssigned));
    if (searchIDs) add("id IN (SELECT uuid_blob(value) FROM json_each(?))", sql::uuidList(*searchIDs));
    return filter;
}

std::optional<QList<Candidate>> probedHistory(sql::Connection& db, const HistoryQuery& query,
                                              const QString& pattern, qint64 wanted) {
    MeetingProbe probe(db, pattern);
    if (probe.fewHits()) return std::nullopt;
    const std::optional<HistoryFilter> filter = historyFilter(query, std::nullopt);
    const QList<Candidate> kept = candidates(db, filter->where, filter->arguments);
    if (!probe.worthFor(kept.size())) return std::nullopt;
    QList<Candidate> found;
    if (wanted < 0) {
        const QList<bool> matched = probe.matchAll(kept);
        for (qsizetype i = 0; i < kept.size(); ++i) {
            // The search's ids are compared as their 16 bytes: an id stored otherwise is never listed.
            const QByteArray* bytes = std::get_if<QByteArray>(&kept[i].id);
            if (bytes && bytes->size() == 16 && matched[i]) found.append(kept[i]);
        }
        return found;
    }
    for (const Candidate& candidate : kept) {
        if (found.size() >= wanted) break;
        // The search's ids are compared as their 16 bytes: an id stored otherwise is never listed.
        const QByteArray* bytes = std::get_if<QByteArray>(&candidate.id);
        if (bytes && bytes->size() == 16 && probe.matches(candidate.rowid, candidate.id))
            found.append(candidate);
    }
    return found;
}

} // namespace

size_t qHash(const HistoryMonth& month, size_t seed) {
    return qHashMulti(seed, month.year, month.month, month.count);
}

namespace SearchPattern {

QStringList terms(const QString& text) {
    // The tokenizer keeps every non-ASCII character inside its term, so a no-break or thin space
    // from pasted text would join two words into one phrase. White space is white space.
    QString spaced = text;
    for (QChar& ch : spaced)
        if (ch.isSpace()) ch = u' ';
    return scratch().terms(spaced);
}

std::optional<QString> allPrefixes(const QString& text) {
    QStringList prefixes = terms(text);
    if (prefixes.isEmpty()) return std::nullopt;
    for (QString& term : prefixes)
        term += QLatin1Char('*');
    return accepted(prefixes.join(QLatin1Char(' ')));
}

std::optional<QString> anyToken(const QStringList& texts) {
    const QStringList found = terms(texts.join(QLatin1Char(' ')));
    if (found.isEmpty()) return std::nullopt;
    return accepted(found.join(QStringLiteral(" OR ")));
}

} // namespace SearchPattern

namespace {

// Nothing: no search filter. An empty list: the search text finds nothing.
std::optional<QList<QUuid>> searchIDs(sql::DatabaseWriter& writer, const HistoryQuery& query) {
    const QString text = trimmedBlanks(query.search);
    if (text.isEmpty()) return std::nullopt;
    const std::optional<QString> pattern = SearchPattern::allPrefixes(text);
    if (!pattern) return QList<QUuid>{};
    return writer.read([&](sql::Connection& db) { return runSearch(db, *pattern); });
}

} // namespace

QList<MeetingListItem> AppDatabase::history(const HistoryQuery& query, qint64 limit, qint64 offset) {
    const QString text = trimmedBlanks(query.search);
    if (!text.isEmpty()) {
        const std::optional<QString> pattern = SearchPattern::allPrefixes(text);
        if (!pattern) return {};
        // LIMIT and OFFSET as SQLite reads them: a negative limit is none, a negative offset is 0.
        const qint64 skip = std::max<qint64>(offset, 0);
        const qint64 wanted =
            limit < 0 || limit > std::numeric_limits<qint64>::max() - skip ? -1 : skip + limit;
        std::optional<QList<MeetingListItem>> page =
            writer().read([&](sql::Connection& db) -> std::optional<QList<MeetingListItem>> {
                const std::optional<QList<Candidate>> found = probedHistory(db, query, *pattern, wanted);
                if (!found) return std::nullopt;
                QList<Meeting> meetings;
                for (qsizetype i = qsizetype(std::min<qint64>(skip, found->size())); i < found->size(); ++i)
                    meetings.append(
                        *sql::fetchOne<Meeting>(db, QStringLiteral("SELECT * FROM meeting WHERE rowid = ?"),
                                                sql::args((*found)[i].rowid)));
                return listItems(meetings, db);
            });
        if (page) return *page;
    }
    const std::optional<HistoryFilter> filter = historyFilter(query, searchIDs(writer(), query));
    if (!filter) return {};
    sql::Arguments arguments = filter->arguments;
    arguments.push_back(sql::encode(limit));
    arguments.push_back(sql::encode(offset));
    return writer().read([&](sql::Connection& db) {
        // rowid follows the start index, so the tie-break needs no sort of its own.
        const QList<Meeting> meetings = sql::fetchAll<Meeting>(
            db,
            QStringLiteral(
                "SELECT * FROM meeting WHERE %1 ORDER BY startedAt DESC, rowid DESC LIMIT ? OFFSET ?")
                .arg(filter->where),
            arguments);
        return listItems(meetings, db);
    });
}

qint64 AppDatabase::historyCount(const HistoryQuery& query) {
    const QString text = trimmedBlanks(query.search);
    if (!text.isEmpty()) {
        const std::optional<QString> pattern = SearchPattern::allPrefixes(text);
        if (!pattern) return 0;
        const std::optional<qint64> count = writer().read([&](sql::Connection& db) -> std::optional<qint64> {
            const std::optional<QList<Candidate>> found = probedHistory(db, query, *pattern, -1);
            if (!found) return std::nullopt;
            return found->size();
        });
        if (count) return *count;
    }
    const std::optional<HistoryFilter> filter = historyFilter(query, searchIDs(writer(), query));
    if (!filter) return 0;
    return writer().read([&](sql::Connection& db) {
        return db
            .fetchValue<qint64>(QStringLiteral("SELECT COUNT(*) FROM meeting WHERE %1").arg(filter->where),
                                filter->arguments)
            .value_or(0);
    });
}

QList<HistoryMonth> AppDatabase::historyMonths(const QCalendar& calendar, const QTimeZone& timeZone) {
    const QList<QDateTime> starts = writer().read([](sql::Connection& db) {
        return db.fetchColumn<QDateTime>(
            QStringLiteral("SELECT startedAt FROM meeting WHERE deletedAt IS NULL"));
    });
    QMap<qint64, HistoryMonth> months;
    for (const QDateTime& start : starts) {
        const QCalendar::YearMonthDay parts = calendar.partsFromDate(start.toTimeZone(timeZone).date());
        const qint64 year = parts.year == QCalendar::Unspecified ? 0 : parts.year;
        const qint64 month = parts.month == QCalendar::Unspecified ? 0 : parts.month;
        HistoryMonth& entry = months[year * 100 + month];
        entry.year = year;
        entry.month = month;
        ++entry.count;
    }
    QList<HistoryMonth> result = months.values();
    std::reverse(result.begin(), result.end());
    return result;
}

QHash<QUuid, QString> AppDatabase::searchSnippets(const QString& text) {
    const std::optional<QString> pattern = SearchPattern::allPrefixes(text);
    if (!pattern) return {};
    const sql::Arguments arguments = sql::args(snippetMarkStart, snippetMarkEnd, *pattern);
    return writer().read([&](sql::Connection& db) {
        QHash<QUuid, QString> snippets;
        const auto take = [&snippets](const sql::Row& row) {
            const QUuid id = row.get<QUuid>(0);
            if (snippets.contains(id)) return;
            if (const auto snippet = row.get<std::optional<QString>>(1)) snippets.insert(id, *snippet);
        };
        db.query(
            QStringLiteral("SELECT m.id AS id, snippet(meetingSearch, -1, ?, ?, '\u2026', 14) AS snippet\n"
                           "FROM meetingSearch JOIN meeting m ON m.rowid = meetingSearch.rowid\n"
                           "WHERE meetingSearch MATCH ? AND m.deletedAt IS NULL"),
            arguments, take);
        // Segments of meetings in the trash are left out too: no caller shows them, and their
        // text should not leave the trash through a snippet.
        db.query(QStringLiteral(
                     "SELECT s.meetingId AS id, snippet(segmentSearch, 0, ?, ?, '\u2026', 14) AS snippet\n"
                     "FROM segmentSearch JOIN segment s ON s.rowid = segmentSearch.rowid\n"
                     "JOIN meeting m ON m.id = s.meetingId\n"
                     "WHERE segmentSearch MATCH ? AND s.isEcho = 0 AND m.deletedAt IS NULL\n"
                     "ORDER BY s.startMs, s.rowid"),
                 arguments, take);
        return snippets;
    });
}

QList<QUuid> AppDatabase::searchMeetings(const QString& text) {
    const std::optional<QString> pattern = SearchPattern::allPrefixes(text);
    if (!pattern) return {};
    return writer().read([&](sql::Connection& db) {
        MeetingProbe probe(db, *pattern);
        if (probe.fewHits()) return runSearch(db, *pattern);
        const QList<Candidate> kept = candidates(db, QStringLiteral("deletedAt IS NULL"), {});
        if (!probe.worthFor(kept.size())) return runSearch(db, *pattern);
        const QList<bool> matched = probe.matchAll(kept);
        QList<QUuid> ids;
        for (qsizetype i = 0; i < kept.size(); ++i)
            if (matched[i]) ids.append(sql::Codec<QUuid>::decode(kept[i].id));
        return ids;
    });
}

QList<QUuid> AppDatabase::searchMeetings(const QStringList& anyOf, qint64 limit) {
    const std::optional<QString> pattern = SearchPattern::anyToken(anyOf);
    if (!pattern) return {};
    return writer().read([&](sql::Connection& db) {
        return db.fetchColumn<QUuid>(searchStatement + QStringLiteral(" LIMIT ?"),
                                     sql::args(*pattern, *pattern, limit));
    });
}

} // namespace storage
