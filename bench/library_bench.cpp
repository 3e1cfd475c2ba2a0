#include "ReadModelDump.h"
#include "Sql/Record.h"
#include "Storage/Database/AppDatabase.h"
#include "Storage/Library/History.h"
#include "Storage/Meetings/MeetingDocument.h"
#include "Storage/Meetings/MeetingListItem.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <random>

// The library operations the views wait on, against a generated library of 10 000 meetings and
// 2 000 000 segments. The library is generated once into the build folder and reused; delete
// library_bench-v1.sqlite next to the program to generate it anew.

namespace {

using namespace storage;

constexpr int meetingCount = 10'000;
constexpr int segmentCount = 2'000'000;
constexpr int longMeetingSegments = 5'000; // a three-hour meeting
constexpr int segmentsPerTransaction = 250'000;
// Occurs in about 40 segments of the whole library, the way a name or a product does.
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
    std::shared_ptr<AppDatabase> db;
    QUuid longMeeting;
    QUuid areaId;
};

QString libraryPath() {
    // Next to the program, i.e. inside the build folder.
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return QFileInfo(program).absoluteDir().filePath(QStringLiteral("library_bench-v1.sqlite"));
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

void generate(const QString& path) {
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
        connection->execute(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    }
    QFile::remove(partial + QStringLiteral("-wal"));
    QFile::remove(partial + QStringLiteral("-shm"));
    if (!QFile::rename(partial, path))
        throw std::runtime_error("cannot move the generated library into place");
}

Library& library() {
    static Library lib = [] {
        const QString path = libraryPath();
        if (!QFileInfo::exists(path)) generate(path);
        Library l;
        l.db = AppDatabase::open(path);
        l.db->writer().read([&](sql::Connection& c) {
            // The newest meeting is the long one.
            l.longMeeting = *c.fetchValue<QUuid>(
                QStringLiteral("SELECT id FROM meeting ORDER BY startedAt DESC LIMIT 1"));
            l.areaId = *c.fetchValue<QUuid>(QStringLiteral("SELECT id FROM area ORDER BY sortIndex LIMIT 1"));
        });
        return l;
    }();
    return lib;
}

void BM_SearchRareTerm(benchmark::State& state) {
    auto& db = *library().db;
    qsizetype found = 0;
    for (auto _ : state)
        found = db.searchMeetings(rareWord).size();
    state.counters["meetings"] = double(found);
}

void BM_SearchTwoCommonPrefixes(benchmark::State& state) {
    auto& db = *library().db;
    qsizetype found = 0;
    for (auto _ : state)
        found = db.searchMeetings(QStringLiteral("Lieferung Rabat")).size();
    state.counters["meetings"] = double(found);
}

void BM_SearchSnippetsRareTerm(benchmark::State& state) {
    auto& db = *library().db;
    for (auto _ : state)
        benchmark::DoNotOptimize(db.searchSnippets(rareWord));
}

void BM_HistoryFirstPage(benchmark::State& state) {
    auto& db = *library().db;
    for (auto _ : state)
        benchmark::DoNotOptimize(db.history(HistoryQuery{}, 50, 0));
}

void BM_HistoryPageDeep(benchmark::State& state) {
    auto& db = *library().db;
    for (auto _ : state)
        benchmark::DoNotOptimize(db.history(HistoryQuery{}, 50, 9'000));
}

void BM_HistoryPageOfAreaWithSearch(benchmark::State& state) {
    auto& db = *library().db;
    HistoryQuery query;
    query.areaId = library().areaId;
    query.search = QStringLiteral("Budget");
    for (auto _ : state)
        benchmark::DoNotOptimize(db.history(query, 50, 0));
}

void BM_HistoryCountOfAreaWithSearch(benchmark::State& state) {
    auto& db = *library().db;
    HistoryQuery query;
    query.areaId = library().areaId;
    query.search = QStringLiteral("Budget");
    qint64 count = 0;
    for (auto _ : state)
        count = db.historyCount(query);
    state.counters["meetings"] = double(count);
}

void BM_MeetingList(benchmark::State& state) {
    auto& db = *library().db;
    qsizetype items = 0;
    for (auto _ : state)
        items = db.meetingList().size();
    state.counters["items"] = double(items);
}

void BM_PeopleList(benchmark::State& state) {
    auto& db = *library().db;
    qsizetype items = 0;
    for (auto _ : state)
        items = db.peopleList().size();
    state.counters["items"] = double(items);
}

void BM_AllTasks(benchmark::State& state) {
    auto& db = *library().db;
    qsizetype items = 0;
    for (auto _ : state)
        items = db.allTasks().size();
    state.counters["items"] = double(items);
}

void BM_MeetingDocumentOfThreeHours(benchmark::State& state) {
    auto& db = *library().db;
    qsizetype lines = 0;
    for (auto _ : state)
        lines = db.meetingDocument(library().longMeeting)->lines.size();
    state.counters["lines"] = double(lines);
}

} // namespace

BENCHMARK(BM_SearchRareTerm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchTwoCommonPrefixes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchSnippetsRareTerm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HistoryFirstPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HistoryPageDeep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HistoryPageOfAreaWithSearch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HistoryCountOfAreaWithSearch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeetingList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeopleList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllTasks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeetingDocumentOfThreeHours)->Unit(benchmark::kMillisecond);

// --dump=FILE writes the results of every read model on the library instead of timing them;
// --vary=COPY first copies the library to COPY (once) and adds edge cases to the copy.
int dumpReadModels(const QString& out, const QString& variedCopy) {
    if (variedCopy.isEmpty()) {
        Library& lib = library();
        readmodeldump::dump(*lib.db, out, lib.longMeeting, lib.areaId);
        return 0;
    }
    const bool fresh = !QFileInfo::exists(variedCopy);
    if (fresh) {
        library(); // generated and migrated
        sql::ConnectionOptions options;
        options.prepare = AppDatabase::configuration().prepare;
        sql::Connection::open(libraryPath(), options)
            ->execute(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        if (!QFile::copy(libraryPath(), variedCopy)) throw std::runtime_error("cannot copy the library");
    }
    Library& lib = library();
    const std::shared_ptr<AppDatabase> copy = AppDatabase::open(variedCopy);
    if (fresh) readmodeldump::vary(*copy, lib.longMeeting);
    readmodeldump::dump(*copy, out, lib.longMeeting, lib.areaId);
    return 0;
}

int main(int argc, char** argv) {
    QString dumpTo, variedCopy;
    for (int i = 1; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        if (argument.startsWith(QLatin1String("--dump="))) dumpTo = argument.mid(7);
        if (argument.startsWith(QLatin1String("--vary="))) variedCopy = argument.mid(7);
    }
    if (!dumpTo.isEmpty()) return dumpReadModels(dumpTo, variedCopy);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    library(); // generate (once) before any timing starts
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
