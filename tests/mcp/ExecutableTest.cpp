// veskara-mcp as a program: its command line, the line loop, standard output and the library file
// it shares with a running application.

#include "McpTestSupport.h"
#include "Sql/Record.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <atomic>
#include <csignal>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

using namespace mcptest;

const QString program = QStringLiteral(VESKARA_MCP);

struct Outcome {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
    QList<QByteArray> lines() const {
        QList<QByteArray> lines = out.split('\n');
        if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
        return lines;
    }
};

Outcome run(const QStringList& arguments, const QByteArray& input, const QString& dataHome = {},
            const QString& workingDirectory = {}) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!dataHome.isEmpty()) environment.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
    process.setProcessEnvironment(environment);
    if (!workingDirectory.isEmpty()) process.setWorkingDirectory(workingDirectory);
    process.start(program, arguments);
    if (!process.waitForStarted()) {
        ADD_FAILURE() << "cannot start " << program.toStdString();
        return {};
    }
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(60000);
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

// A library file made by the application's own open, closed again (no -wal or -shm left).
class ExecutableTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto database = storage::AppDatabase::open(path);
        ids = mcpfixture::fill(*database);
    }
    static QString text(const QUuid& id) { return id.toString(QUuid::WithoutBraces).toUpper(); }
    QByteArray fileHash() const {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
    }

    testsupport::TempDir dir;
    QString path = dir.file(QStringLiteral("veskara/veskara.sqlite"));
    mcpfixture::Library ids;
};

TEST_F(ExecutableTest, RawLines) {
    const QByteArray input = "\n"
                             "   \t \n"
                             "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"ping\"\n"              // cut off
                             "{\"jsonrpc\":\"2.0\",\"method\":\"notifications/initialized\"}\n" // no answer
                             "  {\"jsonrpc\":\"2.0\",\"id\":2,\"method\":\"ping\"}  \r\n"
                             "{\"jsonrpc\":\"2.0\",\"id\":\"zwei\",\"method\":\"ping\"}\n"
                             "{\"jsonrpc\":\"2.0\",\"id\":3,\"method\":\"prompts/list\"}\n" +
                             toolCall(4, QStringLiteral("list_everything")) + "\n" +
                             request(5, QStringLiteral("ping")); // no line feed at the end
    const Outcome result = run({QStringLiteral("--database"), path}, input);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, QByteArray());
    EXPECT_EQ(
        result.lines(),
        (QList<QByteArray>{
            R"({"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"})",
            R"({"id":2,"jsonrpc":"2.0","result":{}})",
            R"({"id":"zwei","jsonrpc":"2.0","result":{}})",
            R"({"error":{"code":-32601,"message":"Method not found: prompts/list"},"id":3,"jsonrpc":"2.0"})",
            R"({"id":4,"jsonrpc":"2.0","result":{"content":[{"text":"Unbekanntes Tool: list_everything","type":"text"}],"isError":true}})",
            R"({"id":5,"jsonrpc":"2.0","result":{}})",
        }));
    EXPECT_TRUE(result.out.endsWith('\n'));
}

TEST_F(ExecutableTest, ALineOverTheLimitIsAParseErrorAndTheNextLineIsServed) {
    // Pings padded to 16 MiB exactly and one byte beyond.
    const auto padded = [](int id, qsizetype size) {
        const QByteArray head = R"({"jsonrpc":"2.0","id":)" + QByteArray::number(id) +
                                R"(,"method":"ping","params":{"pad":")",
                         tail = R"("}})";
        return head + QByteArray(size - head.size() - tail.size(), 'x') + tail;
    };
    const qsizetype limit = 16 * 1024 * 1024;
    const Outcome result =
        run({QStringLiteral("--database"), path}, padded(1, limit) + "\n" + padded(2, limit + 1) + "\n" +
                                                      request(3, QStringLiteral("ping")) + "\n");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.lines(),
              (QList<QByteArray>{
                  R"({"id":1,"jsonrpc":"2.0","result":{}})",
                  R"({"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"})",
                  R"({"id":3,"jsonrpc":"2.0","result":{}})",
              }));
}

TEST_F(ExecutableTest, EndOfInputAtOnce) {
    const Outcome result = run({QStringLiteral("--database"), path}, {});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, QByteArray());
}

TEST_F(ExecutableTest, WhichFileIsServed) {
    const QByteArray ping = request(1, QStringLiteral("ping")) + '\n';
    const QByteArray pong = R"({"id":1,"jsonrpc":"2.0","result":{}})"
                            "\n";
    const QString noData = dir.file(QStringLiteral("leer"));
    // The default library lies in the data folder: here XDG_DATA_HOME is our folder.
    EXPECT_EQ(run({}, ping, dir.path()).out, pong);
    EXPECT_EQ(run({QStringLiteral("--verbose"), QStringLiteral("--database")}, ping, dir.path()).out, pong);
    EXPECT_EQ(run({QStringLiteral("--database"), QStringLiteral("veskara.sqlite")}, ping, noData,
                  QFileInfo(path).absolutePath())
                  .out,
              pong);
    EXPECT_EQ(
        run({QStringLiteral("--database"), path, QStringLiteral("--database"), dir.file(QStringLiteral("x"))},
            ping, noData)
            .out,
        pong);
}

TEST_F(ExecutableTest, AnUnreadableLibraryEndsWithOneLineOnStandardError) {
    const QString missing = dir.file(QStringLiteral("fehlt/veskara.sqlite"));
    const Outcome result =
        run({QStringLiteral("--database"), missing}, request(1, QStringLiteral("ping")) + '\n');
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, QByteArray());
    EXPECT_TRUE(result.err.startsWith(
        QStringLiteral("veskara-mcp: Datenbank nicht lesbar (%1): ").arg(missing).toUtf8()))
        << result.err.toStdString();
    EXPECT_EQ(result.err.count('\n'), 1);
    EXPECT_TRUE(result.err.endsWith('\n'));
    EXPECT_FALSE(QFile::exists(missing)); // never created

    // Without a data folder the default path is named.
    const Outcome fallback = run({QStringLiteral("--database")}, {}, dir.file(QStringLiteral("leer")));
    EXPECT_EQ(fallback.exitCode, 1);
    EXPECT_TRUE(fallback.err.contains(dir.file(QStringLiteral("leer/veskara/veskara.sqlite")).toUtf8()));
}

// A library whose schema cannot be read is a library that cannot be opened: the start fails
// before anything is answered, as for a missing file.
TEST_F(ExecutableTest, ABrokenSchemaEndsTheStartWithOneLineOnStandardError) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE kaputt (a); PRAGMA writable_schema = ON; "
                           "UPDATE sqlite_master SET sql = 'CREATE TABLE kaputt (a' WHERE name = 'kaputt'",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    const Outcome result =
        run({QStringLiteral("--database"), path},
            request(1, QStringLiteral("ping")) + '\n' + toolCall(2, QStringLiteral("list_meetings")) + '\n');
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, QByteArray());
    // The library's German description of a damaged file.
    EXPECT_EQ(result.err, QStringLiteral("veskara-mcp: Datenbank nicht lesbar (%1): Die Bibliothek ist beschädigt.\n")
                              .arg(path)
                              .toUtf8());
}

TEST_F(ExecutableTest, AClosedStandardOutputEndsTheProgramQuietly) {
    int in[2], out[2];
    ASSERT_EQ(::pipe(in), 0);
    ASSERT_EQ(::pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    for (int fd : {in[0], in[1], out[0], out[1]})
        posix_spawn_file_actions_addclose(&actions, fd);
    const QByteArray programPath = program.toLocal8Bit(), option = "--database", library = path.toLocal8Bit();
    char* argv[] = {const_cast<char*>(programPath.constData()), const_cast<char*>(option.constData()),
                    const_cast<char*>(library.constData()), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    ::close(out[0]); // the reader goes away before the first answer

    // Enough requests to meet the closed pipe; the program may stop reading at any point.
    const QByteArray lines = (request(1, QStringLiteral("ping")) + '\n').repeated(2000);
    std::signal(SIGPIPE, SIG_IGN);
    [[maybe_unused]] const ssize_t written = ::write(in[1], lines.constData(), size_t(lines.size()));
    ::close(in[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(ExecutableTest, ReadsWithAndWithoutTheLogFilesAndNeverWrites) {
    const QByteArray input = toolCall(1, QStringLiteral("list_meetings")) + '\n';
    ASSERT_FALSE(QFile::exists(path + QStringLiteral("-wal")));
    const QByteArray before = fileHash();
    const Outcome closed = run({QStringLiteral("--database"), path}, input);
    EXPECT_EQ(closed.exitCode, 0);
    EXPECT_FALSE(closed.out.contains("isError"));
    EXPECT_TRUE(closed.out.contains(text(ids.planning).toUtf8()));
    EXPECT_EQ(fileHash(), before);

    // The application holds the library open and has written to its log since.
    auto application = storage::AppDatabase::open(path);
    application->updateNotes(QStringLiteral("Neu aus der Anwendung"), ids.untitled);
    ASSERT_TRUE(QFile::exists(path + QStringLiteral("-wal")));
    ASSERT_TRUE(QFile::exists(path + QStringLiteral("-shm")));
    const Outcome open =
        run({QStringLiteral("--database"), path},
            toolCall(1, QStringLiteral("get_meeting"), {{QStringLiteral("id"), text(ids.untitled)}}) + '\n');
    EXPECT_TRUE(open.out.contains("Neu aus der Anwendung")) << open.out.toStdString();
}

TEST_F(ExecutableTest, TheApplicationKeepsWritingWhileTheProgramReads) {
    auto application = storage::AppDatabase::open(path);
    std::atomic<bool> reading{true};
    std::atomic<int> writes{0};
    std::thread writer([&] {
        // New meetings with transcript lines, notes rewritten: what a recording does.
        while (reading) {
            const QUuid meeting = QUuid::createUuid();
            storage::Meeting record{.id = meeting,
                                    .title = QStringLiteral("Laufend %1").arg(writes.load()),
                                    .startedAt = mcpfixture::now()};
            application->startMeeting(record, {}, false);
            for (int i = 0; i < 5; ++i)
                application->insert(
                    storage::Segment{.id = QUuid::createUuid(),
                                     .meetingId = meeting,
                                     .trackKind = QStringLiteral("system"),
                                     .startMs = i * 1000,
                                     .endMs = i * 1000 + 900,
                                     .text = QStringLiteral("Kaltenbrunner sagt Satz %1").arg(i)});
            application->updateNotes(QStringLiteral("Notiz %1").arg(writes.load()), ids.planning);
            ++writes;
        }
    });

    QProcess process;
    process.start(program, {QStringLiteral("--database"), path});
    ASSERT_TRUE(process.waitForStarted());
    const QList<QByteArray> requests{
        toolCall(1, QStringLiteral("list_meetings"), {{QStringLiteral("limit"), 5}}),
        toolCall(2, QStringLiteral("search_meetings"),
                 {{QStringLiteral("query"), QStringLiteral("Kaltenbrunner")}}),
        toolCall(3, QStringLiteral("get_meeting"), {{QStringLiteral("id"), text(ids.planning)}}),
        toolCall(4, QStringLiteral("list_tasks")),
        toolCall(5, QStringLiteral("list_contacts")),
    };
    int answers = 0, failures = 0;
    QByteArray pending;
    for (int round = 0; round < 60; ++round) {
        for (const QByteArray& r : requests)
            process.write(r + '\n');
        int expected = answers + int(requests.size());
        while (answers < expected && process.state() == QProcess::Running) {
            process.waitForReadyRead(30000);
            pending += process.readAllStandardOutput();
            for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
                const QByteArray line = pending.left(end);
                pending.remove(0, end + 1);
                ++answers;
                if (line.contains("\"isError\":true")) {
                    ++failures;
                    ADD_FAILURE() << line.toStdString();
                }
            }
        }
    }
    reading = false;
    writer.join();
    process.closeWriteChannel();
    process.waitForFinished(30000);
    EXPECT_EQ(answers, 300);
    EXPECT_EQ(failures, 0);
    EXPECT_GT(writes.load(), 0);
    EXPECT_EQ(process.readAllStandardError(), QByteArray());
    EXPECT_EQ(process.exitCode(), 0);
}

} // namespace

namespace {

// Each shared library costs the start its loading and relocation: the program must not bring in
// what only the application calls (the keychain's D-Bus and GLib stack, graphics). The loader
// itself says what it maps.
TEST(ExecutableStart, LoadsNoLibraryOnlyTheApplicationCalls) {
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer registers every global of every object, so the linker keeps what it would drop.
    GTEST_SKIP() << "a sanitizer build keeps the sections an ordinary build leaves out";
#endif
    // Only lld leaves out what the collected sections no longer call; with another linker the
    // list below would fail for that reason alone. The linker signs the file's .comment section.
    QProcess readelf;
    readelf.start(QStringLiteral("readelf"), {QStringLiteral("-p"), QStringLiteral(".comment"), program});
    ASSERT_TRUE(readelf.waitForFinished(60'000)) << "readelf (binutils) is needed";
    ASSERT_TRUE(QString::fromLocal8Bit(readelf.readAllStandardOutput()).contains(QLatin1String("LLD")))
        << "veskara-mcp was not linked with lld: install lld (./dev installs it)";

    QProcess ldd;
    ldd.start(QStringLiteral("ldd"), {program});
    ASSERT_TRUE(ldd.waitForFinished(60'000));
    const QString listed = QString::fromLocal8Bit(ldd.readAllStandardOutput());
    ASSERT_TRUE(listed.contains(QLatin1String("libQt6Core"))) << listed.toStdString();
    for (const char* library : {"libQt6Gui", "libQt6Quick", "libQt6Qml", "libQt6DBus", "libsecret", "libgio-2.0",
                                "libgobject-2.0", "libdbus-1", "libgcrypt", "libsodium"})
        EXPECT_FALSE(listed.contains(QLatin1String(library))) << library;
}

// SQLite is linked into the program: the shared library's relocations cost its start more than
// SQLite's own work before the first answer. The linked copy has what the library needs: the
// search below asks its full-text indexes (FTS5).
TEST(ExecutableStart, MapsNoSharedSQLiteAndItsCopyHasWhatTheLibraryNeeds) {
    QProcess ldd;
    ldd.start(QStringLiteral("ldd"), {program});
    ASSERT_TRUE(ldd.waitForFinished(60'000));
    const QString listed = QString::fromLocal8Bit(ldd.readAllStandardOutput());
    ASSERT_TRUE(listed.contains(QLatin1String("libQt6Core"))) << listed.toStdString();
    EXPECT_FALSE(listed.contains(QLatin1String("libsqlite3"))) << listed.toStdString();

    testsupport::TempDir dir;
    const QString path = dir.file(QStringLiteral("veskara.sqlite"));
    const mcpfixture::Library ids = mcpfixture::fill(*storage::AppDatabase::open(path));
    const QByteArray search = toolCall(1, QStringLiteral("search_meetings"),
                                       {{QStringLiteral("query"), QStringLiteral("kaltenbrunner")}});
    const Outcome result = run({QStringLiteral("--database"), path}, search + '\n');
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, QByteArray());
    ASSERT_EQ(result.lines().size(), 1);
    EXPECT_FALSE(result.out.contains("isError")) << result.out.toStdString();
    EXPECT_TRUE(result.out.contains(ids.planning.toString(QUuid::WithoutBraces).toUpper().toUtf8()))
        << result.out.toStdString();
}

} // namespace
