#include "Storage/Library/History.h"

#include "Sql/Record.h"
#include "Storage/Database/AppDatabase.h"
#include "Storage/Database/RecordReader.h"
#include "Storage/Library/SearchMap.h"
#include "Storage/Meetings/MeetingListItem.h"

#include <QMap>
#include <QSet>
#include <algorithm>
#include <limits>
#include <memory>

namespace storage {

namespace {

// FTS5's "ascii" tokenizer in query mode, on the text's UTF-8: every non-ASCII byte and the
// ASCII letters and digits are term characters, every other ASCII byte separates, ASCII capitals
// are folded. Written out here rather than asked of FTS5 through a private in-memory database:
// making that database and its table cost a first search more than its lookup.
QStringList asciiTerms(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    const auto isTermByte = [](unsigned char c) {
        return c >= 0x80 || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    };
    QStringList terms;
    QByteArray term;
    for (qsizetype i = 0; i < utf8.size();) {
        if (!isTermByte(static_cast<unsigned char>(utf8[i]))) {
            ++i;
            continue;
        }
        term.clear();
        for (; i < utf8.size() && isTermByte(static_cast<unsigned char>(utf8[i])); ++i) {
            const char c = utf8[i];
            term += c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
        }
        terms.append(QString::fromUtf8(term));
    }
    return terms;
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

// runSearch with the found segments already known (their rows): the segment index is not asked
// a second time. The few found meetings lead, each looked up by its row or id ("+deletedAt"):
// led by the trash column, SQLite read the whole list index and tested every meeting.
QList<QUuid> runSearch(sql::Connection& db, const QString& pattern, const std::vector<qint64>& segmentHits) {
    static const QString statement =
        QStringLiteral("SELECT DISTINCT m.id FROM meeting m\n"
                       "WHERE +m.deletedAt IS NULL\n"
                       "  AND (m.rowid IN (SELECT rowid FROM meetingSearch WHERE meetingSearch MATCH ?)\n"
                       "   OR m.id IN (SELECT s.meetingId FROM segment s\n"
                       "               WHERE s.rowid IN (SELECT value FROM json_each(?)) AND s.isEcho = 0))\n"
                       "ORDER BY m.startedAt DESC, m.rowid DESC");
    return db.fetchColumn<QUuid>(
        statement, {sql::encode(pattern), sql::integerList(QList<qint64>(segmentHits.begin(), segmentHits.end()))});
}

const QString segmentHitsStatement =
    QStringLiteral("SELECT rowid FROM segmentSearch WHERE segmentSearch MATCH ?");
const QString meetingHitsStatement =
    QStringLiteral("SELECT rowid FROM meetingSearch WHERE meetingSearch MATCH ?");

// Up to this many found segments the plain statement, which looks up each one's meeting, is
// quicker than making the search map.
constexpr std::size_t fewHits = 2'000;

// A search seen from the meetings, through the search map: the found segments are mapped to their
// meetings as they come, without a statement per meeting or per segment.
struct MappedSearch {
    std::shared_ptr<const SearchMap::State> state;
    // The meetings (numbers in the state) found by title, notes or summary, or by a found segment
    // that is no echo.
    std::vector<char> matched;

    bool matches(qint64 meetingRow) const {
        const int meeting = state->meetingOfRow(meetingRow);
        return meeting >= 0 && matched[std::size_t(meeting)];
    }
};

// The meetings among `hits` (owner and row, rows ascending per owner) with a found segment that is
// no echo, for a state without the echoes: the first found row of each meeting not yet matched is
// asked, all in one statement, then the next of those that were echoes, and so on.
void matchUnlessEcho(sql::Connection& db, std::vector<std::pair<int, qint64>>& hits,
                     std::vector<char>& matched) {
    std::stable_sort(hits.begin(), hits.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    struct Group {
        std::size_t next, end;
    };
    std::vector<Group> open;
    for (std::size_t i = 0; i < hits.size();) {
        std::size_t end = i + 1;
        while (end < hits.size() && hits[end].first == hits[i].first)
            ++end;
        if (!matched[std::size_t(hits[i].first)]) open.push_back({i, end});
        i = end;
    }
    while (!open.empty()) {
        QList<qint64> asked;
        asked.reserve(qsizetype(open.size()));
        for (const Group& group : open)
            asked.append(hits[group.next].second);
        std::sort(asked.begin(), asked.end());
        std::vector<qint64> echoes;
        db.query(QStringLiteral("SELECT rowid FROM segment WHERE rowid IN (SELECT value FROM json_each(?)) "
                                "AND (isEcho = 0) IS NOT 1 ORDER BY rowid"),
                 {sql::integerList(asked)},
                 [&echoes](const sql::Row& row) { echoes.push_back(row.get<qint64>(0)); });
        std::vector<Group> stillOpen;
        for (Group group : open) {
            const auto& [owner, row] = hits[group.next];
            if (!std::binary_search(echoes.cbegin(), echoes.cend(), row)) {
                matched[std::size_t(owner)] = 1;
            } else if (++group.next < group.end) {
                stillOpen.push_back(group);
            }
        }
        open = std::move(stillOpen);
    }
}

// Nothing when the search finds few segments and there is no current map: then the plain
// statement answers, and `fewFound` (when given) holds the rows of the segments found.
std::optional<MappedSearch> mappedSearch(sql::Connection& db, SearchMap& map, const QString& pattern,
                                         std::vector<qint64>* fewFound = nullptr) {
    std::shared_ptr<const SearchMap::State> state = map.stateFor(db, false);
    std::vector<qint64> hits;
    if (!state) {
        db.query(segmentHitsStatement, sql::args(pattern),
                 [&hits](const sql::Row& row) { hits.push_back(row.get<qint64>(0)); });
        if (hits.size() <= fewHits) {
            if (fewFound) *fewFound = std::move(hits);
            return std::nullopt;
        }
        state = map.stateFor(db, true);
    }
    if (!state->hasEchoes() && map.wantsEchoes()) state = map.withEchoes(db, state);
    MappedSearch search{state, std::vector<char>(state->meetings().size(), 0)};
    db.query(meetingHitsStatement, sql::args(pattern), [&](const sql::Row& row) {
        const int meeting = state->meetingOfRow(row.get<qint64>(0));
        if (meeting >= 0) search.matched[std::size_t(meeting)] = 1;
    });
    std::size_t step = 0, echo = 0;
    std::vector<std::pair<int, qint64>> unchecked; // without the echoes: owner and row
    const auto take = [&](qint64 row) {
        const int owner = state->ownerOf(row, step);
        if (owner < 0 || search.matched[std::size_t(owner)]) return;
        if (!state->hasEchoes())
            unchecked.emplace_back(owner, row);
        else if (!state->isEcho(row, echo))
            search.matched[std::size_t(owner)] = 1;
    };
    if (!hits.empty()) {
        for (const qint64 row : hits)
            take(row);
    } else {
        db.query(segmentHitsStatement, sql::args(pattern),
                 [&take](const sql::Row& row) { take(row.get<qint64>(0)); });
    }
    if (!state->hasEchoes()) {
        matchUnlessEcho(db, unchecked, search.matched);
        map.searchedWithoutEchoes();
    }
    return search;
}

// The search's ids are compared as their 16 bytes: an id stored otherwise is never listed.
bool isIdBlob(const sql::Row& row, int column) {
    const sql::Row::Cell cell = row.cell(column);
    return cell.storageClass == sql::StorageClass::blob && cell.bytes().size() == 16;
}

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

// The rowids of the meetings the history query keeps whose search matches, in the history's
// order, at most `wanted` (negative: all).
QList<qint64> mappedHistory(sql::Connection& db, const HistoryQuery& query, const MappedSearch& search,
                            qint64 wanted) {
    const std::optional<HistoryFilter> filter = historyFilter(query, std::nullopt);
    QList<qint64> found;
    if (wanted == 0) return found;
    // A page ends the read once it is full: the meetings after it are not looked at.
    db.queryWhile(QStringLiteral("SELECT rowid, id FROM meeting WHERE %1 ORDER BY startedAt DESC, rowid DESC")
                      .arg(filter->where),
                  filter->arguments, [&](const sql::Row& row) {
                      const qint64 rowid = row.get<qint64>(0);
                      if (search.matches(rowid) && isIdBlob(row, 1)) found.append(rowid);
                      return wanted < 0 || found.size() < wanted;
                  });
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
    return asciiTerms(spaced);
}

// A term holds only letters, digits and non-ASCII characters, which FTS5 reads as one bare word
// (its keywords are capitals, which the terms are not): every pattern of terms is one FTS5
// accepts.
std::optional<QString> allPrefixes(const QString& text) {
    QStringList prefixes = terms(text);
    if (prefixes.isEmpty()) return std::nullopt;
    for (QString& term : prefixes)
        term += QLatin1Char('*');
    return prefixes.join(QLatin1Char(' '));
}

std::optional<QString> anyToken(const QStringList& texts) {
    const QStringList found = terms(texts.join(QLatin1Char(' ')));
    if (found.isEmpty()) return std::nullopt;
    return found.join(QStringLiteral(" OR "));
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
                const std::optional<MappedSearch> search = mappedSearch(db, *searchMap_, *pattern);
                if (!search) return std::nullopt;
                const QList<qint64> found = mappedHistory(db, query, *search, wanted);
                const QList<qint64> shown = found.mid(qsizetype(std::min<qint64>(skip, found.size())));
                QHash<qint64, Meeting> byRow;
                RecordReader<Meeting> reader;
                db.query(QStringLiteral("SELECT rowid AS pageRowid, * FROM meeting "
                                        "WHERE rowid IN (SELECT value FROM json_each(?))"),
                         {sql::integerList(shown)},
                         [&](const sql::Row& row) { byRow.insert(row.get<qint64>(0), reader.read(row)); });
                QList<Meeting> meetings;
                meetings.reserve(shown.size());
                for (const qint64 rowid : shown)
                    meetings.append(byRow.value(rowid));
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
            const std::optional<MappedSearch> search = mappedSearch(db, *searchMap_, *pattern);
            if (!search) return std::nullopt;
            return mappedHistory(db, query, *search, -1).size();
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

namespace {

// Whether a stored text holds one of the snippet marks itself, as an SQL condition.
QString holdsMarks(const QString& column) {
    return QStringLiteral("instr(%1, char(1)) > 0 OR instr(%1, char(2)) > 0").arg(column);
}

// The snippet with only the search's own marks: `marked` is `plain` (the same cut, without marks)
// with the marks put in, so the characters that are not in `plain` are the marks. A hit is a
// word, which never holds a mark character, so an end mark inside a hit closes it; the stored
// mark characters become spaces.
QString withOnlySearchMarks(const QString& marked, const QString& plain) {
    const QChar start = AppDatabase::snippetMarkStart.front();
    const QChar end = AppDatabase::snippetMarkEnd.front();
    QString out;
    out.reserve(marked.size());
    bool inHit = false;
    qsizetype j = 0;
    for (const QChar ch : marked) {
        const bool closes = inHit && ch == end;
        if (!closes && j < plain.size() && plain.at(j) == ch) {
            out += ch == start || ch == end ? QChar(u' ') : ch;
            ++j;
            continue;
        }
        if (ch == start || ch == end) inHit = ch == start;
        out += ch;
    }
    return out;
}

} // namespace

QHash<QUuid, QString> AppDatabase::searchSnippets(const QString& text) {
    const std::optional<QString> pattern = SearchPattern::allPrefixes(text);
    if (!pattern) return {};
    const sql::Arguments arguments = sql::args(snippetMarkStart, snippetMarkEnd, *pattern);
    return writer().read([&](sql::Connection& db) {
        QHash<QUuid, QString> snippets;
        // Column 2 is the same snippet without marks, read only for texts that hold a mark
        // character of their own, so that no stored character opens or closes a hit.
        const auto take = [&snippets](const sql::Row& row) {
            const QUuid id = row.get<QUuid>(0);
            if (snippets.contains(id)) return;
            const auto snippet = row.get<std::optional<QString>>(1);
            if (!snippet) return;
            const auto plain = row.get<std::optional<QString>>(2);
            snippets.insert(id, plain ? withOnlySearchMarks(*snippet, *plain) : *snippet);
        };
        db.query(QStringLiteral("SELECT m.id AS id, snippet(meetingSearch, -1, ?1, ?2, '\u2026', 14) AS snippet,\n"
                                "CASE WHEN %1 OR %2 OR %3 THEN snippet(meetingSearch, -1, '', '', '\u2026', 14) END\n"
                                "FROM meetingSearch JOIN meeting m ON m.rowid = meetingSearch.rowid\n"
                                "WHERE meetingSearch MATCH ?3 AND m.deletedAt IS NULL")
                     .arg(holdsMarks(QStringLiteral("m.title")), holdsMarks(QStringLiteral("m.notes")),
                          holdsMarks(QStringLiteral("m.summaryMarkdown"))),
                 arguments, take);
        // Segments of meetings in the trash are left out too: no caller shows them, and their
        // text should not leave the trash through a snippet.
        db.query(QStringLiteral("SELECT s.meetingId AS id, snippet(segmentSearch, 0, ?1, ?2, '\u2026', 14) AS snippet,\n"
                                "CASE WHEN %1 THEN snippet(segmentSearch, 0, '', '', '\u2026', 14) END\n"
                                "FROM segmentSearch JOIN segment s ON s.rowid = segmentSearch.rowid\n"
                                "JOIN meeting m ON m.id = s.meetingId\n"
                                "WHERE segmentSearch MATCH ?3 AND s.isEcho = 0 AND m.deletedAt IS NULL\n"
                                "ORDER BY s.startMs, s.rowid")
                     .arg(holdsMarks(QStringLiteral("s.text"))),
                 arguments, take);
        return snippets;
    });
}

QHash<QUuid, QString> AppDatabase::searchSnippets(const QString& text, const QList<QUuid>& meetingIds) {
    if (meetingIds.isEmpty()) return {};
    const std::optional<QString> pattern = SearchPattern::allPrefixes(text);
    if (!pattern) return {};
    const sql::Value listed = sql::uuidList(meetingIds);
    return writer().read([&](sql::Connection& db) {
        QHash<QUuid, QString> snippets;
        const auto take = [&snippets](const QUuid& id, const sql::Row& row) {
            const auto snippet = row.get<std::optional<QString>>(1);
            if (!snippet) return;
            const auto plain = row.get<std::optional<QString>>(2);
            snippets.insert(id, plain ? withOnlySearchMarks(*snippet, *plain) : *snippet);
        };
        // The index leads: its matches are filtered before any snippet is made.
        db.query(QStringLiteral("SELECT m.id AS id, snippet(meetingSearch, -1, ?1, ?2, '\u2026', 14) AS snippet,\n"
                                "CASE WHEN %1 OR %2 OR %3 THEN snippet(meetingSearch, -1, '', '', '\u2026', 14) END\n"
                                "FROM meetingSearch CROSS JOIN meeting m ON m.rowid = meetingSearch.rowid\n"
                                "WHERE meetingSearch MATCH ?3 AND m.deletedAt IS NULL\n"
                                "  AND m.id IN (SELECT uuid_blob(value) FROM json_each(?4))")
                     .arg(holdsMarks(QStringLiteral("m.title")), holdsMarks(QStringLiteral("m.notes")),
                          holdsMarks(QStringLiteral("m.summaryMarkdown"))),
                 {sql::encode(snippetMarkStart), sql::encode(snippetMarkEnd), sql::encode(*pattern), listed},
                 [&](const sql::Row& row) { take(row.get<QUuid>(0), row); });
        QList<QUuid> rest;
        for (const QUuid& id : meetingIds)
            if (!snippets.contains(id) && !rest.contains(id)) rest.append(id);
        if (rest.isEmpty()) return snippets;

        // The found segment rows (ascending), then per remaining meeting its first one in
        // transcript order that is no echo: a snippet is made for those rows alone. The ids lead
        // ("+deletedAt"): SQLite otherwise read the whole list index, which begins with that column.
        std::vector<qint64> hits;
        db.query(segmentHitsStatement, sql::args(*pattern),
                 [&hits](const sql::Row& row) { hits.push_back(row.get<qint64>(0)); });
        if (hits.empty()) return snippets;
        QHash<qint64, QUuid> chosen;
        QSet<QUuid> done;
        db.query(QStringLiteral("SELECT s.meetingId, s.rowid FROM segment s\n"
                                "WHERE s.meetingId IN (SELECT id FROM meeting WHERE +deletedAt IS NULL\n"
                                "                      AND id IN (SELECT uuid_blob(value) FROM json_each(?)))\n"
                                "  AND s.isEcho = 0\n"
                                "ORDER BY s.meetingId, s.startMs, s.rowid"),
                 {sql::uuidList(rest)}, [&](const sql::Row& row) {
                     const QUuid id = row.get<QUuid>(0);
                     if (done.contains(id)) return;
                     const qint64 rowid = row.get<qint64>(1);
                     if (!std::binary_search(hits.cbegin(), hits.cend(), rowid)) return;
                     chosen.insert(rowid, id);
                     done.insert(id);
                 });
        if (chosen.isEmpty()) return snippets;
        QList<qint64> rows = chosen.keys();
        std::sort(rows.begin(), rows.end());
        // The unary plus keeps the row list away from the index, whose lookup by row re-reads
        // every match of a prefix per row.
        db.query(QStringLiteral("SELECT segmentSearch.rowid, snippet(segmentSearch, 0, ?1, ?2, '\u2026', 14),\n"
                                "CASE WHEN %1 THEN snippet(segmentSearch, 0, '', '', '\u2026', 14) END\n"
                                "FROM segmentSearch CROSS JOIN segment s ON s.rowid = segmentSearch.rowid\n"
                                "WHERE segmentSearch MATCH ?3\n"
                                "  AND +segmentSearch.rowid IN (SELECT value FROM json_each(?4))")
                     .arg(holdsMarks(QStringLiteral("s.text"))),
                 {sql::encode(snippetMarkStart), sql::encode(snippetMarkEnd), sql::encode(*pattern),
                  sql::integerList(rows)},
                 [&](const sql::Row& row) { take(chosen.value(row.get<qint64>(0)), row); });
        return snippets;
    });
}

QList<QUuid> AppDatabase::searchMeetings(const QString& text) {
    const std::optional<QString> pattern = SearchPattern::allPrefixes(text);
    if (!pattern) return {};
    return writer().read([&](sql::Connection& db) {
        std::vector<qint64> fewFound;
        const std::optional<MappedSearch> search = mappedSearch(db, *searchMap_, *pattern, &fewFound);
        if (!search) return runSearch(db, *pattern, fewFound);
        QList<QUuid> ids;
        for (const int meeting : search->state->order())
            if (search->matched[std::size_t(meeting)])
                ids.append(sql::Codec<QUuid>::decode(search->state->meetings()[std::size_t(meeting)].id));
        return ids;
    });
}

void AppDatabase::prepareSearches() {
    writer().read([this](sql::Connection& db) {
        searchMap_->prepare(db);
        // The search statements, once with a term no text is expected to hold: made on this
        // connection, which the next read takes (idle readers go last in, first out), with both
        // indexes opened.
        const QString none = QStringLiteral("qxqjzvkw");
        runSearch(db, none);
        for (const QString& statement : {segmentHitsStatement, meetingHitsStatement})
            db.query(statement, sql::args(none), [](const sql::Row&) {});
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
