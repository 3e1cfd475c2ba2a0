// veskara-mcp as an AI application meets it: start the program on the 10 000-meeting library of
// library_bench, initialize, list the tools, run one search, end of input. The library is the one
// library_bench generates into this folder (it is generated first when missing).

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <benchmark/benchmark.h>
#include <cerrno>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

QString besideProgram(const char* name) {
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return QFileInfo(program).absoluteDir().filePath(QString::fromLatin1(name));
}

const QString& library() {
    static const QString path = [] {
        const QString file = besideProgram("library_bench-10000.sqlite");
        if (!QFileInfo::exists(file)) {
            QProcess generate;
            generate.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            generate.start(QStringLiteral(LIBRARY_BENCH),
                           {QStringLiteral("--generate"), QStringLiteral("--meetings=10000")});
            if (!generate.waitForFinished(-1) || !QFileInfo::exists(file))
                throw std::runtime_error("library_bench did not generate the library");
        }
        return file;
    }();
    return path;
}

bool writeAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += n;
    }
    return true;
}

// One session: `requests` written at once, answers read until `answers` lines came, then end of
// input and wait for the exit. Returns the bytes of the answers.
qsizetype session(const QByteArray& requests, int answers) {
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    for (int fd : {in[0], in[1], out[0], out[1]})
        posix_spawn_file_actions_addclose(&actions, fd);
    const QByteArray program = QByteArrayLiteral(VESKARA_MCP), option = "--database",
                     path = library().toLocal8Bit();
    char* argv[] = {const_cast<char*>(program.constData()), const_cast<char*>(option.constData()),
                    const_cast<char*>(path.constData()), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ) != 0) throw std::runtime_error("spawn");
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    writeAll(in[1], requests);
    QByteArray received;
    char buffer[65536];
    while (received.count('\n') < answers) {
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        received.append(buffer, n);
    }
    ::close(in[1]);
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (received.count('\n') != answers || received.contains("\"isError\":true") || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        throw std::runtime_error("veskara-mcp did not answer as expected: " +
                                 received.left(300).toStdString());
    return received.size();
}

QByteArray line(const char* json) {
    return QByteArray(json) + '\n';
}

const QByteArray initialize =
    line(R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2025-06-18",)"
         R"("capabilities":{},"clientInfo":{"name":"bench","version":"1"}}})") +
    line(R"({"jsonrpc":"2.0","method":"notifications/initialized"})");
const QByteArray toolsList = line(R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})");

QByteArray search(const char* query) {
    return line(
        (QByteArray(R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"search_meetings",)"
                    R"("arguments":{"query":")") +
         query + "\"}}}")
            .constData());
}

void BM_StartInitialize(benchmark::State& state) {
    library();
    for (auto _ : state)
        benchmark::DoNotOptimize(session(initialize, 1));
}

// A rare word (about 40 meetings) and two common prefixes (the 50 newest of many).
void BM_StartInitializeListSearch(benchmark::State& state, const char* query) {
    library();
    qsizetype bytes = 0;
    for (auto _ : state)
        bytes = session(initialize + toolsList + search(query), 3);
    state.counters["answerBytes"] = double(bytes);
}

BENCHMARK(BM_StartInitialize)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_StartInitializeListSearch, rare, "Kaltenbrunner")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_StartInitializeListSearch, common, "Lieferung Rabat")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
