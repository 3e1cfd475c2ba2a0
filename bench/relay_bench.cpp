// Remote access as a web AI application meets it: requests relayed to this computer over the
// relay socket and answered by the MCP server over library_bench's 10 000-meeting library, 500 of
// them shared one by one. A relay of our own (Boost.Beast on 127.0.0.1, a thread of this process)
// sends one request frame at a time and times until its response frame is back; meanwhile the
// processor time of the application thread, which the relay shares with the window, is read
// around each batch. Beside it, the same message handed to the server directly on the relay's
// thread: the floor the relay adds to.
//
//   relay_bench [--requests=200] [--shared=500] [--meetings=10000] [--only=TEXT]
//
// --only runs the requests whose name contains TEXT.

#include "App/Sources/Remote/MCPRelay.h"
#include "LiveTranscription/BeastSocketFactory.h"
#include "MCPServer/MCPServer.h"
#include "Storage/Database/AppDatabase.h"
#include "Storage/Meetings/MeetingListItem.h"
#include "ZenthAccess/HttpTransport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <pthread.h>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

// These four are written only while main reads its arguments, before the driver thread exists, so
// both threads read them later without a lock.
int meetings = 10'000;
int requests = 200;
int shared = 500;
QString only;

// Resolves the link to the running executable, so the result does not depend on the working
// directory. /proc makes this Linux only.
QString besideProgram(const QString& name) {
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return QFileInfo(program).absoluteDir().filePath(name);
}

QString library() {
    const QString file = besideProgram(QStringLiteral("library_bench-%1.sqlite").arg(meetings));
    if (!QFileInfo::exists(file)) {
        QProcess generate;
        generate.setProcessChannelMode(QProcess::ForwardedChannels);
        generate.start(QStringLiteral(LIBRARY_BENCH),
                       {QStringLiteral("--generate"), QStringLiteral("--meetings=%1").arg(meetings)});
        // With -1 the wait has no time limit and returns false when the program could not start.
        // The second test catches a generator that ended without leaving the file.
        if (!generate.waitForFinished(-1) || !QFileInfo::exists(file))
            throw std::runtime_error("library_bench did not generate the library");
    }
    return file;
}

double threadSeconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

struct Spread {
    double median, p95, max;
};

// Sorts its own copy, so the caller's order stays. With 200 values the median is index 100 and p95
// index 190; the min keeps an index from running past the end. The list must not be empty, which
// main ensures by keeping requests at 1 or more.
Spread spread(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const auto at = [&](double q) { return values[std::min(values.size() - 1, size_t(q * double(values.size())))]; };
    return {at(0.5), at(0.95), values.back()};
}

// The relay's side of the socket: one connection, one request frame at a time.
class Relay {
public:
    // Port 0 lets the system pick a free port. The acceptor listens from here on, so a client that
    // connects before accept() is called waits in the queue.
    Relay() : acceptor_(io_, {net::ip::make_address("127.0.0.1"), 0}) {}
    int port() const { return acceptor_.local_endpoint().port(); }

    // Blocks for the TCP connection and then for the WebSocket handshake. ask() and close() use
    // socket_, so this has to come first.
    void accept() {
        socket_ = std::make_unique<websocket::stream<tcp::socket>>(acceptor_.accept());
        socket_->read_message_max(64 * 1024 * 1024);
        socket_->accept();
    }

    // Milliseconds from sending the frame until its response frame is in; keep-alives skipped.
    double ask(const std::string& frame, std::string& response) {
        const auto start = Clock::now();
        socket_->text(true);
        socket_->write(net::buffer(frame));
        for (;;) {
            // A new buffer for each frame, because read() appends to what the buffer already
            // holds.
            beast::flat_buffer buffer;
            socket_->read(buffer);
            response = beast::buffers_to_string(buffer.data());
            // Frames are not matched by id: with one request under way at a time, the first frame
            // that is not a keep-alive counts as the answer.
            if (response.find("\"type\":\"ping\"") == std::string::npos) break;
        }
        return ms(Clock::now() - start);
    }

    void close() {
        // With an error code the close cannot throw, so a connection the other side has already
        // dropped does not turn a finished run into a failure.
        beast::error_code ignored;
        socket_->close(websocket::close_code::going_away, ignored);
    }

private:
    net::io_context io_;
    tcp::acceptor acceptor_;
    std::unique_ptr<websocket::stream<tcp::socket>> socket_;
};

// The body is pasted in as raw JSON, so it must be one complete value. The id is filled in before
// the body is appended, so a %1 inside the body stays as it is.
std::string frameOf(int id, const QByteArray& body) {
    return QStringLiteral(R"({"type":"request","id":"r%1","client":{"name":"Bench"},"body":)")
               .arg(id)
               .toStdString() +
           body.toStdString() + "}";
}

// Neither parameter is escaped: tool must be a plain name and arguments the text of a JSON object.
QByteArray call(const char* tool, const char* arguments) {
    return QByteArray(R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":")") + tool +
           R"(","arguments":)" + arguments + "}}";
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    for (const QString& argument : application.arguments().mid(1)) {
        if (argument.startsWith(QLatin1String("--requests=")))
            requests = std::max(1, argument.mid(11).toInt());
        else if (argument.startsWith(QLatin1String("--shared=")))
            shared = std::max(1, argument.mid(9).toInt());
        else if (argument.startsWith(QLatin1String("--meetings=")))
            meetings = std::max(2, argument.mid(11).toInt());
        else if (argument.startsWith(QLatin1String("--only=")))
            only = argument.mid(7);
        else {
            std::fprintf(stderr, "usage: relay_bench [--requests=200] [--shared=500] [--meetings=10000] [--only=TEXT]\n");
            return 2;
        }
    }

    const auto database = storage::AppDatabase::openReadOnly(library());
    // Every n-th meeting of the list, so that the shared ones spread over the years.
    const auto list = database->meetingList();
    mcpserver::MCPScope scope;
    // With 10 000 meetings and 500 shared the step is 20, taking indexes 0, 20 up to 9980. With
    // 300 the step rounds down to 33, and the size test in the loop stops at 300. A list shorter
    // than shared gets step 1 and is shared whole.
    const int step = std::max<int>(1, int(list.size()) / shared);
    for (int i = 0; i < int(list.size()) && scope.meetingIds.size() < shared; i += step)
        scope.meetingIds.insert(list[i].meeting->id);
    const auto server = std::make_shared<const mcpserver::MCPServer>(database, [scope] { return scope; });

    Relay relay;
    support::Clock& clock = support::Clock::system();
    app::MCPRelay connection(
        app::MCPRelay::relayURL(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(relay.port()))),
        std::make_shared<livetranscription::BeastSocketFactory>(
            livetranscription::BeastSocketFactory::forLoopbackTests(clock)),
        [](zenthaccess::HttpRequest request, std::function<void(std::optional<zenthaccess::HttpRequest>)> done) {
            // Hands the request back unchanged, but on a later turn of the event loop, so done
            // never runs inside the call that asked for it.
            QTimer::singleShot(0, qApp, [request, done] { done(request); });
        },
        [server](const QByteArray& message) { return server->handle(message); }, clock);
    clockid_t guiClock{};
    // pthread_self() has to be called on the thread to be measured. The driver can read the clock
    // later because this thread outlives it.
    pthread_getcpuclockid(pthread_self(), &guiClock);

    const struct {
        const char* name;
        QByteArray body;
    } kinds[] = {
        {"search_meetings \"Angebot\"", call("search_meetings", R"({"query":"Angebot"})")},
        {"search_meetings \"Kaltenbrunner\"", call("search_meetings", R"({"query":"Kaltenbrunner"})")},
        {"list_contacts", call("list_contacts", "{}")},
        {"ping", R"({"jsonrpc":"2.0","id":1,"method":"ping"})"},
    };
    int failures = 0;
    // accept() and ask() block, while the answers need the event loop of the main thread, so the
    // relay side gets a thread of its own.
    std::thread driver([&] {
        try {
            relay.accept();
            std::string response;
            int id = 0;
            std::printf("%d of %d meetings shared, %d requests each (medians, p95, max in ms)\n",
                        int(scope.meetingIds.size()), int(list.size()), requests);
            std::printf("%-34s %8s %8s %8s | %8s %8s | %10s %7s\n", "request", "relayed", "p95", "max", "direct",
                        "p95", "GUI/frame", "bytes");
            for (const auto& kind : kinds) {
                if (!QString::fromLatin1(kind.name).contains(only)) continue;
                // These five come before the processor clock is read and their times are dropped,
                // so first-use costs stay out of every column.
                for (int i = 0; i < 5; ++i) relay.ask(frameOf(++id, kind.body), response); // warm
                std::vector<double> relayed, direct;
                const double before = threadSeconds(guiClock);
                for (int i = 0; i < requests; ++i) {
                    relayed.push_back(relay.ask(frameOf(++id, kind.body), response));
                    if (response.find("\"type\":\"response\"") == std::string::npos ||
                        response.find("\"result\"") == std::string::npos) {
                        ++failures;
                        std::fprintf(stderr, "unexpected answer: %.300s\n", response.c_str());
                    }
                }
                // Seconds over the whole batch become milliseconds per request: 0.1 s over 200
                // requests gives 0.5. Whatever else the thread did meanwhile is included.
                const double gui = (threadSeconds(guiClock) - before) * 1000 / requests;
                for (int i = 0; i < requests; ++i) {
                    const auto start = Clock::now();
                    (void)server->handle(kind.body);
                    direct.push_back(ms(Clock::now() - start));
                }
                const Spread r = spread(relayed), d = spread(direct);
                // The bytes column is the size of the last response frame, envelope included.
                std::printf("%-34s %8.2f %8.2f %8.2f | %8.2f %8.2f | %10.3f %7zu\n", kind.name, r.median, r.p95,
                            r.max, d.median, d.p95, gui, response.size());
                std::fflush(stdout);
            }
            relay.close();
        } catch (const std::exception& error) {
            std::fprintf(stderr, "relay_bench: %s\n", error.what());
            ++failures;
        }
        // Outside the try, so a failed run ends the event loop too. Queued, because a quit()
        // called before exec() has started would be lost.
        QMetaObject::invokeMethod(qApp, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
    });
    connection.start();
    application.exec();
    driver.join();
    connection.stop();
    return failures == 0 ? 0 : 1;
}
