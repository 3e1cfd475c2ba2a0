#include "App/Sources/MainWindow/TaskSearch.h"
#include "ReadModelDump.h"
#include "Sql/Record.h"
#include "Storage/Database/AppDatabase.h"
#include "Storage/Database/LibraryCollation.h"
#include "Storage/Library/History.h"
#include "Storage/Meetings/MeetingDocument.h"
#include "Storage/Database/ListCaches.h"
#include "Storage/Meetings/MeetingListItem.h"
#include "Storage/Meetings/SpeakerTalk.h"
#include "Support/TextFolding.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <array>
#include <atomic>
#include <map>
#include <mutex>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <random>
#include <sqlite3.h>
#include <unicode/ucol.h>

// The library operations the views wait on, each beside the plain SQLite statements that return
// the same rows, on a generated library of 1 000, 10 000 or 50 000 meetings (200 segments each
// on average, one three-hour meeting of 5 000 segments). "raw" runs on a second, read-only
// connection of its own (no authorizer, no hooks) and reads every column of every row without
// decoding it. Product and raw run interleaved in this one process; the table shows medians and
// their ratio, and with several sizes how each grows.
//
//   library_bench [--meetings=10000[,50000...]] [--repetitions=7] [--only=TEXT] [--cpu]
//   library_bench --generate [--meetings=N]      generate the library only
//   library_bench --count-talk [--meetings=N]    count the speaker talk a library from before
//                                                the counts waits for (longest write, total)
//   library_bench --profile=TEXT [--repetitions=N] [--meetings=N]
//                                                 only the product side of the matching operations,
//                                                 N times each, for a profiler
//   library_bench --dump=FILE [--vary=COPY] [--meetings=N]
//   library_bench --first-reads [--meetings=10000[,50000...]] [--repetitions=7] [--only=TEXT]
//                                                 each operation's first read in a fresh process,
//                                                 beside the raw first read in another one
//   library_bench --list-pages [--meetings=10000[,50000...]]
//                                                 what the meeting list reads of the file, first
//                                                 and again: reads, distinct pages, pages read
//                                                 more than once, beside the file's pages
//   library_bench --first-searches [--meetings=10000[,50000...]] [--repetitions=7]
//                                                 the searches of a window one after another in a
//                                                 fresh process, after nothing, after the lists
//                                                 read, and after the lists and what the window
//                                                 then makes ahead: the first ones beside the
//                                                 later ones, the meeting part and the task part
//
// Each library is generated once into the build folder (library_bench-<meetings>.sqlite) and
// reused; delete the file to generate it anew. --dump writes every read model as text instead
// of timing; --vary first copies the library to COPY (once) and adds edge cases to the copy.
// --cpu times the processor time this process spent instead of the time that passed: on a
// machine that others keep busy, waiting for a turn on a core then does not count.

namespace {

using namespace storage;

constexpr int segmentsPerMeeting = 200;
constexpr int longMeetingSegments = 5'000; // a three-hour meeting
constexpr int segmentsPerTransaction = 250'000;
// Occurs in about 40 segments of 10 000 meetings, the way a name or a product does.
const QString rareWord = QStringLiteral("Kaltenbrunner");

const char* const words[] = {
    "und",         "die",          "der",         "das",         "wir",          "ich",        "Sie",
    "nicht",       "noch",         "schon",       "dann",        "also",         "aber",       "genau",
    "eigentlich",  "vielleicht",   "Projekt",     "Angebot",     "Kunde",        "Kunden",     "Termin",
    "Lieferung",   "Budget",       "Rechnung",    "Vertrag",     "Planung",      "Abstimmung", "Entwurf",
    "Freigabe",    "Messe",        "Quartal",     "Umsatz",      "Zahlen",       "Team",       "Besprechung",
    "Folien",      "Präsentation", "Woche",       "Montag",      "Dienstag",     "Freitag",    "nächste",
    "letzte",      "müssen",       "sollten",     "können",      "machen",       "schicken",   "prüfen",
    "klären",      "übernehmen",   "vorbereiten", "Rückmeldung", "Entscheidung", "Lösung",     "Problem",
    "Frage",       "Server",       "Datenbank",   "Version",     "Fehler",       "Test",       "Änderung",
    "Anforderung", "Konzept",      "Zeitplan",    "Kosten",      "Preis",        "Rabatt",     "Bestellung",
    "Lager",       "Versand",      "Mitarbeiter", "Schulung",    "Handbuch",     "Vorschlag",  "Meinung",
    "Ergebnis",    "wichtig",      "dringend",    "später",      "heute",        "morgen",     "gestern",
    "gut",         "schwierig",    "einfach",     "ungefähr",    "insgesamt",    "Prozent",    "Euro",
    "Stunden",     "Tage",         "Vorstand",    "Abteilung",   "Marketing",    "Vertrieb",   "Einkauf",
    "Produktion",  "Qualität",     "Sicherheit",  "Datenschutz", "Zugang",
};
constexpr int wordCount = int(std::size(words));

struct Library {
    int meetings = 0;
    QString path;
    std::shared_ptr<AppDatabase> db;
    QUuid longMeeting;
    QUuid areaId;
};

QString besideProgram(const QString& name) {
    // Inside the build folder.
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return QFileInfo(program).absoluteDir().filePath(name);
}

QString libraryPath(int meetings) {
    return besideProgram(QStringLiteral("library_bench-%1.sqlite").arg(meetings));
}

QUuid uuid(std::mt19937_64& random) {
    QByteArray bytes(16, Qt::Uninitialized);
    for (int i = 0; i < 16; i += 8) {
        const quint64 v = random();
        std::memcpy(bytes.data() + i, &v, 8);
    }
    bytes[6] = char((bytes[6] & 0x0f) | 0x40);
    bytes[8] = char((bytes[8] & 0x3f) | 0x80);
    return QUuid::fromRfc4122(bytes);
}

QString sentence(std::mt19937_64& random, int minWords, int maxWords, bool rare = false) {
    const int n = minWords + int(random() % quint64(maxWords - minWords + 1));
    QString text;
    for (int i = 0; i < n; ++i) {
        if (i) text += QLatin1Char(' ');
        text += QString::fromUtf8(words[random() % wordCount]);
    }
    if (rare) text += QLatin1Char(' ') + rareWord;
    text[0] = text[0].toUpper();
    return text + QLatin1Char('.');
}

// Ids of the fixed rows, kept deterministic so a run's figures compare with the next.
struct Plan {
    QList<QUuid> areas, projects, tags, contacts, meetings;
    QList<int> segmentsOf; // per meeting
};

void generate(const QString& path, int meetingCount) {
    const int segmentCount = meetingCount * segmentsPerMeeting;
    const QString partial = path + QStringLiteral(".partial");
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(partial + suffix);
    std::mt19937_64 random(20250601);
    QElapsedTimer timer;
    timer.start();
    {
        // The schema as the application makes it; the rows through one plain connection that
        // skips the syncs, which a throw-away file does not need.
        AppDatabase::open(partial);
        sql::ConnectionOptions options;
        options.prepare = AppDatabase::configuration().prepare;
        const std::unique_ptr<sql::Connection> connection = sql::Connection::open(partial, options);
        connection->execute(QStringLiteral("PRAGMA synchronous = OFF"));
        const auto transaction = [&connection](const auto& body) {
            connection->execute(QStringLiteral("BEGIN"));
            body(*connection);
            connection->execute(QStringLiteral("COMMIT"));
        };
        Plan plan;
        transaction([&](sql::Connection& c) {
            for (int a = 0; a < 5; ++a) {
                plan.areas.append(uuid(random));
                c.execute(QStringLiteral("INSERT INTO area (id, name, sortIndex) VALUES (?, ?, ?)"),
                          sql::args(plan.areas.last(), QStringLiteral("Bereich %1").arg(a), a));
            }
            for (int p = 0; p < 20; ++p) {
                plan.projects.append(uuid(random));
                c.execute(
                    QStringLiteral("INSERT INTO project (id, areaId, name, sortIndex) VALUES (?, ?, ?, ?)"),
                    sql::args(plan.projects.last(), plan.areas[p % 5], QStringLiteral("Projekt %1").arg(p),
                              p));
            }
            for (int t = 0; t < 20; ++t) {
                plan.tags.append(uuid(random));
                c.execute(QStringLiteral("INSERT INTO tag (id, name, colorIndex) VALUES (?, ?, ?)"),
                          sql::args(plan.tags.last(), QStringLiteral("Schlagwort %1").arg(t), t % 8));
            }
            for (int p = 0; p < 60; ++p) {
                plan.contacts.append(uuid(random));
                c.execute(
                    QStringLiteral("INSERT INTO contact (id, name, isSelf, createdAt) VALUES (?, ?, ?, ?)"),
                    sql::args(plan.contacts.last(),
                              p == 0 ? QStringLiteral("Ich") : QStringLiteral("Person %1").arg(p), p == 0,
                              QDateTime::fromSecsSinceEpoch(1'600'000'000, Qt::UTC)));
            }
        });
        // The long meeting is the newest; the others share the remaining segments.
        const int rest = segmentCount - longMeetingSegments;
        for (int m = 0; m < meetingCount; ++m) {
            plan.meetings.append(uuid(random));
            plan.segmentsOf.append(m == meetingCount - 1
                                       ? longMeetingSegments
                                       : rest / (meetingCount - 1) + (m < rest % (meetingCount - 1) ? 1 : 0));
        }

        const QDateTime first = QDateTime(QDate(2021, 1, 4), QTime(9, 0), Qt::UTC);
        int m = 0;
        while (m < meetingCount) {
            transaction([&](sql::Connection& c) {
                int written = 0;
                for (; m < meetingCount && written < segmentsPerTransaction; ++m) {
                    const QUuid id = plan.meetings[m];
                    const int segments = plan.segmentsOf[m];
                    const qint64 stepMs = m == meetingCount - 1 ? 2'160 : 9'000;
                    const QDateTime start = first.addSecs(qint64(m) * 4 * 3600 + qint64(random() % 3600));
                    const QDateTime end = start.addMSecs(stepMs * segments);
                    const int scope = int(random() % 10); // 0-5 project, 6-7 area only, 8-9 none
                    std::optional<QUuid> project, area;
                    if (scope < 6) {
                        const int p = int(random() % 20);
                        project = plan.projects[p];
                        area = plan.areas[p % 5];
                    } else if (scope < 8) {
                        area = plan.areas[random() % 5];
                    }
                    const bool summarised = random() % 10 < 6;
                    c.execute(QStringLiteral(
                                  "INSERT INTO meeting (id, title, startedAt, endedAt, status, projectId, "
                                  "areaId, notes, summaryMarkdown, languages) "
                                  "VALUES (?, ?, ?, ?, 'finished', ?, ?, ?, ?, '[\"de\"]')"),
                              sql::args(id, sentence(random, 2, 4).chopped(1), start, end, project, area,
                                        sentence(random, 5, 30),
                                        summarised ? std::optional(QStringLiteral("## Zusammenfassung\n\n") +
                                                                   sentence(random, 60, 120))
                                                   : std::nullopt));
                    const QUuid speakers[] = {uuid(random), uuid(random), uuid(random)};
                    const char* const tracks[] = {"mic", "system", "system"};
                    const char* const labels[] = {"", "1", "2"};
                    for (int s = 0; s < 3; ++s)
                        c.execute(
                            QStringLiteral("INSERT INTO speaker (id, meetingId, trackKind, label, contactId) "
                                           "VALUES (?, ?, ?, ?, ?)"),
                            sql::args(speakers[s], id, QString::fromLatin1(tracks[s]),
                                      QString::fromLatin1(labels[s]),
                                      plan.contacts[s == 0 ? 0 : 1 + int(random() % 59)]));
                    for (int s = 1; s < 3; ++s)
                        c.execute(QStringLiteral(
                                      "INSERT OR IGNORE INTO participant (meetingId, contactId, source) "
                                      "VALUES (?, (SELECT contactId FROM speaker WHERE id = ?), 'speaker')"),
                                  sql::args(id, speakers[s]));
                    for (int t = 0, n = int(random() % 3); t < n; ++t)
                        c.execute(QStringLiteral(
                                      "INSERT OR IGNORE INTO meetingTag (meetingId, tagId) VALUES (?, ?)"),
                                  sql::args(id, plan.tags[random() % 20]));
                    for (const char* kind : {"mic", "system"})
                        c.execute(
                            QStringLiteral("INSERT INTO audioTrack (meetingId, kind, filePath, durationMs) "
                                           "VALUES (?, ?, ?, ?)"),
                            sql::args(id, QString::fromLatin1(kind),
                                      QStringLiteral("/audio/%1-%2.m4a").arg(m).arg(QLatin1String(kind)),
                                      stepMs * segments));
                    for (int t = 0; t < 2; ++t)
                        c.execute(
                            QStringLiteral("INSERT INTO actionItem (id, meetingId, text) VALUES (?, ?, ?)"),
                            sql::args(uuid(random), id, sentence(random, 4, 9)));
                    for (int s = 0; s < segments; ++s) {
                        const int speaker = int(random() % 3);
                        c.execute(QStringLiteral(
                                      "INSERT INTO segment (id, meetingId, trackKind, speakerId, startMs, "
                                      "endMs, text, source, provider, language, isEcho) "
                                      "VALUES (?, ?, ?, ?, ?, ?, ?, 'batch', 'bench', 'de', ?)"),
                                  sql::args(uuid(random), id, QString::fromLatin1(tracks[speaker]),
                                            speakers[speaker], stepMs * s, stepMs * s + stepMs - 200,
                                            sentence(random, 6, 24, random() % 50'000 == 0),
                                            random() % 50 == 0));
                    }
                    written += segments;
                }
            });
            std::fprintf(stderr, "library_bench: %d of %d meetings written (%.0f s)\n", m, meetingCount,
                         double(timer.elapsed()) / 1000);
        }
        // The plain connection does not fold the talk its lines noted, as the application's writes do.
        transaction([](sql::Connection& c) { SpeakerTalk::fold(c); });
        connection->execute(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    }
    QFile::remove(partial + QStringLiteral("-wal"));
    QFile::remove(partial + QStringLiteral("-shm"));
    if (!QFile::rename(partial, path))
        throw std::runtime_error("cannot move the generated library into place");
}

Library& library(int meetings) {
    static std::map<int, Library> opened;
    auto found = opened.find(meetings);
    if (found != opened.end()) return found->second;
    Library l;
    l.meetings = meetings;
    l.path = libraryPath(meetings);
    if (!QFileInfo::exists(l.path)) generate(l.path, meetings);
    l.db = AppDatabase::open(l.path);
    l.db->writer().read([&](sql::Connection& c) {
        // The newest meeting is the long one.
        l.longMeeting =
            *c.fetchValue<QUuid>(QStringLiteral("SELECT id FROM meeting ORDER BY startedAt DESC LIMIT 1"));
        l.areaId = *c.fetchValue<QUuid>(QStringLiteral("SELECT id FROM area ORDER BY sortIndex LIMIT 1"));
    });
    return opened.emplace(meetings, std::move(l)).first->second;
}

// Where the raw side leaves what it read, so that the compiler keeps the reads.
volatile quint64 checksum = 0;

// ---- the raw side ------------------------------------------------------------------------------

struct RawStatement {
    QString sql;
    sql::Arguments arguments{};
};

// The tag collation as the schema names it, so that the raw statements order tags alike.
int rawCollate(void* collator, int lengthA, const void* a, int lengthB, const void* b) {
    UErrorCode status = U_ZERO_ERROR;
    return int(ucol_strcollUTF8(static_cast<UCollator*>(collator), static_cast<const char*>(a), lengthA,
                                static_cast<const char*>(b), lengthB, &status));
}

// A plain read-only connection: statements prepared once, stepped to the end, every column read.
class RawConnection {
public:
    explicit RawConnection(const QString& path) {
        if (sqlite3_open_v2(path.toUtf8().constData(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            throw std::runtime_error("raw connection: cannot open the library");
        UErrorCode status = U_ZERO_ERROR;
        UCollator* collator = ucol_open("de", &status);
        ucol_setStrength(collator, UCOL_SECONDARY);
        sqlite3_create_collation_v2(db_, LibraryCollation::name, SQLITE_UTF8, collator, &rawCollate,
                                    [](void* c) { ucol_close(static_cast<UCollator*>(c)); });
    }
    ~RawConnection() {
        for (auto& [text, statement] : statements_)
            sqlite3_finalize(statement);
        sqlite3_close_v2(db_);
    }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    // All statements in one read transaction; the rows they returned.
    qint64 run(const std::vector<RawStatement>& statements) {
        exec("BEGIN");
        qint64 rows = 0;
        for (const RawStatement& s : statements)
            rows += step(s);
        exec("COMMIT");
        return rows;
    }

private:
    void exec(const char* text) {
        if (sqlite3_exec(db_, text, nullptr, nullptr, nullptr) != SQLITE_OK) fail(text);
    }
    [[noreturn]] void fail(const QString& what) {
        throw std::runtime_error(QStringLiteral("raw statement failed: %1: %2")
                                     .arg(what, QString::fromUtf8(sqlite3_errmsg(db_)))
                                     .toStdString());
    }

    qint64 step(const RawStatement& s) {
        sqlite3_stmt*& statement = statements_[s.sql];
        if (!statement && sqlite3_prepare_v3(db_, s.sql.toUtf8().constData(), -1, SQLITE_PREPARE_PERSISTENT,
                                             &statement, nullptr) != SQLITE_OK)
            fail(s.sql);
        for (int i = 0; i < int(s.arguments.size()); ++i) {
            const sql::Value& v = s.arguments[std::size_t(i)];
            if (const auto* n = std::get_if<qint64>(&v)) {
                sqlite3_bind_int64(statement, i + 1, *n);
            } else if (const auto* text = std::get_if<QString>(&v)) {
                const QByteArray utf8 = text->toUtf8();
                sqlite3_bind_text(statement, i + 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
            } else if (const auto* bytes = std::get_if<QByteArray>(&v)) {
                sqlite3_bind_blob(statement, i + 1, bytes->constData(), int(bytes->size()), SQLITE_TRANSIENT);
            } else {
                sqlite3_bind_null(statement, i + 1);
            }
        }
        qint64 rows = 0;
        int rc;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
            ++rows;
            const int columns = sqlite3_column_count(statement);
            for (int c = 0; c < columns; ++c) {
                switch (sqlite3_column_type(statement, c)) {
                case SQLITE_INTEGER:
                    sink_ += quint64(sqlite3_column_int64(statement, c));
                    break;
                case SQLITE_FLOAT:
                    sink_ += quint64(sqlite3_column_double(statement, c));
                    break;
                case SQLITE_TEXT:
                    sink_ += *sqlite3_column_text(statement, c) + quint64(sqlite3_column_bytes(statement, c));
                    break;
                case SQLITE_BLOB:
                    sink_ += quint64(reinterpret_cast<quintptr>(sqlite3_column_blob(statement, c))) +
                             quint64(sqlite3_column_bytes(statement, c));
                    break;
                default:
                    break;
                }
            }
        }
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        if (rc != SQLITE_DONE) fail(s.sql);
        checksum = sink_;
        return rows;
    }

    sqlite3* db_ = nullptr;
    std::map<QString, sqlite3_stmt*> statements_;
    quint64 sink_ = 0; // read by nobody; stops the column reads from being left out
};

// ---- the operations ----------------------------------------------------------------------------

struct Operation {
    QString name;
    std::function<qint64()> product; // the size of the result
    std::vector<RawStatement> raw;
};

// The meeting columns the lists read (no long texts), as `m`.
const QString listedMeetings = QStringLiteral("(SELECT rowid AS rid, ") + listedMeetingColumns() +
                               QStringLiteral(" FROM meeting) m ");
// A meeting row with its project's and area's names, as the lists show them.
const QString listedMeeting = QStringLiteral("SELECT m.*, p.name, a.name FROM ") + listedMeetings +
                              QStringLiteral("LEFT JOIN project p ON p.id = m.projectId "
                                             "LEFT JOIN area a ON a.id = coalesce(m.areaId, p.areaId) ");
// Per listed meeting (alias m) its tags and everyone who took part, in one statement with the
// meeting row: for pages of a few dozen meetings.
const QString pageLinks = QStringLiteral(
    ", (SELECT group_concat(hex(t.id) || t.name || t.colorIndex) FROM meetingTag mt JOIN tag t ON t.id = "
    "mt.tagId WHERE mt.meetingId = m.id), (SELECT group_concat(hex(contactId)) FROM (SELECT contactId FROM "
    "participant WHERE meetingId = m.id UNION SELECT contactId FROM speaker WHERE meetingId = m.id AND "
    "contactId IS NOT NULL)) ");
// The plain form of the full-text search of the history and of searchMeetings(text).
const QString searchCondition =
    QStringLiteral("(m.rowid IN (SELECT rowid FROM meetingSearch WHERE meetingSearch MATCH ?1) OR m.id IN "
                   "(SELECT s.meetingId FROM segment s JOIN segmentSearch ON segmentSearch.rowid = s.rowid "
                   "WHERE segmentSearch MATCH ?1 AND s.isEcho = 0))");

RawStatement page(const QString& where, qint64 limit, qint64 offset, sql::Arguments arguments = {}) {
    // The first placeholders are the filter's; limit and offset follow.
    const int next = int(arguments.size()) + 1;
    arguments.push_back(limit);
    arguments.push_back(offset);
    return {QStringLiteral("SELECT m.*, p.name, a.name") + pageLinks +
                QStringLiteral("FROM meeting m LEFT JOIN project p ON p.id = m.projectId LEFT JOIN area a ON "
                               "a.id = coalesce(m.areaId, p.areaId) WHERE %1 ORDER BY m.startedAt DESC, "
                               "m.rowid DESC LIMIT ?%2 OFFSET ?%3")
                    .arg(where)
                    .arg(next)
                    .arg(next + 1),
            std::move(arguments)};
}

// The plain form of searchSnippets(text) for the pattern `match`.
std::vector<RawStatement> snippetStatements(const QString& match) {
    return {{QStringLiteral("SELECT m.id, snippet(meetingSearch, -1, ?2, ?3, '\u2026', 14) FROM meetingSearch "
                            "JOIN meeting m ON m.rowid = meetingSearch.rowid WHERE meetingSearch MATCH ?1 AND "
                            "m.deletedAt IS NULL"),
             {match, AppDatabase::snippetMarkStart, AppDatabase::snippetMarkEnd}},
            {QStringLiteral(
                 "SELECT s.meetingId, snippet(segmentSearch, 0, ?2, ?3, '\u2026', 14) FROM "
                 "segmentSearch JOIN segment s ON s.rowid = segmentSearch.rowid JOIN meeting m ON m.id "
                 "= s.meetingId WHERE segmentSearch MATCH ?1 AND s.isEcho = 0 AND m.deletedAt IS NULL "
                 "ORDER BY s.startMs, s.rowid"),
             {match, AppDatabase::snippetMarkStart, AppDatabase::snippetMarkEnd}}};
}

// The plain form of searchSnippets(text, ids) for the meetings that `pageWhere` (the search as
// ?1, an area as ?4) lists at `offset`: every matching row of those meetings gets its snippet.
std::vector<RawStatement> pageSnippetStatements(const QString& match, const QString& pageWhere, qint64 offset,
                                                std::optional<sql::Value> area = std::nullopt) {
    const QString listed =
        QStringLiteral(" AND m.id IN (SELECT m.id FROM meeting m WHERE %1 ORDER BY m.startedAt DESC, m.rowid DESC "
                       "LIMIT 100 OFFSET %2)")
            .arg(pageWhere)
            .arg(offset);
    std::vector<RawStatement> statements = snippetStatements(match);
    for (RawStatement& statement : statements) {
        statement.sql.replace(QStringLiteral(" ORDER BY s.startMs"), listed + QStringLiteral(" ORDER BY s.startMs"));
        if (!statement.sql.contains(listed)) statement.sql += listed;
        statement.arguments.push_back(area.value_or(sql::Value{}));
    }
    return statements;
}

// What the history page reads for one search: the count, the page of 100 at `offset` and the
// snippets of that page's meetings.
qint64 historyPageRead(AppDatabase& db, const HistoryQuery& query, qint64 offset, bool count) {
    const QList<MeetingListItem> page = db.history(query, 100, offset);
    QList<QUuid> ids;
    for (const MeetingListItem& item : page)
        ids.append(item.meeting->id);
    return (count ? db.historyCount(query) : 0) + page.size() +
           qint64(db.searchSnippets(query.search, ids).size());
}

std::vector<Operation> operations(Library& lib) {
    AppDatabase& db = *lib.db;
    const QString rare = *SearchPattern::allPrefixes(rareWord);
    const QString common = *SearchPattern::allPrefixes(QStringLiteral("Lieferung Rabat"));
    const QString budget = *SearchPattern::allPrefixes(QStringLiteral("Budget"));
    const qint64 deep = qint64(lib.meetings) * 9 / 10;
    const sql::Value area = sql::encode(lib.areaId);
    const sql::Value longMeeting = sql::encode(lib.longMeeting);
    HistoryQuery areaSearch;
    areaSearch.areaId = lib.areaId;
    areaSearch.search = QStringLiteral("Budget");
    HistoryQuery commonSearch;
    commonSearch.search = QStringLiteral("Lieferung Rabat");
    const std::vector<RawStatement> allLinks = {
        {QStringLiteral("SELECT meetingTag.meetingId, tag.* FROM meetingTag JOIN tag ON tag.id = "
                        "meetingTag.tagId ORDER BY meetingTag.rowid")},
        {QStringLiteral("SELECT meetingId, contactId FROM participant")},
        {QStringLiteral("SELECT meetingId, contactId FROM speaker WHERE contactId IS NOT NULL")},
    };
    const auto with = [](std::vector<RawStatement> first, const std::vector<RawStatement>& more) {
        first.insert(first.end(), more.begin(), more.end());
        return first;
    };

    return {
        {QStringLiteral("history, first page"),
         [&db] { return db.history(HistoryQuery{}, 50, 0).size(); },
         {page(QStringLiteral("m.deletedAt IS NULL"), 50, 0)}},
        {QStringLiteral("history, deep page"),
         [&db, deep] { return db.history(HistoryQuery{}, 50, deep).size(); },
         {page(QStringLiteral("m.deletedAt IS NULL"), 50, deep)}},
        {QStringLiteral("meeting list"), [&db] { return db.meetingList().size(); },
         with({{listedMeeting +
                QStringLiteral("WHERE m.deletedAt IS NULL ORDER BY m.startedAt DESC, m.rid")}},
              allLinks)},
        {QStringLiteral("3-hour meeting document"),
         [&db, &lib] { return db.meetingDocument(lib.longMeeting)->lines.size(); },
         {
             {QStringLiteral("SELECT m.*, p.*, a.* FROM meeting m LEFT JOIN project p ON p.id = m.projectId "
                             "LEFT JOIN area a ON a.id = coalesce(m.areaId, p.areaId) WHERE m.id = ?"),
              {longMeeting}},
             {QStringLiteral(
                  "SELECT * FROM tag WHERE id IN (SELECT tagId FROM meetingTag WHERE meetingId = ?) "
                  "ORDER BY name"),
              {longMeeting}},
             {QStringLiteral("SELECT * FROM speaker WHERE meetingId = ?"), {longMeeting}},
             {QStringLiteral("SELECT * FROM contact")},
             {QStringLiteral("SELECT contactId FROM participant WHERE meetingId = ?"), {longMeeting}},
             {QStringLiteral("SELECT kind FROM meetingKind WHERE meetingId = ?"), {longMeeting}},
             {QStringLiteral(
                  "SELECT * FROM segment WHERE meetingId = ? AND isEcho = 0 ORDER BY startMs, rowid"),
              {longMeeting}},
             {QStringLiteral("SELECT * FROM audioTrack WHERE meetingId = ? ORDER BY kind"), {longMeeting}},
             {QStringLiteral("SELECT * FROM attachment WHERE meetingId = ? ORDER BY addedAt, rowid"),
              {longMeeting}},
             {QStringLiteral("SELECT * FROM invitee WHERE meetingId = ? ORDER BY name, rowid"),
              {longMeeting}},
         }},
        {QStringLiteral("people list"),
         [&db] { return db.peopleList().size(); },
         {
             {QStringLiteral("SELECT * FROM contact ORDER BY rowid")},
             {QStringLiteral("SELECT id, startedAt, deletedAt IS NOT NULL FROM meeting")},
             {QStringLiteral("SELECT meetingId, assigneeContactId FROM actionItem WHERE done = 0")},
             {QStringLiteral("SELECT contactId, meetingId FROM participant")},
             {QStringLiteral("SELECT contactId, meetingId FROM speaker WHERE contactId IS NOT NULL")},
             {QStringLiteral("SELECT contactId, meetingId FROM mention")},
             {QStringLiteral(
                 "SELECT assigneeContactId, meetingId FROM actionItem WHERE assigneeContactId IS NOT NULL")},
         }},
        {QStringLiteral("task list"),
         [&db] { return db.allTasks().size(); },
         {
             {QStringLiteral("SELECT ") + listedMeetingColumns() + QStringLiteral(" FROM meeting WHERE deletedAt IS NULL")},
             {QStringLiteral("SELECT * FROM contact")},
             {QStringLiteral("SELECT * FROM actionItem")},
         }},
        {QStringLiteral("search, rare term"),
         [&db] { return db.searchMeetings(rareWord).size(); },
         {{QStringLiteral("SELECT m.id FROM meeting m WHERE m.deletedAt IS NULL AND ") + searchCondition +
               QStringLiteral(" ORDER BY m.startedAt DESC, m.rowid DESC"),
           {rare}}}},
        {QStringLiteral("search, two common prefixes"),
         [&db] { return db.searchMeetings(QStringLiteral("Lieferung Rabat")).size(); },
         {{QStringLiteral("SELECT m.id FROM meeting m WHERE m.deletedAt IS NULL AND ") + searchCondition +
               QStringLiteral(" ORDER BY m.startedAt DESC, m.rowid DESC"),
           {common}}}},
        {QStringLiteral("snippets, rare term"),
         [&db] { return db.searchSnippets(rareWord).size(); },
         {{QStringLiteral("SELECT m.id, snippet(meetingSearch, -1, ?2, ?3, '\u2026', 14) FROM meetingSearch "
                          "JOIN meeting m ON m.rowid = meetingSearch.rowid WHERE meetingSearch MATCH ?1 AND "
                          "m.deletedAt IS NULL"),
           {rare, AppDatabase::snippetMarkStart, AppDatabase::snippetMarkEnd}},
          {QStringLiteral(
               "SELECT s.meetingId, snippet(segmentSearch, 0, ?2, ?3, '\u2026', 14) FROM "
               "segmentSearch JOIN segment s ON s.rowid = segmentSearch.rowid JOIN meeting m ON m.id "
               "= s.meetingId WHERE segmentSearch MATCH ?1 AND s.isEcho = 0 AND m.deletedAt IS NULL "
               "ORDER BY s.startMs, s.rowid"),
           {rare, AppDatabase::snippetMarkStart, AppDatabase::snippetMarkEnd}}}},
        {QStringLiteral("history, area + search"),
         [&db, areaSearch] { return db.history(areaSearch, 50, 0).size(); },
         {page(QStringLiteral("m.deletedAt IS NULL AND m.areaId = ?2 AND ") + searchCondition, 50, 0,
               {budget, area})}},
        {QStringLiteral("history count, area + search"),
         [&db, areaSearch] { return db.historyCount(areaSearch); },
         {{QStringLiteral("SELECT count(*) FROM meeting m WHERE m.deletedAt IS NULL AND m.areaId = ?2 AND ") +
               searchCondition,
           {budget, area}}}},
        // What the history page reads for one keystroke in the sidebar's search: the count, the
        // first page of 100 and its meetings' snippets; a further page of a search; and a page
        // far down the list.
        {QStringLiteral("history page keystroke, two common prefixes"),
         [&db, commonSearch] { return historyPageRead(db, commonSearch, 0, true); },
         with({{QStringLiteral("SELECT count(*) FROM meeting m WHERE m.deletedAt IS NULL AND ") + searchCondition,
                {common}},
               page(QStringLiteral("m.deletedAt IS NULL AND ") + searchCondition, 100, 0, {common})},
              pageSnippetStatements(common, QStringLiteral("m.deletedAt IS NULL AND ") + searchCondition, 0))},
        {QStringLiteral("history page keystroke, area + search"),
         [&db, areaSearch] { return historyPageRead(db, areaSearch, 0, true); },
         with({{QStringLiteral("SELECT count(*) FROM meeting m WHERE m.deletedAt IS NULL AND m.areaId = ?2 AND ") +
                    searchCondition,
                {budget, area}},
               page(QStringLiteral("m.deletedAt IS NULL AND m.areaId = ?2 AND ") + searchCondition, 100, 0,
                    {budget, area})},
              pageSnippetStatements(budget,
                                    QStringLiteral("m.deletedAt IS NULL AND m.areaId = ?4 AND ") + searchCondition,
                                    0, area))},
        {QStringLiteral("history page, search loadMore"),
         [&db, commonSearch, deep] { return historyPageRead(db, commonSearch, deep / 2, false); },
         with({page(QStringLiteral("m.deletedAt IS NULL AND ") + searchCondition, 100, deep / 2, {common})},
              pageSnippetStatements(common, QStringLiteral("m.deletedAt IS NULL AND ") + searchCondition,
                                    deep / 2))},
        // The snippets of every match, which the page no longer reads.
        {QStringLiteral("history keystroke, all snippets, two common prefixes"),
         [&db, commonSearch] {
             return qint64(db.searchSnippets(commonSearch.search).size()) + db.historyCount(commonSearch) +
                    db.history(commonSearch, 100, 0).size();
         },
         with(snippetStatements(common),
              {{QStringLiteral("SELECT count(*) FROM meeting m WHERE m.deletedAt IS NULL AND ") + searchCondition,
                {common}},
               page(QStringLiteral("m.deletedAt IS NULL AND ") + searchCondition, 100, 0, {common})})},
        {QStringLiteral("history keystroke, all snippets, area + search"),
         [&db, areaSearch] {
             return qint64(db.searchSnippets(areaSearch.search).size()) + db.historyCount(areaSearch) +
                    db.history(areaSearch, 100, 0).size();
         },
         with(snippetStatements(budget),
              {{QStringLiteral("SELECT count(*) FROM meeting m WHERE m.deletedAt IS NULL AND m.areaId = ?2 AND ") +
                    searchCondition,
                {budget, area}},
               page(QStringLiteral("m.deletedAt IS NULL AND m.areaId = ?2 AND ") + searchCondition, 100, 0,
                    {budget, area})})},
        {QStringLiteral("history page, deep loadMore"),
         [&db, deep] { return db.history(HistoryQuery{}, 100, deep).size(); },
         {page(QStringLiteral("m.deletedAt IS NULL"), 100, deep)}},
    };
}

// ---- timing ------------------------------------------------------------------------------------

bool cpuTime = false;

double now() {
    if (!cpuTime)
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double milliseconds(const std::function<void()>& run) {
    const double start = now();
    run();
    return now() - start;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Figure {
    double first = 0;   // the product's first call in this process
    double product = 0; // medians
    double raw = 0;
    qint64 items = 0;
    qint64 rawRows = 0;
};

std::vector<Figure> measure(Library& lib, const std::vector<Operation>& ops, int repetitions) {
    RawConnection raw(lib.path);
    std::vector<Figure> figures;
    for (const Operation& op : ops) {
        Figure figure;
        figure.first = milliseconds([&] { figure.items = op.product(); });
        figure.rawRows = raw.run(op.raw); // warms the raw side as the first call warmed the product
        std::vector<double> product, plain;
        for (int r = 0; r < repetitions; ++r) {
            // Alternating which goes first evens out what one leaves in the caches for the other.
            const auto runProduct = [&] { product.push_back(milliseconds([&] { op.product(); })); };
            const auto runRaw = [&] { plain.push_back(milliseconds([&] { raw.run(op.raw); })); };
            if (r % 2 == 0) {
                runProduct();
                runRaw();
            } else {
                runRaw();
                runProduct();
            }
        }
        figure.product = median(product);
        figure.raw = median(plain);
        figures.push_back(figure);
    }
    return figures;
}

void printTable(const Library& lib, const std::vector<Operation>& ops, const std::vector<Figure>& figures,
                int repetitions) {
    std::printf("\n%d meetings, %d segments (%s), medians of %d interleaved repetitions%s\n", lib.meetings,
                lib.meetings * segmentsPerMeeting, qPrintable(QFileInfo(lib.path).fileName()), repetitions,
                cpuTime ? ", processor time" : "");
    std::printf("%-32s %11s %9s %7s %10s %8s %9s\n", "operation", "product ms", "raw ms", "ratio", "first ms",
                "items", "raw rows");
    for (std::size_t i = 0; i < ops.size(); ++i) {
        const Figure& f = figures[i];
        std::printf("%-32s %11.3f %9.3f %7.2f %10.3f %8lld %9lld\n", qPrintable(ops[i].name), f.product,
                    f.raw, f.product / f.raw, f.first, f.items, f.rawRows);
    }
    std::fflush(stdout);
}

// How each operation grows from one size to the next, beside its raw statements.
void printGrowth(const std::vector<int>& sizes, const std::vector<QString>& names,
                 const std::vector<std::vector<Figure>>& figures) {
    for (std::size_t s = 1; s < sizes.size(); ++s) {
        std::printf("\ngrowth %d -> %d meetings\n%-32s %11s %9s\n", sizes[s - 1], sizes[s], "operation",
                    "product x", "raw x");
        for (std::size_t i = 0; i < names.size(); ++i)
            std::printf("%-32s %11.2f %9.2f\n", qPrintable(names[i]),
                        figures[s][i].product / figures[s - 1][i].product,
                        figures[s][i].raw / figures[s - 1][i].raw);
    }
}

// The long reads keep what they decoded for their next read: read once before the dump, so that
// the dump shows reads through what was kept (on the varied copy, kept before the edge cases
// changed the rows).
void readOnce(AppDatabase& db, const QUuid& longMeeting) {
    db.meetingList();
    db.allTasks();
    db.meetingDocument(longMeeting);
}

int dumpReadModels(int meetings, const QString& out, const QString& variedCopy) {
    Library& lib = library(meetings);
    if (variedCopy.isEmpty()) {
        readOnce(*lib.db, lib.longMeeting);
        readmodeldump::dump(*lib.db, out, lib.longMeeting, lib.areaId);
        return 0;
    }
    const bool fresh = !QFileInfo::exists(variedCopy);
    if (fresh) {
        sql::ConnectionOptions options;
        options.prepare = AppDatabase::configuration().prepare;
        sql::Connection::open(lib.path, options)->execute(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        if (!QFile::copy(lib.path, variedCopy)) throw std::runtime_error("cannot copy the library");
    }
    const std::shared_ptr<AppDatabase> copy = AppDatabase::open(variedCopy);
    readOnce(*copy, lib.longMeeting);
    if (fresh) readmodeldump::vary(*copy, lib.longMeeting);
    readmodeldump::dump(*copy, out, lib.longMeeting, lib.areaId);
    return 0;
}

// ---- pages the meeting list reads -------------------------------------------------------------

// The default file system of SQLite with every read of a main database file counted by its offset,
// while `counting` is set: registered as the default, so every connection of the process reads
// through it.
namespace countingvfs {

sqlite3_vfs* base = nullptr;
sqlite3_vfs vfs{};
std::atomic<bool> counting = false;
std::mutex readsMutex;
std::map<qint64, int> readsAt; // offset -> reads
qint64 bytes = 0;

struct File {
    sqlite3_file base; // SQLite's part first
    sqlite3_file* real;
    bool main;
};

File* of(sqlite3_file* f) { return reinterpret_cast<File*>(f); }

int xClose(sqlite3_file* f) {
    const int rc = of(f)->real->pMethods ? of(f)->real->pMethods->xClose(of(f)->real) : SQLITE_OK;
    sqlite3_free(of(f)->real);
    return rc;
}
int xRead(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
    if (of(f)->main && counting) {
        std::lock_guard lock(readsMutex);
        ++readsAt[offset];
        bytes += amount;
    }
    return of(f)->real->pMethods->xRead(of(f)->real, buffer, amount, offset);
}
#define FORWARD(name, params, args) \
    int name params { return of(f)->real->pMethods->name args; }
FORWARD(xWrite, (sqlite3_file * f, const void* b, int n, sqlite3_int64 o), (of(f)->real, b, n, o))
FORWARD(xTruncate, (sqlite3_file * f, sqlite3_int64 n), (of(f)->real, n))
FORWARD(xSync, (sqlite3_file * f, int flags), (of(f)->real, flags))
FORWARD(xFileSize, (sqlite3_file * f, sqlite3_int64* n), (of(f)->real, n))
FORWARD(xLock, (sqlite3_file * f, int l), (of(f)->real, l))
FORWARD(xUnlock, (sqlite3_file * f, int l), (of(f)->real, l))
FORWARD(xCheckReservedLock, (sqlite3_file * f, int* out), (of(f)->real, out))
FORWARD(xFileControl, (sqlite3_file * f, int op, void* arg), (of(f)->real, op, arg))
FORWARD(xSectorSize, (sqlite3_file * f), (of(f)->real))
FORWARD(xDeviceCharacteristics, (sqlite3_file * f), (of(f)->real))
FORWARD(xShmMap, (sqlite3_file * f, int i, int n, int w, void volatile** p), (of(f)->real, i, n, w, p))
FORWARD(xShmLock, (sqlite3_file * f, int o, int n, int flags), (of(f)->real, o, n, flags))
FORWARD(xShmUnmap, (sqlite3_file * f, int d), (of(f)->real, d))
FORWARD(xFetch, (sqlite3_file * f, sqlite3_int64 o, int n, void** p), (of(f)->real, o, n, p))
FORWARD(xUnfetch, (sqlite3_file * f, sqlite3_int64 o, void* p), (of(f)->real, o, p))
#undef FORWARD
void xShmBarrier(sqlite3_file* f) { of(f)->real->pMethods->xShmBarrier(of(f)->real); }

const sqlite3_io_methods methods = {3,        xClose,      xRead,   xWrite,      xTruncate,
                                    xSync,    xFileSize,   xLock,   xUnlock,     xCheckReservedLock,
                                    xFileControl, xSectorSize, xDeviceCharacteristics, xShmMap, xShmLock,
                                    xShmBarrier, xShmUnmap, xFetch, xUnfetch};

int xOpen(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags) {
    File* file = of(f);
    file->base.pMethods = nullptr;
    file->real = static_cast<sqlite3_file*>(sqlite3_malloc(base->szOsFile));
    if (!file->real) return SQLITE_NOMEM;
    std::memset(file->real, 0, std::size_t(base->szOsFile));
    file->main = (flags & SQLITE_OPEN_MAIN_DB) != 0;
    const int rc = base->xOpen(base, name, file->real, flags, outFlags);
    if (rc != SQLITE_OK) {
        sqlite3_free(file->real);
        return rc;
    }
    file->base.pMethods = &methods;
    return SQLITE_OK;
}

void install() {
    base = sqlite3_vfs_find(nullptr);
    vfs = *base;
    vfs.zName = "counting";
    vfs.szOsFile = int(sizeof(File));
    vfs.xOpen = xOpen;
    vfs.pNext = nullptr;
    sqlite3_vfs_register(&vfs, 1);
}

} // namespace countingvfs

// The meeting list read the first time after the library opened (as the window's start reads it)
// and once more: how many reads of the file, of how many distinct pages, and how many pages were
// read more than once. Memory-mapped reads are off, so every page SQLite needs from the file is a read.
int listPages(const std::vector<int>& sizes) {
    std::printf("\nthe meeting list's reads of the library file (pages of 4 KiB)\n%-9s %9s %8s %10s %10s %9s %10s %9s\n",
                "meetings", "file", "rows", "reads", "distinct", "repeated", "MiB read", "ms");
    for (const int size : sizes) {
        Library& lib = library(size);
        const qint64 filePages = QFileInfo(lib.path).size() / 4096;
        for (const char* pass : {"first", "again"}) {
            {
                std::lock_guard lock(countingvfs::readsMutex);
                countingvfs::readsAt.clear();
                countingvfs::bytes = 0;
            }
            countingvfs::counting = true;
            qint64 rows = 0;
            const double ms = milliseconds([&] { rows = lib.db->meetingList().size(); });
            countingvfs::counting = false;
            qint64 reads = 0, repeated = 0;
            for (const auto& [offset, n] : countingvfs::readsAt) {
                reads += n;
                if (n > 1) ++repeated;
            }
            std::printf("%-9s %9lld %8lld %10lld %10lld %9lld %10.1f %9.1f  %s\n",
                        qPrintable(QString::number(size)), filePages, rows, reads,
                        qint64(countingvfs::readsAt.size()), repeated, double(countingvfs::bytes) / 1048576.0, ms,
                        pass);
        }
        std::fflush(stdout);
    }
    return 0;
}

// ---- first reads in fresh processes ------------------------------------------------------------

// Run in a child: opens the library as a start would, then times one operation's first read,
// the product's or the raw statements', and prints the milliseconds.
int firstReadChild(int meetings, int index, bool raw) {
    Library& lib = library(meetings);
    const std::vector<Operation> ops = operations(lib);
    if (index < 0 || index >= int(ops.size())) return 2;
    const Operation& op = ops[std::size_t(index)];
    double ms = 0;
    if (raw) {
        RawConnection connection(lib.path);
        ms = milliseconds([&] { connection.run(op.raw); });
    } else {
        ms = milliseconds([&] { op.product(); });
    }
    std::printf("%.3f\n", ms);
    return 0;
}

double firstReadInFreshProcess(int meetings, int index, bool raw) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath(),
                {QStringLiteral("--first-read=%1").arg(index), QStringLiteral("--meetings=%1").arg(meetings),
                 raw ? QStringLiteral("--raw") : QStringLiteral("--product"),
                 cpuTime ? QStringLiteral("--cpu") : QString()});
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        throw std::runtime_error(QStringLiteral("the first-read process of operation %1 (%2) failed: exit %3")
                                     .arg(index)
                                     .arg(raw ? QStringLiteral("raw") : QStringLiteral("product"))
                                     .arg(child.exitCode())
                                     .toStdString());
    bool ok = false;
    const double ms = QString::fromLatin1(child.readAllStandardOutput()).trimmed().toDouble(&ok);
    if (!ok) throw std::runtime_error("a first-read process printed no time");
    return ms;
}

// Each operation's first read, product and raw each in a fresh process of its own, the two
// interleaved (which goes first alternates); medians and their ratio per library size.
int firstReads(const std::vector<int>& sizes, const QString& only, int repetitions) {
    for (const int size : sizes) {
        Library& lib = library(size);
        const std::vector<Operation> ops = operations(lib);
        std::printf("\n%d meetings (%s), first reads in fresh processes, medians of %d interleaved runs%s\n",
                    size, qPrintable(QFileInfo(lib.path).fileName()), repetitions,
                    cpuTime ? ", processor time" : "");
        std::printf("%-52s %13s %9s %7s\n", "operation", "product ms", "raw ms", "ratio");
        for (int i = 0; i < int(ops.size()); ++i) {
            if (!only.isEmpty() && !ops[std::size_t(i)].name.contains(only, Qt::CaseInsensitive)) continue;
            std::vector<double> product, plain;
            for (int r = 0; r < repetitions; ++r) {
                const bool rawFirst = r % 2 == 1;
                for (const bool raw : {rawFirst, !rawFirst})
                    (raw ? plain : product).push_back(firstReadInFreshProcess(size, i, raw));
            }
            const double p = median(product), q = median(plain);
            std::printf("%-52s %13.3f %9.3f %7.2f\n", qPrintable(ops[std::size_t(i)].name), p, q, p / q);
            std::fflush(stdout);
        }
    }
    return 0;
}

// ---- first searches of a running window ------------------------------------------------------

constexpr int searchesInARow = 6;
const QString searchedTexts[] = {QStringLiteral("Lieferung Rabat"), rareWord};

// What a child does before the searches: nothing, read the lists as the window does, or read
// them and then make ahead what the window makes once the search field takes the keyboard
// (AppDatabase::prepareSearches, TaskSearch::prepare).
enum class BeforeSearches { nothing, lists, prepared };

// Run in a child: opens the library as a start would, does `before`, then times the window's
// searches one after another, each as the window runs it (the meetings, then the tasks), and
// prints the milliseconds of the meeting part on one line and of the task part on the next.
int firstSearchesChild(int meetings, BeforeSearches before, int text) {
    Library& lib = library(meetings);
    // The sidebar's task list, which the window reads at start.
    QList<TaskListItem> listed;
    if (before != BeforeSearches::nothing) {
        lib.db->meetingList();
        listed = lib.db->allTasks();
    }
    app::TaskSearch tasks(lib.db);
    if (before == BeforeSearches::prepared) {
        lib.db->prepareSearches();
        tasks.prepare();
    }
    std::vector<double> meetingTimes, taskTimes;
    for (int i = 0; i < searchesInARow; ++i) {
        meetingTimes.push_back(milliseconds([&] { lib.db->searchMeetings(searchedTexts[text]); }));
        taskTimes.push_back(milliseconds([&] { tasks.matching(support::fold(searchedTexts[text])); }));
    }
    for (const auto* times : {&meetingTimes, &taskTimes}) {
        for (const double ms : *times)
            std::printf("%.3f ", ms);
        std::printf("\n");
    }
    return 0;
}

const char* const beforeNames[] = {"nothing", "lists read", "prepared"};

// The times of the meeting part and of the task part, searchesInARow each.
std::array<std::vector<double>, 2> searchesInFreshProcess(int meetings, BeforeSearches before, int text) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath(),
                {QStringLiteral("--first-search=%1").arg(text), QStringLiteral("--meetings=%1").arg(meetings),
                 QStringLiteral("--before=%1").arg(int(before)),
                 cpuTime ? QStringLiteral("--cpu") : QString()});
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        throw std::runtime_error("a first-search process failed");
    const QStringList lines = QString::fromLatin1(child.readAllStandardOutput()).split(QLatin1Char('\n'));
    std::array<std::vector<double>, 2> parts;
    for (std::size_t part = 0; part < parts.size() && qsizetype(part) < lines.size(); ++part)
        for (const QString& figure : lines[qsizetype(part)].split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            bool ok = false;
            const double ms = figure.trimmed().toDouble(&ok);
            if (ok) parts[part].push_back(ms);
        }
    for (const std::vector<double>& times : parts)
        if (times.size() != std::size_t(searchesInARow))
            throw std::runtime_error("a first-search process printed no times");
    return parts;
}

// Medians over fresh processes of the first, the second and the later searches (the median of
// the third to the last), the meeting part and the task part of the same searches; aim: the
// first two within 2x of the later ones.
int firstSearches(const std::vector<int>& sizes, int repetitions) {
    const char* const partNames[] = {"meetings", "tasks"};
    for (const int size : sizes) {
        library(size);
        std::printf("\n%d meetings, the window's searches one after another in fresh processes, medians of %d "
                    "runs%s\n",
                    size, repetitions, cpuTime ? ", processor time" : "");
        std::printf("%-20s %-9s %-12s %10s %10s %10s %8s %8s\n", "search", "part", "before", "first ms",
                    "second ms", "later ms", "first x", "second x");
        for (int text = 0; text < int(std::size(searchedTexts)); ++text)
            for (const BeforeSearches before :
                 {BeforeSearches::nothing, BeforeSearches::lists, BeforeSearches::prepared}) {
                std::array<std::vector<double>, 2> first, second, later;
                for (int r = 0; r < repetitions; ++r) {
                    const std::array<std::vector<double>, 2> parts = searchesInFreshProcess(size, before, text);
                    for (std::size_t part = 0; part < parts.size(); ++part) {
                        const std::vector<double>& times = parts[part];
                        first[part].push_back(times[0]);
                        second[part].push_back(times[1]);
                        later[part].push_back(median(std::vector<double>(times.begin() + 2, times.end())));
                    }
                }
                for (std::size_t part = 0; part < first.size(); ++part) {
                    const double a = median(first[part]), b = median(second[part]), c = median(later[part]);
                    std::printf("%-20s %-9s %-12s %10.3f %10.3f %10.3f %8.2f %8.2f\n",
                                qPrintable(searchedTexts[text]), partNames[part], beforeNames[int(before)], a, b,
                                c, a / c, b / c);
                }
                std::fflush(stdout);
            }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QString dumpTo, variedCopy, only, profile;
    std::vector<int> sizes;
    int repetitions = 7;
    bool generateOnly = false, fresh = false, rawSide = false, countTalk = false;
    int firstRead = -1, firstSearch = -1;
    bool searches = false, pages = false;
    BeforeSearches before = BeforeSearches::nothing;
    for (int i = 1; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        if (argument.startsWith(QLatin1String("--dump=")))
            dumpTo = argument.mid(7);
        else if (argument.startsWith(QLatin1String("--vary=")))
            variedCopy = argument.mid(7);
        else if (argument.startsWith(QLatin1String("--only=")))
            only = argument.mid(7);
        else if (argument.startsWith(QLatin1String("--profile=")))
            profile = argument.mid(10);
        else if (argument.startsWith(QLatin1String("--repetitions=")))
            repetitions = std::max(1, argument.mid(14).toInt());
        else if (argument == QLatin1String("--generate"))
            generateOnly = true;
        else if (argument == QLatin1String("--count-talk"))
            countTalk = true;
        else if (argument == QLatin1String("--cpu"))
            cpuTime = true;
        else if (argument == QLatin1String("--first-reads"))
            fresh = true;
        else if (argument == QLatin1String("--list-pages"))
            pages = true;
        else if (argument.startsWith(QLatin1String("--first-read=")))
            firstRead = argument.mid(13).toInt();
        else if (argument == QLatin1String("--first-searches"))
            searches = true;
        else if (argument.startsWith(QLatin1String("--first-search=")))
            firstSearch = argument.mid(15).toInt();
        else if (argument.startsWith(QLatin1String("--before=")))
            before = BeforeSearches(std::clamp(argument.mid(9).toInt(), 0, 2));
        else if (argument == QLatin1String("--raw") || argument == QLatin1String("--product"))
            rawSide = argument == QLatin1String("--raw");
        else if (argument.isEmpty())
            continue;
        else if (argument.startsWith(QLatin1String("--meetings="))) {
            for (const QString& size : argument.mid(11).split(QLatin1Char(','))) {
                const int n = size.toInt();
                if (n < 2) {
                    std::fprintf(stderr, "library_bench: --meetings needs sizes of at least 2\n");
                    return 2;
                }
                sizes.push_back(n);
            }
        } else {
            std::fprintf(stderr, "library_bench: unknown argument %s\n", argv[i]);
            return 2;
        }
    }
    if (sizes.empty()) sizes.push_back(10'000);
    if (pages) countingvfs::install();
    if (!dumpTo.isEmpty()) return dumpReadModels(sizes.front(), dumpTo, variedCopy);
    for (const int size : sizes)
        library(size); // generate before any timing starts
    if (generateOnly) return 0;
    if (countTalk) {
        Library& lib = library(sizes.front());
        QElapsedTimer total, write;
        total.start();
        qint64 longestNs = 0;
        int writes = 0, counted = 0;
        // One write per call, as the start-up counting makes them, to know the longest.
        for (;;) {
            int asked = 0;
            write.start();
            const int done = SpeakerTalk::countPending(lib.db->writer(), [&asked] { return asked++ > 0; }, 50);
            longestNs = std::max(longestNs, write.nsecsElapsed());
            if (done == 0) break;
            counted += done;
            ++writes;
        }
        std::printf("speaker talk of %d meetings counted in %d writes: %.2f s, longest write %.1f ms\n", counted,
                    writes, double(total.nsecsElapsed()) / 1e9, double(longestNs) / 1e6);
        return 0;
    }
    if (firstRead >= 0) return firstReadChild(sizes.front(), firstRead, rawSide);
    if (pages) return listPages(sizes);
    if (firstSearch >= 0) return firstSearchesChild(sizes.front(), before, firstSearch);
    if (searches) return firstSearches(sizes, repetitions);
    if (fresh) return firstReads(sizes, only, repetitions);
    if (!profile.isEmpty()) {
        Library& lib = library(sizes.front());
        for (const Operation& op : operations(lib))
            if (op.name.contains(profile, Qt::CaseInsensitive))
                for (int r = 0; r < repetitions; ++r)
                    op.product();
        return 0;
    }

    std::vector<QString> names;
    std::vector<std::vector<Figure>> all;
    for (const int size : sizes) {
        Library& lib = library(size);
        std::vector<Operation> ops = operations(lib);
        if (!only.isEmpty())
            std::erase_if(
                ops, [&only](const Operation& op) { return !op.name.contains(only, Qt::CaseInsensitive); });
        names.clear();
        for (const Operation& op : ops)
            names.push_back(op.name);
        all.push_back(measure(lib, ops, repetitions));
        printTable(lib, ops, all.back(), repetitions);
    }
    printGrowth(sizes, names, all);
    return 0;
}
