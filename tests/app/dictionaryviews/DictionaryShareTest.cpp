#include "App/Sources/Dictionary/DictionaryShare.h"
#include "App/Sources/Startup/AfterFirstScreen.h"
#include "DictionaryLibrary.h"
#include "Storage/Library/DictionaryNotifications.h"
#include "TestSupport.h"
#include "Storage/Database/FillerFilter.h"

#include <QDir>
#include <QFileInfo>
#include <QTimeZone>

#include <QElapsedTimer>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using app::FillerWords;
using testviews::DictionaryLibrary;

const QString siblingTerm = QStringLiteral("00000000-0000-4000-8000-000000000051");

// The sibling dictation application, written from the file format alone (Python's sqlite3).
QString sibling(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("python3"),
                  QStringList{QStringLiteral(VESKARA_TEST_SOURCE_DIR "/storage/shared_dictionary_sibling.py")} + arguments);
    process.waitForFinished(60'000);
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

class DictionaryShareTest : public ::testing::Test {
protected:
    QString file() const { return dir.file(QStringLiteral("kelto/dictionary.sqlite")); }
    bool pulled() {
        return testsupport::processEventsUntil([&] { return !share->sync().isPulling(); }, 120'000);
    }

    DictionaryLibrary fixture;
    testsupport::TempDir dir;
    std::shared_ptr<QSettings> settings =
        std::make_shared<QSettings>(dir.file(QStringLiteral("settings.ini")), QSettings::IniFormat);
    std::unique_ptr<app::DictionaryShare> share;
};

// A term the sibling wrote with a wrong spelling corrects the whole library when it is pulled.
// That runs on a worker: the window keeps drawing, the saved report reaches this thread after
// the commit, and it is not pushed back into the file (the sibling's row stays as written).
TEST_F(DictionaryShareTest, APulledTermCorrectsALargeLibraryWhileTheWindowKeepsGoing) {
    const QString meeting = fixture.addMeeting(QStringLiteral("Messe"));
    fixture.addLines(meeting, 60'000,
                     {QStringLiteral("Äh, der kuber netis läuft wieder"), QStringLiteral("Wir reden über das Angebot"),
                      QStringLiteral("Kubernetes, hm, ist schon da"), QStringLiteral("Noch eine ganz andere Zeile")});
    share = app::DictionaryShare::open(fixture.views.database, settings, file());
    ASSERT_TRUE(share);
    ASSERT_TRUE(pulled());
    sibling({QStringLiteral("put"), file(), siblingTerm, QStringLiteral("Kubernetes"),
             QStringLiteral(R"(["kuber netis"])")});
    const QString written = sibling({QStringLiteral("terms"), file()});

    const Qt::HANDLE gui = QThread::currentThreadId();
    bool reportedHere = false;
    QObject context;
    QObject::connect(&storage::DictionaryNotifications::instance(), &storage::DictionaryNotifications::termSaved,
                     &context, [&](const storage::DictionaryTerm& term) {
                         if (term.id == QUuid(siblingTerm)) reportedHere = QThread::currentThreadId() == gui;
                     });
    QElapsedTimer clock;
    QList<qint64> ticks;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] { ticks.append(clock.elapsed()); });
    QSignalSpy finished(&share->sync(), &storage::DictionarySync::pullFinished);
    timer.start();
    clock.start();
    share->sync().pull();
    const qint64 started = clock.elapsed();
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return !finished.isEmpty(); }, 120'000));
    const qint64 ended = clock.elapsed();
    timer.stop();

    EXPECT_LT(started, 1'000) << "pull() only starts the library writes";
    qint64 last = 0;
    qint64 longestGap = 0;
    int during = 0;
    for (const qint64 tick : ticks) {
        if (tick > ended) break;
        longestGap = std::max(longestGap, tick - last);
        last = tick;
        ++during;
    }
    longestGap = std::max(longestGap, ended - last);
    EXPECT_GE(during, 3) << "the pull took " << ended << " ms";
    EXPECT_LT(longestGap, 500) << "the event loop stood still";
    EXPECT_TRUE(reportedHere) << "the saved report reaches the main thread";
    EXPECT_EQ(fixture.sqlite(QStringLiteral("SELECT count(*) FROM segment WHERE text LIKE '%kuber netis%'")),
              QStringLiteral("0"));
    EXPECT_EQ(fixture.sqlite(QStringLiteral("SELECT count(*) FROM segment WHERE text = 'Der Kubernetes läuft wieder'")),
              QStringLiteral("15000"));
    EXPECT_EQ(fixture.storedTerms(), QStringLiteral(R"(Kubernetes|["kuber netis"]|)"));
    EXPECT_EQ(sibling({QStringLiteral("terms"), file()}), written) << "the pull's own save was pushed back";
}

// A change made here while a pull's writes run is still pushed, and a pull asked for meanwhile
// follows the running one.
TEST_F(DictionaryShareTest, ChangesAndPullsDuringAPullAreNotLost) {
    const QString meeting = fixture.addMeeting(QStringLiteral("Messe"));
    fixture.addLines(meeting, 20'000, {QStringLiteral("kuber netis läuft"), QStringLiteral("Noch eine Zeile")});
    share = app::DictionaryShare::open(fixture.views.database, settings, file());
    ASSERT_TRUE(share);
    ASSERT_TRUE(pulled());
    sibling({QStringLiteral("put"), file(), siblingTerm, QStringLiteral("Kubernetes"),
             QStringLiteral(R"(["kuber netis"])")});

    QSignalSpy finished(&share->sync(), &storage::DictionarySync::pullFinished);
    share->sync().pull();
    ASSERT_TRUE(share->sync().isPulling()) << "the writes run elsewhere";
    const storage::DictionaryTerm mine{QUuid::createUuid(), QStringLiteral("Atlas"), {}, std::nullopt};
    fixture.views.database->save(mine);
    share->sync().pull();
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return finished.count() >= 2; }, 120'000));
    EXPECT_FALSE(share->sync().isPulling());

    const QString terms = sibling({QStringLiteral("terms"), file()});
    EXPECT_TRUE(terms.contains(mine.id.toString(QUuid::WithoutBraces) + QStringLiteral("|Atlas|[]|"))) << terms.toStdString();
    EXPECT_EQ(fixture.storedTerms(), QStringLiteral("Atlas|[]|\n"
                                                    R"(Kubernetes|["kuber netis"]|)"));
}

// Every stored text of the library as the sqlite3 program reads it.
QString everyText(const DictionaryLibrary& fixture) {
    return fixture.sqlite(QStringLiteral(
        "SELECT 'segment', text FROM segment UNION ALL SELECT 'task', text FROM actionItem "
        "UNION ALL SELECT 'decision', text FROM decision "
        "UNION ALL SELECT 'meeting', title || ' / ' || ifnull(summaryMarkdown, '-') FROM meeting ORDER BY 1, 2"));
}

// A library of a test user: meetings with lines, a task, a decision and a summary.
void fillLibrary(DictionaryLibrary& fixture) {
    const QString meeting = fixture.addMeeting(QStringLiteral("Guten Morgen und Entwurf"));
    fixture.addLines(meeting, 40,
                     {QStringLiteral("Guten Morgen, wir besprechen den Entwurf und die Zahlen."),
                      QStringLiteral("Und dann die Runde mit den Kunden"), QStringLiteral("Wir sind so weit.")});
    fixture.views.addTask(meeting, QStringLiteral("Wir schicken den Entwurf und die Zahlen"), QString(), -1000, false,
                          QStringLiteral("manual"));
    fixture.views.setSummary(meeting, QStringLiteral("# Entwurf\nWir besprechen den Entwurf und die Zahlen."));
    fixture.views.database->writer().write([&](sql::Connection& db) {
        db.execute(QStringLiteral("INSERT INTO decision (id, meetingId, text) VALUES (?, ?, 'Und die Zahlen bleiben')"),
                   sql::args(QUuid::createUuid(), QUuid(meeting)));
    });
}

// The library of a test user survives a hostile dictionary file: rows of every malformed kind, a
// row that does not decode, a link to another database, a file that is no database. Nothing of
// it is applied, every text stays as it was (read with sqlite3), and what was refused is said.
TEST_F(DictionaryShareTest, AHostileDictionaryFileLeavesEveryTranscriptAsItWas) {
    fillLibrary(fixture);
    const QString before = everyText(fixture);
    const QString victim = dir.file(QStringLiteral("victim.sqlite"));
    QProcess::execute(QStringLiteral("sqlite3"), {victim, QStringLiteral("CREATE TABLE notes (text TEXT)")});
    const auto term = [&](const QString& file, int n, const QString& text, const QString& aliases) {
        sibling({QStringLiteral("put"), file, QStringLiteral("00000000-0000-4000-8000-0000000000%1").arg(n), text, aliases});
    };
    const struct {
        const char* name;
        std::function<void(const QString& file)> make;
        bool opens;
    } cases[] = {
        {"malformed rows",
         [&](const QString& file) {
             sibling({QStringLiteral("migrate"), file});
             term(file, 61, QString(), QStringLiteral(R"(["wir","den","und","die"])"));
             term(file, 62, QStringLiteral("und"), QStringLiteral(R"(["und"])"));
             term(file, 63, QStringLiteral("Und"), QStringLiteral(R"(["und","Zahlen"])"));
             term(file, 64, QStringLiteral("   "), QStringLiteral(R"(["Entwurf"])"));
             term(file, 65, QStringLiteral("Zahl"), QStringLiteral(R"(["Zahlen",""])"));
             term(file, 66, QStringLiteral("Zahl"), QStringLiteral(R"(["Zahlen","zahlen"])"));
             term(file, 67, QStringLiteral("Ent\nwurf"), QStringLiteral(R"(["Entwurf"])"));
             QProcess::execute(QStringLiteral("sqlite3"),
                               {file, QStringLiteral("INSERT INTO filler VALUES (' ', '2026-05-04 10:00:00.000', 0);"
                                                     "INSERT INTO filler VALUES ('wir' || char(10) || 'den', "
                                                     "'2026-05-04 10:00:00.000', 0)")});
         },
         true},
        {"an unreadable row",
         [&](const QString& file) {
             sibling({QStringLiteral("migrate"), file});
             term(file, 61, QStringLiteral("Wir"), QStringLiteral(R"(["wir alle"])"));
             sibling({QStringLiteral("row"), file, QStringLiteral("X'0102'"), QStringLiteral("'Zahl'"),
                      QStringLiteral("'[\"Zahlen\"]'"), QStringLiteral("'2026-05-04 10:00:00.000'"), QStringLiteral("0"),
                      QStringLiteral("NULL")});
         },
         true},
        {"a link to another database", [&](const QString& file) { QFile::link(victim, file); }, false},
        {"no database",
         [&](const QString& file) {
             QFile text(file);
             ASSERT_TRUE(text.open(QIODevice::WriteOnly));
             text.write("wir,den,und,die\n");
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir.file(QString::fromLatin1(c.name).replace(u' ', u'-') + QStringLiteral("/dictionary.sqlite"));
        QDir().mkpath(QFileInfo(file).path());
        c.make(file);
        const QStringList problems = storage::DictionaryNotifications::instance().outsideProblems();
        share = app::DictionaryShare::open(fixture.views.database, settings, file);
        EXPECT_EQ(bool(share), c.opens);
        if (share) {
            ASSERT_TRUE(pulled());
            share->sync().pull();
            ASSERT_TRUE(pulled());
        }
        fixture.settle();
        share.reset();
        EXPECT_EQ(everyText(fixture), before);
        EXPECT_EQ(fixture.storedTerms(), QString());
        EXPECT_TRUE(FillerWords::stored(*settings).isEmpty());
        EXPECT_GT(storage::DictionaryNotifications::instance().outsideProblems().size(), problems.size())
            << "the refusal is reported";
    }
    EXPECT_EQ(fixture.sqlite(QStringLiteral("SELECT 1")), QStringLiteral("1"));
    QProcess tables;
    tables.start(QStringLiteral("sqlite3"), {victim, QStringLiteral(".tables")});
    tables.waitForFinished();
    EXPECT_EQ(tables.readAllStandardOutput().trimmed(), QByteArray("notes"));
}

// What a filler word from the sibling costs and how it comes back: a well-formed word ("wir") is
// taken over like a typed one and strips itself from every stored segment, but the re-filter
// keeps what it removed; removing the word in the settings gives every such line back. (Stored
// lines are free of filler sounds already, as the segment writer leaves them.)
TEST_F(DictionaryShareTest, AFillerWordFromTheSiblingIsTakenBackWithItsTexts) {
    fillLibrary(fixture);
    const QString before = everyText(fixture);
    share = app::DictionaryShare::open(fixture.views.database, settings, file());
    ASSERT_TRUE(share);
    ASSERT_TRUE(pulled());
    share->shared().setFillers({QStringLiteral("wir")}, QDateTime::currentDateTimeUtc());
    share->sync().pull();
    ASSERT_TRUE(pulled());
    EXPECT_EQ(FillerWords::stored(*settings), QStringList{QStringLiteral("wir")});
    const QString stripped = QStringLiteral("0");
    ASSERT_TRUE(testsupport::processEventsUntil(
        [&] { return fixture.sqlite(QStringLiteral("SELECT count(*) FROM segment WHERE text LIKE '%wir %'")) == stripped; },
        60'000));
    EXPECT_EQ(fixture.sqlite(QStringLiteral("SELECT text FROM segment LIMIT 1")),
              QStringLiteral("Guten Morgen besprechen den Entwurf und die Zahlen."));

    FillerWords::apply({}, fixture.views.database, *settings, true);
    ASSERT_TRUE(testsupport::processEventsUntil(
        [&] { return fixture.views.database->correctionCauses().isEmpty() && everyText(fixture) == before; }, 60'000))
        << everyText(fixture).toStdString();
    storage::FillerFilter::setCustomWords({});
}

// A term pulled from the sibling rewrites the mirror files of the meetings whose title or summary
// it changed, as a correction made here does; its correction can be taken back.
TEST_F(DictionaryShareTest, APulledTermRewritesTheChangedMirrorsAndCanBeTakenBack) {
    const QString meeting = fixture.addMeeting(QStringLiteral("kuber netis Runde"));
    fixture.addMeeting(QStringLiteral("Planung"));
    fixture.addLine(meeting, QStringLiteral("der kuber netis läuft"));
    share = app::DictionaryShare::open(fixture.views.database, settings, file());
    ASSERT_TRUE(share);
    share->setMirror(fixture.views.mirror.get());
    ASSERT_TRUE(pulled());
    sibling({QStringLiteral("put"), file(), siblingTerm, QStringLiteral("Kubernetes"), QStringLiteral(R"(["kuber netis"])")});
    share->sync().pull();
    ASSERT_TRUE(pulled());
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return !fixture.views.mirror->pending().isEmpty(); }, 60'000));
    EXPECT_EQ(fixture.views.mirror->pending(), QList<QUuid>{QUuid(meeting)});
    EXPECT_EQ(fixture.storedLines(meeting), QStringLiteral("der Kubernetes läuft"));

    fixture.views.database->revertCorrections(storage::AppDatabase::termCause(QUuid(siblingTerm)));
    EXPECT_EQ(fixture.storedLines(meeting), QStringLiteral("der kuber netis läuft"));
    EXPECT_EQ(fixture.sqlite(QStringLiteral("SELECT count(*) FROM meeting WHERE title = 'kuber netis Runde'")),
              QStringLiteral("1"));
}

// The active meeting as published: the end of a meeting that stopped without one is its start,
// one filed only under an area has no project.
TEST(DictionaryShareActiveMeeting, EndAndChainFollowTheMeeting) {
    const QUuid project = QUuid::createUuid(), area = QUuid::createUuid();
    const QDateTime start(QDate(2026, 5, 4), QTime(10, 0), QTimeZone::utc());
    using Status = storage::Meeting::Status;
    const struct {
        const char* name;
        Status status;
        std::optional<QDateTime> end;
        QList<QUuid> chain;
        std::optional<QUuid> projectId, areaId;
        std::optional<QDateTime> published;
    } cases[] = {
        {"recording", Status::recording, std::nullopt, {project, area}, project, area, std::nullopt},
        {"interrupted without an end", Status::interrupted, std::nullopt, {area}, std::nullopt, area, start},
        {"finished", Status::finished, start.addSecs(3600), {}, std::nullopt, std::nullopt, start.addSecs(3600)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        storage::Meeting meeting;
        meeting.startedAt = start;
        meeting.endedAt = c.end;
        meeting.status = c.status;
        const auto active = app::DictionaryShare::activeMeeting(meeting, c.chain);
        EXPECT_EQ(active.id, 1);
        EXPECT_EQ(active.projectId, c.projectId);
        EXPECT_EQ(active.areaId, c.areaId);
        EXPECT_EQ(active.startedAt, start);
        EXPECT_EQ(active.endedAt, c.published);
    }
}

// The meeting that started last is published, its end once its recording stops, and nothing is
// written while it stays the same; the scopes follow a rename.
TEST_F(DictionaryShareTest, TheLatestMeetingAndTheScopesArePublishedWhenTheyChange) {
    const QString area = fixture.addArea(QStringLiteral("Vertrieb"));
    const QString project = fixture.addProject(QStringLiteral("Messe"), area);
    const QString older = fixture.addMeeting(QStringLiteral("Vorher"), QString(), project);
    const QString latest = fixture.addMeeting(QStringLiteral("Danach"), area);
    auto& database = *fixture.views.database;
    database.writer().write([&](sql::Connection& db) {
        db.execute(QStringLiteral("UPDATE meeting SET startedAt = ?, status = 'recording', endedAt = NULL WHERE id = ?"),
                   sql::args(fixture.views.clock.now(), QUuid(latest)));
    });
    share = app::DictionaryShare::open(fixture.views.database, settings, file());
    ASSERT_TRUE(share);
    const auto published = [&] { return share->shared().activeMeeting(); };
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return published().has_value(); }, 60'000));
    EXPECT_EQ(published()->areaId, QUuid(area));
    EXPECT_EQ(published()->projectId, std::nullopt) << "filed only under the area";
    EXPECT_EQ(published()->endedAt, std::nullopt) << "still recording";
    share->shared().writer().write([](sql::Connection& db) {
        db.executeScript(QStringLiteral("CREATE TABLE writes (n INTEGER);"
                                        "CREATE TRIGGER counted AFTER UPDATE ON activeMeeting BEGIN INSERT INTO writes VALUES (1); END;"));
    });
    const auto writes = [&] {
        return share->shared().writer().read([](sql::Connection& db) { return *db.fetchValue<qint64>("SELECT count(*) FROM writes"); });
    };

    // An edit of a meeting that did not start last changes nothing.
    database.writer().write([&](sql::Connection& db) {
        db.execute(QStringLiteral("UPDATE meeting SET title = 'Vorher, umbenannt' WHERE id = ?"), sql::args(QUuid(older)));
    });
    QElapsedTimer waited;
    waited.start();
    testsupport::processEventsUntil([] { return false; }, 700);
    EXPECT_EQ(writes(), 0);

    // The recording stops: its end is published.
    const QDateTime end = fixture.views.clock.now().addSecs(600);
    database.writer().write([&](sql::Connection& db) {
        db.execute(QStringLiteral("UPDATE meeting SET status = 'finished', endedAt = ? WHERE id = ?"),
                   sql::args(end, QUuid(latest)));
    });
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return published()->endedAt.has_value(); }, 60'000));
    EXPECT_EQ(published()->endedAt->toMSecsSinceEpoch(), end.toMSecsSinceEpoch());
    EXPECT_EQ(writes(), 1);

    // Scopes: both, then the renamed area.
    const auto names = [&] {
        QStringList list;
        for (const auto& scope : share->shared().scopes()) list << scope.name;
        list.sort();
        return list;
    };
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return names() == QStringList{"Messe", "Vertrieb"}; }, 60'000));
    fixture.renameArea(area, QStringLiteral("Verkauf"));
    EXPECT_TRUE(testsupport::processEventsUntil([&] { return names() == QStringList{"Messe", "Verkauf"}; }, 60'000))
        << names().join(u',').toStdString();
}

// Held until the window's first screen, the share reads neither the library's structure nor the
// whole meeting list; the scopes and the latest meeting follow once that screen is shown.
TEST_F(DictionaryShareTest, TheScopesAndTheLatestMeetingAreReadOnlyAfterTheFirstScreen) {
    const QString area = fixture.addArea(QStringLiteral("Vertrieb"));
    fixture.addMeeting(QStringLiteral("Planung"), area);
    struct Held {
        Held() { app::AfterFirstScreen::hold(); }
        ~Held() { app::AfterFirstScreen::shown(); }
    } held;
    share = app::DictionaryShare::open(fixture.views.database, settings, file());
    ASSERT_TRUE(share);
    const auto published = [&] { return share->shared().activeMeeting(); };
    // Observations read in the background one after another on one worker, and deliver in that
    // order: a list read started now arrives after any the share started before it.
    QObject probe;
    bool probed = false;
    const auto observation = fixture.views.database->observeMeetingList(
        sql::Scheduler::background(&probe), [&](const QList<storage::MeetingListItem>&) { probed = true; });
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return probed; }, 60'000));
    EXPECT_TRUE(share->shared().scopes().isEmpty());
    EXPECT_FALSE(published().has_value());

    app::AfterFirstScreen::shown();
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return published().has_value(); }, 60'000));
    EXPECT_EQ(published()->areaId, QUuid(area));
    EXPECT_TRUE(testsupport::processEventsUntil([&] { return share->shared().scopes().size() == 1; }, 60'000));
}

} // namespace
