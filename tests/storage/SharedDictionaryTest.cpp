/*
 * Tests the dictionary file that this program shares with a sibling program, played here by a
 * Python script that reads, writes and locks the same SQLite file. The tests cover opening and
 * migrating, merging of terms, filler words, scopes and the active meeting, then refused files,
 * locking between processes and the accepted row formats. Dates are passed in by the tests, so the
 * dates in the rows can be compared exactly. The last fixture counts the change notifications that
 * each write sends over a session bus.
 */
#include "Storage/Dictionary/SharedDictionary.h"

#include "Platform/CrossProcessObserver.h"
#include "SessionServices.h"
#include "Sql/DatabasePool.h"
#include "Storage/Database/KeltoIDs.h"
#include "Storage/Dictionary/DictionarySync.h"
#include "TestSupport.h"

#include <QDBusConnection>
#include <QFileInfo>
#include <QProcess>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <QDir>
#include <sys/stat.h>
#include <unistd.h>

using namespace storage;
using Term = SharedDictionary::Term;
using Scope = SharedDictionary::Scope;

namespace {

// A fixed UTC time, 10:00 plus the given seconds. The value goes into the seconds field of QTime,
// so it must stay within 0 to 59; later times are built with addSecs().
QDateTime at(int second, int ms = 0) { return QDateTime(QDate(2026, 5, 4), QTime(10, 0, second, ms), Qt::UTC); }
// The decimal digits of n become the last 12 digits of the UUID: termId(10) ends in 000000000010,
// which the hand-written SQL literals further down rely on.
QUuid termId(int n) { return QUuid(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'))); }

// Runs the sibling script in one of two ways. Without a process it waits for the end, expects exit
// code 0 and returns the output. With a process it returns an empty string right after the start,
// and the caller has to wait and check the exit code, which lets both programs work at the same
// time.
QString sibling(const QStringList& arguments, QProcess* running = nullptr) {
    QProcess local;
    QProcess& process = running ? *running : local;
    process.start(QStringLiteral("python3"),
                  QStringList{QStringLiteral(VESKARA_TEST_SOURCE_DIR "/storage/shared_dictionary_sibling.py")} + arguments);
    if (running) return {};
    process.waitForFinished(30000);
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Returns the permission bits, or -1 if the path cannot be examined, so comparing with a mode also
// proves that the file exists. stat() follows links.
int mode(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
}

class SharedDictionaryTest : public ::testing::Test {
protected:
    QString path() const { return dir.file(QStringLiteral("kelto/dictionary.sqlite")); }
    // Must stay declared before shared: the initializer of shared calls path(), which needs the
    // folder, and on destruction the dictionary is closed before the folder object goes.
    testsupport::TempDir dir;
    std::unique_ptr<SharedDictionary> shared = SharedDictionary::open(path());
};

TEST_F(SharedDictionaryTest, OpensOwnerOnlyAndMigratesOnce) {
    EXPECT_EQ(mode(dir.file("kelto")), 0700);
    // The dictionary is still open here, so the write-ahead log and the shared memory file exist
    // next to it and must be as private as the database itself.
    for (const char* suffix : {"", "-wal", "-shm"}) EXPECT_EQ(mode(path() + suffix), 0600) << suffix;
    const auto applied = [&] {
        return shared->writer().read([](sql::Connection& c) {
            return c.fetchColumn<QString>(QStringLiteral("SELECT identifier FROM schemaMigration ORDER BY rowid"));
        });
    };
    EXPECT_EQ(applied(), (QStringList{"v1", "v2_scope"}));
    // The second open() finishes before the assignment destroys the first object, so for a moment
    // both have the file open. The migrations must not run again and the term must survive.
    shared->put(DictionaryTerm{termId(1), "Kubernetes", {}, std::nullopt}, at(1));
    shared = SharedDictionary::open(path());
    EXPECT_EQ(applied(), (QStringList{"v1", "v2_scope"}));
    EXPECT_EQ(shared->terms().size(), 1);

    // A file the sibling made is used as it is.
    const QString theirs = dir.file(QStringLiteral("theirs.sqlite"));
    // The sibling creates the file here and prints one line per term: id, text, aliases, deleted
    // flag and scope, separated by bars. The comparison stops before the scope.
    sibling({"migrate", theirs});
    auto opened = SharedDictionary::open(theirs);
    opened->put(DictionaryTerm{termId(2), "Atlas", {}, termId(9)}, at(1));
    EXPECT_TRUE(sibling({"check", theirs}).startsWith(termId(2).toString(QUuid::WithoutBraces) + "|Atlas|[]|0|"));
}

TEST_F(SharedDictionaryTest, ABadFileOrAFolderInItsPlaceIsNotOpened) {
    // Three ways to fail: bytes that are no SQLite file, a folder where the file should be, and a
    // plain file where the parent folder should be.
    testsupport::writeFile(dir.file("garbage.sqlite"), QByteArray(4096, 'x'));
    EXPECT_ANY_THROW(SharedDictionary::open(dir.file("garbage.sqlite")));
    QDir(dir.path()).mkpath("folder.sqlite");
    EXPECT_ANY_THROW(SharedDictionary::open(dir.file("folder.sqlite")));
    testsupport::writeFile(dir.file("plain"), "x");
    EXPECT_ANY_THROW(SharedDictionary::open(dir.file("plain/dictionary.sqlite")));
}

TEST_F(SharedDictionaryTest, PutMergesByFoldedTextWithinOneScope) {
    // This row is the merge target. The cases below run in order on the same file, and each
    // expects put() to return the id of the row that now holds the term, which need not be the id
    // passed in.
    shared->put(DictionaryTerm{termId(1), "Cafe", {"Kaffe"}, std::nullopt}, at(1));
    const struct {
        const char* name;
        DictionaryTerm term;
        QUuid carrier;
    } cases[] = {
        {"same text folded, new id: merged", {termId(2), "café ", {"kaffe", "Cafè/Bar"}, std::nullopt}, termId(1)},
        {"same text in a scope: separate", {termId(3), "Cafe", {}, termId(9)}, termId(3)},
        {"other scope: separate", {termId(4), "CAFE", {}, termId(8)}, termId(4)},
    };
    for (const auto& c : cases) EXPECT_EQ(shared->put(c.term, at(2)), c.carrier) << c.name;

    const QList<Term> terms = shared->terms();
    ASSERT_EQ(terms.size(), 3);
    // "café " matches "Cafe" without regard to case, accent and outer space, so row 1 keeps its
    // spelling. Of the new aliases, "kaffe" is already there as "Kaffe" and only "Cafè/Bar" is
    // added; the date moves to at(2).
    EXPECT_EQ(terms[0], (Term{termId(1), "Cafe", {"Kaffe", "Cafè/Bar"}, at(2), false, std::nullopt}));
    // The sibling reads our rows in the format: 16-byte ids, dates, compact JSON with "\/".
    const QStringList read = sibling({"check", path()}).split('\n', Qt::SkipEmptyParts);
    // The script prints Python values, hence the single quotes in the list and None for a term
    // without scope.
    EXPECT_TRUE(read.contains(termId(1).toString(QUuid::WithoutBraces) + "|Cafe|['Kaffe', 'Cafè/Bar']|0|None")) << read.join('\n').toStdString();
    EXPECT_TRUE(read.contains(termId(3).toString(QUuid::WithoutBraces) + "|Cafe|[]|0|" + termId(9).toString(QUuid::WithoutBraces)));
    // Reads the raw column, because terms() and the script both decode the JSON and would hide a
    // missing backslash before the slash.
    EXPECT_EQ(shared->writer().read([](sql::Connection& c) {
        return c.fetchValue<QString>(QStringLiteral("SELECT aliases FROM term WHERE term = 'Cafe' AND scopeId IS NULL"));
    }), QStringLiteral(R"(["Kaffe","Cafè\/Bar"])"));
}

TEST_F(SharedDictionaryTest, PutRevivesOverwritesOrRetiresItsOwnRow) {
    shared->put(DictionaryTerm{termId(1), "Atlas", {"Atlass"}, std::nullopt}, at(1));
    shared->put(DictionaryTerm{termId(2), "Borealis", {}, std::nullopt}, at(1));
    // Deleting again moves the date of the deleted row from at(2) to at(3), and an id that the
    // file does not hold must not raise an error. The row stays in terms() with its deleted flag
    // set.
    shared->deleteTerm(termId(2), at(2));
    shared->deleteTerm(termId(2), at(3));
    shared->deleteTerm(termId(7), at(3));
    EXPECT_EQ(shared->terms()[1], (Term{termId(2), "Borealis", {}, at(3), true, std::nullopt}));

    // A deleted row comes back with the library's text, aliases and scope.
    EXPECT_EQ(shared->put(DictionaryTerm{termId(2), "Nordlicht", {"Nord Licht"}, termId(9)}, at(4)), termId(2));
    EXPECT_EQ(shared->terms()[1], (Term{termId(2), "Nordlicht", {"Nord Licht"}, at(4), false, termId(9)}));
    // Renamed to another live term's spelling: that term takes the aliases, and the own row is
    // retired so that a pull does not bring the old spelling back.
    EXPECT_EQ(shared->put(DictionaryTerm{termId(2), "atlas", {"Adlas"}, std::nullopt}, at(5)), termId(1));
    const QList<Term> terms = shared->terms();
    EXPECT_EQ(terms[0], (Term{termId(1), "Atlas", {"Atlass", "Adlas"}, at(5), false, std::nullopt}));
    // The retired row keeps its former text, alias and scope; only the flag and the date change.
    // "atlas" and "Adlas" went to row 1 instead.
    EXPECT_EQ(terms[1], (Term{termId(2), "Nordlicht", {"Nord Licht"}, at(5), true, termId(9)}));
}

TEST_F(SharedDictionaryTest, FillersScopesAndTheActiveMeeting) {
    // Words are trimmed and lowercased, empty ones dropped and repeats joined, which leaves "äh"
    // and "halt".
    shared->setFillers({" Äh ", "äh", "", "Halt"}, at(1));
    // Each call gives the complete list. "äh" is in both lists and keeps at(1), "sozusagen" is new
    // at at(2), and "halt" is missing and so becomes deleted at at(2).
    shared->setFillers({"äh", "sozusagen"}, at(2));
    using F = SharedDictionary::Filler;
    auto sorted = [&] {
        QList<F> fillers = shared->fillers();
        // Sorting makes the comparison independent of the order in which fillers() returns the
        // rows. QString compares by code unit, so "äh" comes after "sozusagen".
        std::sort(fillers.begin(), fillers.end(), [](const F& a, const F& b) { return a.word < b.word; });
        return fillers;
    };
    EXPECT_EQ(sorted(), (QList<F>{{"halt", at(2), true}, {"sozusagen", at(2), false}, {"äh", at(1), false}}));
    // Giving a deleted word again revives it with the new date, and the two words left out are now
    // marked deleted.
    shared->setFillers({"HALT"}, at(3));
    EXPECT_EQ(sorted(), (QList<F>{{"halt", at(3), false}, {"sozusagen", at(3), true}, {"äh", at(3), true}}));

    const QList<Scope> scopes{{termId(10), Scope::Kind::area, "Arbeit", std::nullopt},
                              {termId(11), Scope::Kind::project, "Messe", termId(10)}};
    shared->setScopes(scopes);
    // The same scopes in reverse order must read back as before, so the order of the input is not
    // kept as data.
    shared->setScopes({scopes[1], scopes[0]});
    EXPECT_EQ(shared->scopes(), scopes);
    // A repeated id fails the whole call, and the scopes stored earlier must still be there:
    // replacing them is all or nothing.
    EXPECT_ANY_THROW(shared->setScopes({scopes[0], scopes[0]}));
    EXPECT_EQ(shared->scopes(), scopes);

    EXPECT_TRUE(shared->currentChain(at(0)).isEmpty());
    shared->setActiveMeeting({1, termId(11), termId(10), at(0), std::nullopt});
    // The chain runs from the inner scope to the outer one, the project before its area. A meeting
    // without an end stays current.
    EXPECT_EQ(shared->currentChain(at(59)), (QList<QUuid>{termId(11), termId(10)}));
    // Replaces the meeting before it: now with an area only, and ended at 10:00:10.
    shared->setActiveMeeting({1, std::nullopt, termId(10), at(0), at(10)});
    // An ended meeting still counts for 1800 seconds, the last instant included: 10:30:10.000
    // gives the area, while one millisecond later the chain is empty.
    EXPECT_EQ(shared->currentChain(at(10).addSecs(1800)), QList<QUuid>{termId(10)});
    EXPECT_TRUE(shared->currentChain(at(10, 1).addSecs(1800)).isEmpty());
    // Setting the meeting twice has to leave one row, not a history.
    EXPECT_EQ(shared->writer().read([](sql::Connection& c) { return c.fetchValue<qint64>("SELECT count(*) FROM activeMeeting"); }), 1);
}

// The sqlite3 program, as an oracle of what a file holds.
QString sqlite3(const QString& file, const QString& query) {
    // Works in a process of its own, apart from the connections under test. Error output is not
    // read, so a failed query gives an empty or incomplete result, which the comparisons then
    // reject.
    QProcess process;
    process.start(QStringLiteral("sqlite3"), {file, query});
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// A dictionary file that is a link (to another database, or a companion that is one), a plain
// file that is no database, a folder, or a file of another user is refused with a German reason
// before SQLite or a mode change touches what it points to.
TEST_F(SharedDictionaryTest, ALinkAForeignFileOrANonDatabaseIsRefusedAndLeftAlone) {
    // Closes the dictionary the fixture opened; this test works on files of its own.
    shared.reset();
    const QString victim = dir.file(QStringLiteral("victim.sqlite"));
    // The database that must not be touched. Its mode is set to 0644 so that tightening it to 0600
    // through a link would be noticed.
    sqlite3(victim, QStringLiteral("CREATE TABLE notes (text TEXT); INSERT INTO notes VALUES ('Geheim');"));
    ::chmod(QFile::encodeName(victim).constData(), 0644);
    const QString notes = dir.file(QStringLiteral("notes.txt"));
    {
        // The inner block ends the life of the QFile, which writes out and closes the text before
        // a case copies it.
        QFile file(notes);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Einkaufsliste: Milch, Brot, und noch etwas mehr Text.\n");
    }
    using Kind = SharedDictionaryError::Kind;
    // Each case builds its obstacle in an empty folder, returns the path to open and names the
    // kind of error expected.
    const struct {
        const char* name;
        std::function<QString(const QString& folder)> make; // returns the dictionary path
        Kind kind;
    } cases[] = {
        {"link to a database",
         [&](const QString& folder) {
             QFile::link(victim, folder + "/dictionary.sqlite");
             return folder + "/dictionary.sqlite";
         },
         Kind::link},
        {"link to a missing file",
         [&](const QString& folder) {
             // The target does not exist. Opening the path in the usual way would follow the link
             // and create it, so the loop checks afterwards that elsewhere.sqlite is still
             // missing.
             QFile::link(folder + "/elsewhere.sqlite", folder + "/dictionary.sqlite");
             return folder + "/dictionary.sqlite";
         },
         Kind::link},
        {"write-ahead log a link",
         [&](const QString& folder) {
             // There is no main file here, only a companion that points to the other database. The
             // check therefore has to cover the companion names even when the dictionary itself is
             // yet to be created.
             QFile::link(victim, folder + "/dictionary.sqlite-wal");
             return folder + "/dictionary.sqlite";
         },
         Kind::link},
        {"shared memory a link",
         [&](const QString& folder) {
             QFile::link(victim, folder + "/dictionary.sqlite-shm");
             return folder + "/dictionary.sqlite";
         },
         Kind::link},
        {"no database",
         [&](const QString& folder) {
             QFile::copy(notes, folder + "/dictionary.sqlite");
             return folder + "/dictionary.sqlite";
         },
         Kind::notADatabase},
        {"a folder",
         [&](const QString& folder) {
             QDir().mkpath(folder + "/dictionary.sqlite");
             return folder + "/dictionary.sqlite";
         },
         Kind::notAFile},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The folder is named after the case, with hyphens for spaces; the check after the loop
        // finds "no-database" by that name.
        const QString folder = dir.file(QString::fromLatin1(c.name).replace(u' ', u'-'));
        QDir().mkpath(folder);
        const QString file = c.make(folder);
        // Only SharedDictionaryError is caught. Any other exception leaves the test body and fails
        // the test, so a raw SQLite error does not pass for a refusal.
        try {
            SharedDictionary::open(file);
            ADD_FAILURE() << "opened";
        } catch (const SharedDictionaryError& error) {
            EXPECT_EQ(error.kind(), c.kind);
            EXPECT_TRUE(error.description().startsWith(QStringLiteral("Das gemeinsame Wörterbuch „") + file))
                << error.description().toStdString();
        }
        // Repeated after each case, so the trace names the one that changed the tables, the
        // content or the mode of the other database.
        EXPECT_EQ(sqlite3(victim, QStringLiteral(".tables")), QStringLiteral("notes"));
        EXPECT_EQ(sqlite3(victim, QStringLiteral("SELECT text FROM notes")), QStringLiteral("Geheim"));
        EXPECT_EQ(mode(victim), 0644);
        EXPECT_FALSE(QFileInfo::exists(folder + "/elsewhere.sqlite"));
    }
    // The refused text file must be unchanged byte for byte, and no write-ahead log may have been
    // left beside it.
    QFile text(dir.file("no-database/dictionary.sqlite"));
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    EXPECT_EQ(text.readAll(), QByteArray("Einkaufsliste: Milch, Brot, und noch etwas mehr Text.\n"));
    EXPECT_FALSE(QFileInfo::exists(dir.file("no-database/dictionary.sqlite-wal")));

    // Another user's file (only root can make one here).
    if (::geteuid() != 0) return;
    // Root can open this valid database whatever its owner, so the refusal has to come from
    // comparing owners and not from a failed open. QFile::copy carries over the mode 0644 that is
    // checked at the end.
    const QString foreign = dir.file(QStringLiteral("foreign/dictionary.sqlite"));
    QDir().mkpath(QFileInfo(foreign).path());
    QFile::copy(victim, foreign);
    ASSERT_EQ(::chown(QFile::encodeName(foreign).constData(), 65534, 65534), 0);
    try {
        SharedDictionary::open(foreign);
        ADD_FAILURE() << "opened";
    } catch (const SharedDictionaryError& error) {
        EXPECT_EQ(error.kind(), Kind::foreignOwner);
    }
    EXPECT_EQ(sqlite3(foreign, QStringLiteral(".tables")), QStringLiteral("notes"));
    EXPECT_EQ(mode(foreign), 0644);
}

// Our writes wait while the sibling holds the write lock, instead of failing at once.
TEST_F(SharedDictionaryTest, AWriteWaitsForTheSiblingsLock) {
    QProcess holder;
    sibling({"hold", path(), "1"}, &holder);
    // Waiting for "locked" fixes the order: without it, put() could finish before the script has
    // the lock and the test would show nothing.
    ASSERT_TRUE(holder.waitForReadyRead(60'000));
    ASSERT_EQ(holder.readLine().trimmed(), "locked");
    // The script is a separate process and releases the lock without help from this thread, so
    // put() may block here until then.
    EXPECT_NO_THROW(shared->put(DictionaryTerm{termId(1), "Atlas", {}, std::nullopt}, at(1)));
    holder.waitForFinished(20000);
    EXPECT_EQ(shared->terms().size(), 1);
}

// Both programs opening one fresh file at once: each migration runs exactly once.
TEST_F(SharedDictionaryTest, TwoProgramsOpeningAFreshFileMigrateItOnce) {
    // Whether the two programs really overlap depends on timing, so the race is repeated with a
    // new file in each round.
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE(round);
        const QString fresh = dir.file(QStringLiteral("race/%1.sqlite").arg(round));
        QProcess other;
        // Started without waiting, so the open() below runs while the script is migrating the same
        // file.
        sibling({"migrate", fresh}, &other);
        std::unique_ptr<SharedDictionary> ours;
        // A failure here does not end the round: the script is still waited for and its own error
        // reported, and ours stays null, which the check below allows for.
        EXPECT_NO_THROW(ours = SharedDictionary::open(fresh));
        ASSERT_TRUE(other.waitForFinished(30000));
        EXPECT_EQ(other.exitCode(), 0) << other.readAllStandardError().toStdString();
        if (ours) {
            // Two rows, one for each of v1 and v2_scope. A migration recorded twice would raise
            // the number.
            EXPECT_EQ(ours->writer().read([](sql::Connection& c) {
                return c.fetchValue<qint64>("SELECT count(*) FROM schemaMigration");
            }), 2);
        }
    }
}

// Rows the sibling wrote in every form the format allows, and in forms it does not: a row of
// an allowed form reads as its value; a row of any other form fails the whole read.
TEST_F(SharedDictionaryTest, RowsInTheFormsOfTheFormatReadAndOthersFailTheRead) {
    // The columns are SQL literals handed to the script as text, so a case can choose the storage
    // type as well as the value. This blob holds the same bytes as termId(10).
    const QString id = QStringLiteral("X'00000000000040008000000000000010'");
    const QString date = QStringLiteral("'2026-05-04 10:00:00.000'");
    const struct {
        const char* name;
        QString id, term, aliases, updatedAt, deleted, scope;
        std::optional<Term> read; // none: the read fails
    } cases[] = {
        {"blob ids", id, "'Atlas'", R"('["a\/b","ß"]')", date, "0", "X'00000000000040008000000000000009'",
         Term{termId(10), "Atlas", {"a/b", "ß"}, at(0), false, termId(9)}},
        {"hyphenated text ids", "'00000000-0000-4000-8000-000000000010'", "'Atlas'", "'[]'", date, "1",
         "'00000000-0000-4000-8000-000000000009'", Term{termId(10), "Atlas", {}, at(0), true, termId(9)}},
        {"no scope", id, "'Atlas'", "'[]'", date, "0", "NULL", Term{termId(10), "Atlas", {}, at(0), false, std::nullopt}},
        {"id of 15 bytes", "X'000000000000400080000000000010'", "'Atlas'", "'[]'", date, "0", "NULL", std::nullopt},
        {"id without hyphens", "'00000000000040008000000000000010'", "'Atlas'", "'[]'", date, "0", "NULL", std::nullopt},
        {"scope as a number", id, "'Atlas'", "'[]'", date, "0", "9", std::nullopt},
        {"aliases an object", id, "'Atlas'", R"('{"a":1}')", date, "0", "NULL", std::nullopt},
        {"aliases of numbers", id, "'Atlas'", "'[1]'", date, "0", "NULL", std::nullopt},
        {"aliases no JSON", id, "'Atlas'", "'Atlass'", date, "0", "NULL", std::nullopt},
        {"a date in words", id, "'Atlas'", "'[]'", "'gestern'", "0", "NULL", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir.file(QStringLiteral("forms/%1.sqlite").arg(QString::fromLatin1(c.name).replace(' ', '-')));
        QDir().mkpath(QFileInfo(file).path());
        // The script creates the file and writes the row, so the data does not pass through the
        // code that is being tested for reading it.
        sibling({"migrate", file});
        sibling({"row", file, c.id, c.term, c.aliases, c.updatedAt, c.deleted, c.scope});
        auto opened = SharedDictionary::open(file);
        if (c.read) {
            // Accepted forms end here; what follows applies only to rows that cannot be read.
            EXPECT_EQ(opened->terms(), QList<Term>{*c.read});
            continue;
        }
        EXPECT_ANY_THROW(opened->terms());

        // A pull over such a file ends at once: neither side is written.
        QList<DictionaryTerm> library{{termId(20), "Borealis", {"Boreales"}, std::nullopt}};
        int libraryWrites = 0;
        DictionarySync::Local local;
        local.terms = [&] { return library; };
        // The three writing callbacks only count, so one number shows whether the library side was
        // touched.
        local.save = [&](const DictionaryTerm&) { ++libraryWrites; };
        local.remove = [&](const QUuid&) { ++libraryWrites; };
        local.fillers = [] { return QStringList{"halt"}; };
        local.setFillers = [&](const QStringList&) { ++libraryWrites; };
        // The script takes the state before and after, since terms() of the opened dictionary
        // fails on this file.
        const QString before = sibling({"terms", file});
        DictionarySync(*opened, local).pull();
        EXPECT_EQ(libraryWrites, 0);
        EXPECT_EQ(sibling({"terms", file}), before);
        EXPECT_TRUE(opened->fillers().isEmpty());
    }
}

// Which writes post "dictionaryChanged" (under both names), heard on a private session bus.
// After each operation a marker of another name is posted the same way: once it is heard, the
// operation's notifications, sent before it on the same connection, are in.
class SharedDictionaryNotificationTest : public testsupport::SessionBusTest {
protected:
    void SetUp() override {
        SessionBusTest::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function, so it has
        // to be checked here before going on.
        if (IsSkipped() || HasFatalFailure()) return;
        // Qt keeps the first session connection of a process: run after other tests in one
        // process, it may be on no bus at all.
        if (!QDBusConnection::sessionBus().isConnected())
            GTEST_SKIP() << "this process has no connection to the private bus; run the test on its own (as ctest does)";
        shared = SharedDictionary::open(dir.file(QStringLiteral("dictionary.sqlite")));
        // Listens under each of the names for the change notification, so one post raises heard
        // once per name.
        observer = std::make_unique<platform::CrossProcessObserver>(
            KeltoIDs::notificationNames(QString::fromLatin1(SharedDictionary::changed)));
        QObject::connect(observer.get(), &platform::CrossProcessObserver::notified, [this] { ++heard; });
        marker = std::make_unique<platform::CrossProcessObserver>(KeltoIDs::notificationNames(markerName));
        QObject::connect(marker.get(), &platform::CrossProcessObserver::notified, [this] { ++markers; });
    }
    // How many times `operation` posted.
    int posts(const std::function<void()>& operation) {
        // Divides what was heard by the number of names: with two names, one post raises heard by
        // 2 and gives 1. The marker is posted under the same number of names, and the wait ends
        // when all of its copies have arrived.
        const int before = heard;
        const int names = int(KeltoIDs::notificationNames(markerName).size());
        const int wanted = markers + names;
        // An operation may be meant to fail. Its exception is dropped so that the posts it made
        // before failing can still be counted.
        try {
            operation();
        } catch (const std::exception&) {
        }
        KeltoIDs::post(markerName);
        // Notifications arrive through the event loop, so it has to run before heard can be read.
        // The time limit turns a lost marker into a failure instead of a hang.
        EXPECT_TRUE(testsupport::processEventsUntil([&] { return markers >= wanted; }, 30'000));
        return (heard - before) / names;
    }

    const QString markerName = QStringLiteral("dictionaryTestMarker");
    testsupport::TempDir dir;
    std::unique_ptr<SharedDictionary> shared;
    std::unique_ptr<platform::CrossProcessObserver> observer, marker;
    int heard = 0;
    int markers = 0;
};

TEST_F(SharedDictionaryNotificationTest, WritesPostAndUnchangedScopesOrFailuresDoNot) {
    // The cases share one dictionary and depend on their order: the merge needs the first term,
    // and the reordered and renamed scopes need the ones stored before. Terms, deletions and
    // filler words post even if nothing new results, while scopes are compared by content first.
    const QList<Scope> scopes{{termId(10), Scope::Kind::area, "Arbeit", std::nullopt},
                              {termId(11), Scope::Kind::project, "Messe", termId(10)}};
    const struct {
        const char* name;
        std::function<void()> operation;
        int posts;
    } cases[] = {
        {"a new term", [&] { shared->put(DictionaryTerm{termId(1), "Atlas", {}, std::nullopt}, at(1)); }, 1},
        {"a term merged into another", [&] { shared->put(DictionaryTerm{termId(2), "atlas ", {"Adlas"}, std::nullopt}, at(2)); }, 1},
        {"deleting an id the file lacks", [&] { shared->deleteTerm(termId(7), at(3)); }, 1},
        {"filler words", [&] { shared->setFillers({"äh"}, at(4)); }, 1},
        {"the same filler words", [&] { shared->setFillers({"äh"}, at(5)); }, 1},
        {"new scopes", [&] { shared->setScopes(scopes); }, 1},
        {"the same scopes in another order", [&] { shared->setScopes({scopes[1], scopes[0]}); }, 0},
        {"a scope renamed", [&] {
             // Same ids and parent, only the name differs, which is enough to count as a change.
             shared->setScopes({scopes[0], {termId(11), Scope::Kind::project, "Messe 2027", termId(10)}});
         }, 1},
        {"two scopes with one id (fails)", [&] { shared->setScopes({scopes[0], scopes[0]}); }, 0},
        {"the active meeting", [&] { shared->setActiveMeeting({1, termId(11), termId(10), at(6), std::nullopt}); }, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(posts(c.operation), c.posts) << c.name;
}

} // namespace
