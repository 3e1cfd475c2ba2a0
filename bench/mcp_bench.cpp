// veskara-mcp as an AI application meets it: start the program on the 10 000-meeting library of
// library_bench, initialize, list the tools, run one search, end of input. The start with
// initialize is timed beside plain_mcp, which does the same with SQLite and the C library only,
// interleaved in this one process; the table shows medians and their ratio. The library is the
// one library_bench generates into this folder (it is generated first when missing).
//
// Then each search alone: after initialize, the first search of a fresh process and the same
// search repeated in it, beside plain_mcp's raw lookup (the full-text statement and the rows of
// the meetings shown) measured the same way. The raw lookup asks each full-text index once and
// joins the found lines to their rows, as the product's search does.
//
//   mcp_bench [--repetitions=41] [--meetings=10000]

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

QString besideProgram(const QByteArray& name) {
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return QFileInfo(program).absoluteDir().filePath(QString::fromLatin1(name));
}

int meetings = 10'000;

const QString& library() {
    static const QString path = [] {
        const QString file = besideProgram(QStringLiteral("library_bench-%1.sqlite").arg(meetings).toLatin1());
        if (!QFileInfo::exists(file)) {
            QProcess generate;
            generate.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            generate.start(QStringLiteral(LIBRARY_BENCH),
                           {QStringLiteral("--generate"), QStringLiteral("--meetings=%1").arg(meetings)});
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
qsizetype session(const char* executable, const QByteArray& requests, int answers) {
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    for (int fd : {in[0], in[1], out[0], out[1]})
        posix_spawn_file_actions_addclose(&actions, fd);
    const QByteArray program = executable, option = "--database", path = library().toLocal8Bit();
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

// A process kept open: requests are written one at a time and each answer timed.
class OpenSession {
public:
    explicit OpenSession(const char* executable) {
        int in[2], out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        for (int fd : {in[0], in[1], out[0], out[1]})
            posix_spawn_file_actions_addclose(&actions, fd);
        const QByteArray program = executable, option = "--database", path = library().toLocal8Bit();
        char* argv[] = {const_cast<char*>(program.constData()), const_cast<char*>(option.constData()),
                        const_cast<char*>(path.constData()), nullptr};
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv, environ) != 0)
            throw std::runtime_error("spawn");
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        input_ = in[1];
        output_ = out[0];
    }
    ~OpenSession() {
        ::close(input_);
        ::close(output_);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    OpenSession(const OpenSession&) = delete;
    OpenSession& operator=(const OpenSession&) = delete;

    // Milliseconds from writing `request` until its one answer line has come.
    double ask(const QByteArray& request) {
        const auto start = std::chrono::steady_clock::now();
        if (!writeAll(input_, request)) throw std::runtime_error("write");
        char buffer[65536];
        qsizetype end;
        while ((end = pending_.indexOf('\n')) < 0) {
            const ssize_t n = ::read(output_, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) throw std::runtime_error("the program ended before it answered");
            pending_.append(buffer, n);
        }
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        const QByteArray answer = pending_.left(end);
        pending_.remove(0, end + 1);
        if (answer.contains("\"isError\":true") || answer.contains("\"error\""))
            throw std::runtime_error("unexpected answer: " + answer.left(300).toStdString());
        return ms;
    }

private:
    pid_t pid_ = 0;
    int input_ = -1, output_ = -1;
    QByteArray pending_;
};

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

double milliseconds(const char* program, const QByteArray& requests, int answers) {
    const auto start = std::chrono::steady_clock::now();
    session(program, requests, answers);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv) {
    int repetitions = 41;
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (argument.startsWith("--repetitions="))
            repetitions = std::max(1, argument.mid(14).toInt());
        else if (argument.startsWith("--meetings="))
            meetings = std::max(2, argument.mid(11).toInt());
        else if (!argument.startsWith("--benchmark")) { // `./dev bench` passes these to every bench
            std::fprintf(stderr, "mcp_bench: unknown argument %s\n", argv[i]);
            return 2;
        }
    }
    library();
    // Warm the page cache for both.
    session(VESKARA_MCP, initialize, 1);
    session(PLAIN_MCP, initialize, 1);
    session(QT_FLOOR, QByteArray(), 0);
    std::vector<double> product, plain, qt;
    for (int r = 0; r < repetitions; ++r) {
        // Each order in turn, so that none always runs after another has warmed the caches.
        const auto runProduct = [&] { product.push_back(milliseconds(VESKARA_MCP, initialize, 1)); };
        const auto runPlain = [&] { plain.push_back(milliseconds(PLAIN_MCP, initialize, 1)); };
        const auto runQt = [&] { qt.push_back(milliseconds(QT_FLOOR, QByteArray(), 0)); };
        switch (r % 3) {
        case 0:
            runProduct(), runPlain(), runQt();
            break;
        case 1:
            runPlain(), runQt(), runProduct();
            break;
        default:
            runQt(), runProduct(), runPlain();
        }
    }
    std::printf("\nveskara-mcp on %s, medians of %d interleaved repetitions\n",
                qPrintable(QFileInfo(library()).fileName()), repetitions);
    std::printf("%-44s %11s %9s %7s\n", "session", "product ms", "plain ms", "ratio");
    std::printf("%-44s %11.3f %9.3f %7.2f\n", "start, initialize, end of input", median(product),
                median(plain), median(product) / median(plain));
    std::printf("%-44s %11.3f %9.3f %7.2f  (beside a program that only loads Qt Core)\n",
                "start, initialize, end of input", median(product), median(qt), median(product) / median(qt));
    // A rare word (about 40 meetings) and two common prefixes (the 50 newest of many).
    for (const char* query : {"Kaltenbrunner", "Lieferung Rabat"}) {
        const QByteArray requests = initialize + toolsList + search(query);
        std::vector<double> times;
        for (int r = 0; r < std::max(3, repetitions / 4); ++r)
            times.push_back(milliseconds(VESKARA_MCP, requests, 3));
        std::printf(
            "%-44s %11.3f\n",
            qPrintable(QStringLiteral("start, initialize, list, search \"%1\"").arg(QLatin1String(query))),
            median(times));
    }

    // Each search alone, in a fresh process after initialize and repeated, beside the raw lookup.
    std::printf("\n%-44s %11s %9s %7s\n", "search alone (after initialize)", "product ms", "raw ms", "ratio");
    const QByteArray initializeOnly =
        line(R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2025-06-18",)"
             R"("capabilities":{},"clientInfo":{"name":"bench","version":"1"}}})");
    for (const char* query : {"Kaltenbrunner", "Lieferung Rabat"}) {
        std::vector<double> product[2], raw[2];
        for (int r = 0; r < std::max(3, repetitions / 4); ++r) {
            for (const bool ours : {true, false}) {
                OpenSession session(ours ? VESKARA_MCP : PLAIN_MCP);
                session.ask(initializeOnly);
                std::vector<double>* into = ours ? product : raw;
                into[0].push_back(session.ask(search(query)));
                into[1].push_back(session.ask(search(query)));
            }
        }
        for (int call = 0; call < 2; ++call)
            std::printf("%-44s %11.3f %9.3f %7.2f\n",
                        qPrintable(QStringLiteral("\"%1\", %2")
                                       .arg(QLatin1String(query), call ? QStringLiteral("repeated")
                                                                       : QStringLiteral("first call"))),
                        median(product[call]), median(raw[call]), median(product[call]) / median(raw[call]));
    }
    return 0;
}
